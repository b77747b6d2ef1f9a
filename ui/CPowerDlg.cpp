#include "ui/CPowerDlg.h"

#include "core/CellTable.h"
#include "core/FieldText.h"
#include "core/FileSave.h"
#include "core/UsableCores.h"
#include "core/UserTable.h"
#include "power/PowerTables.h"
#include "ui/CCountAxis.h"
#include "ui/CFieldExchange.h"
#include "ui/CPlatform.h"
#include "ui/CRelationChoice.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <ctime>
#include <new>
#include <utility>

namespace varnexa::ui {

namespace {

QString f_number(double d)
{
    return QString::number(d, 'f', 4);
}

} // namespace

CPowerDlg::CPowerDlg(QWidget* pParent, const std::string& userId, const std::vector<Selection>& vSel,
                     AnalyzerMode iMode, double dConfidence, RelationKind relation, const MemoryBudget& runBudget)
    : QDialog(pParent)
    , sUser(userId)
    , vChoices(vSel)
    , budget(runBudget)
    , worker(this)
{
    setObjectName(QStringLiteral("PowerDlg"));
    setWindowTitle(QStringLiteral("Power of user %1").arg(QString::fromStdString(userId)));
    params.modes = {iMode};
    params.confidence = dConfidence;
    params.relation = relation;
    params.draws = kDraws;
    params.seed = 1;

    pText = new QLabel(this);
    pText->setObjectName(QStringLiteral("PowerText"));
    pText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pProgress = new QProgressBar(this);
    pProgress->setObjectName(QStringLiteral("PowerProgress"));
    pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setObjectName(QStringLiteral("PowerCancel"));
    connect(pCancel, &QPushButton::clicked, this, &CPowerDlg::f_on_cancel);

    // The run's choices, as the command's options: draws, the random chooser and its mu, the seed,
    // the relation.
    pDraws = new QLineEdit(QString::number(kDraws), this);
    pDraws->setObjectName(QStringLiteral("PowerDraws"));
    pKind = new QComboBox(this);
    pKind->setObjectName(QStringLiteral("PowerKind"));
    for (const std::string_view sKind : kChooserKindNames) {
        pKind->addItem(QString::fromLatin1(sKind.data(), static_cast<qsizetype>(sKind.size())));
    }
    pMu = new QLineEdit(QStringLiteral("0.5"), this);
    pMu->setObjectName(QStringLiteral("PowerMu"));
    pMu->setEnabled(false);
    connect(pKind, &QComboBox::currentTextChanged, this,
            [this](const QString& sKind) { pMu->setEnabled(sKind == QStringLiteral("mix")); });
    pSeed = new QLineEdit(QStringLiteral("1"), this);
    pSeed->setObjectName(QStringLiteral("PowerSeed"));
    pSeed->setPlaceholderText(QStringLiteral("from the clock"));
    // How every set is tested, the user's own choices too; it opens on the main window's choice.
    pRelation = f_make_relation_choice(this, QStringLiteral("PowerRelation"), relation);
    // The box takes the row's room up to its long entry's width and narrows on a small screen,
    // where its entry stays whole in the list it opens and in its tip.
    pRelation->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int iWhole = pRelation->sizeHint().width();
    pRelation->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pRelation->setMaximumWidth(iWhole);
    pRelation->setSizePolicy(QSizePolicy::Expanding, pRelation->sizePolicy().verticalPolicy());
    auto f_tip = [this] { pRelation->setToolTip(pRelation->currentText()); };
    f_tip();
    connect(pRelation, &QComboBox::currentIndexChanged, this, f_tip);
    pRun = new QPushButton(QStringLiteral("Run"), this);
    pRun->setObjectName(QStringLiteral("PowerRun"));
    connect(pRun, &QPushButton::clicked, this, &CPowerDlg::f_on_run);
    pCopy = new QPushButton(QStringLiteral("Copy"), this);
    pCopy->setObjectName(QStringLiteral("PowerCopy"));
    connect(pCopy, &QPushButton::clicked, this, &CPowerDlg::f_on_copy);
    pSave = new QPushButton(QStringLiteral("Save CSV..."), this);
    pSave->setObjectName(QStringLiteral("PowerSave"));
    connect(pSave, &QPushButton::clicked, this, &CPowerDlg::f_on_save);

    pRandom = new QBarSet(QStringLiteral("random sets"), this);
    auto* pSeries = new QStackedBarSeries(this);
    pSeries->append(pRandom);
    pSeries->setBarWidth(0.9);
    // The user's E is a value, not a count: a line at its place along the bins.
    pOwn = new QLineSeries(this);
    pOwn->setName(QStringLiteral("the user's E"));
    QPen ownPen(QColor(200, 30, 30));
    ownPen.setWidthF(2.5);
    pOwn->setPen(ownPen);
    pChart = new QChart();
    pChart->addSeries(pSeries);
    pChart->addSeries(pOwn);
    pChart->setAnimationOptions(QChart::NoAnimation);
    // The bars stand at 0 to 19, bin b spanning b - 0.5 to b + 0.5: E at its place along them,
    // labelled every fifth of the way so that no label is cut.
    auto* pAxisX = new QCategoryAxis(pChart);
    pAxisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    pAxisX->setStartValue(-0.5);
    for (size_t b = 0; b <= kPowerBins; b += kPowerBins / 5) {
        const double dBound = static_cast<double>(b) / static_cast<double>(kPowerBins);
        pAxisX->append(QString::number(dBound, 'g', 2), static_cast<double>(b) - 0.5);
    }
    pAxisX->setRange(-0.5, static_cast<double>(kPowerBins) - 0.5);
    pAxisX->setTitleText(QStringLiteral("E of the random sets"));
    pChart->addAxis(pAxisX, Qt::AlignBottom);
    pSeries->attachAxis(pAxisX);
    pOwn->attachAxis(pAxisX);
    auto* pAxisY = new QValueAxis(pChart);
    pAxisY->setTitleText(QStringLiteral("sets"));
    pChart->addAxis(pAxisY, Qt::AlignLeft);
    pSeries->attachAxis(pAxisY);
    pOwn->attachAxis(pAxisY);
    f_set_count_axis(pAxisY, 1);
    auto* pView = new QChartView(pChart, this);
    pView->setObjectName(QStringLiteral("PowerChart"));
    pView->setMinimumSize(480, 360);

    // Two rows, so that the view fits a small screen at a large font: the random chooser's fields,
    // then how its sets are tested and what is done with the result.
    auto* pChoices = new QHBoxLayout;
    for (const auto& [sLabel, pField] :
         {std::pair<const char*, QWidget*>{"Draws:", pDraws}, {"Kind:", pKind}, {"mu:", pMu}, {"Seed:", pSeed}}) {
        pChoices->addWidget(new QLabel(QString::fromLatin1(sLabel), this));
        pChoices->addWidget(pField);
    }
    pChoices->addStretch(1);
    auto* pTest = new QHBoxLayout;
    pTest->addWidget(new QLabel(QStringLiteral("Relation:"), this));
    pTest->addWidget(pRelation, 1); // the room first goes to the box, up to its whole entry
    pTest->addWidget(pRun);
    pTest->addStretch(0); // what the box leaves
    pTest->addWidget(pCopy);
    pTest->addWidget(pSave);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pProgress, 1);
    pButtons->addWidget(pCancel);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pChoices);
    pLayout->addLayout(pTest);
    pLayout->addWidget(pText);
    pLayout->addWidget(pView, 1);
    pLayout->addLayout(pButtons);
    f_set_idle(true);
}

void CPowerDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    if (!bStarted) {
        bStarted = true;
        f_start();
    }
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
    pProgress->setRange(0, 100);
    pProgress->setValue(0);
    // A user beyond the memory budget is named before anything is allocated for it, as Analyze
    // names it; within it, the run's threads share the budget.
    params.budget = budget;
    UserTable one;
    for (const Selection& sel : vChoices) {
        one.f_append(sUser, sel);
    }
    if (std::string sRefusal = f_power_refusal(one, params); !sRefusal.empty()) {
        sRefusal[0] = 'U'; // "User 7: ...", as the main window names a user beyond the budget
        f_on_failed(QString::fromStdString(sRefusal));
        return;
    }
    bRunning = true;
    f_set_idle(false);
    pText->setText(
        QStringLiteral("Drawing %1 random sets on the user's %2 budgets...").arg(params.draws).arg(vChoices.size()));
    worker.f_start([this, one = std::move(one), runParams = params](std::stop_token stop) {
        std::optional<PowerResult> outcome;
        try {
            const std::vector<PowerResult> v =
                f_power_run(one, runParams, f_usable_cores(), stop, [this](size_t iDone, size_t iAll) {
                    worker.f_post([this, iDone, iAll] { f_on_progress(iDone, iAll); });
                });
            if (!stop.stop_requested() && !v.empty()) {
                outcome = v.front();
            }
        } catch (const std::bad_alloc&) {
            // The estimate is a bound of the engine's needs, not of what the system grants.
            worker.f_post([this] { f_on_failed(QStringLiteral("Out of memory.")); });
            return;
        }
        worker.f_post([this, outcome] { f_on_result(outcome); });
    });
}

