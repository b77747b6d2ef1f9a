// The expenditure relation against its literal definitions: the budget data's published pass
// counts, random users of two goods and of 2 to 10 goods full of ties, exact V by brute force, and
// the small cases that tell the two relations apart.
#include "LiteralExpenditure.h"
#include "LiteralGoods.h"
#include "Printers.h"
#include "RandomUsers.h"
#include "analyzer/Analyzer.h"
#include "core/MatrixScanner.h"
#include "core/UserTable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

namespace varnexa {
namespace {

const Measures kAll{Measure::E, Measure::EV, Measure::EstimatedV, Measure::ExactV, Measure::Ccei, Measure::ECycle};

AnalysisRequest f_request(AnalyzerMode iMode, double dConfidence, Measures measures, double dEfficiency = 1.0)
{
    AnalysisRequest request{iMode, dConfidence, measures};
    request.relation = RelationKind::Expenditure;
    request.dEfficiency = dEfficiency;
    return request;
}

std::vector<Selection> f_rows(const std::string& sText)
{
    UserTable table;
    EXPECT_FALSE(f_scan_matrix_into(sText, table).bSyntaxError);
    return *table.f_users().begin()->second.f_lines();
}

// What any answer must satisfy beside the reference's numbers.
void f_expect_consistent(const AnalysisResult& got)
{
    ASSERT_TRUE(got.exactV && got.dCcei);
    EXPECT_EQ(got.measures.dE, *got.dCcei);
    const ExactV& v = *got.exactV;
    EXPECT_LE(v.iLower, got.measures.iEstimatedV);
    if (v.bProven) {
        EXPECT_LE(v.iValue, got.measures.iEstimatedV);
        EXPECT_EQ(static_cast<int>(v.vDropped.size()), v.iValue);
        EXPECT_EQ(v.iValue == 0, got.measures.iViolations == 0);
    }
}

// The count and exact V of the literal definitions, and what any answer must satisfy.
void f_expect_as_literal(const AnalysisResult& got, const literal::ExpenditureCells& cells, AnalyzerMode iMode)
{
    EXPECT_EQ(got.measures.iViolations, literal::f_expenditure_violations(cells, iMode));
    f_expect_consistent(got);
    ASSERT_TRUE(got.exactV && got.exactV->bProven);
    EXPECT_EQ(got.exactV->iValue, literal::f_expenditure_exact_v(cells, iMode));
}

struct Published
{
    const char* sFile;
    int iGarpPasses;
};

class ExpenditureBudgetFileTest : public ::testing::TestWithParam<Published>
{
};

// revealedPrefs' checkGarp and revpref's garp pass these subjects at efficiency 1.
TEST_P(ExpenditureBudgetFileTest, PassesAsThePeersDoAndCountsAsTheReference)
{
    UserTable table;
    const std::string sText = testing::f_read_file(std::string(VARNEXA_DATA_DIR) + "/" + GetParam().sFile + ".txt");
    ASSERT_FALSE(f_scan_matrix_into(sText, table).bSyntaxError);
    Analyzer engine, line;
    int iPasses = 0;
    for (const auto& [userId, record] : table.f_users()) {
        const std::vector<Selection>& vSel = *record.f_lines();
        const literal::ExpenditureCells cells = literal::f_expenditure_cells(vSel, 1.0, 0.0);
        for (AnalyzerMode iMode : {AnalyzerMode::Garp, AnalyzerMode::Sarp, AnalyzerMode::Warp}) {
            SCOPED_TRACE(::testing::Message() << "user " << userId << " " << iMode);
            const Measures asked{Measure::E, Measure::EV, Measure::EstimatedV, Measure::Ccei};
            const AnalysisResult got = engine.f_examine(vSel, f_request(iMode, 0.0, asked));
            EXPECT_EQ(got.measures.iViolations, literal::f_expenditure_violations(cells, iMode));
            // The CCEI is the same under either relation, and E is it under this one.
            const AnalysisResult want = line.f_examine(vSel, {iMode, 0.0, {Measure::Ccei}});
            ASSERT_TRUE(got.dCcei && want.dCcei);
            EXPECT_EQ(*got.dCcei, *want.dCcei);
            EXPECT_EQ(got.measures.dE, *got.dCcei);
            if (iMode == AnalyzerMode::Garp && got.measures.iViolations == 0) {
                ++iPasses;
            }
        }
    }
    EXPECT_EQ(iPasses, GetParam().iGarpPasses);
}

INSTANTIATE_TEST_SUITE_P(Expenditure, ExpenditureBudgetFileTest,
                         ::testing::Values(Published{"dictator", 146}, Published{"risk", 109}, Published{"moral", 75},
                                           Published{"observer", 92}),
                         [](const ::testing::TestParamInfo<Published>& one) { return std::string(one.param.sFile); });

TEST(ExpenditureRandomTest, TwoGoodsAgreeWithTheLiteralDefinitions)
{
    std::mt19937_64 rng(28);
    Analyzer engine;
    for (int iKind = 0; iKind < testing::kUserKinds; ++iKind) {
        for (size_t n : {2, 3, 5, 8, 12}) {
            for (int iUser = 0; iUser < 6; ++iUser) {
                const std::vector<Selection> vSel =
                    testing::f_random_user(rng, n, static_cast<testing::UserKind>(iKind));
                for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
                    for (double dConfidence : {0.0, 4.0}) {
                        for (double dEfficiency : {1.0, 0.95}) {
                            SCOPED_TRACE(::testing::Message()
                                         << iMode << " C " << dConfidence << " e " << dEfficiency << "\n"
                                         << testing::f_user_text(vSel));
                            const literal::ExpenditureCells cells =
                                literal::f_expenditure_cells(vSel, dEfficiency, dConfidence);
                            f_expect_as_literal(
                                engine.f_examine(vSel, f_request(iMode, dConfidence, kAll, dEfficiency)), cells, iMode);
                        }
                    }
                }
            }
        }
    }
}

TEST(ExpenditureRandomTest, GoodsAgreeWithTheLiteralDefinitions)
{
    std::mt19937_64 rng(1982);
    Analyzer engine;
    for (size_t K = 2; K <= 10; ++K) {
        for (size_t n : {3, 6, 10, 13}) {
            for (int iUser = 0; iUser < 4; ++iUser) {
                const GoodsChoices goods = literal::f_random_goods(rng, n, K);
                for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
                    for (double dConfidence : {0.0, 1.5}) {
                        for (double dEfficiency : {1.0, 0.9}) {
                            SCOPED_TRACE(::testing::Message() << "K " << K << " n " << n << " user " << iUser << " "
                                                              << iMode << " C " << dConfidence << " e " << dEfficiency);
                            const literal::ExpenditureCells cells =
                                literal::f_expenditure_cells(goods, dEfficiency, dConfidence);
                            const AnalysisResult got =
                                engine.f_examine_goods(goods, f_request(iMode, dConfidence, kAll, dEfficiency));
                            f_expect_as_literal(got, cells, iMode);
                            ASSERT_TRUE(got.dCcei);
                            EXPECT_EQ(*got.dCcei, literal::f_goods_ccei(goods, iMode, dConfidence));
                        }
                    }
                }
            }
        }
    }
}

