// The direct revealed-preference relation of one user's choices as bit rows and bit columns, with
// the consistency tests, the E+V indices and the estimate of V that work on it.
#pragma once

#include "analyzer/GraphQuestions.h"
#include "analyzer/GreedyRemovals.h"
#include "core/Selection.h"

#include <bit>
#include <cstdint>
#include <optional>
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

// The relation of one user's choices and the results of its tests. One of the builders below
// makes it anew, keeping the storage, so that a run over many users allocates little; the tests
// and the views work on whatever a builder made.
class RelationGraph
{
public:
    // The words of a bit row of n nodes.
    static size_t f_words_for(size_t n) { return (n + 63) / 64; }
    // What bundle (hold, pass) costs at the budget line through (maxHold, 0) and (0, maxPass),
    // with the line's prices normalised to spend 1 on it: the cost every relation from budget
    // lines has.
    static double f_line_cost(double hold, double pass, double maxHold, double maxPass)
    {
        return pass / maxPass + hold / maxHold;
    }

    // The builders. Each makes a relation of n nodes with none related, no components and every
    // E+V index 1, then has fnRow set row i's bits (pRow zeroed, f_words() words) for i from 0 to
    // n - 1 in order, and takes the columns from the rows. No bit of a row past n may be set.
    //
    // From budget lines: one node per choice of vSel, costs f_line_cost of bundle i at line j;
    // with bOwnCosts the steps of E+V are measured relative to each choice's own cost (f_own), as
    // the expenditure relation measures them. The lines' columns (f_hold and the others) are set
    // before the first row, so that fnRow can read them.
    template <typename FillRow>
    void f_build_from_lines(const std::vector<Selection>& vSel, bool bOwnCosts, FillRow&& fnRow)
    {
        f_clear(vSel.size());
        vCost.clear();
        f_take_lines(vSel, bOwnCosts);
        for (size_t i = 0; i < iNodes; ++i) {
            fnRow(i, vRowBits.data() + i * iWords);
        }
        f_take_columns();
    }
    // From prices and quantities, or any costs worked out with the rows: fnRow(i, pCost, pRow)
    // writes row i of the costs (n of them: the cost of bundle i at observation j) beside its
    // bits. When fnRow returns false (a stop request) the relation is left with none related and
    // false comes back.
    template <typename FillRow> bool f_build_from_costs(size_t n, FillRow&& fnRow)
    {
        f_clear(n);
        vOwn.clear();
        vCost.resize(n * n);
        for (size_t i = 0; i < n; ++i) {
            if (!fnRow(i, vCost.data() + i * n, vRowBits.data() + i * iWords)) {
                f_clear(n);
                return false;
            }
        }
        f_take_columns();
        return true;
    }
    // Bits alone, for a relation only tested: f_cost may not be asked of it.
    template <typename FillRow> void f_build_from_bits(size_t n, FillRow&& fnRow)
    {
        f_clear(n);
        vCost.clear();
        vOwn.clear();
        for (size_t i = 0; i < n; ++i) {
            fnRow(i, vRowBits.data() + i * iWords);
        }
        f_take_columns();
    }
    // From cells: each related cell with its cost; a cell of a node with itself, or out of range,
    // is left out. Costs of cells not given are 0.
    void f_build_from_cells(size_t n, const std::vector<RelationCell>& vCells);

    // Swaps cell(i, j) with cell(j, i) (rows with columns); costs and components stay.
    void f_transpose() { std::swap(vRowBits, vColBits); }

    // The tests. WARP: every mutual pair (both cells related) counts two violations; the lowest
    // E+V index and every E+V index become -1.
    void f_test_warp();
    // SARP and GARP: Kosaraju's two-pass search with fixed visiting orders. Every related cell
    // inside a strongly connected component of two or more nodes is one violation. Leaves the
    // components; with bCalcEV the E+V indices (else they stay 1), and with pKeys too the
    // violations' cost keys there. With bCalcEV the stop request is looked for before each
    // component's indices: false when it came, and the results are incomplete; the caller looks
    // for it after a test without them. O(n^2 / 64 + n).
    bool f_test_cycles(ViolationKeys* pKeys, bool bCalcEV, std::stop_token stop = {});

    // The greedy estimate of V over all groups: the mutual-pair nodes as one group when bPair
    // (WARP), else each component of the last component test. nullopt when the stop request came.
    std::optional<int> f_estimate_v(bool bPair, std::stop_token stop = {});

    // Keeps, of the last component test's components, those with vKeep[c] set, in their order:
    // the others' members get the E+V index 1 and the lowest E+V index is taken from the kept.
    // f_violations stays the test's count.
    void f_keep_components(const std::vector<char>& vKeep);

    size_t f_nodes() const { return iNodes; }
    size_t f_words() const { return iWords; } // words of a bit row or column
    // Row i: bit j is cell(i, j). Column j: bit i is the same cell.
    const uint64_t* f_row(size_t i) const { return vRowBits.data() + i * iWords; }
    const uint64_t* f_col(size_t j) const { return vColBits.data() + j * iWords; }
    // Every row, row after row (n * f_words() words).
    const std::vector<uint64_t>& f_rows() const { return vRowBits; }
    bool f_related(size_t i, size_t j) const { return (vRowBits[i * iWords + j / 64] >> (j % 64)) & 1U; }

