#include "ui/CRandomStatsDlg.h"

#include "core/FieldText.h"
#include "core/UsableCores.h"

#include "ui/CCloseQuestion.h"
#include "ui/CControls.h"
#include "ui/CDialogUnits.h"
#include "ui/CHistogramChartWnd.h"
#include "ui/CPlatform.h"
#include "ui/RandomStatsIds.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>

#include <algorithm>
#include <ctime>
#include <string>

namespace varnexa::ui {

namespace {

// The bar fills in 50 ticks of 100 ms and starts again: it shows that a run is alive, not how
// far it has come.
constexpr int kProgressMax = 500;
constexpr int kProgressStep = 10;
constexpr int kProgressPeriodMs = 100;

QString f_mode_text(AnalyzerMode iMode)
{
    return QString::fromLatin1(f_mode_name(iMode).data(), static_cast<qsizetype>(f_mode_name(iMode).size())).toUpper();
}

// A histogram text in its box: the run ends its lines with "\r\n", the box with "\n". The scroll
// position survives the rewrite, so a reader further down is not thrown back to the top each round.
void f_set_box_text(QPlainTextEdit* pEdit, const std::string& sText)
{
    QString s = QString::fromStdString(sText);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (s.endsWith(QLatin1Char('\n'))) {
        s.chop(1);
    }
    if (pEdit->toPlainText() == s) {
        return;
    }
    QScrollBar* pBar = pEdit->verticalScrollBar();
    const int iAt = pBar->value();
    pEdit->setPlainText(s);
    pBar->setValue(iAt);
}

} // namespace

// Maps the run's notifications to posted notifications of the window, each tagged with its run.
class CRandomStatsDlg::DialogSink : public RandomStatsSink
{
public:
    DialogSink(CRandomStatsDlg& dialog, uint64_t iRunNumber)
        : dlg(dialog)
        , iRun(iRunNumber)
    {
    }

    void f_round_done() override
    {
        if (!dlg.bUpdatePending.exchange(true)) {
            dlg.worker.f_post([d = &dlg, i = iRun] { d->f_on_update(i); }); // WM_RANDSTATS_UPDATE
        }
    }

    void f_run_ended() override
    {
        dlg.worker.f_post([d = &dlg, i = iRun] { d->f_on_done(i); }); // WM_RANDSTATS_DONE
    }

