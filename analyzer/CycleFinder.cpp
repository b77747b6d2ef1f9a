#include "analyzer/CycleFinder.h"

#include "analyzer/GraphQuestions.h"
#include "core/ErrorReport.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace varnexa {

namespace {

bool f_valid(int s, size_t m)
{
    return s >= 0 && static_cast<size_t>(s) < m;
}

// Whether the graph, minus the outgoing edges of the nodes marked in vDropped, has a cycle of two
// or more nodes (edges from a node to itself are no cycle here).
bool f_has_cycle_without(const std::vector<AdjNode>& vAdj, const std::vector<char>& vDropped)
{
    const size_t m = vAdj.size();
    CompactDigraph graph;
    graph.f_build(m, [&](auto&& emit) {
        for (size_t v = 0; v < m; ++v) {
            if (vDropped[v]) {
                continue;
            }
            for (int s : vAdj[v].vSucc) {
                if (f_valid(s, m)) {
                    emit(v, static_cast<size_t>(s));
                }
            }
        }
    });
    return graph.f_has_cycle();
}

// The graph as a dense m-by-m matrix, without the outgoing edges of the nodes marked in vDropped
// (none when it is empty).
std::vector<char> f_dense(const std::vector<AdjNode>& vAdj, const std::vector<char>& vDropped)
{
    const size_t m = vAdj.size();
    std::vector<char> vEdge(m * m, 0);
    for (size_t v = 0; v < m; ++v) {
        if (!vDropped.empty() && vDropped[v]) {
            continue;
        }
        for (int s : vAdj[v].vSucc) {
            if (f_valid(s, m)) {
                vEdge[v * m + static_cast<size_t>(s)] = 1;
            }
        }
    }
    return vEdge;
}

// Whether two nodes, neither of them dropped, have edges to each other (a node with an edge to
// itself counts, as in f_has_mutual_pair).
bool f_has_pair_without(const std::vector<AdjNode>& vAdj, const std::vector<char>& vDropped)
{
    const size_t m = vAdj.size();
    const std::vector<char> vEdge = f_dense(vAdj, vDropped);
    return f_has_mutual_pair(m, [&](size_t a, size_t b) { return vEdge[a * m + b] != 0; });
}

} // namespace

void AdjNode::f_reset()
{
    iState = 0;
    iDiscovery = 0;
    iFinish = 0;
    iParent = -1;
    iInDegree = 0;
}

CycleFinder::CycleFinder(std::vector<AdjNode>& vAdj, bool bPair)
    : bPairMode(bPair)
    , pAdj(&vAdj)
{
}

void CycleFinder::f_search(std::vector<AdjNode>& vGraph, int iStart)
{
    const size_t m = vGraph.size();
    f_depth_first(
        static_cast<size_t>(iStart),
        [&](size_t v, size_t parent) {
            AdjNode& node = vGraph[v];
            node.iState = 1;
            node.iDiscovery = ++iClock;
            if (parent != kNoNode) {
                node.iParent = static_cast<int>(parent);
            }
        },
        [&](size_t v, size_t& next) {
            const std::vector<int>& vSucc = vGraph[v].vSucc;
            while (next < vSucc.size()) {
                const int s = vSucc[next++];
                if (f_valid(s, m) && vGraph[static_cast<size_t>(s)].iState == 0) {
                    return static_cast<size_t>(s);
                }
            }
            return kNoNode;
        },
        [&](size_t v) {
            AdjNode& node = vGraph[v];
            node.iState = 2;
            node.iFinish = ++iClock;
        });
}

