#include "analyzer/CycleFinder.h"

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
// or more nodes. Kahn's peeling: a graph without such a cycle peels to nothing once self-edges
// are ignored.
bool f_has_cycle_without(const std::vector<AdjNode>& vAdj, const std::vector<char>& vDropped)
{
    const size_t m = vAdj.size();
    std::vector<int> vIn(m, 0);
    for (size_t v = 0; v < m; ++v) {
        if (vDropped[v]) {
            continue;
        }
        for (int s : vAdj[v].vSucc) {
            if (f_valid(s, m) && static_cast<size_t>(s) != v) {
                ++vIn[static_cast<size_t>(s)];
            }
        }
    }
    std::vector<int> vQueue;
    vQueue.reserve(m);
    for (size_t v = 0; v < m; ++v) {
        if (vIn[v] == 0) {
            vQueue.push_back(static_cast<int>(v));
        }
    }
    for (size_t head = 0; head < vQueue.size(); ++head) {
        const auto v = static_cast<size_t>(vQueue[head]);
        if (vDropped[v]) {
            continue;
        }
        for (int s : vAdj[v].vSucc) {
            if (f_valid(s, m) && static_cast<size_t>(s) != v && --vIn[static_cast<size_t>(s)] == 0) {
                vQueue.push_back(s);
            }
        }
    }
    return vQueue.size() < m;
}

// Whether two nodes, neither of them dropped, have edges to each other (a node with an edge to
// itself counts, as in f_has_mutual_pair).
bool f_has_pair_without(const std::vector<AdjNode>& vAdj, const std::vector<char>& vDropped)
{
    const size_t m = vAdj.size();
    std::vector<char> vEdge(m * m, 0);
    for (size_t v = 0; v < m; ++v) {
        if (vDropped[v]) {
            continue;
        }
        for (int s : vAdj[v].vSucc) {
            if (f_valid(s, m)) {
                vEdge[v * m + static_cast<size_t>(s)] = 1;
            }
        }
    }
    for (size_t v = 0; v < m; ++v) {
        for (size_t s = v; s < m; ++s) {
            if (vEdge[v * m + s] && vEdge[s * m + v]) {
                return true;
            }
        }
    }
    return false;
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
    // Depth-first search with an explicit stack of (node, next successor position).
    std::vector<std::pair<int, size_t>> vStack;
    auto f_enter = [&](int v) {
        AdjNode& node = vGraph[static_cast<size_t>(v)];
        node.iState = 1;
        node.iDiscovery = ++iClock;
        vStack.emplace_back(v, 0);
    };
    f_enter(iStart);
    const size_t m = vGraph.size();
    while (!vStack.empty()) {
        auto& [v, next] = vStack.back();
        AdjNode& node = vGraph[static_cast<size_t>(v)];
        if (next < node.vSucc.size()) {
            const int s = node.vSucc[next++];
            if (f_valid(s, m) && vGraph[static_cast<size_t>(s)].iState == 0) {
                vGraph[static_cast<size_t>(s)].iParent = v;
                f_enter(s);
            }
            continue;
        }
        node.iState = 2;
        node.iFinish = ++iClock;
        vStack.pop_back();
    }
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
    const std::vector<AdjNode>& vAdj = *pAdj;
    const size_t m = vAdj.size();
    for (size_t i = 0; i < m; ++i) {
        for (int k : vAdj[i].vSucc) {
            if (!f_valid(k, m)) {
                continue;
            }
            const auto& vBack = vAdj[static_cast<size_t>(k)].vSucc;
            if (std::find(vBack.begin(), vBack.end(), static_cast<int>(i)) != vBack.end()) {
                return true;
            }
        }
    }
    return false;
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
    size_t lo = 1, hi = vRemoved.size(); // a cycle exists before the first step, none after the last
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (f_cycle_after(mid)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return static_cast<int>(hi);
}

} // namespace varnexa
