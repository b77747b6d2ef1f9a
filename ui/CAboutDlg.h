// The About box: the icon, the program's name and version, its licence, how to cite it, and OK.
#pragma once

#include <QDialog>

namespace varnexa::ui {

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* pParent = nullptr);
};

} // namespace varnexa::ui
