// The main window driven through its real widgets under the offscreen platform.
#include "CliRun.h"
#include "WindowTestSupport.h"
#include "core/ProgramPlace.h"
#include "core/ResultsFile.h"
#include "core/UsableCores.h"
#include "core/Version.h"
#include "run/AnalyzeRun.h"
#include "ui/CAboutDlg.h"
#include "ui/CDetailsDlg.h"
#include "ui/CMainApp.h"
#include "ui/CMainDlg.h"
#include "ui/CPlatform.h"
#include "ui/RandomStatsIds.h"
#include "ui/RecoverIds.h"
#include "ui/ResourceIds.h"
#include "workbook/IsolatedReader.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

using namespace varnexa;
using namespace varnexa::ui;
using namespace varnexa::ui::testing;

namespace {

QString f_cell(QTableView* pView, int row, int col)
{
    return pView->model()->index(row, col).data().toString();
}

std::string f_read(const QString& sPath)
{
    QFile file(sPath);
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

// A user with many choices on random budget lines: seconds of work in a sanitizer build.
QString f_slow_users(int iUsers, int iChoices)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    QString s;
    for (int id = 1; id <= iUsers; ++id) {
        for (int k = 0; k < iChoices; ++k) {
            const double h = 20 + 80 * u(rng), p = 20 + 80 * u(rng), t = u(rng);
            s += QStringLiteral("%1 %2 %3 %4 %5\n")
                     .arg(id)
                     .arg(h * (1 - t), 0, 'g', 17)
                     .arg(p * t, 0, 'g', 17)
                     .arg(h, 0, 'g', 17)
                     .arg(p, 0, 'g', 17);
        }
    }
    return s;
}

} // namespace

class TestMainDlg : public QObject
{
    Q_OBJECT

private:
    CFakePlatform platform;
    std::unique_ptr<CMainDlg> pDlg;

    template <class T> T* f_find(const QString& sName) { return f_find_control<T>(pDlg.get(), sName); }

    void f_click(const QString& sName)
    {
        auto* p = f_find<QPushButton>(sName);
        QVERIFY2(p->isEnabled(), qPrintable(sName));
        QTest::mouseClick(p, Qt::LeftButton);
    }

