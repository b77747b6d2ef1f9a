// The graph questions the engine asks in several places, each answered by one function here.
// Graphs come in whatever form the caller holds (a dense relation, bit rows, adjacency lists,
// a prefix of an edge list); each function takes the few accessors it needs.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace varnexa {

// The order of costs everywhere is the unsigned order of this key: costs that are not numbers
// (0/0 from a budget whose maxHold is 0) first, then the numbers ascending, with -0 and 0 equal
// as they compare. A strict weak order, so sorting by it is defined, and sorting keys is faster
// than comparing doubles.
inline uint64_t f_cost_key(double d)
{
    // Without branches, as it is asked once a violation: -0 + 0 is +0 and every other number
    // stays itself, so -0 and 0 get one key; negative numbers flip all bits, others the sign bit
    // only, which is never 0, the key NaN holds.
    const auto bits = std::bit_cast<uint64_t>(d + 0.0);
    const uint64_t iKey = bits ^ ((uint64_t{0} - (bits >> 63)) | (uint64_t{1} << 63));
    return std::isnan(d) ? 0 : iKey;
}

// A cell (i, j) as one number that orders as row-major order does (j < 2^32), and taken apart
// again without a division, which would cost more than the rest of a candidate's test.
inline constexpr uint64_t f_cell_id(size_t i, size_t j)
{
    return (static_cast<uint64_t>(i) << 32) | j;
}
inline constexpr size_t f_cell_row(uint64_t id)
{
    return static_cast<size_t>(id >> 32);
}
inline constexpr size_t f_cell_col(uint64_t id)
{
    return static_cast<size_t>(id & 0xFFFFFFFFU);
}

// Calls fnVisit(a, b) for every mutual pair a <= b (fnRelated(a, b) and fnRelated(b, a)) of
// nodes 0 to n - 1, in row-major order; a node related to itself is a pair with itself.
// fnVisit returns false to stop early. Returns whether it stopped early. O(n^2).
template <typename Related, typename Visit> bool f_for_each_mutual_pair(size_t n, Related&& fnRelated, Visit&& fnVisit)
{
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = a; b < n; ++b) {
            if (fnRelated(a, b) && fnRelated(b, a) && !fnVisit(a, b)) {
                return true;
            }
        }
    }
    return false;
}

// Whether nodes 0 to n - 1 hold a mutual pair (see f_for_each_mutual_pair). O(n^2).
template <typename Related> bool f_has_mutual_pair(size_t n, Related&& fnRelated)
{
    return f_for_each_mutual_pair(n, fnRelated, [](size_t, size_t) { return false; });
}

// A digraph over nodes 0 to n - 1 in compressed rows: the successors of v are
// vSucc[vStart[v]] to vSucc[vStart[v + 1] - 1]. Kept between questions so that repeated builds
// (one per bisection step) reuse their memory.
struct CompactDigraph
{
    std::vector<size_t> vStart;
    std::vector<int> vSucc;
    std::vector<size_t> vFill;
    std::vector<int> vIn;
    std::vector<int> vQueue;

    // Builds the graph from fnEdges(emit), which calls emit(from, to) once per edge. Edges from a
    // node to itself are left out. O(n + edges), two passes over the edges.
    template <typename Edges> void f_build(size_t n, Edges&& fnEdges)
    {
        vStart.assign(n + 1, 0);
        fnEdges([&](size_t from, size_t to) {
            if (from != to) {
                ++vStart[from + 1];
            }
        });
        for (size_t v = 0; v < n; ++v) {
            vStart[v + 1] += vStart[v];
        }
        vSucc.resize(vStart[n]);
        vFill.assign(vStart.begin(), vStart.end() - 1);
        fnEdges([&](size_t from, size_t to) {
            if (from != to) {
                vSucc[vFill[from]++] = static_cast<int>(to);
            }
        });
    }

    size_t f_size() const { return vStart.empty() ? 0 : vStart.size() - 1; }

