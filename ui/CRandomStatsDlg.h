// The Random Statistics dialog: the parameters of the random chooser and of the end condition,
// one run at a time on a worker thread, its averages, histograms and elapsed time as they come
// in, and a bar chart of either histogram in a window of its own.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "randomstats/RandomStatsRun.h"
#include "ui/CFieldExchange.h"
#include "ui/CWorker.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace varnexa::ui {

class CHistogramChartWnd;
class CPlatform;

class CRandomStatsDlg : public QDialog
{
    Q_OBJECT
public:
    // iMode and dConfidence: the main window's test and confidence when the button was pressed.
    CRandomStatsDlg(CPlatform& platform, AnalyzerMode iMode, double dConfidence, QWidget* pParent = nullptr);
    ~CRandomStatsDlg() override;

    bool f_running() const { return bRunning; }
    bool f_results_unsaved() const { return bResultsUnsaved; }
    // The chart window of a histogram (IDW_CHART_E or IDW_CHART_EV), created on first use.
    CHistogramChartWnd* f_chart(int iId);

signals:
    // After a round's texts are on screen (WM_RANDSTATS_UPDATE).
    void roundShown();
    // After the end of a run has been handled (WM_RANDSTATS_DONE).
    void runDone();

public slots:
    void f_on_calculate();
    void f_on_show_chart(int iId);

protected:
    void reject() override; // Close, Escape and the close box

private:
    class DialogSink;

    void f_create_controls();
    bool f_update_data(bool bSave);
    void f_write_report_texts();
    void f_update_charts();
    void f_on_progress_timer();
    void f_on_update(uint64_t iRun);
    void f_on_done(uint64_t iRun);
    void f_on_math_error(uint64_t iRun, const QString& sText);
    void f_cancel();
    void f_set_running(bool bRun);
    QString f_run_name() const; // "GARP, 50 selections": what the charts' titles name
    void f_on_histogram_menu(QPlainTextEdit* pEdit, int iChart, const QPoint& pos);

    CPlatform& platform;

    // Fields exchanged with the controls, in the order of the field table. The report texts are
    // only written: their controls are read-only and show the fields.
    // The run's parameters are the fields: their defaults are the run's own.
    RandomStatsParams params;
    QString sStatus;
    QString sMode;
    QString sSeedUsed;
    RandomStatsTexts texts; // the last copy of the report
    CFieldExchange fields;

    bool bRunning = false;
    bool bResultsUnsaved = false; // a run's results shown and no chart of them saved: closing asks
    RandomStatsParams runParams;  // of the run shown
    // The run whose notifications are current: each notification carries the number of its run,
    // and one of an earlier run, or of a run stopped by closing, is dropped.
    uint64_t iRunId = 0;
    // Shared by the run, which writes a round's texts, and the window, which copies them.
    RandomStatsReport report;
    // Set by the run when it posts an update, cleared by the window when it handles it: rounds
    // faster than the screen share one update instead of flooding the window's queue.
    std::atomic<bool> bUpdatePending{false};

    QProgressBar* pProgress = nullptr;
    QLineEdit* pSelections = nullptr;
    QLineEdit* pLastRounds = nullptr;
    QLineEdit* pEDelta = nullptr;
    QLineEdit* pAverageE = nullptr;
    QLineEdit* pAverageEV = nullptr;
    QLineEdit* pResolution = nullptr;
    QPlainTextEdit* pHistogramE = nullptr;
    QPlainTextEdit* pHistogramEV = nullptr;
    QLineEdit* pStatus = nullptr;
    QLineEdit* pMode = nullptr;
    QLineEdit* pConfidence = nullptr;
    QLineEdit* pRho = nullptr;
    QLineEdit* pLambda = nullptr;
    QLineEdit* pAlpha = nullptr;
    QCheckBox* pCalcEV = nullptr;
    QLineEdit* pElapsed = nullptr;
    QLineEdit* pSeed = nullptr;
    QLineEdit* pSeedUsed = nullptr;
    QLineEdit* pPassShare = nullptr;
    QPushButton* pCalculate = nullptr;
    CHistogramChartWnd* pChartE = nullptr;
    CHistogramChartWnd* pChartEV = nullptr;
    QTimer timer;

    // Last member: destroyed first, so the run has ended before the report and fields go.
    CWorker worker;
};

// Runs the Random Statistics dialog modally over pParent (disabled while it is open) with the
// main window's test and confidence, and destroys it when it closes.
void f_run_random_stats_dialog(QWidget* pParent, CPlatform& platform, AnalyzerMode iMode, double dConfidence);

} // namespace varnexa::ui
