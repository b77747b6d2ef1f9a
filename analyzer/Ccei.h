// The standard critical cost efficiency index, as published studies compute it: each choice is
// measured against what its own bundle cost, not against its budget line.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "analyzer/GraphQuestions.h"
#include "analyzer/RelationGraph.h"
#include "core/GoodsChoices.h"
#include "core/Selection.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace varnexa {

class Analyzer;

// The index of the analyzer's last examination taken from its E, without a search of its own,
// where the two are shown to be the same double (the proof is in Ccei.cpp): choices with positive
// limits and bundles within [2^-400, 2^400], E below 1 - 2^-30, the cell behind E in a column
// whose own bundle costs exactly 1, and each other such column checked cell by cell. Random
// choices drawn on their lines nearly always qualify. nullopt otherwise, or when E was not
// computed or found no violation: then the index is computed. O(n) plus O(n) a column checked.
std::optional<double> f_ccei_from_e(const Analyzer& analyzer);

// Afriat's critical cost efficiency index (Afriat 1972) in its expenditure form. Bundle i costs
// c_ij = f_cost(i, j) / f_cost(j, j) at budget j: what it costs there relative to what choice j's
// own bundle cost there (prices 1 / maxHold_j, 1 / maxPass_j; any scaling gives the same ratio).
// At efficiency e, choice j is revealed preferred to choice i when c_ij <= e, strictly when
// c_ij < e, with the engine's other rules: no cell of a choice with itself, none between two
// bundles at the confidence distance or closer (the same choice), none at a budget whose maxPass
// is 0, and none whose ratio is not a number. SARP fails at e with a cycle, GARP with a cycle
// that has a strict step, WARP with two choices related both ways. The index is the supremum of
// the e in [0, 1] at which the test holds. For a choice on its line f_cost(j, j) is 1 and the
// ratio is E's cost.
//
// Over the continuum the supremum is one of the ratios: the smallest B for which the cells with
// c <= B hold a cycle (a mutual pair under WARP), or 1 when those below 1 hold none; it is
// clamped to [0, 1]. A cycle of costs at most B with one below B fails at B, one whose costs all
// equal B fails just above: either way B, so SARP and GARP give the same value.
//
// A choice of zero cost (the bundle (0, 0)) reveals nothing: e * 0 >= p * x holds for no other
// bundle, so its column has no cell (the ratio is +inf) while it is revealed worse than every
// other choice (ratio 0); it lies on no cycle and never lowers the index.
//
// One object serves any number of users, one thread at a time; its scratch is kept between them.
class CceiCalculator
{
public:
    // The index of the choices, mode and confidence of the last Analyzer::f_examine (or
    // f_prepare), which it leaves as it is. O(n^2) for the ratios and the component test, then
    // the cells inside components, cheapest first, until one closes a cycle. The stop request is
    // looked for between the steps: nullopt when it came.
    std::optional<double> f_calc(const Analyzer& analyzer, std::stop_token stop = {});
    // The same for choices given as they are, never stopped.
    double f_calc(const std::vector<Selection>& vSel, AnalyzerMode iMode, double dConfidence);

    // The cycle behind the last f_calc: the cell that completes the first violation among the
    // cells below 1 in the ascending order (ratio, then row-major), and the shortest path back
    // through the cells before it. Choices by 0-based index, each revealed preferred to the next
    // at efficiency f_calc's value, first repeated last; that cell's column first, its row second.
    // Empty when f_calc gave 1 without a violation below 1. O(n^2).
    std::vector<int> f_cycle() const;

private:
    RelationGraph graph;      // the cells with a ratio below 1, and the choices for f_cost
    std::vector<double> vOwn; // f_cost(j, j): what choice j's bundle cost at its budget
    std::vector<uint64_t> vMask;
    std::vector<int64_t> vUsable, vMasks;                   // all ones or zero, by budget and by cell of a row
    std::vector<std::pair<uint64_t, uint64_t>> vPick;       // (cost key, row << 32 | column) of the violations
    std::vector<std::pair<uint64_t, uint64_t>> vPickSorted; // vPick spread over buckets of their keys
    std::vector<size_t> vBucketEnd;                         // where each bucket of vPickSorted ends
    GrowingDigraph growing;
    CompactDigraph compact;
    std::vector<uint64_t> vIds;
    std::pair<uint64_t, uint64_t> pairLast{};
    bool bHaveLast = false;
    bool bWarp = false;

    // With pBelowOne, the cells below 1 as bit rows, decided already with this arithmetic; with
    // pWider, a relation tested already whose components (mutual pairs) hold every cycle (pair)
    // of those cells; with pOwn, the own costs f_cost(j, j) computed already.
    // nullopt when the stop request came, as for every step below.
    std::optional<double> f_calc_tolerance(const std::vector<Selection>& vSel, AnalyzerMode iMode, double dTolerance,
                                           const std::stop_token& stop,
                                           const std::vector<uint64_t>* pBelowOne = nullptr,
                                           const RelationGraph* pWider = nullptr,
                                           const std::vector<double>* pOwn = nullptr);
    // The general form (GeneralRelation.cpp): the ratios are the costs the engine's relation holds
    // (c_ij = p_j.x_i / p_j.x_j), the same choice within the distance over the K quantities.
    std::optional<double> f_calc_goods(const GoodsChoices& goods, const RelationGraph& costs, AnalyzerMode iMode,
                                       double dTolerance, const std::stop_token& stop);
    // The test and the index on the cells set in graph's rows; see f_calc_tolerance for pWider.
    std::optional<double> f_calc_on_bits(size_t n, const std::stop_token& stop, const RelationGraph* pWider = nullptr);
    double f_ratio(size_t i, size_t j) const { return graph.f_cost(i, j) / vOwn[j]; }
    // With pWider: its keys of f_ratio over the cells it walks, when its test kept them.
    const ViolationKeys* pWiderKeys = nullptr;
    // Whether the first k entries of vPick hold a cycle (a mutual pair under WARP).
    bool f_prefix_violates(size_t k);
    // The index at pairLast, the cell that closed the first violation, kept for f_cycle.
    double f_last_ratio();
};

} // namespace varnexa