    // Whether the graph has a cycle, by Kahn's peeling: a graph without one peels to nothing.
    // O(n + edges).
    bool f_has_cycle()
    {
        const size_t n = f_size();
        vIn.assign(n, 0);
        for (int s : vSucc) {
            ++vIn[static_cast<size_t>(s)];
        }
        vQueue.clear();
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
};

inline constexpr size_t kNoNode = static_cast<size_t>(-1);

// On a digraph of at most 64 nodes given as bit rows (bit j of pRows[i]: edge i -> j), the nodes
// the nodes iFrom reach, iFrom included; on the transposed rows, the nodes that reach them.
inline uint64_t f_word_reach(const uint64_t* pRows, uint64_t iFrom)
{
    uint64_t iSeen = iFrom;
    for (uint64_t iNew = iFrom; iNew != 0;) {
        uint64_t iNext = 0;
        for (uint64_t bits = iNew; bits; bits &= bits - 1) {
            iNext |= pRows[std::countr_zero(bits)];
        }
        iNew = iNext & ~iSeen;
        iSeen |= iNew;
    }
    return iSeen;
}

// The bit rows of the transposed digraph (n <= 64 nodes) into vCols.
inline void f_word_transpose(const uint64_t* pRows, size_t n, std::vector<uint64_t>& vCols)
{
    vCols.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        for (uint64_t bits = pRows[i]; bits; bits &= bits - 1) {
            vCols[static_cast<size_t>(std::countr_zero(bits))] |= uint64_t{1} << i;
        }
    }
}

// The first node at or after cursor j whose bit is set in the bit row pRow and clear in
// pVisited (both iWords words over n nodes), with j moved past it; kNoNode, with j at n, when
// there is none. The searches over bit rows take their next neighbour this way, a word at a
// time. O(words scanned).
inline size_t f_next_unvisited(const uint64_t* pRow, const uint64_t* pVisited, size_t iWords, size_t n, size_t& j)
{
    for (size_t w = j / 64; w < iWords; ++w) {
        uint64_t bits = pRow[w] & ~pVisited[w];
        if (w == j / 64) {
            bits &= ~uint64_t{0} << (j % 64);
        }
        if (bits) {
            const size_t next = w * 64 + static_cast<size_t>(std::countr_zero(bits));
            j = next + 1;
            return next;
        }
    }
    j = n;
    return kNoNode;
}

// Iterative depth-first search from iStart, so that no depth of data can overflow a worker
// thread's small stack. fnEnter(v, parent) marks v visited (parent is kNoNode at the start);
// fnNext(v, cursor) returns the next unvisited successor of v at or after cursor and moves cursor
// past it, or kNoNode when none is left; fnFinish(v) is called when v's successors are done.
// Cursors start at 0; what they count (a column, a list position) is the caller's.
// O(nodes reached + the work of fnNext).
// vStack is the caller's, kept so that repeated searches reuse its memory.
template <typename Enter, typename Next, typename Finish>
void f_depth_first(size_t iStart, Enter&& fnEnter, Next&& fnNext, Finish&& fnFinish,
                   std::vector<std::pair<size_t, size_t>>& vStack)
{
    vStack.clear(); // (node, cursor)
    fnEnter(iStart, kNoNode);
    vStack.emplace_back(iStart, 0);
    while (!vStack.empty()) {
        const size_t v = vStack.back().first;
        const size_t next = fnNext(v, vStack.back().second);
        if (next != kNoNode) {
            fnEnter(next, v);
            vStack.emplace_back(next, 0);
            continue;
        }
        fnFinish(v);
        vStack.pop_back();
    }
}

template <typename Enter, typename Next, typename Finish>
void f_depth_first(size_t iStart, Enter&& fnEnter, Next&& fnNext, Finish&& fnFinish)
{
    std::vector<std::pair<size_t, size_t>> vStack;
    f_depth_first(iStart, fnEnter, fnNext, fnFinish, vStack);
}

// The bookkeeping of a search's node (iState 1 on the path, 2 finished; the tree parent), for
// the node records that keep it.
template <typename Node> void f_enter_node(Node& node, size_t parent)
{
    node.iState = 1;
    if (parent != kNoNode) {
        node.iParent = static_cast<int>(parent);
    }
}

template <typename Node> void f_finish_node(Node& node)
{
    node.iState = 2;
}

// The memory of the bit-row searches below, kept by a caller that asks many questions.
struct BitSearchScratch
{
    std::vector<uint64_t> vVisited, vOnPath;
    std::vector<std::pair<size_t, size_t>> vStack;
};