    // Right click on the data list, then "paste" in its popup menu.
    void f_paste(const QString& sText)
    {
        QApplication::clipboard()->setText(sText);
        auto* pList = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST));
        const QPoint pos(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pList->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(pList->viewport(), &event);
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(pMenu);
        QCOMPARE(pMenu, pDlg->f_data_menu());
        QCOMPARE(pMenu->actions().size(), 1);
        QCOMPARE(pMenu->actions().first()->text(), QStringLiteral("paste"));
        pMenu->setActiveAction(pMenu->actions().first());
        QTest::keyClick(pMenu, Qt::Key_Return);
    }

    // Every row of a saved workbook as Debian's openpyxl reads it (the window's own reader takes
    // columns A to E only), numbers to 15 digits; a null text under ThreadSanitizer, whose runtime
    // does not let a threaded process start one.
    QString f_workbook_rows(const QString& sPath)
    {
#if defined(__SANITIZE_THREAD__)
        static_cast<void>(sPath);
        return QString();
#endif
        QProcess python;
        python.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):\n"
                            "    print(','.join('%.15g' % v if isinstance(v, float) else str(v) for v in row))\n"),
             sPath});
        if (!python.waitForFinished(60000) || python.exitCode() != 0) {
            return QStringLiteral("openpyxl could not read ") + sPath;
        }
        return QString::fromUtf8(python.readAllStandardOutput());
    }

    void f_analyze_and_wait()
    {
        QSignalSpy done(pDlg.get(), &CMainDlg::analyzeDone);
        f_click(VARNEXA_OBJECT_NAME(IDC_ANALYZE));
        QVERIFY(done.wait(120000));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true); // the recent files go to a settings file of the tests'
        CMainApp::f_init_application();
        QSettings().remove(QStringLiteral("recentFiles"));
    }

    void init()
    {
        pDlg = std::make_unique<CMainDlg>(platform);
        pDlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
    }

    void cleanup()
    {
        while (QWidget* pModal = QApplication::activeModalWidget()) {
            pModal->close();
        }
        pDlg.reset();
    }

    void tabFollowsTheScreen()
    {
        // From the data list on, the checked mode button standing for its group; the status
        // fields are no stops.
        const QStringList vExpected = {VARNEXA_OBJECT_NAME(IDC_DATA_LIST),    VARNEXA_OBJECT_NAME(IDC_SARP),
                                       VARNEXA_OBJECT_NAME(IDC_CONFIDENCE),   VARNEXA_OBJECT_NAME(IDC_RELATION),
                                       VARNEXA_OBJECT_NAME(IDC_ALL_V),        VARNEXA_OBJECT_NAME(IDC_MEASURES),
                                       VARNEXA_OBJECT_NAME(IDC_ANALYZE),      VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL),
                                       VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST), VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS),
                                       VARNEXA_OBJECT_NAME(IDC_RECOVER),      VARNEXA_OBJECT_NAME(IDC_RANDOM_STATS),
                                       VARNEXA_OBJECT_NAME(IDCANCEL),         VARNEXA_OBJECT_NAME(IDC_DATA_LIST)};
        f_find<QWidget>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST))->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f_find<QWidget>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST)));
        QStringList vSeen{QApplication::focusWidget()->objectName()};
        for (qsizetype k = 1; k < vExpected.size(); ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            vSeen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(vSeen, vExpected);
        for (const char* pName : {"IDC_ANALYZED", "IDC_NOW_ANALYZING"}) {
            auto* pStatus = f_find<QLineEdit>(QString::fromLatin1(pName));
            QVERIFY(pStatus->isReadOnly());
            QVERIFY(!(pStatus->focusPolicy() & Qt::TabFocus));
        }
    }

    void closingAsksOnlyWhileResultsAreUnsaved()
    {
        // Nothing to lose: Escape closes at once.
        QTest::keyClick(pDlg.get(), Qt::Key_Escape);
        QVERIFY(!pDlg->isVisible());

        pDlg = std::make_unique<CMainDlg>(platform);
        pDlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
        f_paste(QStringLiteral("1 5 5 10 10\n2 30 70 100 100\n"));
        f_analyze_and_wait();
        // Results not saved: one question; Cancel keeps the window, Close closes it.
        for (const QMessageBox::StandardButton iAnswer : {QMessageBox::Cancel, QMessageBox::Close}) {
            QString sAsked;
            QTimer::singleShot(0, this, [&] {
                auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(pBox);
                QCOMPARE(pBox->objectName(), QStringLiteral("CloseQuestion"));
                sAsked = pBox->text();
                pBox->button(iAnswer)->click();
            });
            QTest::keyClick(pDlg.get(), Qt::Key_Escape);
            QCOMPARE(sAsked, QStringLiteral("The results of the last run have not been saved. Close anyway?"));
            QCOMPARE(pDlg->isVisible(), iAnswer == QMessageBox::Cancel);
        }

        // Saved results close without a question.
        pDlg = std::make_unique<CMainDlg>(platform);
        pDlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
        f_paste(QStringLiteral("1 5 5 10 10\n"));
        f_analyze_and_wait();
        QTemporaryDir dir;
        platform.sNextName = dir.filePath(QStringLiteral("results.csv"));
        f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDCANCEL)), Qt::LeftButton);
        QVERIFY(!pDlg->isVisible());
    }

    void detailsBeforeAnyRunSayThereIsNothing()
    {
        QTimer::singleShot(0, this, [] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(pMenu);
            pMenu->setActiveAction(pMenu->actions().first());
            QTest::keyClick(pMenu, Qt::Key_Return);
        });
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        const QPoint pos(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pResults->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(pResults->viewport(), &event);
        CDetailsDlg* pDetails = pDlg->f_details_dialog();
        QVERIFY(pDetails && pDetails->isVisible());
        QCOMPARE(pDetails->windowTitle(), QStringLiteral("Details"));
        QCOMPARE(pDetails->f_shown_text(),
                 QStringLiteral("Nothing to show yet: the details of the last user appear here after Analyze."));
    }

    void startsWithTheTemplatesValues()
    {
        QCOMPARE(pDlg->windowTitle(), QStringLiteral("Varnexa"));
        QVERIFY(f_find<QWidget>(VARNEXA_OBJECT_NAME(IDC_SARP))->property("checked").toBool());
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_CONFIDENCE))->text(), QStringLiteral("0"));
        QVERIFY(f_find<QWidget>(VARNEXA_OBJECT_NAME(IDC_ALL_V))->property("checked").toBool());
        QVERIFY(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_RECOVER))->isEnabled());
        QVERIFY(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_RANDOM_STATS))->isEnabled());
        QVERIFY(!f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_PASTE))->isVisible());
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        QStringList vHeadings;
        for (int c = 0; c < pResults->model()->columnCount(); ++c) {
            vHeadings << pResults->model()->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(vHeadings, (QStringList{"User", "E", "E+V", "Est V", "Violations", "Data size"}));
    }

    void pasteAnalyzeAndSave()
    {
        f_paste(QStringLiteral("2\t30\t70\t100\t100\r\n10\t5\t5\t10\t10\r\n2\t48\t30\t60\t150\r\n"));
        auto* pData = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST));
        QCOMPARE(pData->model()->rowCount(), 3);
        QCOMPARE(f_cell(pData, 2, 0), QStringLiteral("3"));
        QCOMPARE(f_cell(pData, 2, 1), QStringLiteral("2"));
        QCOMPARE(f_cell(pData, 2, 5), QStringLiteral("150"));

        QStringList vStatus;
        auto* pAnalyzed = f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_ANALYZED));
        auto* pNow = f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_NOW_ANALYZING));
        connect(pAnalyzed, &QLineEdit::textChanged, this, [&](const QString& s) { vStatus << "1015:" + s; });
        connect(pNow, &QLineEdit::textChanged, this, [&](const QString& s) { vStatus << "1016:" + s; });
        f_analyze_and_wait();
        QCOMPARE(vStatus,
                 (QStringList{"1016:Now Analyzing 10", "1015:Analyzed 1 from 2", "1016:Now Analyzing 2",
                              "1015:Analyzed 2 from 2", "1015:Analysis done", "1016:"}));
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        QCOMPARE(pResults->model()->rowCount(), 2);
        const QStringList vRow{f_cell(pResults, 1, 0), f_cell(pResults, 1, 1), f_cell(pResults, 1, 2),
                               f_cell(pResults, 1, 3), f_cell(pResults, 1, 4), f_cell(pResults, 1, 5)};
        QCOMPARE(vRow, (QStringList{"2", "0.966667", "0.78", "<=1", "2", "2"}));
        QVERIFY(!pDlg->f_running());
        QCOMPARE(QString::fromStdString(pDlg->f_details_text()),
                 QStringLiteral("Strongly  connected component 1:\r\n(1,2) (2,1) \r\nSelection \tE+V Index\r\n1       "
                                "\t0.78\r\n2       \t0.966667\r\nExact V: 1 (drop choices 2)\r\n"));

        QTemporaryDir dir;
        platform.sNextName = dir.filePath(QStringLiteral("results"));
        f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
        QCOMPARE(platform.lastRequest.sFilter,
                 QStringLiteral("Comma Separated Values (*.csv)|*.csv|Excel Workbook (*.xlsx)|*.xlsx|Text Files "
                                "(*.txt)|*.txt|All Files (*.*)|*.*|Tidy CSV (*.csv)|*.csv||"));
        QCOMPARE(f_read(dir.filePath(QStringLiteral("results.csv"))),
                 std::string("User ID,E,E+V,Estimated V,Violations,Data size\r\n10,1,1,<=0,0,1\r\n"
                             "2,0.966667,0.78,<=1,2,2\r\n"));

        // The workbook holds the same rows as numbers, at full precision.
        platform.sNextName = dir.filePath(QStringLiteral("results.xlsx"));
        f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
        IsolatedCellSource book; // as the window reads workbooks
        book.f_open_workbook(platform.sNextName.toStdString());
        QCOMPARE(QString::fromStdString(book.f_cell_text('A', 1)), QStringLiteral("user_id"));
        QCOMPARE(QString::fromStdString(book.f_cell_text('A', 3)), QStringLiteral("2"));
        QCOMPARE(QString::fromStdString(book.f_cell_text('B', 3)), QStringLiteral("sarp"));
        QCOMPARE(QString::fromStdString(book.f_cell_text('D', 3)), QStringLiteral("0.966666666666667"));
        // "All V combinations" (checked) adds exact V and its lower bound after today's columns.
        if (const QString sRows = f_workbook_rows(platform.sNextName); !sRows.isNull())
            QCOMPARE(sRows,
                     QStringLiteral("user_id,mode,confidence,e,ev,estimated_v,violations,data_size,v,v_lower\n"
                                    "10,sarp,0,1,1,0,0,1,0,0\n2,sarp,0,0.966666666666667,0.78,1,2,2,1,1\n"));

        // A new paste clears the results of the old data (saved: without a question) and the details.
        f_paste(QStringLiteral("7 1 1 2 2\n"));
        QCOMPARE(pResults->model()->rowCount(), 0);
        QCOMPARE(pDlg->f_details_text(), std::string());
    }

    void syntaxErrorKeepsRowsBeforeIt()
    {
        CModalAnswer answer;
        f_paste(QStringLiteral("1 10 20 30 40\n2 5 5 10\n3 1 1 1 1\n"));
        QTRY_COMPARE(answer.vTexts.size(), 1);
        QCOMPARE(answer.vTexts.first(),
                 QString::fromStdString("Syntax error in line 2\nCopy to the clipboard a matrix of numeric values "
                                        "(space or tab delimited).\n5 Columns and any number of rows\nEach row "
                                        "represents a valid selection in a given set\nColumn 1 - user id\nColumn 2 - "
                                        "hold (selection)\nColumn 3 - pass (selection)\nColumn 4 - max hold (set "
                                        "limit)\nColumn 5 - max pass (set limit)"));
        QCOMPARE(f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST))->model()->rowCount(), 1);
        QCOMPARE(pDlg->f_table().f_user_count(), size_t{1});
    }

    // While a run goes on, loading waits and Analyze is Cancel: the run stops within the user
    // being examined, and the rows done stay.
    void analyzeBecomesCancelAndLoadingWaits()
    {
        f_paste(f_slow_users(20, 300));
        QSignalSpy done(pDlg.get(), &CMainDlg::analyzeDone);
        auto* pAnalyze = f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_ANALYZE));
        f_click(VARNEXA_OBJECT_NAME(IDC_ANALYZE));
        QVERIFY(pDlg->f_running());
        QCOMPARE(pAnalyze->text(), QStringLiteral("Cancel"));
        QVERIFY2(!pDlg->f_data_menu()->actions().first()->isEnabled(), "no paste into the table being read");
        QVERIFY2(!f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL))->isEnabled(),
                 "no import into the table being read");
        QTRY_VERIFY(!f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_ANALYZED))->text().isEmpty());
        QTest::mouseClick(pAnalyze, Qt::LeftButton);
        QVERIFY(done.count() == 1 || done.wait(30000));
        QVERIFY(!pDlg->f_running());
        QCOMPARE(pAnalyze->text(), QStringLiteral("Analyze"));
        const int iRows = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST))->model()->rowCount();
        QVERIFY2(iRows < 20, "the run stopped before its end");
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_ANALYZED))->text(),
                 QStringLiteral("Cancelled after %1 of 20 users").arg(iRows));
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_NOW_ANALYZING))->text(), QString());
        QVERIFY(pDlg->f_data_menu()->actions().first()->isEnabled());
        QVERIFY(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL))->isEnabled());
        // Nothing the run posted comes after the cancel.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST))->model()->rowCount(), iRows);
        QCOMPARE(done.count(), 1);
    }

    void badConfidenceRunsWithThePreviousOne()
    {
        f_paste(QStringLiteral("1 20 20 100 100\n1 23 20 100 100\n"));
        auto* pConfidence = f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_CONFIDENCE));
        pConfidence->clear();
        QTest::keyClicks(pConfidence, QStringLiteral("5"));
        f_analyze_and_wait();
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        QCOMPARE(f_cell(pResults, 0, 4), QStringLiteral("0")); // within 5 of each other: no relation

        pConfidence->clear();
        QTest::keyClicks(pConfidence, QStringLiteral("abc"));
        CModalAnswer answer;
        f_analyze_and_wait();
        QCOMPARE(answer.vTexts, QStringList{"Please enter a number."});
        QCOMPARE(f_cell(pResults, 0, 4), QStringLiteral("0"));
        QCOMPARE(pConfidence->text(), QStringLiteral("5")); // the end of a run writes the fields back

        pConfidence->clear();
        QTest::keyClicks(pConfidence, QStringLiteral("0.5"));
        f_analyze_and_wait();
        QCOMPARE(pConfidence->text(), QStringLiteral("0.5"));
        QCOMPARE(f_cell(pResults, 0, 4), QStringLiteral("2"));
    }

    // The confidence keeps the command-line option's rule: one finite number, not negative.
    void confidenceFieldKeepsTheToolsRule_data()
    {
        QTest::addColumn<QString>("sTyped");
        QTest::addColumn<QString>("sMessage"); // empty: read
        QTest::addColumn<QString>("sShown");   // after the run
        QTest::newRow("a comma") << "0,5"
                                 << "Please enter a number."
                                 << "0";
        QTest::newRow("negative") << "-1"
                                  << "Please enter a number of at least 0."
                                  << "0";
        QTest::newRow("a rest after the number") << "0.5abc"
                                                 << "Please enter a number."
                                                 << "0";
        QTest::newRow("beyond a double") << "1e400"
                                         << "Please enter a number."
                                         << "0";
        QTest::newRow("blanks around") << " 0.5 "
                                       << ""
                                       << "0.5";
        QTest::newRow("minus zero") << "-0"
                                    << ""
                                    << "0";
    }

    void confidenceFieldKeepsTheToolsRule()
    {
        QFETCH(QString, sTyped);
        QFETCH(QString, sMessage);
        QFETCH(QString, sShown);
        f_paste(QStringLiteral("1 20 20 100 100\n1 23 20 100 100\n"));
        auto* pConfidence = f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_CONFIDENCE));
        pConfidence->clear();
        QTest::keyClicks(pConfidence, sTyped);
        CModalAnswer answer;
        f_analyze_and_wait();
        QCOMPARE(answer.vTexts, sMessage.isEmpty() ? QStringList() : QStringList{sMessage});
        QCOMPARE(pConfidence->text(), sShown);
    }

    void germanDesktopReadsAndWritesPoints()
    {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            QSKIP("the de_DE.UTF-8 locale is not installed");
        }
        f_paste(QStringLiteral("1 30 70 100 100\n1 48 30 60 150\n"));
        auto* pConfidence = f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_CONFIDENCE));
        pConfidence->clear();
        QTest::keyClicks(pConfidence, QStringLiteral("0.5"));
        f_analyze_and_wait();
        QCOMPARE(pConfidence->text(), QStringLiteral("0.5"));
        QTemporaryDir dir;
        platform.sNextName = dir.filePath(QStringLiteral("de.csv"));
        f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
        std::setlocale(LC_ALL, "C");
        QCOMPARE(f_read(platform.sNextName),
                 std::string("User ID,E,E+V,Estimated V,Violations,Data size\r\n1,0.966667,0.78,<=1,2,2\r\n"));
    }

    void detailsOfTheClickedRowAreComputedForThatUser()
    {
        f_paste(QStringLiteral("1 5 5 10 10\n2 30 70 100 100\n2 48 30 60 150\n"));
        f_analyze_and_wait();
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        QStringList vEntries;
        QTimer::singleShot(0, this, [&vEntries] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(pMenu);
            for (QAction* pAction : pMenu->actions()) {
                vEntries << pAction->text();
            }
            pMenu->setActiveAction(pMenu->actions().at(1));
            QTest::keyClick(pMenu, Qt::Key_Return);
        });
        const QPoint pos(5, pResults->rowViewportPosition(0) + 2); // user 1, not the last one examined
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pResults->viewport()->mapToGlobal(pos));
        QSignalSpy shown(pDlg.get(), &CMainDlg::userDetailsShown);
        QApplication::sendEvent(pResults->viewport(), &event);
        QCOMPARE(vEntries, (QStringList{"Details...", "Details of user 1...", "Power of user 1..."}));
        CDetailsDlg* pShown = nullptr;
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            if (pWidget->isVisible() && pWidget->windowTitle() == QStringLiteral("Details of user 1")) {
                pShown = qobject_cast<CDetailsDlg*>(pWidget);
            }
        }
        QVERIFY(pShown);
        // The account is made on a worker: the window says so at once and shows it when it comes.
        QCOMPARE(pShown->f_shown_text(), QStringLiteral("Working out the details of user 1..."));
        QVERIFY(shown.count() == 1 || shown.wait(30000));
        QCOMPARE(pShown->f_shown_text(), QStringLiteral("Selection \tE+V Index\n1       \t1\nExact V: 0\n"));
    }

    // The results menu's entries for the row under the pointer, or with Shift+F10 the current
    // row's; pick: the entry to choose, -1 for none.
    QStringList f_results_menu(const QPoint* pAt, int iPick = -1)
    {
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        if (!pAt) {
            // The keyboard's menu needs the focus, found before the menu is awaited.
            pDlg->activateWindow();
            pResults->setFocus();
            if (!QTest::qWaitFor([pResults] { return QApplication::focusWidget() == pResults; })) {
                return {QStringLiteral("the results list has no focus")};
            }
        }
        QStringList vEntries;
        QTimer::singleShot(0, this, [&vEntries, iPick] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!pMenu) {
                return;
            }
            for (QAction* pAction : pMenu->actions()) {
                vEntries << pAction->text() + (pAction->isEnabled() ? QString() : QStringLiteral(" [off]"));
            }
            if (iPick >= 0) {
                pMenu->setActiveAction(pMenu->actions().at(iPick));
                QTest::keyClick(pMenu, Qt::Key_Return);
            } else {
                pMenu->close();
            }
        });
        if (pAt) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, *pAt, pResults->viewport()->mapToGlobal(*pAt));
            QApplication::sendEvent(pResults->viewport(), &event);
        } else {
            QTest::keyClick(pResults, Qt::Key_F10, Qt::ShiftModifier);
        }
        return vEntries;
    }

    // Shift+F10 offers the current row's user, not the one in the middle of the list.
    void keyboardMenuActsOnTheCurrentRow()
    {
        QString sText;
        for (int id = 101; id <= 140; ++id) {
            sText += QStringLiteral("%1 5 5 10 10\n").arg(id);
        }
        f_paste(sText);
        f_analyze_and_wait();
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        for (const int iRow : {5, 0, 39}) {
            pResults->setCurrentIndex(pResults->model()->index(iRow, 0));
            const QString sUser = f_cell(pResults, iRow, 0);
            QCOMPARE(f_results_menu(nullptr),
                     (QStringList{"Details...", "Details of user " + sUser + "...", "Power of user " + sUser + "..."}));
        }
    }

    // Loading new data clears the results of the old, after a question while they are unsaved:
    // no row may stand beside data it was not computed from.
    void loadingNewDataClearsTheResults()
    {
        f_paste(QStringLiteral("117 30 70 100 100\n117 48 30 60 150\n"));
        f_analyze_and_wait();
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        QCOMPARE(f_cell(pResults, 0, 1), QStringLiteral("0.966667"));
        const QString sQuestion = QStringLiteral(
            "The results of the last run have not been saved. Loading new data clears them. Load anyway?");
        {
            CDiscardAnswer keep(false);
            f_paste(QStringLiteral("117 5 5 10 10\n"));
            QCOMPARE(keep.vTexts, QStringList{sQuestion});
        }
        // Kept: the old data and its rows, which still belong together.
        QCOMPARE(pDlg->f_table().f_find("117")->f_count(), size_t{2});
        QCOMPARE(pResults->model()->rowCount(), 1);
        {
            CDiscardAnswer load(true);
            f_paste(QStringLiteral("117 5 5 10 10\n"));
            QCOMPARE(load.vTexts, QStringList{sQuestion});
        }
        QCOMPARE(pDlg->f_table().f_find("117")->f_count(), size_t{1});
        QCOMPARE(pResults->model()->rowCount(), 0);
        const QPoint at(5, 5);
        QCOMPARE(f_results_menu(&at), QStringList{"Details..."});

        // Saved results go without a question, by import too.
        f_analyze_and_wait();
        QTemporaryDir dir;
        platform.sNextName = dir.filePath(QStringLiteral("results.csv"));
        f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
        platform.sNextName = dir.filePath(QStringLiteral("new.txt"));
        {
            QFile file(platform.sNextName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("117 1 1 2 2\n118 1 1 2 2\n");
        }
        CDiscardAnswer none;
        f_click(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL));
        QCOMPARE(none.vTexts, QStringList());
        QCOMPARE(pDlg->f_table().f_user_count(), size_t{2});
        QCOMPARE(pResults->model()->rowCount(), 0);
    }

    // The measures chosen beside "All V combinations" are columns of the results list after its
    // six; the tidy save writes the tool's table with them, byte for byte; the list sorts on any
    // column, ids that are numbers by value; Ctrl+C copies the selected rows with the headings.
    void everyMeasureInTheListTheTidySaveSortingAndCopy()
    {
        QFile data(QStringLiteral(VARNEXA_DATA_DIR "/dictator.txt"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        const QStringList vLines = QString::fromUtf8(data.readAll()).split(QLatin1Char('\n')).mid(0, 600);
        QTemporaryDir dir;
        const QString sInput = dir.filePath(QStringLiteral("dictator.txt"));
        {
            QFile file(sInput);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write((vLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        }
        platform.sNextName = sInput;
        f_click(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL));
        QVERIFY2(f_find<QLabel>(VARNEXA_OBJECT_NAME(IDC_LOADED))
                     ->text()
                     .startsWith(QStringLiteral("Loaded: 600 choices of ")),
                 qPrintable(f_find<QLabel>(VARNEXA_OBJECT_NAME(IDC_LOADED))->text()));
        QVERIFY(f_find<QLabel>(VARNEXA_OBJECT_NAME(IDC_LOADED))
                    ->text()
                    .endsWith(QStringLiteral(" users from dictator.txt")));
        QMenu* pMenu = pDlg->f_measures_menu();
        QStringList vOffered;
        for (QAction* pAction : pMenu->actions()) {
            vOffered << pAction->text();
            pAction->setChecked(vOffered.size() <= 3); // those of --measures all
        }
        QCOMPARE(vOffered.mid(0, 3), (QStringList{"ccei", "mpi (mpi_min, mpi_min_upper, mpi_max)", "cycle (e_cycle)"}));
        f_analyze_and_wait();
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        QStringList vHeadings;
        for (int c = 0; c < pResults->model()->columnCount(); ++c) {
            vHeadings << pResults->model()->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(vHeadings.mid(0, 13),
                 (QStringList{"User", "E", "E+V", "Est V", "Violations", "Data size", "v", "v_lower", "ccei", "mpi_min",
                              "mpi_min_upper", "mpi_max", "e_cycle"}));

        platform.sNextName = dir.filePath(QStringLiteral("tidy.csv"));
        platform.sNextFilter = QStringLiteral("Tidy CSV (*.csv)");
        f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
        platform.sNextFilter.clear();
        const varnexa::testing::CliRun cli =
            varnexa::testing::f_run({"analyze", "--format", "tidy", "--measures", "all", sInput.toStdString()});
        QCOMPARE(cli.iCode, 0);
        QCOMPARE(f_read(platform.sNextName), cli.sOut);

        // Sorted on E, then on the ids again: numbers by value, both ways.
        const int iRows = pResults->model()->rowCount();
        QVERIFY(iRows > 5);
        QHeaderView* pHeader = pResults->horizontalHeader();
        auto f_click_heading = [pHeader](int iColumn) {
            QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {},
                              QPoint(pHeader->sectionViewportPosition(iColumn) + 5, pHeader->height() / 2));
        };
        f_click_heading(1);
        for (int r = 1; r < iRows; ++r) {
            QVERIFY(f_cell(pResults, r - 1, 1).toDouble() <= f_cell(pResults, r, 1).toDouble());
        }
        f_click_heading(0);
        f_click_heading(0);
        for (int r = 1; r < iRows; ++r) {
            QVERIFY(f_cell(pResults, r - 1, 0).toLongLong() > f_cell(pResults, r, 0).toLongLong());
        }

        pResults->selectionModel()->select(pResults->model()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        pResults->selectionModel()->select(pResults->model()->index(0, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        pDlg->activateWindow();
        pResults->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pResults));
        QApplication::clipboard()->clear();
        QTest::keySequence(pResults, QKeySequence::Copy);
        const QStringList vCopied = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(vCopied.size(), 4); // headings, two rows, the last line's end
        QCOMPARE(vCopied[0], vHeadings.join(QLatin1Char('\t')));
        QStringList vFirst;
        for (int c = 0; c < pResults->model()->columnCount(); ++c) {
            vFirst << f_cell(pResults, 0, c);
        }
        QCOMPARE(vCopied[1], vFirst.join(QLatin1Char('\t')));
    }

    // The menu's degree and symmetric versions reach the run as the tool's --degree and
    // --symmetric do: the tidy save is the tool's table byte for byte; a degree the tool refuses
    // is refused with its words, a symmetric version of a measure without one with the reason.
    void measuresMenuDegreeAndSymmetric_data()
    {
        QTest::addColumn<QString>("sMeasure");
        QTest::addColumn<bool>("bSymmetric");
        QTest::addColumn<QString>("sDegree");
        QTest::addColumn<QStringList>("vToolOptions"); // empty: refused with sRefusal
        QTest::addColumn<QString>("sRefusal");
        QTest::newRow("degree 0.5") << "varian" << false << "0.5"
                                    << QStringList{"--measures", "varian", "--degree", "0.5"} << QString();
        QTest::newRow("symmetric") << "varian" << true << "1" << QStringList{"--measures", "varian", "--symmetric"}
                                   << QString();
        QTest::newRow("degree 0") << "varian" << false << "0" << QStringList{}
                                  << QStringLiteral("Degree: must be a number above 0");
        QTest::newRow("a degree with a comma")
            << "varian" << false << "0,5" << QStringList{} << QStringLiteral("Degree: must be a number above 0");
        QTest::newRow("symmetric without one") << "mpi" << true << "1" << QStringList{} << QString();
    }

    void measuresMenuDegreeAndSymmetric()
    {
        QFETCH(QString, sMeasure);
        QFETCH(bool, bSymmetric);
        QFETCH(QString, sDegree);
        QFETCH(QStringList, vToolOptions);
        QFETCH(QString, sRefusal);
        QFile data(QStringLiteral(VARNEXA_DATA_DIR "/dictator.txt"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        const QString sInput = dir.filePath(QStringLiteral("dictator.txt"));
        {
            QFile file(sInput);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write((QString::fromUtf8(data.readAll()).split(QLatin1Char('\n')).mid(0, 300).join(QLatin1Char('\n'))
                        + QLatin1Char('\n'))
                           .toUtf8());
        }
        platform.sNextName = sInput;
        f_click(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL));
        QTest::mouseClick(f_find<QCheckBox>(VARNEXA_OBJECT_NAME(IDC_ALL_V)), Qt::LeftButton); // no exact V
        f_find<QComboBox>(VARNEXA_OBJECT_NAME(IDC_RELATION))->setCurrentIndex(1);
        QMenu* pMenu = pDlg->f_measures_menu();
        pMenu->findChild<QAction*>(QStringLiteral("Measure_") + sMeasure)->setChecked(true);
        pMenu->findChild<QAction*>(QStringLiteral("MeasuresSymmetric"))->setChecked(bSymmetric);
        auto* pDegree = pMenu->findChild<QLineEdit*>(QStringLiteral("MeasuresDegree"));
        QVERIFY(pDegree);
        pDegree->setText(sDegree);
        if (vToolOptions.isEmpty()) {
            CModalAnswer answer;
            f_click(VARNEXA_OBJECT_NAME(IDC_ANALYZE));
            QTRY_COMPARE(answer.vTexts.size(), 1);
            if (!sRefusal.isEmpty()) {
                QCOMPARE(answer.vTexts.first(), sRefusal);
            } else {
                QVERIFY2(answer.vTexts.first().startsWith(
                             QStringLiteral("Symmetric versions: mpi has no symmetric version")),
                         qPrintable(answer.vTexts.first()));
            }
            QCOMPARE(f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST))->model()->rowCount(), 0);
            return;
        }
        f_analyze_and_wait();
        platform.sNextName = dir.filePath(QStringLiteral("tidy.csv"));
        platform.sNextFilter = QStringLiteral("Tidy CSV (*.csv)");
        f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
        platform.sNextFilter.clear();
        std::vector<std::string> vArgs{"analyze", "--format", "tidy", "--relation", "expenditure"};
        for (const QString& sOption : vToolOptions) {
            vArgs.push_back(sOption.toStdString());
        }
        vArgs.push_back(sInput.toStdString());
        const varnexa::testing::CliRun cli = varnexa::testing::f_run(vArgs);
        QCOMPARE(cli.iCode, 0);
        QCOMPARE(f_read(platform.sNextName), cli.sOut);
    }

    // The File menu holds what the buttons do; Open Recent the files opened, newest first; Help >
    // Documentation the site installed with the program, else its start page online.
    void fileMenuAndDocumentation()
    {
        auto* pFile = pDlg->findChild<QMenu*>(QStringLiteral("FileMenu"));
        QVERIFY(pFile);
        QStringList vEntries;
        for (QAction* pAction : pFile->actions()) {
            vEntries << pAction->text();
        }
        QCOMPARE(vEntries, (QStringList{"&Open...", "Open &Recent", "&Save Results...", QString(), "&Quit"}));
        QTemporaryDir dir;
        for (const char* pName : {"a.txt", "b.txt"}) {
            platform.sNextName = dir.filePath(QString::fromLatin1(pName));
            QFile file(platform.sNextName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("1 1 1 2 2\n");
            file.close();
            pDlg->findChild<QAction*>(QStringLiteral("IDM_OPEN"))->trigger();
        }
        auto* pRecent = pDlg->findChild<QMenu*>(QStringLiteral("RecentMenu"));
        QVERIFY(pRecent);
        emit pRecent->aboutToShow();
        QStringList vRecent;
        for (QAction* pAction : pRecent->actions()) {
            vRecent << pAction->text();
        }
        QCOMPARE(vRecent.mid(0, 2),
                 (QStringList{dir.filePath(QStringLiteral("b.txt")), dir.filePath(QStringLiteral("a.txt"))}));
        QFile::remove(dir.filePath(QStringLiteral("a.txt")));
        pRecent->actions().first()->trigger();
        QCOMPARE(f_find<QLabel>(VARNEXA_OBJECT_NAME(IDC_LOADED))->text(),
                 QStringLiteral("Loaded: 1 choices of 1 users from b.txt"));

        // The test program has no site installed beside it: the message names where it looked, and
        // nothing is opened.
        platform.vOpenedUrls.clear();
        {
            CModalAnswer answer;
            pDlg->findChild<QAction*>(QStringLiteral("IDM_DOCUMENTATION"))->trigger();
            QTRY_COMPARE(answer.vTexts.size(), 1);
            QCOMPARE(answer.vTexts.first(),
                     QStringLiteral("The documentation is not installed: there is no %1.")
                         .arg(QString::fromStdString(f_docs_index_place(f_self_path()))));
        }
        QVERIFY(platform.vOpenedUrls.isEmpty());
        // Installed beside the program, the site's start page is opened.
        const std::filesystem::path self = f_self_path();
        const std::filesystem::path index = f_docs_index_place(self);
        const std::filesystem::path share = index.parent_path().parent_path().parent_path().parent_path();
        const bool bShareWasThere = std::filesystem::exists(share);
        std::filesystem::create_directories(index.parent_path());
        std::ofstream(index) << "<html></html>";
        pDlg->findChild<QAction*>(QStringLiteral("IDM_DOCUMENTATION"))->trigger();
        std::filesystem::remove_all(bShareWasThere ? index.parent_path() : share);
        QCOMPARE(platform.vOpenedUrls, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(index.string()))});
    }

    // A tangled user's account is shown in part, its lines wrapped, with what is left out said;
    // "Save Full Details..." writes all of it.
    void aLongAccountIsShownInPartAndSavedWhole()
    {
        f_paste(f_slow_users(1, 400));
        f_analyze_and_wait();
        QSignalSpy shown(pDlg.get(), &CMainDlg::userDetailsShown);
        const QPoint at(5, 5);
        f_results_menu(&at, 1);
        QVERIFY(shown.count() == 1 || shown.wait(60000));
        CDetailsDlg* pDetails = pDlg->f_user_details_dialog();
        QVERIFY(pDetails && pDetails->isVisible());
        QVERIFY(pDetails->f_shortened());
        const QString sShown = pDetails->f_shown_text();
        QVERIFY2(sShown.startsWith(
                     QStringLiteral("Shortened for the screen: Save Full Details... writes the whole account (")),
                 qPrintable(sShown.left(200)));
        QVERIFY2(sShown.contains(QStringLiteral("\nIt holds ")) && sShown.contains(QStringLiteral(" components with ")),
                 qPrintable(sShown.left(300)));
        QVERIFY(sShown.contains(
            QStringLiteral(" more pairs of this component left out (Save Full Details... writes them)")));
        int iLongest = 0;
        for (const QString& sLine : sShown.split(QLatin1Char('\n'))) {
            iLongest = std::max(iLongest, static_cast<int>(sLine.size()));
        }
        QVERIFY2(iLongest <= 100, qPrintable(QString::number(iLongest)));

        Analyzer analyzer;
        const std::string sFull = f_examine_record(analyzer, "1", *pDlg->f_table().f_find("1"), AnalyzerMode::Sarp, 0.0,
                                                   true, {}, ExtraRequest{*ExtraMeasures{}.f_with("v")})
                                      .sDetails;
        QVERIFY(sFull.size() > 100000);
        QTemporaryDir dir;
        platform.sNextName = dir.filePath(QStringLiteral("user1"));
        QTest::mouseClick(f_find_control<QPushButton>(pDetails, QStringLiteral("IDC_SAVE_DETAILS")), Qt::LeftButton);
        QCOMPARE(platform.lastRequest.sInitialName, QStringLiteral("1.txt"));
        QCOMPARE(f_read(dir.filePath(QStringLiteral("user1.txt"))), sFull);
    }

    // Two choices a little inside their lines: the budget line relates both ways (a GARP
    // violation of 2), spending only one way. The choice reaches Analyze, the row's details,
    // the workbook save and the Power view.
    void relationChoiceChangesTheResult()
    {
        auto* pRelation = f_find<QComboBox>(VARNEXA_OBJECT_NAME(IDC_RELATION));
        QCOMPARE(pRelation->count(), 2);
        QCOMPARE(pRelation->itemText(0), QStringLiteral("Budget line"));
        QCOMPARE(pRelation->itemText(1), QStringLiteral("Expenditure (published GARP)"));
        QCOMPARE(pRelation->currentIndex(), 0);
        f_find<QRadioButton>(VARNEXA_OBJECT_NAME(IDC_GARP))->setChecked(true);
        QTest::mouseClick(f_find<QCheckBox>(VARNEXA_OBJECT_NAME(IDC_ALL_V)), Qt::LeftButton); // no exact V columns
        f_paste(QStringLiteral("1 40 55 100 100\n1 56 40 100 100\n"));
        f_analyze_and_wait();
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        QCOMPARE(f_cell(pResults, 0, 4), QStringLiteral("2"));
        pRelation->setCurrentIndex(1);
        f_analyze_and_wait();
        QCOMPARE(f_cell(pResults, 0, 4), QStringLiteral("0"));
        QCOMPARE(f_cell(pResults, 0, 1), QStringLiteral("1"));
        QVERIFY(pDlg->f_details_text().find("Strongly") == std::string::npos);
        QTemporaryDir dir;
        platform.sNextName = dir.filePath(QStringLiteral("results.xlsx"));
        f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
        if (const QString sRows = f_workbook_rows(platform.sNextName); !sRows.isNull()) {
            QCOMPARE(sRows.section('\n', 0, 1),
                     QStringLiteral("user_id,mode,confidence,relation,e,ev,estimated_v,violations,data_size\n"
                                    "1,garp,0,expenditure,1,1,0,0,2"));
        }
    }

    // Unchecked, "All V combinations" leaves exact V out of the details and the workbook save.
    void allVCombinationsUncheckedLeavesExactVOut()
    {
        auto* pAllV = f_find<QCheckBox>(VARNEXA_OBJECT_NAME(IDC_ALL_V));
        QTest::mouseClick(pAllV, Qt::LeftButton);
        QVERIFY(!pAllV->isChecked());
        f_paste(QStringLiteral("2\t30\t70\t100\t100\r\n2\t48\t30\t60\t150\r\n"));
        f_analyze_and_wait();
        QCOMPARE(QString::fromStdString(pDlg->f_details_text()),
                 QStringLiteral("Strongly  connected component 1:\r\n(1,2) (2,1) \r\nSelection \tE+V Index\r\n1       "
                                "\t0.78\r\n2       \t0.966667\r\n"));
        QTemporaryDir dir;
        platform.sNextName = dir.filePath(QStringLiteral("results.xlsx"));
        f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
        if (const QString sRows = f_workbook_rows(platform.sNextName); !sRows.isNull())
            QCOMPARE(sRows.section('\n', 0, 0),
                     QStringLiteral("user_id,mode,confidence,e,ev,estimated_v,violations,data_size"));
        // Checked again, the next run weighs every set of dropped choices.
        QTest::mouseClick(pAllV, Qt::LeftButton);
        f_analyze_and_wait();
        QVERIFY(pDlg->f_details_text().find("\r\nExact V: 1 (drop choices 2)\r\n") != std::string::npos);
    }

    void recoverOpensOnTheMarkedUserWithANoteOnlyForSeveralRows()
    {
        CModalCloser closer;
        const QStringList& vOpened = closer.vOpened;
        {
            CModalAnswer answer;
            f_click(VARNEXA_OBJECT_NAME(IDC_RECOVER));
            QTRY_COMPARE(answer.vTexts,
                         (QStringList{"Recover is supported only for a single user.  Select one usr "
                                      "from the results list"}));
        }
        QVERIFY(vOpened.isEmpty());
        f_paste(QStringLiteral("1 5 5 10 10\n2 30 70 100 100\n2 48 30 60 150\n"));
        f_analyze_and_wait();
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        pResults->setCurrentIndex(pResults->model()->index(1, 0));
        {
            CModalAnswer answer;
            f_click(VARNEXA_OBJECT_NAME(IDC_RECOVER));
            QTRY_COMPARE(vOpened, QStringList{VARNEXA_OBJECT_NAME(IDD_RECOVER)});
            QCOMPARE(answer.vTexts, QStringList{});
        }
        // Two rows selected: the note says which one Recover shows, the marked one.
        pResults->selectionModel()->select(pResults->model()->index(0, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(pResults->selectionModel()->selectedRows().size(), 2);
        CModalAnswer answer;
        f_click(VARNEXA_OBJECT_NAME(IDC_RECOVER));
        QTRY_COMPARE(vOpened, (QStringList{VARNEXA_OBJECT_NAME(IDD_RECOVER), VARNEXA_OBJECT_NAME(IDD_RECOVER)}));
        QCOMPARE(answer.vTexts,
                 QStringList{"Recover is supported only for a single user, the selected user will be used"});
        QCOMPARE(pDlg->f_table().f_user_count(), size_t{2});
    }

    void randomStatsOpensWithTheWindowsSettingsAndNotOnABadConfidence()
    {
        CModalCloser closer;
        const QStringList& vOpened = closer.vOpened;
        auto* pConfidence = f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_CONFIDENCE));
        pConfidence->setText(QStringLiteral("abc"));
        {
            CModalAnswer answer;
            f_click(VARNEXA_OBJECT_NAME(IDC_RANDOM_STATS));
            QTRY_COMPARE(answer.vTexts, QStringList{"Please enter a number."});
        }
        QVERIFY(vOpened.isEmpty());
        pConfidence->setText(QStringLiteral("0.5"));
        f_click(VARNEXA_OBJECT_NAME(IDC_RANDOM_STATS));
        QTRY_COMPARE(vOpened, QStringList{VARNEXA_OBJECT_NAME(IDD_RANDOM_STATS)});
    }

    // The examples of three and ten goods: imported as files (and as a workbook) and pasted, the
    // list shows the ids, prices and quantities, Analyze gives the command line's rows, and
    // Recover says why it cannot open.
    void goodsExamplesImportAnalyseAndRefuseRecover()
    {
        struct Example
        {
            QString sFile;
            int iGoods;
            int iRows;
            QStringList vSecondUser; // results row 2
            QStringList vFirstRow;   // data row 1
        };
        const QString sExamples = QStringLiteral(VARNEXA_DATA_DIR "/../../../examples/");
        CDiscardAnswer load; // each example replaces the results of the one before
        const Example vExamples[] = {
            {QStringLiteral("three-goods.csv"),
             3,
             18,
             {"A2", "0.785714", "0.681818", "<=1", "4", "6"},
             {"1", "A1", "1.5", "2.5", "4", "2.67", "1.6", "1"}},
            // The same rows as a workbook (made by scripts/make-workbooks.py), imported only.
            {QStringLiteral(VARNEXA_WORKBOOKS "/three-goods.xlsx"),
             3,
             18,
             {"A2", "0.785714", "0.681818", "<=1", "4", "6"},
             {"1", "A1", "1.5", "2.5", "4", "2.67", "1.6", "1"}},
            {QStringLiteral("ten-goods.txt"),
             10,
             32,
             {"h02", "0.823013", "0.734268", "<=3", "11", "8"},
             {"1",    "h01",  "0.51", "0.82", "3.2", "2.85", "3.07", "1.93", "4.91", "1.01", "3.51",
              "3.32", "7.84", "4.88", "1.25", "1.4", "1.3",  "2.07", "0.81", "3.96", "1.14", "1.2"}},
        };
        for (const Example& example : vExamples) {
            const bool bWorkbook = example.sFile.endsWith(QStringLiteral(".xlsx"));
            for (bool bPaste : {false, true}) {
                if (bPaste && bWorkbook) {
                    continue;
                }
                const QString sPath = bWorkbook ? example.sFile : sExamples + example.sFile;
                if (bPaste) {
                    QFile file(sPath);
                    QVERIFY(file.open(QIODevice::ReadOnly));
                    f_paste(QString::fromUtf8(file.readAll()));
                } else {
                    platform.sNextName = sPath;
                    f_click(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL));
                }
                QCOMPARE(pDlg->f_table().f_goods(), static_cast<size_t>(example.iGoods));
                auto* pData = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST));
                QCOMPARE(pData->model()->rowCount(), example.iRows);
                QCOMPARE(pData->model()->columnCount(), 2 + 2 * example.iGoods);
                QCOMPARE(pData->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Price 1"));
                QCOMPARE(pData->model()->headerData(2 + example.iGoods, Qt::Horizontal).toString(),
                         QStringLiteral("Quantity 1"));
                QStringList vFirst;
                for (int c = 0; c < pData->model()->columnCount(); ++c) {
                    vFirst << f_cell(pData, 0, c);
                }
                QCOMPARE(vFirst, example.vFirstRow);
                f_analyze_and_wait();
                auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
                QStringList vRow;
                for (int c = 0; c < 6; ++c) {
                    vRow << f_cell(pResults, 1, c);
                }
                QCOMPARE(vRow, example.vSecondUser);
                // Power draws on budget lines too: off, with the reason, as Recover refuses.
                const QPoint at(5, pResults->rowViewportPosition(1) + 2);
                QCOMPARE(f_results_menu(&at).last(),
                         QStringLiteral("Power of user %1... (Power needs two goods; this data has %2) [off]")
                             .arg(example.vSecondUser.first())
                             .arg(example.iGoods));
                pResults->setCurrentIndex(pResults->model()->index(1, 0));
                CModalAnswer answer;
                f_click(VARNEXA_OBJECT_NAME(IDC_RECOVER));
                QTRY_COMPARE(
                    answer.vTexts,
                    QStringList{QStringLiteral("Recover needs two goods; this data has %1").arg(example.iGoods)});
            }
        }
        // Back to five columns: the list's columns are the line form's again.
        f_paste(QStringLiteral("id,h1,p1,m1,m2\n1 5 5 10 10\n"));
        auto* pData = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST));
        QCOMPARE(pData->model()->columnCount(), 6);
        QCOMPARE(pData->model()->rowCount(), 1);
        QCOMPARE(f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_ANALYZED))->text(),
                 QStringLiteral("Line 1 skipped as a header"));
    }

    void textFilesOpenAndDropLikeAPaste()
    {
        const QString sText = QStringLiteral("A1\t40\t60\t100\t100\nB1\t20\t30\t50\t50\nA1\t10\t80\t100\t100\n");
        QTemporaryDir dir;
        const QString sPath = dir.filePath(QStringLiteral("choices.csv"));
        {
            QFile file(sPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sText.toUtf8());
        }
        f_paste(sText);
        const size_t iPastedUsers = pDlg->f_table().f_user_count();
        f_paste(QStringLiteral("9 1 1 2 2\n"));
        platform.sNextName = sPath;
        f_click(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL));
        QCOMPARE(f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST))->model()->rowCount(), 3);
        QCOMPARE(pDlg->f_table().f_user_count(), iPastedUsers);
        QVERIFY(pDlg->f_table().f_find("A1") != nullptr);

        f_paste(QStringLiteral("9 1 1 2 2\n"));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(sPath)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pDlg.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pDlg.get(), &drop);
        QCOMPARE(f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST))->model()->rowCount(), 3);
    }

    void largeStudyRunsOnSeveralThreadsWithTheSerialResults()
    {
        // Eight copies of the dictator file under distinct ids: enough work for two threads or more.
        QFile data(QStringLiteral(VARNEXA_DATA_DIR "/dictator.txt"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        const QStringList vLines = QString::fromUtf8(data.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString sText;
        for (int k = 0; k < 8; ++k) {
            for (const QString& sLine : vLines) {
                sText += QStringLiteral("c%1-").arg(k) + sLine + QLatin1Char('\n');
            }
        }
        QTemporaryDir dir;
        platform.sNextName = dir.filePath(QStringLiteral("study.txt"));
        {
            QFile file(platform.sNextName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sText.toUtf8());
        }
        f_click(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL));
        const UserTable& table = pDlg->f_table();
        QCOMPARE(table.f_user_count(), size_t{8 * 276});
        QVERIFY2(f_auto_jobs(table) > 1 || f_usable_cores() < 2, "the study should pay for threads");
        f_analyze_and_wait();
        platform.sNextName = dir.filePath(QStringLiteral("results.csv"));
        f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));

        Analyzer analyzer;
        std::vector<ResultRow> vRows;
        std::string sLastDetails;
        for (const auto& [userId, record] : table.f_users()) {
            const std::vector<Selection>& vSel = *record.f_lines();
            UserResult result = f_examine_user(analyzer, userId, vSel, AnalyzerMode::Sarp, 0.0, true, {},
                                               ExtraRequest{*ExtraMeasures{}.f_with("v")});
            vRows.push_back(result.row);
            sLastDetails = result.sDetails;
        }
        QCOMPARE(f_read(platform.sNextName), f_results_text(vRows));
        QCOMPARE(pDlg->f_details_text(), sLastDetails); // the last user's account, as a serial run leaves it
    }

    void detailsWindowShowsTheLastUser()
    {
        f_paste(QStringLiteral("1 5 5 10 10\n2 30 70 100 100\n2 48 30 60 150\n"));
        f_analyze_and_wait();
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        QTimer::singleShot(0, this, [] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(pMenu);
            QCOMPARE(pMenu->actions().first()->text(), QStringLiteral("Details..."));
            pMenu->setActiveAction(pMenu->actions().first());
            QTest::keyClick(pMenu, Qt::Key_Return);
        });
        const QPoint pos(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pResults->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(pResults->viewport(), &event);
        CDetailsDlg* pDetails = pDlg->f_details_dialog();
        QVERIFY(pDetails && pDetails->isVisible());
        QCOMPARE(pDetails->windowTitle(), QStringLiteral("Details of user 2"));
        QCOMPARE(
            pDetails->f_shown_text(),
            QStringLiteral("Strongly  connected component 1:\n(1,2) (2,1) \nSelection \tE+V Index\n1       \t0.78\n2 "
                           "      \t0.966667\nExact V: 1 (drop choices 2)\n"));
        pDetails->resize(500, 300);
        auto* pText = pDetails->findChild<QWidget*>(VARNEXA_OBJECT_NAME(IDC_DETAILS_TEXT));
        // The text takes the window's width and all its height above the save button.
        auto* pSave = f_find_control<QPushButton>(pDetails, QStringLiteral("IDC_SAVE_DETAILS"));
        QTRY_COMPARE(pText->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(pText->width(), pDetails->width());
        QVERIFY(pText->geometry().bottom() < pSave->geometry().top());
        QVERIFY(pSave->geometry().bottom() < pDetails->height());

        CDiscardAnswer load;
        f_paste(QStringLiteral("3 1 1 2 2\n"));
        QVERIFY2(!pDetails->isVisible(), "loading data hides the Details window");
    }

    void aboutBoxFromTheHelpKey()
    {
        QString sVersion;
        QString sLicense;
        QString sCitation;
        bool bCitationFits = false;
        QTimer::singleShot(0, this, [&] {
            auto* pAbout = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            QVERIFY(pAbout);
            QCOMPARE(pAbout->windowTitle(), QStringLiteral("About Varnexa"));
            sVersion = pAbout->findChild<QLabel*>(VARNEXA_OBJECT_NAME(IDC_VERSION))->text();
            sLicense = pAbout->findChild<QLabel*>(VARNEXA_OBJECT_NAME(IDC_LICENSE))->text();
            auto* pCitation = pAbout->findChild<QLabel*>(VARNEXA_OBJECT_NAME(IDC_CITATION));
            sCitation = pCitation->text();
            bCitationFits = pCitation->heightForWidth(pCitation->width()) <= pCitation->height()
                && pAbout->rect().contains(pCitation->geometry());
            pAbout->findChild<QPushButton*>(VARNEXA_OBJECT_NAME(IDOK))->click();
        });
        QTest::keyClick(pDlg.get(), Qt::Key_F1);
        QCOMPARE(sVersion, QStringLiteral("Varnexa Version " VARNEXA_VERSION));
        QCOMPARE(sLicense, QStringLiteral("Released under the MIT licence."));
        QCOMPARE(sCitation,
                 QStringLiteral("To cite: The Varnexa developers (2027). Varnexa: revealed-preference tests "
                                "of budget-experiment choices, version " VARNEXA_VERSION " [software]."));
        QVERIFY2(bCitationFits, "the citation is shown whole");
    }

    void importedWorkbooksAnalyseLikePastedRows()
    {
        const QString sDir = QStringLiteral(VARNEXA_WORKBOOKS);
        if (!QFile::exists(sDir + QStringLiteral("/dictator.xlsx"))) {
            QSKIP("the workbook fixtures were not made");
        }
        QFile data(QStringLiteral(VARNEXA_DATA_DIR "/dictator.txt"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        QStringList vLines = QString::fromUtf8(data.readAll()).split(QLatin1Char('\n'));
        vLines = vLines.mid(0, 1000);
        f_paste(vLines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        f_analyze_and_wait();
        QTemporaryDir dir;
        platform.sNextName = dir.filePath(QStringLiteral("pasted.csv"));
        f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
        const std::string sPasted = f_read(platform.sNextName);
        QVERIFY(sPasted.size() > 500);

        auto* pAnalyzed = f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_ANALYZED));
        QString sPrevious;
        for (const char* sFormat : {"xlsx", "ods", "xls"}) {
            const QString sBook = sDir + QStringLiteral("/dictator.") + QLatin1String(sFormat);
            platform.sNextName = sBook;
            f_click(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL));
            QCOMPARE(
                platform.lastRequest.sFilter,
                QStringLiteral("All Readable Files (*.xlsx;*.xlsm;*.ods;*.xls;*.csv;*.tsv;*.txt)|*.xlsx; *.xlsm; "
                               "*.ods; *.xls; *.csv; *.tsv; *.txt|Worksheet Files (*.xls;*.xlsx)|*.xls; *.xlsx|Data "
                               "Files (*.xlc;*.xls;*.xlsx)|*.xlc; *.xls; *.xlsx|All Files (*.*)|*.*||"));
            QCOMPARE(platform.lastRequest.sDefaultExt, QStringLiteral("xls"));
            QVERIFY(!platform.lastRequest.bSave);
            QCOMPARE(platform.lastRequest.sInitialName, sPrevious); // the last workbook's path
            sPrevious = sBook;
            QCOMPARE(pAnalyzed->text(), QStringLiteral("Inport done"));
            QCOMPARE(f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST))->model()->rowCount(), 1000);
            f_analyze_and_wait();
            platform.sNextName = dir.filePath(QStringLiteral("imported.csv"));
            f_click(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
            QCOMPARE(f_read(platform.sNextName), sPasted);
        }
    }

    void damagedWorkbookSaysSoAndKeepsNothing()
    {
        const QString sBook = QStringLiteral(VARNEXA_WORKBOOKS "/truncated.xlsx");
        if (!QFile::exists(sBook)) {
            QSKIP("the workbook fixtures were not made");
        }
        f_paste(QStringLiteral("1 1 1 2 2\n"));
        CModalAnswer answer;
        platform.sNextName = sBook;
        f_click(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL));
        QTRY_COMPARE(answer.vTexts.size(), 1);
        QVERIFY2(answer.vTexts.first().startsWith(QStringLiteral("Could not read ") + sBook + QLatin1Char('\n')),
                 qPrintable(answer.vTexts.first()));
        QCOMPARE(f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST))->model()->rowCount(), 0);
        QCOMPARE(pDlg->f_table().f_user_count(), size_t{0});
    }

    // A workbook that crashes its reader, or one that stops partway, ends in a message naming the
    // file; the import has cleared the pasted rows as it always does, the rows read before the
    // stop stay, and the window goes on working.
    void hostileWorkbookEndsInAMessageAndKeepsTheRowsReadBeforeIt()
    {
        const QString sDir = QStringLiteral(VARNEXA_WORKBOOKS);
        if (!QFile::exists(sDir + QStringLiteral("/formulas.ods"))) {
            QSKIP("the workbook fixtures were not made");
        }
        auto* pData = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST));
        auto* pAnalyzed = f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_ANALYZED));
        const struct
        {
            QString sBook;
            QString sMessage; // how the one message begins
            int iRows;
        } cases[] = {
            {QStringLiteral(VARNEXA_DATA_DIR "/../workbooks/freexl-iconv-underflow.xls"), QString(), 0},
            {sDir + QStringLiteral("/formulas.ods"), QStringLiteral("\nCell E2 holds a formula with no stored value"),
             1},
            {sDir + QStringLiteral("/negative.xlsx"), QStringLiteral("\nNegative value in row 2, column 4"), 1},
        };
        for (const auto& c : cases) {
            f_paste(QStringLiteral("1 1 1 2 2\n2 1 1 2 2\n3 1 1 2 2\n"));
            QCOMPARE(pData->model()->rowCount(), 3);
            CModalAnswer answer;
            platform.sNextName = c.sBook;
            f_click(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL));
            QTRY_COMPARE(answer.vTexts.size(), 1);
            QVERIFY2(answer.vTexts.first().startsWith(QStringLiteral("Could not read ") + c.sBook + c.sMessage),
                     qPrintable(answer.vTexts.first()));
            QCOMPARE(pData->model()->rowCount(), c.iRows);
            QCOMPARE(pDlg->f_table().f_user_count(), size_t(c.iRows));
        }
        f_analyze_and_wait();
        QCOMPARE(f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST))->model()->rowCount(), 1);
        CDiscardAnswer load;
        // Rows left below the first empty cell are said in the status field.
        platform.sNextName = sDir + QStringLiteral("/gap.xlsx");
        f_click(VARNEXA_OBJECT_NAME(IDC_IMPORT_EXCEL));
        QCOMPARE(pData->model()->rowCount(), 1);
        QCOMPARE(
            pAnalyzed->text(),
            QStringLiteral("Read 1 rows; reading stopped at the empty cell C2 though the sheet holds more data below"));
    }

    void resizingGivesTheListsTheRoomAndKeepsTheButtonsAtTheirEdges()
    {
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        auto* pData = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST));
        auto* pClose = f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDCANCEL));
        auto* pAnalyze = f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_ANALYZE));
        const QRect results = pResults->geometry(), data = pData->geometry(), close = pClose->geometry(),
                    analyze = pAnalyze->geometry();
        pDlg->resize(pDlg->size() + QSize(200, 100));
        QCOMPARE(pResults->width(), results.width() + 200);
        QCOMPARE(pData->height() + pResults->height(), data.height() + results.height() + 100);
        QCOMPARE(pData->geometry().topLeft(), data.topLeft());
        QCOMPARE(pClose->geometry().topLeft(), close.topLeft() + QPoint(200, 100));
        QCOMPARE(pAnalyze->geometry().topLeft(), analyze.topLeft() + QPoint(200, 0));
    }

    void tabLeavesAListAndEnterPressesTheFocusedButton()
    {
        auto* pData = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST));
        pData->setFocus();
        QTest::keyClick(pData, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f_find<QWidget>(VARNEXA_OBJECT_NAME(IDC_SARP)));
        // Enter on Save Results with nothing to save opens the save dialog, not Analyze.
        auto* pSave = f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_SAVE_RESULTS));
        pSave->setFocus();
        platform.sNextName.clear();
        platform.lastRequest = {};
        QTest::keyClick(pSave, Qt::Key_Return);
        QVERIFY(!platform.lastRequest.sFilter.isEmpty());
        QVERIFY(!pDlg->f_running());
    }

    void closingDuringARunEndsCleanly()
    {
        f_paste(f_slow_users(20, 300));
        f_click(VARNEXA_OBJECT_NAME(IDC_ANALYZE));
        QVERIFY(pDlg->f_running());
        // Close once the run is under way, with users done and users still to come.
        QTRY_VERIFY(!f_find<QLineEdit>(VARNEXA_OBJECT_NAME(IDC_ANALYZED))->text().isEmpty());
        f_click(VARNEXA_OBJECT_NAME(IDCANCEL));
        QVERIFY(!pDlg->isVisible());
        pDlg.reset(); // the worker has ended; nothing it posted may reach the destroyed window
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void aUserBeyondTheMemoryBudgetIsNamedAndTheOthersAnalysed()
    {
        // One row repeated 150,000 times: far more than any machine's budget for one user.
        QString sText;
        for (int k = 0; k < 150000; ++k) {
            sText += QStringLiteral("1 40 60 100 100\n");
        }
        sText += QStringLiteral("2 30 70 100 100\n2 48 30 60 150\n");
        f_paste(sText);
        QCOMPARE(pDlg->f_table().f_user_count(), size_t{2});
        CModalAnswer answer;
        f_analyze_and_wait();
        QTRY_COMPARE(answer.vTexts.size(), 1);
        const QString sMessage = answer.vTexts.first();
        QVERIFY2(sMessage.startsWith(QStringLiteral("User 1: 150000 choices need about ")), qPrintable(sMessage));
        QVERIFY2(sMessage.endsWith(QStringLiteral(": split the user")), qPrintable(sMessage));
        QVERIFY(pDlg->isVisible());
        QVERIFY(!pDlg->f_running());
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        QCOMPARE(pResults->model()->rowCount(), 1);
        QCOMPARE(f_cell(pResults, 0, 0), QStringLiteral("2"));
        QCOMPARE(f_cell(pResults, 0, 4), QStringLiteral("2"));
    }
};

QTEST_MAIN(TestMainDlg)
#include "TestMainDlg.moc"
