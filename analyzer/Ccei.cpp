#include "analyzer/Ccei.h"

#include "analyzer/Analyzer.h"
#include "analyzer/MaskPacking.h"
#include "analyzer/TargetClones.h"

#include <algorithm>
#include <functional>

namespace varnexa {

namespace {

// Up to this many choices the violations are added cheapest first to a growing closure; above,
// a prefix of them is tested by bisection, as E does.
constexpr size_t kGrowingNodes = 256;
// Above kGrowingNodes, the cheapest this many violations are tried first, four times as many
// each time they hold no violation, so that a tangled user never sorts all of its cells.
constexpr size_t kFirstPrefix = 4096;

// Decides the cells of row i: out[j] is all ones when bundle (h, p), whose distance from bundle j
// is above the tolerance, costs less at budget j than bundle j did (a ratio below 1). The same
// IEEE operations in the same order as f_cost(i, j) / f_cost(j, j), so the vectorised copy
// decides exactly the cells a cell-by-cell loop would.
VARNEXA_TARGET_CLONES("avx2")
void f_decide_ratio_row(const double* pHold, const double* pPass, const double* pMaxHold, const double* pMaxPass,
                        const double* pOwn, const int64_t* pUsable, int64_t* pOut, size_t n, double h, double p,
                        double dTol)
{
    for (size_t j = 0; j < n; ++j) {
        const double dh = h - pHold[j], dp = p - pPass[j];
        const double dRatio = (p / pMaxPass[j] + h / pMaxHold[j]) / pOwn[j];
        pOut[j] =
            pUsable[j] & -static_cast<int64_t>(!(dh * dh + dp * dp <= dTol)) & -static_cast<int64_t>(dRatio < 1.0);
    }
}

} // namespace

// Why E's value is the index under f_ccei_from_e's conditions. Write R for E's relation (cell
// (i, j) when bundle i lies on or below line j: h_i <= K, strictly under GARP, with
// K = maxHold_j - (maxHold_j / maxPass_j) * p_i as f_decide_row computes it) and G for the
// index's cells below 1 (ratio c_ij = cost_ij / own_j < 1, cost_ij = p_i / maxPass_j +
// h_i / maxHold_j); both leave out a choice with itself and two bundles at the confidence
// distance or closer, by the same operations. E's cell c* = (r, s) is the first, in the ascending
// order (cost key, row-major), that completes a violation of R; the index is the ratio of the
// first that completes one of G in the order (ratio key, row-major), clamped at 0. When the cells
// of R and of G up to c* in these orders are the same cells in the same order, both searches stop
// at c*, and with own_s = 1 exactly its ratio is cost / 1, its cost: E.
//
// Columns with own_j == 1 exactly: there c_ij is cost_ij bit for bit. A cell of R up to c* costs
// at most E < 1 - 2^-30, so it is in G, at the same place. A cell of G costing at most E is in R:
// every number is in [2^-400, 2^400] (bundles may be 0), so each operation rounds with a relative
// error of at most u = 2^-53 or, below the normal range, an absolute one of at most e = 2^-1074.
// For a = p / maxPass and b = h / maxHold (exact), the computed cost < 1 - 2^-30 gives
// a + b <= (cost + 3e) / (1 - u)^2 < 1 - 2^-31, so h < H - T - 2^-31 H with H = maxHold_j and
// T = a H < H. The computed product of the slope and p is at most T (1 + u)^2 + e <= T + 3uH + e,
// below H, so the computed K is at least H - T - 4uH - 2e, and K - h > H (2^-31 - 2^-51) - 2^-1073,
// which is positive for H >= 2^-400: h < K, related under every mode.
//
// Other columns are few for choices on their lines; each of their cells is checked: whether it is
// in R at or before c* must equal whether it is in G at or before c* (by its own ratio).
std::optional<double> f_ccei_from_e(const Analyzer& analyzer)
{
    const std::optional<std::pair<size_t, size_t>> last = analyzer.f_last_removed();
    const RelationGraph& graph = analyzer.f_graph();
    // A relation of given costs (the general form, or given cell by cell) has no budget lines.
    if (!graph.f_costs().empty() || !last) {
        return std::nullopt;
    }
    const std::vector<Selection>& vSel = analyzer.f_choices();
    const size_t n = vSel.size();
    const double dE = graph.f_cost(last->first, last->second);
    if (!(dE < 1.0 - 0x1p-30) || graph.f_cost(last->second, last->second) != 1.0) {
        return std::nullopt;
    }
    auto f_within = [](double d, double dLow) { return d >= dLow && d <= 0x1p400; };
    std::vector<size_t> vChecked; // the columns whose own bundle does not cost exactly 1
    for (size_t j = 0; j < n; ++j) {
        const Selection& sel = vSel[j];
        if (!f_within(sel.maxHold, 0x1p-400) || !f_within(sel.maxPass, 0x1p-400) || !f_within(sel.hold, 0.0)
            || !f_within(sel.pass, 0.0)) {
            return std::nullopt;
        }
        if (graph.f_cost(j, j) != 1.0) {
            vChecked.push_back(j);
        }
    }
    if (vChecked.size() > n / 8 + 1) {
        return std::nullopt; // not choices on their lines: the search costs no more than the checks
    }
    const std::pair<uint64_t, uint64_t> pairLast{f_cost_key(dE), f_cell_id(last->first, last->second)};
    const double dTolerance = analyzer.f_tolerance();
    for (size_t j : vChecked) {
        const double dOwn = graph.f_cost(j, j);
        for (size_t i = 0; i < n; ++i) {
            if (i == j) {
                continue;
            }
            const double dCost = graph.f_cost(i, j);
            const double dRatio = dCost / dOwn;
            const double dh = vSel[i].hold - vSel[j].hold, dp = vSel[i].pass - vSel[j].pass;
            const bool bInG = !(dh * dh + dp * dp <= dTolerance) && dRatio < 1.0;
            const bool bBeforeInR = graph.f_related(i, j) && std::pair(f_cost_key(dCost), f_cell_id(i, j)) <= pairLast;
            const bool bBeforeInG = bInG && std::pair(f_cost_key(dRatio), f_cell_id(i, j)) <= pairLast;
            if (bBeforeInR != bBeforeInG) {
                return std::nullopt;
            }
        }
    }
    return dE > 0.0 ? dE : 0.0;
}

std::optional<double> CceiCalculator::f_calc(const Analyzer& analyzer, std::stop_token stop)
{
    pWiderKeys = nullptr;
    if (const GoodsChoices* pGoods = analyzer.f_goods()) {
        return f_calc_goods(*pGoods, analyzer.f_graph(), analyzer.f_mode(), analyzer.f_tolerance(), stop);
    }
    // The expenditure relation decided the cells below 1 already, with this arithmetic.
    const ExpenditureRelation* pExpenditure = analyzer.f_expenditure();
    const bool bCells = pExpenditure && pExpenditure->bBelowOne;
    // At efficiency 1 the cells below 1 are strict steps of the relation tested, so every cycle
    // of them lies inside one of its kept components (a mutual pair of it under WARP).
    const bool bWider = bCells && pExpenditure->dEfficiency == 1.0;
    const ViolationKeys& keys = analyzer.f_violation_keys();
    pWiderKeys = bWider && keys.bKept && analyzer.f_mode() != AnalyzerMode::Warp ? &keys : nullptr;
    if (bWider && analyzer.f_graph().f_violations() == 0) {
        // A cycle (mutual pair) of strict steps between different bundles is a violation as the
        // relation counts them, so with none counted the cells below 1 hold none: the index is 1.
        bHaveLast = false;
        return 1.0;
    }
    // The relation's own costs f_cost(j, j), the same operations on the same choices.
    const std::vector<double>* pOwn = bCells && analyzer.f_graph().f_own().size() == analyzer.f_choices().size()
        ? &analyzer.f_graph().f_own()
        : nullptr;
    return f_calc_tolerance(analyzer.f_choices(), analyzer.f_mode(), analyzer.f_tolerance(), stop,
                            bCells ? &pExpenditure->f_below_one() : nullptr, bWider ? &analyzer.f_graph() : nullptr,
                            pOwn);
}

double CceiCalculator::f_calc(const std::vector<Selection>& vSel, AnalyzerMode iMode, double dConfidence)
{
    pWiderKeys = nullptr;
    // Without a stop request it always comes to a value.
    return f_calc_tolerance(vSel, iMode, dConfidence * dConfidence, {}).value_or(-1.0);
}

bool CceiCalculator::f_prefix_violates(size_t k)
{
    if (bWarp) {
        vIds.resize(k);
        for (size_t e = 0; e < k; ++e) {
            vIds[e] = vPick[e].second;
        }
        std::sort(vIds.begin(), vIds.end());
        return std::any_of(vIds.begin(), vIds.end(), [&](uint64_t id) {
            return std::binary_search(vIds.begin(), vIds.end(), f_cell_id(f_cell_col(id), f_cell_row(id)));
        });
    }
    compact.f_build(graph.f_nodes(), [&](auto&& emit) {
        for (size_t e = 0; e < k; ++e) {
            emit(f_cell_row(vPick[e].second), f_cell_col(vPick[e].second));
        }
    });
    return compact.f_has_cycle();
}

std::optional<double> CceiCalculator::f_calc_tolerance(const std::vector<Selection>& vSel, AnalyzerMode iMode,
                                                       double dTolerance, const std::stop_token& stop,
                                                       const std::vector<uint64_t>* pBelowOne,
                                                       const RelationGraph* pWider, const std::vector<double>* pOwn)
{
    bHaveLast = false;
    bWarp = iMode == AnalyzerMode::Warp;
    const size_t n = vSel.size();
    if (pOwn) {
        vOwn = *pOwn;
    } else {
        vOwn.resize(n);
        for (size_t j = 0; j < n; ++j) {
            const Selection& sj = vSel[j];
            vOwn[j] = RelationGraph::f_line_cost(sj.hold, sj.pass, sj.maxHold, sj.maxPass);
        }
    }
    const size_t iWords = RelationGraph::f_words_for(n);
    if (pBelowOne) {
        graph.f_build_from_lines(
            vSel, false, [&](size_t i, uint64_t* pRow) { std::copy_n(pBelowOne->data() + i * iWords, iWords, pRow); });
        return f_calc_on_bits(n, stop, pWider);
    }
    vUsable.resize(n);
    for (size_t j = 0; j < n; ++j) {
        vUsable[j] = vSel[j].maxPass != 0.0 ? -1 : 0;
    }
    // Only cells below 1 can matter: the index is at most 1, and a cell of ratio 1 or more is
    // related only at e >= 1. The comparison is false for a ratio that is not a number.
    vMasks.assign(iWords * 64, 0); // f_decide_ratio_row fills the first n
    graph.f_build_from_lines(vSel, false, [&](size_t i, uint64_t* pRow) {
        f_decide_ratio_row(graph.f_hold().data(), graph.f_pass().data(), graph.f_max_hold().data(),
                           graph.f_max_pass().data(), vOwn.data(), vUsable.data(), vMasks.data(), n, vSel[i].hold,
                           vSel[i].pass, dTolerance);
        vMasks[i] = 0; // no choice is related to itself
        f_pack_masks(vMasks.data(), iWords, pRow);
    });
    return f_calc_on_bits(n, stop);
}

std::optional<double> CceiCalculator::f_calc_on_bits(size_t n, const std::stop_token& stop, const RelationGraph* pWider)
{
    vPick.clear();
    if (pWider && n <= kGrowingNodes && pWiderKeys) {
        // The wider relation's cells spread by their kept keys as they are, and those not below 1
        // passed over by the walk: the order of the others, and so the first to close a cycle,
        // is the same as theirs alone, without gathering them first.
        size_t k = 0;
        f_spread_over_buckets(
            pWiderKeys->iCount, [&](size_t m) { return pWiderKeys->vKeys[m]; },
            [&](auto&& fnPlace) {
                pWider->f_for_each_violation(
                    bWarp, vMask, [&](size_t i, size_t j) { fnPlace(pWiderKeys->vKeys[k++], f_cell_id(i, j)); });
            },
            vPickSorted, vBucketEnd);
        growing.f_reset(n);
        const auto* pFirst = f_first_closing(vPickSorted, vBucketEnd, [&](size_t i, size_t j) {
            return graph.f_related(i, j) && growing.f_add_closes_cycle(i, j);
        });
        if (pFirst == nullptr) {
            return 1.0;
        }
        pairLast = *pFirst;
        return f_last_ratio();
    }
    if (pWider && n <= kGrowingNodes) {
        // Every cycle (mutual pair) of these cells lies inside one of the wider relation's, so
        // its cells there are enough candidates: the walk below meets the same first cycle.
        // The ratios' keys from the wider relation's E+V pass where it kept them, in this order.
        size_t k = 0;
        pWider->f_for_each_violation(bWarp, vMask, [&](size_t i, size_t j) {
            const uint64_t iKey = pWiderKeys ? pWiderKeys->vKeys[k++] : 0;
            if (graph.f_related(i, j)) {
                vPick.emplace_back(pWiderKeys ? iKey : f_cost_key(f_ratio(i, j)), f_cell_id(i, j));
            }
        });
        if (vPick.empty()) {
            return 1.0;
        }
    } else {
        bool bTested = true;
        if (bWarp) {
            graph.f_test_warp();
        } else {
            bTested = graph.f_test_cycles(nullptr, false, stop);
        }
        if (!bTested || stop.stop_requested()) {
            return std::nullopt;
        }
        if (graph.f_violations() == 0) {
            return 1.0;
        }
        // Only cells inside a component (in a mutual pair under WARP) can complete a violation.
        graph.f_for_each_violation(
            bWarp, vMask, [&](size_t i, size_t j) { vPick.emplace_back(f_cost_key(f_ratio(i, j)), f_cell_id(i, j)); });
    }
    if (n <= kGrowingNodes) {
        // Cheapest first: a tangled user closes a cycle after a few of its cells, so they are
        // spread over buckets of their keys (linear passes) and only the buckets reached are
        // sorted, one at a time, as E does.
        f_spread_pairs_over_buckets(vPick, vPickSorted, vBucketEnd);
        growing.f_reset(n);
        const auto* pFirst = f_first_closing(vPickSorted, vBucketEnd, [&](size_t i, size_t j) {
            return bWarp ? growing.f_add_closes_pair(i, j) : growing.f_add_closes_cycle(i, j);
        });
        const bool bClosed = pFirst != nullptr;
        if (bClosed) {
            pairLast = *pFirst;
        }
        // Without the wider relation all of them together violate, so the loop always closes
        // one; with it they may hold no cycle, and the index is 1.
        if (!bClosed) {
            if (pWider) {
                return 1.0;
            }
            pairLast = *std::max_element(vPick.begin(), vPick.end());
        }
    } else {
        size_t k = std::min(kFirstPrefix, vPick.size());
        for (;;) {
            if (stop.stop_requested()) {
                return std::nullopt;
            }
            std::nth_element(vPick.begin(), vPick.begin() + static_cast<std::ptrdiff_t>(k - 1), vPick.end());
            if (k == vPick.size() || f_prefix_violates(k)) {
                break;
            }
            k = std::min(k * 4, vPick.size());
        }
        std::sort(vPick.begin(), vPick.begin() + static_cast<std::ptrdiff_t>(k));
        bool bStopped = false;
        const size_t hi = f_first_holding(1, k, [&](size_t m) {
            if (stop.stop_requested()) {
                bStopped = true;
                return true;
            }
            return f_prefix_violates(m);
        });
        if (bStopped) {
            return std::nullopt;
        }
        pairLast = vPick[hi - 1];
    }
    return f_last_ratio();
}

double CceiCalculator::f_last_ratio()
{
    bHaveLast = true;
    // Below 1 by the cells' choice; a cycle already at e = 0 (only with negative limits) gives 0.
    const double dRatio = f_ratio(f_cell_row(pairLast.second), f_cell_col(pairLast.second));
    return dRatio > 0.0 ? dRatio : 0.0;
}

std::vector<int> CceiCalculator::f_cycle() const
{
    if (!bHaveLast) {
        return {};
    }
    return f_cycle_through(
        graph.f_nodes(), f_cell_row(pairLast.second), f_cell_col(pairLast.second), [&](size_t a, size_t b) {
            return graph.f_related(a, b) && std::pair(f_cost_key(f_ratio(a, b)), f_cell_id(a, b)) < pairLast;
        });
}

} // namespace varnexa
