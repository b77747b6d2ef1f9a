// The published revealed-preference relation (Varian 1982) beside the engine's graph: the strict
// steps and the pairs of the same bundle it needs, its violation count as the field counts it, and
// exact V where ties make a cycle no violation.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "analyzer/ExactV.h"
#include "analyzer/RelationGraph.h"

#include <cstdint>
#include <stop_token>
#include <vector>

namespace varnexa {

// At efficiency e, choice j is directly revealed preferred to choice i (R0, cell (i, j)) when
// p_j.x_i <= e p_j.x_j, strictly (P0) when <; R is the transitive closure of R0. Two bundles
// within the confidence distance (at 0: equal) are the same bundle: a step between them is never
// strict and never a violation. Then, counted as the R package revpref counts:
//   GARP: the ordered pairs (i, j) with x_i R x_j and x_j P0 x_i;
//   SARP: the ordered pairs with x_i R x_j and x_j R0 x_i, bundles different;
//   WARP: the unordered pairs with x_i R0 x_j and x_j R0 x_i, bundles different.
//
// The engine's graph holds R0 without the steps between equal bundles at distance 0 (and under
// WARP at any distance): every path through such a step has a way round it (a step into one of
// two equal bundles is a step into the other), so the sets of choices that pass are the same with
// or without them, and so are pass, V and the cycles of the other procedures; the count alone
// needs the closure with them, which f_count_and_keep takes. Above distance 0 the graph keeps
// them. Under SARP and GARP the graph's components are then cut down to those holding a
// violation: a component whose cycles are all ties (GARP) or all of one bundle passes.
// The columns from which the two-good build at e = 1 decides a row by multiplications
// (ExpenditureRelation.cpp proves its cells the division's), padded to whole words of iWords.
struct BandedColumns
{
    std::vector<double> vHold, vPass, vRecipHold, vRecipPass;
    std::vector<double> vLow, vHigh; // own (1 - 2^-47) and own (1 + 2^-47)
    // Taken when every limit lies in [2^-400, 2^400] and every quantity is 0 or positive within it;
    // false (nothing taken) otherwise.
    bool f_take(const std::vector<double>& vHoldIn, const std::vector<double>& vPassIn,
                const std::vector<double>& vMaxHold, const std::vector<double>& vMaxPass,
                const std::vector<double>& vOwn, size_t iWords);
};

class ExpenditureRelation
{
public:
    // Sized for n choices of iWords words a row, no cell set.
    void f_clear(size_t n, size_t iWords);
    uint64_t* f_strict_row(size_t i) { return vStrict.data() + i * iWords; }
    uint64_t* f_same_row(size_t i) { return vSame.data() + i * iWords; }
    uint64_t* f_ties_row(size_t i) { return vTies.data() + i * iWords; }
    uint64_t* f_below_one_row(size_t i) { return vBelowOne.data() + i * iWords; }
    // The cells whose ratio is below 1, between different bundles: the CCEI's own cells, decided
    // with its arithmetic, so that it need not decide them again. Set by the two-good build.
    const std::vector<uint64_t>& f_below_one() const { return vBelowOne; }
    bool bBelowOne = false;
    BandedColumns banded;     // scratch of the two-good build at e = 1
    double dEfficiency = 1.0; // of the last build
    // Whether some weak steps between equal bundles were left out of the graph (f_ties_row).
    bool bTiesOut = false;
    // Whether two choices are the same bundle exactly when their quantities are equal (distance 0,
    // quantities 0 or of a size in [2^-400, 2^400]): then their rows are equal too.
    bool bExactSame = false;

    // After the graph's test under iMode (f_test_cycles or f_test_warp): the violations as
    // counted above; under SARP and GARP the graph's components not holding one are dropped, its
    // E+V indices taken from the others, and the keys the test kept of their cells dropped too. O(n^2 / 64) beyond the
    // test, twice that with ties out. The keys the test kept of the cells inside components are cut down with them.
    int f_count_and_keep(RelationGraph& graph, AnalyzerMode iMode, ViolationKeys& keys);

    // Whether, after f_count_and_keep, some cell inside the components kept is no violation (a
    // tie): then exact V needs the search below; otherwise the graph's own search (f_exact_v) is
    // the answer. Never under WARP.
    bool f_has_tie_cycles() const { return iMode != AnalyzerMode::Warp && !bPure; }

    // Exact V (the Houtman-Maks index) after f_count_and_keep where f_has_tie_cycles: the fewest
    // choices whose removal leaves no violation. Each component is searched by branching on the
    // choices of a shortest violating cycle, deepening the number of drops from a bound of
    // disjoint violating cycles. The budget and the stop request as for f_exact_v.
    ExactV f_exact_v(const RelationGraph& graph, int iGreedy, const ExactVBudget& budget, std::stop_token stop) const;

private:
    size_t iNodes = 0;
    size_t iWords = 0;
    AnalyzerMode iMode = AnalyzerMode::Sarp;
    bool bPure = true;             // every cell inside the components kept is a violation
    std::vector<uint64_t> vStrict; // P0 without pairs of the same bundle
    std::vector<uint64_t> vSame;   // pairs of the same bundle, related or not
    std::vector<uint64_t> vTies;   // weak steps between equal bundles left out of the graph
    std::vector<uint64_t> vBelowOne;
    RelationGraph closure; // R0 with those steps, when some were left out
    // Scratch of f_count_and_keep, kept between users.
    std::vector<uint64_t> vScratchMask, vScratchRow;
    std::vector<char> vKeep;

    // Row i of the cells that are violations when inside a component: P0 under GARP, the graph's
    // cells between different bundles under SARP.
    void f_violation_row(const RelationGraph& graph, size_t i, uint64_t* pOut) const;
};

} // namespace varnexa
