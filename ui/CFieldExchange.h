// The field exchange of a dialog: its member fields moved to their controls and back in the
// order of the dialog's field table, stopping at the first failed read with the framework's text
// and the focus on the failing control.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace varnexa::ui {

// A modal message box with an OK button and a fixed text, owned by pParent.
void f_message_box(QWidget* pParent, const QString& sText);

class CFieldExchange
{
public:
    explicit CFieldExchange(QWidget* pDialog);

    void f_radio(std::vector<QRadioButton*> vButtons, int* pIndex);
    // The rules and messages of core/FieldText: f_read_decimal_field without bounds, then with
    // them, and f_read_unsigned_field.
    void f_double(QLineEdit* pEdit, double* pValue);
    void f_double_range(QLineEdit* pEdit, double* pValue, double dMin, double dMax);
    // A distance (the confidence): f_read_distance_field.
    void f_distance(QLineEdit* pEdit, double* pValue);
    void f_unsigned_range(QLineEdit* pEdit, unsigned* pValue, unsigned iMin, unsigned iMax);
    void f_check(QCheckBox* pBox, bool* pValue);

    // bSave: controls to fields (false and a message at the first field that cannot be read);
    // otherwise fields to controls.
    bool f_update_data(bool bSave);

private:
    struct Binding
    {
        std::function<bool()> fnRead;
        std::function<void()> fnWrite;
    };
    // Shows sMessage, puts the focus on pEdit and reports the failed read.
    bool f_reject(QLineEdit* pEdit, const QString& sMessage) const;

    QWidget* pDialog;
    std::vector<Binding> vBindings;
};

} // namespace varnexa::ui
