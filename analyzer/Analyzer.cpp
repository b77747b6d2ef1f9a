#include "analyzer/Analyzer.h"

#include "analyzer/DetailsText.h"
#include "analyzer/ECycle.h"
#include "analyzer/ExpenditureMeasures.h"
#include "analyzer/GraphQuestions.h"
#include "analyzer/MaskPacking.h"
#include "analyzer/TargetClones.h"

#include "core/ErrorReport.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace varnexa {

namespace {

// Up to this many choices E adds the violations in order to a growing closure.
constexpr size_t kGrowingNodes = 256;

// Decides the cells of row i: out[j] is all ones when bundle (h, p) is related to budget j.
// The same IEEE operations in the same order as one cell at a time (contraction is off), so
// the vectorised copy that runs where the processor has AVX2 decides exactly the same cells.
VARNEXA_TARGET_CLONES("avx2") void f_decide_row(const double* pHold, const double* pPass, const double* pMaxHold,
                                                const double* pSlope, const int64_t* pUsable, int64_t* pOut,
                                                size_t n, double h, double p, double dTol, bool bStrict)
{
    // K is the hold level of budget line j at bundle i's pass level, in exactly this order of
    // operations.
    if (bStrict) {
        for (size_t j = 0; j < n; ++j) {
            const double dh = h - pHold[j], dp = p - pPass[j];
            const double K = pMaxHold[j] - pSlope[j] * p;
            pOut[j] = pUsable[j] & -static_cast<int64_t>(!(dh * dh + dp * dp <= dTol)) & -static_cast<int64_t>(h < K);
        }
    } else {
        for (size_t j = 0; j < n; ++j) {
            const double dh = h - pHold[j], dp = p - pPass[j];
            const double K = pMaxHold[j] - pSlope[j] * p;
            pOut[j] = pUsable[j] & -static_cast<int64_t>(!(dh * dh + dp * dp <= dTol)) & -static_cast<int64_t>(h <= K);
        }
    }
}

// Whether the relations vPick[0] to vPick[k - 1] (cells by f_cell_id) hold a cycle, or under
// WARP a mutual pair.
class PickChecker
{
public:
    PickChecker(const std::vector<std::pair<uint64_t, uint64_t>>& vRelations, size_t iNodes, bool bPairs)
        : vPick(vRelations)
        , n(iNodes)
        , bWarp(bPairs)
    {
    }

    bool f_violates(size_t k)
    {
        if (bWarp) {
            vIds.resize(k);
            for (size_t e = 0; e < k; ++e) {
                vIds[e] = vPick[e].second;
            }
            std::sort(vIds.begin(), vIds.end());
            for (uint64_t id : vIds) {
                if (std::binary_search(vIds.begin(), vIds.end(), f_cell_id(f_cell_col(id), f_cell_row(id)))) {
                    return true;
                }
            }
            return false;
        }
        graph.f_build(n, [&](auto&& emit) {
            for (size_t e = 0; e < k; ++e) {
                emit(f_cell_row(vPick[e].second), f_cell_col(vPick[e].second));
            }
        });
        return graph.f_has_cycle();
    }

private:
    const std::vector<std::pair<uint64_t, uint64_t>>& vPick;
    size_t n;
    bool bWarp;
    CompactDigraph graph;
    std::vector<uint64_t> vIds;
};

// Spreads iCount cells over buckets of equal width over their keys' range, in ascending order,
// into vOut: fnKey(k) is the k-th cell's key and fnEach(fnPlace) calls fnPlace(key, cell) for
// the cells in the same order. A stable scatter, so each bucket holds a contiguous piece of the
// sorted order, unsorted within; vBucketEnd[b] is where bucket b ends. Two linear passes, no
// comparisons.
template <typename Key, typename Each>
void f_spread_over_buckets(size_t iCount, Key&& fnKey, Each&& fnEach, std::vector<std::pair<uint64_t, uint64_t>>& vOut,
                           std::vector<size_t>& vBucketEnd)
{
    vOut.resize(iCount);
    vBucketEnd.clear();
    if (iCount == 0) {
        return;
    }
    uint64_t iMin = fnKey(0), iMax = iMin;
    for (size_t k = 1; k < iCount; ++k) {
        iMin = std::min(iMin, fnKey(k));
        iMax = std::max(iMax, fnKey(k));
    }
    const auto iBits = std::clamp(static_cast<int>(std::bit_width(iCount)) - 2, 6, 12);
    const int iShift = std::max(0, static_cast<int>(std::bit_width(iMax - iMin)) - iBits);
    vBucketEnd.assign((size_t{1} << iBits) + 1, 0);
    for (size_t k = 0; k < iCount; ++k) {
        ++vBucketEnd[((fnKey(k) - iMin) >> iShift) + 1];
    }
    for (size_t b = 1; b < vBucketEnd.size(); ++b) {
        vBucketEnd[b] += vBucketEnd[b - 1];
    }
    // vBucketEnd[b] is now where bucket b starts; filling moves it to where bucket b ends.
    fnEach([&](uint64_t iKey, uint64_t iCell) { vOut[vBucketEnd[(iKey - iMin) >> iShift]++] = {iKey, iCell}; });
    vBucketEnd.pop_back();
}

} // namespace

