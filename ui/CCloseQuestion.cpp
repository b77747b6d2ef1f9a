#include "ui/CCloseQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace varnexa::ui {

bool f_ask_to_close(QWidget* pParent, const QString& sText)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), sText,
                    QMessageBox::Close | QMessageBox::Cancel, pParent);
    box.setObjectName(QStringLiteral("CloseQuestion"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Close;
}

bool f_ask_to_go_on(QWidget* pParent, const QString& sText, const QString& sGoOn)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), sText, QMessageBox::Cancel, pParent);
    box.setObjectName(QStringLiteral("DiscardQuestion"));
    QPushButton* pGoOn = box.addButton(sGoOn, QMessageBox::DestructiveRole);
    pGoOn->setObjectName(QStringLiteral("GoOn"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == pGoOn;
}

} // namespace varnexa::ui