void CycleFinder::f_two_pass_search()
{
    std::vector<AdjNode>& vAdj = *pAdj;
    const size_t m = vAdj.size();
    iClock = 0;
    for (AdjNode& node : vAdj) {
        node.f_reset();
    }
    for (size_t v = 0; v < m; ++v) {
        if (vAdj[v].iState == 0) {
            f_search(vAdj, static_cast<int>(v));
        }
    }

    iClock = 0;
    std::vector<std::pair<int, int>> vFinish;
    vFinish.reserve(m);
    for (size_t k = 0; k < m; ++k) {
        vFinish.emplace_back(static_cast<int>(k), vAdj[k].iFinish);
        vAdj[k].f_reset();
    }
    std::sort(vFinish.begin(), vFinish.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

    vTransposed.assign(m, AdjNode{});
    for (size_t j = 0; j < m; ++j) {
        for (int s : vAdj[j].vSucc) {
            if (f_valid(s, m)) {
                vTransposed[static_cast<size_t>(s)].vSucc.push_back(static_cast<int>(j));
            }
        }
    }
    for (const auto& [k, finish] : vFinish) {
        if (vTransposed[static_cast<size_t>(k)].iState == 0) {
            f_search(vTransposed, k);
        }
    }
}

bool CycleFinder::f_has_mutual_pair() const
{
    return f_has_pair_without(*pAdj, {});
}

bool CycleFinder::f_has_cycle()
{
    if (bPairMode) {
        return f_has_mutual_pair();
    }
    f_two_pass_search();
    return std::any_of(vTransposed.begin(), vTransposed.end(), [](const AdjNode& n) { return n.iParent != -1; });
}

bool CycleFinder::f_on_cycle(int a)
{
    if (!f_valid(a, pAdj->size())) {
        return false;
    }
    if (bPairMode) {
        return f_has_mutual_pair();
    }
    f_two_pass_search();
    if (vTransposed[static_cast<size_t>(a)].iParent != -1) {
        return true;
    }
    return std::any_of(vTransposed.begin(), vTransposed.end(), [a](const AdjNode& n) { return n.iParent == a; });
}

void CycleFinder::f_calc_in_degrees()
{
    std::vector<AdjNode>& vAdj = *pAdj;
    const size_t m = vAdj.size();
    for (AdjNode& node : vAdj) {
        node.iInDegree = 0;
    }
    for (const AdjNode& node : vAdj) {
        for (int s : node.vSucc) {
            if (f_valid(s, m)) {
                ++vAdj[static_cast<size_t>(s)].iInDegree;
            } else {
                f_report_error("System error -Invalid Matrix");
            }
        }
    }
}

int CycleFinder::f_greedy_removals()
{
    if (!f_has_cycle()) {
        return 0;
    }
    std::vector<AdjNode>& vAdj = *pAdj;
    const size_t m = vAdj.size();
    f_calc_in_degrees();

    // The order of removals does not depend on when the cycles run out: play the greedy steps to
    // the end on degree counts alone, then find by bisection the first step after which no cycle
    // is left. While a cycle is left every step removes a node (the cycle's nodes all have key 1
    // or more, and considered nodes never lie on a cycle), so that step's number is the count.
    std::vector<size_t> vIn(m), vOut(m);
    for (size_t v = 0; v < m; ++v) {
        vIn[v] = static_cast<size_t>(vAdj[v].iInDegree);
        vOut[v] = vAdj[v].vSucc.size();
    }
    auto f_key = [&](int v) { return std::min(vIn[static_cast<size_t>(v)], vOut[static_cast<size_t>(v)]); };

    std::vector<int> vOrder(m), vSorted(m);
    for (size_t v = 0; v < m; ++v) {
        vOrder[v] = static_cast<int>(v);
    }
    std::vector<size_t> vCount(m + 2);
    std::vector<int> vRemoved;
    while (!vOrder.empty()) {
        // Stable counting sort by key; keys never exceed m.
        std::fill(vCount.begin(), vCount.end(), 0);
        for (int v : vOrder) {
            ++vCount[f_key(v) + 1];
        }
        for (size_t k = 1; k < vCount.size(); ++k) {
            vCount[k] += vCount[k - 1];
        }
        vSorted.resize(vOrder.size());
        for (int v : vOrder) {
            vSorted[vCount[f_key(v)]++] = v;
        }
        std::swap(vOrder, vSorted);

        const int v = vOrder.back();
        if (f_key(v) == 0) {
            break; // every key is 0 now: nothing is removed any more and no cycle is left
        }
        for (int s : vAdj[static_cast<size_t>(v)].vSucc) {
            if (f_valid(s, m)) {
                --vIn[static_cast<size_t>(s)];
            }
        }
        vOut[static_cast<size_t>(v)] = 0;
        vRemoved.push_back(v);
        vOrder.pop_back();
    }

    auto f_cycle_after = [&](size_t t) {
        std::vector<char> vDropped(m, 0);
        for (size_t i = 0; i < t; ++i) {
            vDropped[static_cast<size_t>(vRemoved[i])] = 1;
        }
        return bPairMode ? f_has_pair_without(vAdj, vDropped) : f_has_cycle_without(vAdj, vDropped);
    };
    // A cycle exists before the first step, none after the last.
    const size_t hi = f_first_holding(1, vRemoved.size(), [&](size_t t) { return !f_cycle_after(t); });
    return static_cast<int>(hi);
}

} // namespace varnexa
