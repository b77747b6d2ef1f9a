// The measures computed from the expenditures alone (analyzer/Expenditures.h), one line each of
// the table below: the examination builds the expenditures once when any is asked and runs every
// one asked, in the table's order.
#pragma once

#include "analyzer/Analysis.h"
#include "analyzer/Expenditures.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stop_token>

namespace varnexa {

struct ExpenditureMeasure
{
    Measure measure;
    // Sets the measure's fields of *pOut; false when the stop request came.
    bool (*fnCompute)(const Expenditures& ex, const AnalysisRequest& request, std::stop_token stop, UserMeasures* pOut);
    // The bytes it takes at most for n choices beyond the expenditures.
    uint64_t (*fnPeakBytes)(size_t n);
};

extern const std::array<ExpenditureMeasure, 6> kExpenditureMeasures;

// Whether the request asks for any of them.
bool f_asks_expenditure_measures(const AnalysisRequest& request);

// The bytes those of measures take at most for n choices: the expenditures, held while they run
// one after another, and the largest of them. 0 when none is asked.
uint64_t f_expenditure_measures_peak_bytes(size_t n, Measures measures);

} // namespace varnexa
