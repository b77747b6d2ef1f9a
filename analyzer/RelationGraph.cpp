#include "analyzer/RelationGraph.h"
#include "analyzer/TargetClones.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace varnexa {

namespace {

// Transposes a 64 x 64 bit block in place (row r's bit c becomes row c's bit r), in six rounds
// of swapping ever smaller sub-blocks.
void f_transpose_block(uint64_t* a)
{
    uint64_t m = 0x00000000FFFFFFFFULL;
    for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
    }
}

} // namespace

void GraphNode::f_reset()
{
    iState = 0;
    iParent = -1;
    iRoot = -1;
    dEVIndex = 1.0;
}

namespace {

VARNEXA_TARGET_CLONES("avx2")
void f_fill_cost_row(double dPass, double dHold, const double* pMaxPass, const double* pMaxHold, double* pOut, size_t n)
{
    for (size_t j = 0; j < n; ++j) {
        pOut[j] = dPass / pMaxPass[j] + dHold / pMaxHold[j];
    }
}

} // namespace

void RelationGraph::f_cost_row(size_t i, double* pOut) const
{
    if (!vCost.empty()) {
        std::copy_n(vCost.data() + i * iNodes, iNodes, pOut);
        return;
    }
    f_fill_cost_row(vPass[i], vHold[i], vMaxPass.data(), vMaxHold.data(), pOut, iNodes);
}

void RelationGraph::f_clear(size_t n)
{
    iNodes = n;
    iWords = f_words_for(n);
    vNodes.assign(n, GraphNode{});
    vRowBits.assign(n * iWords, 0);
    vColBits.assign(n * iWords, 0);
    vCompRoots.clear();
    vCompStart.assign(1, 0);
    vCompMembers.clear();
    vEVIndex.assign(n, 1.0);
}

void RelationGraph::f_take_lines(const std::vector<Selection>& vSel, bool bOwnCosts)
{
    // The columns' values side by side, so that deciding a row is one loop the compiler can
    // vectorise.
    const size_t n = vSel.size();
    vHold.resize(n);
    vPass.resize(n);
    vMaxHold.resize(n);
    vMaxPass.resize(n);
    for (size_t j = 0; j < n; ++j) {
        vHold[j] = vSel[j].hold;
        vPass[j] = vSel[j].pass;
        vMaxHold[j] = vSel[j].maxHold;
        vMaxPass[j] = vSel[j].maxPass;
    }
    vOwn.clear();
    if (bOwnCosts) {
        vOwn.resize(n);
        for (size_t j = 0; j < n; ++j) {
            vOwn[j] = f_cost(j, j);
        }
    }
}

void RelationGraph::f_build_from_cells(size_t n, const std::vector<RelationCell>& vCells)
{
    f_clear(n);
    vOwn.clear();
    vCost.assign(n * n, 0.0);
    for (const RelationCell& cell : vCells) {
        const auto i = static_cast<size_t>(cell.iRow), j = static_cast<size_t>(cell.iCol);
        if (i != j && i < n && j < n) {
            vRowBits[i * iWords + j / 64] |= uint64_t{1} << (j % 64);
            vCost[i * n + j] = cell.dValue;
        }
    }
    f_take_columns();
}

void RelationGraph::f_keep_components(const std::vector<char>& vKeep)
{
    vKeptRoots.clear();
    vKeptMembers.clear();
    vKeptStart.assign(1, 0);
    dEV = 1.0;
    for (size_t c = 0; c < vCompRoots.size(); ++c) {
        const int* pMembers = vCompMembers.data() + vCompStart[c];
        const size_t m = vCompStart[c + 1] - vCompStart[c];
        if (!vKeep[c]) {
            for (size_t k = 0; k < m; ++k) {
                const auto i = static_cast<size_t>(pMembers[k]);
                vNodes[i].dEVIndex = 1.0;
                vEVIndex[i] = 1.0;
            }
            continue;
        }
        vKeptRoots.push_back(vCompRoots[c]);
        vKeptMembers.insert(vKeptMembers.end(), pMembers, pMembers + m);
        vKeptStart.push_back(vKeptMembers.size());
        for (size_t k = 0; k < m; ++k) {
            dEV = std::min(dEV, vEVIndex[static_cast<size_t>(pMembers[k])]);
        }
    }
    // Swapped, so that both sides keep their room for the next user.
    vCompRoots.swap(vKeptRoots);
    vCompStart.swap(vKeptStart);
    vCompMembers.swap(vKeptMembers);
}

