#include "analyzer/RelationGraph.h"

#include "analyzer/CycleFinder.h"
#include "core/NumberText.h"

#include <algorithm>
#include <map>
#include <utility>

namespace varnexa {

void GraphNode::f_reset()
{
    iState = 0;
    iDiscovery = 0;
    iFinish = 0;
    iParent = -1;
    iRoot = -1;
    setMembers.clear();
    dEVIndex = 1.0;
}

void RelationGraph::f_test_warp()
{
    dEV = -1.0;
    iViolations = 0;
    sDetails.clear();
    const int n = static_cast<int>(vRows.size());
    for (int a = 0; a < n; ++a) {
        vNodes[static_cast<size_t>(a)].dEVIndex = -1.0;
        for (int b = a; b < n; ++b) {
            if (f_related(a, b) && f_related(b, a)) {
                sDetails += "Violation " + f_format_int(iViolations + 1) + "," + f_format_int(iViolations + 2) + ": ("
                    + f_format_int(a + 1) + "," + f_format_int(b + 1) + ") (" + f_format_int(b + 1) + ","
                    + f_format_int(a + 1) + ")\r\n";
                iViolations += 2;
            }
        }
    }
}

void RelationGraph::f_search(std::vector<GraphNode>& vGraph, int iStart, bool bReverse)
{
    // Depth-first search with an explicit stack of (node, next column to look at), so that no
    // depth of data can overflow a worker thread's stack.
    const int n = static_cast<int>(vRows.size());
    std::vector<std::pair<int, int>> vStack;
    auto f_enter = [&](int v) {
        GraphNode& node = vGraph[static_cast<size_t>(v)];
        node.iState = 1;
        node.iDiscovery = ++iClock;
        vStack.emplace_back(v, 0);
    };
    f_enter(iStart);
    while (!vStack.empty()) {
        auto& [v, j] = vStack.back();
        bool bDescended = false;
        while (j < n) {
            const int next = j++;
            const bool bEdge = bReverse ? f_related(next, v) : f_related(v, next);
            if (bEdge && vGraph[static_cast<size_t>(next)].iState == 0) {
                vGraph[static_cast<size_t>(next)].iParent = v;
                f_enter(next); // invalidates v and j
                bDescended = true;
                break;
            }
        }
        if (bDescended) {
            continue;
        }
        GraphNode& node = vGraph[static_cast<size_t>(v)];
        node.iState = 2;
        node.iFinish = ++iClock;
        vStack.pop_back();
    }
}

void RelationGraph::f_dfs_forward(int iStart)
{
    f_search(vNodes, iStart, false);
}

void RelationGraph::f_dfs_backward(int iStart)
{
    f_search(vSccNodes, iStart, true);
}

void RelationGraph::f_collect_components()
{
    // Every node of a backward search tree of two or more nodes gets the tree's root; the root's
    // setMembers holds the whole tree. A node alone in its tree keeps iRoot -1.
    const size_t n = vSccNodes.size();
    std::vector<int> vPath;
    for (size_t k = 0; k < n; ++k) {
        if (vSccNodes[k].iParent == -1 || vSccNodes[k].iRoot != -1) {
            continue;
        }
        vPath.assign(1, static_cast<int>(k));
        int m = vSccNodes[k].iParent;
        int r = -1;
        bool bNewRoot = false;
        for (;;) {
            GraphNode& node = vSccNodes[static_cast<size_t>(m)];
            if (node.iRoot != -1) {
                r = node.iRoot;
                break;
            }
            vPath.push_back(m);
            if (node.iParent == -1) {
                r = m;
                bNewRoot = true;
                break;
            }
            m = node.iParent;
        }
        std::set<int>& setRoot = vSccNodes[static_cast<size_t>(r)].setMembers;
        if (bNewRoot) {
            setRoot.clear();
        }
        for (int v : vPath) {
            setRoot.insert(v);
            vSccNodes[static_cast<size_t>(v)].iRoot = r;
        }
    }
}

void RelationGraph::f_report_components()
{
    dEV = 1.0;
    iViolations = 0;
    sDetails.clear();
    int c = 0;
    const size_t n = vSccNodes.size();
    for (size_t k = 0; k < n; ++k) {
        if (vSccNodes[k].iRoot != static_cast<int>(k)) {
            continue;
        }
        const std::set<int>& setMembers = vSccNodes[k].setMembers;
        if (bCalcEV) {
            f_calc_ev(setMembers);
        }
        ++c;
        sDetails += "Strongly  connected component " + f_format_int(c) + ":\r\n";
        for (int a : setMembers) {
            for (int b : setMembers) {
                if (f_related(a, b)) {
                    ++iViolations;
                    sDetails += "(" + f_format_int(a + 1) + "," + f_format_int(b + 1) + ") ";
                }
            }
        }
        sDetails += "\r\n";
    }
    sDetails += "Selection \tE+V Index\r\n";
    for (size_t k = 0; k < vNodes.size(); ++k) {
        sDetails += f_format_int(static_cast<long long>(k) + 1) + "       \t" + f_format_g(vNodes[k].dEVIndex) + "\r\n";
    }
}

void RelationGraph::f_test_cycles()
{
    bPairMode = false;
    vSccNodes.clear();
    iClock = 0;
    for (GraphNode& node : vNodes) {
        node.f_reset();
    }
    const size_t n = vNodes.size();
    for (size_t i = 0; i < n; ++i) {
        if (vNodes[i].iState == 0) {
            f_dfs_forward(static_cast<int>(i));
        }
    }

    iClock = 0;
    vSccNodes = vNodes;
    std::vector<std::pair<int, int>> vFinish;
    vFinish.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        vFinish.emplace_back(static_cast<int>(k), vSccNodes[k].iFinish);
        vSccNodes[k].f_reset();
    }
    std::sort(vFinish.begin(), vFinish.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [k, finish] : vFinish) {
        if (vSccNodes[static_cast<size_t>(k)].iState == 0) {
            f_dfs_backward(k);
        }
    }
    f_collect_components();
    f_report_components();
}

