#include "ui/CAboutDlg.h"

#include "ui/CDialogUnits.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace varnexa::ui {

CAboutDlg::CAboutDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("IDD_ABOUTBOX"));
    setWindowTitle(QStringLiteral("About Varnexa"));
    const CDialogUnits units(font());
    setFixedSize(units.f_size(235, 55));

    auto* pIcon = new QLabel(this);
    pIcon->setObjectName(QStringLiteral("IDR_MAINFRAME"));
    const QRect iconRect = units.f_rect(11, 17, 20, 20);
    const int iSide = std::min(iconRect.width(), iconRect.height());
    pIcon->setPixmap(QApplication::windowIcon().pixmap(iSide, iSide));
    pIcon->setGeometry(iconRect.x(), iconRect.y(), iSide, iSide);

    auto* pVersion = new QLabel(QStringLiteral("Varnexa Version 1.18"), this);
    pVersion->setObjectName(QStringLiteral("IDC_VERSION"));
    pVersion->setTextFormat(Qt::PlainText);
    units.f_place(pVersion, 40, 10, 119, 8);

    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(QStringLiteral("IDOK"));
    pOk->setDefault(true);
    units.f_place(pOk, 178, 7, 50, 14);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace varnexa::ui
