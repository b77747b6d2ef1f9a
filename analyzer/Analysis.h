// What one examination of a user's choices is asked for, and what it gives back.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "analyzer/ExactV.h"
#include "analyzer/MoneyPump.h"
#include "analyzer/RelationKind.h"
#include "core/Measures.h"
#include "core/UserMeasures.h"

#include <optional>
#include <string>
#include <vector>

namespace varnexa {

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
    ExactVBudget exactVBudget{}; // the work exact V (and each search of the other NP-hard measures) may take per user
    // How the relation is built. The general form has no budget line: it is always examined
    // under the expenditure relation, whatever this says.
    RelationKind relation = RelationKind::Line;
    double dEfficiency = 1.0; // e of the expenditure relation, in (0, 1]; unused by the line
    double dDegree = 1.0;     // the degree of Varian's indices and the minimum cost index
    // The measures of the expenditures on the symmetric extension (analyzer/Expenditures.h); the
    // caller refuses more goods than kMaxSymmetricGoods.
    bool bSymmetric = false;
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
    std::optional<std::vector<int>>
        vECycle; // choices 0-based, each revealed preferred to the next; empty without violations
};

} // namespace varnexa
