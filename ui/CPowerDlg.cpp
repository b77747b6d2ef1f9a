#include "ui/CPowerDlg.h"

#include "core/UsableCores.h"
#include "core/UserTable.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace varnexa::ui {

namespace {

QString f_number(double d)
{
    return QString::number(d, 'f', 4);
}

} // namespace

CPowerDlg::CPowerDlg(QWidget* pParent, const std::string& userId, const std::vector<Selection>& vSel, AnalyzerMode mode,
                     double dConfidence, RelationKind relation)
    : QDialog(pParent)
    , sUser(userId)
    , vChoices(vSel)
    , worker(this)
{
    setObjectName(QStringLiteral("PowerDlg"));
    setWindowTitle(QStringLiteral("Power of user %1").arg(QString::fromStdString(userId)));
    params.vModes = {mode};
    params.dConfidence = dConfidence;
    params.relation = relation;
    params.iDraws = kDraws;
    params.iSeed = 1;

    pText = new QLabel(this);
    pText->setObjectName(QStringLiteral("PowerText"));
    pText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pProgress = new QProgressBar(this);
    pProgress->setObjectName(QStringLiteral("PowerProgress"));
    pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setObjectName(QStringLiteral("PowerCancel"));
    connect(pCancel, &QPushButton::clicked, this, &CPowerDlg::f_on_cancel);

    pRandom = new QBarSet(QStringLiteral("random sets"), this);
    pOwn = new QBarSet(QStringLiteral("the bin of the user's E"), this);
    auto* pSeries = new QStackedBarSeries(this);
    pSeries->append(pRandom);
    pSeries->append(pOwn);
    pSeries->setBarWidth(0.9);
    pChart = new QChart();
    pChart->addSeries(pSeries);
    pChart->setAnimationOptions(QChart::NoAnimation);
    auto* pAxisX = new QBarCategoryAxis(pChart);
    for (size_t b = 0; b < kPowerBins; ++b) {
        // ".05" rather than "0.05": twenty bounds side by side fit the chart's width.
        QString sBound = QString::number(static_cast<double>(b) / static_cast<double>(kPowerBins), 'g', 2);
        pAxisX->append(b == 0 ? sBound : sBound.mid(1));
    }
    pAxisX->setTitleText(QStringLiteral("E of the random sets (bin lower bound)"));
    QFont labels = pAxisX->labelsFont();
    labels.setPointSizeF(labels.pointSizeF() * 0.75); // twenty bins' bounds side by side
    pAxisX->setLabelsFont(labels);
    pChart->addAxis(pAxisX, Qt::AlignBottom);
    pSeries->attachAxis(pAxisX);
    auto* pAxisY = new QValueAxis(pChart);
    pAxisY->setTitleText(QStringLiteral("sets"));
    pChart->addAxis(pAxisY, Qt::AlignLeft);
    pSeries->attachAxis(pAxisY);
    auto* pView = new QChartView(pChart, this);
    pView->setObjectName(QStringLiteral("PowerChart"));
    pView->setMinimumSize(480, 360);

    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pProgress, 1);
    pButtons->addWidget(pCancel);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pText);
    pLayout->addWidget(pView, 1);
    pLayout->addLayout(pButtons);
    f_start();
}

CPowerDlg::~CPowerDlg()
{
    worker.f_stop_and_wait();
}

QString CPowerDlg::f_result_text() const
{
    return pText->text();
}

void CPowerDlg::f_start()
{
    bRunning = true;
    pText->setText(
        QStringLiteral("Drawing %1 random sets on the user's %2 budgets...").arg(params.iDraws).arg(vChoices.size()));
    pProgress->setRange(0, 100);
    pProgress->setValue(0);
    UserTable one;
    for (const Selection& sel : vChoices) {
        one.f_append(sUser, sel);
    }
    worker.f_start([this, one = std::move(one), runParams = params](std::stop_token stop) {
        const std::vector<PowerResult> v =
            f_power_run(one, runParams, f_usable_cores(), stop, [this](size_t iDone, size_t iAll) {
                worker.f_post([this, iDone, iAll] { f_on_progress(iDone, iAll); });
            });
        std::optional<PowerResult> outcome;
        if (!stop.stop_requested() && !v.empty()) {
            outcome = v.front();
        }
        worker.f_post([this, outcome] { f_on_result(outcome); });
    });
}

void CPowerDlg::f_on_progress(size_t iDone, size_t iAll)
{
    if (bRunning && iAll > 0) {
        pProgress->setValue(static_cast<int>(iDone * 100 / iAll));
    }
}

void CPowerDlg::f_on_result(std::optional<PowerResult> outcome)
{
    bRunning = false;
    pCancel->setText(QStringLiteral("Close"));
    if (!outcome) {
        pText->setText(QStringLiteral("Cancelled."));
        emit powerDone();
        return;
    }
    result = outcome;
    pProgress->setValue(100);
    const PowerResult& r = *result;
    const double pE = PowerResult::f_p_value(r.iEAsGood, r.iDraws);
    const double pCcei = PowerResult::f_p_value(r.iCceiAsGood, r.iDraws);
    pText->setText(QStringLiteral("%1 at confidence %2, %3 random sets uniform on the user's budget lines (seed %4)\n"
                                  "The user %5 (E %6, CCEI %7)\n"
                                  "Power: %8 \u00b1 %9\n"
                                  "Predictive success: %10 \u00b1 %9\n"
                                  "p (E): %11 \u00b1 %12\n"
                                  "p (CCEI): %13 \u00b1 %14")
                       .arg(QString::fromUtf8(f_mode_name(r.mode).data()).toUpper())
                       .arg(r.dConfidence)
                       .arg(r.iDraws)
                       .arg(params.iSeed)
                       .arg(r.bPass ? QStringLiteral("passes") : QStringLiteral("fails"))
                       .arg(f_number(r.dE), f_number(r.dCcei), f_number(r.f_power()), f_number(r.f_power_se()),
                            f_number(r.f_predictive_success()), f_number(pE),
                            f_number(PowerResult::f_p_value_se(pE, r.iDraws)), f_number(pCcei))
                       .arg(f_number(PowerResult::f_p_value_se(pCcei, r.iDraws))));
    f_show_histogram();
    emit powerDone();
}

void CPowerDlg::f_show_histogram()
{
    const PowerResult& r = *result;
    const size_t iOwn = f_power_bin(r.dE);
    const uint64_t iMost = std::max<uint64_t>(1, *std::max_element(r.vEBins.begin(), r.vEBins.end()));
    pRandom->remove(0, pRandom->count());
    pOwn->remove(0, pOwn->count());
    for (size_t b = 0; b < kPowerBins; ++b) {
        const auto n = static_cast<double>(r.vEBins[b]);
        pRandom->append(b == iOwn ? 0.0 : n);
        // The user's bin shows even when no random set fell in it.
        pOwn->append(b == iOwn ? std::max(n, 0.03 * static_cast<double>(iMost)) : 0.0);
    }
    pChart->setTitle(
        QStringLiteral("E of %1 random sets; the user's E %2 is in the marked bin").arg(r.iDraws).arg(f_number(r.dE)));
    for (QAbstractAxis* pAxis : pChart->axes(Qt::Vertical)) {
        pAxis->setRange(0.0, static_cast<double>(iMost) * 1.05);
    }
}

void CPowerDlg::f_on_cancel()
{
    if (bRunning) {
        worker.f_stop_and_wait(); // the posted result follows and says so
        return;
    }
    close();
}

} // namespace varnexa::ui
