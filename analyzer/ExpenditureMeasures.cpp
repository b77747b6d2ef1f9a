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
     }},
    {Measure::Cm,
     [](const Expenditures& ex, const AnalysisRequest&, std::stop_token, UserMeasures* pOut) {
         pOut->dCm = 1.0 - f_largest_cycle_ratio(ex.n, ex.vCost.data(), ex.vOwn.data());
         return true;
     }},
    {Measure::Varian,
     [](const Expenditures& ex, const AnalysisRequest& request, std::stop_token stop, UserMeasures* pOut) {
         if (!request.measures.f_has(Measure::PerChoice)) {
             return f_cuts(ex, request, stop, CutKind::Varian, pOut->varian);
         }
         PerChoice& answers = pOut->perChoice ? *pOut->perChoice : pOut->perChoice.emplace();
         return f_cuts(ex, request, stop, CutKind::Varian, pOut->varian, &answers.vVarianE);
     }},
    {Measure::InverseVarian,
     [](const Expenditures& ex, const AnalysisRequest& request, std::stop_token stop, UserMeasures* pOut) {
         return f_cuts(ex, request, stop, CutKind::InverseVarian, pOut->inverseVarian);
     }},
    {Measure::Nmci,
     [](const Expenditures& ex, const AnalysisRequest& request, std::stop_token stop, UserMeasures* pOut) {
         return f_cuts(ex, request, stop, CutKind::Nmci, pOut->nmci);
     }},
    {Measure::Swaps,
     [](const Expenditures& ex, const AnalysisRequest& request, std::stop_token stop, UserMeasures* pOut) {
         return f_cuts(ex, request, stop, CutKind::Swaps, pOut->swaps);
     }},
}};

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
