// The direct revealed-preference relation of one user's choices as a dense matrix, with the
// consistency tests, the E+V indices and the estimate of V that work on it.
#pragma once

#include "analyzer/GraphQuestions.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace varnexa {

// Cell(i, j) with bRelated: bundle i was affordable at budget j, so choice j is directly revealed
// preferred to choice i. Every search treats it as an edge from node i to node j.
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
    int iDiscovery = 0;
    int iFinish = 0;
    int iParent = -1;
    int iRoot = -1;          // root of the node's component of two or more nodes, or -1
    std::set<int> setMembers; // at a component's root: all its members
    double dEVIndex = 1.0;

    void f_reset();
};

class RelationGraph
{
public:
    std::vector<std::vector<RelationCell>> vRows;
    std::vector<GraphNode> vNodes;
    std::vector<GraphNode> vSccNodes;
    int iClock = 0;
    int iViolations = 0;
    std::string sDetails;
    bool bPairMode = false;
    double dEV = 1.0;
    bool bCalcEV = true;

    // WARP: every mutual pair (both cells related) counts two violations and gets one line
    // "Violation %d,%d: (%d,%d) (%d,%d)\r\n" (1-based). dEV and every dEVIndex become -1.
    void f_test_warp();

    // SARP and GARP: Kosaraju's two-pass search with fixed visiting orders. Every related cell
    // inside a strongly connected component of two or more nodes is one violation. Leaves the
    // components in vSccNodes and writes the components and the E+V table to sDetails. O(n^2).
    void f_test_cycles();

    void f_dfs_forward(int iStart);
    void f_dfs_backward(int iStart);
    void f_collect_components();
    void f_report_components();

    // E+V indices of one component's members. Inside a strongly connected component every other
    // member stays reachable from x while only relations into x are removed, so x stays on a
    // cycle until its last in-relation from the component goes: x's index is the smallest cost
    // among those (the last of them in the costliest-first order). dEV is lowered to it.
    void f_calc_ev(const std::set<int>& setComponent);

    // The greedy estimate of V over all groups: the mutual-pair nodes as one group when bPair
    // (WARP), else each component of the last component test.
    int f_estimate_v(bool bPair);
    int f_count_removals(const std::set<int>& setGroup);

    bool f_related(int i, int j) const
    {
        return vRows[static_cast<size_t>(i)][static_cast<size_t>(j)].bRelated;
    }

private:
    // The relation as bit rows (forward) and bit columns (backward), taken from vRows at the
    // start of each component test, so the searches find the next neighbour a word at a time.
    std::vector<uint64_t> vRowBits;
    std::vector<uint64_t> vColBits;
    std::vector<uint64_t> vVisited;
    size_t iWords = 0;

    void f_take_bits();
    void f_search(std::vector<GraphNode>& vGraph, int iStart, bool bReverse);
};

} // namespace varnexa
