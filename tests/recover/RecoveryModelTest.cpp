#include "recover/RecoveryModel.h"
#include "Printers.h"
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace varnexa {

void PrintTo(const Region& r, std::ostream* os)
{
    *os << (r.kind == RegionKind::Preferred ? "Preferred" : "Worse") << " {";
    for (const ValuePoint& p : r.points) {
        *os << " (" << f_format_shortest(p.first) << ", " << f_format_shortest(p.second) << ")";
    }
    *os << " }";
}

void PrintTo(const LinePoint& p, std::ostream* os)
{
    *os << "(" << f_format_shortest(p.x) << ", " << f_format_shortest(p.y) << (p.consistent ? ", consistent)" : ")");
}

namespace {

using testing::f_user;

constexpr RegionKind P = RegionKind::Preferred;
constexpr RegionKind W = RegionKind::Worse;

Region f_rect_pref(double x, double y)
{
    return {{{x, y}, {x, 100.0}, {100.0, 100.0}, {100.0, y}}, P};
}

Region f_rect_worse(double x, double y)
{
    return {{{x, y}, {x, 0.0}, {0.0, 0.0}, {0.0, y}}, W};
}

Region f_triangle(double dMaxHold, double dMaxPass)
{
    return {{{0.0, 0.0}, {0.0, dMaxHold}, {dMaxPass, 0.0}}, W};
}

// Twice the signed area of a polygon (shoelace), for comparing two corner lists of one area.
double f_area2(const Region& r)
{
    double d = 0.0;
    for (size_t i = 0; i < r.points.size(); ++i) {
        const ValuePoint& a = r.points[i];
        const ValuePoint& b = r.points[(i + 1) % r.points.size()];
        d += a.first * b.second - b.first * a.second;
    }
    return d;
}

// Rows: id, hold, pass, maxHold, maxPass. A test bundle at (x = pass, y = hold).
struct RecoverCase
{
    const char* name;
    const char* rows;
    double x;
    double y;
    std::vector<Region> expected;
};

const std::vector<RecoverCase>& f_recover_cases()
{
    static const std::vector<RecoverCase> v = {
        {"NoChoices", "", 30, 40, {f_rect_pref(30, 40), f_rect_worse(30, 40)}},
        // Nothing is revealed preferred to (15, 60): the rectangles stay; choice 0 is dominated and
        // choice 1 is revealed worse than it; choice 2 is neither.
        {"NothingPreferred",
         "1 10 10 20 20\n1 1 18 19 19\n1 5 65 70 70\n",
         15,
         60,
         {f_rect_pref(15, 60), f_rect_worse(15, 60), f_triangle(20, 20), f_triangle(19, 19)}},
        // A above-left and B below-right of (20, 20) are revealed preferred: the frontier runs
        // A, test, B; L1 through A meets the pass axis at 25, L2 through B the hold axis at 25.
        // C is dominated; D lies below both lines.
        {"FrontierAndLines",
         "1 60 10 80 40\n1 10 60 40 80\n1 5 5 10 10\n1 3 22 25 25\n",
         20,
         20,
         {{{{100, 100}, {10, 100}, {10, 60}, {20, 20}, {60, 10}, {100, 10}}, P},
          {{{20, 20}, {25, 0}, {0, 0}, {0, 25}}, W},
          f_triangle(10, 10),
          f_triangle(25, 25)}},
        // Both preferred choices lie left of the test bundle: the Worse area keeps the corner
        // (0, y), and the choice at (22, 3), below L1 but with no L2 found, is no seed.
        {"AllPreferredLeft",
         "1 70 10 90 45\n1 50 10 70 35\n1 3 22 25 25\n",
         20,
         20,
         {{{{100, 100}, {10, 100}, {10, 70}, {10, 50}, {20, 20}, {100, 20}}, P},
          {{{20, 20}, {-80.0 / -3.0, 0}, {0, 0}, {0, 20}}, W}}},
        // Preferred choices straight above (same pass) and to the right at the same hold define
        // no line; the one above comes first in the frontier, the test bundle after it.
        {"SamePassOrHoldDefinesNoLine",
         "1 60 20 100 50\n1 20 60 50 100\n",
         20,
         20,
         {{{{100, 100}, {20, 100}, {20, 60}, {20, 20}, {100, 20}}, P}, f_rect_worse(20, 20)}},
        // A and C are revealed preferred to (50, 50), and the dominated C reaches A through the
        // revealed-worse relation, back through the test bundle: both areas hold both budgets.
        {"InconsistentOverlap",
         "1 65 10 120 120\n1 40 40 80 80\n",
         50,
         50,
         {{{{100, 100}, {10, 100}, {10, 65}, {40, 40}, {100, 40}}, P},
          {{{50, 50}, {-68.75 / -0.375, 0}, {0, 0}, {0, 50}}, W},
          f_triangle(120, 120),
          f_triangle(80, 80)}},
    };
    return v;
}

TEST(RecoveryRegions, MatchTheCornersOfEachCaseInEveryMode)
{
    for (const RecoverCase& c : f_recover_cases()) {
        for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::string(f_mode_name(iMode)));
            const std::vector<Selection> vSel = f_user(c.rows);
            RecoveryModel model(vSel, iMode, 0.0);
            ASSERT_TRUE(model.f_recover_at(c.x, c.y));
            EXPECT_EQ(model.f_get_test_point(), ValuePoint(c.x, c.y));
            EXPECT_EQ(model.f_get_regions(), c.expected);
        }
    }
}