void RelationGraph::f_take_columns()
{
    const size_t n = iNodes;
    if (n <= 8) {
        // A handful of choices (the common case in studies of many small users): setting the
        // few bits one by one costs less than transposing a whole 64 x 64 block.
        for (size_t j = 0; j < n; ++j) {
            vColBits[j] = 0;
        }
        for (size_t i = 0; i < n; ++i) {
            for (uint64_t bits = vRowBits[i]; bits != 0; bits &= bits - 1) {
                vColBits[static_cast<size_t>(std::countr_zero(bits))] |= uint64_t{1} << i;
            }
        }
        return;
    }
    // The columns are the rows of the transposed bit matrix, taken 64 by 64 rows at a time.
    uint64_t block[64];
    for (size_t bi = 0; bi < iWords; ++bi) {
        for (size_t bj = 0; bj < iWords; ++bj) {
            for (size_t r = 0; r < 64; ++r) {
                const size_t i = bi * 64 + r;
                block[r] = i < n ? vRowBits[i * iWords + bj] : 0;
            }
            f_transpose_block(block);
            for (size_t r = 0; r < 64; ++r) {
                const size_t j = bj * 64 + r;
                if (j < n) {
                    vColBits[j * iWords + bi] = block[r];
                }
            }
        }
    }
}

void RelationGraph::f_test_warp()
{
    dEV = -1.0;
    iViolations = 0;
    vCompRoots.clear();
    vCompStart.assign(1, 0);
    vCompMembers.clear();
    for (GraphNode& node : vNodes) {
        node.dEVIndex = -1.0;
    }
    vEVIndex.assign(iNodes, -1.0);
    // Both cells of every mutual pair are counted, two violations per pair.
    long long iCount = 0;
    for (size_t k = 0; k < vRowBits.size(); ++k) {
        iCount += std::popcount(vRowBits[k] & vColBits[k]);
    }
    iViolations = static_cast<int>(iCount);
}

void RelationGraph::f_search(std::vector<GraphNode>& vGraph, int iStart, bool bReverse)
{
    // Neighbours are taken in ascending index as a scan of the row (forward) or column (backward)
    // would take them; a neighbour already visited when the scan reaches it is passed over, so
    // searching the bits of "related and not yet visited" from the scan position finds the same
    // next neighbour.
    const size_t n = iNodes;
    const std::vector<uint64_t>& vBits = bReverse ? vColBits : vRowBits;
    f_depth_first(
        static_cast<size_t>(iStart),
        [&](size_t v, size_t parent) {
            f_enter_node(vGraph[v], parent);
            vVisited[v / 64] |= uint64_t{1} << (v % 64);
        },
        [&](size_t v, size_t& j) { return f_next_unvisited(vBits.data() + v * iWords, vVisited.data(), iWords, n, j); },
        [&](size_t v) {
            f_finish_node(vGraph[v]);
            if (!bReverse) {
                vFinishOrder.push_back(static_cast<int>(v));
            }
        },
        vSearchStack);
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
    // Every node of a backward search tree of two or more nodes gets the tree's root. A node
    // alone in its tree keeps iRoot -1.
    const size_t n = vSccNodes.size();
    std::vector<int> vPath;
    for (size_t k = 0; k < n; ++k) {
        if (vSccNodes[k].iParent == -1 || vSccNodes[k].iRoot != -1) {
            continue;
        }
        vPath.assign(1, static_cast<int>(k));
        int m = vSccNodes[k].iParent;
        int r = -1;
        for (;;) {
            GraphNode& node = vSccNodes[static_cast<size_t>(m)];
            if (node.iRoot != -1) {
                r = node.iRoot;
                break;
            }
            vPath.push_back(m);
            if (node.iParent == -1) {
                r = m;
                break;
            }
            m = node.iParent;
        }
        for (int v : vPath) {
            vSccNodes[static_cast<size_t>(v)].iRoot = r;
        }
    }
    // Flat member lists, components in ascending root order, members ascending.
    std::vector<int> vIndex(n, -1);
    vCompRoots.clear();
    for (size_t k = 0; k < n; ++k) {
        if (vSccNodes[k].iRoot == static_cast<int>(k)) {
            vIndex[k] = static_cast<int>(vCompRoots.size());
            vCompRoots.push_back(static_cast<int>(k));
        }
    }
    vCompStart.assign(vCompRoots.size() + 1, 0);
    for (size_t k = 0; k < n; ++k) {
        if (vSccNodes[k].iRoot != -1) {
            ++vCompStart[static_cast<size_t>(vIndex[static_cast<size_t>(vSccNodes[k].iRoot)]) + 1];
        }
    }
    for (size_t c = 0; c < vCompRoots.size(); ++c) {
        vCompStart[c + 1] += vCompStart[c];
    }
    vCompMembers.resize(vCompStart.back());
    std::vector<size_t> vFill(vCompStart.begin(), vCompStart.end() - 1);
    for (size_t k = 0; k < n; ++k) {
        if (vSccNodes[k].iRoot != -1) {
            vCompMembers[vFill[static_cast<size_t>(vIndex[static_cast<size_t>(vSccNodes[k].iRoot)])]++] =
                static_cast<int>(k);
        }
    }
}

