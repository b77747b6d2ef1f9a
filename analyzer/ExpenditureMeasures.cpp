#include "analyzer/ExpenditureMeasures.h"

#include "analyzer/Harp.h"
#include "analyzer/MoneyPump.h"

namespace varnexa {

const std::array<ExpenditureMeasure, 2> kExpenditureMeasures = {{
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
