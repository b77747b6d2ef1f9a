#include "ui/CFieldExchange.h"

#include "core/FieldText.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <limits>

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
    f_double_range(pEdit, pValue, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
}

bool CFieldExchange::f_reject(QLineEdit* pEdit, const QString& sMessage) const
{
    f_message_box(pDialog, sMessage);
    pEdit->setFocus();
    pEdit->selectAll();
    return false;
}

void CFieldExchange::f_double_range(QLineEdit* pEdit, double* pValue, double dMin, double dMax)
{
    vBindings.push_back({[=, this] {
                             const std::string sMessage =
                                 f_read_decimal_field(pEdit->text().toStdString(), dMin, dMax, *pValue);
                             return sMessage.empty() || f_reject(pEdit, QString::fromStdString(sMessage));
                         },
                         [=] { pEdit->setText(QString::fromStdString(f_decimal_field_text(*pValue))); }});
}

void CFieldExchange::f_distance(QLineEdit* pEdit, double* pValue)
{
    vBindings.push_back({[=, this] {
                             const std::string sMessage = f_read_distance_field(pEdit->text().toStdString(), *pValue);
                             return sMessage.empty() || f_reject(pEdit, QString::fromStdString(sMessage));
                         },
                         [=] { pEdit->setText(QString::fromStdString(f_decimal_field_text(*pValue))); }});
}

void CFieldExchange::f_unsigned_range(QLineEdit* pEdit, unsigned* pValue, unsigned iMin, unsigned iMax)
{
    vBindings.push_back({[=, this] {
                             const std::string sMessage =
                                 f_read_unsigned_field(pEdit->text().toStdString(), iMin, iMax, *pValue);
                             return sMessage.empty() || f_reject(pEdit, QString::fromStdString(sMessage));
                         },
                         [=] { pEdit->setText(QString::fromStdString(f_unsigned_field_text(*pValue))); }});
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
