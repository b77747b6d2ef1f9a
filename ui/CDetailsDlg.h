// The Details window: one long read-only text, the analyzer's account of the last user examined.
#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;

namespace varnexa::ui {

class CDetailsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CDetailsDlg(QWidget* pParent = nullptr);

    // Shows sText ("\r\n" line ends) in the text box.
    void f_set_text(const std::string& sText);
    QString f_shown_text() const;

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    QPlainTextEdit* pText;
};

} // namespace varnexa::ui
