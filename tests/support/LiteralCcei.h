// The standard critical cost efficiency index straight from its definition: every ratio a
// candidate efficiency, the relations at it closed by Warshall's algorithm, the test of the mode
// at it and just above it, the supremum taken. The tests compare the engine's index with it.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "core/Selection.h"

#include <vector>

namespace varnexa::literal {

// Bundle i costs c_ij = (pass_i / maxPass_j + hold_i / maxHold_j) / (pass_j / maxPass_j +
// hold_j / maxHold_j) at budget j. At efficiency e, cell (i, j) is weak when c_ij <= e and strict
// when c_ij < e, leaving out i == j, budgets with maxPass 0, ratios that are not numbers and
// bundles at the confidence distance or closer. Mode values as in the engine: 0 SARP (a cycle of
// weak cells), 1 GARP (a cycle of weak cells with a strict one), 2 WARP (a pair weak both ways).
// Returns sup{e in [0, 1] : the test holds at e}. O(n^5).
double f_ccei(const std::vector<Selection>& vSel, AnalyzerMode iMode, double dConfidence);

} // namespace varnexa::literal
