// How much memory the engine may take for one user, and the estimate of what a user of n choices
// needs at the peak, known from n alone before anything is allocated.
#pragma once

#include "analyzer/Analysis.h"
#include "analyzer/AnalyzerMode.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnexa {

// The bytes an examination of n choices under iMode needs at most (the relation, the test, E,
// E+V, the estimate of V and, with bDetails, the details text with one copy of it on its way to
// a file), whatever the choices: the relation may hold every cell, and E may then have to gather
// every one of them. An upper bound of what the engine was measured to take.
uint64_t f_user_peak_bytes(size_t n, AnalyzerMode iMode, bool bDetails);

// The same for n choices of iGoods goods (0: the line form): the general form keeps every cost
// (n * n doubles) beside the relation, and the CCEI a copy of them, and the prices and quantities
// by good.
uint64_t f_user_peak_bytes(size_t n, size_t iGoods, AnalyzerMode iMode, bool bDetails);

// The same for an examination asking for the measures given (Measure::Details for the details
// text): the extra measures (exact V, the money pump, the CCEI) run one at a time after E, on top
// of what stays held, so the largest of them adds to the peak.
uint64_t f_user_peak_bytes(size_t n, size_t iGoods, AnalyzerMode iMode, Measures measures);

// The default budget: 4 GB, or half the machine's memory where that is less. A run of one huge
// user then leaves room for the program's data, the rest of the system and a second program.
uint64_t f_default_memory_budget();

// The bytes a run may spend on examinations at once, and what to tell about a user beyond them.
struct MemoryBudget
{
    uint64_t iBytes = f_default_memory_budget();
    const char* pRemedy = "split the user"; // what the one who runs the program can do about it

    bool f_fits(uint64_t iNeed) const { return iNeed <= iBytes; }
    // "N choices need about X GB; ..." for a user beyond the budget, empty for one within it.
    std::string f_refusal(size_t n, AnalyzerMode iMode, bool bDetails) const;
    std::string f_refusal(size_t n, size_t iGoods, AnalyzerMode iMode, bool bDetails) const;
    std::string f_refusal(size_t n, size_t iGoods, AnalyzerMode iMode, Measures measures) const;
    // The same text for a user of n choices whose examinations need iNeed bytes.
    std::string f_refusal_text(size_t n, uint64_t iNeed) const;
};

// Bytes as the messages show them: "5.6 GB", rounded up ("0.0012 GB" for small amounts).
std::string f_format_gigabytes(uint64_t iBytes);

} // namespace varnexa
