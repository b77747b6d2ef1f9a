// Exact V against a brute force over all subsets, and its certificate on every user of the
// budget files.
#include "analyzer/ExactV.h"
#include "ExactReferences.h"
#include "RandomUsers.h"
#include "analyzer/Analyzer.h"
#include "core/MatrixScanner.h"
#include "core/UserTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace varnexa {
namespace {

using Edges = std::vector<std::pair<int, int>>;

reference::Relation f_relation_of(const RelationGraph& graph)
{
    const size_t n = graph.f_nodes();
    reference::Relation v(n, std::vector<char>(n, 0));
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            v[i][j] = static_cast<char>(i != j && graph.f_related(i, j));
        }
    }
    return v;
}

// The checks every result must pass: the bounds in order, and when proven, the dropped set
// leaves no violation and has the value's size.
void f_expect_certified(const Analyzer& a, AnalyzerMode iMode, const ExactV& v, int iGreedy)
{
    EXPECT_LE(v.iLower, iGreedy);
    EXPECT_EQ(v.iUpper, iGreedy);
    if (!v.bProven) {
        EXPECT_TRUE(v.vDropped.empty());
        return;
    }
    EXPECT_EQ(v.iLower, v.iValue);
    EXPECT_LE(v.iValue, iGreedy);
    ASSERT_EQ(static_cast<int>(v.vDropped.size()), v.iValue);
    std::vector<char> vDropped(a.f_graph().f_nodes(), 0);
    for (size_t k = 0; k < v.vDropped.size(); ++k) {
        ASSERT_GE(v.vDropped[k], 0);
        ASSERT_LT(static_cast<size_t>(v.vDropped[k]), a.f_graph().f_nodes());
        if (k > 0) {
            EXPECT_LT(v.vDropped[k - 1], v.vDropped[k]); // ascending, no repeats
        }
        vDropped[static_cast<size_t>(v.vDropped[k])] = 1;
    }
    EXPECT_FALSE(reference::f_violates_without(f_relation_of(a.f_graph()), iMode == AnalyzerMode::Warp, vDropped));
}

// An examined relation and the engine's greedy estimate for it.
struct Examined
{
    Analyzer a;
    int iGreedy = 0;
};

const Measures kEstimate{Measure::EstimatedV};

Examined f_examined_cells(int n, const Edges& vEdges, AnalyzerMode iMode)
{
    std::vector<RelationCell> vCells;
    for (const auto& [i, j] : vEdges) {
        vCells.push_back({true, 0.5, i, j});
    }
    Examined e;
    e.iGreedy = e.a.f_examine_relation(static_cast<size_t>(n), vCells, {iMode, 0.0, kEstimate}).measures.iEstimatedV;
    return e;
}

Examined f_examined_user(const std::vector<Selection>& vSel, AnalyzerMode iMode)
{
    Examined e;
    e.iGreedy = e.a.f_examine(vSel, {iMode, 0.0, kEstimate}).measures.iEstimatedV;
    return e;
}

ExactV f_exact(const Examined& e, AnalyzerMode iMode, const ExactVBudget& budget = {})
{
    EXPECT_EQ(e.a.f_mode(), iMode);
    return f_exact_v(e.a, e.iGreedy, budget);
}

Edges f_mutual(const Edges& vPairs)
{
    Edges v;
    for (const auto& [i, j] : vPairs) {
        v.emplace_back(i, j);
        v.emplace_back(j, i);
    }
    return v;
}

struct HandCase
{
    const char* sName;
    int n;
    Edges vEdges;
    int iCycles; // exact V under SARP and GARP
    int iPairs;  // under WARP
};

std::vector<HandCase> f_hand_cases()
{
    Edges vComplete;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            if (i != j) {
                vComplete.emplace_back(i, j);
            }
        }
    }
    // A flower: the centre 0 is in a 2-cycle with each of six petals and in a triangle with
    // each pair of neighbouring petals.
    Edges vFlower = f_mutual({{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}});
    for (int k = 1; k < 6; ++k) {
        vFlower.emplace_back(k, k + 1);
    }
    return {
        {"acyclic", 4, {{0, 1}, {1, 2}, {0, 2}, {2, 3}}, 0, 0},
        {"two_cycle", 2, {{0, 1}, {1, 0}}, 1, 1},
        {"two_disjoint_cycles", 5, {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 3}}, 2, 1},
        {"triangle_with_chord", 3, {{0, 1}, {1, 2}, {2, 0}, {0, 2}}, 1, 1},
        {"directed_five_cycle", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}, 1, 0},
        {"complete_k5", 5, vComplete, 4, 4},
        {"flower", 7, vFlower, 1, 1},
        {"pairs_path", 5, f_mutual({{0, 1}, {1, 2}, {2, 3}, {3, 4}}), 2, 2},
        {"pairs_star", 6, f_mutual({{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}), 1, 1},
        // Two triangles sharing node 2, with a long way back through 5 and 6: node 2 breaks all.
        {"shared_node", 7, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 2}, {4, 5}, {5, 6}, {6, 2}}, 1, 0},
        // Two 3-cycles linked both ways by one relation each, and a pair inside each.
        {"linked_triangles", 6, {{0, 1}, {1, 2}, {2, 0}, {1, 0}, {3, 4}, {4, 5}, {5, 3}, {4, 3}, {2, 3}, {5, 0}}, 2, 2},
    };
}