// Whether the digraph over nodes 0 to m - 1 given as bit rows (iWords words a row; no node has a
// bit for itself), minus the outgoing edges of the nodes marked in pDropped, has a cycle. An
// iterative depth-first search that finds the next unvisited successor a word at a time; a cycle
// is an edge back to a node on the search path. O(m * iWords).
inline bool f_bits_have_cycle(size_t m, size_t iWords, const uint64_t* pRows, const char* pDropped,
                              BitSearchScratch& scratch)
{
    std::vector<uint64_t>& vVisited = scratch.vVisited;
    std::vector<uint64_t>& vOnPath = scratch.vOnPath;
    vVisited.assign(iWords, 0);
    vOnPath.assign(iWords, 0);
    bool bCycle = false;
    for (size_t s = 0; s < m && !bCycle; ++s) {
        if ((vVisited[s / 64] >> (s % 64)) & 1U) {
            continue;
        }
        f_depth_first(
            s,
            [&](size_t v, size_t) {
                vVisited[v / 64] |= uint64_t{1} << (v % 64);
                vOnPath[v / 64] |= uint64_t{1} << (v % 64);
                if (!pDropped[v]) {
                    const uint64_t* pRow = pRows + v * iWords;
                    for (size_t w = 0; w < iWords; ++w) {
                        if (pRow[w] & vOnPath[w]) {
                            bCycle = true;
                        }
                    }
                }
            },
            [&](size_t v, size_t& j) {
                if (bCycle || pDropped[v]) {
                    return kNoNode;
                }
                const uint64_t* pRow = pRows + v * iWords;
                return f_next_unvisited(pRow, vVisited.data(), iWords, m, j);
            },
            [&](size_t v) { vOnPath[v / 64] &= ~(uint64_t{1} << (v % 64)); }, scratch.vStack);
    }
    return bCycle;
}

// f_bits_have_cycle for at most 64 nodes, one word a row: the same search with the visited and
// on-path sets, the stack and each node's successors still to try all in words, no vectors.
inline bool f_word_rows_have_cycle(size_t m, const uint64_t* pRows, const char* pDropped)
{
    uint64_t visited = 0, onPath = 0;
    size_t vStack[64];
    uint64_t vLeft[64];
    size_t iDepth = 0;
    // Marks v and tells whether one of its relations leads back onto the search path.
    auto f_enter = [&](size_t v) {
        const uint64_t bit = uint64_t{1} << v;
        visited |= bit;
        onPath |= bit;
        const uint64_t row = pDropped[v] ? 0 : pRows[v];
        vStack[iDepth] = v;
        vLeft[iDepth] = row;
        ++iDepth;
        return (row & onPath) != 0;
    };
    for (size_t s = 0; s < m; ++s) {
        if ((visited >> s) & 1U) {
            continue;
        }
        if (f_enter(s)) {
            return true;
        }
        while (iDepth > 0) {
            const uint64_t left = vLeft[iDepth - 1] & ~visited;
            if (left == 0) {
                onPath &= ~(uint64_t{1} << vStack[iDepth - 1]);
                --iDepth;
                continue;
            }
            vLeft[iDepth - 1] = left & (left - 1);
            if (f_enter(static_cast<size_t>(std::countr_zero(left)))) {
                return true;
            }
        }
    }
    return false;
}

// Whether two nodes, neither marked in pDropped, are related both ways; pMutual holds the bit
// rows of the mutual relation. O(m * iWords).
inline bool f_bits_have_mutual_pair(size_t m, size_t iWords, const uint64_t* pMutual, const char* pDropped,
                                    BitSearchScratch& scratch)
{
    std::vector<uint64_t>& vKept = scratch.vVisited;
    vKept.assign(iWords, 0);
    for (size_t v = 0; v < m; ++v) {
        if (!pDropped[v]) {
            vKept[v / 64] |= uint64_t{1} << (v % 64);
        }
    }
    for (size_t v = 0; v < m; ++v) {
        if (pDropped[v]) {
            continue;
        }
        for (size_t w = 0; w < iWords; ++w) {
            if (pMutual[v * iWords + w] & vKept[w]) {
                return true;
            }
        }
    }
    return false;
}

// A digraph over nodes 0 to n - 1 that grows one edge at a time and says whether the edge just
// added closes the first cycle, or, for mutual pairs, the first pair related both ways. It keeps
// the transitive closure as bit rows, O(n * words) an edge: for small graphs, where adding edges
// in order until the first violation beats rebuilding and searching a prefix per bisection step.
struct GrowingDigraph
{
    size_t n = 0;
    size_t iWords = 0;
    std::vector<uint64_t> vReach;   // row x: the nodes reachable from x by one edge or more
    std::vector<uint64_t> vReached; // row y: the nodes from which y is reachable so
    std::vector<uint64_t> vFrom, vTo;

