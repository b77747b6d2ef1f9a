// The Random Statistics dialog and its chart windows driven through their real widgets under the
// offscreen platform.
#include "CliRun.h"
#include "WindowTestSupport.h"
#include "WorkerAllocationFailure.h"
#include "ui/CHistogramChartWnd.h"
#include "ui/CPlatform.h"
#include "ui/CRandomStatsDlg.h"
#include "ui/RandomStatsIds.h"

#include <QApplication>
#include <QBarSet>
#include <QCategoryAxis>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <numeric>
#include <thread>

using namespace varnexa;
using namespace varnexa::ui;
using namespace varnexa::ui::testing;

namespace {

// Answers the close question with Close while it lives, recording that it was asked.
class CCloseAnswer
{
public:
    CCloseAnswer()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (pBox && pBox->objectName() == QStringLiteral("CloseQuestion")) {
                vTexts << pBox->text();
                pBox->button(QMessageBox::Close)->click();
            }
        });
        timer.start();
    }
    QStringList vTexts;

private:
    QTimer timer;
};

// The counts of a histogram text, one per line, as the box shows it.
QList<qreal> f_counts(const QString& sText)
{
    QList<qreal> vCounts;
    static const QRegularExpression line(
        QStringLiteral("^\\[[^.]+(?:\\.[0-9e+-]+)?\\.\\.[^)]+\\):  \\t(\\d+) / \\d+  \\("));
    for (const QString& s : sText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(s);
        if (m.hasMatch()) {
            vCounts << m.captured(1).toDouble();
        }
    }
    return vCounts;
}

} // namespace

class TestRandomStatsDlg : public QObject
{
    Q_OBJECT

private:
    CFakePlatform platform;
    std::unique_ptr<CRandomStatsDlg> pDlg;

    template <class T> T* f_find(const QString& sName, QObject* pIn = nullptr)
    {
        return f_find_control<T>(pIn ? pIn : pDlg.get(), sName);
    }
    QLineEdit* f_edit(const QString& sName) { return f_find<QLineEdit>(sName); }

    void f_set(const QString& sName, const QString& sText)
    {
        QLineEdit* p = f_edit(sName);
        p->selectAll();
        p->setText(sText);
    }