struct SmallCase
{
    const char* sName;
    const char* sRows;
    AnalyzerMode mode;
    int iLineViolations;
    int iViolations;
    int iExactV;
};

class ExpenditureCaseTest : public ::testing::TestWithParam<SmallCase>
{
};

TEST_P(ExpenditureCaseTest, CountsAsPublished)
{
    const SmallCase& c = GetParam();
    const std::vector<Selection> vSel = f_rows(c.sRows);
    Analyzer engine;
    EXPECT_EQ(engine.f_examine(vSel, {c.mode, 0.0, kAll}).measures.iViolations, c.iLineViolations);
    const AnalysisResult got = engine.f_examine(vSel, f_request(c.mode, 0.0, kAll));
    EXPECT_EQ(got.measures.iViolations, c.iViolations);
    ASSERT_TRUE(got.exactV);
    EXPECT_EQ(got.exactV->iValue, c.iExactV);
    f_expect_consistent(got);
}

INSTANTIATE_TEST_SUITE_P(
    Expenditure, ExpenditureCaseTest,
    ::testing::Values(
        // Each choice inside its line: the line relates both, spending only one of them.
        SmallCase{"InsideTheirLines", "1 40 55 100 100\n1 56 40 100 100\n", AnalyzerMode::Garp, 2, 0, 0},
        // Two bundles on one line: a cycle of ties.
        SmallCase{"TieCycleGarp", "1 50 50 100 100\n1 40 60 100 100\n", AnalyzerMode::Garp, 0, 0, 0},
        SmallCase{"TieCycleSarp", "1 50 50 100 100\n1 40 60 100 100\n", AnalyzerMode::Sarp, 2, 2, 1},
        SmallCase{"TieCycleWarp", "1 50 50 100 100\n1 40 60 100 100\n", AnalyzerMode::Warp, 2, 1, 1},
        // Bundle 2 exactly on line 1, bundle 1 strictly inside line 2: the published GARP fails
        // where the strict-only one does not.
        SmallCase{"TieAndStrictStep", "1 50 50 100 100\n1 30 70 150 87.5\n", AnalyzerMode::Garp, 0, 1, 1},
        // The same bundle at two budgets: never a violation with itself.
        SmallCase{"IdenticalBundles", "1 50 50 100 100\n1 50 50 80 125\n", AnalyzerMode::Sarp, 0, 0, 0},
        // Choice 3 repeats choice 1's bundle at another budget; 1 and 2 tie both ways, and
        // through the tie of 1 with 3 choice 3 is revealed preferred to 2 as well: 3 pairs.
        SmallCase{"ThroughARepeatedBundle", "1 50 50 100 100\n1 20 80 100 100\n1 50 50 200 60\n", AnalyzerMode::Sarp, 2,
                  3, 1}),
    [](const ::testing::TestParamInfo<SmallCase>& one) { return std::string(one.param.sName); });

