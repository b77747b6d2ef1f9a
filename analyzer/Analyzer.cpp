#include "analyzer/Analyzer.h"

#include "analyzer/GraphQuestions.h"

#include "core/ErrorReport.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

// ThreadSanitizer cannot run the load-time choice between the clones (it resolves before the
// sanitizer's runtime is up), so its builds keep the one portable copy.
#if defined(VARNEXA_NO_CLONES)
#define VARNEXA_VECTOR_CLONES
#else
#define VARNEXA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace varnexa {

namespace {

// Cycle and mutual-pair checks on a prefix of a list of relations, with buffers kept across the
// checks of one bisection.
class PrefixChecker
{
public:
    PrefixChecker(const std::vector<RelationCell>& vRelations, const std::vector<std::pair<uint64_t, uint32_t>>& vOrder,
                  size_t iNodes)
        : vEdges(vRelations)
        , vPick(vOrder)
        , n(iNodes)
    {
    }

    // Whether the first iCount picked relations contain a cycle.
    bool f_has_cycle(size_t iCount)
    {
        graph.f_build(n, [&](auto&& emit) {
            for (size_t k = 0; k < iCount; ++k) {
                const RelationCell& e = vEdges[vPick[k].second];
                emit(static_cast<size_t>(e.iRow), static_cast<size_t>(e.iCol));
            }
        });
        return graph.f_has_cycle();
    }

    // Whether the first iCount picked relations contain both directions of some pair.
    bool f_has_mutual_pair(size_t iCount)
    {
        vPresent.assign(n * n, 0);
        for (size_t k = 0; k < iCount; ++k) {
            const RelationCell& e = vEdges[vPick[k].second];
            vPresent[static_cast<size_t>(e.iRow) * n + static_cast<size_t>(e.iCol)] = 1;
        }
        return varnexa::f_has_mutual_pair(n, [&](size_t a, size_t b) { return vPresent[a * n + b] != 0; });
    }

private:
    const std::vector<RelationCell>& vEdges;
    const std::vector<std::pair<uint64_t, uint32_t>>& vPick;
    size_t n;
    CompactDigraph graph;
    std::vector<char> vPresent;
};

// Decides the cells of row i: out[j] is all ones when bundle (h, p) is related to budget j.
// The same IEEE operations in the same order as one cell at a time (contraction is off), so
// the vectorised copy that runs where the processor has AVX2 decides exactly the same cells.
VARNEXA_VECTOR_CLONES void f_decide_row(const double* pHold, const double* pPass,
                                                                     const double* pMaxHold, const double* pSlope,
                                                                     const int64_t* pUsable, int64_t* pOut, size_t n,
                                                                     double h, double p, double dTol, bool bStrict)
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

} // namespace

void Analyzer::f_analyze(const std::vector<Selection>& vSel, AnalyzerMode iAnalyzerMode, double dConfidence,
                         bool bCalcE, bool bCalcEVIndex)
{
    bCalcEV = bCalcEVIndex;
    dTolerance = dConfidence * dConfidence;
    iMode = iAnalyzerMode;
    vSelections = vSel;
    f_build_relation();
    if (iMode == MODE_WARP) {
        graph.f_test_warp();
    } else {
        graph.f_test_cycles();
    }
    iViolations = graph.iViolations;
    dE = bCalcE ? f_calc_e() : -1.0;
}

int Analyzer::f_get_estimated_v()
{
    return graph.f_estimate_v(iMode == MODE_WARP);
}

