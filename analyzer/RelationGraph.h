// The direct revealed-preference relation of one user's choices as bit rows and bit columns, with
// the consistency tests, the E+V indices and the estimate of V that work on it.
#pragma once

#include "analyzer/GraphQuestions.h"
#include "analyzer/GreedyRemovals.h"

#include <bit>
#include <cstdint>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace varnexa {

// Cell(i, j) with bRelated: bundle i was affordable at budget j, so choice j is directly revealed
// preferred to choice i. Every search treats it as an edge from node i to node j. The engine keeps
// the relation as bits and works costs out when it needs them; cells are made only on request
// (Analyzer::f_fill_cells).
struct RelationCell
{
    bool bRelated = false;
    double dValue = 0.0; // normalised cost of bundle i at budget j; 0 where unrelated
    int iRow = 0;
    int iCol = 0;
};

struct GraphNode
{
    int iState = 0; // 0 not visited, 1 on the search path, 2 finished
    int iParent = -1;
    int iRoot = -1; // root of the node's component of two or more nodes, or -1
    double dEVIndex = 1.0;

    void f_reset();
};

// The violations' cost keys that the E+V pass works out anyway, kept for E, which needs the same
// costs: when bKept, the first iCount entries of vKeys in the order of f_for_each_violation.
// Left out (bKept false) above kMax violations, where the keys would cost much memory. The table
// only grows, so that a run over many users fills it by position instead of anew.
struct ViolationKeys
{
    static constexpr size_t kMax = size_t{1} << 21;
    std::vector<uint64_t> vKeys;
    size_t iCount = 0;
    bool bKept = false;
};

// The relation of one user's choices and the results of its tests. Its state is the engine's
// (Analyzer builds the relation); everyone else reads it through the views below.
class RelationGraph
{
public:
    size_t f_nodes() const { return iNodes; }
    size_t f_words() const { return iWords; } // words of a bit row or column
    // Row i: bit j is cell(i, j). Column j: bit i is the same cell.
    const uint64_t* f_row(size_t i) const { return vRowBits.data() + i * iWords; }
    const uint64_t* f_col(size_t j) const { return vColBits.data() + j * iWords; }
    bool f_related(size_t i, size_t j) const { return (vRowBits[i * iWords + j / 64] >> (j % 64)) & 1U; }

    // Cell(i, j) costs vPass[i] / vMaxPass[j] + vHold[i] / vMaxHold[j], unless the relation was
    // made by hand with its costs.
    double f_cost(size_t i, size_t j) const
    {
        if (!vCost.empty()) {
            return vCost[i * iNodes + j];
        }
        return vPass[i] / vMaxPass[j] + vHold[i] / vMaxHold[j];
    }
    // Row i of f_cost into pOut[0, n): the same numbers, in one pass a processor can vectorise.
    void f_cost_row(size_t i, double* pOut) const;
    // The cost that orders the steps of E+V: f_cost, relative to what choice j's own bundle cost
    // at its budget under the expenditure relation (the ratio p_j.x_i / p_j.x_j).
    double f_step_cost(size_t i, size_t j) const { return vOwn.empty() ? f_cost(i, j) : f_cost(i, j) / vOwn[j]; }

    // The last test's violations and every node's E+V index as the details print it.
    int f_violations() const { return iViolations; }
    const std::vector<double>& f_ev_indices() const { return vEVIndex; }

    // The components of the last component test: roots ascending; members of component c
    // ascending.
    size_t f_component_count() const { return vCompRoots.size(); }
    const int* f_component_begin(size_t c) const { return vCompMembers.data() + vCompStart[c]; }
    size_t f_component_size(size_t c) const { return vCompStart[c + 1] - vCompStart[c]; }
    // A bit mask of one component's members.
    void f_component_mask(size_t c, std::vector<uint64_t>& vMask) const;
    // The related cells inside component c (its violations), leaving its mask in vMask.
    size_t f_component_cells(size_t c, std::vector<uint64_t>& vMask) const;

