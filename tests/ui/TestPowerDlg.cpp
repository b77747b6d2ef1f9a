// The Power dialog, opened from the results list's menu on a loaded user, driven through its
// widgets under the offscreen platform.
#include "CliRun.h"
#include "WindowTestSupport.h"
#include "WorkerAllocationFailure.h"
#include "ui/CMainApp.h"
#include "ui/CMainDlg.h"
#include "ui/CPowerDlg.h"
#include "ui/ResourceIds.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QChart>
#include <QLineSeries>
#include <QValueAxis>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <thread>

using namespace varnexa;
using namespace varnexa::ui;
using namespace varnexa::ui::testing;

namespace {

// The first subject of the dictator treatment: 50 real choices.
QString f_real_subject()
{
    std::ifstream in(std::string(VARNEXA_DATA_DIR) + "/dictator.txt");
    std::string sLine, sText;
    for (int i = 0; i < 50 && std::getline(in, sLine); ++i) {
        sText += sLine + "\n";
    }
    return QString::fromStdString(sText);
}

// A user of many choices on random lines: long enough a run for Cancel to come first.
QString f_slow_user()
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    QString s;
    for (int k = 0; k < 600; ++k) {
        const double h = 20 + 80 * u(rng), p = 20 + 80 * u(rng), t = u(rng);
        s += QStringLiteral("7 %1 %2 %3 %4\n")
                 .arg(h * (1 - t), 0, 'g', 17)
                 .arg(p * t, 0, 'g', 17)
                 .arg(h, 0, 'g', 17)
                 .arg(p, 0, 'g', 17);
    }
    return s;
}

} // namespace

class TestPowerDlg : public QObject
{
    Q_OBJECT

private:
    CFakePlatform platform;
    std::unique_ptr<CMainDlg> pDlg;

    template <class T> T* f_find(const QString& sName) { return f_find_control<T>(pDlg.get(), sName); }

    // Pastes the text into the data list and analyses it.
    void f_load_and_analyze(const QString& sText)
    {
        QApplication::clipboard()->setText(sText);
        auto* pList = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_DATA_LIST));
        const QPoint at(10, 10);
        QContextMenuEvent paste(QContextMenuEvent::Mouse, at, pList->viewport()->mapToGlobal(at));
        QApplication::sendEvent(pList->viewport(), &paste);
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(pMenu);
        pMenu->setActiveAction(pMenu->actions().first());
        QTest::keyClick(pMenu, Qt::Key_Return);
        QSignalSpy done(pDlg.get(), &CMainDlg::analyzeDone);
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_ANALYZE)), Qt::LeftButton);
        QVERIFY(done.wait(120000));
    }

    // "Power of user ID..." on the first results row; the dialog it opens.
    CPowerDlg* f_open_power(const QString& sUser)
    {
        auto* pResults = f_find<QTableView>(VARNEXA_OBJECT_NAME(IDC_RESULTS_LIST));
        QString sChosen;
        QTimer::singleShot(0, this, [&sChosen] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(pMenu);
            pMenu->setActiveAction(pMenu->actions().last());
            sChosen = pMenu->actions().last()->text();
            QTest::keyClick(pMenu, Qt::Key_Return);
        });
        const QPoint pos(5, pResults->rowViewportPosition(0) + 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pResults->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(pResults->viewport(), &event);
        if (sChosen != QStringLiteral("Power of user %1...").arg(sUser)) {
            qWarning("menu entry %s", qPrintable(sChosen));
            return nullptr;
        }
        return pDlg->findChild<CPowerDlg*>(QStringLiteral("PowerDlg"));
    }