TEST(ExactV, HandMadeGraphsMatchTheirValuesAndTheBruteForce)
{
    for (const HandCase& c : f_hand_cases()) {
        for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
            SCOPED_TRACE(std::string(c.sName) + " " + std::string(f_mode_name(iMode)));
            const Examined e = f_examined_cells(c.n, c.vEdges, iMode);
            const ExactV v = f_exact(e, iMode);
            ASSERT_TRUE(v.bProven);
            EXPECT_EQ(v.iValue, iMode == AnalyzerMode::Warp ? c.iPairs : c.iCycles);
            EXPECT_EQ(v.iValue, reference::f_brute_exact_v(f_relation_of(e.a.f_graph()), iMode == AnalyzerMode::Warp));
            f_expect_certified(e.a, iMode, v, e.iGreedy);
        }
    }
}

TEST(ExactV, FlowerDropsItsCentre)
{
    const HandCase c = f_hand_cases()[6];
    const Examined e = f_examined_cells(c.n, c.vEdges, AnalyzerMode::Sarp);
    EXPECT_EQ(f_exact(e, AnalyzerMode::Sarp).vDropped, std::vector<int>{0});
}

TEST(ExactV, RandomRelationsMatchTheBruteForce)
{
    std::mt19937_64 rng(19);
    for (int t = 0; t < 400; ++t) {
        const int n = 2 + static_cast<int>(rng() % 12);
        const double dDensity = 0.1 + 0.8 * static_cast<double>(rng() % 1000) / 1000.0;
        Edges vEdges;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (i != j && static_cast<double>(rng() % 1000) / 1000.0 < dDensity) {
                    vEdges.emplace_back(i, j);
                }
            }
        }
        for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Warp}) {
            SCOPED_TRACE("case " + std::to_string(t) + " " + std::string(f_mode_name(iMode)));
            const Examined e = f_examined_cells(n, vEdges, iMode);
            const ExactV v = f_exact(e, iMode);
            ASSERT_TRUE(v.bProven);
            EXPECT_EQ(v.iValue, reference::f_brute_exact_v(f_relation_of(e.a.f_graph()), iMode == AnalyzerMode::Warp));
            f_expect_certified(e.a, iMode, v, e.iGreedy);
        }
    }
}

TEST(ExactV, RandomUsersMatchTheBruteForce)
{
    std::mt19937_64 rng(1919);
    for (int t = 0; t < 300; ++t) {
        const auto kind = static_cast<testing::UserKind>(t % testing::kUserKinds);
        const size_t n = 2 + static_cast<size_t>(rng() % 12);
        const auto vSel = testing::f_random_user(rng, n, kind);
        for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
            SCOPED_TRACE(testing::f_user_text(vSel) + std::string(f_mode_name(iMode)));
            const Examined e = f_examined_user(vSel, iMode);
            const ExactV v = f_exact(e, iMode);
            ASSERT_TRUE(v.bProven);
            EXPECT_EQ(v.iValue, reference::f_brute_exact_v(f_relation_of(e.a.f_graph()), iMode == AnalyzerMode::Warp));
            f_expect_certified(e.a, iMode, v, e.iGreedy);
        }
    }
}

TEST(ExactV, SpentBudgetGivesBoundsOnly)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, 60, testing::UserKind::OnLine);
    const Examined e = f_examined_user(vSel, AnalyzerMode::Sarp);
    const ExactV full = f_exact(e, AnalyzerMode::Sarp);
    ASSERT_TRUE(full.bProven);
    f_expect_certified(e.a, AnalyzerMode::Sarp, full, e.iGreedy);
    ExactVBudget tiny;
    tiny.iSearchNodes = 2;
    const ExactV cut = f_exact(e, AnalyzerMode::Sarp, tiny);
    EXPECT_FALSE(cut.bProven);
    EXPECT_LE(cut.iLower, full.iValue);
    EXPECT_GT(cut.iLower, 0);
    f_expect_certified(e.a, AnalyzerMode::Sarp, cut, e.iGreedy);
    std::stop_source source;
    source.request_stop();
    const ExactV stopped = f_exact_v(e.a, e.iGreedy, {}, source.get_token());
    EXPECT_FALSE(stopped.bProven);
    EXPECT_LE(stopped.iLower, full.iValue);
}

