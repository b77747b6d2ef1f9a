#include "analyzer/ExpenditureMeasures.h"

#include "analyzer/CutMeasures.h"
#include "analyzer/Harp.h"
#include "analyzer/MoneyPump.h"

#include <algorithm>

namespace varnexa {

namespace {

// The least cuts of kind; with pEfficiencies, once proven, each group's level as an efficiency
// (a cut at level L keeps the relations of ratio below L: 1 - a = L, and 1 where uncut).
bool f_cuts(const Expenditures& ex, const AnalysisRequest& request, const std::stop_token& stop, CutKind kind,
            std::optional<BoundedValue>& out, std::optional<std::vector<double>>* pEfficiencies = nullptr)
{
    const CutProblem problem = f_cut_problem(ex, kind, kind == CutKind::Swaps ? 1.0 : request.dDegree);
    const CutResult cuts = f_least_cuts(problem, request.exactVBudget, stop);
    if (stop.stop_requested()) {
        return false;
    }
    const double T = ex.n == 0 ? 1.0 : static_cast<double>(ex.n);
    out = BoundedValue{cuts.bProven, cuts.dValue / T, cuts.dLower / T, cuts.dUpper / T};
    if (pEfficiencies && cuts.bProven) {
        std::vector<double>& v = pEfficiencies->emplace();
        for (const double dLevel : cuts.vLevel) {
            v.push_back(std::min(dLevel, 1.0));
        }
    }
    return true;
}

} // namespace

const std::array<ExpenditureMeasure, 6> kExpenditureMeasures = {{
    {Measure::Harp,
     [](const Expenditures& ex, const AnalysisRequest&, std::stop_token stop, UserMeasures* pOut) {
         pOut->dHarp = f_harp(ex, std::move(stop));
         return pOut->dHarp.has_value();
     },
     f_harp_peak_bytes},
    {Measure::Cm,
     [](const Expenditures& ex, const AnalysisRequest&, std::stop_token, UserMeasures* pOut) {
         pOut->dCm = 1.0 - f_largest_cycle_ratio(ex.n, ex.vCost.data(), ex.vOwn.data());
         return true;
     },
     f_largest_cycle_ratio_peak_bytes},
    {Measure::Varian,
     [](const Expenditures& ex, const AnalysisRequest& request, std::stop_token stop, UserMeasures* pOut) {
         if (!request.measures.f_has(Measure::PerChoice)) {
             return f_cuts(ex, request, stop, CutKind::Varian, pOut->varian);
         }
         PerChoice& answers = pOut->perChoice ? *pOut->perChoice : pOut->perChoice.emplace();
         return f_cuts(ex, request, stop, CutKind::Varian, pOut->varian, &answers.vVarianE);
     },
     f_cut_measure_peak_bytes},
    {Measure::InverseVarian,
     [](const Expenditures& ex, const AnalysisRequest& request, std::stop_token stop, UserMeasures* pOut) {
         return f_cuts(ex, request, stop, CutKind::InverseVarian, pOut->inverseVarian);
     },
     f_cut_measure_peak_bytes},
    {Measure::Nmci,
     [](const Expenditures& ex, const AnalysisRequest& request, std::stop_token stop, UserMeasures* pOut) {
         return f_cuts(ex, request, stop, CutKind::Nmci, pOut->nmci);
     },
     f_cut_measure_peak_bytes},
    {Measure::Swaps,
     [](const Expenditures& ex, const AnalysisRequest& request, std::stop_token stop, UserMeasures* pOut) {
         return f_cuts(ex, request, stop, CutKind::Swaps, pOut->swaps);
     },
     f_cut_measure_peak_bytes},
}};

uint64_t f_expenditure_measures_peak_bytes(size_t n, Measures measures)
{
    // Beyond 2^26 choices the cells' bytes would overflow: no such user fits anywhere.
    if (n > (size_t{1} << 26)) {
        return UINT64_MAX;
    }
    uint64_t iLargest = 0;
    bool bAsked = false;
    for (const ExpenditureMeasure& m : kExpenditureMeasures) {
        if (measures.f_has(m.measure)) {
            bAsked = true;
            iLargest = std::max(iLargest, m.fnPeakBytes(n));
        }
    }
    const auto iN = static_cast<uint64_t>(n);
    return bAsked ? 8 * iN * iN + 8 * iN + sizeof(Expenditures) + iLargest : 0;
}

bool f_asks_expenditure_measures(const AnalysisRequest& request)
{
    for (const ExpenditureMeasure& m : kExpenditureMeasures) {
        if (request.measures.f_has(m.measure)) {
            return true;
        }
    }
    return false;
}

} // namespace varnexa
