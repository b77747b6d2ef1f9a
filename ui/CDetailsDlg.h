// The Details window: the analyzer's account of one user. A long account is shown in part (the
// screen cannot draw a line of millions of pairs), and "Save Full Details..." writes all of it.
#pragma once

#include "analyzer/DetailsView.h"

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace varnexa::ui {

class CPlatform;

class CDetailsDlg : public QDialog
{
    Q_OBJECT
public:
    // pPlatform asks for the file name of "Save Full Details..."; without one the button is hidden.
    explicit CDetailsDlg(QWidget* pParent = nullptr, CPlatform* pPlatform = nullptr);

    // Shows the view of sText ("\r\n" line ends) and keeps the text for a save.
    void f_set_text(const std::string& sText);
    // The same with the view made already (on a worker thread).
    void f_set_account(std::shared_ptr<const std::string> pFull, DetailsView view);
    // A note in place of an account that is still being made; nothing to save.
    void f_set_waiting(const QString& sNote);

    QString f_shown_text() const;
    bool f_shortened() const { return bShortened; }
    const std::string& f_full_text() const;
    // The name offered by the save ("17.txt" for user 17).
    void f_set_save_name(const QString& sName) { sSaveName = sName; }

public slots:
    void f_on_save_full();

private:
    CPlatform* pPlatform;
    std::shared_ptr<const std::string> pFull;
    bool bShortened = false;
    QString sSaveName;
    QPlainTextEdit* pText;
    QLabel* pNote;
    QPushButton* pSave;
};

} // namespace varnexa::ui
