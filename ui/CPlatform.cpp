#include "ui/CPlatform.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace varnexa::ui {

QStringList f_qt_name_filters(const QString& sFilter)
{
    QStringList vParts = sFilter.split(QLatin1Char('|'));
    QStringList vFilters;
    for (qsizetype k = 0; k + 1 < vParts.size(); k += 2) {
        QString sName = vParts[k];
        if (sName.isEmpty()) {
            break;
        }
        QString sPatterns = vParts[k + 1];
        sPatterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        sPatterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        const qsizetype at = sName.indexOf(QLatin1Char('('));
        if (at > 0) {
            sName = sName.left(at).trimmed();
        }
        vFilters << sName + QStringLiteral(" (") + sPatterns + QLatin1Char(')');
    }
    return vFilters;
}

QString f_with_default_ext(const QString& sName, const QString& sExt)
{
    if (sName.isEmpty() || sExt.isEmpty() || !QFileInfo(sName).suffix().isEmpty()) {
        return sName;
    }
    return sName + QLatin1Char('.') + sExt;
}

QString CPlatform::f_file_name(QWidget* pParent, const FileDialogRequest& request)
{
    QFileDialog dialog(pParent);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setAcceptMode(request.bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(f_qt_name_filters(request.sFilter));
    dialog.setDefaultSuffix(request.sDefaultExt);
    if (!request.sInitialName.isEmpty()) {
        dialog.selectFile(request.sInitialName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return f_with_default_ext(dialog.selectedFiles().first(), request.sDefaultExt);
}

} // namespace varnexa::ui