AnalysisResult Analyzer::f_examine(const std::vector<Selection>& vSel, const AnalysisRequest& request,
                                   std::stop_token stopToken)
{
    stop = std::move(stopToken);
    iMode = request.mode;
    dTolerance = request.dConfidence * request.dConfidence;
    vSelections = vSel;
    f_build_relation();
    AnalysisResult result = f_test_and_measure(request);
    stop = {};
    return result;
}

AnalysisResult Analyzer::f_examine_relation(size_t n, const std::vector<RelationCell>& vCells,
                                            const AnalysisRequest& request)
{
    stop = {};
    iMode = request.mode;
    pGoods = nullptr;
    vSelections.assign(n, Selection{});
    vRows.clear();
    vEdges.clear();
    graph.f_clear(n);
    graph.vCost.assign(n * n, 0.0);
    for (const RelationCell& cell : vCells) {
        const auto i = static_cast<size_t>(cell.iRow), j = static_cast<size_t>(cell.iCol);
        if (i != j && i < n && j < n) {
            graph.f_set_related(i, j);
            graph.vCost[i * n + j] = cell.dValue;
        }
    }
    graph.f_take_columns();
    graph.vNodes.assign(n, GraphNode{});
    bTransposed = false;
    bHaveLast = false;
    return f_test_and_measure(request);
}

AnalysisResult Analyzer::f_test_and_measure(const AnalysisRequest& request)
{
    AnalysisResult result;
    result.measures.iDataSize = static_cast<long long>(vSelections.size());
    const bool bCalcE = request.measures.f_has(Measure::E);
    const bool bCalcEV = request.measures.f_has(Measure::EV);
    const bool bWarp = iMode == AnalyzerMode::Warp;
    graph.bCalcEV = bCalcEV;
    graph.stop = stop;
    graph.bStopped = false;
    bStopped = stop.stop_requested();
    iViolations = 0;
    if (bStopped) {
        result.bStopped = true;
        return result;
    }
    // E takes the costs of the violations from the E+V pass instead of working them out again.
    ViolationKeys* pKeys = bCalcE && bCalcEV && !bWarp ? &keys : nullptr;
    keys.bKept = false;
    if (bWarp) {
        graph.f_test_warp();
    } else {
        graph.f_test_cycles(pKeys);
    }
    iViolations = graph.iViolations;
    if (graph.bStopped || stop.stop_requested()) {
        keys.bKept = false;
        result.bStopped = bStopped = true;
        return result;
    }
    result.measures.iViolations = iViolations;
    result.measures.dE = bCalcE ? f_calc_e() : -1.0;
    result.measures.dEV = graph.dEV;
    if (bStopped) {
        result.bStopped = true;
        return result;
    }
    // The cycle behind E: on the relation E left, before the estimate changes the pair mode.
    if (bCalcE && request.measures.f_has(Measure::ECycle)) {
        result.vECycle = f_e_cycle(*this);
    }
    // The details are made before the estimate, which changes the graph's pair mode only.
    if (request.measures.f_has(Measure::Details)) {
        result.sDetails = f_details_text(graph, bWarp);
    }
    // Exact V is bounded above by the estimate, so it takes the estimate along.
    if (request.measures.f_has(Measure::EstimatedV) || request.measures.f_has(Measure::ExactV)) {
        graph.bStopped = false;
        const int iEstimate = graph.f_estimate_v(bWarp);
        if (graph.bStopped) {
            result.bStopped = bStopped = true;
            return result;
        }
        if (request.measures.f_has(Measure::EstimatedV)) {
            result.measures.iEstimatedV = iEstimate;
        }
        if (request.measures.f_has(Measure::ExactV)) {
            result.exactV = f_exact_v(graph, bWarp, iEstimate, request.exactVBudget, stop);
            if (stop.stop_requested()) {
                result.bStopped = bStopped = true;
                return result;
            }
        }
    }
    if (request.measures.f_has(Measure::MoneyPump)) {
        result.moneyPump = f_money_pump(graph);
    }
    if (f_asks_expenditure_measures(request)) {
        // A relation given cell by cell has only its costs (its diagonal 0: no choice counts).
        const Expenditures ex = pGoods ? (request.bSymmetric ? f_symmetric_expenditures(*pGoods) : f_expenditures(*pGoods))
            : graph.vCost.empty()
            ? (request.bSymmetric ? f_symmetric_expenditures(vSelections) : f_expenditures(vSelections))
            : f_expenditures(graph.iNodes, graph.vCost);
        for (const ExpenditureMeasure& m : kExpenditureMeasures) {
            if (request.measures.f_has(m.measure) && !m.fnCompute(ex, request, stop, &result.measures)) {
                result.bStopped = bStopped = true;
                return result;
            }
        }
    }
    if (request.measures.f_has(Measure::Ccei)) {
        ccei.stop = stop;
        const double dCcei = ccei.f_calc(*this);
        ccei.stop = {};
        if (ccei.bStopped) {
            result.bStopped = bStopped = true;
            return result;
        }
        result.dCcei = dCcei;
    }
    return result;
}