// Choices A and B make L1 = (-4, 100) and L2 = (-0.25, 25) through the test bundle (20, 20); a
// third choice, on a budget that holds neither the test bundle nor A or B, is a seed or not.
TEST(RecoveryRegions, SeedsLieBelowBothLinesByMoreThanTheMargin)
{
    struct Probe
    {
        const char* name;
        double pass;
        double hold;
        bool bSeed;
    };
    const double dOnL2 = 24.0 - 0.0001; // L2 at pass 4 is exactly 24
    const double dOnL1 = 12.0 - 0.0001; // L1 at pass 22 is exactly 12
    const std::vector<Probe> vProbes = {
        {"OnL2Margin", 4, dOnL2, false},      {"JustBelowL2Margin", 4, std::nextafter(dOnL2, 0.0), true},
        {"OnL1Margin", 22, dOnL1, false},     {"JustBelowL1Margin", 22, std::nextafter(dOnL1, 0.0), true},
        {"BelowL1Only", 22, 15, false},       {"BelowL2Only", 4, 30, false},
        {"SameHoldLeftBelowL2", 4, 20, true}, {"Dominated", 19, 19.5, true},
    };
    for (const Probe& p : vProbes) {
        SCOPED_TRACE(p.name);
        const double dLimit = p.hold + p.pass;
        const std::vector<Selection> vSel = {{60, 10, 80, 40}, {10, 60, 40, 80}, {p.hold, p.pass, dLimit, dLimit}};
        RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
        ASSERT_TRUE(model.f_recover_at(20, 20));
        const std::vector<Region>& v = model.f_get_regions();
        ASSERT_EQ(v.size(), p.bSeed ? 3u : 2u);
        EXPECT_EQ(v[1], (Region{{{20, 20}, {25, 0}, {0, 0}, {0, 25}}, W}));
        if (p.bSeed) {
            EXPECT_EQ(v[2], f_triangle(dLimit, dLimit));
        }
    }
}

TEST(RecoveryRegions, EqualPassValuesGiveOneAreaInEitherOrder)
{
    const std::vector<Selection> vAbove = f_user("1 70 10 90 45\n1 50 10 70 35\n");
    const std::vector<Selection> vBelow = f_user("1 50 10 70 35\n1 70 10 90 45\n");
    RecoveryModel a(vAbove, AnalyzerMode::Sarp, 0.0), b(vBelow, AnalyzerMode::Sarp, 0.0);
    ASSERT_TRUE(a.f_recover_at(20, 20));
    ASSERT_TRUE(b.f_recover_at(20, 20));
    // The search order decides which of the two comes first; the corner (10, 70) then lies on the
    // vertical edge or is left out, and the area is the same.
    EXPECT_EQ(a.f_get_regions()[0].points,
              (std::vector<ValuePoint>{{100, 100}, {10, 100}, {10, 70}, {10, 50}, {20, 20}, {100, 20}}));
    EXPECT_EQ(b.f_get_regions()[0].points,
              (std::vector<ValuePoint>{{100, 100}, {10, 100}, {10, 50}, {20, 20}, {100, 20}}));
    EXPECT_EQ(f_area2(a.f_get_regions()[0]), f_area2(b.f_get_regions()[0]));
    EXPECT_EQ(a.f_get_regions()[1], b.f_get_regions()[1]);
}

