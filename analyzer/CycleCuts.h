// The least cost of cuts that leave a relation without a violating cycle: the search behind
// Varian's index, its inverse, the normalised minimum cost index and the swaps index. Each is
// NP-hard; every strongly connected part is searched on its own, exactly, by branch and bound on
// the cycles within a count of search nodes.
#pragma once

#include "analyzer/ExactV.h"

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

namespace varnexa {

// Edge u -> v (u revealed preferred to v) of ratio r, strict or weak, cut through its group: a
// cut of group g at level L removes every edge of g of ratio L or more. Groups are a choice's
// out-edges (Varian), its in-edges (inverse Varian) or one edge each (minimum cost, swaps).
struct CutEdge
{
    int u;
    int v;
    double r;
    bool bStrict;
    int iGroup;
};

struct CutProblem
{
    size_t iNodes = 0;
    size_t iGroups = 0;
    std::vector<CutEdge> vEdges;
    // The cost of a group cut at level L: (1 - L)^dDegree, or 1 for any cut when bCount.
    double dDegree = 1.0;
    bool bCount = false;
};

struct CutResult
{
    bool bProven = false; // dValue and vLevel hold; otherwise only the bounds
    double dValue = 0.0;  // the least total cost
    double dLower = 0.0;  // a proven lower bound: dValue when proven
    double dUpper = 0.0;  // the cost of the best cuts found: dValue when proven
    // Per group, the level of the best cuts found (2 where uncut), proven when bProven.
    std::vector<double> vLevel;
    uint64_t iSearchNodes = 0;
};

// Every edge left (ratio below its group's level) must lie on no cycle of the edges left that has
// a strict edge. Strongly connected parts one by one; a node of a part of m > 64 nodes counts
// m·ceil(m/64)/64 nodes against budget.iSearchNodes, as exact V's do. A spent budget or a stop
// request gives the bounds only.
CutResult f_least_cuts(const CutProblem& problem, const ExactVBudget& budget, std::stop_token stop = {});

// The bytes f_least_cuts takes at most beyond the problem, for a problem of iNodes nodes, iEdges
// edges and iGroups groups: the parts' lists, and for the part searched and the piece of one
// split beneath it the edges kept, their lists and indices, the groups' levels and the m × m
// index of the edges.
uint64_t f_least_cuts_peak_bytes(size_t iNodes, size_t iEdges, size_t iGroups);

// The total cost of the cuts at vLevel (per group), summed in group order.
double f_cut_cost(const CutProblem& problem, const std::vector<double>& vLevel);

// Whether the edges left at vLevel hold a cycle with a strict edge: the certificate's check.
bool f_has_violating_cycle(const CutProblem& problem, const std::vector<double>& vLevel);

} // namespace varnexa
