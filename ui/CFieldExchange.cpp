#include "ui/CFieldExchange.h"

#include "core/NumberText.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace varnexa::ui {

void f_message_box(QWidget* pParent, const QString& sText)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), sText, QMessageBox::Ok, pParent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

CFieldExchange::CFieldExchange(QWidget* pDlg)
    : pDialog(pDlg)
{
}

void CFieldExchange::f_text(QPlainTextEdit* pEdit, QString* pValue)
{
    vBindings.push_back({[=] {
                             *pValue = pEdit->toPlainText();
                             return true;
                         },
                         [=] { pEdit->setPlainText(*pValue); }});
}

void CFieldExchange::f_radio(std::vector<QRadioButton*> vButtons, int* pIndex)
{
    vBindings.push_back({[=] {
                             *pIndex = -1;
                             for (size_t k = 0; k < vButtons.size(); ++k) {
                                 if (vButtons[k]->isChecked()) {
                                     *pIndex = static_cast<int>(k);
                                 }
                             }
                             return true;
                         },
                         [=] {
                             for (size_t k = 0; k < vButtons.size(); ++k) {
                                 vButtons[k]->setChecked(static_cast<int>(k) == *pIndex);
                             }
                         }});
}

void CFieldExchange::f_double(QLineEdit* pEdit, double* pValue)
{
    vBindings.push_back({[=, this] {
                             const auto value = f_read_lf(pEdit->text().toStdString());
                             if (!value) {
                                 f_message_box(pDialog, QStringLiteral("Please enter a number."));
                                 pEdit->setFocus();
                                 pEdit->selectAll();
                                 return false;
                             }
                             *pValue = *value;
                             return true;
                         },
                         [=] { pEdit->setText(QString::fromStdString(f_format_g15(*pValue))); }});
}

void CFieldExchange::f_check(QCheckBox* pBox, bool* pValue)
{
    vBindings.push_back({[=] {
                             *pValue = pBox->isChecked();
                             return true;
                         },
                         [=] { pBox->setChecked(*pValue); }});
}

bool CFieldExchange::f_update_data(bool bSave)
{
    for (const Binding& binding : vBindings) {
        if (bSave) {
            if (!binding.fnRead()) {
                return false;
            }
        } else {
            binding.fnWrite();
        }
    }
    return true;
}

} // namespace varnexa::ui