    void f_math_error(const std::string& sText) override
    {
        dlg.worker.f_post([d = &dlg, i = iRun, s = QString::fromStdString(sText)] { d->f_on_math_error(i, s); });
    }

private:
    CRandomStatsDlg& dlg;
    uint64_t iRun;
};

CRandomStatsDlg::CRandomStatsDlg(CPlatform& plat, AnalyzerMode iRunMode, double dConf, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , platform(plat)
    , fields(this)
    , worker(this)
{
    setObjectName(VARNEXA_OBJECT_NAME(IDD_RANDOM_STATS));
    setWindowTitle(QStringLiteral("Random Statistics"));
    params.mode = iRunMode;
    params.confidence = dConf;
    sMode = f_mode_text(params.mode);
    f_create_controls();

    fields.f_unsigned_range(pSelections, &params.selections, SELECTIONS_MIN, SELECTIONS_MAX);
    fields.f_unsigned_range(pLastRounds, &params.lastRounds, LAST_ROUNDS_MIN, LAST_ROUNDS_MAX);
    fields.f_double_range(pEDelta, &params.eDelta, E_DELTA_MIN, E_DELTA_MAX);
    fields.f_unsigned_range(pResolution, &params.resolution, RESOLUTION_MIN, RESOLUTION_MAX);
    fields.f_double(pConfidence, &params.confidence);
    fields.f_double_range(pRho, &params.rho, RHO_MIN, RHO_MAX);
    fields.f_double(pLambda, &params.lambda);
    fields.f_double_range(pAlpha, &params.alpha, ALPHA_MIN, ALPHA_MAX);
    fields.f_check(pCalcEV, &params.calcEV);

    pProgress->setRange(0, kProgressMax);
    pProgress->setValue(0);
    f_update_data(false);

    // A child, so tests find it by name; as a member it is gone before the dialog's children are.
    timer.setParent(this);
    timer.setObjectName(VARNEXA_OBJECT_NAME(IDT_RANDSTATS_PROGRESS));
    timer.setInterval(kProgressPeriodMs);
    connect(&timer, &QTimer::timeout, this, &CRandomStatsDlg::f_on_progress_timer);
    pSelections->setFocus();
}

CRandomStatsDlg::~CRandomStatsDlg()
{
    ++iRunId;
    worker.f_stop_and_wait();
}

void CRandomStatsDlg::f_create_controls()
{
    const CDialogUnits units(font());
    auto f_label = [this](const char* pText) { return f_make_label(this, QString::fromLatin1(pText)); };
    auto f_edit = [&](const QString& sName, bool bReadOnly, int cx = 40) {
        return f_make_edit(this, sName, units.f_x(cx), bReadOnly);
    };
    auto f_histogram = [&](const QString& sName, int iChart) {
        auto* p = new QPlainTextEdit(this);
        p->setObjectName(sName);
        p->setReadOnly(true);
        p->setLineWrapMode(QPlainTextEdit::NoWrap);
        p->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        p->setTabStopDistance(p->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
        p->setContextMenuPolicy(Qt::CustomContextMenu);
        p->setMinimumSize(units.f_size(100, 60));
        connect(p, &QWidget::customContextMenuRequested, this,
                [this, p, iChart](const QPoint& pos) { f_on_histogram_menu(p, iChart, pos); });
        return p;
    };
    // Digits only, as the template's number edits accept.
    auto* pDigits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);

    // Controls in tab order, arranged as the template has them.
    auto* pTop = new QGridLayout;
    pTop->addWidget(f_label("Number of selections:"), 0, 0);
    pSelections = f_edit(VARNEXA_OBJECT_NAME(IDC_SELECTIONS), false);
    pSelections->setValidator(pDigits);
    pTop->addWidget(pSelections, 0, 1);
    pTop->addWidget(f_label("Histogram resolution:"), 1, 0);
    pResolution = f_edit(VARNEXA_OBJECT_NAME(IDC_RESOLUTION), false);
    pTop->addWidget(pResolution, 1, 1);
    pTop->addWidget(f_label("Seed:"), 2, 0);
    pSeed = f_edit(VARNEXA_OBJECT_NAME(IDC_SEED), false, 76);
    pSeed->setPlaceholderText(QStringLiteral("from the clock"));
    pSeed->setValidator(pDigits);
    pTop->addWidget(pSeed, 2, 1);

    auto* pEndGroup = new QGroupBox(QStringLiteral("End Condition"), this);
    auto* pEnd = new QGridLayout(pEndGroup);
    pEnd->addWidget(f_label("Last rounds count:"), 0, 0);
    pLastRounds = f_edit(VARNEXA_OBJECT_NAME(IDC_LAST_ROUNDS), false);
    pLastRounds->setValidator(pDigits);
    pEnd->addWidget(pLastRounds, 0, 1);
    pEnd->addWidget(f_label("E delta:"), 1, 0);
    pEDelta = f_edit(VARNEXA_OBJECT_NAME(IDC_E_DELTA), false);
    pEnd->addWidget(pEDelta, 1, 1);
    pTop->setColumnStretch(2, 1);
    pTop->addWidget(pEndGroup, 0, 3, 3, 1);

    auto* pModel = new QHBoxLayout;
    auto f_pair = [&](QLayout* pInto, const char* pText, QLineEdit* pEdit) {
        auto* pPair = new QHBoxLayout;
        pPair->setSpacing(units.f_x(2));
        pPair->addWidget(f_label(pText));
        pPair->addWidget(pEdit);
        static_cast<QBoxLayout*>(pInto)->addLayout(pPair);
    };
    pMode = f_edit(VARNEXA_OBJECT_NAME(IDC_STATS_MODE), true);
    f_pair(pModel, "Mode:", pMode);
    pConfidence = f_edit(VARNEXA_OBJECT_NAME(IDC_STATS_CONFIDENCE), true);
    f_pair(pModel, "Confidence:", pConfidence);
    pRho = f_edit(VARNEXA_OBJECT_NAME(IDC_RHO), false);
    f_pair(pModel, "rho:", pRho);
    pAlpha = f_edit(VARNEXA_OBJECT_NAME(IDC_ALPHA), false);
    f_pair(pModel, "alpha:", pAlpha);
    pLambda = f_edit(VARNEXA_OBJECT_NAME(IDC_LAMBDA), false);
    f_pair(pModel, "lambda:", pLambda);

    auto* pResultsGroup = new QGroupBox(QStringLiteral("Results"), this);
    auto* pResults = new QGridLayout(pResultsGroup);
    pResults->addWidget(f_label("Avergae E Value:"), 0, 0); // kept as written
    pAverageE = f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_E), true);
    pResults->addWidget(pAverageE, 0, 1);
    pResults->addWidget(f_label("Elapsed Time:"), 0, 3);
    pElapsed = f_edit(VARNEXA_OBJECT_NAME(IDC_ELAPSED), true, 76);
    pResults->addWidget(pElapsed, 0, 4, 1, 2);
    pResults->addWidget(f_label("Average E+V Value:"), 1, 0);
    pAverageEV = f_edit(VARNEXA_OBJECT_NAME(IDC_AVERAGE_EV), true);
    pResults->addWidget(pAverageEV, 1, 1);
    pResults->addWidget(f_label("Status:"), 1, 3);
    pStatus = f_edit(VARNEXA_OBJECT_NAME(IDC_STATUS), true);
    pResults->addWidget(pStatus, 1, 4);
    pProgress = new QProgressBar(this);
    pProgress->setObjectName(VARNEXA_OBJECT_NAME(IDC_PROGRESS));
    pProgress->setTextVisible(false);
    pProgress->setMinimumWidth(units.f_x(40));
    pResults->addWidget(pProgress, 1, 5);
    pResults->addWidget(f_label("Pass share:"), 2, 0);
    pPassShare = f_edit(VARNEXA_OBJECT_NAME(IDC_PASS_SHARE), true);
    pResults->addWidget(pPassShare, 2, 1);
    pResults->addWidget(f_label("Seed used:"), 2, 3);
    pSeedUsed = f_edit(VARNEXA_OBJECT_NAME(IDC_SEED_USED), true, 76);
    pResults->addWidget(pSeedUsed, 2, 4, 1, 2);
    pResults->setColumnStretch(2, 1);

