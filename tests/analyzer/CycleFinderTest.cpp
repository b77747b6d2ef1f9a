#include "analyzer/CycleFinder.h"
#include "core/ErrorReport.h"

#include <gtest/gtest.h>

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
        {"CompleteFour", 4, {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 3}, {3, 0},
                             {3, 1}, {3, 2}}, false, 3},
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

} // namespace
} // namespace varnexa
