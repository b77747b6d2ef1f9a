// The field exchange on plain edits of a test dialog: the fields written, read in order, the first
// failed read shown with its message and focused. The rules themselves: tests/core/FieldTextTest.
#include "ui/CFieldExchange.h"
#include "ui/CMainApp.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace varnexa::ui;

class TestFieldExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CMainApp::f_init_application(); }

    void readsAndStopsAtTheFirstBadField_data()
    {
        QTest::addColumn<QString>("sNumber");
        QTest::addColumn<QString>("sCount");
        QTest::addColumn<QString>("sMessage"); // empty: the reading succeeds
        QTest::addColumn<int>("iFocus");       // 0 the number edit, 1 the count edit
        QTest::newRow("good") << "0.5"
                              << "10"
                              << "" << -1;
        QTest::newRow("no number") << "abc"
                                   << "10"
                                   << "Please enter a number." << 0;
        QTest::newRow("number above range") << "1.5"
                                            << "10"
                                            << "Please enter a number between 0 and 1." << 0;
        QTest::newRow("no digits") << "0.5"
                                   << ""
                                   << "Please enter a positive integer." << 1;
        QTest::newRow("count out of range") << "0.5"
                                            << "0"
                                            << "Please enter an integer between 1 and 1000000." << 1;
        QTest::newRow("both bad: the first stops") << "abc"
                                                   << ""
                                                   << "Please enter a number." << 0;
    }

    void readsAndStopsAtTheFirstBadField()
    {
        QFETCH(QString, sNumber);
        QFETCH(QString, sCount);
        QFETCH(QString, sMessage);
        QFETCH(int, iFocus);

        QDialog dialog;
        auto* pNumber = new QLineEdit(&dialog);
        auto* pCount = new QLineEdit(&dialog);
        double dValue = 0.75;
        unsigned iCount = 3;
        CFieldExchange fields(&dialog);
        fields.f_double_range(pNumber, &dValue, 0.0, 1.0);
        fields.f_unsigned_range(pCount, &iCount, 1, 1000000);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        fields.f_update_data(false);
        QCOMPARE(pNumber->text(), QStringLiteral("0.75"));
        QCOMPARE(pCount->text(), QStringLiteral("3"));

        pNumber->setText(sNumber);
        pCount->setText(sCount);
        QString sShown;
        QTimer::singleShot(0, this, [&] {
            if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                sShown = pBox->text();
                pBox->button(QMessageBox::Ok)->click();
            }
        });
        const bool bOk = fields.f_update_data(true);
        QCOMPARE(bOk, sMessage.isEmpty());
        if (!bOk) {
            QTRY_COMPARE(sShown, sMessage);
            QCOMPARE(dialog.focusWidget(), iFocus == 0 ? pNumber : pCount);
        }
    }
};

QTEST_MAIN(TestFieldExchange)
#include "TestFieldExchange.moc"