    auto* pCaptions = new QGridLayout;
    pCaptions->addWidget(f_label("E Histogram"), 0, 0);
    pHistogramE = f_histogram(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_E), IDW_CHART_E);
    auto* pEVCaption = new QHBoxLayout;
    pEVCaption->addWidget(f_label("E+V Histogram"));
    pCalcEV = f_make_check_box(this, VARNEXA_OBJECT_NAME(IDC_CALC_EV), QStringLiteral("Calc E+V"));
    pEVCaption->addWidget(pCalcEV);
    pEVCaption->addStretch();
    pCaptions->addLayout(pEVCaption, 0, 1);
    pHistogramEV = f_histogram(VARNEXA_OBJECT_NAME(IDC_HISTOGRAM_EV), IDW_CHART_EV);
    pCaptions->addWidget(pHistogramE, 1, 0);
    pCaptions->addWidget(pHistogramEV, 1, 1);
    pCaptions->setRowStretch(1, 1);
    pResults->addLayout(pCaptions, 3, 0, 1, 6);
    pResults->setRowStretch(3, 1);

    QPushButton* pClose = f_make_button(this, VARNEXA_OBJECT_NAME(IDCANCEL), QStringLiteral("Close"), true);
    connect(pClose, &QPushButton::clicked, this, &CRandomStatsDlg::reject);
    pCalculate = f_make_button(this, VARNEXA_OBJECT_NAME(IDOK), QStringLiteral("Calculate"), true);
    pCalculate->setDefault(true); // Enter presses it
    connect(pCalculate, &QPushButton::clicked, this, &CRandomStatsDlg::f_on_calculate);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pClose);
    pButtons->addStretch();
    pButtons->addWidget(pCalculate);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(units.f_x(7), units.f_y(7), units.f_x(7), units.f_y(7));
    pLayout->addLayout(pTop);
    pLayout->addLayout(pModel);
    pLayout->addWidget(pResultsGroup, 1);
    pLayout->addLayout(pButtons);
    setSizeGripEnabled(true);
    f_fit_to_screen(this, units.f_size(369, 340));

    QWidget* vOrder[] = {pSelections, pResolution, pSeed,       pLastRounds, pEDelta,      pMode,      pConfidence,
                         pRho,        pAlpha,      pLambda,     pAverageE,   pElapsed,     pAverageEV, pStatus,
                         pPassShare,  pSeedUsed,   pHistogramE, pCalcEV,     pHistogramEV, pClose,     pCalculate};
    for (size_t k = 0; k + 1 < std::size(vOrder); ++k) {
        setTabOrder(vOrder[k], vOrder[k + 1]);
    }
}

