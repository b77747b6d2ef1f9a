#include "core/MatrixScanner.h"
#include "core/UserTable.h"
#include "power/BaselineRun.h"
#include "power/ChoiceDraws.h"
#include "power/CompareRun.h"
#include "power/PowerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace varnexa {
namespace {

UserTable f_load(const std::string& sFile)
{
    std::ifstream in(std::string(VARNEXA_DATA_DIR) + "/" + sFile);
    const std::string sText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UserTable table;
    MatrixStreamScanner scanner(
        [&table](const std::string& userId, const Selection& sel) { table.f_append(userId, sel); });
    scanner.f_feed(sText);
    scanner.f_finish();
    return table;
}

// Uniform and undominated draws fall on their segment of the line and spread evenly over it: a
// chi-square test over 20 equal parts of the segment (19 degrees of freedom, 43.8 at 0.001).
TEST(ChoiceDraws, UniformOnTheirSegments)
{
    struct Case
    {
        Selection budget;
        ChooserKind kind;
        double dLow, dHigh; // the segment of pass
    };
    const Case vCases[] = {
        {{0, 0, 100, 50}, ChooserKind::Uniform, 0, 50},
        {{0, 0, 100, 50}, ChooserKind::Undominated, 0, 100.0 * 50 / 150}, // hold is cheaper: hold >= pass
        {{0, 0, 30, 90}, ChooserKind::Undominated, 30.0 * 90 / 120, 90},  // pass is cheaper: pass >= hold
        {{0, 0, 40, 40}, ChooserKind::Undominated, 0, 40},                // the same price: the whole line
        {{0, 0, 71.9, 28.4}, ChooserKind::Uniform, 0, 28.4},
    };
    constexpr size_t kBins = 20;
    constexpr size_t kDraws = 20000;
    for (const Case& c : vCases) {
        RandomGenerator generator(17);
        const std::vector<Selection> vOwn(kDraws, c.budget);
        std::vector<Selection> vOut;
        f_draw_choices(generator, vOwn, c.kind, 0.0, vOut);
        std::vector<double> vCount(kBins, 0.0);
        for (const Selection& sel : vOut) {
            ASSERT_GE(sel.pass, c.dLow - 1e-9);
            ASSERT_LE(sel.pass, c.dHigh + 1e-9);
            ASSERT_NEAR(sel.hold, c.budget.maxHold * (1 - sel.pass / c.budget.maxPass), 1e-9);
            if (c.kind == ChooserKind::Undominated && c.budget.maxHold != c.budget.maxPass) {
                const bool bPassCheaper = c.budget.maxPass > c.budget.maxHold;
                ASSERT_GE(bPassCheaper ? sel.pass : sel.hold, (bPassCheaper ? sel.hold : sel.pass) - 1e-9);
            }
            const double u = (sel.pass - c.dLow) / (c.dHigh - c.dLow);
            vCount[std::min(kBins - 1, static_cast<size_t>(u * kBins))] += 1;
        }
        const double dExpected = static_cast<double>(kDraws) / kBins;
        double dChi2 = 0;
        for (double n : vCount) {
            dChi2 += (n - dExpected) * (n - dExpected) / dExpected;
        }
        EXPECT_LT(dChi2, 43.8) << "maxHold " << c.budget.maxHold << ", kind " << f_chooser_kind_name(c.kind);
    }
}

// Under mix, a share mu of the choices is replaced, always by a bundle on the same line.
TEST(ChoiceDraws, MixReplacesTheShareMu)
{
    for (const double dMu : {0.0, 0.25, 1.0}) {
        RandomGenerator generator(3);
        const std::vector<Selection> vOwn(40000, Selection{20, 20, 30, 60});
        std::vector<Selection> vOut;
        f_draw_choices(generator, vOwn, ChooserKind::Mix, dMu, vOut);
        double dReplaced = 0;
        for (const Selection& sel : vOut) {
            dReplaced += sel == vOwn.front() ? 0 : 1;
            ASSERT_NEAR(sel.hold, 30 * (1 - sel.pass / 60), 1e-9);
        }
        EXPECT_NEAR(dReplaced / 40000, dMu, 0.01) << dMu;
    }
}

// A subject's streams depend on the seed, the id and the stream, nothing else.
TEST(ChoiceDraws, StreamSeedsDependOnSeedSubjectAndStream)
{
    EXPECT_EQ(f_stream_seed(1, "17", 0), f_stream_seed(1, "17", 0));
    EXPECT_NE(f_stream_seed(1, "17", 0), f_stream_seed(2, "17", 0));
    EXPECT_NE(f_stream_seed(1, "17", 0), f_stream_seed(1, "18", 0));
    EXPECT_NE(f_stream_seed(1, "17", 0), f_stream_seed(1, "17", 1));
    uint64_t iSum = 0;
    for (uint64_t k = 0; k < 7; ++k) {
        iSum += f_stream_draws(100, k, 7);
    }
    EXPECT_EQ(iSum, 100U);
}

// The rules of the numbers, on counts made by hand.
TEST(PowerNumbers, FormulasOnHandMadeCounts)
{
    PowerResult r;
    r.iDraws = 100;
    r.iViolating = 30;
    r.bPass = true;
    EXPECT_DOUBLE_EQ(r.f_power(), 0.3);
    EXPECT_DOUBLE_EQ(r.f_power_se(), std::sqrt(0.3 * 0.7 / 100));
    EXPECT_DOUBLE_EQ(r.f_predictive_success(), 0.3);
    r.bPass = false;
    EXPECT_DOUBLE_EQ(r.f_predictive_success(), -0.7);
    EXPECT_DOUBLE_EQ(PowerResult::f_p_value(0, 99), 0.01); // no set as good: the smallest p, 1 / (1 + R)
    EXPECT_DOUBLE_EQ(PowerResult::f_p_value(99, 99), 1.0);
    EXPECT_DOUBLE_EQ(PowerResult::f_p_value(4, 99), 0.05);
}

// compare's p-values from a tiny F: ten mixed sets.
TEST(PowerNumbers, CompareFormulaOnATinyF)
{
    struct Case
    {
        uint64_t iBelowMin, iBelowMax;
        double p_min, p_max, p;
    };
    const Case vCases[] = {
        {2, 9, 0.64, 0.19, 0.38}, // F(min - eps) = 0.2, F(max - eps) = 0.9
        {0, 0, 1.0, 1.0, 1.0},    // both at the top of F: capped at 1
        {10, 10, 0.0, 0.0, 0.0},  // both below every mixed set
        {5, 5, 0.25, 0.75, 0.5},
    };
    for (const Case& c : vCases) {
        CompareResult r;
        r.iDraws = 10;
        r.iBelowMin = c.iBelowMin;
        r.iBelowMax = c.iBelowMax;
        f_compare_p_values(r);
        EXPECT_NEAR(r.p_min, c.p_min, 1e-12) << c.iBelowMin << "," << c.iBelowMax;
        EXPECT_NEAR(r.p_max, c.p_max, 1e-12) << c.iBelowMin << "," << c.iBelowMax;
        EXPECT_NEAR(r.p, c.p, 1e-12) << c.iBelowMin << "," << c.iBelowMax;
    }
}

// The F of a run is read at min and max less epsilon: a subject whose treatments are one and the
// same choices has every mixed set equal to them, so F(t - eps) = 0 and p = 1.
TEST(CompareRun, IdenticalTreatmentsGiveOne)
{
    const UserTable table = f_load("dictator.txt");
    UserTable one;
    for (const Selection& sel : *table.f_users().begin()->second.f_lines()) {
        one.f_append("s", sel);
    }
    CompareUnmatched unmatched;
    const std::vector<ComparePair> vPairs = f_match_subjects(one, one, unmatched);
    ASSERT_EQ(vPairs.size(), 1U);
    CompareParams params;
    params.iDraws = 64;
    const std::vector<CompareResult> v = f_compare_run(vPairs, params, 2, {});
    ASSERT_EQ(v.size(), 1U);
    EXPECT_EQ(v[0].t1, v[0].t2);
    EXPECT_EQ(v[0].iBelowMin, 0U);
    EXPECT_EQ(v[0].p, 1.0);
}

// Budgets are matched by their limits in any order; those without a partner are named.
TEST(CompareRun, MatchesBudgetsByTheirLimitsInAnyOrder)
{
    UserTable a, b;
    a.f_append("1", {1, 2, 10, 20});
    a.f_append("1", {3, 4, 30, 40});
    a.f_append("1", {5, 5, 50, 50});
    a.f_append("2", {1, 1, 10, 10});
    b.f_append("1", {7, 8, 30, 40});
    b.f_append("1", {2, 3, 10, 20});
    b.f_append("1", {1, 1, 60, 60});
    b.f_append("3", {1, 1, 10, 10});
    CompareUnmatched unmatched;
    const std::vector<ComparePair> v = f_match_subjects(a, b, unmatched);
    ASSERT_EQ(v.size(), 1U);
    ASSERT_EQ(v[0].vFirst.size(), 2U);
    EXPECT_EQ(v[0].vFirst[0], (Selection{1, 2, 10, 20}));
    EXPECT_EQ(v[0].vSecond[0], (Selection{2, 3, 10, 20}));
    EXPECT_EQ(v[0].vSecond[1], (Selection{7, 8, 30, 40}));
    EXPECT_EQ(unmatched.vOnlyFirst, std::vector<std::string>{"2"});
    EXPECT_EQ(unmatched.vOnlySecond, std::vector<std::string>{"3"});
    ASSERT_EQ(unmatched.vBudgets.size(), 1U);
    EXPECT_EQ(unmatched.vBudgets[0].vFirst.size(), 1U);
    EXPECT_EQ(unmatched.vBudgets[0].vSecond.size(), 1U);
}

// Budget lines that never cross (each above the last in both limits) cannot reveal a cycle: no
// random set violates any axiom, so the power is 0 and a pass predicts nothing.
TEST(PowerRun, BudgetsThatNeverCrossHaveNoPower)
{
    UserTable table;
    for (int k = 1; k <= 12; ++k) {
        table.f_append("nested", {5.0 * k, (3.0 * k + k * k) / 2, 10.0 * k, 3.0 * k + k * k}); // halfway on its line
    }
    for (const ChooserKind kind : {ChooserKind::Uniform, ChooserKind::Undominated}) {
        PowerParams params;
        params.modes = {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp};
        params.draws = 300;
        params.kind = kind;
        const std::vector<PowerResult> v = f_power_run(table, params, 3, {});
        ASSERT_EQ(v.size(), 3U);
        for (const PowerResult& r : v) {
            EXPECT_TRUE(r.bPass);
            EXPECT_EQ(r.iViolating, 0U) << f_mode_name(r.mode);
            EXPECT_EQ(r.f_power(), 0.0);
            EXPECT_EQ(r.f_predictive_success(), 0.0);
            EXPECT_EQ(r.iEAsGood, 300U); // every set has E 1, as good as the subject's
        }
    }
}

// The same numbers on any number of threads, and for a subject whatever else is loaded.
TEST(PowerRun, SubjectsDrawsDependOnlyOnSeedAndSubject)
{
    const UserTable table = f_load("dictator.txt");
    UserTable some, one;
    size_t i = 0;
    for (const auto& [userId, record] : table.f_users()) {
        const std::vector<Selection>& vSel = *record.f_lines();
        if (i++ < 4) {
            for (const Selection& sel : vSel) {
                some.f_append(userId, sel);
                if (i == 3) {
                    one.f_append(userId, sel);
                }
            }
        }
    }
    PowerParams params;
    params.draws = 100;
    params.seed = 9;
    const std::vector<PowerResult> v1 = f_power_run(some, params, 1, {});
    const std::vector<PowerResult> v5 = f_power_run(some, params, 5, {});
    const std::vector<PowerResult> vOne = f_power_run(one, params, 2, {});
    ASSERT_EQ(v1.size(), 4U);
    ASSERT_EQ(vOne.size(), 1U);
    for (size_t k = 0; k < v1.size(); ++k) {
        EXPECT_EQ(v1[k].iViolating, v5[k].iViolating);
        EXPECT_EQ(v1[k].iEAsGood, v5[k].iEAsGood);
        EXPECT_EQ(v1[k].vEBins, v5[k].vEBins);
    }
    EXPECT_EQ(vOne[0].sUser, v1[2].sUser);
    EXPECT_EQ(vOne[0].vEBins, v1[2].vEBins);
    EXPECT_EQ(vOne[0].iCceiAsGood, v1[2].iCceiAsGood);
}

// The published baseline on the dictator file's budgets (sets of 50, GARP, confidence 0): a mean
// CCEI of 0.585. Fewer sets than the published 100,000, so the check is within 3 standard errors.
TEST(BaselineRun, ReproducesThePublishedMeanCcei)
{
    const UserTable table = f_load("dictator.txt");
    std::vector<Selection> vBudgets;
    for (const auto& [userId, record] : table.f_users()) {
        const std::vector<Selection>& vSel = *record.f_lines();
        vBudgets.insert(vBudgets.end(), vSel.begin(), vSel.end());
    }
    ASSERT_EQ(vBudgets.size(), 13800U);
    BaselineParams params;
    params.mode = AnalyzerMode::Garp;
    params.iSets = 20000;
    params.iBudgetsPerSet = 50;
    params.iSeed = 1;
    const BaselineResult r = f_baseline_run(vBudgets, params, 4, {});
    EXPECT_EQ(r.ccei.iSets, 20000U);
    EXPECT_LT(std::fabs(r.ccei.f_mean() - 0.585), 3 * r.ccei.f_se())
        << "mean " << r.ccei.f_mean() << ", se " << r.ccei.f_se();
    EXPECT_LT(r.ccei.f_share_above(), 0.001); // published: no set above 0.9
    uint64_t iBinned = 0;
    for (uint64_t n : r.ccei.vBins) {
        iBinned += n;
    }
    EXPECT_EQ(iBinned, 20000U);
}

} // namespace
} // namespace varnexa