    // Calls fn(i, j) for every related cell inside a component (bWarp false) or in a mutual pair
    // (bWarp true): the violations of the last test. Grouped by row, not in row-major order.
    template <typename Visit>
    void f_for_each_violation(bool bWarp, std::vector<uint64_t>& vMask, Visit&& fnVisit) const
    {
        if (bWarp) {
            for (size_t i = 0; i < iNodes; ++i) {
                const uint64_t* pRow = vRowBits.data() + i * iWords;
                const uint64_t* pCol = vColBits.data() + i * iWords;
                for (size_t w = 0; w < iWords; ++w) {
                    for (uint64_t bits = pRow[w] & pCol[w]; bits; bits &= bits - 1) {
                        fnVisit(i, w * 64 + static_cast<size_t>(std::countr_zero(bits)));
                    }
                }
            }
            return;
        }
        for (size_t c = 0; c < vCompRoots.size(); ++c) {
            f_component_mask(c, vMask);
            for (size_t k = vCompStart[c]; k < vCompStart[c + 1]; ++k) {
                const auto i = static_cast<size_t>(vCompMembers[k]);
                const uint64_t* pRow = vRowBits.data() + i * iWords;
                for (size_t w = 0; w < iWords; ++w) {
                    for (uint64_t bits = pRow[w] & vMask[w]; bits; bits &= bits - 1) {
                        fnVisit(i, w * 64 + static_cast<size_t>(std::countr_zero(bits)));
                    }
                }
            }
        }
    }

private:
    friend class Analyzer;
    friend class CceiCalculator; // builds its own relation of ratios on the same machinery
    friend class ExpenditureRelation; // counts the published relation's violations on these components

    std::vector<GraphNode> vNodes;
    std::vector<GraphNode> vSccNodes;
    int iViolations = 0;
    bool bPairMode = false;
    double dEV = 1.0;
    bool bCalcEV = true;

    std::vector<uint64_t> vRowBits;
    std::vector<uint64_t> vColBits;
    size_t iWords = 0;
    size_t iNodes = 0;

    std::vector<double> vHold, vPass, vMaxHold, vMaxPass;
    std::vector<double> vCost; // row-major, n * n, for a relation made by hand
    std::vector<double> vOwn;  // f_cost(j, j) under the two-good expenditure relation; empty otherwise

    // Components: members of component c are vCompMembers[vCompStart[c]] to
    // vCompMembers[vCompStart[c + 1] - 1].
    std::vector<int> vCompRoots;
    std::vector<size_t> vCompStart;
    std::vector<int> vCompMembers;
    std::vector<double> vEVIndex;

    // Checked between steps; a stopped step leaves its results incomplete.
    std::stop_token stop;
    bool bStopped = false;

    std::vector<uint64_t> vVisited;
    std::vector<int> vFinishOrder;
    uint64_t* pKeyNext = nullptr; // where f_calc_ev stores the next kept key, while keys are kept
    std::vector<double> vLowCost; // f_calc_ev: the cheapest in-relation so far, by node
    std::vector<uint64_t> vLowKey; // and its cost key
    // Scratch of the estimate, kept between groups and users.
    std::vector<uint64_t> vGroupMask, vLocal, vMutual;
    std::vector<int> vLocalOf;
    std::vector<char> vNoneDropped;
    GreedyRemovals greedy;
    BitSearchScratch bitScratch;

    // Sizes the bits for n nodes, none related.
    void f_clear(size_t n);
    void f_set_related(size_t i, size_t j);
    // Fills the columns from the rows.
    void f_take_columns();

    // WARP: every mutual pair (both cells related) counts two violations. dEV and every E+V
    // index become -1.
    void f_test_warp();

    // SARP and GARP: Kosaraju's two-pass search with fixed visiting orders. Every related cell
    // inside a strongly connected component of two or more nodes is one violation. Leaves the
    // components in vSccNodes and the flat component lists; with pKeys, the E+V pass keeps the
    // violations' cost keys there. O(n^2 / 64 + n).
    void f_test_cycles(ViolationKeys* pKeys);

    void f_dfs_forward(int iStart);
    void f_dfs_backward(int iStart);
    void f_collect_components();
    void f_report_components(ViolationKeys* pKeys);

    // E+V indices of one component's members. Inside a strongly connected component every other
    // member stays reachable from x while only relations into x are removed, so x stays on a
    // cycle until its last in-relation from the component goes: x's index is the smallest cost
    // among those (the last of them in the costliest-first order). dEV is lowered to it.
    void f_calc_ev(const int* pMembers, size_t m, const uint64_t* pMask);

    // The greedy estimate of V over all groups: the mutual-pair nodes as one group when bPair
    // (WARP), else each component of the last component test.
    int f_estimate_v(bool bPair);
    int f_count_removals(const std::vector<int>& vGroup);
    int f_count_removals(const int* pGroup, size_t m);

    // The group's members' relation over local indices (vLocalOf, vGroupMask set), as bit rows;
    // with bMutual only the cells related both ways.
    void f_gather_local(const int* pGroup, size_t m, size_t iLocalWords, bool bMutual,
                        std::vector<uint64_t>& vOut) const;

    void f_search(std::vector<GraphNode>& vGraph, int iStart, bool bReverse);
};

} // namespace varnexa