bool CRandomStatsDlg::f_update_data(bool bSave)
{
    if (bSave) {
        return fields.f_update_data(true);
    }
    fields.f_update_data(false);
    f_write_report_texts();
    pStatus->setText(sStatus);
    pMode->setText(sMode);
    return true;
}

void CRandomStatsDlg::f_write_report_texts()
{
    pAverageE->setText(QString::fromStdString(texts.averageE));
    pAverageEV->setText(QString::fromStdString(texts.averageEV));
    // The rounds whose value is exactly 1 fall in no bin of [0, 1): their own line follows.
    f_set_box_text(pHistogramE, texts.histogramE + texts.onesE);
    f_set_box_text(pHistogramEV, texts.histogramEV + texts.onesEV);
    pElapsed->setText(QString::fromStdString(texts.elapsed));
    pPassShare->setText(QString::fromStdString(texts.passShare));
    pSeedUsed->setText(sSeedUsed);
    pStatus->setText(sStatus);
    f_update_charts();
}

QString CRandomStatsDlg::f_run_name() const
{
    return QStringLiteral("%1, %2 selections").arg(f_mode_text(runParams.mode)).arg(runParams.selections);
}

void CRandomStatsDlg::f_set_running(bool bRun)
{
    bRunning = bRun;
    // While a run goes on, Calculate stops it.
    pCalculate->setText(bRun ? QStringLiteral("Cancel") : QStringLiteral("Calculate"));
}

void CRandomStatsDlg::f_cancel()
{
    // The run stops before its next round; what it posted is dropped by its run number, and the
    // last complete round stays on screen.
    ++iRunId;
    worker.f_stop_and_wait();
    timer.stop();
    pProgress->setValue(0);
    texts = report.f_copy();
    sStatus = QStringLiteral("Cancelled");
    f_write_report_texts();
    bResultsUnsaved = !texts.averageE.empty();
    f_set_running(false);
    emit runDone();
}

void CRandomStatsDlg::f_on_calculate()
{
    if (bRunning) {
        f_cancel();
        return;
    }
    if (!f_update_data(true)) {
        return;
    }
    std::optional<uint64_t> seed;
    if (const std::string sMessage = f_read_seed_field(pSeed->text().toStdString(), seed); !sMessage.empty()) {
        f_message_box(this, QString::fromStdString(sMessage));
        pSeed->setFocus();
        pSeed->selectAll();
        return;
    }
    f_update_data(false);

    // Without a seed of the user's, the clock's: two runs started within the same second draw
    // the same simulated users, and the seed shown repeats either.
    params.seed = seed.value_or(static_cast<uint64_t>(std::time(nullptr)));
    if (const std::string sCheck = f_check_params(params); !sCheck.empty()) {
        f_message_box(this, QString::fromStdString(sCheck));
        return;
    }

    // Nothing of the previous run stays on screen beside the new one.
    f_set_running(true);
    runParams = params;
    texts = {};
    sStatus = QStringLiteral("Working...");
    sSeedUsed = QString::number(params.seed);
    bResultsUnsaved = false;
    report.f_clear_results();
    f_write_report_texts();

    const uint64_t iRun = ++iRunId;
    bUpdatePending = false;
    // The rounds are evaluated ahead on every core and applied in round order: the same
    // results as on one thread.
    const unsigned iJobs = f_usable_cores();
    worker.f_start([this, runParams = params, iRun, iJobs](std::stop_token stop) {
        DialogSink sink(*this, iRun);
        RandomStatsRun(runParams, report, sink, stop, iJobs);
    });
    pProgress->setValue(0);
    timer.start();
}

void CRandomStatsDlg::f_on_progress_timer()
{
    const int iNext = pProgress->value() + kProgressStep;
    pProgress->setValue(iNext > pProgress->maximum() ? pProgress->minimum() : iNext);
}

