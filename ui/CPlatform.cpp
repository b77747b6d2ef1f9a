#include "ui/CPlatform.h"

#include <QDesktopServices>
#include <QUrl>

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

QString f_filter_ext(const QString& sQtFilter)
{
    // "SVG Image (*.svg)" gives "svg"; "All Files (*)" or a filter of several patterns gives
    // nothing, so the request's own default stands.
    const qsizetype open = sQtFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = sQtFilter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) {
        return {};
    }
    const QString sPatterns = sQtFilter.mid(open + 1, close - open - 1).trimmed();
    if (!sPatterns.startsWith(QStringLiteral("*.")) || sPatterns.contains(QLatin1Char(' '))) {
        return {};
    }
    const QString sExt = sPatterns.mid(2);
    return sExt.contains(QLatin1Char('*')) || sExt.contains(QLatin1Char('?')) ? QString() : sExt;
}

QString CPlatform::f_file_name(QWidget* pParent, const FileDialogRequest& request)
{
    QFileDialog dialog(pParent);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setAcceptMode(request.bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(f_qt_name_filters(request.sFilter));
    // A name typed without an extension takes that of the chosen type ("plot" under SVG Image is
    // plot.svg), so the dialog's question about replacing a file asks about the file written.
    auto f_suffix_for = [&request](const QString& sQtFilter) {
        const QString sExt = f_filter_ext(sQtFilter);
        return sExt.isEmpty() ? request.sDefaultExt : sExt;
    };
    dialog.setDefaultSuffix(f_suffix_for(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected,
                     [&](const QString& sQtFilter) { dialog.setDefaultSuffix(f_suffix_for(sQtFilter)); });
    if (!request.sInitialName.isEmpty()) {
        dialog.selectFile(request.sInitialName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    if (request.pChosenFilter) {
        *request.pChosenFilter = dialog.selectedNameFilter();
    }
    return f_with_default_ext(dialog.selectedFiles().first(), f_suffix_for(dialog.selectedNameFilter()));
}

bool CPlatform::f_open_url(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace varnexa::ui
