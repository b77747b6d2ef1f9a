#include "analyzer/Analyzer.h"

#include "core/ErrorReport.h"

#include <algorithm>
#include <utility>

namespace varnexa {

namespace {

// Whether the first iCount entries of vEdges (as edges from iRow to iCol) contain a cycle, found
// by Kahn's peeling; the relation has no edge from a node to itself.
bool f_has_cycle(const std::vector<RelationCell>& vEdges, size_t iCount, size_t n)
{
    std::vector<size_t> vStart(n + 1, 0);
    std::vector<int> vIn(n, 0);
    for (size_t e = 0; e < iCount; ++e) {
        ++vStart[static_cast<size_t>(vEdges[e].iRow) + 1];
        ++vIn[static_cast<size_t>(vEdges[e].iCol)];
    }
    for (size_t v = 0; v < n; ++v) {
        vStart[v + 1] += vStart[v];
    }
    std::vector<int> vSucc(iCount);
    std::vector<size_t> vFill(vStart.begin(), vStart.end() - 1);
    for (size_t e = 0; e < iCount; ++e) {
        vSucc[vFill[static_cast<size_t>(vEdges[e].iRow)]++] = vEdges[e].iCol;
    }
    std::vector<int> vQueue;
    vQueue.reserve(n);
    for (size_t v = 0; v < n; ++v) {
        if (vIn[v] == 0) {
            vQueue.push_back(static_cast<int>(v));
        }
    }
    for (size_t head = 0; head < vQueue.size(); ++head) {
        const auto v = static_cast<size_t>(vQueue[head]);
        for (size_t k = vStart[v]; k < vStart[v + 1]; ++k) {
            if (--vIn[static_cast<size_t>(vSucc[k])] == 0) {
                vQueue.push_back(vSucc[k]);
            }
        }
    }
    return vQueue.size() < n;
}

// Whether the first iCount entries of vEdges contain both directions of some pair.
bool f_has_mutual_pair(const std::vector<RelationCell>& vEdges, size_t iCount, size_t n)
{
    std::vector<char> vPresent(n * n, 0);
    for (size_t e = 0; e < iCount; ++e) {
        vPresent[static_cast<size_t>(vEdges[e].iRow) * n + static_cast<size_t>(vEdges[e].iCol)] = 1;
    }
    for (size_t e = 0; e < iCount; ++e) {
        if (vPresent[static_cast<size_t>(vEdges[e].iCol) * n + static_cast<size_t>(vEdges[e].iRow)]) {
            return true;
        }
    }
    return false;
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
    graph.vRows.assign(n, std::vector<RelationCell>(n));
    graph.vNodes.assign(n, GraphNode{});
    vEdges.clear();
    for (size_t i = 0; i < n; ++i) {
        const Selection& si = vSelections[i];
        std::vector<RelationCell>& row = graph.vRows[i];
        for (size_t j = 0; j < n; ++j) {
            RelationCell& cell = row[j];
            cell.iRow = static_cast<int>(i);
            cell.iCol = static_cast<int>(j);
            if (j == i) {
                continue;
            }
            const Selection& sj = vSelections[j];
            if (sj.maxPass == 0.0) {
                continue;
            }
            const double dh = si.hold - sj.hold;
            const double dp = si.pass - sj.pass;
            if (dh * dh + dp * dp <= dTolerance) {
                continue;
            }
            // The hold level of budget line j at bundle i's pass level, in exactly this order of
            // operations (the build forbids contraction into fused multiply-adds).
            const double K = sj.maxHold - (sj.maxHold / sj.maxPass) * si.pass;
            cell.bRelated = iMode == MODE_GARP ? si.hold < K : si.hold <= K;
            if (cell.bRelated) {
                cell.dValue = si.pass / sj.maxPass + si.hold / sj.maxHold;
                vEdges.push_back(cell);
            }
        }
    }
    std::stable_sort(vEdges.begin(), vEdges.end(),
                     [](const RelationCell& a, const RelationCell& b) { return f_cost_less(a.dValue, b.dValue); });
}

double Analyzer::f_calc_e()
{
    if (iViolations == 0) {
        return 1.0;
    }
    // Removing the t costliest relations leaves the first m - t; find the least t that passes.
    const size_t n = vSelections.size();
    const size_t m = vEdges.size();
    auto f_violated = [&](size_t iKept) {
        return iMode == MODE_WARP ? f_has_mutual_pair(vEdges, iKept, n) : f_has_cycle(vEdges, iKept, n);
    };
    size_t lo = 1, hi = m; // violated with all m kept; passes with none kept
    while (lo < hi) {
        const size_t t = lo + (hi - lo) / 2;
        if (f_violated(m - t)) {
            lo = t + 1;
        } else {
            hi = t;
        }
    }
    const double E = vEdges[m - hi].dValue;
    vEdges.resize(m - hi);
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
    std::vector<std::pair<size_t, size_t>> vStack; // (node, next column)
    vNodes[static_cast<size_t>(iSelIdx)].iState = 1;
    vStack.emplace_back(static_cast<size_t>(iSelIdx), 0);
    while (!vStack.empty()) {
        auto& [v, j] = vStack.back();
        const auto& row = graph.vRows[v];
        bool bDescended = false;
        while (j < n) {
            const size_t next = j++;
            if (row[next].bRelated && vNodes[next].iState == 0) {
                vReachables.push_back(static_cast<int>(next));
                vNodes[next].iState = 1;
                vStack.emplace_back(next, 0); // invalidates v and j
                bDescended = true;
                break;
            }
        }
        if (!bDescended) {
            vNodes[v].iState = 2;
            vStack.pop_back();
        }
    }
    return vReachables;
}

} // namespace varnexa
