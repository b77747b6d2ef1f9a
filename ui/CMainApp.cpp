#include "ui/CMainApp.h"

#include "core/Version.h"

#include "ui/CMainDlg.h"

#include <QApplication>
#include <QIcon>

// The compiled-in icons live in a static library: without this reference the linker drops them.
static void f_init_resources()
{
    Q_INIT_RESOURCE(varnexa);
}

namespace varnexa::ui {

void CMainApp::f_init_application()
{
    QApplication::setApplicationName(QStringLiteral("Varnexa"));
    QApplication::setApplicationDisplayName(QStringLiteral("Varnexa"));
    QApplication::setApplicationVersion(QStringLiteral(VARNEXA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("varnexa"));
    f_init_resources();
    QIcon icon;
    for (int iSize : {16, 32, 48, 256}) {
        icon.addFile(QStringLiteral(":/res/varnexa-%1.png").arg(iSize), QSize(iSize, iSize));
    }
    QApplication::setWindowIcon(icon);
}

int CMainApp::f_run()
{
    CMainDlg dlg(platform);
    dlg.exec();
    return 0;
}

} // namespace varnexa::ui