void CPowerDlg::f_set_platform(CPlatform* pPlat)
{
    pPlatform = pPlat;
    f_set_idle(!bRunning);
}

void CPowerDlg::f_keep_expenditure_relation(const QString& sWhy)
{
    pRelation->setCurrentText(f_relation_choice_text(RelationKind::Expenditure));
    pRelation->setEnabled(false);
    pRelation->setToolTip(sWhy);
    params.relation = RelationKind::Expenditure;
}

void CPowerDlg::f_set_idle(bool bIdle)
{
    pRun->setEnabled(bIdle);
    pCopy->setEnabled(bIdle && result.has_value());
    pSave->setEnabled(bIdle && result.has_value() && pPlatform);
}

std::string CPowerDlg::f_table_text() const
{
    return result ? f_cell_table_text(f_power_table({*result}, params.exactV)) : std::string();
}

void CPowerDlg::f_on_run()
{
    if (bRunning) {
        return;
    }
    PowerParams next = params;
    unsigned iDraws = 0;
    std::optional<uint64_t> seed;
    std::string sMessage = f_read_unsigned_field(pDraws->text().toStdString(), 1, 100000000, iDraws);
    QLineEdit* pBad = pDraws;
    next.kind = f_chooser_kind_from_name(pKind->currentText().toStdString()).value_or(ChooserKind::Uniform);
    if (sMessage.empty() && next.kind == ChooserKind::Mix) {
        sMessage = f_read_decimal_field(pMu->text().toStdString(), 0.0, 1.0, next.mu);
        pBad = pMu;
    }
    if (sMessage.empty()) {
        sMessage = f_read_seed_field(pSeed->text().toStdString(), seed);
        pBad = pSeed;
    }
    if (!sMessage.empty()) {
        f_message_box(this, QString::fromStdString(sMessage));
        pBad->setFocus();
        pBad->selectAll();
        return;
    }
    next.draws = iDraws;
    next.relation = f_chosen_relation(pRelation);
    next.mu = next.kind == ChooserKind::Mix ? next.mu : 0.0;
    // Without a seed of the user's, the clock's; the text of the result names the seed used.
    next.seed = seed.value_or(static_cast<uint64_t>(std::time(nullptr)));
    params = next;
    result.reset();
    pCancel->setText(QStringLiteral("Cancel"));
    f_start();
}

void CPowerDlg::f_on_copy()
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(f_table_text()));
}

