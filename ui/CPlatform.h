// The platform pieces a dialog asks for that tests replace: file names from file dialogs.
#pragma once

#include <QString>

class QUrl;
class QWidget;

namespace varnexa::ui {

struct FileDialogRequest
{
    bool bSave = false;
    QString sFilter;     // Windows-style: "Text (*.txt)|*.txt|All Files (*.*)|*.*||"
    QString sDefaultExt; // added when a name without an extension is typed
    QString sInitialName;
    // Set to the type the user chose, as the filter names it ("Tidy CSV (*.csv)"), where two types
    // share an extension and the save writes them differently.
    QString* pChosenFilter = nullptr;
};

// Qt's name filters for a Windows-style filter string ("*.*" becomes "*").
QStringList f_qt_name_filters(const QString& sFilter);

// The extension of a Qt name filter of one pattern ("SVG Image (*.svg)" gives "svg"), else empty.
QString f_filter_ext(const QString& sQtFilter);

// sName with ".ext" added when its file part has no extension.
QString f_with_default_ext(const QString& sName, const QString& sExt);

class CPlatform
{
public:
    virtual ~CPlatform() = default;
    // The chosen file's full path, or empty when the user cancelled. A save dialog asks before
    // an existing file is replaced; an open dialog accepts only existing files.
    virtual QString f_file_name(QWidget* pParent, const FileDialogRequest& request);
    // Opens url in the desktop's browser; false when none would take it.
    virtual bool f_open_url(const QUrl& url);
};

} // namespace varnexa::ui
