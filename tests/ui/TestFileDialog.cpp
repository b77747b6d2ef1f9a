// The save dialog on the real file dialog: a name typed without an extension takes the one of the
// file type chosen, not always the request's default.
#include "ui/CMainApp.h"
#include "ui/CPlatform.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace varnexa::ui;

class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CMainApp::f_init_application(); }

    void typedNameTakesTheChosenTypesExtension_data()
    {
        QTest::addColumn<QString>("sFilter");
        QTest::addColumn<int>("iDown"); // presses of Down in the file type list
        QTest::addColumn<QString>("sTyped");
        QTest::addColumn<QString>("sExpected"); // the file name returned
        const QString sPlot = QStringLiteral("PNG Image (*.png)|*.png|SVG Image (*.svg)|*.svg||");
        const QString sResults = QStringLiteral("Comma Separated Values (*.csv)|*.csv|Excel Workbook (*.xlsx)|*.xlsx|"
                                                "All Files (*.*)|*.*||");
        QTest::newRow("first type") << sPlot << 0 << "plot"
                                    << "plot.png";
        QTest::newRow("second type") << sPlot << 1 << "plot"
                                     << "plot.svg";
        QTest::newRow("typed extension stands") << sPlot << 1 << "plot.png"
                                                << "plot.png";
        QTest::newRow("workbook chosen") << sResults << 1 << "results"
                                         << "results.xlsx";
        QTest::newRow("all files: the default") << sResults << 2 << "results"
                                                << "results.csv";
    }

    void typedNameTakesTheChosenTypesExtension()
    {
        QFETCH(QString, sFilter);
        QFETCH(int, iDown);
        QFETCH(QString, sTyped);
        QFETCH(QString, sExpected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        bool bAnswered = false;
        QTimer timer;
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, [&] {
            auto* pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!pDialog || bAnswered) {
                return;
            }
            bAnswered = true;
            pDialog->setDirectory(dir.path());
            auto* pTypes = pDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* pName = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(pTypes && pName);
            for (int k = 0; k < iDown; ++k) {
                QTest::keyClick(pTypes, Qt::Key_Down); // as a user picks a type: activated is sent
            }
            pName->setText(sTyped);
            QTest::keyClick(pName, Qt::Key_Return);
        });
        timer.start();
        CPlatform platform;
        // The default extension each window passes is its first type's.
        const QString sDefault = f_filter_ext(f_qt_name_filters(sFilter).first());
        const QString sPath = platform.f_file_name(nullptr, {true, sFilter, sDefault, {}});
        QVERIFY(bAnswered);
        QCOMPARE(QFileInfo(sPath).fileName(), sExpected);
        QCOMPARE(QFileInfo(sPath).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    }
};

QTEST_MAIN(TestFileDialog)
#include "TestFileDialog.moc"