// Holding fewer levels of the search only makes it work some out again: the same search, node
// for node, down to the set it finds. Users of many choices go far deeper than three levels.
TEST(ExactV, FewHeldLevelsGiveTheSameSearch)
{
    std::mt19937_64 rng(7);
    for (const size_t n : {size_t{30}, size_t{120}, size_t{200}}) {
        for (const AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Warp}) {
            const auto vSel = testing::f_random_user(rng, n, testing::UserKind::OnLine);
            SCOPED_TRACE(std::to_string(n) + " choices, " + std::string(f_mode_name(iMode)));
            const Examined e = f_examined_user(vSel, iMode);
            // Bounded by nodes, not by the clock, so that the slower searches stop where the other did.
            ExactVBudget all;
            all.dSeconds = std::numeric_limits<double>::infinity();
            all.iSearchNodes = 3000;
            all.iLevels = n + 1;
            const ExactV full = f_exact(e, iMode, all);
            for (const size_t iLevels : {size_t{0}, size_t{3}, size_t{4}, size_t{9}}) {
                SCOPED_TRACE(iLevels);
                ExactVBudget few = all;
                few.iLevels = iLevels;
                const ExactV v = f_exact(e, iMode, few);
                EXPECT_EQ(v.bProven, full.bProven);
                EXPECT_EQ(v.iValue, full.iValue);
                EXPECT_EQ(v.iLower, full.iLower);
                EXPECT_EQ(v.vDropped, full.vDropped);
                EXPECT_EQ(v.iSearchNodes, full.iSearchNodes);
            }
            f_expect_certified(e.a, iMode, full, e.iGreedy);
        }
    }
}

// A budget too large for the clock's ticks is a budget without end, not one already spent.
TEST(ExactV, HugeTimeBudgetsSearchAsANormalOne)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, 200, testing::UserKind::OnLine);
    const Examined e = f_examined_user(vSel, AnalyzerMode::Sarp);
    const ExactV normal = f_exact(e, AnalyzerMode::Sarp);
    ASSERT_TRUE(normal.bProven);
    ASSERT_GT(normal.iSearchNodes, 1U); // the search goes below its root, where the clock is read
    for (const double dSeconds : {9.3e9, 9.3e12, 1e300, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(dSeconds);
        ExactVBudget huge;
        huge.dSeconds = dSeconds;
        const ExactV v = f_exact(e, AnalyzerMode::Sarp, huge);
        EXPECT_TRUE(v.bProven);
        EXPECT_EQ(v.iValue, normal.iValue);
        EXPECT_EQ(v.vDropped, normal.vDropped);
    }
}

UserTable f_budget_file(const std::string& sName)
{
    std::ifstream in(std::string(VARNEXA_DATA_DIR) + "/" + sName + ".txt", std::ios::binary);
    const std::string s{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    UserTable table;
    f_scan_matrix(s, [&](const std::string& id, const Selection& sel) { table.f_append(id, sel); });
    return table;
}

// Every user of the four files in every mode: certified and within the bounds. The means under
// SARP are printed for the record.
TEST(ExactV, BudgetFilesAreCertifiedInEveryMode)
{
    for (const char* sFile : {"dictator", "risk", "moral", "observer"}) {
        const UserTable table = f_budget_file(sFile);
        ASSERT_GT(table.f_user_count(), 0U) << sFile;
        for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
            long long iGreedySum = 0, iExactSum = 0;
            int iUnproven = 0;
            Analyzer a;
            for (const auto& [id, record] : table.f_users()) {
                const std::vector<Selection>& vSel = *record.f_lines();
                SCOPED_TRACE(std::string(sFile) + " user " + id + " " + std::string(f_mode_name(iMode)));
                // Through the engine's own request, as the tools ask for it.
                const AnalysisResult r =
                    a.f_examine(vSel, {iMode, 0.0, Measures{Measure::EstimatedV, Measure::ExactV}});
                ASSERT_TRUE(r.exactV.has_value());
                const ExactV& v = *r.exactV;
                const int iGreedy = r.measures.iEstimatedV;
                f_expect_certified(a, iMode, v, iGreedy);
                iGreedySum += iGreedy;
                iExactSum += v.bProven ? v.iValue : v.iLower;
                iUnproven += v.bProven ? 0 : 1;
            }
            EXPECT_EQ(iUnproven, 0);
            const double dUsers = static_cast<double>(table.f_user_count());
            std::printf("%s %s: %zu users, mean greedy V %.4f, mean exact V %.4f, unproven %d\n", sFile,
                        std::string(f_mode_name(iMode)).c_str(), table.f_user_count(),
                        static_cast<double>(iGreedySum) / dUsers, static_cast<double>(iExactSum) / dUsers, iUnproven);
        }
    }
}

} // namespace
} // namespace varnexa