void CRandomStatsDlg::f_on_update(uint64_t iRun)
{
    if (iRun != iRunId) {
        return;
    }
    // Cleared before the copy: a round written after it posts an update of its own.
    bUpdatePending = false;
    texts = report.f_copy();
    // Only the run's texts: the parameter edits stay as the user may be typing in them.
    f_write_report_texts();
    emit roundShown();
}

void CRandomStatsDlg::f_on_done(uint64_t iRun)
{
    if (iRun != iRunId) {
        return;
    }
    timer.stop();
    sStatus = QStringLiteral("Done");
    texts = report.f_copy();
    f_update_data(false);
    pProgress->setValue(0);
    bResultsUnsaved = !texts.averageE.empty();
    f_set_running(false);
    emit runDone();
}

void CRandomStatsDlg::f_on_math_error(uint64_t iRun, const QString& sText)
{
    if (iRun != iRunId) {
        return;
    }
    // A run out of memory ended there: the status says so, not "Done".
    if (sText == QStringLiteral("Out of memory.")) {
        sStatus = sText;
        pStatus->setText(sStatus);
    }
    f_message_box(this, sText);
}

CHistogramChartWnd* CRandomStatsDlg::f_chart(int iId)
{
    CHistogramChartWnd*& pChart = iId == IDW_CHART_EV ? pChartEV : pChartE;
    if (!pChart) {
        pChart = new CHistogramChartWnd(
            platform, iId, iId == IDW_CHART_EV ? QStringLiteral("E+V Histogram") : QStringLiteral("E Histogram"), this);
        connect(pChart, &CHistogramChartWnd::chartSaved, this, [this] { bResultsUnsaved = false; });
    }
    return pChart;
}

void CRandomStatsDlg::f_on_show_chart(int iId)
{
    CHistogramChartWnd* pChart = f_chart(iId);
    pChart->f_set_histogram(
        QString::fromStdString(iId == IDW_CHART_EV ? texts.histogramEV + texts.onesEV : texts.histogramE + texts.onesE),
        f_run_name());
    pChart->show();
    pChart->raise();
    pChart->activateWindow();
}

void CRandomStatsDlg::f_update_charts()
{
    if (pChartE && pChartE->isVisible()) {
        pChartE->f_set_histogram(QString::fromStdString(texts.histogramE + texts.onesE), f_run_name());
    }
    if (pChartEV && pChartEV->isVisible()) {
        pChartEV->f_set_histogram(QString::fromStdString(texts.histogramEV + texts.onesEV), f_run_name());
    }
}

void CRandomStatsDlg::f_on_histogram_menu(QPlainTextEdit* pEdit, int iChart, const QPoint& pos)
{
    QMenu* pMenu = pEdit->createStandardContextMenu();
    pMenu->setObjectName(QStringLiteral("HistogramMenu"));
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->addSeparator();
    QAction* pShow = pMenu->addAction(QStringLiteral("Show Chart..."));
    pShow->setObjectName(VARNEXA_OBJECT_NAME(IDM_SHOW_CHART));
    connect(pShow, &QAction::triggered, this, [this, iChart] { f_on_show_chart(iChart); });
    pMenu->popup(pEdit->viewport()->mapToGlobal(pos));
}

void CRandomStatsDlg::reject()
{
    if (bResultsUnsaved && !bRunning && isVisible()
        && !f_ask_to_close(this, QStringLiteral("The results of the last run have not been saved. Close anyway?"))) {
        return;
    }
    bResultsUnsaved = false;
    // The window goes from the screen at once; a run still going is stopped before its next
    // round and waited for, and anything it posted before that is dropped by its run number.
    hide();
    ++iRunId;
    worker.f_stop_and_wait();
    timer.stop();
    f_set_running(false);
    for (CHistogramChartWnd* pChart : {pChartE, pChartEV}) {
        if (pChart) {
            pChart->close();
        }
    }
    QDialog::reject();
}

void f_run_random_stats_dialog(QWidget* pParent, CPlatform& platform, AnalyzerMode iMode, double dConfidence)
{
    CRandomStatsDlg dialog(platform, iMode, dConfidence, pParent);
    dialog.exec();
}

} // namespace varnexa::ui
