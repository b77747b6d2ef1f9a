#include "ui/CAboutDlg.h"

#include "core/Version.h"

#include "ui/CDialogUnits.h"
#include "ui/ResourceIds.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace varnexa::ui {

CAboutDlg::CAboutDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(VARNEXA_OBJECT_NAME(IDD_ABOUTBOX));
    setWindowTitle(QStringLiteral("About Varnexa"));
    const CDialogUnits units(font());
    setFixedSize(units.f_size(235, 55));

    auto* pIcon = new QLabel(this);
    pIcon->setObjectName(VARNEXA_OBJECT_NAME(IDR_MAINFRAME));
    const QRect iconRect = units.f_rect(11, 17, 20, 20);
    const int iSide = std::min(iconRect.width(), iconRect.height());
    pIcon->setPixmap(QApplication::windowIcon().pixmap(iSide, iSide));
    pIcon->setGeometry(iconRect.x(), iconRect.y(), iSide, iSide);

    auto* pVersion = new QLabel(QStringLiteral("Varnexa Version " VARNEXA_VERSION), this);
    pVersion->setObjectName(VARNEXA_OBJECT_NAME(IDC_VERSION));
    pVersion->setTextFormat(Qt::PlainText);
    units.f_place(pVersion, 40, 10, 119, 8);

    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(VARNEXA_OBJECT_NAME(IDOK));
    pOk->setDefault(true);
    units.f_place(pOk, 178, 7, 50, 14);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace varnexa::ui
