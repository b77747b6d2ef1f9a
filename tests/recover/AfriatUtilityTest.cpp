// Afriat's numbers and the recovered utility: the inequalities, the ranking of affordable
// bundles, the literal construction, exact V's drop, and the indifference curve of the plot.
#include "recover/AfriatUtility.h"
#include "recover/IndifferenceCurve.h"
#include "recover/UtilityTable.h"

#include "LiteralAfriat.h"
#include "Printers.h"
#include "RandomUsers.h"
#include "analyzer/Analyzer.h"
#include "core/MatrixScanner.h"
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace varnexa {

namespace {

using testing::f_user;

// Every inequality U_s <= U_t + lambda_t (p_t.x_s - p_t.x_t) over the numbers' choices, exactly;
// each lambda above 0; u at each chosen bundle its own U.
void f_expect_afriat(const Expenditures& ex, const AfriatNumbers& numbers)
{
    const size_t m = numbers.vChoices.size();
    ASSERT_EQ(numbers.vU.size(), m);
    ASSERT_EQ(numbers.vLambda.size(), m);
    for (size_t a = 0; a < m; ++a) {
        const auto t = static_cast<size_t>(numbers.vChoices[a]);
        EXPECT_GT(numbers.vLambda[a], 0.0) << "choice " << t + 1;
        EXPECT_TRUE(std::isfinite(numbers.vU[a]) && std::isfinite(numbers.vLambda[a])) << "choice " << t + 1;
        std::vector<double> vCostAt;
        for (size_t b = 0; b < m; ++b) {
            const auto s = static_cast<size_t>(numbers.vChoices[b]);
            EXPECT_LE(numbers.vU[b], f_afriat_bound(numbers.vU[a], numbers.vLambda[a], ex.f_cost(s, t) - ex.f_own(t)))
                << "s " << s + 1 << ", t " << t + 1;
            vCostAt.push_back(ex.f_cost(t, s));
        }
        EXPECT_EQ(f_utility_at(numbers, vCostAt), numbers.vU[a]) << "u at choice " << t + 1;
    }
}

// u of every bundle of a grid over budget t's set (p_t.y <= p_t.x_t, its corners among them) is at
// most U_t: the chosen bundle is ranked at least as high as all it could afford.
void f_expect_ranks_affordable(const std::vector<Selection>& vSel, const AfriatNumbers& numbers)
{
    constexpr int kSteps = 12;
    for (size_t a = 0; a < numbers.vChoices.size(); ++a) {
        const Selection& t = vSel[static_cast<size_t>(numbers.vChoices[a])];
        const double dOwn = numbers.vOwn[a];
        for (int i = 0; i <= kSteps; ++i) {
            for (int j = 0; j <= kSteps; ++j) {
                const double hold = t.maxHold * dOwn * i / kSteps, pass = t.maxPass * dOwn * j / kSteps;
                if (pass / t.maxPass + hold / t.maxHold > dOwn) {
                    continue;
                }
                EXPECT_LE(f_utility_at(numbers, f_bundle_costs(vSel, numbers, hold, pass)), numbers.vU[a])
                    << "choice " << numbers.vChoices[a] + 1 << " at (" << hold << ", " << pass << ")";
            }
        }
    }
}

struct FixtureCase
{
    const char* sName;
    const char* sRows;
    AfriatStatus status;
    std::vector<std::vector<int>> vTied; // choices (1-based) that must share their U
};

class AfriatFixtureTest : public ::testing::TestWithParam<FixtureCase>
{
};

TEST_P(AfriatFixtureTest, NumbersSatisfyAfriatsInequalities)
{
    const FixtureCase& c = GetParam();
    const std::vector<Selection> vSel = f_user(c.sRows);
    const AfriatOutcome got = f_afriat_utility(vSel, {});
    ASSERT_EQ(got.status, c.status) << f_afriat_status_text(got.status);
    if (got.status != AfriatStatus::Ok) {
        return;
    }
    ASSERT_EQ(got.numbers.vChoices.size(), vSel.size());
    f_expect_afriat(f_expenditures(vSel), got.numbers);
    f_expect_ranks_affordable(vSel, got.numbers);
    if (!vSel.empty()) {
        EXPECT_EQ(*std::max_element(got.numbers.vU.begin(), got.numbers.vU.end()), 0.0) << "the top is at 0";
    }
    for (const std::vector<int>& vClass : c.vTied) {
        for (int i : vClass) {
            EXPECT_EQ(got.numbers.vU[static_cast<size_t>(i - 1)], got.numbers.vU[static_cast<size_t>(vClass[0] - 1)])
                << "choice " << i;
        }
    }
    const literal::AfriatLiteral want = literal::f_afriat_literal(f_expenditures(vSel));
    EXPECT_EQ(got.numbers.vU, want.vU);
    EXPECT_EQ(got.numbers.vLambda, want.vLambda);
}

INSTANTIATE_TEST_SUITE_P(
    Afriat, AfriatFixtureTest,
    ::testing::Values(
        FixtureCase{"Empty", "", AfriatStatus::Ok, {}},
        FixtureCase{"OneChoice", "1\t40\t60\t100\t100\n", AfriatStatus::Ok, {}},
        // Each bundle is beyond the other's line: unrelated, both at the top.
        FixtureCase{"Unrelated", "1\t96\t8\t128\t32\n1\t8\t96\t32\t128\n", AfriatStatus::Ok, {{1, 2}}},
        // The second bundle lies strictly inside the first budget.
        FixtureCase{"StrictChain", "1\t50\t50\t100\t100\n1\t20\t20\t50\t50\n", AfriatStatus::Ok, {}},
        // Two bundles of one line, each exactly on the other's budget: tied, one U.
        FixtureCase{"TiedPair", "1\t64\t64\t128\t128\n1\t96\t32\t128\t128\n", AfriatStatus::Ok, {{1, 2}}},
        FixtureCase{"ThreeOnOneLine",
                    "1\t96\t16\t128\t128\n1\t16\t96\t128\t128\n1\t64\t48\t128\t128\n",
                    AfriatStatus::Ok,
                    {{1, 2, 3}}},
        FixtureCase{"RepeatedBundle",
                    "1\t40\t40\t80\t80\n1\t40\t40\t60\t120\n1\t40\t40\t120\t60\n1\t10\t10\t40\t40\n",
                    AfriatStatus::Ok,
                    {{1, 2, 3}}},
        // A bundle on another line (weak step) and below a third (strict steps): three levels.
        FixtureCase{
            "OnAnotherLine", "1\t60\t40\t100\t100\n1\t50\t50\t60\t140\n1\t20\t20\t45\t45\n", AfriatStatus::Ok, {}},
        FixtureCase{"StrictCycle",
                    "1\t80\t20\t100\t100\n1\t20\t80\t100\t100\n1\t50\t50\t60\t200\n",
                    AfriatStatus::FailsGarp,
                    {}},
        FixtureCase{"ZeroBundle", "1\t0\t0\t100\t100\n1\t50\t50\t100\t100\n", AfriatStatus::NoExpenditure, {}},
        FixtureCase{"ZeroLimit", "1\t10\t0\t0\t100\n", AfriatStatus::NoExpenditure, {}}),
    [](const ::testing::TestParamInfo<FixtureCase>& one) { return std::string(one.param.sName); });

// A fixture built so that the levels matter: the cycle of two bundles on each other's lines shares
// one U below the top choice, and the lambdas stay at 1 / p_t.x_t where nothing asks for more.
TEST(AfriatNumbers, TiedCycleBelowTheTop)
{
    // Choices 2 and 3 lie on one line, each on the other's budget; both strictly inside budget 1.
    const std::vector<Selection> vSel = f_user("1\t60\t60\t120\t120\n1\t48\t16\t64\t64\n1\t16\t48\t64\t64\n");
    const AfriatOutcome got = f_afriat_utility(vSel, {});
    ASSERT_EQ(got.status, AfriatStatus::Ok);
    EXPECT_EQ(got.numbers.vU[0], 0.0);
    EXPECT_EQ(got.numbers.vU[1], got.numbers.vU[2]);
    EXPECT_LT(got.numbers.vU[1], 0.0);
    EXPECT_EQ(got.numbers.vLambda[0], 1.0);
    f_expect_afriat(f_expenditures(vSel), got.numbers);
}

// The numbers do not depend on the order of the choices, and halving every price (costs halve
// exactly) doubles every lambda and keeps every U.
TEST(AfriatNumbers, OrderAndUnitOfMoneyLeaveThemAlone)
{
    std::mt19937_64 rng(7);
    for (int iUser = 0; iUser < 40; ++iUser) {
        const std::vector<Selection> vSel = testing::f_noisy_cobb_douglas_user(rng, 30, 0.4, iUser % 2 ? 0.0 : 0.3);
        SCOPED_TRACE(testing::f_user_text(vSel));
        const AfriatOutcome got = f_afriat_utility(vSel, {});
        if (got.status != AfriatStatus::Ok) {
            continue;
        }
        std::vector<size_t> vOrder(vSel.size());
        std::iota(vOrder.begin(), vOrder.end(), 0);
        std::shuffle(vOrder.begin(), vOrder.end(), rng);
        std::vector<Selection> vShuffled, vDoubled;
        for (size_t k : vOrder) {
            vShuffled.push_back(vSel[k]);
        }
        for (Selection sel : vSel) {
            sel.maxHold *= 2;
            sel.maxPass *= 2;
            vDoubled.push_back(sel);
        }
        const AfriatOutcome shuffled = f_afriat_utility(vShuffled, {});
        const AfriatOutcome doubled = f_afriat_utility(vDoubled, {});
        ASSERT_EQ(shuffled.status, AfriatStatus::Ok);
        ASSERT_EQ(doubled.status, AfriatStatus::Ok);
        for (size_t k = 0; k < vOrder.size(); ++k) {
            EXPECT_EQ(shuffled.numbers.vU[k], got.numbers.vU[vOrder[k]]);
            EXPECT_EQ(shuffled.numbers.vLambda[k], got.numbers.vLambda[vOrder[k]]);
            EXPECT_EQ(doubled.numbers.vU[vOrder[k]], got.numbers.vU[vOrder[k]]);
            EXPECT_EQ(doubled.numbers.vLambda[vOrder[k]], 2 * got.numbers.vLambda[vOrder[k]]);
        }
    }
}

// Seeded random users of every kind against the literal construction: the same verdict, the same
// numbers to the bit, and the inequalities.
TEST(AfriatNumbers, AgreesWithTheLiteralConstruction)
{
    std::mt19937_64 rng(20270102);
    int iPassed = 0;
    for (int iUser = 0; iUser < 600; ++iUser) {
        const auto kind = static_cast<testing::UserKind>(iUser % testing::kUserKinds);
        const size_t n = 1 + static_cast<size_t>(iUser % 9);
        const std::vector<Selection> vSel = iUser % 5 == 4 ? testing::f_noisy_cobb_douglas_user(rng, 3 * n, 0.5, 0.05)
                                                           : testing::f_random_user(rng, n, kind);
        SCOPED_TRACE(testing::f_user_text(vSel));
        const Expenditures ex = f_expenditures(vSel);
        const AfriatOutcome got = f_afriat_numbers(ex);
        if (got.status == AfriatStatus::NoExpenditure) {
            continue;
        }
        const literal::AfriatLiteral want = literal::f_afriat_literal(ex);
        ASSERT_EQ(got.status == AfriatStatus::Ok, want.bPass);
        if (!want.bPass) {
            continue;
        }
        ++iPassed;
        EXPECT_EQ(got.numbers.vU, want.vU);
        EXPECT_EQ(got.numbers.vLambda, want.vLambda);
        f_expect_afriat(ex, got.numbers);
    }
    EXPECT_GT(iPassed, 100) << "the random users must exercise the construction";
}

// Every user of the budget data that passes GARP under the expenditure relation (as the analyzer
// decides) gets numbers that satisfy the inequalities and rank affordable bundles; every other
// user fails.
TEST(AfriatNumbers, BudgetDataUnderTheExpenditureRelation)
{
    int iPassed = 0;
    for (const char* sFile : {"dictator", "risk", "moral", "observer"}) {
        UserTable table;
        const std::string sText = testing::f_read_file(std::string(VARNEXA_DATA_DIR) + "/" + sFile + ".txt");
        ASSERT_FALSE(f_scan_matrix_into(sText, table).bSyntaxError);
        Analyzer engine;
        for (const auto& [sId, record] : table.f_users()) {
            const std::vector<Selection>& vSel = *record.f_lines();
            SCOPED_TRACE(std::string(sFile) + " user " + sId);
            const AnalysisResult examined = engine.f_examine(
                vSel, AnalysisRequest(AnalyzerMode::Garp, 0.0, Measures{}, RelationKind::Expenditure, 1.0));
            const AfriatOutcome got = f_afriat_utility(vSel, {});
            ASSERT_EQ(got.status, examined.measures.iViolations == 0 ? AfriatStatus::Ok : AfriatStatus::FailsGarp);
            if (got.status == AfriatStatus::Ok) {
                ++iPassed;
                f_expect_afriat(f_expenditures(vSel), got.numbers);
                f_expect_ranks_affordable(vSel, got.numbers);
            }
        }
    }
    EXPECT_EQ(iPassed, 146 + 109 + 75 + 92);
}

// With the drop, exact V's choices go and the rest pass: numbers for every other choice.
TEST(AfriatNumbers, DropsExactVsChoicesFirst)
{
    // Choice 3 strictly prefers choice 2's bundle, on whose line (and on 1's) its own bundle lies:
    // one of 2 and 3 goes.
    const std::vector<Selection> vSel =
        f_user("1\t80\t20\t100\t100\n1\t20\t80\t100\t100\n1\t50\t50\t60\t200\n1\t10\t10\t40\t40\n");
    AfriatRequest request;
    EXPECT_EQ(f_afriat_utility(vSel, request).status, AfriatStatus::FailsGarp);
    request.bDropV = true;
    const AfriatOutcome got = f_afriat_utility(vSel, request);
    ASSERT_EQ(got.status, AfriatStatus::Ok);
    const AnalysisResult examined = Analyzer().f_examine(
        vSel, AnalysisRequest(AnalyzerMode::Garp, 0.0, Measures{Measure::ExactV}, RelationKind::Expenditure, 1.0));
    ASSERT_TRUE(examined.exactV && examined.exactV->bProven);
    EXPECT_EQ(got.vDropped, examined.exactV->vDropped);
    ASSERT_EQ(got.vDropped.size(), 1U);
    std::vector<int> vKept;
    for (int i = 0; i < 4; ++i) {
        if (i != got.vDropped[0]) {
            vKept.push_back(i);
        }
    }
    EXPECT_EQ(got.numbers.vChoices, vKept);
    f_expect_afriat(f_expenditures(vSel), got.numbers);
    // A user that passes drops nothing.
    const std::vector<Selection> vPass = f_user("1\t50\t50\t100\t100\n1\t20\t20\t50\t50\n");
    const AfriatOutcome kept = f_afriat_utility(vPass, request);
    ASSERT_EQ(kept.status, AfriatStatus::Ok);
    EXPECT_TRUE(kept.vDropped.empty());
    EXPECT_EQ(kept.numbers.vChoices, (std::vector<int>{0, 1}));
}

// Prices and quantities of three goods, a tie among them: the same inequalities, and the
// utility at a bundle as its costs give it.
TEST(AfriatNumbers, GeneralForm)
{
    GoodsChoices goods;
    goods.iGoods = 3;
    goods.vPrices = {1, 2, 3, 2, 1, 1, 1, 1, 1, 3, 3, 3};
    goods.vQuantities = {3, 2, 1, 1, 2, 4, 2, 2, 2, 1, 1, 1};
    const AfriatOutcome got = f_afriat_utility(goods, {});
    ASSERT_EQ(got.status, AfriatStatus::Ok);
    f_expect_afriat(f_expenditures(goods), got.numbers);
    const double vHalf[] = {1.5, 1, 0.5}; // half of choice 1's bundle: strictly cheaper at its prices
    EXPECT_LT(f_utility_at(got.numbers, f_bundle_costs(goods, got.numbers, vHalf)), got.numbers.vU[0]);
}

// The curve through a bundle: every corner at the bundle's utility, falling, inside the square.
TEST(IndifferenceCurve, FollowsTheLevelOfTheBundle)
{
    const std::vector<Selection> vSel = f_user("1\t60\t40\t100\t100\n1\t30\t30\t60\t60\n1\t70\t20\t90\t120\n");
    const AfriatOutcome got = f_plot_utility(vSel);
    ASSERT_EQ(got.status, AfriatStatus::Ok);
    for (const ValuePoint& at : {ValuePoint{30, 50}, ValuePoint{5, 5}, ValuePoint{90, 90}}) {
        const double dLevel = f_utility_at(got.numbers, f_bundle_costs(vSel, got.numbers, at.second, at.first));
        const std::vector<ValuePoint> vCurve = f_indifference_curve(vSel, got.numbers, dLevel);
        SCOPED_TRACE(::testing::Message() << "through (" << at.first << ", " << at.second << ")");
        ASSERT_GE(vCurve.size(), 2U);
        for (size_t k = 0; k < vCurve.size(); ++k) {
            const auto [x, y] = vCurve[k];
            EXPECT_TRUE(x >= PLOT_MIN && x <= PLOT_MAX && y >= PLOT_MIN && y <= PLOT_MAX) << x << ", " << y;
            EXPECT_NEAR(f_utility_at(got.numbers, f_bundle_costs(vSel, got.numbers, y, x)), dLevel, 1e-12);
            if (k > 0) {
                EXPECT_GT(x, vCurve[k - 1].first);
                EXPECT_LT(y, vCurve[k - 1].second);
            }
        }
    }
    // A level no bundle of the square reaches draws nothing.
    EXPECT_TRUE(f_indifference_curve(vSel, got.numbers, 1e6).empty());
}

// The plot falls back on dropping exact V's choices for a user that fails.
TEST(IndifferenceCurve, PlotDropsExactVForAFailingUser)
{
    const std::vector<Selection> vSel = f_user("1\t20\t80\t100\t100\n1\t50\t50\t60\t200\n");
    const AfriatOutcome got = f_plot_utility(vSel);
    ASSERT_EQ(got.status, AfriatStatus::Ok);
    EXPECT_EQ(got.vDropped.size(), 1U);
    EXPECT_EQ(got.numbers.vChoices.size(), 1U);
}

// The table: a row per choice of each passing user, u_at with a bundle, the others refused.
TEST(UtilityTable, RowsOfPassingUsersAndTheRefused)
{
    UserTable users;
    ASSERT_FALSE(f_scan_matrix_into("1\t50\t50\t100\t100\n1\t20\t20\t50\t50\n"
                                    "2\t20\t80\t100\t100\n2\t50\t50\t60\t200\n",
                                    users)
                     .bSyntaxError);
    UtilityTableRequest request;
    request.vAt = {50, 50};
    const UtilityTableOutcome got = f_utility_table(users, request);
    ASSERT_TRUE(got.sError.empty()) << got.sError;
    EXPECT_EQ(f_cell_table_text(got.table),
              "user_id,choice,u,lambda,u_at\n"
              "1,1,0,1,0\n"
              "1,2,-0.6,1.25,0\n");
    ASSERT_EQ(got.vRefused.size(), 1U);
    EXPECT_EQ(got.vRefused[0].first, "2");
    EXPECT_EQ(got.vRefused[0].second, AfriatStatus::FailsGarp);
    request.vAt = {1, 2, 3};
    EXPECT_EQ(f_utility_table(users, request).sError, "the bundle has 3 quantities; the data have 2 goods");
    request.vAt.clear();
    request.sUser = "9";
    EXPECT_EQ(f_utility_table(users, request).sError, "no user 9 in the input");
}

} // namespace

} // namespace varnexa