void RelationGraph::f_component_mask(size_t c, std::vector<uint64_t>& vMask) const
{
    vMask.assign(iWords, 0);
    for (size_t k = vCompStart[c]; k < vCompStart[c + 1]; ++k) {
        const auto v = static_cast<size_t>(vCompMembers[k]);
        vMask[v / 64] |= uint64_t{1} << (v % 64);
    }
}

size_t RelationGraph::f_component_cells(size_t c, std::vector<uint64_t>& vMask) const
{
    f_component_mask(c, vMask);
    size_t iCells = 0;
    for (size_t k = vCompStart[c]; k < vCompStart[c + 1]; ++k) {
        const uint64_t* pRow = vRowBits.data() + static_cast<size_t>(vCompMembers[k]) * iWords;
        for (size_t w = 0; w < iWords; ++w) {
            iCells += static_cast<size_t>(std::popcount(pRow[w] & vMask[w]));
        }
    }
    return iCells;
}

bool RelationGraph::f_report_components(ViolationKeys* pKeys, bool bCalcEV, const std::stop_token& stop)
{
    dEV = 1.0;
    iViolations = 0;
    std::vector<uint64_t> vMask;
    long long iCount = 0;
    pKeyNext = nullptr;
    if (pKeys) {
        pKeys->bKept = false;
    }
    if (bCalcEV) {
        vLowCost.resize(iNodes);
        vLowKey.resize(iNodes);
        if (pKeys) {
            // Counted first, so that the keys are kept only where they stay few.
            size_t iCells = 0;
            for (size_t c = 0; c < vCompRoots.size(); ++c) {
                iCells += f_component_cells(c, vMask);
            }
            pKeys->iCount = 0;
            if (iCells <= ViolationKeys::kMax) {
                // Written by position: E+V stores a key a violation.
                if (pKeys->vKeys.size() < iCells) {
                    pKeys->vKeys.resize(iCells);
                }
                pKeyNext = pKeys->vKeys.data();
                pKeys->iCount = iCells;
                pKeys->bKept = true;
            }
        }
    }
    for (size_t c = 0; c < vCompRoots.size(); ++c) {
        const size_t iCells = f_component_cells(c, vMask);
        const int* pMembers = vCompMembers.data() + vCompStart[c];
        const size_t m = vCompStart[c + 1] - vCompStart[c];
        if (bCalcEV) {
            if (stop.stop_requested()) {
                pKeyNext = nullptr;
                return false;
            }
            f_calc_ev(pMembers, m, vMask.data());
        }
        iCount += static_cast<long long>(iCells);
    }
    pKeyNext = nullptr;
    iViolations = static_cast<int>(iCount);
    vEVIndex.resize(vNodes.size());
    for (size_t k = 0; k < vNodes.size(); ++k) {
        vEVIndex[k] = vNodes[k].dEVIndex;
    }
    return true;
}

bool RelationGraph::f_test_cycles(ViolationKeys* pKeys, bool bCalcEV, std::stop_token stop)
{
    bPairMode = false;
    for (GraphNode& node : vNodes) {
        node.f_reset();
    }
    const size_t n = vNodes.size();
    vVisited.assign(iWords, 0);
    vFinishOrder.clear();
    vFinishOrder.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (vNodes[i].iState == 0) {
            f_dfs_forward(static_cast<int>(i));
        }
    }

    vSccNodes.assign(n, GraphNode{});
    // Descending finish time is the forward search's finish order reversed.
    vVisited.assign(iWords, 0);
    for (auto it = vFinishOrder.rbegin(); it != vFinishOrder.rend(); ++it) {
        if (vSccNodes[static_cast<size_t>(*it)].iState == 0) {
            f_dfs_backward(*it);
        }
    }
    f_collect_components();
    return f_report_components(pKeys, bCalcEV, stop);
}