    // Cell(i, j) costs f_line_cost of bundle i at line j when built from budget lines, else the
    // cost it was built with.
    double f_cost(size_t i, size_t j) const
    {
        if (!vCost.empty()) {
            return vCost[i * iNodes + j];
        }
        return f_line_cost(vHold[i], vPass[i], vMaxHold[j], vMaxPass[j]);
    }
    // Row i of f_cost into pOut[0, n): the same numbers, in one pass a processor can vectorise.
    void f_cost_row(size_t i, double* pOut) const;
    // The cost that orders the steps of E+V: f_cost, relative to what choice j's own bundle cost
    // at its budget under the expenditure relation (the ratio p_j.x_i / p_j.x_j).
    double f_step_cost(size_t i, size_t j) const { return vOwn.empty() ? f_cost(i, j) : f_cost(i, j) / vOwn[j]; }
    // The costs row-major (n * n) when built from costs or cells; empty from budget lines.
    const std::vector<double>& f_costs() const { return vCost; }
    // The budget lines' columns side by side, by choice, when built from them (empty otherwise).
    const std::vector<double>& f_hold() const { return vHold; }
    const std::vector<double>& f_pass() const { return vPass; }
    const std::vector<double>& f_max_hold() const { return vMaxHold; }
    const std::vector<double>& f_max_pass() const { return vMaxPass; }
    // f_cost(j, j) by choice when built with own costs; empty otherwise.
    const std::vector<double>& f_own() const { return vOwn; }

    // The last test's violations and every node's E+V index as the details print it.
    int f_violations() const { return iViolations; }
    double f_ev() const { return dEV; } // the lowest E+V index; -1 after the WARP test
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
    template <typename Visit> void f_for_each_violation(bool bWarp, std::vector<uint64_t>& vMask, Visit&& fnVisit) const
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
    std::vector<GraphNode> vNodes;
    std::vector<GraphNode> vSccNodes;
    int iViolations = 0;
    bool bPairMode = false;
    double dEV = 1.0;

    std::vector<uint64_t> vRowBits;
    std::vector<uint64_t> vColBits;
    size_t iWords = 0;
    size_t iNodes = 0;

    std::vector<double> vHold, vPass, vMaxHold, vMaxPass;
    std::vector<double> vCost; // row-major, n * n, when built from costs or cells
    std::vector<double> vOwn;  // f_cost(j, j) when built with own costs; empty otherwise

    // Components: members of component c are vCompMembers[vCompStart[c]] to
    // vCompMembers[vCompStart[c + 1] - 1].
    std::vector<int> vCompRoots;
    std::vector<size_t> vCompStart;
    std::vector<int> vCompMembers;
    std::vector<double> vEVIndex;

    std::vector<uint64_t> vVisited;
    std::vector<std::pair<size_t, size_t>> vSearchStack; // the searches' stack, kept for its memory
    std::vector<int> vFinishOrder;
    uint64_t* pKeyNext = nullptr;  // where f_calc_ev stores the next kept key, while keys are kept
    std::vector<double> vLowCost;  // f_calc_ev: the cheapest in-relation so far, by node
    std::vector<uint64_t> vLowKey; // and its cost key
    // Scratch of the estimate, kept between groups and users.
    std::vector<uint64_t> vGroupMask, vLocal, vMutual;
    std::vector<int> vLocalOf;
    std::vector<char> vNoneDropped;
    GreedyRemovals greedy;
    BitSearchScratch bitScratch;
    // Scratch of f_keep_components.
    std::vector<int> vKeptRoots, vKeptMembers;
    std::vector<size_t> vKeptStart;

    // Sizes the bits and nodes for n, none related, no components, every E+V index 1; the costs
    // and columns are the builders' to set.
    void f_clear(size_t n);
    // The choices' amounts and limits into the columns; with bOwnCosts their own costs too.
    void f_take_lines(const std::vector<Selection>& vSel, bool bOwnCosts);
    // Fills the columns from the rows.
    void f_take_columns();

    void f_dfs_forward(int iStart);
    void f_dfs_backward(int iStart);
    void f_collect_components();
    // The violations and, with bCalcEV, the E+V indices of the components found; false when the
    // stop request came.
    bool f_report_components(ViolationKeys* pKeys, bool bCalcEV, const std::stop_token& stop);

    // E+V indices of one component's members. Inside a strongly connected component every other
    // member stays reachable from x while only relations into x are removed, so x stays on a
    // cycle until its last in-relation from the component goes: x's index is the smallest cost
    // among those (the last of them in the costliest-first order). dEV is lowered to it.
    void f_calc_ev(const int* pMembers, size_t m, const uint64_t* pMask);

    // The greedy count of one group; nullopt when the stop request came.
    std::optional<int> f_count_removals(const int* pGroup, size_t m, const std::stop_token& stop);

    // The group's members' relation over local indices (vLocalOf, vGroupMask set), as bit rows;
    // with bMutual only the cells related both ways.
    void f_gather_local(const int* pGroup, size_t m, size_t iLocalWords, bool bMutual,
                        std::vector<uint64_t>& vOut) const;

    void f_search(std::vector<GraphNode>& vGraph, int iStart, bool bReverse);
};

} // namespace varnexa
