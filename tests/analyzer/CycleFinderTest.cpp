#include "CycleFinder.h"
#include "core/ErrorReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace varnexa {
namespace {

std::vector<AdjNode> f_graph(size_t m, const std::vector<std::pair<int, int>>& vEdges)
{
    std::vector<AdjNode> v(m);
    for (const auto& [from, to] : vEdges) {
        v[static_cast<size_t>(from)].vSucc.push_back(to);
    }
    return v;
}

TEST(CycleFinder, AnswersPerMode)
{
    struct Case
    {
        const char* name;
        size_t m;
        std::vector<std::pair<int, int>> edges;
        bool pair;
        bool hasCycle;
        std::vector<bool> onCycle;
    };
    const std::vector<Case> cases = {
        {"NoEdges", 3, {}, false, false, {false, false, false}},
        {"Empty", 0, {}, false, false, {}},
        {"CycleWithTail", 4, {{0, 1}, {1, 2}, {2, 0}, {2, 3}}, false, true, {true, true, true, false}},
        {"CycleWithTailPairMode", 4, {{0, 1}, {1, 2}, {2, 0}, {2, 3}}, true, false, {false, false, false, false}},
        {"PairWithFeeder", 3, {{0, 1}, {1, 0}, {2, 0}}, false, true, {true, true, false}},
        {"PairWithFeederPairMode", 3, {{0, 1}, {1, 0}, {2, 0}}, true, true, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto adj = f_graph(c.m, c.edges);
        CycleFinder finder(adj, c.pair);
        EXPECT_EQ(finder.f_has_cycle(), c.hasCycle);
        for (size_t a = 0; a < c.m; ++a) {
            EXPECT_EQ(finder.f_on_cycle(static_cast<int>(a)), c.onCycle[a]) << "node " << a;
        }
        EXPECT_FALSE(finder.f_on_cycle(static_cast<int>(c.m)));
        EXPECT_FALSE(finder.f_on_cycle(-1));
        finder.f_calc_in_degrees();
        int iTotal = 0;
        for (const AdjNode& node : adj) {
            iTotal += node.iInDegree;
        }
        EXPECT_EQ(iTotal, static_cast<int>(c.edges.size()));
    }
}

TEST(CycleFinder, BadSuccessorIsReportedOncePerEntryAndSkipped)
{
    std::vector<std::string> vErrors;
    ErrorHook previous = f_set_error_hook([&](std::string_view s) { vErrors.emplace_back(s); });
    auto adj = f_graph(2, {{0, 1}, {0, -1}, {1, 2}});
    CycleFinder finder(adj, false);
    finder.f_calc_in_degrees();
    f_set_error_hook(std::move(previous));
    EXPECT_EQ(vErrors, (std::vector<std::string>{"System error -Invalid Matrix", "System error -Invalid Matrix"}));
    EXPECT_EQ(adj[0].iInDegree, 0);
    EXPECT_EQ(adj[1].iInDegree, 1);
}

TEST(CycleFinder, GreedyRemovals)
{
    struct Case
    {
        const char* name;
        size_t m;
        std::vector<std::pair<int, int>> edges;
        bool pair;
        int removals;
    };
    const std::vector<std::pair<int, int>> kTwoPairs = {{0, 1}, {1, 0}, {2, 3}, {3, 2}};
    const std::vector<Case> cases = {
        {"Acyclic", 3, {{0, 1}, {1, 2}}, false, 0},
        {"Pair", 2, {{0, 1}, {1, 0}}, false, 1},
        {"PairPairMode", 2, {{0, 1}, {1, 0}}, true, 1},
        {"TriangleCycle", 3, {{0, 1}, {1, 2}, {2, 0}}, false, 1},
        {"TriangleCyclePairMode", 3, {{0, 1}, {1, 2}, {2, 0}}, true, 0},
        {"TwoPairsPairMode", 4, kTwoPairs, true, 2},
        {"Star", 4, {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {0, 3}, {3, 0}}, false, 1},
        {"CompleteFour",
         4,
         {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 3}, {3, 0}, {3, 1}, {3, 2}},
         false,
         3},
        // Repeated entries count in both degrees, so keys can exceed the node count.
        {"RepeatedEntries", 2, {{0, 1}, {0, 1}, {0, 1}, {1, 0}, {1, 0}, {1, 0}}, false, 1},
        {"RepeatedEntriesPairMode", 2, {{0, 1}, {0, 1}, {0, 1}, {1, 0}, {1, 0}, {1, 0}}, true, 1},
        {"RepeatedEntriesDropTwice", 3, {{0, 1}, {0, 1}, {1, 0}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {0, 2}}, false, 2},
        // A node's edge to itself is a mutual pair only in pair mode.
        {"SelfEdge", 1, {{0, 0}}, false, 0},
        {"SelfEdgePairMode", 1, {{0, 0}}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto adj = f_graph(c.m, c.edges);
        const auto before = adj;
        CycleFinder finder(adj, c.pair);
        EXPECT_EQ(finder.f_greedy_removals(), c.removals);
        for (size_t v = 0; v < c.m; ++v) {
            EXPECT_EQ(adj[v].vSucc, before[v].vSucc) << "successor lists are left as they were";
        }
    }
}

// The greedy count step by step as it is described: a stable sort of the order list by
// min(in-degree, list length) each step, the last node's list emptied, a full cycle check after
// each step (a cycle: two nodes reaching each other; in pair mode two nodes, or one with itself,
// with edges to each other).
int f_literal_greedy(std::vector<AdjNode> adj, bool bPair)
{
    const size_t m = adj.size();
    auto f_cycle = [&] {
        std::vector<char> vReach(m * m, 0);
        for (size_t v = 0; v < m; ++v) {
            for (int s : adj[v].vSucc) {
                vReach[v * m + static_cast<size_t>(s)] = 1;
            }
        }
        for (size_t a = 0; a < m; ++a) {
            for (size_t b = a; b < m; ++b) {
                if (bPair && vReach[a * m + b] && vReach[b * m + a]) {
                    return true;
                }
            }
        }
        if (bPair) {
            return false;
        }
        for (size_t k = 0; k < m; ++k) {
            for (size_t a = 0; a < m; ++a) {
                for (size_t b = 0; b < m; ++b) {
                    vReach[a * m + b] |= vReach[a * m + k] & vReach[k * m + b];
                }
            }
        }
        for (size_t a = 0; a < m; ++a) {
            for (size_t b = a + 1; b < m; ++b) {
                if (vReach[a * m + b] && vReach[b * m + a]) {
                    return true;
                }
            }
        }
        return false;
    };
    if (!f_cycle()) {
        return 0;
    }
    std::vector<int> vOrder(m);
    for (size_t v = 0; v < m; ++v) {
        vOrder[v] = static_cast<int>(v);
    }
    int iRemoved = 0;
    do {
        std::vector<unsigned> vIn(m, 0);
        for (const AdjNode& node : adj) {
            for (int s : node.vSucc) {
                ++vIn[static_cast<size_t>(s)];
            }
        }
        auto f_key = [&](int v) {
            return std::min(vIn[static_cast<size_t>(v)],
                            static_cast<unsigned>(adj[static_cast<size_t>(v)].vSucc.size()));
        };
        std::stable_sort(vOrder.begin(), vOrder.end(), [&](int x, int y) { return f_key(x) < f_key(y); });
        const auto v = static_cast<size_t>(vOrder.back());
        if (vIn[v] > 0 && !adj[v].vSucc.empty()) {
            adj[v].vSucc.clear();
            ++iRemoved;
        }
        vOrder.pop_back();
    } while (f_cycle());
    return iRemoved;
}

// Small random graphs with repeated entries and edges to self, in both modes, against the count
// taken step by step.
TEST(CycleFinder, GreedyRemovalsMatchTheStepByStepCount)
{
    std::mt19937 rng(2024);
    for (int iCase = 0; iCase < 3000; ++iCase) {
        const size_t m = 1 + rng() % 9;
        const size_t iEdges = rng() % (3 * m * m / 2 + 2);
        std::vector<std::pair<int, int>> vEdges;
        for (size_t e = 0; e < iEdges; ++e) {
            vEdges.emplace_back(static_cast<int>(rng() % m), static_cast<int>(rng() % m));
        }
        for (bool bPair : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "case " << iCase << (bPair ? " pair mode" : ""));
            auto adj = f_graph(m, vEdges);
            CycleFinder finder(adj, bPair);
            EXPECT_EQ(finder.f_greedy_removals(), f_literal_greedy(f_graph(m, vEdges), bPair));
        }
    }
}

} // namespace
} // namespace varnexa