void RelationGraph::f_calc_ev(const int* pMembers, size_t m, const uint64_t* pMask)
{
    // The costliest-first walk ends at the cheapest in-relation; among equal costs the walk (a
    // stable order of in-neighbours taken in ascending index) ends at the highest index. Taken
    // row by row, members ascending, each column meets its in-neighbours in ascending index, and
    // the cells come in the order f_for_each_violation gives them, so E can keep their costs.
    // Compared by cost key (f_cost_key); no cost has the key kNoKey, so the first
    // in-relation always takes its place.
    constexpr uint64_t kNoKey = ~uint64_t{0};
    for (size_t k = 0; k < m; ++k) {
        const auto x = static_cast<size_t>(pMembers[k]);
        vLowCost[x] = 1.0;
        vLowKey[x] = kNoKey;
    }
    for (size_t k = 0; k < m; ++k) {
        const auto y = static_cast<size_t>(pMembers[k]);
        const uint64_t* pRow = vRowBits.data() + y * iWords;
        for (size_t w = 0; w < iWords; ++w) {
            for (uint64_t bits = pRow[w] & pMask[w]; bits; bits &= bits - 1) {
                const size_t x = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                const double dCost = f_step_cost(y, x);
                const uint64_t iKey = f_cost_key(dCost);
                if (iKey <= vLowKey[x]) {
                    vLowCost[x] = dCost;
                    vLowKey[x] = iKey;
                }
                if (pKeyNext) {
                    *pKeyNext++ = iKey;
                }
            }
        }
    }
    for (size_t k = 0; k < m; ++k) {
        const auto x = static_cast<size_t>(pMembers[k]);
        GraphNode& node = vNodes[x];
        if (vLowKey[x] == kNoKey) {
            node.dEVIndex = -1.0; // no way off the cycle; cannot happen inside a component
            continue;
        }
        const double F = vLowCost[x];
        node.dEVIndex = F;
        if (F <= dEV) {
            dEV = F;
        }
    }
}

namespace {

// Each member's related cells within the mask: out of its row and into its column; processors
// with a bit-count instruction count in one step.
VARNEXA_TARGET_CLONES("popcnt")
void f_group_degrees(const uint64_t* pRowBits, const uint64_t* pColBits, const uint64_t* pMask, size_t iWords,
                     const int* pGroup, size_t m, size_t* pIn, size_t* pOut)
{
    for (size_t lx = 0; lx < m; ++lx) {
        const auto x = static_cast<size_t>(pGroup[lx]);
        const uint64_t* pRow = pRowBits + x * iWords;
        const uint64_t* pCol = pColBits + x * iWords;
        size_t iIn = 0, iOut = 0;
        for (size_t w = 0; w < iWords; ++w) {
            iOut += static_cast<size_t>(std::popcount(pRow[w] & pMask[w]));
            iIn += static_cast<size_t>(std::popcount(pCol[w] & pMask[w]));
        }
        pIn[lx] = iIn;
        pOut[lx] = iOut;
    }
}

} // namespace

void RelationGraph::f_gather_local(const int* pGroup, size_t m, size_t iLocalWords, bool bMutual,
                                   std::vector<uint64_t>& vOut) const
{
    // Row lx: the related members (both ways when bMutual) of member lx, by local index. A group
    // of every node (one component holding all choices, the usual tangled user) is the relation
    // itself; otherwise the bits inside the group are moved to their local places.
    vOut.assign(m * iLocalWords, 0);
    const bool bAll = m == iNodes;
    for (size_t lx = 0; lx < m; ++lx) {
        const auto x = static_cast<size_t>(pGroup[lx]);
        const uint64_t* pRow = vRowBits.data() + x * iWords;
        const uint64_t* pCol = vColBits.data() + x * iWords;
        uint64_t* pLocal = vOut.data() + lx * iLocalWords;
        if (bAll) {
            for (size_t w = 0; w < iWords; ++w) {
                pLocal[w] = (bMutual ? pRow[w] & pCol[w] : pRow[w]);
            }
            pLocal[lx / 64] &= ~(uint64_t{1} << (lx % 64));
            continue;
        }
        uint64_t iWord = 0; // the local row's only word when the group is at most 64 long
        for (size_t w = 0; w < iWords; ++w) {
            uint64_t bits = pRow[w] & vGroupMask[w];
            if (bMutual) {
                bits &= pCol[w];
            }
            for (; bits; bits &= bits - 1) {
                const auto ly = static_cast<size_t>(vLocalOf[w * 64 + static_cast<size_t>(std::countr_zero(bits))]);
                if (iLocalWords == 1) {
                    iWord |= uint64_t{1} << ly;
                } else {
                    pLocal[ly / 64] |= uint64_t{1} << (ly % 64);
                }
            }
        }
        if (iLocalWords == 1) {
            pLocal[0] = iWord & ~(uint64_t{1} << lx);
        } else {
            pLocal[lx / 64] &= ~(uint64_t{1} << (lx % 64));
        }
    }
}

