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
VARNEXA_TARGET_CLONES("avx2") void f_decide_ratio_row(const double* pHold, const double* pPass, const double* pMaxHold,
                                                      const double* pMaxPass, const double* pOwn,
                                                      const int64_t* pUsable, int64_t* pOut, size_t n, double h,
                                                      double p, double dTol)
{
    for (size_t j = 0; j < n; ++j) {
        const double dh = h - pHold[j], dp = p - pPass[j];
        const double dRatio = (p / pMaxPass[j] + h / pMaxHold[j]) / pOwn[j];
        pOut[j] = pUsable[j] & -static_cast<int64_t>(!(dh * dh + dp * dp <= dTol)) & -static_cast<int64_t>(dRatio < 1.0);
    }
}

} // namespace

double CceiCalculator::f_calc(const Analyzer& analyzer)
{
    pWiderKeys = nullptr;
    if (const GoodsChoices* pGoods = analyzer.f_goods()) {
        return f_calc_goods(*pGoods, analyzer.f_graph(), analyzer.f_mode(), analyzer.f_tolerance());
    }
    // The expenditure relation decided the cells below 1 already, with this arithmetic.
    const ExpenditureRelation* pExpenditure = analyzer.f_expenditure();
    const bool bCells = pExpenditure && pExpenditure->bBelowOne;
    // At efficiency 1 the cells below 1 are strict steps of the relation tested, so every cycle
    // of them lies inside one of its kept components (a mutual pair of it under WARP).
    const bool bWider = bCells && pExpenditure->dEfficiency == 1.0;
    const ViolationKeys& keys = analyzer.f_violation_keys();
    pWiderKeys = bWider && keys.bKept && analyzer.f_mode() != AnalyzerMode::Warp ? &keys : nullptr;
    return f_calc_tolerance(analyzer.f_choices(), analyzer.f_mode(), analyzer.f_tolerance(),
                            bCells ? &pExpenditure->f_below_one() : nullptr, bWider ? &analyzer.f_graph() : nullptr);
}

double CceiCalculator::f_calc(const std::vector<Selection>& vSel, AnalyzerMode iMode, double dConfidence)
{
    pWiderKeys = nullptr;
    return f_calc_tolerance(vSel, iMode, dConfidence * dConfidence);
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
    compact.f_build(graph.iNodes, [&](auto&& emit) {
        for (size_t e = 0; e < k; ++e) {
            emit(f_cell_row(vPick[e].second), f_cell_col(vPick[e].second));
        }
    });
    return compact.f_has_cycle();
}

double CceiCalculator::f_calc_tolerance(const std::vector<Selection>& vSel, AnalyzerMode iMode, double dTolerance,
                                        const std::vector<uint64_t>* pBelowOne, const RelationGraph* pWider)
{
    bStopped = false;
    bHaveLast = false;
    bWarp = iMode == AnalyzerMode::Warp;
    const size_t n = vSel.size();
    graph.vCost.clear();
    graph.bCalcEV = false;
    graph.f_clear(n);
    graph.vHold.resize(n);
    graph.vPass.resize(n);
    graph.vMaxHold.resize(n);
    graph.vMaxPass.resize(n);
    for (size_t j = 0; j < n; ++j) {
        graph.vHold[j] = vSel[j].hold;
        graph.vPass[j] = vSel[j].pass;
        graph.vMaxHold[j] = vSel[j].maxHold;
        graph.vMaxPass[j] = vSel[j].maxPass;
    }
    vOwn.resize(n);
    for (size_t j = 0; j < n; ++j) {
        vOwn[j] = graph.f_cost(j, j);
    }
    vUsable.resize(n);
    for (size_t j = 0; j < n; ++j) {
        vUsable[j] = vSel[j].maxPass != 0.0 ? -1 : 0;
    }
    if (pBelowOne) {
        std::copy(pBelowOne->begin(), pBelowOne->end(), graph.vRowBits.begin());
        return f_calc_on_bits(n, pWider);
    }
    // Only cells below 1 can matter: the index is at most 1, and a cell of ratio 1 or more is
    // related only at e >= 1. The comparison is false for a ratio that is not a number.
    vMasks.assign(graph.iWords * 64, 0); // f_decide_ratio_row fills the first n
    for (size_t i = 0; i < n; ++i) {
        f_decide_ratio_row(graph.vHold.data(), graph.vPass.data(), graph.vMaxHold.data(), graph.vMaxPass.data(),
                           vOwn.data(), vUsable.data(), vMasks.data(), n, vSel[i].hold, vSel[i].pass, dTolerance);
        vMasks[i] = 0; // no choice is related to itself
        f_pack_masks(vMasks.data(), graph.iWords, graph.vRowBits.data() + i * graph.iWords);
    }
    return f_calc_on_bits(n);
}

double CceiCalculator::f_calc_on_bits(size_t n, const RelationGraph* pWider)
{
    vPick.clear();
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
        graph.f_take_columns();
        graph.stop = stop;
        graph.bStopped = false;
        if (bWarp) {
            graph.f_test_warp();
        } else {
            graph.vNodes.assign(n, GraphNode{});
            graph.f_test_cycles(nullptr);
        }
        if (graph.bStopped || stop.stop_requested()) {
            bStopped = true;
            return -1.0;
        }
        if (graph.iViolations == 0) {
            return 1.0;
        }
        // Only cells inside a component (in a mutual pair under WARP) can complete a violation.
        graph.f_for_each_violation(bWarp, vMask, [&](size_t i, size_t j) {
            vPick.emplace_back(f_cost_key(f_ratio(i, j)), f_cell_id(i, j));
        });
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
                bStopped = true;
                return -1.0;
            }
            std::nth_element(vPick.begin(), vPick.begin() + static_cast<std::ptrdiff_t>(k - 1), vPick.end());
            if (k == vPick.size() || f_prefix_violates(k)) {
                break;
            }
            k = std::min(k * 4, vPick.size());
        }
        std::sort(vPick.begin(), vPick.begin() + static_cast<std::ptrdiff_t>(k));
        const size_t hi = f_first_holding(1, k, [&](size_t m) {
            if (stop.stop_requested()) {
                bStopped = true;
                return true;
            }
            return f_prefix_violates(m);
        });
        if (bStopped) {
            return -1.0;
        }
        pairLast = vPick[hi - 1];
    }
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
    return f_cycle_through(graph.iNodes, f_cell_row(pairLast.second), f_cell_col(pairLast.second),
                           [&](size_t a, size_t b) {
                               return graph.f_related(a, b)
                                      && std::pair(f_cost_key(f_ratio(a, b)), f_cell_id(a, b)) < pairLast;
                           });
}

} // namespace varnexa
