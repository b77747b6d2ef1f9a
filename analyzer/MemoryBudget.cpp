#include "analyzer/MemoryBudget.h"

#include "analyzer/ExpenditureMeasures.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace varnexa {

namespace {

// The digits of the largest 1-based choice number among n, as the details write it.
double f_digits(size_t n)
{
    double d = 1.0;
    for (; n >= 10; n /= 10) {
        d += 1.0;
    }
    return d;
}

constexpr double kGigabyte = 1e9;

// iLine and what the general form holds beside it: every cost (n * n doubles) and the CCEI's copy
// of them, and the prices and quantities by good. Nothing for the line form (iGoods 0).
uint64_t f_add_goods(uint64_t iLine, size_t n, size_t iGoods)
{
    if (iGoods == 0) {
        return iLine;
    }
    const auto m = static_cast<uint64_t>(n);
    const uint64_t iMore = 2 * m * m * sizeof(double) + 2 * m * static_cast<uint64_t>(iGoods) * sizeof(double);
    return iLine > UINT64_MAX - iMore ? UINT64_MAX : iLine + iMore;
}

// The line form's peak, with dExtra bytes more held after E (the extra measures).
uint64_t f_line_peak_bytes(size_t n, AnalyzerMode iMode, bool bDetails, double dExtra)
{
    // Worked out in doubles: n * n overflows 64 bits long before the estimate stops mattering.
    const auto dN = static_cast<double>(n);
    const double dCells = dN * std::max(dN - 1.0, 0.0); // every cell but a choice's own may be related
    const double dRowBytes = std::ceil(dN / 64.0) * 8.0;
    const bool bWarp = iMode == AnalyzerMode::Warp;
    // The relation as bit rows and bit columns, kept throughout.
    const double dBits = 2.0 * dN * dRowBytes;
    // Per choice: the columns' values, the nodes of both searches (with their member sets), the
    // components, the E+V and estimate tables; and the test's kept cost keys (at most 2^21).
    const double dLinear = 640.0 * dN + (size_t{1} << 20) + 8.0 * std::min(dCells, 2097152.0);
    // E: (cost key, cell) per candidate, every related cell at worst (all costs equal), with
    // the checker's copy of it (a successor, or under WARP a cell id); and the cost histogram.
    const double dE = 24.0 * dCells + (dCells > 4096.0 ? 4.0 * (size_t{1} << 20) : 0.0);
    // The estimate of V: the group's relation over local indices, and the mutual one under WARP.
    double dAfter = (bWarp ? 2.0 : 1.0) * dN * dRowBytes;
    if (bDetails) {
        // The text as f_details_text reserves it, and one copy while it is handed to its file.
        const double dPair = 2.0 * f_digits(n) + 3.0;
        const double dText = bWarp ? (dCells / 2.0 + 1.0) * (38.0 + 2.0 * dPair)
                                   : dCells * (dPair + 1.0) + dN * (f_digits(n) + 26.0 + 47.0) + 24.0;
        dAfter += 2.0 * dText;
    }
    if (dExtra > 0.0) {
        // What E keeps for the next user while the extra measures run: the cost histogram, and
        // up to kGrowingNodes choices its candidates twice over.
        dAfter += dExtra + (dCells > 4096.0 ? 4.0 * (size_t{1} << 20) : 0.0) + (n <= 256 ? 32.0 * dCells : 0.0);
    }
    const double dPeak = dBits + dLinear + std::max(dE, dAfter);
    return dPeak >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(dPeak);
}

// What the largest of the extra measures asked holds beyond the relation. They run one after
// another, after E and the details, each giving back its memory before the next.
double f_extra_bytes(size_t n, AnalyzerMode iMode, Measures measures)
{
    double d = 0.0;
    if (measures.f_has(Measure::ExactV)) {
        d = std::max(d, static_cast<double>(f_exact_v_peak_bytes(n)));
    }
    if (measures.f_has(Measure::MoneyPump)) {
        d = std::max(d, static_cast<double>(f_money_pump_peak_bytes(n)));
    }
    // The expenditure relation's measures, one after another on the expenditures.
    d = std::max(d, static_cast<double>(f_expenditure_measures_peak_bytes(n, measures)));
    if (measures.f_has(Measure::Ccei)) {
        // A relation of its own, with the search of its last cell as E's.
        d = std::max(d, static_cast<double>(f_line_peak_bytes(n, iMode, false, 0.0)));
    }
    return d;
}

} // namespace

uint64_t f_user_peak_bytes(size_t n, AnalyzerMode iMode, bool bDetails)
{
    return f_line_peak_bytes(n, iMode, bDetails, 0.0);
}

uint64_t f_user_peak_bytes(size_t n, size_t iGoods, AnalyzerMode iMode, Measures measures)
{
    const uint64_t iLine =
        f_line_peak_bytes(n, iMode, measures.f_has(Measure::Details), f_extra_bytes(n, iMode, measures));
    return f_add_goods(iLine, n, iGoods);
}

uint64_t f_default_memory_budget()
{
    constexpr uint64_t kCap = uint64_t{4} * 1000 * 1000 * 1000;
    const long iPages = ::sysconf(_SC_PHYS_PAGES);
    const long iPageSize = ::sysconf(_SC_PAGESIZE);
    if (iPages <= 0 || iPageSize <= 0) {
        return kCap;
    }
    const uint64_t iHalf = static_cast<uint64_t>(iPages) / 2 * static_cast<uint64_t>(iPageSize);
    return std::min(kCap, iHalf);
}

uint64_t f_user_peak_bytes(size_t n, size_t iGoods, AnalyzerMode iMode, bool bDetails)
{
    return f_add_goods(f_user_peak_bytes(n, iMode, bDetails), n, iGoods);
}

std::string MemoryBudget::f_refusal(size_t n, size_t iGoods, AnalyzerMode iMode, bool bDetails) const
{
    const uint64_t iNeed = f_user_peak_bytes(n, iGoods, iMode, bDetails);
    return f_fits(iNeed) ? std::string() : f_refusal_text(n, iNeed);
}

std::string MemoryBudget::f_refusal(size_t n, size_t iGoods, AnalyzerMode iMode, Measures measures) const
{
    const uint64_t iNeed = f_user_peak_bytes(n, iGoods, iMode, measures);
    return f_fits(iNeed) ? std::string() : f_refusal_text(n, iNeed);
}

std::string MemoryBudget::f_refusal(size_t n, AnalyzerMode iMode, bool bDetails) const
{
    const uint64_t iNeed = f_user_peak_bytes(n, iMode, bDetails);
    return f_fits(iNeed) ? std::string() : f_refusal_text(n, iNeed);
}

std::string MemoryBudget::f_refusal_text(size_t n, uint64_t iNeed) const
{
    return f_format_int(static_cast<long long>(n)) + " choices need about " + f_format_gigabytes(iNeed)
        + "; the limit is " + f_format_gigabytes(iBytes) + ": " + pRemedy;
}

std::string f_format_gigabytes(uint64_t iBytes)
{
    const double d = static_cast<double>(iBytes) / kGigabyte;
    // One decimal from 0.1 GB on, two significant digits below; rounded up, so that a user just
    // beyond the limit never reads as needing exactly the limit.
    double dShown = std::ceil(d * 10.0) / 10.0;
    if (d < 0.1 && d > 0.0) {
        const double dScale = std::pow(10.0, 1.0 - std::floor(std::log10(d)));
        dShown = std::ceil(d * dScale) / dScale;
    }
    return f_format_g(dShown) + " GB";
}

} // namespace varnexa