    void f_reset(size_t iNodes)
    {
        n = iNodes;
        iWords = (n + 63) / 64;
        vReach.assign(n * iWords, 0);
        vReached.assign(n * iWords, 0);
        vFrom.assign(iWords, 0);
        vTo.assign(iWords, 0);
    }

    bool f_has(size_t from, size_t to) const { return (vReach[from * iWords + to / 64] >> (to % 64)) & 1U; }

    // Adds from -> to; true when from was reachable from to (or is to): the edge closes a cycle.
    // The closure is left as it was then. Every node that reaches from (and from) now reaches
    // every node that to reaches (and to).
    bool f_add_closes_cycle(size_t from, size_t to)
    {
        if (from == to || f_has(to, from)) {
            return true;
        }
        if (f_has(from, to)) {
            return false; // already implied: the closure stays as it is
        }
        if (iWords == 1) {
            // Up to 64 nodes (the usual study): one word a row, no loops over words.
            const uint64_t iFrom = vReached[from] | (uint64_t{1} << from);
            const uint64_t iTo = vReach[to] | (uint64_t{1} << to);
            for (uint64_t bits = iFrom; bits; bits &= bits - 1) {
                vReach[static_cast<size_t>(std::countr_zero(bits))] |= iTo;
            }
            for (uint64_t bits = iTo; bits; bits &= bits - 1) {
                vReached[static_cast<size_t>(std::countr_zero(bits))] |= iFrom;
            }
            return false;
        }
        std::copy_n(vReached.data() + from * iWords, iWords, vFrom.data());
        vFrom[from / 64] |= uint64_t{1} << (from % 64);
        std::copy_n(vReach.data() + to * iWords, iWords, vTo.data());
        vTo[to / 64] |= uint64_t{1} << (to % 64);
        auto f_or_rows = [this](std::vector<uint64_t>& vRows, const std::vector<uint64_t>& vWho,
                                const std::vector<uint64_t>& vAdd) {
            for (size_t w = 0; w < iWords; ++w) {
                for (uint64_t bits = vWho[w]; bits; bits &= bits - 1) {
                    uint64_t* pRow = vRows.data() + (w * 64 + static_cast<size_t>(std::countr_zero(bits))) * iWords;
                    for (size_t k = 0; k < iWords; ++k) {
                        pRow[k] |= vAdd[k];
                    }
                }
            }
        };
        f_or_rows(vReach, vFrom, vTo);
        f_or_rows(vReached, vTo, vFrom);
        return false;
    }

    // Adds from -> to as a plain edge (no closure); true when to -> from was added before: the
    // edge completes a mutual pair.
    bool f_add_closes_pair(size_t from, size_t to)
    {
        if (from == to || f_has(to, from)) {
            return true;
        }
        vReach[from * iWords + to / 64] |= uint64_t{1} << (to % 64);
        return false;
    }
};

// The shortest cycle through the edge from -> to whose other edges are the pairs (a, b) with
// fnRelated(a, b), over nodes 0 to n - 1: a breadth-first search from to back to from,
// successors tried in ascending index. Given as the nodes against the direction of the edges,
// to first and last: to, from, then back along the path to to; for a relation whose edges point
// to the revealed-preferred choice, each node is revealed preferred to the next. Empty when no
// path leads back (from == to gives {to, to}). O(n^2) calls of fnRelated.
template <typename Related> std::vector<int> f_cycle_through(size_t n, size_t from, size_t to, Related&& fnRelated)
{
    if (from == to) {
        return {static_cast<int>(to), static_cast<int>(to)};
    }
    std::vector<size_t> vParent(n, kNoNode);
    std::vector<size_t> vQueue{to};
    vParent[to] = to;
    for (size_t head = 0; head < vQueue.size() && vParent[from] == kNoNode; ++head) {
        const size_t a = vQueue[head];
        for (size_t b = 0; b < n; ++b) {
            if (vParent[b] == kNoNode && fnRelated(a, b)) {
                vParent[b] = a;
                vQueue.push_back(b);
            }
        }
    }
    if (vParent[from] == kNoNode) {
        return {};
    }
    // The path to -> ... -> from read from its end is already against the edges.
    std::vector<int> vCycle{static_cast<int>(to)};
    for (size_t v = from;; v = vParent[v]) {
        vCycle.push_back(static_cast<int>(v));
        if (v == to) {
            break;
        }
    }
    return vCycle;
}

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

