// The cycle behind E: hand-made relations and users with known cycles, and on random users a
// certificate against the literal removals.
#include "analyzer/ECycle.h"
#include "LiteralAnalyzer.h"
#include "Printers.h"
#include "RandomUsers.h"
#include "analyzer/Analyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace varnexa {
namespace {

using testing::f_user;

struct Edge
{
    int i;
    int j;
    double cost;
};

struct RelationCase
{
    const char* sName;
    int n;
    std::vector<Edge> vEdges;
    AnalyzerMode iMode;
    const char* sCycle;
};

TEST(ECycleCases, HandMadeRelations)
{
    const RelationCase kCases[] = {
        {"NoViolation", 3, {{0, 1, 0.5}, {1, 2, 0.5}}, AnalyzerMode::Sarp, ""},
        {"TwoCycle", 2, {{0, 1, 0.5}, {1, 0, 0.7}}, AnalyzerMode::Sarp, "1>2>1"},
        {"TwoCycleWarp", 2, {{0, 1, 0.5}, {1, 0, 0.7}}, AnalyzerMode::Warp, "1>2>1"},
        // 2->3 and 3->1 first, then 0->1; 1->2 closes 1->2->3->1 at 0.6 before 2->0 could.
        {"ThreeCycleThroughTheLast",
         4,
         {{0, 1, 0.5}, {1, 2, 0.6}, {2, 0, 0.7}, {1, 0, 0.8}, {2, 3, 0.1}, {3, 1, 0.2}},
         AnalyzerMode::Sarp,
         "3>2>4>3"},
        // The same relation under WARP: the only mutual pair is 1 and 2 (0-based 0 and 1).
        {"ThreeCycleWarp",
         4,
         {{0, 1, 0.5}, {1, 2, 0.6}, {2, 0, 0.7}, {1, 0, 0.8}, {2, 3, 0.1}, {3, 1, 0.2}},
         AnalyzerMode::Warp,
         "1>2>1"},
        // Two disjoint cycles: E is set by the one that closes first, at 0.4.
        {"CheaperOfTwoComponents",
         5,
         {{0, 1, 0.9}, {1, 0, 0.3}, {2, 3, 0.2}, {3, 4, 0.4}, {4, 2, 0.1}},
         AnalyzerMode::Sarp,
         "5>4>3>5"},
        // Equal costs: the later cell in row-major order goes first, so the earlier one is last.
        {"TiesInRowMajorOrder", 3, {{0, 1, 0.5}, {1, 0, 0.5}, {1, 2, 0.5}, {2, 1, 0.5}}, AnalyzerMode::Sarp, "1>2>1"},
        // The shortest path back, not the first found in depth.
        {"ShortestWayBack",
         4,
         {{0, 1, 0.9}, {1, 2, 0.1}, {2, 3, 0.1}, {3, 0, 0.1}, {1, 0, 0.2}},
         AnalyzerMode::Sarp,
         "2>1>2"},
    };
    for (const RelationCase& c : kCases) {
        SCOPED_TRACE(c.sName);
        std::vector<RelationCell> vCells;
        for (const Edge& e : c.vEdges) {
            vCells.push_back({true, e.cost, e.i, e.j});
        }
        Analyzer a;
        const AnalysisResult r = a.f_examine_relation(static_cast<size_t>(c.n), vCells,
                                                      {c.iMode, 0.0, Measures{Measure::E, Measure::ECycle}});
        EXPECT_EQ(f_cycle_text(f_e_cycle(a)), c.sCycle);
        ASSERT_TRUE(r.vECycle.has_value());
        EXPECT_EQ(*r.vECycle, f_e_cycle(a)) << "the engine's request gives the same cycle";
    }
}

TEST(ECycleCases, UsersAndWhenThereIsNone)
{
    const std::string kPair = "1 30 70 100 100\n1 48 30 60 150\n";
    for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
        SCOPED_TRACE(iMode);
        const AnalysisRequest withE{iMode, 0.0, kResultsMeasures};
        const AnalysisRequest withoutE{iMode, 0.0, Measures{Measure::EV}};
        Analyzer a;
        a.f_examine(f_user(kPair), withE);
        // Bundle 1 costs 29/30 at budget 2: that relation goes last.
        EXPECT_EQ(a.f_last_removed(), std::optional(std::pair<size_t, size_t>(0, 1)));
        EXPECT_EQ(f_cycle_text(f_e_cycle(a)), "2>1>2");
        a.f_fill_cells();
        EXPECT_EQ(f_cycle_text(f_e_cycle(a)), "2>1>2");
        a.f_transpose();
        EXPECT_TRUE(f_e_cycle(a).empty());
        a.f_examine(f_user(kPair), withoutE);
        EXPECT_TRUE(f_e_cycle(a).empty());
        a.f_examine(f_user("1 30 70 100 100\n1 60 20 80 80\n"), withE);
        EXPECT_TRUE(f_e_cycle(a).empty());
        a.f_examine(f_user(kPair), withE);
        a.f_prepare(f_user(kPair), iMode, 0.0);
        EXPECT_TRUE(f_e_cycle(a).empty());
    }
    EXPECT_EQ(f_cycle_text({}), "");
    EXPECT_EQ(f_cycle_text({11, 30, 11}), "12>31>12");
}

