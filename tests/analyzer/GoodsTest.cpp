// The engine on choices of the general form: against the literal definitions on random users of
// 2 to 10 goods (ties and repeated bundles common), against the engine's own steps on the literal
// relation, and against the two-good line form on the budget files.
#include "LiteralExpenditure.h"
#include "LiteralGoods.h"
#include "Printers.h"
#include "analyzer/Analyzer.h"
#include "analyzer/MoneyPump.h"
#include "core/MatrixScanner.h"
#include "core/NumberText.h"
#include "core/UserTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace varnexa {
namespace {

const Measures kAll{Measure::E,    Measure::EV,        Measure::EstimatedV, Measure::ExactV,
                    Measure::Ccei, Measure::MoneyPump, Measure::ECycle};

std::vector<RelationCell> f_literal_cells(const GoodsChoices& goods, AnalyzerMode iMode, double dConfidence)
{
    const literal::Cells R = literal::f_goods_relation(goods, iMode, dConfidence);
    const literal::Costs c = literal::f_goods_costs(goods);
    std::vector<RelationCell> vCells;
    for (size_t i = 0; i < R.size(); ++i) {
        for (size_t j = 0; j < R.size(); ++j) {
            if (R[i][j]) {
                vCells.push_back({true, c[i][j], static_cast<int>(i), static_cast<int>(j)});
            }
        }
    }
    return vCells;
}

struct RandomCase
{
    size_t K;
    size_t n;
};

void PrintTo(const RandomCase& c, std::ostream* os)
{
    *os << "K" << c.K << "n" << c.n;
}

class GoodsRandomTest : public ::testing::TestWithParam<RandomCase>
{
};

TEST_P(GoodsRandomTest, AgreesWithTheLiteralDefinitions)
{
    const auto [K, n] = GetParam();
    std::mt19937_64 rng(K * 1000 + n);
    Analyzer engine, reference;
    for (int iUser = 0; iUser < 12; ++iUser) {
        const GoodsChoices goods = literal::f_random_goods(rng, n, K);
        for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
            for (double dConfidence : {0.0, 0.5, 1.5}) {
                SCOPED_TRACE(::testing::Message()
                             << "K " << K << " n " << n << " user " << iUser << " " << iMode << " C " << dConfidence);
                // The least money pump enumerates tie cycles, which integer data is full of: asked
                // of the smaller users only.
                const bool bPump = n <= 12;
                const Measures asked = bPump ? kAll : kAll.f_without(Measure::MoneyPump);
                const AnalysisResult got = engine.f_examine_goods(goods, {iMode, dConfidence, asked});
                // The general form is examined under the expenditure relation, its violations
                // counted as the field counts them.
                const literal::ExpenditureCells cells = literal::f_expenditure_cells(goods, 1.0, dConfidence);
                EXPECT_EQ(got.measures.iViolations, literal::f_expenditure_violations(cells, iMode));
                EXPECT_EQ(got.measures.iDataSize, static_cast<long long>(n));
                // There is no line: E is the CCEI, and so is the CCEI column.
                const double dCcei = literal::f_goods_ccei(goods, iMode, dConfidence);
                EXPECT_EQ(got.measures.dE, dCcei);
                ASSERT_TRUE(got.dCcei);
                EXPECT_EQ(*got.dCcei, dCcei);
                // Where every cycle of the weak relation is a violation (SARP and WARP with the
                // pairs of one bundle left out) the steps after the build are the engine's own:
                // on the literal relation they give the same E+V, estimate and exact V.
                if (iMode != AnalyzerMode::Garp && dConfidence == 0.0) {
                    const AnalysisResult want = reference.f_examine_relation(
                        n, f_literal_cells(goods, iMode, dConfidence), {iMode, 0.0, asked});
                    EXPECT_EQ(got.measures.dEV, want.measures.dEV);
                    EXPECT_EQ(got.measures.iEstimatedV, want.measures.iEstimatedV);
                    ASSERT_TRUE(got.exactV && want.exactV);
                    EXPECT_EQ(got.exactV->iValue, want.exactV->iValue);
                    EXPECT_EQ(got.exactV->vDropped, want.exactV->vDropped);
                }
                if (!bPump) {
                    continue;
                }
                // The money pump on the costs with each observation's own expenditure on the diagonal.
                const literal::Costs c = literal::f_goods_costs(goods);
                std::vector<double> vFlat;
                for (const auto& vRow : c) {
                    vFlat.insert(vFlat.end(), vRow.begin(), vRow.end());
                }
                const MoneyPump pump = f_money_pump(n, vFlat.data());
                ASSERT_TRUE(got.moneyPump);
                EXPECT_EQ(got.moneyPump->bViolated, pump.bViolated);
                EXPECT_EQ(got.moneyPump->dMin, pump.dMin);
                EXPECT_EQ(got.moneyPump->dMax, pump.dMax);
            }
        }
    }
}