TEST(RecoveryRegions, TakesTheSquareItsBordersIncludedAndRefusesTheRest)
{
    const std::vector<Selection> vSel = f_user("1 60 10 80 40\n1 10 60 40 80\n");
    RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
    EXPECT_TRUE(model.f_recover_at(0, 0));
    EXPECT_TRUE(model.f_recover_at(100, 100));
    ASSERT_TRUE(model.f_recover_at(20, 20));
    const std::vector<Region> vBefore = model.f_get_regions();
    for (ValuePoint p : {ValuePoint{100.5, 50}, ValuePoint{-1, 20}, ValuePoint{50, -0.1}, ValuePoint{50, 100.0001},
                         ValuePoint{std::nan(""), 50}}) {
        SCOPED_TRACE(f_format_shortest(p.first) + "," + f_format_shortest(p.second));
        EXPECT_FALSE(model.f_recover_at(p.first, p.second));
        EXPECT_EQ(model.f_get_test_point(), ValuePoint(20, 20));
        EXPECT_EQ(model.f_get_regions(), vBefore);
    }
}

TEST(RecoveryRegions, ClearDropsTestPointAndRegionsButKeepsSets)
{
    const std::vector<Selection> vSel = f_user("1 60 10 80 40\n");
    RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
    EXPECT_EQ(model.f_get_test_point(), ValuePoint(-1, -1));
    EXPECT_TRUE(model.f_get_regions().empty());
    model.f_add_set(50, 50);
    ASSERT_TRUE(model.f_recover_at(20, 20));
    model.f_clear_recovery();
    EXPECT_EQ(model.f_get_test_point(), ValuePoint(-1, -1));
    EXPECT_TRUE(model.f_get_regions().empty());
    EXPECT_EQ(model.f_get_sets().size(), 1u);
}

TEST(RecoveryNearest, TakesTheFirstOfEqualDistancesWithinTenUnits)
{
    struct Case
    {
        const char* name;
        const char* rows;
        double x;
        double y;
        int expected;
    };
    // Choice 0 at (50, 50), choice 1 at (50, 30) (x = pass, y = hold).
    const char* sTwo = "1 50 50 100 100\n1 30 50 80 100\n";
    const std::vector<Case> vCases = {
        {"TieBetweenBothAtTenUnits", sTwo, 50, 40, 0},
        {"TieWithTheRowsSwapped", "1 30 50 80 100\n1 50 50 100 100\n", 50, 40, 0},
        {"Nearer", sTwo, 50, 34, 1},
        {"OnAChoice", sTwo, 50, 50, 0},
        {"ExactlyTenUnits", sTwo, 50, 60, 0},
        {"TenPointZeroOneUnits", sTwo, 50, 60.01, -1},
        {"OutsideTheSquare", sTwo, 50, 100.5, -1},
        {"NegativeX", sTwo, -0.1, 50, -1},
        {"NoChoices", "", 50, 50, -1},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Selection> vSel = f_user(c.rows);
        const RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
        EXPECT_EQ(model.f_find_nearest_sel(c.x, c.y), c.expected);
    }
}

std::vector<ValuePoint> f_xy(const HypotheticalSet& set)
{
    std::vector<ValuePoint> v;
    for (const LinePoint& p : set.vertices) {
        v.emplace_back(p.x, p.y);
    }
    return v;
}

TEST(HypotheticalSets, CutTheLineAtCrossingsStrictlyInsideTheSquare)
{
    struct Case
    {
        const char* name;
        const char* rows;
        double maxHold;
        double maxPass;
        std::vector<ValuePoint> expected;
    };
    const std::vector<Case> vCases = {
        {"ParallelLinesDoNotCross", "1 10 10 20 20\n", 80, 80, {{0, 80}, {80, 0}}},
        // With limits 150 the ends lie outside the square; the crossing at hold 100 is on the
        // border and gives no vertex, the one at (60, 90) does.
        {"CrossingOnTheTopBorder", "1 50 100 125 250\n1 60 120 120 240\n", 150, 150, {{0, 150}, {60, 90}, {150, 0}}},
        {"CrossingOnTheHoldAxis", "1 50 50 100 100\n", 100, 50, {{0, 100}, {50, 0}}},
        {"CrossingOnThePassAxis", "1 50 40 100 80\n", 50, 80, {{0, 50}, {80, 0}}},
        {"SortedByPass", "1 20 80 60 120\n1 80 20 90 180\n", 100, 100, {{0, 100}, {20, 80}, {80, 20}, {100, 0}}},
        {"TwinBudgetsGiveTwinVertices",
         "1 80 20 90 180\n1 70 40 90 180\n",
         100,
         100,
         {{0, 100}, {20, 80}, {20, 80}, {100, 0}}},
        {"ZeroLimitsOfAChoiceNeverCross", "1 50 0 80 0\n1 0 50 0 50\n", 100, 80, {{0, 100}, {80, 0}}},
        {"NoChoices", "", 30, 40, {{0, 30}, {40, 0}}},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Selection> vSel = f_user(c.rows);
        RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
        model.f_compute_baseline();
        model.f_add_set(c.maxHold, c.maxPass);
        ASSERT_EQ(model.f_get_sets().size(), 1u);
        EXPECT_EQ(model.f_get_sets()[0].maxHold, c.maxHold);
        EXPECT_EQ(model.f_get_sets()[0].maxPass, c.maxPass);
        EXPECT_EQ(f_xy(model.f_get_sets()[0]), c.expected);
    }
}

