// A slow, literal implementation of the engine's procedures, step by step as they are described:
// recursive searches, the E computation that re-runs the whole test after each removed relation,
// the E+V walk that re-runs a two-pass search after each removed in-relation, and the greedy
// estimate with a cycle check after each step. The tests compare the engine with it.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "core/Selection.h"

#include <string>
#include <utility>
#include <vector>

namespace varnexa::literal {

struct Result
{
    int iViolations = 0;
    double dE = -1.0;
    double dEV = 1.0;
    std::string sDetails;
    int iEstimate = 0;
    size_t iEdgesLeft = 0; // vEdges entries after E
    // The relation E removed last, (row, column), or -1 without one; and the relations kept.
    int iLastRow = -1;
    int iLastCol = -1;
    std::vector<std::pair<int, int>> vKept;
};

// Mode values as in the engine: 0 SARP, 1 GARP, 2 WARP.
Result f_analyze(const std::vector<Selection>& vSel, AnalyzerMode iMode, double dConfidence, bool bCalcE, bool bCalcEV);

} // namespace varnexa::literal
