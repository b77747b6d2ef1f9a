// What one examination of a user's choices is asked for, and what it gives back.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "analyzer/ExactV.h"
#include "analyzer/MoneyPump.h"
#include "analyzer/RelationKind.h"
#include "core/UserMeasures.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace varnexa {

// The measures an examination can compute beyond the violation count. A new measure is a new
// value here and a new field of the result, never a new parameter.
enum class Measure : unsigned {
    E = 1U << 0,          // Afriat's efficiency index
    EV = 1U << 1,         // the E+V index (SARP and GARP)
    EstimatedV = 1U << 2, // the greedy estimate of V
    Details = 1U << 3,    // the details text
    ExactV = 1U << 4,     // the fewest choices to drop, with one such set, within a budget
    Ccei = 1U << 5,       // the standard CCEI: E in the expenditure form
    MoneyPump = 1U << 6,  // the least and the largest money pump index
    ECycle = 1U << 7,     // the cycle (a pair under WARP) that stands until E's last drop
};

// A set of measures.
class Measures
{
public:
    constexpr Measures() = default;
    constexpr Measures(std::initializer_list<Measure> measures)
    {
        for (Measure m : measures) {
            iBits |= static_cast<unsigned>(m);
        }
    }
    constexpr bool f_has(Measure m) const { return (iBits & static_cast<unsigned>(m)) != 0; }
    constexpr Measures f_with(Measure m) const { return Measures(iBits | static_cast<unsigned>(m)); }
    constexpr Measures f_without(Measure m) const { return Measures(iBits & ~static_cast<unsigned>(m)); }
    friend constexpr bool operator==(Measures, Measures) = default;

private:
    constexpr explicit Measures(unsigned iSet)
        : iBits(iSet)
    {
    }
    unsigned iBits = 0;
};

// The numbers of the results row.
inline constexpr Measures kResultsMeasures{Measure::E, Measure::EV, Measure::EstimatedV};

struct AnalysisRequest
{
    AnalysisRequest() = default;
    AnalysisRequest(AnalyzerMode iMode, double dConfidenceDistance, Measures asked)
        : mode(iMode)
        , dConfidence(dConfidenceDistance)
        , measures(asked)
    {
    }
    AnalysisRequest(AnalyzerMode iMode, double dConfidenceDistance, Measures asked, RelationKind kind,
                    double dEfficiencyE)
        : mode(iMode)
        , dConfidence(dConfidenceDistance)
        , measures(asked)
        , relation(kind)
        , dEfficiency(dEfficiencyE)
    {
    }

    AnalyzerMode mode = AnalyzerMode::Sarp;
    double dConfidence = 0.0; // the distance within which two bundles count as the same choice
    Measures measures = kResultsMeasures;
    ExactVBudget exactVBudget{}; // the work exact V may take per user
    // How the relation is built. The general form has no budget line: it is always examined
    // under the expenditure relation, whatever this says.
    RelationKind relation = RelationKind::Line;
    double dEfficiency = 1.0; // e of the expenditure relation, in (0, 1]; unused by the line
};

struct AnalysisResult
{
    // The results row's numbers. Where a measure was not asked: dE -1, iEstimatedV 0, and dEV 1
    // (-1 under WARP, where it has no meaning).
    UserMeasures measures;
    std::string sDetails; // when asked: the account of the test ("\r\n" line ends, 1-based)
    // The stop request came during the examination; the rest means nothing.
    bool bStopped = false;
    // The measures beyond the results row, each present when asked.
    std::optional<ExactV> exactV;
    std::optional<double> dCcei;
    std::optional<MoneyPump> moneyPump;
    std::optional<std::vector<int>> vECycle; // choices 0-based, each revealed preferred to the next; empty without violations
};

} // namespace varnexa