void CPowerDlg::f_on_save()
{
    if (!pPlatform || !result) {
        return;
    }
    const QString sPath = pPlatform->f_file_name(
        this,
        {true, QStringLiteral("Comma Separated Values (*.csv)|*.csv|All Files (*.*)|*.*||"), QStringLiteral("csv"),
         QStringLiteral("power-%1.csv").arg(QString::fromStdString(sUser))});
    if (sPath.isEmpty()) {
        return;
    }
    const SaveOutcome outcome = f_save_text_file(sPath.toStdString(), f_table_text());
    if (!outcome.bOk) {
        f_message_box(this, QString::fromStdString(outcome.sMessage));
    }
}

void CPowerDlg::f_on_failed(const QString& sText)
{
    bRunning = false;
    f_set_idle(true);
    pCancel->setText(QStringLiteral("Close"));
    pProgress->setValue(0);
    pText->setText(sText);
    emit powerDone();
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
    result = outcome;
    f_set_idle(true);
    if (!outcome) {
        pText->setText(QStringLiteral("Cancelled."));
        emit powerDone();
        return;
    }
    pProgress->setValue(100);
    const PowerResult& r = *result;
    const double pE = PowerResult::f_p_value(r.iEAsGood, r.iDraws);
    const double pCcei = PowerResult::f_p_value(r.iCceiAsGood, r.iDraws);
    pText->setText(QStringLiteral("%1 at confidence %2, %3 random sets %15 on the user's budget lines (seed %4)\n"
                                  "The user %5 (E %6, CCEI %7; relation: %16)\n"
                                  "Power: %8 \u00b1 %9\n"
                                  "Predictive success: %10 \u00b1 %9\n"
                                  "p (E): %11 \u00b1 %12\n"
                                  "p (CCEI): %13 \u00b1 %14")
                       .arg(QString::fromUtf8(f_mode_name(r.mode).data()).toUpper())
                       .arg(r.dConfidence)
                       .arg(r.iDraws)
                       .arg(params.seed)
                       .arg(r.bPass ? QStringLiteral("passes") : QStringLiteral("fails"))
                       .arg(f_number(r.dE), f_number(r.dCcei), f_number(r.f_power()), f_number(r.f_power_se()),
                            f_number(r.f_predictive_success()), f_number(pE),
                            f_number(PowerResult::f_p_value_se(pE, r.iDraws)), f_number(pCcei))
                       .arg(f_number(PowerResult::f_p_value_se(pCcei, r.iDraws)))
                       .arg(params.kind == ChooserKind::Mix
                                ? QStringLiteral("mixed (mu %1)").arg(params.mu)
                                : QString::fromLatin1(kChooserKindNames[static_cast<size_t>(params.kind)].data()))
                       .arg(f_relation_choice_text(params.relation)));
    f_show_histogram();
    emit powerDone();
}

void CPowerDlg::f_show_histogram()
{
    const PowerResult& r = *result;
    const uint64_t iMost = *std::max_element(r.vEBins.begin(), r.vEBins.end());
    pRandom->remove(0, pRandom->count());
    for (size_t b = 0; b < kPowerBins; ++b) {
        pRandom->append(static_cast<double>(r.vEBins[b]));
    }
    QValueAxis* pAxisY = nullptr;
    for (QAbstractAxis* pAxis : pChart->axes(Qt::Vertical)) {
        pAxisY = qobject_cast<QValueAxis*>(pAxis);
    }
    f_set_count_axis(pAxisY, iMost);
    // Bar b stands at b and spans bin b, [b/20, (b+1)/20): E sits at 20 E - 0.5 along the bars.
    const double dAt = r.dE * static_cast<double>(kPowerBins) - 0.5;
    pOwn->clear();
    pOwn->append(dAt, 0.0);
    pOwn->append(dAt, pAxisY->max());
    pChart->setTitle(
        QStringLiteral("E of %1 random sets; the line is the user's E %2").arg(r.iDraws).arg(f_number(r.dE)));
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
