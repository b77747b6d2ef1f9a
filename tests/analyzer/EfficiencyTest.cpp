// HARP and the quasilinear efficiency against their bisection references, on hand-made users, on
// random users of the line form and on the general form.
#include "EfficiencyReferences.h"
#include "LiteralGoods.h"
#include "RandomUsers.h"
#include "analyzer/Analyzer.h"
#include "analyzer/Expenditures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace varnexa {
namespace {

const Measures kEfficiencies{Measure::Harp, Measure::Cm};

struct EfficiencyCase
{
    const char* sName;
    std::vector<Selection> vSel; // hold, pass, max hold, max pass
    double dHarp;
    double dCm;
};

TEST(Efficiency, HandMadeCases)
{
    const std::vector<EfficiencyCase> vCases = {
        // x1 = (1, 2) at p1 = (0.2, 0.4) and x2 = (2, 1) at p2 = (0.4, 0.2): each costs 0.8 at the
        // other's prices, a cycle of ratio product 0.64 over 2 steps and of sums 1.6 / 2.
        {"crossing_pair", {{1, 2, 5, 2.5}, {2, 1, 2.5, 5}}, 0.8, 0.8},
        // The same bundle on two budgets where it is the cheapest: consistent with both axioms.
        {"consistent_pair", {{1, 1, 2, 2}, {1, 1, 1.5, 3}}, 1.0, 1.0},
        // One choice alone.
        {"single", {{1, 1, 2, 2}}, 1.0, 1.0},
        // Nothing chosen at one budget: left out.
        {"zero_bundle", {{0, 0, 2, 2}, {1, 1, 2, 2}}, 1.0, 1.0},
        // Ratios 0.8 and 0.65: their geometric mean and their mean differ.
        {"uneven_pair", {{1, 2, 5, 2.5}, {2, 1, 1 / 0.45, 10}}, std::sqrt(0.8 * 0.65), (0.8 + 0.65) / 2},
    };
    for (const EfficiencyCase& c : vCases) {
        SCOPED_TRACE(c.sName);
        Analyzer a;
        const AnalysisResult r = a.f_examine(c.vSel, {AnalyzerMode::Garp, 0.0, kEfficiencies});
        ASSERT_TRUE(r.measures.dHarp && r.measures.dCm);
        EXPECT_NEAR(*r.measures.dHarp, c.dHarp, 1e-12);
        EXPECT_NEAR(*r.measures.dCm, c.dCm, 1e-12);
        const Expenditures ex = f_expenditures(c.vSel);
        EXPECT_NEAR(reference::f_bisect_harp(ex.n, ex.vCost), c.dHarp, 1e-12);
        EXPECT_NEAR(reference::f_bisect_cm(ex.n, ex.vCost), c.dCm, 1e-12);
    }
}

TEST(Efficiency, RandomUsersMatchTheBisection)
{
    std::mt19937_64 rng(2015);
    int iChecked = 0;
    for (int t = 0; t < 900; ++t) {
        const auto kind = static_cast<testing::UserKind>(t % testing::kUserKinds);
        const size_t n = 1 + static_cast<size_t>(rng() % 12);
        const auto vSel = testing::f_random_user(rng, n, kind);
        const Expenditures ex = f_expenditures(vSel);
        if (!reference::f_plain_costs(ex.vCost)) {
            continue;
        }
        SCOPED_TRACE(testing::f_user_text(vSel));
        Analyzer a;
        const AnalysisResult r = a.f_examine(vSel, {AnalyzerMode::Sarp, 0.0, kEfficiencies});
        ASSERT_TRUE(r.measures.dHarp && r.measures.dCm);
        EXPECT_NEAR(*r.measures.dHarp, reference::f_bisect_harp(ex.n, ex.vCost), 1e-9);
        EXPECT_NEAR(*r.measures.dCm, reference::f_bisect_cm(ex.n, ex.vCost), 1e-9);
        // The homothetic and quasilinear axioms each imply GARP, so neither efficiency exceeds the CCEI.
        const AnalysisResult withCcei = a.f_examine(vSel, {AnalyzerMode::Garp, 0.0, {Measure::Ccei}});
        EXPECT_LE(*r.measures.dHarp, *withCcei.dCcei + 1e-12);
        ++iChecked;
    }
    EXPECT_GT(iChecked, 600);
}

TEST(Efficiency, GeneralFormMatchesTheBisection)
{
    std::mt19937_64 rng(2018);
    for (size_t K : {2, 3, 5}) {
        for (int t = 0; t < 40; ++t) {
            const GoodsChoices goods = literal::f_random_goods(rng, 2 + static_cast<size_t>(rng() % 9), K);
            const Expenditures ex = f_expenditures(goods);
            SCOPED_TRACE(::testing::Message() << "K " << K << " case " << t);
            Analyzer a;
            const AnalysisResult r = a.f_examine_goods(goods, {AnalyzerMode::Garp, 0.0, kEfficiencies});
            ASSERT_TRUE(r.measures.dHarp && r.measures.dCm);
            EXPECT_NEAR(*r.measures.dHarp, reference::f_bisect_harp(ex.n, ex.vCost), 1e-9);
            EXPECT_NEAR(*r.measures.dCm, reference::f_bisect_cm(ex.n, ex.vCost), 1e-9);
        }
    }
}

} // namespace
} // namespace varnexa