TEST(HypotheticalSets, ZeroLimitAddsNothing)
{
    const std::vector<Selection> vSel = f_user("1 10 10 20 20\n");
    RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
    model.f_add_set(30, 30);
    for (ValuePoint limits : {ValuePoint{0, 50}, ValuePoint{50, 0}, ValuePoint{-0.0, 50}}) {
        model.f_add_set(limits.first, limits.second);
    }
    EXPECT_EQ(model.f_get_set_limits(), (std::vector<std::pair<double, double>>{{30, 30}}));
}

// X (10, 60) and Y (60, 10) share the budget 70/70, so the set 100/40 crosses it twice at (20, 50).
// The midpoint (10, 75) of the first piece is only revealed preferred to X; the midpoint (30, 25)
// of the last is affordable at X's budget while X is affordable at its own, one more violation.
// The empty middle piece is rated at (20, 50) on X's line: a violation except under GARP.
TEST(HypotheticalSets, RatePiecesAgainstTheBaselineCount)
{
    struct Case
    {
        AnalyzerMode iMode;
        int iBaseline; // X and Y lie on each other's line: related except under GARP
        bool bMiddle;
    };
    const std::vector<Selection> vSel = f_user("1 60 10 70 70\n1 10 60 70 70\n");
    for (const Case& c :
         {Case{AnalyzerMode::Sarp, 2, false}, Case{AnalyzerMode::Garp, 0, true}, Case{AnalyzerMode::Warp, 2, false}}) {
        SCOPED_TRACE(c.iMode);
        RecoveryModel model(vSel, c.iMode, 0.0);
        EXPECT_EQ(model.f_get_baseline_violations(), 0);
        model.f_compute_baseline();
        EXPECT_EQ(model.f_get_baseline_violations(), c.iBaseline);
        model.f_add_set(100, 40);
        ASSERT_EQ(model.f_get_sets().size(), 1u);
        EXPECT_EQ(model.f_get_sets()[0].vertices,
                  (std::vector<LinePoint>{{0, 100, true}, {20, 50, c.bMiddle}, {20, 50, false}, {40, 0, false}}));
    }
    // Rated before the baseline is taken, the existing violations count against every piece.
    RecoveryModel early(vSel, AnalyzerMode::Sarp, 0.0);
    early.f_add_set(100, 40);
    EXPECT_FALSE(early.f_get_sets()[0].vertices[0].consistent);
}

TEST(HypotheticalSets, LaterSetsAreIndependentOfTheTestPoint)
{
    const std::vector<Selection> vSel = f_user("1 60 10 70 70\n1 10 60 70 70\n");
    RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
    model.f_compute_baseline();
    model.f_add_set(100, 40);
    const std::vector<HypotheticalSet> vBefore = model.f_get_sets();
    ASSERT_TRUE(model.f_recover_at(30, 30));
    model.f_clear_recovery();
    EXPECT_EQ(model.f_get_sets(), vBefore);
}

std::vector<std::pair<double, double>> f_limits(std::initializer_list<std::pair<double, double>> l)
{
    return l;
}