std::string Analyzer::f_details() const
{
    return f_details_text(graph, iMode == AnalyzerMode::Warp);
}

size_t Analyzer::f_details_bytes() const
{
    return varnexa::f_details_bytes(graph, iMode == AnalyzerMode::Warp);
}

void Analyzer::f_prepare(const std::vector<Selection>& vSel, AnalyzerMode iAnalyzerMode, double dConfidence)
{
    iMode = iAnalyzerMode;
    dTolerance = dConfidence * dConfidence;
    vSelections = vSel;
    f_build_relation();
}

void Analyzer::f_build_relation()
{
    const size_t n = vSelections.size();
    pGoods = nullptr;
    vRows.clear();
    graph.vCost.clear();
    vEdges.clear();
    bTransposed = false;
    bHaveLast = false;
    keys.bKept = false;
    graph.vNodes.assign(n, GraphNode{});
    graph.f_clear(n);
    // The columns' values side by side, so that deciding a row is one loop the compiler can
    // vectorise (f_decide_row). The slope of budget line j, maxHold / maxPass, is the same
    // division for every bundle.
    std::vector<double>& vHold = graph.vHold;
    std::vector<double>& vPass = graph.vPass;
    std::vector<double>& vMaxHold = graph.vMaxHold;
    std::vector<double>& vMaxPass = graph.vMaxPass;
    vHold.resize(n);
    vPass.resize(n);
    vMaxHold.resize(n);
    vMaxPass.resize(n);
    vSlope.resize(n);
    vUsable.resize(n);
    vRelatedRow.assign(graph.iWords * 64, 0); // f_decide_row fills the first n
    for (size_t j = 0; j < n; ++j) {
        const Selection& sj = vSelections[j];
        vHold[j] = sj.hold;
        vPass[j] = sj.pass;
        vMaxHold[j] = sj.maxHold;
        vMaxPass[j] = sj.maxPass;
        vSlope[j] = sj.maxHold / sj.maxPass;
        vUsable[j] = sj.maxPass != 0.0 ? -1 : 0;
    }
    const bool bStrict = iMode == AnalyzerMode::Garp;
    const size_t iWords = graph.iWords;
    for (size_t i = 0; i < n; ++i) {
        int64_t* pRelated = vRelatedRow.data();
        f_decide_row(vHold.data(), vPass.data(), vMaxHold.data(), vSlope.data(), vUsable.data(), pRelated, n,
                     vHold[i], vPass[i], dTolerance, bStrict);
        pRelated[i] = 0; // no choice is related to itself
        f_pack_masks(pRelated, iWords, graph.vRowBits.data() + i * iWords);
    }
    graph.f_take_columns();
}

