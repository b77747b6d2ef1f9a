// Exact V: the fewest choices whose removal leaves no violation of the tested relation, with one
// such set of choices, found by branch and bound within a budget.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

namespace varnexa {

class Analyzer;

// The levels of its relation the search holds at once by default (see ExactVBudget::iLevels).
inline constexpr size_t kExactVLevels = 96;

// How much work one user may take. The count of search nodes is the budget by default, so a
// result depends on the data alone (not on the machine, its load or the threads); a node of a
// group above 64 choices counts as m·ceil(m/64)/64 nodes, the words of its relation over those of
// 64 choices, since its cost grows so. The default ends any user within a few seconds here. The
// seconds, when above 0, add a wall-clock cap, checked every few hundred nodes: results may then
// depend on the machine.
struct ExactVBudget
{
    static constexpr uint64_t kDefaultSearchNodes = 2'000'000;
    double dSeconds = 0.0;
    uint64_t iSearchNodes = kDefaultSearchNodes;
    // A level of the search over a group of m choices takes about m * m / 4 bytes, and the search
    // may go m levels deep: it holds at most this many (at least 3) and works the others out
    // again when it comes back to them, which changes nothing but the time it takes.
    size_t iLevels = kExactVLevels;
};

// When a search under budget must end: budget.dSeconds from now (saturated at the clock's end), or
// never when no seconds are given and the search nodes alone bound it.
std::chrono::steady_clock::time_point f_exact_v_deadline(const ExactVBudget& budget);

struct ExactV
{
    bool bProven = false; // iValue and vDropped hold; otherwise only the bounds do
    int iValue = 0;
    int iLower = 0; // a proven lower bound: iValue when proven
    int iUpper = 0; // the engine's greedy estimate, as given
    // A minimum set of choices to drop (0-based, ascending) when proven: the first minimum set the
    // search meets, so the same relation always gives the same set; not the lexicographically
    // smallest one.
    std::vector<int> vDropped;
    uint64_t iSearchNodes = 0; // the work done, for benchmarks
};

// Exact V of the analyzer's relation after its test (Analyzer::f_examine with the estimate asked):
// under WARP the minimum vertex cover of the graph of mutual pairs (cell(i, j) and cell(j, i) both
// related), each connected part on its own; otherwise the minimum feedback vertex set of the
// relation (edges i -> j for related cells), each strongly connected component of the test on its
// own. The relation is read as it stands, so GARP's strict relation gives GARP's value. Under the
// expenditure relation, where ties make a cycle no violation, its own search answers
// (ExpenditureRelation::f_exact_v). iGreedy is the engine's estimate of V for the same test
// (RelationGraph::f_estimate_v), returned as the upper bound.
//
// Each group is reduced (self-loops dropped; nodes without an in- or out-edge left out; a node
// with one in- or one out-neighbour bypassed, since a cycle through it also runs through that
// neighbour) and searched by branching on a node: drop it, or keep it and bypass it (its
// in-neighbours inherit its out-edges). Bound: the remaining nodes are covered greedily by
// cliques of mutual pairs (a clique of s nodes needs s - 1 drops) and the nodes left over by
// disjoint cycles (one drop each). A stop request or a spent budget gives the bounds only: the
// values of the groups done plus the root bounds of the others.
ExactV f_exact_v(const Analyzer& analyzer, int iGreedy, const ExactVBudget& budget, std::stop_token stop = {});

// The bytes f_exact_v takes at most for a relation of n choices with the default iLevels, beyond
// the relation itself: the held levels of the largest possible group, its gathered rows, the
// frames of a search n deep and the groups' member lists.
uint64_t f_exact_v_peak_bytes(size_t n);

} // namespace varnexa
