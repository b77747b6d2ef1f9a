#include "analyzer/Analyzer.h"
#include "Printers.h"
#include "core/ErrorReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <pthread.h>
#include <random>
#include <tuple>

namespace varnexa {
namespace {

using testing::f_user;
using testing::f_visible;

struct Edge
{
    int i;
    int j;
    double cost;
};

const Measures kAll = kResultsMeasures.f_with(Measure::Details);

// A relation given cell by cell, tested and measured by the engine's own steps after its build,
// every measure asked (E+V when bCalcEV).
AnalysisResult f_examine_cells(Analyzer& a, int n, const std::vector<Edge>& vCells, AnalyzerMode iMode,
                               bool bCalcEV = true)
{
    std::vector<RelationCell> vRelation;
    for (const Edge& e : vCells) {
        vRelation.push_back({true, e.cost, e.i, e.j});
    }
    return a.f_examine_relation(static_cast<size_t>(n), vRelation,
                                {iMode, 0.0, bCalcEV ? kAll : kAll.f_without(Measure::EV)});
}

// The relation only: the violation count and nothing else.
AnalysisResult f_test_only(Analyzer& a, const std::string& sRows, AnalyzerMode iMode, double dConfidence = 0.0)
{
    return a.f_examine(f_user(sRows), {iMode, dConfidence, Measures{}});
}

std::string f_table(const std::vector<std::string>& vIndices)
{
    std::string s = "Selection \tE+V Index\r\n";
    for (size_t k = 0; k < vIndices.size(); ++k) {
        s += std::to_string(k + 1) + "       \t" + vIndices[k] + "\r\n";
    }
    return s;
}

const std::string kPair = "1 30 70 100 100\n1 48 30 60 150\n";

TEST(AnalyzerRelation, PairExampleIsRelatedBothWaysInEveryMode)
{
    for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
        SCOPED_TRACE(f_mode_name(iMode));
        Analyzer a;
        f_test_only(a, kPair, iMode);
        a.f_fill_cells();
        const auto& rows = a.f_cells();
        ASSERT_TRUE(rows[0][1].bRelated);
        ASSERT_TRUE(rows[1][0].bRelated);
        EXPECT_DOUBLE_EQ(rows[0][1].dValue, 29.0 / 30.0);
        EXPECT_DOUBLE_EQ(rows[1][0].dValue, 0.78);
        EXPECT_FALSE(rows[0][0].bRelated);
        EXPECT_EQ(a.f_kept_cells().size(), 2U);
    }
}

TEST(AnalyzerRelation, CellsFollowModeConfidenceAndLimits)
{
    struct Case
    {
        const char* name;
        std::string rows;
        AnalyzerMode mode;
        double confidence;
        bool related01;
        bool related10;
    };
    const std::vector<Case> cases = {
        {"BundleOnLineWeak", "1 40 40 80 80\n1 10 10 50 200\n", AnalyzerMode::Sarp, 0, true, true},
        {"BundleOnLineWarp", "1 40 40 80 80\n1 10 10 50 200\n", AnalyzerMode::Warp, 0, true, true},
        {"BundleOnLineStrict", "1 40 40 80 80\n1 10 10 50 200\n", AnalyzerMode::Garp, 0, false, true},
        {"IdenticalBundles", "1 20 20 40 40\n1 20 20 100 100\n", AnalyzerMode::Sarp, 0, false, false},
        {"WithinConfidence", "1 20 20 100 100\n1 23 20 100 100\n", AnalyzerMode::Sarp, 5, false, false},
        {"BeyondConfidence", "1 20 20 100 100\n1 26 20 100 100\n", AnalyzerMode::Sarp, 5, true, true},
        {"ZeroMaxPassColumn", "1 0 0 100 100\n1 0 0 10 0\n", AnalyzerMode::Sarp, 0, false, false},
        {"ZeroMaxPassRow", "1 1 1 10 0\n1 0 0 100 100\n", AnalyzerMode::Sarp, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analyzer a;
        f_test_only(a, c.rows, c.mode, c.confidence);
        a.f_fill_cells();
        EXPECT_EQ(a.f_cells()[0][1].bRelated, c.related01);
        EXPECT_EQ(a.f_cells()[1][0].bRelated, c.related10);
    }
}

TEST(AnalyzerRelation, EdgesAreCopiesOfTheRelatedCellsInRowMajorOrder)
{
    // Budget 2 has maxHold 0: bundle 0 (hold 0) there costs 0/0.
    Analyzer a;
    f_test_only(a, "1 0 10 10 20\n1 5 5 10 10\n1 0 1 0 50\n1 3 2 20 20\n", AnalyzerMode::Sarp);
    a.f_fill_cells();
    std::vector<std::pair<int, int>> vWant;
    for (const auto& row : a.f_cells()) {
        for (const RelationCell& cell : row) {
            if (cell.bRelated) {
                vWant.emplace_back(cell.iRow, cell.iCol);
            }
        }
    }
    std::vector<std::pair<int, int>> vGot;
    for (const RelationCell& e : a.f_kept_cells()) {
        vGot.emplace_back(e.iRow, e.iCol);
        const RelationCell& cell = a.f_cells()[static_cast<size_t>(e.iRow)][static_cast<size_t>(e.iCol)];
        EXPECT_TRUE(cell.dValue == e.dValue || (std::isnan(cell.dValue) && std::isnan(e.dValue)));
    }
    EXPECT_EQ(vGot, vWant);
    EXPECT_TRUE(std::isnan(a.f_cells()[0][2].dValue));
}

TEST(AnalyzerResults, EmptyAndSingleChoice)
{
    struct Case
    {
        const char* name;
        std::string rows;
        AnalyzerMode mode;
        double ev;
        std::string details;
    };
    const std::vector<Case> cases = {
        {"EmptySarp", "", AnalyzerMode::Sarp, 1.0, "Selection \tE+V Index\r\n"},
        {"EmptyGarp", "", AnalyzerMode::Garp, 1.0, "Selection \tE+V Index\r\n"},
        {"EmptyWarp", "", AnalyzerMode::Warp, -1.0, ""},
        {"SingleSarp", "1 5 5 10 10\n", AnalyzerMode::Sarp, 1.0, "Selection \tE+V Index\r\n1       \t1\r\n"},
        {"SingleWarp", "1 5 5 10 10\n", AnalyzerMode::Warp, -1.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analyzer a;
        const AnalysisResult r = a.f_examine(f_user(c.rows), {c.mode, 0.0, kAll});
        EXPECT_EQ(r.measures.iViolations, 0);
        EXPECT_EQ(r.measures.dE, 1.0);
        EXPECT_EQ(r.measures.dEV, c.ev);
        EXPECT_EQ(r.measures.iEstimatedV, 0);
        EXPECT_EQ(r.sDetails, c.details);
    }
}

TEST(AnalyzerResults, PairExampleInEveryMode)
{
    const std::string sSarp = "Strongly  connected component 1:\r\n(1,2) (2,1) \r\n" + f_table({"0.78", "0.966667"});
    const std::vector<std::tuple<AnalyzerMode, double, std::string>> cases = {
        {AnalyzerMode::Sarp, 0.78, sSarp},
        {AnalyzerMode::Garp, 0.78, sSarp},
        {AnalyzerMode::Warp, -1.0, "Violation 1,2: (1,2) (2,1)\r\n"},
    };
    for (const auto& [iMode, dEV, sDetails] : cases) {
        SCOPED_TRACE(f_mode_name(iMode));
        Analyzer a;
        const AnalysisResult r = a.f_examine(f_user(kPair), {iMode, 0.0, kAll});
        EXPECT_EQ(r.measures.iViolations, 2);
        EXPECT_DOUBLE_EQ(r.measures.dE, 29.0 / 30.0);
        EXPECT_EQ(r.measures.dEV, dEV);
        EXPECT_EQ(f_visible(r.sDetails), f_visible(sDetails));
        EXPECT_EQ(r.measures.iEstimatedV, 1);
        EXPECT_EQ(r.measures.iDataSize, 2);
    }
}

TEST(AnalyzerResults, SwitchesLeaveTheirSentinels)
{
    Analyzer a;
    const AnalysisResult r = a.f_examine(f_user(kPair), {AnalyzerMode::Sarp, 0.0, Measures{Measure::Details}});
    EXPECT_EQ(r.measures.dE, -1.0);
    EXPECT_EQ(r.measures.dEV, 1.0);
    EXPECT_EQ(r.measures.iEstimatedV, 0);
    EXPECT_EQ(r.measures.iViolations, 2);
    EXPECT_EQ(f_visible(r.sDetails),
              f_visible("Strongly  connected component 1:\r\n(1,2) (2,1) \r\n" + f_table({"1", "1"})));
    EXPECT_EQ(a.f_examine(f_user(kPair), {AnalyzerMode::Sarp, 0.0, kResultsMeasures}).sDetails, "")
        << "details only when asked";
}

TEST(AnalyzerResults, ReusedObjectEqualsFreshOnes)
{
    const std::string sOther = "1 10 90 100 100\n1 60 10 70 120\n1 20 20 30 30\n";
    Analyzer reused;
    reused.f_examine(f_user(kPair), {AnalyzerMode::Sarp, 0.0, kAll});
    const AnalysisResult again = reused.f_examine(f_user(sOther), {AnalyzerMode::Garp, 0.0, kAll});
    Analyzer fresh;
    const AnalysisResult first = fresh.f_examine(f_user(sOther), {AnalyzerMode::Garp, 0.0, kAll});
    EXPECT_EQ(again.measures, first.measures);
    EXPECT_EQ(again.sDetails, first.sDetails);
}

struct GraphCase
{
    const char* name;
    int n;
    std::vector<Edge> cells;
    AnalyzerMode mode;
    int violations;
    double e;
    double ev;
    int estimate;
    std::string details;
};

void PrintTo(const GraphCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnalyzerGraph : public ::testing::TestWithParam<GraphCase>
{
};

TEST_P(AnalyzerGraph, CountsIndicesAndTexts)
{
    const GraphCase& c = GetParam();
    Analyzer a;
    const AnalysisResult r = f_examine_cells(a, c.n, c.cells, c.mode);
    EXPECT_EQ(r.measures.iViolations, c.violations);
    EXPECT_DOUBLE_EQ(r.measures.dE, c.e);
    EXPECT_DOUBLE_EQ(r.measures.dEV, c.ev);
    EXPECT_EQ(f_visible(r.sDetails), f_visible(c.details));
    EXPECT_EQ(r.measures.iEstimatedV, c.estimate);
}

const std::vector<Edge> kCycle = {{0, 1, 0.9}, {1, 2, 0.85}, {2, 0, 0.97}};
const std::vector<Edge> kTwoPairs = {{0, 1, 0.9}, {1, 0, 0.8}, {2, 3, 0.95}, {3, 2, 0.7}};
const std::vector<Edge> kStar = {{0, 1, 0.5}, {1, 0, 0.5}, {0, 2, 0.5}, {2, 0, 0.5}, {0, 3, 0.5}, {3, 0, 0.5}};

INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyzerGraph,
    ::testing::Values(
        GraphCase{"CycleWarp", 3, kCycle, AnalyzerMode::Warp, 0, 1.0, -1.0, 0, ""},
        GraphCase{"CycleSarp", 3, kCycle, AnalyzerMode::Sarp, 3, 0.97, 0.85, 1,
                  "Strongly  connected component 1:\r\n(1,2) (2,3) (3,1) \r\n" + f_table({"0.97", "0.9", "0.85"})},
        GraphCase{"CycleGarp", 3, kCycle, AnalyzerMode::Garp, 3, 0.97, 0.85, 1,
                  "Strongly  connected component 1:\r\n(1,2) (2,3) (3,1) \r\n" + f_table({"0.97", "0.9", "0.85"})},
        GraphCase{"PairAmongFourWarp",
                  4,
                  {{0, 1, 0.9}, {1, 0, 0.8}},
                  AnalyzerMode::Warp,
                  2,
                  0.9,
                  -1.0,
                  1,
                  "Violation 1,2: (1,2) (2,1)\r\n"},
        GraphCase{"PairAmongFourSarp",
                  4,
                  {{0, 1, 0.9}, {1, 0, 0.8}},
                  AnalyzerMode::Sarp,
                  2,
                  0.9,
                  0.8,
                  1,
                  "Strongly  connected component 1:\r\n(1,2) (2,1) \r\n" + f_table({"0.8", "0.9", "1", "1"})},
        GraphCase{"TwoPairsWarp", 4, kTwoPairs, AnalyzerMode::Warp, 4, 0.9, -1.0, 2,
                  "Violation 1,2: (1,2) (2,1)\r\nViolation 3,4: (3,4) (4,3)\r\n"},
        GraphCase{"TwoPairsSarp", 4, kTwoPairs, AnalyzerMode::Sarp, 4, 0.9, 0.7, 2,
                  "Strongly  connected component 1:\r\n(1,2) (2,1) \r\nStrongly  connected component 2:\r\n(3,4) "
                  "(4,3) \r\n"
                      + f_table({"0.8", "0.9", "0.7", "0.95"})},
        GraphCase{
            "ChainSarp", 3, {{0, 1, 0.5}, {1, 2, 0.5}}, AnalyzerMode::Sarp, 0, 1.0, 1.0, 0, f_table({"1", "1", "1"})},
        GraphCase{"TwoInNeighboursSarp",
                  3,
                  {{0, 1, 0.9}, {1, 0, 0.6}, {2, 0, 0.7}, {0, 2, 0.8}},
                  AnalyzerMode::Sarp,
                  4,
                  0.8,
                  0.6,
                  1,
                  "Strongly  connected component 1:\r\n(1,2) (1,3) (2,1) (3,1) \r\n" + f_table({"0.6", "0.9", "0.8"})},
        GraphCase{"StarSarp", 4, kStar, AnalyzerMode::Sarp, 6, 0.5, 0.5, 1,
                  "Strongly  connected component 1:\r\n(1,2) (1,3) (1,4) (2,1) (3,1) (4,1) \r\n"
                      + f_table({"0.5", "0.5", "0.5", "0.5"})},
        GraphCase{"StarWarp", 4, kStar, AnalyzerMode::Warp, 6, 0.5, -1.0, 1,
                  "Violation 1,2: (1,2) (2,1)\r\nViolation 3,4: (1,3) (3,1)\r\nViolation 5,6: (1,4) (4,1)\r\n"}),
    [](const ::testing::TestParamInfo<GraphCase>& p) { return p.param.name; });

TEST(AnalyzerGraphEV, SwitchedOffKeepsEveryIndexAtOne)
{
    Analyzer a;
    const AnalysisResult r = f_examine_cells(a, 3, kCycle, AnalyzerMode::Sarp, false);
    EXPECT_EQ(r.measures.iViolations, 3);
    EXPECT_EQ(r.measures.dEV, 1.0);
    EXPECT_EQ(f_visible(r.sDetails),
              f_visible("Strongly  connected component 1:\r\n(1,2) (2,3) (3,1) \r\n" + f_table({"1", "1", "1"})));
}

TEST(AnalyzerGraphEV, NanCostsPrintAndNeverLowerTheIndex)
{
    const double nan = -std::numeric_limits<double>::quiet_NaN();
    Analyzer a;
    const AnalysisResult r = f_examine_cells(a, 2, {{0, 1, nan}, {1, 0, 0.5}}, AnalyzerMode::Sarp);
    EXPECT_EQ(r.measures.dEV, 0.5);
    EXPECT_EQ(r.measures.dE, 0.5) << "the NaN cost sorts first, so it is removed last";
    EXPECT_EQ(f_visible(r.sDetails),
              f_visible("Strongly  connected component 1:\r\n(1,2) (2,1) \r\n" + f_table({"0.5", "-nan"})));
}

TEST(AnalyzerGraph, LongCycleRunsOnASmallThreadStack)
{
    // A cycle through every choice; a recursive search would need one frame per choice.
    const int n = 2000;
    std::vector<Edge> vCells;
    for (int i = 0; i < n; ++i) {
        vCells.push_back({i, (i + 1) % n, 0.5 + 0.4 * i / n});
    }
    struct Job
    {
        const std::vector<Edge>* pCells;
        int iViolations = 0;
        int iEstimate = 0;
    } job{&vCells};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto f_body = [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        Analyzer a;
        const AnalysisResult r =
            f_examine_cells(a, static_cast<int>(j->pCells->size()), *j->pCells, AnalyzerMode::Sarp);
        j->iViolations = r.measures.iViolations;
        j->iEstimate = r.measures.iEstimatedV;
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, f_body, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.iViolations, n);
    EXPECT_EQ(job.iEstimate, 1);
}

class AnalyzerReach : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = f_set_error_hook([this](std::string_view s) { vErrors.emplace_back(s); });
    }
    void TearDown() override { f_set_error_hook(std::move(previous)); }

    ErrorHook previous;
    std::vector<std::string> vErrors;
};

TEST_F(AnalyzerReach, WalksForwardAndAfterTransposeBackward)
{
    Analyzer a;
    f_examine_cells(a, 3, {{0, 1, 0.5}, {1, 2, 0.5}}, AnalyzerMode::Sarp);
    EXPECT_EQ(a.f_get_reachables_to_sel(0), (std::vector<int>{1, 2}));
    EXPECT_EQ(a.f_get_reachables_to_sel(2), std::vector<int>{});
    a.f_transpose();
    EXPECT_EQ(a.f_get_reachables_to_sel(2), (std::vector<int>{1, 0}));
    EXPECT_EQ(a.f_get_reachables_to_sel(0), std::vector<int>{});
    a.f_transpose();
    EXPECT_EQ(a.f_get_reachables_to_sel(0), (std::vector<int>{1, 2}));
    EXPECT_TRUE(vErrors.empty());
}

TEST_F(AnalyzerReach, CycleNeverListsTheStart)
{
    Analyzer a;
    f_examine_cells(a, 3, kCycle, AnalyzerMode::Sarp);
    EXPECT_EQ(a.f_get_reachables_to_sel(0), (std::vector<int>{1, 2}));
}

TEST_F(AnalyzerReach, OutOfRangeIsReportedAndEmpty)
{
    Analyzer a;
    f_examine_cells(a, 3, kCycle, AnalyzerMode::Sarp);
    EXPECT_EQ(a.f_get_reachables_to_sel(3), std::vector<int>{});
    EXPECT_EQ(a.f_get_reachables_to_sel(-1), std::vector<int>{});
    Analyzer empty;
    EXPECT_EQ(empty.f_get_reachables_to_sel(0), std::vector<int>{});
    const std::string sMessage = "Analyzer::f_get_reachables_to_sel Error\r\nInvalid iSelIdx";
    EXPECT_EQ(vErrors, (std::vector<std::string>{sMessage, sMessage, sMessage}));
}

TEST_F(AnalyzerReach, AddedPointIsReachedOnlyAfterTranspose)
{
    // Choices 0 and 1, and the point (10, 10) with limits -1 as the last selection. The point is
    // affordable at both budgets but within confidence 3 of choice 1's bundle (12, 10).
    std::vector<Selection> v = f_user("1 50 50 100 100\n1 12 10 60 60\n");
    v.push_back({10, 10, -1, -1});
    Analyzer a;
    a.f_prepare(v, AnalyzerMode::Sarp, 3.0);
    EXPECT_EQ(a.f_get_reachables_to_sel(0), std::vector<int>{});
    EXPECT_EQ(a.f_get_reachables_to_sel(1), (std::vector<int>{0}));
    EXPECT_EQ(a.f_get_reachables_to_sel(2), (std::vector<int>{0}));
    a.f_transpose();
    EXPECT_EQ(a.f_get_reachables_to_sel(0), (std::vector<int>{1, 2}));
}

// The cost order: not-a-number first, then the numbers ascending, -0 and 0 as one.
TEST(CostKey, OrdersLikeTheNumbersWithNanFirstAndZerosEqual)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double vAscending[] = {std::numeric_limits<double>::quiet_NaN(),
                                 -kInf,
                                 -1e300,
                                 -1.0,
                                 -0.5,
                                 -std::numeric_limits<double>::denorm_min(),
                                 0.0,
                                 std::numeric_limits<double>::denorm_min(),
                                 0.5,
                                 1.0,
                                 1.0 + 1e-16 * 2.3,
                                 1e300,
                                 kInf};
    for (size_t k = 0; k + 1 < std::size(vAscending); ++k) {
        EXPECT_LT(f_cost_key(vAscending[k]), f_cost_key(vAscending[k + 1]))
            << vAscending[k] << " " << vAscending[k + 1];
    }
    EXPECT_EQ(f_cost_key(-0.0), f_cost_key(0.0));
    EXPECT_EQ(f_cost_key(-std::numeric_limits<double>::quiet_NaN()), 0U);
    EXPECT_NE(f_cost_key(0.0), 0U);
}

