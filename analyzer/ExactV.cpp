#include "analyzer/ExactV.h"

#include "analyzer/Analyzer.h"
#include "analyzer/TargetClones.h"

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
template <typename Fn> void f_each_bit(const uint64_t* p, size_t iWords, Fn&& fn)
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
//
// A level takes about m * m / 4 bytes and the search may go m levels deep, so at most
// ExactVBudget::iLevels levels are held at once: the root, the levels whose depth is a multiple
// of a stride, and the deepest ones. When the slots are full the shallowest other level is let go
// (the stride doubles when every held level is on it), and a level let go is worked out again from
// the nearest held level above it by replaying the steps that led to it: the steps are exact, so
// it is the same level and the search the same.
class FvsSearch
{
public:
    FvsSearch(size_t iNodes, const std::vector<uint64_t>& vRowsIn, Clock::time_point deadlineAt, uint64_t iNodeLimit,
              size_t iLevelLimit, uint64_t& iNodesUsed, bool& bBudgetSpent, const std::stop_token& stopToken)
        : m(iNodes)
        , W((iNodes + 63) / 64)
        , iLevelWords((2 * iNodes + 1) * ((iNodes + 63) / 64))
        , iMaxLevels(std::max<size_t>(iLevelLimit, 3))
        , deadline(deadlineAt)
        , iWeight(std::max<uint64_t>(1, iNodes * ((iNodes + 63) / 64) / 64))
        , iLimit(iNodeLimit)
        , iUsed(iNodesUsed)
        , bSpent(bBudgetSpent)
        , stop(stopToken)
    {
        uint64_t* pS = f_new_level(0, kNoNode);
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
        vFrames.assign(1, Frame{});
        bHaveBest = false;
        vDrops.clear();
        while (!vFrames.empty()) {
            const size_t d = vFrames.size() - 1;
            Frame& frame = vFrames[d];
            if (frame.iPhase == 0) {
                // The level was made by the step into it just before, so it is held.
                uint64_t* pS = f_level_at(d);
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
                uint64_t* pChild = f_new_level(d + 1, d);
                std::copy_n(pS, iLevelWords, pChild);
                f_clear_bit(pChild, frame.v);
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
                const uint64_t* pS = f_level_at(d);
                uint64_t* pChild = f_new_level(d + 1, d);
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
    size_t iMaxLevels;
    Clock::time_point deadline;
    uint64_t iWeight; // what one node counts against the limit
    uint64_t iLimit;
    uint64_t& iUsed;
    bool& bSpent;
    const std::stop_token& stop;
    struct Frame
    {
        size_t iEntry = 0;   // drops on the stack when the level was entered
        size_t iReduced = 0; // and after its reductions
        size_t iLower = 0;
        size_t v = 0;
        int iPhase = 0; // 1 while in the child that drops v, 2 while in the one that bypasses it
    };
    std::vector<Frame> vFrames;
    std::vector<std::vector<uint64_t>> vSlots; // at most iMaxLevels levels
    std::vector<size_t> vDepthOf;              // the depth held in each slot, kNoNode when free
    std::vector<size_t> vSlotOf;               // the slot of each depth on the path, kNoNode when not held
    size_t iStride = 1;                        // held levels at multiples of it are let go last
    std::vector<int> vDrops;
    bool bHaveBest = false;
    std::vector<uint64_t> vMask, vSeen, vFront, vNext;
    std::vector<size_t> vParent, vQueue;

    // Lets go the levels deeper than d: they belong to frames the search has left.
    void f_release_deeper(size_t d)
    {
        for (size_t e = d + 1; e < vSlotOf.size(); ++e) {
            if (vSlotOf[e] != kNoNode) {
                vDepthOf[vSlotOf[e]] = kNoNode;
            }
        }
        vSlotOf.resize(d + 1, kNoNode);
    }

    // A slot for a new level, letting one go when all are taken; never the root's nor iKeep's.
    size_t f_free_slot(size_t iKeep)
    {
        for (size_t k = 0; k < vSlots.size(); ++k) {
            if (vDepthOf[k] == kNoNode) {
                return k;
            }
        }
        if (vSlots.size() < iMaxLevels) {
            vSlots.emplace_back(iLevelWords, 0);
            vDepthOf.push_back(kNoNode);
            return vSlots.size() - 1;
        }
        // At least three slots, so a level neither the root nor iKeep is held; once the stride
        // passes the depth, every level but the root is off it.
        for (;; iStride *= 2) {
            for (size_t e = 1; e < vSlotOf.size(); ++e) {
                if (vSlotOf[e] != kNoNode && e % iStride != 0 && e != iKeep) {
                    const size_t k = vSlotOf[e];
                    vSlotOf[e] = kNoNode;
                    vDepthOf[k] = kNoNode;
                    return k;
                }
            }
        }
    }

    // Room for the level at depth d, whose parent iParent (held) is copied into it next.
    uint64_t* f_new_level(size_t d, size_t iParent)
    {
        f_release_deeper(d > 0 ? d - 1 : 0);
        const size_t k = f_free_slot(iParent);
        vDepthOf[k] = d;
        vSlotOf.resize(d + 1, kNoNode);
        vSlotOf[d] = k;
        return vSlots[k].data();
    }

    // The level of frame d, worked out again from the nearest held level above it when it was
    // let go: each step as the search took it, the parent's node dropped (phase 1) or bypassed
    // (phase 2) and the reductions after it, their drops already counted in the frames.
    uint64_t* f_level_at(size_t d)
    {
        f_release_deeper(d);
        size_t a = d;
        while (vSlotOf[a] == kNoNode) {
            --a; // the root is always held
        }
        for (; a < d; ++a) {
            uint64_t* pChild = f_new_level(a + 1, a);
            std::copy_n(vSlots[vSlotOf[a]].data(), iLevelWords, pChild);
            const Frame& parent = vFrames[a];
            if (parent.iPhase == 1) {
                f_clear_bit(pChild, parent.v);
            } else {
                f_bypass(pChild, parent.v);
            }
            const size_t iKept = vDrops.size();
            f_reduce(pChild);
            vDrops.resize(iKept);
        }
        return vSlots[vSlotOf[d]].data();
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
            const uint64_t iScore =
                (static_cast<uint64_t>(iMutual) << 40) + f_count_in(pRows + v * W, pS) * f_count_in(pCols + v * W, pS);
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

// dSeconds after now, or the clock's end when that lies beyond it: a budget of billions of seconds
// would overflow the clock's ticks and end before the search starts. A second of margin absorbs
// the rounding of the conversion.
Clock::time_point f_deadline(Clock::time_point now, double dSeconds)
{
    const std::chrono::duration<double> dLeft = Clock::time_point::max() - now;
    if (!(dSeconds < dLeft.count() - 1.0)) {
        return Clock::time_point::max();
    }
    return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(dSeconds, 0.0)));
}

// The search with every call inlined, compiled twice: with the processor's popcount instruction
// where it has one (the build targets the baseline, where std::popcount calls a library loop
// that took over a quarter of the search), and portable. Both count the same bits. Clang cannot
// combine the two attributes, so its builds (the fuzzers) keep the one portable copy.
#if defined(__clang__)
bool f_run_search(FvsSearch& search)
#else
VARNEXA_TARGET_CLONES("popcnt") __attribute__((flatten)) bool f_run_search(FvsSearch& search)
#endif
{
    return search.f_run();
}

} // namespace

std::chrono::steady_clock::time_point f_exact_v_deadline(const ExactVBudget& budget)
{
    // Without seconds no deadline: the search nodes alone bound the search.
    return budget.dSeconds > 0.0 ? f_deadline(Clock::now(), budget.dSeconds) : Clock::time_point::max();
}

ExactV f_exact_v(const Analyzer& analyzer, int iGreedy, const ExactVBudget& budget, std::stop_token stop)
{
    const RelationGraph& graph = analyzer.f_graph();
    const bool bWarp = analyzer.f_mode() == AnalyzerMode::Warp;
    const ExpenditureRelation* pExpenditure = analyzer.f_expenditure();
    if (pExpenditure && pExpenditure->f_has_tie_cycles()) {
        return pExpenditure->f_exact_v(graph, iGreedy, budget, stop);
    }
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
    const Clock::time_point deadline = f_exact_v_deadline(budget);
    std::vector<int> vLocalOf(graph.f_nodes(), -1);
    std::vector<uint64_t> vRows;
    bool bAllProven = true;
    bool bSpent = stop.stop_requested();
    for (const std::vector<int>& vGroup : vGroups) {
        f_gather(graph, vGroup, bWarp, vLocalOf, vRows);
        FvsSearch search(vGroup.size(), vRows, deadline, budget.iSearchNodes, budget.iLevels, result.iSearchNodes,
                         bSpent, stop);
        const bool bProven = f_run_search(search);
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

uint64_t f_exact_v_peak_bytes(size_t n)
{
    const auto m = static_cast<uint64_t>(n);
    const uint64_t W = (m + 63) / 64;
    const uint64_t iLevel = (2 * m + 1) * W * 8 + 2 * sizeof(std::vector<uint64_t>) + 2 * sizeof(size_t);
    const uint64_t iLevels = std::min<uint64_t>(m + 1, kExactVLevels) * iLevel;
    // The gathered rows; per choice a frame, its slot, the group lists, the drops and the search's
    // scratch (a queue, parents); the best set and the result's.
    return iLevels + m * W * 8 + m * 256 + 4096;
}

} // namespace varnexa