private slots:
    void initTestCase() { CMainApp::f_init_application(); }

    void init()
    {
        pDlg = std::make_unique<CMainDlg>(platform);
        pDlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
    }

    void cleanup() { pDlg.reset(); }

    void showsThePowerOfARealSubject()
    {
        f_load_and_analyze(f_real_subject());
        CPowerDlg* pPower = f_open_power(QStringLiteral("102"));
        QVERIFY(pPower);
        QCOMPARE(pPower->windowTitle(), QStringLiteral("Power of user 102"));
        QVERIFY(pPower->isVisible());
        QSignalSpy done(pPower, &CPowerDlg::powerDone);
        QVERIFY(pPower->f_result() || done.wait(120000));
        QVERIFY(pPower->f_result());
        const PowerResult& r = *pPower->f_result();
        QCOMPARE(r.iDraws, CPowerDlg::kDraws);
        QCOMPARE(r.sUser, std::string("102"));
        const QString sText = pPower->f_result_text();
        QVERIFY2(sText.contains(QStringLiteral("Power: %1").arg(r.f_power(), 0, 'f', 4)), qPrintable(sText));
        QVERIFY2(sText.contains(QStringLiteral("Predictive success: ")), qPrintable(sText));
        QVERIFY2(
            sText.contains(QStringLiteral("p (E): %1").arg(PowerResult::f_p_value(r.iEAsGood, r.iDraws), 0, 'f', 4)),
            qPrintable(sText));
        QVERIFY2(sText.contains(QStringLiteral("p (CCEI): ")), qPrintable(sText));
        QCOMPARE(f_find_control<QProgressBar>(pPower, QStringLiteral("PowerProgress"))->value(), 100);
        auto* pButton = f_find_control<QPushButton>(pPower, QStringLiteral("PowerCancel"));
        QCOMPARE(pButton->text(), QStringLiteral("Close"));
        if (const QByteArray sShot = qgetenv("VARNEXA_POWER_SCREENSHOT"); !sShot.isEmpty()) {
            pPower->resize(560, 480);
            QTest::qWait(50);
            pPower->grab().save(QString::fromLocal8Bit(sShot));
        }
        // The user's E is a line across the bins, not a bar; the count axis steps by whole sets.
        auto* pLine = qobject_cast<QLineSeries*>(pPower->f_chart()->series().last());
        QVERIFY(pLine);
        QCOMPARE(pLine->count(), 2);
        QCOMPARE(pLine->at(0).x(), r.dE * 20 - 0.5);
        QCOMPARE(pLine->at(1).x(), r.dE * 20 - 0.5);
        auto* pAxis = qobject_cast<QValueAxis*>(pPower->f_chart()->axes(Qt::Vertical).first());
        QVERIFY(pAxis);
        const double dStep = pAxis->max() / (pAxis->tickCount() - 1);
        QCOMPARE(dStep, std::round(dStep));
        QCOMPARE(pAxis->labelFormat(), QStringLiteral("%d"));
        uint64_t iMost = 0;
        for (const uint64_t n : r.vEBins) {
            iMost = std::max(iMost, n);
        }
        QVERIFY(pAxis->max() >= static_cast<double>(iMost));
        QTest::mouseClick(pButton, Qt::LeftButton);
        QTRY_VERIFY(!pDlg->findChild<CPowerDlg*>(QStringLiteral("PowerDlg")));
    }

    // The view's choices are the command's options: a run with them gives its table, which Copy
    // and Save CSV... give as `varnexa-cli power` writes it.
    void controlsRunTheCommandsChoices()
    {
        const QString sSubject = f_real_subject();
        f_load_and_analyze(sSubject);
        CPowerDlg* pPower = f_open_power(QStringLiteral("102"));
        QVERIFY(pPower);
        QSignalSpy done(pPower, &CPowerDlg::powerDone);
        QVERIFY(pPower->f_result() || done.wait(120000));
        done.clear();
        auto f_set = [pPower](const char* pName, const QString& sText) {
            auto* pEdit = f_find_control<QLineEdit>(pPower, QString::fromLatin1(pName));
            pEdit->clear();
            QTest::keyClicks(pEdit, sText);
        };
        f_set("PowerDraws", QStringLiteral("200"));
        f_find_control<QComboBox>(pPower, QStringLiteral("PowerKind"))->setCurrentText(QStringLiteral("mix"));
        QVERIFY(f_find_control<QLineEdit>(pPower, QStringLiteral("PowerMu"))->isEnabled());
        f_set("PowerMu", QStringLiteral("0.3"));
        f_set("PowerSeed", QStringLiteral("7"));
        QTest::mouseClick(f_find_control<QPushButton>(pPower, QStringLiteral("PowerRun")), Qt::LeftButton);
        QVERIFY(done.count() == 1 || done.wait(120000));
        QVERIFY(pPower->f_result());
        QCOMPARE(pPower->f_result()->iDraws, uint64_t{200});
        QVERIFY2(pPower->f_result_text().contains(QStringLiteral("200 random sets mixed (mu 0.3) on the user's budget "
                                                                 "lines (seed 7)")),
                 qPrintable(pPower->f_result_text()));

        QTemporaryDir dir;
        const QString sInput = dir.filePath(QStringLiteral("subject.txt"));
        {
            QFile file(sInput);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sSubject.toUtf8());
        }
        const varnexa::testing::CliRun cli =
            varnexa::testing::f_run({"power", "--mode", "sarp", "--draws", "200", "--kind", "mix", "--mu", "0.3",
                                     "--seed", "7", sInput.toStdString()});
        QCOMPARE(cli.iCode, 0);
        QCOMPARE(pPower->f_table_text(), cli.sOut);
        QTest::mouseClick(f_find_control<QPushButton>(pPower, QStringLiteral("PowerCopy")), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text().toStdString(), cli.sOut);
        platform.sNextName = dir.filePath(QStringLiteral("power.csv"));
        QTest::mouseClick(f_find_control<QPushButton>(pPower, QStringLiteral("PowerSave")), Qt::LeftButton);
        QFile saved(platform.sNextName);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll().toStdString(), cli.sOut);

        // A field that does not read says so and runs nothing.
        f_set("PowerDraws", QStringLiteral("0"));
        CModalAnswer answer;
        QTest::mouseClick(f_find_control<QPushButton>(pPower, QStringLiteral("PowerRun")), Qt::LeftButton);
        QTRY_COMPARE(answer.vTexts, QStringList{QStringLiteral("Please enter an integer between 1 and 100000000.")});
        QVERIFY(!pPower->f_running());
    }

    // The view's relation opens on the main window's and offers its entries; a run under each gives
    // the command's table under that relation. Ten real choices of the risk treatment that fail
    // SARP on the budget line and pass it under the expenditure relation.
    void theRelationChoiceDecidesTheRun()
    {
        const QString sSubject = QStringLiteral("119\t10.4\t10.6\t12.7\t60.9\n"
                                                "119\t81\t0\t81\t57.5\n"
                                                "119\t7.6\t9.5\t8.8\t75\n"
                                                "119\t57.7\t0\t57.7\t37.8\n"
                                                "119\t19.9\t20.2\t30.1\t59.7\n"
                                                "119\t38.7\t38.6\t77.6\t77.1\n"
                                                "119\t62\t0.3\t62.6\t34.3\n"
                                                "119\t80.8\t0\t80.8\t48.9\n"
                                                "119\t0\t74.5\t14.4\t74.5\n"
                                                "119\t89.7\t1\t91.7\t46.5\n");
        f_load_and_analyze(sSubject);
        auto* pMainRelation = f_find<QComboBox>(VARNEXA_OBJECT_NAME(IDC_RELATION));
        pMainRelation->setCurrentIndex(1);
        QTest::mouseClick(f_find<QPushButton>(VARNEXA_OBJECT_NAME(IDC_ANALYZE)), Qt::LeftButton);
        QSignalSpy analyzed(pDlg.get(), &CMainDlg::analyzeDone);
        QVERIFY(analyzed.wait(120000));
        CPowerDlg* pPower = f_open_power(QStringLiteral("119"));
        QVERIFY(pPower);
        QSignalSpy done(pPower, &CPowerDlg::powerDone);
        QVERIFY(pPower->f_result() || done.wait(120000));
        auto* pRelation = f_find_control<QComboBox>(pPower, QStringLiteral("PowerRelation"));
        QCOMPARE(pRelation->count(), pMainRelation->count());
        for (int i = 0; i < pRelation->count(); ++i) {
            QCOMPARE(pRelation->itemText(i), pMainRelation->itemText(i));
        }
        QCOMPARE(pRelation->currentIndex(), 1);

        QTemporaryDir dir;
        const QString sInput = dir.filePath(QStringLiteral("subject.txt"));
        {
            QFile file(sInput);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sSubject.toUtf8());
        }
        std::string vTables[2];
        for (const int iRelation : {0, 1}) {
            done.clear();
            auto* pDraws = f_find_control<QLineEdit>(pPower, QStringLiteral("PowerDraws"));
            pDraws->clear();
            QTest::keyClicks(pDraws, QStringLiteral("300"));
            pRelation->setCurrentIndex(iRelation);
            QTest::mouseClick(f_find_control<QPushButton>(pPower, QStringLiteral("PowerRun")), Qt::LeftButton);
            QVERIFY(done.count() == 1 || done.wait(120000));
            QVERIFY(pPower->f_result());
            QVERIFY2(pPower->f_result_text().contains(QStringLiteral("relation: ") + pRelation->itemText(iRelation)),
                     qPrintable(pPower->f_result_text()));
            const varnexa::testing::CliRun cli =
                varnexa::testing::f_run({"power", "--mode", "sarp", "--draws", "300", "--seed", "1", "--relation",
                                         iRelation == 0 ? "line" : "expenditure", sInput.toStdString()});
            QCOMPARE(cli.iCode, 0);
            vTables[iRelation] = pPower->f_table_text();
            QCOMPARE(vTables[iRelation], cli.sOut);
        }
        QVERIFY(vTables[0] != vTables[1]);
    }

    // Prices and quantities have no budget line: the view keeps the expenditure relation.
    void goodsDataKeepTheExpenditureRelation()
    {
        const std::vector<Selection> vSel{{5, 5, 10, 10}, {30, 70, 100, 100}, {48, 30, 60, 150}};
        CPowerDlg power(pDlg.get(), "7", vSel, AnalyzerMode::Garp, 0.0, RelationKind::Line);
        power.f_keep_expenditure_relation(QStringLiteral("no line"));
        QSignalSpy done(&power, &CPowerDlg::powerDone);
        power.show();
        auto* pRelation = f_find_control<QComboBox>(&power, QStringLiteral("PowerRelation"));
        QVERIFY(!pRelation->isEnabled());
        QCOMPARE(pRelation->currentText(), QStringLiteral("Expenditure (published GARP)"));
        QVERIFY(done.count() == 1 || done.wait(60000));
        QVERIFY2(power.f_result_text().contains(QStringLiteral("relation: Expenditure (published GARP)")),
                 qPrintable(power.f_result_text()));
        done.clear();
        QTest::mouseClick(f_find_control<QPushButton>(&power, QStringLiteral("PowerRun")), Qt::LeftButton);
        QVERIFY(done.count() == 1 || done.wait(60000));
        QVERIFY2(power.f_result_text().contains(QStringLiteral("relation: Expenditure (published GARP)")),
                 qPrintable(power.f_result_text()));
    }

    // A user beyond the memory budget is named before anything is drawn, as Analyze names it;
    // one that finds no memory while drawing says "Out of memory." instead of ending the program.
    void memoryBeyondTheBudgetOrTheSystemIsSaid()
    {
        std::vector<Selection> vSel;
        for (int k = 0; k < 600; ++k) {
            vSel.push_back({20.0 + k % 7, 30.0 + k % 5, 60.0 + k % 11, 70.0 + k % 13});
        }
        MemoryBudget tiny;
        tiny.iBytes = 1000;
        {
            CPowerDlg power(pDlg.get(), "7", vSel, AnalyzerMode::Garp, 0.0, RelationKind::Line, tiny);
            power.show();
            QVERIFY(!power.f_running());
            const QString sText = power.f_result_text();
            QVERIFY2(sText.startsWith(QStringLiteral("User 7: 600 choices need about ")), qPrintable(sText));
            QVERIFY2(sText.endsWith(QStringLiteral(": split the user")), qPrintable(sText));
            QCOMPARE(f_find_control<QPushButton>(&power, QStringLiteral("PowerCancel"))->text(),
                     QStringLiteral("Close"));
        }
        g_iFailWorkerAllocationsFrom = size_t{16} << 10; // a relation of 600 choices, not a notification
        CPowerDlg power(pDlg.get(), "7", vSel, AnalyzerMode::Garp, 0.0);
        QSignalSpy done(&power, &CPowerDlg::powerDone);
        power.show();
        QVERIFY(done.count() == 1 || done.wait(60000));
        g_iFailWorkerAllocationsFrom = 0;
        QCOMPARE(power.f_result_text(), QStringLiteral("Out of memory."));
        QVERIFY(!power.f_result());
        QCOMPARE(f_find_control<QPushButton>(&power, QStringLiteral("PowerCancel"))->text(), QStringLiteral("Close"));
    }

    // The run starts when the view is first shown, not when it is made, and only once.
    void theRunStartsWhenFirstShown()
    {
        const std::vector<Selection> vSel{{5, 5, 10, 10}, {30, 70, 100, 100}, {48, 30, 60, 150}};
        CPowerDlg power(pDlg.get(), "7", vSel, AnalyzerMode::Garp, 0.0);
        QSignalSpy done(&power, &CPowerDlg::powerDone);
        QCoreApplication::processEvents();
        QVERIFY(!power.f_running());
        QVERIFY(!power.f_result());
        QCOMPARE(power.f_result_text(), QString());
        power.show();
        QVERIFY(done.count() == 1 || done.wait(60000));
        QVERIFY(power.f_result());
        power.hide();
        power.show();
        QCoreApplication::processEvents();
        QVERIFY(!power.f_running());
        QCOMPARE(done.count(), 1);
    }

    void cancelStopsTheRun()
    {
        f_load_and_analyze(f_slow_user());
        CPowerDlg* pPower = f_open_power(QStringLiteral("7"));
        QVERIFY(pPower);
        QVERIFY(pPower->f_running());
        QSignalSpy done(pPower, &CPowerDlg::powerDone);
        auto* pButton = f_find_control<QPushButton>(pPower, QStringLiteral("PowerCancel"));
        QCOMPARE(pButton->text(), QStringLiteral("Cancel"));
        QTest::mouseClick(pButton, Qt::LeftButton);
        QVERIFY(done.count() > 0 || done.wait(30000));
        QVERIFY(!pPower->f_result());
        QCOMPARE(pPower->f_result_text(), QStringLiteral("Cancelled."));
        QCOMPARE(pButton->text(), QStringLiteral("Close"));
    }
};

QTEST_MAIN(TestPowerDlg)
#include "TestPowerDlg.moc"