std::optional<int> RelationGraph::f_count_removals(const int* pGroup, size_t m, const std::stop_token& stop)
{
    // The group's relation over local indices, as bit rows (and, for pairs, the mutual bits).
    if (m == 0) {
        return 0;
    }
    const size_t iLocalWords = (m + 63) / 64;
    vGroupMask.assign(iWords, 0);
    vLocalOf.resize(iNodes);
    for (size_t lx = 0; lx < m; ++lx) {
        const auto x = static_cast<size_t>(pGroup[lx]);
        vGroupMask[x / 64] |= uint64_t{1} << (x % 64);
        vLocalOf[x] = static_cast<int>(lx);
    }
    f_gather_local(pGroup, m, iLocalWords, false, vLocal);
    if (bPairMode) {
        f_gather_local(pGroup, m, iLocalWords, true, vMutual);
    }
    vNoneDropped.assign(m, 0);
    auto f_cycle_left = [&](const char* pDropped) {
        if (bPairMode) {
            return f_bits_have_mutual_pair(m, iLocalWords, vMutual.data(), pDropped, bitScratch);
        }
        return iLocalWords == 1 ? f_word_rows_have_cycle(m, vLocal.data(), pDropped)
                                : f_bits_have_cycle(m, iLocalWords, vLocal.data(), pDropped, bitScratch);
    };
    if (!f_cycle_left(vNoneDropped.data())) {
        return 0;
    }
    // Degrees inside the group, from the member's row and column (a node is never related to
    // itself; the local rows leave such a bit out all the same, and so do these counts).
    greedy.vIn.resize(m);
    greedy.vOut.resize(m);
    f_group_degrees(vRowBits.data(), vColBits.data(), vGroupMask.data(), iWords, pGroup, m, greedy.vIn.data(),
                    greedy.vOut.data());
    for (size_t lx = 0; lx < m; ++lx) {
        const auto x = static_cast<size_t>(pGroup[lx]);
        const size_t iSelf = f_related(x, x) ? 1 : 0;
        greedy.vIn[lx] -= iSelf;
        greedy.vOut[lx] -= iSelf;
    }
    const size_t iCount = greedy.f_count(
        m,
        [&](size_t v, auto&& fnVisit) {
            const uint64_t* pLocal = vLocal.data() + v * iLocalWords;
            for (size_t w = 0; w < iLocalWords; ++w) {
                for (uint64_t bits = pLocal[w]; bits; bits &= bits - 1) {
                    fnVisit(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
                }
            }
        },
        f_cycle_left, [&] { return stop.stop_requested(); });
    if (iCount == kNoNode) {
        return std::nullopt;
    }
    return static_cast<int>(iCount);
}

std::optional<int> RelationGraph::f_estimate_v(bool bPair, std::stop_token stop)
{
    bPairMode = bPair;
    int iTotal = 0;
    const size_t n = iNodes;
    std::vector<int> vGroup;
    if (bPair) {
        for (size_t a = 0; a < n; ++a) {
            const uint64_t* pRow = vRowBits.data() + a * iWords;
            const uint64_t* pCol = vColBits.data() + a * iWords;
            for (size_t w = 0; w < iWords; ++w) {
                if (pRow[w] & pCol[w]) {
                    vGroup.push_back(static_cast<int>(a));
                    break;
                }
            }
        }
        return f_count_removals(vGroup.data(), vGroup.size(), stop);
    }
    for (size_t c = 0; c < vCompRoots.size(); ++c) {
        const std::optional<int> iCount =
            f_count_removals(vCompMembers.data() + vCompStart[c], vCompStart[c + 1] - vCompStart[c], stop);
        if (!iCount) {
            return std::nullopt;
        }
        iTotal += *iCount;
    }
    return iTotal;
}

} // namespace varnexa