    void f_calculate() { QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDOK)), Qt::LeftButton); }

    // Small parameters whose run ends by itself after 31 rounds.
    void f_set_short_run(bool bCalcEV)
    {
        f_set(VARNEXA_OBJECT_NAME(IDC_SELECTIONS), QStringLiteral("5"));
        f_set(VARNEXA_OBJECT_NAME(IDC_LAST_ROUNDS), QStringLiteral("30"));
        f_set(VARNEXA_OBJECT_NAME(IDC_E_DELTA), QStringLiteral("1"));
        f_set(VARNEXA_OBJECT_NAME(IDC_RESOLUTION), QStringLiteral("5"));
        f_find<QCheckBox>(VARNEXA_OBJECT_NAME(IDC_CALC_EV))->setChecked(bCalcEV);
    }

    // Parameters whose run goes on until it is stopped: the end condition is first tested after
    // a hundred million rounds.
    void f_set_endless_run()
    {
        f_set(VARNEXA_OBJECT_NAME(IDC_SELECTIONS), QStringLiteral("5"));
        f_set(VARNEXA_OBJECT_NAME(IDC_LAST_ROUNDS), QStringLiteral("100000000"));
    }

    void f_run_to_end()
    {
        QSignalSpy done(pDlg.get(), &CRandomStatsDlg::runDone);
        f_calculate();
        QVERIFY(pDlg->f_running());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 120000);
        QVERIFY(!pDlg->f_running());
    }

    // Right click on a histogram box, then "Show Chart..." in its menu.
    void f_show_chart(const QString& sBox)
    {
        auto* pBox = f_find<QPlainTextEdit>(sBox);
        const QPoint pos(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pBox->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(pBox->viewport(), &event);
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(pMenu);
        auto* pShow = pMenu->findChild<QAction*>(VARNEXA_OBJECT_NAME(IDM_SHOW_CHART));
        QVERIFY(pShow);
        QCOMPARE(pShow->text(), QStringLiteral("Show Chart..."));
        pMenu->setActiveAction(pShow);
        QTest::keyClick(pMenu, Qt::Key_Return);
    }

private slots:
    void init()
    {
        pDlg = std::make_unique<CRandomStatsDlg>(platform, AnalyzerMode::Garp, 0.9);
        pDlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
    }

    void cleanup()
    {
        if (QWidget* p = QApplication::activeModalWidget()) {
            p->close();
        }
        pDlg.reset();
    }

    void startShowsTheModeConfidenceAndInitialValues()
    {
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATS_MODE))->text(), QStringLiteral("GARP"));
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATS_CONFIDENCE))->text(), QStringLiteral("0.9"));
        const std::pair<QString, const char*> initial[] = {
            {VARNEXA_OBJECT_NAME(IDC_SELECTIONS), "50"}, {VARNEXA_OBJECT_NAME(IDC_LAST_ROUNDS), "10"},
            {VARNEXA_OBJECT_NAME(IDC_E_DELTA), "0.05"},  {VARNEXA_OBJECT_NAME(IDC_RESOLUTION), "20"},
            {VARNEXA_OBJECT_NAME(IDC_RHO), "0.5"},       {VARNEXA_OBJECT_NAME(IDC_LAMBDA), "0.5"},
            {VARNEXA_OBJECT_NAME(IDC_ALPHA), "0.5"},     {VARNEXA_OBJECT_NAME(IDC_AVERAGE_E), ""},
            {VARNEXA_OBJECT_NAME(IDC_AVERAGE_EV), ""},   {VARNEXA_OBJECT_NAME(IDC_STATUS), ""},
            {VARNEXA_OBJECT_NAME(IDC_ELAPSED), ""}};
        for (const auto& [sName, pText] : initial) {
            QCOMPARE(f_edit(sName)->text(), QString::fromLatin1(pText));
        }
        QVERIFY(!f_find<QCheckBox>(VARNEXA_OBJECT_NAME(IDC_CALC_EV))->isChecked());
        auto* pBar = f_find<QProgressBar>(VARNEXA_OBJECT_NAME(IDC_PROGRESS));
        QCOMPARE(pBar->minimum(), 0);
        QCOMPARE(pBar->maximum(), 500);
        QCOMPARE(pBar->value(), 0);
        QCOMPARE(pDlg->windowTitle(), QStringLiteral("Random Statistics"));
        QVERIFY(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDOK))->isDefault());
    }

    void readChecksShowTheirMessageAndFocusTheField_data()
    {
        QTest::addColumn<QString>("sField");
        QTest::addColumn<QString>("sText");
        QTest::addColumn<QString>("sMessage");
        const QString sInt = QStringLiteral("Please enter a positive integer.");
        const QString sNumber = QStringLiteral("Please enter a number.");
        QTest::newRow("selections empty") << VARNEXA_OBJECT_NAME(IDC_SELECTIONS) << "" << sInt;
        QTest::newRow("selections 0") << VARNEXA_OBJECT_NAME(IDC_SELECTIONS) << "0"
                                      << "Please enter an integer between 1 and 1000000.";
        QTest::newRow("selections 1000001") << VARNEXA_OBJECT_NAME(IDC_SELECTIONS) << "1000001"
                                            << "Please enter an integer between 1 and 1000000.";
        QTest::newRow("last rounds x") << VARNEXA_OBJECT_NAME(IDC_LAST_ROUNDS) << "x" << sInt;
        QTest::newRow("last rounds 0") << VARNEXA_OBJECT_NAME(IDC_LAST_ROUNDS) << "0"
                                       << "Please enter an integer between 1 and 100000000.";
        QTest::newRow("e delta abc") << VARNEXA_OBJECT_NAME(IDC_E_DELTA) << "abc" << sNumber;
        QTest::newRow("e delta 1.5") << VARNEXA_OBJECT_NAME(IDC_E_DELTA) << "1.5"
                                     << "Please enter a number between 0 and 1.";
        QTest::newRow("resolution -3") << VARNEXA_OBJECT_NAME(IDC_RESOLUTION) << "-3" << sInt;
        QTest::newRow("resolution 100001") << VARNEXA_OBJECT_NAME(IDC_RESOLUTION) << "100001"
                                           << "Please enter an integer between 1 and 100000.";
        QTest::newRow("confidence abc") << VARNEXA_OBJECT_NAME(IDC_STATS_CONFIDENCE) << "abc" << sNumber;
        QTest::newRow("rho negative") << VARNEXA_OBJECT_NAME(IDC_RHO) << "-1"
                                      << "Please enter a number between 0 and 1.79769313486232e+308.";
        QTest::newRow("lambda empty") << VARNEXA_OBJECT_NAME(IDC_LAMBDA) << "" << sNumber;
        QTest::newRow("alpha 1.5") << VARNEXA_OBJECT_NAME(IDC_ALPHA) << "1.5"
                                   << "Please enter a number between 0 and 1.";
        QTest::newRow("alpha -0.1") << VARNEXA_OBJECT_NAME(IDC_ALPHA) << "-0.1"
                                    << "Please enter a number between 0 and 1.";
    }

    void readChecksShowTheirMessageAndFocusTheField()
    {
        QFETCH(QString, sField);
        QFETCH(QString, sText);
        QFETCH(QString, sMessage);
        f_set(sField, sText);
        // A later bad field must not be the one reported: the first failing control stops the read.
        if (sField != VARNEXA_OBJECT_NAME(IDC_ALPHA)) {
            f_set(VARNEXA_OBJECT_NAME(IDC_ALPHA), QStringLiteral("7"));
        }
        CModalAnswer answer;
        f_calculate();
        QTRY_COMPARE(answer.vTexts, QStringList{sMessage});
        QCOMPARE(pDlg->focusWidget(), f_edit(sField));
        QVERIFY(!pDlg->f_running());
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATUS))->text(), QString());
    }

    void dialogChecksAfterTheRead_data()
    {
        QTest::addColumn<QString>("sRho");
        QTest::addColumn<QString>("sAlpha");
        QTest::addColumn<QString>("sMessage");
        QTest::newRow("alpha 0") << "0.5"
                                 << "0"
                                 << "Alpha range must be (0,1)";
        QTest::newRow("alpha 1") << "0.5"
                                 << "1"
                                 << "Alpha range must be (0,1)";
        QTest::newRow("alpha before rho") << "0"
                                          << "1"
                                          << "Alpha range must be (0,1)";
        QTest::newRow("rho 0") << "0"
                               << "0.5"
                               << "Rho must be greater than 0";
    }

    void dialogChecksAfterTheRead()
    {
        QFETCH(QString, sRho);
        QFETCH(QString, sAlpha);
        QFETCH(QString, sMessage);
        f_set(VARNEXA_OBJECT_NAME(IDC_RHO), sRho);
        f_set(VARNEXA_OBJECT_NAME(IDC_ALPHA), sAlpha + QStringLiteral("abc"));
        CModalAnswer answer;
        f_calculate();
        QTRY_COMPARE(answer.vTexts, QStringList{sMessage});
        QVERIFY(!pDlg->f_running());
        // The values read were written back before the check.
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_ALPHA))->text(), sAlpha);
    }

    void aRunEndsByItselfAndShowsItsResults()
    {
        f_set_short_run(true);
        f_run_to_end();
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATUS))->text(), QStringLiteral("Done"));
        QCOMPARE(f_find<QProgressBar>(VARNEXA_OBJECT_NAME(IDC_PROGRESS))->value(), 0);
        QVERIFY(!f_find<QTimer>(VARNEXA_OBJECT_NAME(IDT_RANDSTATS_PROGRESS))->isActive());
        QVERIFY(!f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_E))->text().isEmpty());
        QVERIFY(!f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_EV))->text().isEmpty());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(f_edit(VARNEXA_OBJECT_NAME(IDC_ELAPSED))->text())
                    .hasMatch());
        const QString sHistogram = f_find<QPlainTextEdit>(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E))->toPlainText();
        const QStringList vLines = sHistogram.split(QLatin1Char('\n'));
        // Five bins of [0, 1), then the rounds of E = 1 in a bin of their own: all 31 counted.
        QCOMPARE(vLines.size(), 6);
        QVERIFY2(vLines[1].startsWith(QStringLiteral("[0.2..0.4):  \t")), qPrintable(vLines[1]));
        QVERIFY2(vLines[4].contains(QStringLiteral(" / 31  (")), qPrintable(vLines[4]));
        QVERIFY2(vLines[5].startsWith(QStringLiteral("[1..1]:  \t")), qPrintable(vLines[5]));
        QCOMPARE(f_counts(sHistogram).size(), 5);
        const qsizetype iTab = vLines[5].indexOf(QLatin1Char('\t'));
        const int iOnes = vLines[5].mid(iTab + 1, vLines[5].indexOf(QLatin1Char(' '), iTab) - iTab - 1).toInt();
        qreal dCounted = iOnes;
        for (const qreal d : f_counts(sHistogram)) {
            dCounted += d;
        }
        QCOMPARE(dCounted, 31.0);
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_PASS_SHARE))->text(), QString::number(iOnes / 31.0, 'g', 6));
        QVERIFY(!f_edit(VARNEXA_OBJECT_NAME(IDC_SEED_USED))->text().isEmpty());

        // Calculate starts a new run at once, which also ends.
        f_run_to_end();
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATUS))->text(), QStringLiteral("Done"));
    }

    void oneSelectionPassesEveryRoundUnderWarp()
    {
        pDlg = std::make_unique<CRandomStatsDlg>(platform, AnalyzerMode::Warp, 0.0);
        pDlg->show();
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATS_MODE))->text(), QStringLiteral("WARP"));
        f_set_short_run(true);
        f_set(VARNEXA_OBJECT_NAME(IDC_SELECTIONS), QStringLiteral("1"));
        f_run_to_end();
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_E))->text(), QStringLiteral("1"));
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_EV))->text(), QStringLiteral("-1"));
        for (const QString& sBox : {VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E), VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_EV)}) {
            QCOMPARE(f_counts(f_find<QPlainTextEdit>(sBox)->toPlainText()), QList<qreal>(5, 0.0));
        }
        // Every round passes: all of them in the bin of E = 1, and the pass share says so.
        QVERIFY(f_find<QPlainTextEdit>(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E))
                    ->toPlainText()
                    .endsWith(QStringLiteral("\n[1..1]:  \t31 / 31  (100%)")));
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_PASS_SHARE))->text(), QStringLiteral("1"));
    }

    // While a run goes on, Calculate is Cancel: it stops the run at once and keeps the window
    // open with the last complete round.
    void calculateBecomesCancelDuringARun()
    {
        f_set_endless_run();
        QSignalSpy rounds(pDlg.get(), &CRandomStatsDlg::roundShown);
        QSignalSpy done(pDlg.get(), &CRandomStatsDlg::runDone);
        auto* pCalculate = f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDOK));
        QCOMPARE(pCalculate->text(), QStringLiteral("Calculate"));
        f_calculate();
        QVERIFY(pDlg->f_running());
        QCOMPARE(pCalculate->text(), QStringLiteral("Cancel"));
        QTRY_VERIFY(rounds.count() > 0);
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATUS))->text(), QStringLiteral("Working..."));
        QTRY_VERIFY(f_find<QProgressBar>(VARNEXA_OBJECT_NAME(IDC_PROGRESS))->value() > 0);
        QCOMPARE(f_find<QTimer>(VARNEXA_OBJECT_NAME(IDT_RANDSTATS_PROGRESS))->interval(), 100);

        f_set(VARNEXA_OBJECT_NAME(IDC_RESOLUTION), QStringLiteral("3"));
        f_calculate();
        QVERIFY(!pDlg->f_running());
        QVERIFY(pDlg->isVisible());
        QCOMPARE(done.count(), 1);
        QCOMPARE(pCalculate->text(), QStringLiteral("Calculate"));
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATUS))->text(), QStringLiteral("Cancelled"));
        QVERIFY(!f_find<QTimer>(VARNEXA_OBJECT_NAME(IDT_RANDSTATS_PROGRESS))->isActive());
        // The cancelled run's own 20 bins stay; nothing it posted arrives afterwards.
        const QString sAverage = f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_E))->text();
        QVERIFY(!sAverage.isEmpty());
        rounds.clear();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(rounds.count(), 0);
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_E))->text(), sAverage);
        QCOMPARE(f_find<QPlainTextEdit>(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E))->toPlainText().count(QLatin1Char('\n')),
                 20);
    }

    // A new run shows nothing of the one before: no averages, histograms or "Done" beside it.
    void aNewRunStartsFromAnEmptyScreen()
    {
        f_set_short_run(true);
        f_run_to_end();
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATUS))->text(), QStringLiteral("Done"));
        f_set_endless_run();
        f_set(VARNEXA_OBJECT_NAME(IDC_SELECTIONS), QStringLiteral("2000"));
        f_calculate();
        QVERIFY(pDlg->f_running());
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATUS))->text(), QStringLiteral("Working..."));
        for (const QString& sName : {VARNEXA_OBJECT_NAME(IDC_AVERAGE_E), VARNEXA_OBJECT_NAME(IDC_AVERAGE_EV),
                                     VARNEXA_OBJECT_NAME(IDC_PASS_SHARE)}) {
            QCOMPARE(f_edit(sName)->text(), QString());
        }
        QCOMPARE(f_find<QPlainTextEdit>(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E))->toPlainText(), QString());
        f_calculate(); // Cancel
        QVERIFY(!pDlg->f_running());
    }

    // A seed typed in gives the run of `varnexa-cli random-stats --seed`; without one the clock's
    // seed is used and shown, so that the run can be repeated.
    void aSeedRepeatsTheToolsRun()
    {
        f_set_short_run(true);
        f_set(VARNEXA_OBJECT_NAME(IDC_SELECTIONS), QStringLiteral("20")); // rounds that fail as well as pass
        f_set(VARNEXA_OBJECT_NAME(IDC_SEED), QStringLiteral("42"));
        f_run_to_end();
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_SEED_USED))->text(), QStringLiteral("42"));
        const varnexa::testing::CliRun cli = varnexa::testing::f_run(
            {"random-stats", "--mode", "garp", "--confidence", "0.9", "--selections", "20", "--last-rounds", "30",
             "--e-delta", "1", "--resolution", "5", "--calc-ev", "--seed", "42"});
        QCOMPARE(cli.iCode, 0);
        const QString sOut = QString::fromStdString(cli.sOut).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QVERIFY2(!sOut.contains(QStringLiteral("Pass share: 1\n")), "some rounds fail");
        const QString sHistogram = f_find<QPlainTextEdit>(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E))->toPlainText();
        for (const QString& sLine :
             {QStringLiteral("Average E: ") + f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_E))->text(),
              QStringLiteral("Average E+V: ") + f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_EV))->text(),
              QStringLiteral("Pass share: ") + f_edit(VARNEXA_OBJECT_NAME(IDC_PASS_SHARE))->text(),
              QStringLiteral("E histogram:\n") + sHistogram.left(sHistogram.lastIndexOf(QLatin1Char('\n')))}) {
            QVERIFY2(sOut.contains(sLine), qPrintable(sLine + QStringLiteral(" in ") + sOut));
        }

        f_set(VARNEXA_OBJECT_NAME(IDC_SEED), QString());
        f_run_to_end();
        bool bNumber = false;
        f_edit(VARNEXA_OBJECT_NAME(IDC_SEED_USED))->text().toULongLong(&bNumber);
        QVERIFY(bNumber);
    }

    // A round that finds no memory ends the run; the status says why instead of "Done".
    void outOfMemorySaysSoInTheStatus()
    {
        f_set_short_run(false);
        f_set(VARNEXA_OBJECT_NAME(IDC_SELECTIONS), QStringLiteral("1000"));
        CModalAnswer answer;
        g_iFailWorkerAllocationsFrom = size_t{256} << 10; // a round's examination, not a notification
        f_calculate();
        QTRY_COMPARE_WITH_TIMEOUT(answer.vTexts, QStringList{QStringLiteral("Out of memory.")}, 60000);
        g_iFailWorkerAllocationsFrom = 0;
        QVERIFY(!pDlg->f_running());
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATUS))->text(), QStringLiteral("Out of memory."));
        QCOMPARE(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDOK))->text(), QStringLiteral("Calculate"));
    }

    // Results of a finished run are lost by closing: it asks until a chart of them is saved.
    void closingAsksWhileTheResultsAreUnsaved()
    {
        f_set_short_run(false);
        f_run_to_end();
        for (const QMessageBox::StandardButton iAnswer : {QMessageBox::Cancel, QMessageBox::Close}) {
            QString sAsked;
            f_answer_close_question(this, iAnswer, &sAsked);
            QTest::keyClick(pDlg.get(), Qt::Key_Escape);
            QCOMPARE(sAsked, QStringLiteral("The results of the last run have not been saved. Close anyway?"));
            QCOMPARE(pDlg->isVisible(), iAnswer == QMessageBox::Cancel);
        }

        pDlg = std::make_unique<CRandomStatsDlg>(platform, AnalyzerMode::Garp, 0.9);
        pDlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
        f_set_short_run(false);
        f_run_to_end();
        QVERIFY(pDlg->f_results_unsaved());
        f_show_chart(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E));
        CHistogramChartWnd* pChart = pDlg->f_chart(IDW_CHART_E);
        QTRY_VERIFY(pChart->isVisible());
        QTemporaryDir dir;
        platform.sNextName = dir.filePath(QStringLiteral("chart.svg"));
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_SAVE_CHART), pChart), Qt::LeftButton);
        QVERIFY(!pDlg->f_results_unsaved());
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDCANCEL)), Qt::LeftButton);
        QVERIFY(!pDlg->isVisible());
    }

    void closingDuringARunStopsItAndDeliversNothingMore()
    {
        f_set_endless_run();
        QSignalSpy rounds(pDlg.get(), &CRandomStatsDlg::roundShown);
        QSignalSpy done(pDlg.get(), &CRandomStatsDlg::runDone);
        f_calculate();
        QTRY_VERIFY(rounds.count() > 2);
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDCANCEL)), Qt::LeftButton);
        QVERIFY(!pDlg->isVisible());
        QVERIFY(!pDlg->f_running());
        QVERIFY(!f_find<QTimer>(VARNEXA_OBJECT_NAME(IDT_RANDSTATS_PROGRESS))->isActive());
        // Whatever the run posted before it stopped is dropped.
        const QString sAverage = f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_E))->text();
        rounds.clear();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(rounds.count(), 0);
        QCOMPARE(done.count(), 0);
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_E))->text(), sAverage);
        pDlg.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void escapeDuringARunStopsIt()
    {
        f_set_endless_run();
        QSignalSpy rounds(pDlg.get(), &CRandomStatsDlg::roundShown);
        f_calculate();
        QTRY_VERIFY(rounds.count() > 0);
        QTest::keyClick(pDlg.get(), Qt::Key_Escape);
        QVERIFY(!pDlg->isVisible());
        QVERIFY(!pDlg->f_running());
    }

    void aMathErrorEndsTheRunWithItsText()
    {
        f_set_short_run(false);
        f_set(VARNEXA_OBJECT_NAME(IDC_LAMBDA), QStringLiteral("1e308"));
        CModalAnswer answer;
        f_run_to_end();
        QTRY_COMPARE(answer.vTexts.size(), 1);
        QVERIFY2(answer.vTexts[0].startsWith(QStringLiteral("math error: ")), qPrintable(answer.vTexts[0]));
        QCOMPARE(f_edit(VARNEXA_OBJECT_NAME(IDC_STATUS))->text(), QStringLiteral("Done"));
    }

    void fineResolutionsMergeIntoAFewHundredBars_data()
    {
        QTest::addColumn<int>("iBins");
        QTest::addColumn<int>("iBars");
        QTest::newRow("5: a bar per bin") << 5 << 5;
        QTest::newRow("200: a bar per bin") << 200 << 200;
        QTest::newRow("1000: 5 bins a bar") << 1000 << 200;
        QTest::newRow("100000: 500 bins a bar") << 100000 << 200;
        QTest::newRow("1001: 6 bins a bar, the last one shorter") << 1001 << 167;
    }

    void fineResolutionsMergeIntoAFewHundredBars()
    {
        QFETCH(int, iBins);
        QFETCH(int, iBars);
        QString sText;
        uint64_t iTotal = 0;
        for (int k = 0; k < iBins; ++k) {
            const uint64_t iCount = static_cast<uint64_t>(k % 7);
            iTotal += iCount;
            sText += QStringLiteral("[%1..%2):  \t%3 / 100  (1%)\r\n").arg(k).arg(k + 1).arg(iCount);
        }
        QWidget owner;
        CHistogramChartWnd chart(platform, IDW_CHART_E, QStringLiteral("E Histogram"), &owner);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        chart.f_set_histogram(sText);
        QCOMPARE(chart.f_bins().vCounts.size(), static_cast<size_t>(iBins));
        QCOMPARE(chart.f_bar_set()->count(), iBars);
        qreal dSum = 0;
        for (qsizetype k = 0; k < chart.f_bar_set()->count(); ++k) {
            dSum += chart.f_bar_set()->at(k);
        }
        QCOMPARE(dSum, static_cast<qreal>(iTotal)); // every round still counted
        const QStringList vLabels = chart.f_categories()->categoriesLabels();
        QVERIFY(!vLabels.isEmpty() && vLabels.size() <= 10);
        QCOMPARE(vLabels.first(), QStringLiteral("0"));
        const bool bMerged = iBars < iBins;
        QCOMPARE(chart.f_categories()->titleText().contains(QStringLiteral("merged")), bMerged);

        // Escape closes the chart.
        chart.activateWindow();
        QTest::keyClick(&chart, Qt::Key_Escape);
        QVERIFY(!chart.isVisible());
    }

    void chartBarsFollowTheHistogram()
    {
        f_show_chart(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E));
        CHistogramChartWnd* pChart = pDlg->f_chart(IDW_CHART_E);
        QTRY_VERIFY(pChart->isVisible());
        QCOMPARE(pChart->windowTitle(), QStringLiteral("E Histogram"));
        QCOMPARE(pChart->f_bar_set()->count(), 0); // nothing run yet

        f_set_short_run(true);
        f_run_to_end();
        const QString sText = f_find<QPlainTextEdit>(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E))->toPlainText();
        QList<qreal> vBars;
        for (qsizetype k = 0; k < pChart->f_bar_set()->count(); ++k) {
            vBars << pChart->f_bar_set()->at(k);
        }
        // The bins, then the bar of E = 1.
        QCOMPARE(vBars.mid(0, 5), f_counts(sText));
        QCOMPARE(vBars.size(), 6);
        QCOMPARE(std::accumulate(vBars.begin(), vBars.end(), 0.0), 31.0);
        QCOMPARE(pChart->f_categories()->categoriesLabels(),
                 (QStringList{QStringLiteral("0"), QStringLiteral("0.2"), QStringLiteral("0.4"), QStringLiteral("0.6"),
                              QStringLiteral("0.8"), QStringLiteral("1")}));
        QCOMPARE(pChart->f_chart_title(), QStringLiteral("E Histogram: GARP, 5 selections, 31 rounds"));

        f_show_chart(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_EV));
        CHistogramChartWnd* pChartEV = pDlg->f_chart(IDW_CHART_EV);
        QTRY_VERIFY(pChartEV->isVisible());
        vBars.clear();
        for (qsizetype k = 0; k < pChartEV->f_bar_set()->count(); ++k) {
            vBars << pChartEV->f_bar_set()->at(k);
        }
        QCOMPARE(vBars.mid(0, 5),
                 f_counts(f_find<QPlainTextEdit>(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_EV))->toPlainText()));

        // Closing the dialog takes its chart windows with it.
        CCloseAnswer answer;
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDCANCEL)), Qt::LeftButton);
        QCOMPARE(answer.vTexts.size(), 1);
        QVERIFY(!pChart->isVisible());
        QVERIFY(!pChartEV->isVisible());
    }

    // A chart shown again after a run of another resolution takes the new run's titles, also
    // where the labels of the bars are the same (1000 bins 5 to a bar, 100000 bins 500 to a bar).
    void chartTitlesFollowTheCurrentRun()
    {
        QWidget owner;
        CHistogramChartWnd chart(platform, IDW_CHART_E, QStringLiteral("E Histogram"), &owner);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        auto f_text = [](int iBins) {
            QString s;
            for (int k = 0; k < iBins; ++k) {
                s += QStringLiteral("[%1..%2):  \t1 / %3  (1%)\r\n")
                         .arg(static_cast<double>(k) / iBins)
                         .arg(static_cast<double>(k + 1) / iBins)
                         .arg(iBins);
            }
            return s;
        };
        chart.f_set_histogram(f_text(1000), QStringLiteral("SARP, 50 selections"));
        QCOMPARE(chart.f_categories()->titleText(), QStringLiteral("bin (lower bound), 5 bins merged into each bar"));
        QCOMPARE(chart.f_chart_title(), QStringLiteral("E Histogram: SARP, 50 selections, 1000 rounds"));
        chart.f_set_histogram(f_text(100000), QStringLiteral("GARP, 20 selections"));
        QCOMPARE(chart.f_categories()->titleText(), QStringLiteral("bin (lower bound), 500 bins merged into each bar"));
        QCOMPARE(chart.f_chart_title(), QStringLiteral("E Histogram: GARP, 20 selections, 100000 rounds"));
        QTemporaryDir dir;
        platform.sNextName = dir.filePath(QStringLiteral("chart.svg"));
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_SAVE_CHART), &chart), Qt::LeftButton);
        QFile svg(platform.sNextName);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray data = svg.readAll();
        QVERIFY(data.contains("500 bins merged"));
        QVERIFY(data.contains("<title>E Histogram: GARP, 20 selections, 100000 rounds</title>"));
        QVERIFY(!data.contains("5 bins merged"));
    }

    void parsingAHistogramText()
    {
        const HistogramBins bins = f_parse_histogram_text(
            QStringLiteral("[0..0.333333):  \t2 / 3  (66.6667%)\r\n[0.333333..0.666667):  \t0 / 3  (0%)\r\n"
                           "[0.666667..1):  \t1 / 3  (33.3333%)\r\n"));
        QCOMPARE(bins.vLowerBounds,
                 (QStringList{QStringLiteral("0"), QStringLiteral("0.333333"), QStringLiteral("0.666667")}));
        QCOMPARE(bins.vCounts, (std::vector<uint64_t>{2, 0, 1}));
        QVERIFY(f_parse_histogram_text(QString()).vCounts.empty());
    }

    void saveChartWritesPngAndSvg()
    {
        f_set_short_run(false);
        f_run_to_end();
        f_show_chart(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E));
        CHistogramChartWnd* pChart = pDlg->f_chart(IDW_CHART_E);
        QTRY_VERIFY(pChart->isVisible());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        platform.sNextName = dir.filePath(QStringLiteral("chart")); // the default extension is png
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_SAVE_CHART), pChart), Qt::LeftButton);
        QVERIFY(platform.lastRequest.bSave);
        QCOMPARE(platform.lastRequest.sDefaultExt, QStringLiteral("png"));
        const QImage image(dir.filePath(QStringLiteral("chart.png")));
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(),
                 pChart->findChild<QWidget*>(VARNEXA_OBJECT_NAME(IDC_CHART_VIEW))->size() * pChart->devicePixelRatio());
        // Drawn from the chart's items, not grabbed from the window: the same drawing at twice the
        // size is sharper than the window's pixels enlarged, and the title travels in the file.
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32),
                 pChart->f_chart_image(pChart->devicePixelRatio()).convertToFormat(QImage::Format_RGB32));
        QCOMPARE(image.text(QStringLiteral("Title")), pChart->f_chart_title());
        QVERIFY2(QRegularExpression(QStringLiteral("^E Histogram: GARP, \\d+ selections, \\d+ rounds$"))
                     .match(pChart->f_chart_title())
                     .hasMatch(),
                 qPrintable(pChart->f_chart_title()));
        const QImage twice = pChart->f_chart_image(2.0);
        QCOMPARE(twice.size(), 2 * image.size());
        QVERIFY(twice.convertToFormat(QImage::Format_RGB32)
                != image.scaled(twice.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                       .convertToFormat(QImage::Format_RGB32));
        int iTitleInk = 0;
        for (int y = 0; y < image.height() / 8; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                iTitleInk += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        QVERIFY2(iTitleInk > 50, "the title is drawn at the top");

        platform.sNextName = dir.filePath(QStringLiteral("chart.svg"));
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_SAVE_CHART), pChart), Qt::LeftButton);
        QFile svg(dir.filePath(QStringLiteral("chart.svg")));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray data = svg.readAll();
        QVERIFY(data.contains("<svg"));
        QVERIFY(data.contains("E Histogram"));

        // Cancelling the file dialog writes nothing and shows nothing.
        platform.sNextName.clear();
        CModalAnswer answer;
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_SAVE_CHART), pChart), Qt::LeftButton);
        QCOMPARE(answer.vTexts, QStringList());
    }

    void aSaveThatFailsSaysSo()
    {
        f_show_chart(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E));
        CHistogramChartWnd* pChart = pDlg->f_chart(IDW_CHART_E);
        QTRY_VERIFY(pChart->isVisible());
        platform.sNextName = QStringLiteral("/nonexistent-folder/chart.png");
        CModalAnswer answer;
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_SAVE_CHART), pChart), Qt::LeftButton);
        QTRY_COMPARE(answer.vTexts, QStringList{QStringLiteral("Could not save the chart.")});
    }
};

QTEST_MAIN(TestRandomStatsDlg)
#include "TestRandomStatsDlg.moc"