// Bundle 1 at budget 0, next to choice 0's own cost: where the cost is decided by multiplications,
// the cells near a tie must still be the division's.
struct TieCase
{
    const char* sName;
    Selection choice0, choice1;
    bool bRelated; // the graph's cell (1, 0): weak, bundles different
    bool bStrict;  // the strict cell (1, 0), bundles different
};

void PrintTo(const TieCase& c, std::ostream* pOut)
{
    *pOut << c.sName;
}

class ExpenditureTieTest : public ::testing::TestWithParam<TieCase>
{
};

TEST_P(ExpenditureTieTest, DecidesTheCellAsTheDivisionDoes)
{
    const TieCase& c = GetParam();
    const std::vector<Selection> vSel{c.choice0, c.choice1};
    const literal::ExpenditureCells cells = literal::f_expenditure_cells(vSel, 1.0, 0.0);
    EXPECT_EQ(cells.vWeak[1][0] && !cells.vSame[1][0], c.bRelated);
    EXPECT_EQ(cells.vStrict[1][0] != 0, c.bStrict);
    Analyzer engine;
    for (AnalyzerMode iMode : {AnalyzerMode::Garp, AnalyzerMode::Sarp, AnalyzerMode::Warp}) {
        SCOPED_TRACE(::testing::Message() << iMode);
        const AnalysisResult got = engine.f_examine(vSel, f_request(iMode, 0.0, kAll));
        EXPECT_EQ(engine.f_graph().f_related(1, 0), c.bRelated);
        ASSERT_NE(engine.f_expenditure(), nullptr);
        EXPECT_EQ((engine.f_expenditure()->f_below_one()[1] & 1U) != 0, c.bStrict);
        f_expect_as_literal(got, cells, iMode);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Expenditure, ExpenditureTieTest,
    ::testing::Values(
        // Choice 0 costs exactly 1 at its budget; bundle 1 costs 0.7 + 0.3 there.
        TieCase{"OnTheLine", {50, 50, 100, 100}, {30, 70, 80, 125}, true, false},
        // One double above and below 1 (pass 70 plus or less two steps of its own).
        TieCase{"OneStepAbove", {50, 50, 100, 100}, {30, 0x1.1800000000001p+6, 80, 125}, false, false},
        TieCase{"OneStepBelow", {50, 50, 100, 100}, {30, 0x1.17ffffffffffep+6, 80, 125}, true, true},
        // 1 - 2^-50 and 1 - 2^-45: inside and outside the band around the own cost.
        TieCase{"InsideTheBand", {50, 50, 100, 100}, {30, 0x1.17ffffffffffap+6, 80, 125}, true, true},
        TieCase{"OutsideTheBand", {50, 50, 100, 100}, {30, 0x1.17fffffffff38p+6, 80, 125}, true, true},
        // 0.3 / 3 + 6.3 / 7 is 1 exactly, 0.3 * (1 / 3) + 6.3 * (1 / 7) one double below it.
        TieCase{"TieTheProductMisses", {3.5, 1.5, 7, 3}, {6.3, 0.3, 20, 20}, true, false},
        // 0.6 / 6 + 11.7 / 13 is one double below 1, 0.6 * (1 / 6) + 11.7 * (1 / 13) 1 exactly.
        TieCase{"StrictTheProductMisses", {6.5, 3, 13, 6}, {11.7, 0.6, 20, 20}, true, true},
        // Nothing bought costs 0 anywhere.
        TieCase{"NothingBought", {50, 50, 100, 100}, {0, 0, 80, 125}, true, true},
        // The same bundle at another budget: a tie left out of the graph, never strict.
        TieCase{"SameBundle", {50, 50, 100, 100}, {50, 50, 80, 125}, false, false},
        // A quantity below 2^-400: decided by the division alone.
        TieCase{"TinyQuantity", {50, 50, 100, 100}, {1e-130, 100, 80, 125}, true, false}),
    [](const ::testing::TestParamInfo<TieCase>& one) { return std::string(one.param.sName); });

TEST(ExpenditureTest, AnEmptyUserPasses)
{
    Analyzer engine;
    const AnalysisResult got = engine.f_examine({}, f_request(AnalyzerMode::Garp, 0.0, kAll));
    EXPECT_EQ(got.measures.iViolations, 0);
    EXPECT_EQ(got.measures.dE, 1.0);
}

} // namespace
} // namespace varnexa