void RelationGraph::f_calc_ev(const std::set<int>& setComponent)
{
    for (int x : setComponent) {
        // The costliest-first walk ends at the cheapest in-relation; among equal costs the walk
        // (a stable order of in-neighbours taken in ascending index) ends at the highest index.
        bool bAny = false;
        double F = 1.0;
        for (int y : setComponent) {
            const RelationCell& cell = vRows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (cell.bRelated && (!bAny || !f_cost_less(F, cell.dValue))) {
                F = cell.dValue;
                bAny = true;
            }
        }
        GraphNode& node = vNodes[static_cast<size_t>(x)];
        if (!bAny) {
            node.dEVIndex = -1.0; // no way off the cycle; cannot happen inside a component
            continue;
        }
        node.dEVIndex = F;
        if (F <= dEV) {
            dEV = F;
        }
    }
}

int RelationGraph::f_count_removals(const std::set<int>& setGroup)
{
    std::map<int, int> mapLocal;
    for (int v : setGroup) {
        mapLocal.emplace(v, static_cast<int>(mapLocal.size()));
    }
    std::vector<AdjNode> vAdj(setGroup.size());
    for (const auto& [x, lx] : mapLocal) {
        for (const auto& [y, ly] : mapLocal) {
            if (f_related(x, y)) {
                vAdj[static_cast<size_t>(lx)].vSucc.push_back(ly);
            }
        }
    }
    CycleFinder finder(vAdj, bPairMode);
    return finder.f_greedy_removals();
}

int RelationGraph::f_estimate_v(bool bPair)
{
    bPairMode = bPair;
    int iTotal = 0;
    const int n = static_cast<int>(vRows.size());
    if (bPair) {
        std::set<int> setPaired;
        for (int a = 0; a < n; ++a) {
            for (int b = a; b < n; ++b) {
                if (f_related(a, b) && f_related(b, a)) {
                    setPaired.insert(a);
                    setPaired.insert(b);
                }
            }
        }
        return f_count_removals(setPaired);
    }
    for (size_t k = 0; k < vSccNodes.size(); ++k) {
        if (vSccNodes[k].iRoot == static_cast<int>(k)) {
            iTotal += f_count_removals(vSccNodes[k].setMembers);
        }
    }
    return iTotal;
}

} // namespace varnexa