double Analyzer::f_calc_e()
{
    bHaveLast = false;
    if (iViolations == 0) {
        return 1.0;
    }
    // The literal procedure removes relations costliest first (ties: the later in row-major order
    // first) until the test passes. Equivalently, in that order ascending, E is the cost of the
    // relation that completes the first violation, and exactly the relations before it are kept.
    // Only relations that are violations in the full relation (inside a component; in a mutual
    // pair under WARP) can complete one, and the first violation usually comes early: so only the
    // cheapest of them are gathered (a histogram of their costs says how many lie below a
    // threshold, raised fourfold until they hold a violation), ordered, and bisected.
    const size_t n = graph.iNodes;
    const bool bWarp = iMode == AnalyzerMode::Warp;
    const auto iAll = static_cast<size_t>(iViolations);
    constexpr size_t kDirect = 4096;
    constexpr int kShift = 44; // a bucket: the sign, the exponent and 8 bits of the fraction
    // (cost key, f_cell_id): unique. Kept between users where it stays small.
    std::vector<std::pair<uint64_t, uint64_t>> vPickLarge;
    std::vector<std::pair<uint64_t, uint64_t>>& vPick = n <= kGrowingNodes ? vPickKept : vPickLarge;
    // Every violation with its cost key, the keys from the E+V pass when it kept them.
    auto f_each_violation = [&](auto&& fnVisit) {
        if (keys.bKept) {
            size_t k = 0;
            graph.f_for_each_violation(bWarp, vMask, [&](size_t i, size_t j) { fnVisit(i, j, keys.vKeys[k++]); });
            return;
        }
        graph.f_for_each_violation(bWarp, vMask,
                                   [&](size_t i, size_t j) { fnVisit(i, j, f_cost_key(graph.f_cost(i, j))); });
    };
    // iCount: how many will be gathered. Room for exactly those, the old room given back first:
    // a tangled user's candidates are most of its memory, and growing by doubling would double it.
    auto f_collect = [&](bool bAll, uint64_t iBucketLast, size_t iCount) {
        vPick.clear();
        if (vPick.capacity() < iCount) {
            std::vector<std::pair<uint64_t, uint64_t>>().swap(vPick);
            vPick.reserve(iCount);
        }
        f_each_violation([&](size_t i, size_t j, uint64_t iKey) {
            if (bAll || (iKey >> kShift) <= iBucketLast) {
                vPick.emplace_back(iKey, f_cell_id(i, j));
            }
        });
    };
    if (n <= kGrowingNodes) {
        // Few choices: the violations in ascending order, each added to a growing graph until one
        // completes a violation. Usually only the cheapest few are needed, so they are spread over
        // buckets of their cost keys (linear passes, no comparisons) and only the buckets reached
        // are sorted, each a few cells, one at a time.
        if (keys.bKept) {
            f_spread_over_buckets(
                keys.iCount, [&](size_t k) { return keys.vKeys[k]; },
                [&](auto&& fnPlace) {
                    size_t k = 0;
                    graph.f_for_each_violation(bWarp, vMask, [&](size_t i, size_t j) {
                        fnPlace(keys.vKeys[k++], f_cell_id(i, j));
                    });
                },
                vPickSorted, vBucketEnd);
        } else {
            f_collect(true, 0, iAll);
            f_spread_over_buckets(
                vPick.size(), [&](size_t k) { return vPick[k].first; },
                [&](auto&& fnPlace) {
                    for (const auto& pick : vPick) {
                        fnPlace(pick.first, pick.second);
                    }
                },
                vPickSorted, vBucketEnd);
        }
        growing.f_reset(n);
        for (size_t b = 0, iDone = 0; b < vBucketEnd.size(); iDone = vBucketEnd[b++]) {
            const auto itBegin = vPickSorted.begin() + static_cast<std::ptrdiff_t>(iDone);
            const auto itEnd = vPickSorted.begin() + static_cast<std::ptrdiff_t>(vBucketEnd[b]);
            std::sort(itBegin, itEnd);
            for (auto it = itBegin; it != itEnd; ++it) {
                const size_t i = f_cell_row(it->second), j = f_cell_col(it->second);
                if (bWarp ? growing.f_add_closes_pair(i, j) : growing.f_add_closes_cycle(i, j)) {
                    pairLast = *it;
                    bHaveLast = true;
                    return graph.f_cost(i, j);
                }
            }
        }
        // All of them together violate, so the loop cannot end here; kept for safety.
        pairLast = *std::max_element(vPickSorted.begin(), vPickSorted.end());
        bHaveLast = true;
        return graph.f_cost(f_cell_row(pairLast.second), f_cell_col(pairLast.second));
    }
    PickChecker checker(vPick, n, bWarp);
    if (iAll <= kDirect) {
        f_collect(true, 0, iAll);
    } else {
        vBuckets.assign(size_t{1} << (64 - kShift), 0);
        f_each_violation([&](size_t, size_t, uint64_t iKey) { ++vBuckets[iKey >> kShift]; });
        size_t iTarget = kDirect, iCum = 0, b = 0;
        for (;;) {
            if (stop.stop_requested()) {
                bStopped = true;
                return -1.0;
            }
            while (iCum < iTarget && b < vBuckets.size()) {
                iCum += vBuckets[b++];
            }
            if (iCum >= iAll) {
                f_collect(true, 0, iAll); // all of them violate
                break;
            }
            f_collect(false, b - 1, iCum);
            if (checker.f_violates(vPick.size())) {
                break;
            }
            iTarget *= 4;
        }
    }
    std::sort(vPick.begin(), vPick.end());
    // All of them violate; none does not.
    const size_t hi = f_first_holding(1, vPick.size(), [&](size_t k) {
        if (stop.stop_requested()) {
            bStopped = true;
            return true;
        }
        return checker.f_violates(k);
    });
    if (bStopped) {
        return -1.0;
    }
    pairLast = vPick[hi - 1];
    bHaveLast = true;
    return graph.f_cost(f_cell_row(pairLast.second), f_cell_col(pairLast.second));
}