std::vector<RandomCase> f_random_cases()
{
    std::vector<RandomCase> v;
    for (size_t K = 2; K <= 10; ++K) {
        for (size_t n : {size_t{1}, size_t{2}, size_t{5}, size_t{12}, size_t{20}}) {
            v.push_back({K, n});
        }
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Goods, GoodsRandomTest, ::testing::ValuesIn(f_random_cases()),
                         [](const ::testing::TestParamInfo<RandomCase>& one) {
                             std::string sName = "K";
                             sName += std::to_string(one.param.K);
                             sName += 'n';
                             sName += std::to_string(one.param.n);
                             return sName;
                         });

TEST(GoodsTest, AnEmptyUserPasses)
{
    Analyzer engine;
    const AnalysisResult got = engine.f_examine_goods(GoodsChoices{3, {}, {}}, {AnalyzerMode::Sarp, 0.0, kAll});
    EXPECT_EQ(got.measures.iViolations, 0);
    EXPECT_EQ(got.measures.dE, 1.0);
    EXPECT_EQ(got.measures.iDataSize, 0);
}

// A stop already requested ends the examination before the costs are worked out (n * n * K
// products, seconds for a large user): the relation is left empty.
TEST(GoodsTest, AStopBeforeTheBuildLeavesTheRelationUnbuilt)
{
    // Copies of two crossing bundles: every copy of one is revealed preferred to every copy of the other.
    GoodsChoices goods{2, {}, {}};
    for (int k = 0; k < 40; ++k) {
        goods.vPrices.insert(goods.vPrices.end(), {2.0, 1.0, 1.0, 2.0});
        goods.vQuantities.insert(goods.vQuantities.end(), {1.0, 0.0, 0.0, 2.0});
    }
    Analyzer engine;
    const AnalysisResult full = engine.f_examine_goods(goods, {AnalyzerMode::Sarp, 0.0, kAll});
    ASSERT_FALSE(full.bStopped);
    ASSERT_GT(full.measures.iViolations, 0);
    std::stop_source source;
    source.request_stop();
    const AnalysisResult stopped = engine.f_examine_goods(goods, {AnalyzerMode::Sarp, 0.0, kAll}, source.get_token());
    EXPECT_TRUE(stopped.bStopped);
    const RelationGraph& graph = engine.f_graph();
    for (size_t i = 0; i < goods.f_count(); ++i) {
        for (size_t j = 0; j < goods.f_count(); ++j) {
            ASSERT_FALSE(graph.f_related(i, j)) << i << ", " << j;
        }
    }
}

// Two goods in the general form, prices 1 / maxHold and 1 / maxPass, quantities hold and pass:
// the expenditure cost of the line form, so E and the CCEI are the line form's CCEI column.
class GoodsBudgetFileTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(GoodsBudgetFileTest, TwoGoodsGiveTheLineFormsCcei)
{
    UserTable table;
    const std::string sText = testing::f_read_file(std::string(VARNEXA_DATA_DIR) + "/" + GetParam() + ".txt");
    ASSERT_FALSE(f_scan_matrix_into(sText, table).bSyntaxError);
    Analyzer line, general;
    int iUsers = 0;
    for (const auto& [userId, record] : table.f_users()) {
        const std::vector<Selection>& vSel = *record.f_lines();
        GoodsChoices goods;
        goods.iGoods = 2;
        bool bLines = true;
        for (const Selection& sel : vSel) {
            bLines = bLines && sel.maxHold > 0.0 && sel.maxPass > 0.0 && sel.hold + sel.pass > 0.0;
            goods.vPrices.insert(goods.vPrices.end(), {1.0 / sel.maxHold, 1.0 / sel.maxPass});
            goods.vQuantities.insert(goods.vQuantities.end(), {sel.hold, sel.pass});
        }
        if (!bLines) {
            continue; // a degenerate line has no prices
        }
        ++iUsers;
        for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
            for (double dConfidence : {0.0, 1.0}) {
                SCOPED_TRACE(::testing::Message() << "user " << userId << " " << iMode << " C " << dConfidence);
                const AnalysisResult want = line.f_examine(vSel, {iMode, dConfidence, {Measure::Ccei}});
                const AnalysisResult got =
                    general.f_examine_goods(goods, {iMode, dConfidence, {Measure::E, Measure::Ccei}});
                ASSERT_TRUE(want.dCcei && got.dCcei);
                // The same ratios up to the rounding of 1 / maxHold: the same printed numbers.
                EXPECT_NEAR(*got.dCcei, *want.dCcei, 1e-12);
                EXPECT_NEAR(got.measures.dE, *want.dCcei, 1e-12);
                EXPECT_EQ(f_format_g(*got.dCcei), f_format_g(*want.dCcei));
            }
        }
    }
    EXPECT_GT(iUsers, 0);
}

INSTANTIATE_TEST_SUITE_P(Goods, GoodsBudgetFileTest, ::testing::Values("dictator", "moral", "observer", "risk"));

} // namespace
} // namespace varnexa