TEST(HypotheticalSets, DeleteMovesTheLastSetIntoTheGap)
{
    const std::vector<Selection> vSel = f_user("1 10 10 20 20\n");
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> vAdd;
        std::pair<double, double> deleted;
        std::vector<std::pair<double, double>> expected;
    };
    const std::vector<Case> vCases = {
        {"First", {{10, 10}, {20, 20}, {30, 30}}, {10, 10}, f_limits({{30, 30}, {20, 20}})},
        {"Middle", {{10, 10}, {20, 20}, {30, 30}}, {20, 20}, f_limits({{10, 10}, {30, 30}})},
        {"Last", {{10, 10}, {20, 20}, {30, 30}}, {30, 30}, f_limits({{10, 10}, {20, 20}})},
        {"Only", {{10, 10}}, {10, 10}, f_limits({})},
        {"OnlyTheFirstOfEqualLimits",
         {{10, 10}, {20, 20}, {10, 10}, {40, 40}},
         {10, 10},
         f_limits({{40, 40}, {20, 20}, {10, 10}})},
        {"LimitsMustBothMatch", {{10, 20}, {20, 10}}, {10, 10}, f_limits({{10, 20}, {20, 10}})},
        {"NoSets", {}, {10, 10}, f_limits({})},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.name);
        RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
        for (auto [a, b] : c.vAdd) {
            model.f_add_set(a, b);
        }
        const std::vector<HypotheticalSet> vBefore = model.f_get_sets();
        model.f_delete_set(c.deleted.first, c.deleted.second);
        EXPECT_EQ(model.f_get_set_limits(), c.expected);
        // The moved set keeps its vertices.
        for (const HypotheticalSet& set : model.f_get_sets()) {
            bool bFound = false;
            for (const HypotheticalSet& old : vBefore) {
                bFound = bFound || old == set;
            }
            EXPECT_TRUE(bFound);
        }
    }
}

TEST(HypotheticalSets, DeleteByPositionReachesLimitsThatTheListRounds)
{
    const std::vector<Selection> vSel = f_user("1 10 10 20 20\n");
    RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
    const double dThirds = 33.3333333; // seven decimals: the list shows "%g", six digits
    model.f_add_set(10, 10);
    model.f_add_set(dThirds, 50);
    model.f_add_set(30, 30);
    const std::string sShown = f_format_g(dThirds);
    ASSERT_EQ(sShown, "33.3333");
    model.f_delete_set(*f_read_lf(sShown), 50);
    EXPECT_EQ(model.f_get_set_limits().size(), 3u);

    EXPECT_TRUE(model.f_delete_set_at(1));
    EXPECT_EQ(model.f_get_set_limits(), f_limits({{10, 10}, {30, 30}}));
    EXPECT_FALSE(model.f_delete_set_at(2));
    EXPECT_EQ(model.f_get_set_limits(), f_limits({{10, 10}, {30, 30}}));

    // Limits that compare unequal to themselves can only go by position.
    model.f_add_set(std::nan(""), 20);
    model.f_delete_set(std::nan(""), 20);
    EXPECT_EQ(model.f_get_set_limits().size(), 3u);
    EXPECT_TRUE(model.f_delete_set_at(2));
    EXPECT_EQ(model.f_get_set_limits(), f_limits({{10, 10}, {30, 30}}));
}

// Positions deleted highest first still name the sets they named at the start: S1, S2, S3 with
// rows 1 and 3 gone leave S2.
TEST(HypotheticalSets, DeletingSelectedRowsHighestFirstLeavesTheOthers)
{
    const std::vector<Selection> vSel = f_user("1 10 10 20 20\n");
    RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
    model.f_add_set(10, 10);
    model.f_add_set(20, 20);
    model.f_add_set(30, 30);
    EXPECT_TRUE(model.f_delete_set_at(2));
    EXPECT_TRUE(model.f_delete_set_at(0));
    EXPECT_EQ(model.f_get_set_limits(), f_limits({{20, 20}}));
    model.f_delete_all_sets();
    EXPECT_TRUE(model.f_get_sets().empty());
}