TEST(ECycleOracle, CycleStandsBeforeTheLiteralLastRemoval)
{
    int iCycles = 0;
    for (int kind = 0; kind < testing::kUserKinds; ++kind) {
        for (unsigned seed = 1; seed <= 100; ++seed) {
            std::mt19937_64 rng(seed * 104729ULL + static_cast<unsigned>(kind));
            const size_t n = std::uniform_int_distribution<size_t>(0, seed <= 80 ? 12 : 30)(rng);
            const auto v = testing::f_random_user(rng, n, static_cast<testing::UserKind>(kind));
            for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
                for (double dConfidence : {0.0, 2.5}) {
                    SCOPED_TRACE(::testing::Message() << "kind " << kind << " seed " << seed << " mode " << iMode
                                                      << " confidence " << dConfidence << "\n"
                                                      << testing::f_user_text(v));
                    const literal::Result want = literal::f_analyze(v, iMode, dConfidence, true, false);
                    Analyzer a;
                    a.f_examine(v, {iMode, dConfidence, Measures{Measure::E}});
                    const auto vCycle = f_e_cycle(a);
                    if (want.iViolations == 0) {
                        ASSERT_TRUE(vCycle.empty());
                        continue;
                    }
                    ++iCycles;
                    // The last removal is the literal one, and the cycle starts with it.
                    ASSERT_EQ(a.f_last_removed(),
                              std::optional(
                                  std::pair(static_cast<size_t>(want.iLastRow), static_cast<size_t>(want.iLastCol))));
                    ASSERT_GE(vCycle.size(), 3U);
                    ASSERT_EQ(vCycle[0], want.iLastCol);
                    ASSERT_EQ(vCycle[1], want.iLastRow);
                    ASSERT_EQ(vCycle.front(), vCycle.back());
                    if (iMode == AnalyzerMode::Warp) {
                        ASSERT_EQ(vCycle.size(), 3U);
                    }
                    // Every other step is a relation still kept: a simple cycle of the relation
                    // just before the last removal.
                    const std::set<std::pair<int, int>> setKept(want.vKept.begin(), want.vKept.end());
                    std::set<int> setSeen;
                    for (size_t k = 0; k + 1 < vCycle.size(); ++k) {
                        ASSERT_TRUE(setSeen.insert(vCycle[k]).second);
                        if (k > 0) {
                            ASSERT_EQ(setKept.count({vCycle[k + 1], vCycle[k]}), 1U) << "step " << k;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(iCycles, 500);
}

} // namespace
} // namespace varnexa