std::string Analyzer::f_get_details() const
{
    return graph.sDetails;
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
    graph.bCalcEV = bCalcEV;
    const size_t n = vSelections.size();
    graph.vRows.resize(n); // rows keep their memory from the last user
    graph.vNodes.assign(n, GraphNode{});
    vEdges.clear();
    // The columns' values side by side, so that deciding a row is one loop the compiler can
    // vectorise (f_decide_row). The slope of budget line j, maxHold / maxPass, is the same
    // division for every bundle.
    vHold.resize(n);
    vPass.resize(n);
    vMaxHold.resize(n);
    vSlope.resize(n);
    vUsable.resize(n);
    vRelatedRow.resize(n);
    for (size_t j = 0; j < n; ++j) {
        const Selection& sj = vSelections[j];
        vHold[j] = sj.hold;
        vPass[j] = sj.pass;
        vMaxHold[j] = sj.maxHold;
        vSlope[j] = sj.maxHold / sj.maxPass;
        vUsable[j] = sj.maxPass != 0.0 ? -1 : 0;
    }
    const bool bStrict = iMode == MODE_GARP;
    for (size_t i = 0; i < n; ++i) {
        const double h = vHold[i];
        const double p = vPass[i];
        int64_t* pRelated = vRelatedRow.data();
        f_decide_row(vHold.data(), vPass.data(), vMaxHold.data(), vSlope.data(), vUsable.data(), pRelated, n, h, p,
                     dTolerance, bStrict);
        pRelated[i] = 0; // no choice is related to itself
        std::vector<RelationCell>& row = graph.vRows[i];
        row.resize(n);
        for (size_t j = 0; j < n; ++j) {
            row[j] = {pRelated[j] != 0, 0.0, static_cast<int>(i), static_cast<int>(j)};
        }
        for (size_t j = 0; j < n; ++j) {
            if (pRelated[j]) {
                row[j].dValue = p / vSelections[j].maxPass + h / vMaxHold[j];
                vEdges.push_back(row[j]);
            }
        }
    }
}

double Analyzer::f_calc_e()
{
    if (iViolations == 0) {
        return 1.0;
    }
    // The literal procedure removes relations costliest first (ties: the later in row-major order
    // first) until the test passes. Equivalently, in that order ascending, E is the cost of the
    // relation that completes the first violation, and exactly the relations before it are kept.
    // Only relations that are violations in the full relation (inside a component; in a mutual
    // pair under WARP) can complete one, so only those are ordered, and bisection finds the
    // shortest violating prefix among them: O(V log V + log V * (n + V)) for V violations.
    const size_t n = vSelections.size();
    const bool bWarp = iMode == MODE_WARP;
    std::vector<std::pair<uint64_t, uint32_t>> vPick; // (cost key, row-major rank): unique, so sorting is stable
    vPick.reserve(static_cast<size_t>(iViolations));
    for (size_t e = 0; e < vEdges.size(); ++e) {
        const RelationCell& c = vEdges[e];
        const int iRoot = bWarp ? -1 : graph.vSccNodes[static_cast<size_t>(c.iRow)].iRoot;
        const bool bViolation = bWarp ? graph.f_related(c.iCol, c.iRow)
                                      : (iRoot != -1 && iRoot == graph.vSccNodes[static_cast<size_t>(c.iCol)].iRoot);
        if (bViolation) {
            vPick.emplace_back(f_cost_key(c.dValue), static_cast<uint32_t>(e));
        }
    }
    std::sort(vPick.begin(), vPick.end());

    PrefixChecker checker(vEdges, vPick, n);
    // All of them violate; none does not.
    const size_t hi = f_first_holding(1, vPick.size(), [&](size_t k) {
        return bWarp ? checker.f_has_mutual_pair(k) : checker.f_has_cycle(k);
    });
    const auto last = vPick[hi - 1];
    const double E = vEdges[last.second].dValue;
    size_t iKept = 0;
    for (size_t e = 0; e < vEdges.size(); ++e) {
        if (std::pair(f_cost_key(vEdges[e].dValue), static_cast<uint32_t>(e)) < last) {
            vEdges[iKept++] = vEdges[e];
        }
    }
    vEdges.resize(iKept);
    return E;
}

void Analyzer::f_transpose()
{
    auto& vRows = graph.vRows;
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
    const auto iStart = static_cast<size_t>(iSelIdx);
    f_depth_first(
        iStart,
        [&](size_t v, size_t) {
            vNodes[v].iState = 1;
            if (v != iStart) {
                vReachables.push_back(static_cast<int>(v));
            }
        },
        [&](size_t v, size_t& j) {
            const auto& row = graph.vRows[v];
            while (j < n) {
                const size_t next = j++;
                if (row[next].bRelated && vNodes[next].iState == 0) {
                    return next;
                }
            }
            return kNoNode;
        },
        [&](size_t v) { vNodes[v].iState = 2; });
    return vReachables;
}

} // namespace varnexa
