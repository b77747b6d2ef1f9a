#include "ui/CAboutDlg.h"

#include "core/Version.h"

#include "ui/CDialogUnits.h"
#include "ui/ResourceIds.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace varnexa::ui {

CAboutDlg::CAboutDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(VARNEXA_OBJECT_NAME(IDD_ABOUTBOX));
    setWindowTitle(QStringLiteral("About Varnexa"));
    const CDialogUnits units(font());
    setFixedSize(units.f_size(235, 74));

    auto* pIcon = new QLabel(this);
    pIcon->setObjectName(VARNEXA_OBJECT_NAME(IDR_MAINFRAME));
    const QRect iconRect = units.f_rect(11, 17, 20, 20);
    const int iSide = std::min(iconRect.width(), iconRect.height());
    pIcon->setPixmap(QApplication::windowIcon().pixmap(iSide, iSide));
    pIcon->setGeometry(iconRect.x(), iconRect.y(), iSide, iSide);

    auto* pVersion = new QLabel(QStringLiteral("Varnexa Version " VARNEXA_VERSION), this);
    pVersion->setObjectName(VARNEXA_OBJECT_NAME(IDC_VERSION));
    pVersion->setTextFormat(Qt::PlainText);
    units.f_place(pVersion, 40, 10, 119, 8);

    auto* pLicense = new QLabel(QStringLiteral("Released under the " VARNEXA_LICENSE " licence."), this);
    pLicense->setObjectName(VARNEXA_OBJECT_NAME(IDC_LICENSE));
    pLicense->setTextFormat(Qt::PlainText);
    units.f_place(pLicense, 40, 22, 130, 8);

    // Selectable, so that a researcher can copy it into a paper.
    auto* pCitation = new QLabel(QStringLiteral("To cite: " VARNEXA_CITATION), this);
    pCitation->setObjectName(VARNEXA_OBJECT_NAME(IDC_CITATION));
    pCitation->setTextFormat(Qt::PlainText);
    pCitation->setWordWrap(true);
    pCitation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    units.f_place(pCitation, 40, 34, 188, 32);

    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(VARNEXA_OBJECT_NAME(IDOK));
    pOk->setDefault(true);
    units.f_place(pOk, 178, 7, 50, 14);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace varnexa::ui
