// What the window tests share: a platform whose file dialog answers with a prepared name, and
// helpers that answer or close the modal windows a click opens.
#pragma once

#include "ui/CPlatform.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace varnexa::ui::testing {

// The control named sName inside pRoot; a missing control ends the test program, since every
// later step would only fail less clearly.
template <class T> T* f_find_control(const QObject* pRoot, const QString& sName)
{
    T* p = pRoot->findChild<T*>(sName);
    if (!p) {
        qFatal("no control %s", qPrintable(sName));
    }
    return p;
}

class CFakePlatform : public CPlatform
{
public:
    QString sNextName;
    QString sNextFilter; // the type "chosen" in the dialog, when the request asks for it
    FileDialogRequest lastRequest;
    QString f_file_name(QWidget*, const FileDialogRequest& request) override
    {
        lastRequest = request;
        if (request.pChosenFilter) {
            *request.pChosenFilter = sNextFilter;
        }
        return f_with_default_ext(sNextName, request.sDefaultExt);
    }
    QList<QUrl> vOpenedUrls;
    bool f_open_url(const QUrl& url) override
    {
        vOpenedUrls << url;
        return true;
    }
};

// Answers every modal message box while it lives: records its text and presses OK.
class CModalAnswer
{
public:
    CModalAnswer()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                vTexts << pBox->text();
                // A question without OK keeps what it asks about.
                QAbstractButton* pAnswer = pBox->button(QMessageBox::Ok);
                (pAnswer ? pAnswer : pBox->escapeButton())->click();
            }
        });
        timer.start();
    }
    QStringList vTexts;

private:
    QTimer timer;
};

// Answers the next close question with iAnswer once it is open, its text going to *pAsked (left
// as it is when no such question opens).
inline void f_answer_close_question(QObject* pContext, QMessageBox::StandardButton iAnswer, QString* pAsked)
{
    QTimer::singleShot(0, pContext, [iAnswer, pAsked] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (pBox && pBox->objectName() == QStringLiteral("CloseQuestion")) {
            *pAsked = pBox->text();
            pBox->button(iAnswer)->click();
        }
    });
}

// Answers the question before loading over unsaved results while it lives: records its text and
// presses the button that loads (bLoad) or Cancel.
class CDiscardAnswer
{
public:
    explicit CDiscardAnswer(bool bLoad = true)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, bLoad] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (pBox && pBox->objectName() == QStringLiteral("DiscardQuestion")) {
                vTexts << pBox->text();
                (bLoad ? pBox->findChild<QAbstractButton*>(QStringLiteral("GoOn")) : pBox->escapeButton())->click();
            }
        });
        timer.start();
    }
    QStringList vTexts;

private:
    QTimer timer;
};

// Closes every modal window other than a message box while it lives, recording its object name.
class CModalCloser
{
public:
    CModalCloser()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* pModal = QApplication::activeModalWidget();
            if (pModal && !qobject_cast<QMessageBox*>(pModal)) {
                vOpened << pModal->objectName();
                pModal->close();
            }
        });
        timer.start();
    }
    QStringList vOpened;

private:
    QTimer timer;
};

} // namespace varnexa::ui::testing