// The selected rows of the sets list go as if deleted one by one in ascending row order, each
// time the last set moving into the gap: the order of the sets left is pinned here, since the list
// and the saved figures show it.
TEST(HypotheticalSets, DeletingSelectedPositionsKeepsTheOneByOneOrder)
{
    const std::vector<Selection> vSel = f_user("1 10 10 20 20\n");
    // S0 .. S4, told apart by their hold limits.
    const std::vector<double> vHolds{10, 20, 30, 40, 55};
    struct Case
    {
        const char* name;
        std::vector<size_t> vPositions;
        size_t iDeleted;
        std::vector<double> vLeft; // hold limits of the sets left, in list order
    };
    const std::vector<Case> vCases = {
        {"Nothing", {}, 0, {10, 20, 30, 40, 55}},
        {"First", {0}, 1, {55, 20, 30, 40}},
        {"Last", {4}, 1, {10, 20, 30, 40}},
        {"FirstAndThird", {0, 2}, 2, {55, 20, 40}},
        {"SecondFourthFifth", {1, 3, 4}, 3, {10, 30}},
        {"FirstAndLast", {0, 4}, 2, {40, 20, 30}},
        {"AnyOrderGivesTheAscendingOne", {3, 1, 0}, 3, {55, 30}},
        {"RepeatsCountOnce", {2, 2}, 1, {10, 20, 55, 40}},
        {"PastTheEndIsIgnored", {1, 5, 99}, 1, {10, 55, 30, 40}},
        {"All", {4, 3, 2, 1, 0}, 5, {}},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.name);
        RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
        for (const double dHold : vHolds) {
            model.f_add_set(dHold, 60);
        }
        EXPECT_EQ(model.f_delete_sets_at(c.vPositions), c.iDeleted);
        std::vector<double> vLeft;
        for (const auto& limits : model.f_get_set_limits()) {
            vLeft.push_back(limits.first);
        }
        EXPECT_EQ(vLeft, c.vLeft);
    }
    RecoveryModel empty(vSel, AnalyzerMode::Sarp, 0.0);
    EXPECT_EQ(empty.f_delete_sets_at({0, 1}), 0u);
    EXPECT_TRUE(empty.f_get_sets().empty());
}

TEST(PlotMapping, TruncatesTowardZeroAndClampsToInt)
{
    EXPECT_EQ(f_value_to_column(70, 50), 320);
    EXPECT_EQ(f_value_to_row(570, 20), 470);
    EXPECT_EQ(f_value_to_column(70, 10.3, -2.0), 119); // 70 + 51.5 - 2
    EXPECT_EQ(f_value_to_row(570, 10.3, -3.0), 515);   // 570 - 51.5 - 3
    EXPECT_EQ(f_value_to_column(0, -0.3), -1);         // -1.5 truncates to -1
    EXPECT_EQ(f_value_to_column(70, 1e300), INT_MAX);
    EXPECT_EQ(f_value_to_row(570, 1e300), INT_MIN);
    EXPECT_EQ(f_value_to_column(70, std::nan("")), INT_MIN);
    EXPECT_EQ(f_column_to_value(70, 320), 50.0);
    EXPECT_EQ(f_row_to_value(570, 470), 100 * 0.2);
    EXPECT_EQ(f_column_to_value(70, 20), -10.0);
}

} // namespace
} // namespace varnexa

namespace varnexa {
namespace {

TEST(RecoveryMemory, AUserBeyondTheBudgetIsRefusedAndNothingIsComputed)
{
    std::vector<Selection> vSel;
    for (int k = 0; k < 100; ++k) {
        vSel.push_back({static_cast<double>(k % 50), 10.0, 100.0, 100.0 + k});
    }
    // Its analyses take n + 1 choices: a budget just below what 101 need refuses, exactly that admits.
    const uint64_t iNeed = f_user_peak_bytes(101, AnalyzerMode::Garp, false);
    for (const uint64_t iBytes : {iNeed - 1, iNeed}) {
        SCOPED_TRACE(iBytes);
        const bool bFits = iBytes == iNeed;
        RecoveryModel model(vSel, AnalyzerMode::Garp, 0.0);
        MemoryBudget budget;
        budget.iBytes = iBytes;
        model.f_set_memory_budget(budget);
        const std::string sRefusal = model.f_refusal();
        EXPECT_EQ(sRefusal.empty(), bFits);
        if (!bFits) {
            EXPECT_EQ(sRefusal,
                      "100 choices need about " + f_format_gigabytes(iNeed) + "; the limit is "
                          + f_format_gigabytes(iBytes) + ": split the user");
        }
        EXPECT_EQ(sRefusal, f_recovery_refusal(vSel.size(), AnalyzerMode::Garp, budget));
        model.f_compute_baseline();
        EXPECT_EQ(model.f_recover_at(40.0, 40.0), bFits);
        model.f_add_set(80.0, 80.0);
        EXPECT_EQ(model.f_get_regions().empty(), !bFits);
        EXPECT_EQ(model.f_get_sets().size(), bFits ? 1U : 0U);
        EXPECT_EQ(model.f_get_test_point().first < 0.0, !bFits);
    }
}

} // namespace
} // namespace varnexa