// The same for cells given as (key, cell) pairs.
inline void f_spread_pairs_over_buckets(const std::vector<std::pair<uint64_t, uint64_t>>& vIn,
                                        std::vector<std::pair<uint64_t, uint64_t>>& vOut,
                                        std::vector<size_t>& vBucketEnd)
{
    f_spread_over_buckets(
        vIn.size(), [&](size_t k) { return vIn[k].first; },
        [&](auto&& fnPlace) {
            for (const auto& pick : vIn) {
                fnPlace(pick.first, pick.second);
            }
        },
        vOut, vBucketEnd);
}

// The first of the cells spread by f_spread_over_buckets, in ascending order, that fnCloses(row,
// column) says closes a violation when added (each bucket sorted only when the walk reaches it);
// nullptr when none does.
template <typename Closes>
const std::pair<uint64_t, uint64_t>* f_first_closing(std::vector<std::pair<uint64_t, uint64_t>>& vSorted,
                                                     const std::vector<size_t>& vBucketEnd, Closes&& fnCloses)
{
    for (size_t b = 0, iDone = 0; b < vBucketEnd.size(); iDone = vBucketEnd[b++]) {
        const auto itBegin = vSorted.begin() + static_cast<std::ptrdiff_t>(iDone);
        const auto itEnd = vSorted.begin() + static_cast<std::ptrdiff_t>(vBucketEnd[b]);
        std::sort(itBegin, itEnd);
        for (auto it = itBegin; it != itEnd; ++it) {
            if (fnCloses(f_cell_row(it->second), f_cell_col(it->second))) {
                return &*it;
            }
        }
    }
    return nullptr;
}

// The smallest k in [lo, hi] for which fnHolds(k) is true, where fnHolds is false up to some
// point and true from there on and fnHolds(hi) is known to be true. O(log(hi - lo)) calls.
template <typename Holds> size_t f_first_holding(size_t lo, size_t hi, Holds&& fnHolds)
{
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (fnHolds(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return hi;
}

// The strongly connected parts of the digraph given by adjacency lists (iterative Tarjan);
// vPart[v] is v's part.
inline std::vector<int> f_strong_parts(const std::vector<std::vector<int>>& vAdj)
{
    const size_t n = vAdj.size();
    std::vector<int> vIndex(n, -1), vLow(n, 0), vPart(n, -1);
    std::vector<char> vOnStack(n, 0);
    std::vector<int> vStack;
    std::vector<std::pair<int, size_t>> vCall; // (node, next successor position)
    int iClock = 0, iParts = 0;
    for (size_t s = 0; s < n; ++s) {
        if (vIndex[s] != -1) {
            continue;
        }
        vCall.emplace_back(static_cast<int>(s), 0);
        while (!vCall.empty()) {
            const auto v = static_cast<size_t>(vCall.back().first);
            size_t& k = vCall.back().second;
            if (k == 0 && vIndex[v] == -1) {
                vIndex[v] = vLow[v] = iClock++;
                vStack.push_back(static_cast<int>(v));
                vOnStack[v] = 1;
            }
            if (k < vAdj[v].size()) {
                const auto u = static_cast<size_t>(vAdj[v][k++]);
                if (vIndex[u] == -1) {
                    vCall.emplace_back(static_cast<int>(u), 0);
                } else if (vOnStack[u]) {
                    vLow[v] = std::min(vLow[v], vIndex[u]);
                }
                continue;
            }
            if (vLow[v] == vIndex[v]) {
                for (;;) {
                    const auto u = static_cast<size_t>(vStack.back());
                    vStack.pop_back();
                    vOnStack[u] = 0;
                    vPart[u] = iParts;
                    if (u == v) {
                        break;
                    }
                }
                ++iParts;
            }
            vCall.pop_back();
            if (!vCall.empty()) {
                const auto p = static_cast<size_t>(vCall.back().first);
                vLow[p] = std::min(vLow[p], vLow[v]);
            }
        }
    }
    return vPart;
}

} // namespace varnexa
