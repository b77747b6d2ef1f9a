#include "ui/CDetailsDlg.h"

#include "core/FileSave.h"
#include "ui/CDialogUnits.h"
#include "ui/CFieldExchange.h"
#include "ui/CPlatform.h"
#include "ui/ResourceIds.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <new>

namespace varnexa::ui {

namespace {

const char* const kDetailsFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";

} // namespace

CDetailsDlg::CDetailsDlg(QWidget* pParent, CPlatform* pPlat)
    : QDialog(pParent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                  | Qt::WindowCloseButtonHint)
    , pPlatform(pPlat)
{
    setObjectName(VARNEXA_OBJECT_NAME(IDD_DETAILS));
    setWindowTitle(QStringLiteral("Details"));
    setSizeGripEnabled(true);
    const CDialogUnits units(font());
    setMinimumSize(units.f_size(120, 60));
    pText = new QPlainTextEdit(this);
    pText->setObjectName(VARNEXA_OBJECT_NAME(IDC_DETAILS_TEXT));
    pText->setReadOnly(true);
    // The view wraps the account's long lines itself, at blanks between pairs.
    pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pNote = new QLabel(this);
    pNote->setObjectName(QStringLiteral("DetailsNote"));
    pNote->setWordWrap(true);
    pSave = new QPushButton(QStringLiteral("Save Full Details..."), this);
    pSave->setObjectName(QStringLiteral("IDC_SAVE_DETAILS"));
    pSave->setEnabled(false);
    pSave->setVisible(pPlatform != nullptr);
    connect(pSave, &QPushButton::clicked, this, &CDetailsDlg::f_on_save_full);
    auto* pButtons = new QHBoxLayout;
    pButtons->setContentsMargins(units.f_x(4), 0, units.f_x(4), units.f_y(4));
    pButtons->addWidget(pNote, 1);
    pButtons->addWidget(pSave);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(pText, 1);
    pLayout->addLayout(pButtons);
    f_fit_to_screen(this, units.f_size(388, 305));
}

void CDetailsDlg::f_set_text(const std::string& sText)
{
    DetailsView view = f_details_view(sText);
    f_set_account(std::make_shared<const std::string>(sText), std::move(view));
}

void CDetailsDlg::f_set_account(std::shared_ptr<const std::string> pAccount, DetailsView view)
{
    pFull = std::move(pAccount);
    bShortened = view.bShortened;
    QString s = QString::fromStdString(view.sText);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    pText->setPlainText(s);
    pNote->setText(bShortened ? QStringLiteral("Shown in part; the saved file holds the whole account.") : QString());
    pSave->setEnabled(pFull && !pFull->empty());
}

void CDetailsDlg::f_set_waiting(const QString& sNote)
{
    pFull.reset();
    bShortened = false;
    pText->setPlainText(sNote);
    pNote->clear();
    pSave->setEnabled(false);
}

QString CDetailsDlg::f_shown_text() const
{
    return pText->toPlainText();
}

const std::string& CDetailsDlg::f_full_text() const
{
    static const std::string sNone;
    return pFull ? *pFull : sNone;
}

void CDetailsDlg::f_on_save_full()
{
    if (!pPlatform || !pFull) {
        return;
    }
    const QString sPath =
        pPlatform->f_file_name(this, {true, QString::fromLatin1(kDetailsFilter), QStringLiteral("txt"), sSaveName});
    if (sPath.isEmpty()) {
        return;
    }
    QString sMessage;
    try {
        const SaveOutcome outcome = f_save_text_file(sPath.toStdString(), *pFull);
        if (!outcome.bOk) {
            sMessage = QString::fromStdString(outcome.sMessage);
        }
    } catch (const std::bad_alloc&) {
        sMessage = QStringLiteral("Out of memory.");
    }
    if (!sMessage.isEmpty()) {
        f_message_box(this, sMessage);
    }
}

} // namespace varnexa::ui