// The one-word cycle check answers as the general one on random graphs of every size it takes,
// sparse to dense, with random nodes dropped.
TEST(WordRowsCycle, AgreesWithTheGeneralSearch)
{
    std::mt19937_64 rng(11);
    BitSearchScratch scratch;
    int iCycles = 0;
    for (int iCase = 0; iCase < 3000; ++iCase) {
        const size_t m = 1 + rng() % 64;
        const double dDensity = std::uniform_real_distribution<double>(0.0, 0.3)(rng);
        std::vector<uint64_t> vRows(m, 0);
        std::vector<char> vDropped(m, 0);
        for (size_t v = 0; v < m; ++v) {
            for (size_t u = 0; u < m; ++u) {
                if (u != v && std::uniform_real_distribution<double>(0.0, 1.0)(rng) < dDensity) {
                    vRows[v] |= uint64_t{1} << u;
                }
            }
            vDropped[v] = rng() % 4 == 0;
        }
        const bool bGeneral = f_bits_have_cycle(m, 1, vRows.data(), vDropped.data(), scratch);
        ASSERT_EQ(f_word_rows_have_cycle(m, vRows.data(), vDropped.data()), bGeneral) << "case " << iCase;
        iCycles += bGeneral;
    }
    EXPECT_GT(iCycles, 300); // both answers are well represented
    EXPECT_LT(iCycles, 2700);
}

} // namespace
} // namespace varnexa