std::optional<std::pair<size_t, size_t>> Analyzer::f_last_removed() const
{
    if (!bHaveLast || bTransposed) {
        return std::nullopt;
    }
    return std::pair(f_cell_row(pairLast.second), f_cell_col(pairLast.second));
}

void Analyzer::f_fill_cells()
{
    const size_t n = graph.iNodes;
    vRows.assign(n, std::vector<RelationCell>(n));
    vEdges.clear();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // After f_transpose cell(i, j) is the untransposed cell(j, i).
            const size_t r = bTransposed ? j : i, c = bTransposed ? i : j;
            RelationCell& cell = vRows[i][j];
            cell = {graph.f_related(i, j), 0.0, static_cast<int>(r), static_cast<int>(c)};
            if (cell.bRelated) {
                cell.dValue = graph.f_cost(r, c);
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            const RelationCell& cell = bTransposed ? vRows[j][i] : vRows[i][j];
            if (cell.bRelated
                && (!bHaveLast || std::pair(f_cost_key(cell.dValue), f_cell_id(i, j)) < pairLast)) {
                vEdges.push_back(cell);
            }
        }
    }
}

void Analyzer::f_transpose()
{
    std::swap(graph.vRowBits, graph.vColBits);
    bTransposed = !bTransposed;
    const size_t n = vRows.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            std::swap(vRows[i][j], vRows[j][i]);
        }
    }
}

std::vector<int> Analyzer::f_get_reachables_to_sel(int iSelIdx)
{
    vReachables.clear();
    auto& vNodes = graph.vNodes;
    const size_t n = vNodes.size();
    if (vNodes.empty() || static_cast<unsigned>(iSelIdx) >= n) {
        f_report_error("Analyzer::f_get_reachables_to_sel Error\r\nInvalid iSelIdx");
        return {};
    }
    for (GraphNode& node : vNodes) {
        node.f_reset();
    }
    const size_t iWords = graph.iWords;
    std::vector<uint64_t> vSeen(iWords, 0);
    const auto iStart = static_cast<size_t>(iSelIdx);
    f_depth_first(
        iStart,
        [&](size_t v, size_t) {
            vNodes[v].iState = 1;
            vSeen[v / 64] |= uint64_t{1} << (v % 64);
            if (v != iStart) {
                vReachables.push_back(static_cast<int>(v));
            }
        },
        [&](size_t v, size_t& j) {
            return f_next_unvisited(graph.vRowBits.data() + v * iWords, vSeen.data(), iWords, n, j);
        },
        [&](size_t v) { vNodes[v].iState = 2; });
    return vReachables;
}

} // namespace varnexa
