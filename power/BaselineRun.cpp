#include "power/BaselineRun.h"

#include "power/ChoiceDraws.h"
#include "power/UnitPool.h"

#include <algorithm>
#include <cmath>

namespace varnexa {

double BaselineMeasure::f_mean() const
{
    return iSets == 0 ? 0.0 : dSum / static_cast<double>(iSets);
}

double BaselineMeasure::f_sd() const
{
    if (iSets < 2) {
        return 0.0;
    }
    const double n = static_cast<double>(iSets);
    const double dVariance = (dSumSquares - dSum * dSum / n) / (n - 1.0);
    return dVariance > 0.0 ? std::sqrt(dVariance) : 0.0;
}

double BaselineMeasure::f_se() const
{
    return iSets == 0 ? 0.0 : f_sd() / std::sqrt(static_cast<double>(iSets));
}

double BaselineMeasure::f_share_above() const
{
    return iSets == 0 ? 0.0 : static_cast<double>(iAbove) / static_cast<double>(iSets);
}

void BaselineMeasure::f_add(double d)
{
    ++iSets;
    dSum += d;
    dSumSquares += d * d;
    iAbove += d > 0.9 ? 1 : 0;
    const size_t b =
        d > 0.0 ? std::min(kBaselineBins - 1, static_cast<size_t>(d * static_cast<double>(kBaselineBins))) : 0;
    ++vBins[b];
}

void BaselineMeasure::f_add(const BaselineMeasure& other)
{
    iSets += other.iSets;
    dSum += other.dSum;
    dSumSquares += other.dSumSquares;
    iAbove += other.iAbove;
    for (size_t b = 0; b < kBaselineBins; ++b) {
        vBins[b] += other.vBins[b];
    }
}

namespace {

const Measures kBaselineMeasures{Measure::E, Measure::Ccei};

} // namespace

BaselineResult f_baseline_run(const std::vector<Selection>& vBudgets, const BaselineParams& params, unsigned iJobs,
                              const std::stop_token& stop, const std::function<void(size_t, size_t)>& fnProgress)
{
    std::vector<BaselineResult> vStreams(kBaselineStreams);
    const Measures measures = kBaselineMeasures;
    const uint64_t iNeed = f_user_peak_bytes(params.iBudgetsPerSet, 0, params.mode, measures);
    f_run_units(
        kBaselineStreams, iJobs, stop,
        [&](size_t k, Analyzer& analyzer, const std::stop_token& st) {
            RandomGenerator generator(f_stream_seed(params.iSeed, "", k));
            std::vector<Selection> vSet(params.iBudgetsPerSet);
            const uint64_t iSets = f_stream_draws(params.iSets, k, kBaselineStreams);
            for (uint64_t d = 0; d < iSets && !st.stop_requested(); ++d) {
                for (Selection& sel : vSet) {
                    const Selection& budget =
                        vBudgets[RandomGenerator::f_map_range(generator.f_draw(), vBudgets.size() - 1)];
                    sel = f_bundle_on_line(budget, {0.0, budget.maxPass}, generator.f_draw());
                }
                const AnalysisResult r = analyzer.f_examine(
                    vSet, {params.mode, params.dConfidence, measures, params.relation, params.dEfficiency}, st);
                vStreams[k].e.f_add(r.measures.dE);
                vStreams[k].ccei.f_add(r.dCcei.value_or(1.0));
            }
        },
        [&](size_t iDone) {
            if (fnProgress) {
                fnProgress(iDone, kBaselineStreams);
            }
        },
        {params.budget.iBytes, [&](size_t) { return iNeed; }});
    BaselineResult result;
    if (stop.stop_requested()) {
        return result;
    }
    for (const BaselineResult& stream : vStreams) {
        result.e.f_add(stream.e);
        result.ccei.f_add(stream.ccei);
    }
    return result;
}

BaselineBudgets f_baseline_budgets(const std::vector<const UserTable*>& vTables)
{
    BaselineBudgets budgets;
    std::vector<Selection> vMade;
    for (const UserTable* pTable : vTables) {
        for (const auto& [userId, record] : pTable->f_users()) {
            const std::vector<Selection>& vSel = record.f_as_lines(vMade);
            budgets.bEqual = budgets.bEqual && (budgets.iPerSubject == 0 || vSel.size() == budgets.iPerSubject);
            budgets.iPerSubject = vSel.size();
            budgets.vBudgets.insert(budgets.vBudgets.end(), vSel.begin(), vSel.end());
        }
    }
    return budgets;
}

std::string f_budgets_per_set(const BaselineBudgets& budgets, std::optional<size_t> asked, const std::string& sOption,
                              size_t& iBudgetsPerSet)
{
    if (budgets.vBudgets.empty()) {
        return "no budgets in the input";
    }
    if (asked) {
        iBudgetsPerSet = *asked;
    } else if (budgets.bEqual) {
        iBudgetsPerSet = budgets.iPerSubject;
    } else {
        return sOption + ": needed, since the subjects face different numbers of budgets";
    }
    return {};
}

std::string f_baseline_refusal(const BaselineParams& params)
{
    const uint64_t iNeed = f_user_peak_bytes(params.iBudgetsPerSet, 0, params.mode, kBaselineMeasures);
    return params.budget.f_fits(iNeed) ? std::string()
                                       : "each set: " + params.budget.f_refusal_text(params.iBudgetsPerSet, iNeed);
}

} // namespace varnexa
