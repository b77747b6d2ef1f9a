#include "analyzer/ExactV.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstddef>

namespace varnexa {

namespace {

using Clock = std::chrono::steady_clock;

bool f_test_bit(const uint64_t* p, size_t v)
{
    return (p[v / 64] >> (v % 64)) & 1U;
}
void f_set_bit(uint64_t* p, size_t v)
{
    p[v / 64] |= uint64_t{1} << (v % 64);
}
void f_clear_bit(uint64_t* p, size_t v)
{
    p[v / 64] &= ~(uint64_t{1} << (v % 64));
}

// Calls fn(v) for every bit set in the iWords words at p, ascending. Words are read one at a
// time as the walk reaches them, so fn may clear bits it has passed.
template <typename Fn>
void f_each_bit(const uint64_t* p, size_t iWords, Fn&& fn)
{
    for (size_t w = 0; w < iWords; ++w) {
        for (uint64_t bits = p[w]; bits; bits &= bits - 1) {
            fn(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
        }
    }
}

// The minimum feedback vertex set of one group over local nodes 0 to m - 1, by branch and bound.
// A level of the search holds the nodes still undecided (S) and the relation among them as bit
// rows and columns: bypassing a kept node rewrites its neighbours' rows, so every level owns a
// copy. Bits of nodes outside S are stale and always masked with S.
class FvsSearch
{
public:
    FvsSearch(size_t iNodes, const std::vector<uint64_t>& vRowsIn, Clock::time_point deadlineAt,
              uint64_t iNodeLimit, uint64_t& iNodesUsed, bool& bBudgetSpent, const std::stop_token& stopToken)
        : m(iNodes)
        , W((iNodes + 63) / 64)
        , iLevelWords((2 * iNodes + 1) * ((iNodes + 63) / 64))
        , deadline(deadlineAt)
        , iWeight(std::max<uint64_t>(1, iNodes * ((iNodes + 63) / 64) / 64))
        , iLimit(iNodeLimit)
        , iUsed(iNodesUsed)
        , bSpent(bBudgetSpent)
        , stop(stopToken)
    {
        f_level(0);
        uint64_t* pS = vLevels[0].data();
        uint64_t* pRows = pS + W;
        uint64_t* pCols = pRows + m * W;
        std::copy(vRowsIn.begin(), vRowsIn.end(), pRows);
        for (size_t v = 0; v < m; ++v) {
            f_set_bit(pS, v);
            f_each_bit(pRows + v * W, W, [&](size_t u) { f_set_bit(pCols + u * W, v); });
        }
        vMask.resize(W);
        vSeen.resize(W);
        vFront.resize(W);
        vNext.resize(W);
        vParent.resize(m);
    }

    // Searches; true when the minimum was proven (then vBest holds it), false when the budget
    // ran out (then only iRootLower holds).
    bool f_run()
    {
        struct Frame
        {
            size_t iEntry = 0;   // drops on the stack when the level was entered
            size_t iReduced = 0; // and after its reductions
            size_t iLower = 0;
            size_t v = 0;
            int iPhase = 0;
        };
        std::vector<Frame> vFrames(1);
        bHaveBest = false;
        vDrops.clear();
        while (!vFrames.empty()) {
            const size_t d = vFrames.size() - 1;
            Frame& frame = vFrames[d];
            uint64_t* pS = vLevels[d].data();
            if (frame.iPhase == 0) {
                // The root is always searched, so every group gets its root bound.
                iUsed += iWeight;
                // A large group's node costs far more than a look at the clock, so it looks each time.
                if (d > 0
                    && (bSpent || iUsed >= iLimit
                        || ((m > 64 || (iUsed & 255) == 0) && (stop.stop_requested() || Clock::now() >= deadline)))) {
                    bSpent = true;
                    return false;
                }
                frame.iEntry = vDrops.size();
                f_reduce(pS);
                frame.iReduced = vDrops.size();
                if (f_empty(pS)) {
                    if (!bHaveBest || vDrops.size() < vBest.size()) {
                        vBest = vDrops;
                        bHaveBest = true;
                    }
                    if (d == 0) {
                        iRootLower = vDrops.size();
                    }
                    vDrops.resize(frame.iEntry);
                    vFrames.pop_back();
                    continue;
                }
                frame.iLower = f_lower(pS);
                if (d == 0) {
                    iRootLower = vDrops.size() + frame.iLower;
                }
                if (bHaveBest && vDrops.size() + frame.iLower >= vBest.size()) {
                    vDrops.resize(frame.iEntry);
                    vFrames.pop_back();
                    continue;
                }
                frame.v = f_branch_node(pS);
                frame.iPhase = 1;
                // First child: drop the node.
                f_level(d + 1);
                pS = vLevels[d].data();
                std::copy_n(pS, iLevelWords, vLevels[d + 1].data());
                f_clear_bit(vLevels[d + 1].data(), frame.v);
                vDrops.push_back(static_cast<int>(frame.v));
                const Frame child;
                vFrames.push_back(child);
                continue;
            }
            if (frame.iPhase == 1) {
                vDrops.resize(frame.iReduced);
                frame.iPhase = 2;
                if (bHaveBest && vDrops.size() + frame.iLower >= vBest.size()) {
                    continue;
                }
                // Second child: keep the node and bypass it.
                const size_t v = frame.v;
                uint64_t* pChild = vLevels[d + 1].data();
                std::copy_n(pS, iLevelWords, pChild);
                f_bypass(pChild, v);
                const Frame child;
                vFrames.push_back(child);
                continue;
            }
            vDrops.resize(frame.iEntry);
            vFrames.pop_back();
        }
        return true;
    }

    std::vector<int> vBest;
    size_t iRootLower = 0;

private:
    size_t m;
    size_t W;
    size_t iLevelWords;
    Clock::time_point deadline;
    uint64_t iWeight; // what one node counts against the limit
    uint64_t iLimit;
    uint64_t& iUsed;
    bool& bSpent;
    const std::stop_token& stop;
    std::vector<std::vector<uint64_t>> vLevels;
    std::vector<int> vDrops;
    bool bHaveBest = false;
    std::vector<uint64_t> vMask, vSeen, vFront, vNext;
    std::vector<size_t> vParent, vQueue;

    void f_level(size_t d)
    {
        while (vLevels.size() <= d) {
            vLevels.emplace_back(iLevelWords, 0);
        }
    }

    bool f_empty(const uint64_t* pS) const
    {
        for (size_t w = 0; w < W; ++w) {
            if (pS[w]) {
                return false;
            }
        }
        return true;
    }

    size_t f_count_in(const uint64_t* p, const uint64_t* pS) const
    {
        size_t c = 0;
        for (size_t w = 0; w < W; ++w) {
            c += static_cast<size_t>(std::popcount(p[w] & pS[w]));
        }
        return c;
    }

    // Keeps v: every cycle through v becomes a cycle through its in-neighbour and out-neighbour
    // joined directly, so each in-neighbour takes v's out-edges. An in-neighbour that is also an
    // out-neighbour gets a self-loop (it must go).
    void f_bypass(uint64_t* pS, size_t v)
    {
        uint64_t* pRows = pS + W;
        uint64_t* pCols = pRows + m * W;
        f_clear_bit(pS, v);
        const uint64_t* pOut = pRows + v * W;
        const uint64_t* pIn = pCols + v * W;
        f_each_bit(pIn, W, [&](size_t a) {
            if (f_test_bit(pS, a)) {
                uint64_t* pRow = pRows + a * W;
                for (size_t w = 0; w < W; ++w) {
                    pRow[w] |= pOut[w] & pS[w];
                }
            }
        });
        f_each_bit(pOut, W, [&](size_t b) {
            if (f_test_bit(pS, b)) {
                uint64_t* pCol = pCols + b * W;
                for (size_t w = 0; w < W; ++w) {
                    pCol[w] |= pIn[w] & pS[w];
                }
            }
        });
    }

    // The reductions that need no choice, until none applies: a self-loop forces a drop; a node
    // with no in- or no out-edge lies on no cycle; a node with one in-neighbour u (or one
    // out-neighbour) is kept and bypassed, since dropping u breaks every cycle dropping it would.
    void f_reduce(uint64_t* pS)
    {
        uint64_t* pRows = pS + W;
        uint64_t* pCols = pRows + m * W;
        for (bool bChanged = true; bChanged;) {
            bChanged = false;
            for (size_t w = 0; w < W; ++w) {
                for (uint64_t bits = pS[w]; bits; bits &= bits - 1) {
                    const size_t v = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                    if (f_test_bit(pRows + v * W, v)) {
                        f_clear_bit(pS, v);
                        vDrops.push_back(static_cast<int>(v));
                        bChanged = true;
                        continue;
                    }
                    const size_t iIn = f_count_in(pCols + v * W, pS);
                    const size_t iOut = iIn == 0 ? 0 : f_count_in(pRows + v * W, pS);
                    if (iIn == 0 || iOut == 0) {
                        f_clear_bit(pS, v);
                        bChanged = true;
                    } else if (iIn == 1 || iOut == 1) {
                        f_bypass(pS, v);
                        bChanged = true;
                    }
                }
            }
        }
    }

    // A lower bound on the drops S still needs: cliques of mutual pairs, taken greedily, need all
    // but one of their nodes dropped; the nodes left alone are packed with disjoint cycles found
    // by breadth-first search, one drop each. Blocks share no node, so the counts add up.
    size_t f_lower(const uint64_t* pS)
    {
        const uint64_t* pRows = pS + W;
        const uint64_t* pCols = pRows + m * W;
        std::vector<uint64_t>& vLeft = vMask; // nodes not yet in a block
        std::copy_n(pS, W, vLeft.data());
        std::vector<uint64_t>& vAlone = vSeen;
        std::fill(vAlone.begin(), vAlone.end(), 0);
        size_t iLower = 0;
        for (size_t w = 0; w < W; ++w) {
            while (vLeft[w]) {
                const size_t v = w * 64 + static_cast<size_t>(std::countr_zero(vLeft[w]));
                f_clear_bit(vLeft.data(), v);
                for (size_t k = 0; k < W; ++k) {
                    vFront[k] = pRows[v * W + k] & pCols[v * W + k] & vLeft[k];
                }
                size_t iSize = 1;
                for (size_t k = 0; k < W; ++k) {
                    while (vFront[k]) {
                        const size_t u = k * 64 + static_cast<size_t>(std::countr_zero(vFront[k]));
                        f_clear_bit(vLeft.data(), u);
                        for (size_t q = 0; q < W; ++q) {
                            vFront[q] &= pRows[u * W + q] & pCols[u * W + q];
                        }
                        ++iSize;
                    }
                }
                if (iSize == 1) {
                    f_set_bit(vAlone.data(), v);
                } else {
                    iLower += iSize - 1;
                }
            }
        }
        // Disjoint cycles among the nodes alone: a start on no cycle within them never gets one
        // as they shrink, so each start is tried once.
        for (size_t w = 0; w < W; ++w) {
            while (vAlone[w]) {
                const size_t s = w * 64 + static_cast<size_t>(std::countr_zero(vAlone[w]));
                const size_t iEnd = f_cycle_through(s, pRows, vAlone.data());
                if (iEnd != kNoNode) {
                    ++iLower;
                    for (size_t x = iEnd; x != s; x = vParent[x]) {
                        f_clear_bit(vAlone.data(), x);
                    }
                }
                f_clear_bit(vAlone.data(), s);
            }
        }
        return iLower;
    }

    // A shortest cycle through s within pWithin: the last node before s, with vParent leading
    // back to s; kNoNode when there is none.
    size_t f_cycle_through(size_t s, const uint64_t* pRows, const uint64_t* pWithin)
    {
        std::fill(vNext.begin(), vNext.end(), 0);
        for (size_t k = 0; k < W; ++k) {
            vNext[k] = pWithin[k];
        }
        f_clear_bit(vNext.data(), s); // unvisited
        vQueue.assign(1, s);
        for (size_t head = 0; head < vQueue.size(); ++head) {
            const size_t x = vQueue[head];
            const uint64_t* pRow = pRows + x * W;
            if (x != s && f_test_bit(pRow, s)) {
                return x;
            }
            for (size_t k = 0; k < W; ++k) {
                for (uint64_t bits = pRow[k] & vNext[k]; bits; bits &= bits - 1) {
                    const size_t y = k * 64 + static_cast<size_t>(std::countr_zero(bits));
                    vParent[y] = x;
                    vQueue.push_back(y);
                }
                vNext[k] &= ~pRow[k];
            }
        }
        return kNoNode;
    }

    // The node to branch on: most mutual pairs, then the largest in-degree times out-degree.
    size_t f_branch_node(const uint64_t* pS) const
    {
        const uint64_t* pRows = pS + W;
        const uint64_t* pCols = pRows + m * W;
        size_t iBest = kNoNode;
        uint64_t iBestScore = 0;
        f_each_bit(pS, W, [&](size_t v) {
            size_t iMutual = 0;
            for (size_t w = 0; w < W; ++w) {
                iMutual += static_cast<size_t>(std::popcount(pRows[v * W + w] & pCols[v * W + w] & pS[w]));
            }
            const uint64_t iScore = (static_cast<uint64_t>(iMutual) << 40)
                                    + f_count_in(pRows + v * W, pS) * f_count_in(pCols + v * W, pS);
            if (iBest == kNoNode || iScore > iBestScore) {
                iBest = v;
                iBestScore = iScore;
            }
        });
        return iBest;
    }
};

// The bit rows of the group's members over local indices: related cells, or with bMutual the
// cells related both ways.
void f_gather(const RelationGraph& graph, const std::vector<int>& vMembers, bool bMutual, std::vector<int>& vLocalOf,
              std::vector<uint64_t>& vOut)
{
    const size_t m = vMembers.size();
    const size_t W = (m + 63) / 64;
    const size_t iWords = graph.f_words();
    vOut.assign(m * W, 0);
    for (size_t lx = 0; lx < m; ++lx) {
        vLocalOf[static_cast<size_t>(vMembers[lx])] = static_cast<int>(lx);
    }
    for (size_t lx = 0; lx < m; ++lx) {
        const auto x = static_cast<size_t>(vMembers[lx]);
        const uint64_t* pRow = graph.f_row(x);
        const uint64_t* pCol = graph.f_col(x);
        for (size_t w = 0; w < iWords; ++w) {
            for (uint64_t bits = bMutual ? pRow[w] & pCol[w] : pRow[w]; bits; bits &= bits - 1) {
                const size_t y = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                const int ly = vLocalOf[y];
                if (ly >= 0 && y != x) {
                    f_set_bit(vOut.data() + lx * W, static_cast<size_t>(ly));
                }
            }
        }
    }
    for (int x : vMembers) {
        vLocalOf[static_cast<size_t>(x)] = -1;
    }
}

// The connected parts of the mutual-pair graph with at least one pair, members ascending.
std::vector<std::vector<int>> f_mutual_parts(const RelationGraph& graph)
{
    const size_t n = graph.f_nodes();
    const size_t iWords = graph.f_words();
    std::vector<std::vector<int>> vParts;
    std::vector<char> vSeen(n, 0);
    std::vector<size_t> vQueue;
    for (size_t s = 0; s < n; ++s) {
        if (vSeen[s]) {
            continue;
        }
        vSeen[s] = 1;
        vQueue.assign(1, s);
        for (size_t head = 0; head < vQueue.size(); ++head) {
            const size_t x = vQueue[head];
            const uint64_t* pRow = graph.f_row(x);
            const uint64_t* pCol = graph.f_col(x);
            for (size_t w = 0; w < iWords; ++w) {
                for (uint64_t bits = pRow[w] & pCol[w]; bits; bits &= bits - 1) {
                    const size_t y = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                    if (!vSeen[y]) {
                        vSeen[y] = 1;
                        vQueue.push_back(y);
                    }
                }
            }
        }
        if (vQueue.size() > 1) {
            std::vector<int>& vPart = vParts.emplace_back(vQueue.begin(), vQueue.end());
            std::sort(vPart.begin(), vPart.end());
        }
    }
    return vParts;
}

} // namespace

ExactV f_exact_v(const RelationGraph& graph, bool bWarp, int iGreedy, const ExactVBudget& budget,
                 std::stop_token stop)
{
    ExactV result;
    result.iUpper = iGreedy;
    std::vector<std::vector<int>> vGroups;
    if (bWarp) {
        vGroups = f_mutual_parts(graph);
    } else {
        for (size_t c = 0; c < graph.f_component_count(); ++c) {
            const int* pMembers = graph.f_component_begin(c);
            vGroups.emplace_back(pMembers, pMembers + graph.f_component_size(c));
        }
    }
    // Without seconds no deadline; a huge count is clamped to a year so the sum cannot overflow.
    const auto deadline = budget.dSeconds > 0.0
        ? Clock::now()
            + std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(std::min(budget.dSeconds, 365.0 * 24 * 3600)))
        : Clock::time_point::max();
    std::vector<int> vLocalOf(graph.f_nodes(), -1);
    std::vector<uint64_t> vRows;
    bool bAllProven = true;
    bool bSpent = stop.stop_requested();
    for (const std::vector<int>& vGroup : vGroups) {
        f_gather(graph, vGroup, bWarp, vLocalOf, vRows);
        FvsSearch search(vGroup.size(), vRows, deadline, budget.iSearchNodes, result.iSearchNodes, bSpent,
                            stop);
        const bool bProven = search.f_run();
        if (bProven) {
            result.iLower += static_cast<int>(search.vBest.size());
            for (int lx : search.vBest) {
                result.vDropped.push_back(vGroup[static_cast<size_t>(lx)]);
            }
        } else {
            result.iLower += static_cast<int>(search.iRootLower);
            bAllProven = false;
        }
    }
    if (bAllProven) {
        result.bProven = true;
        result.iValue = result.iLower;
        std::sort(result.vDropped.begin(), result.vDropped.end());
    } else {
        result.vDropped.clear();
    }
    return result;
}

} // namespace varnexa
