// Varian's index, its inverse, the minimum cost index, the swaps index and the published
// Houtman-Maks index against brute force on small users, each with its certificate; bounds under a
// spent budget; and the published means of the large online panel.
#include "analyzer/CutMeasures.h"
#include "CutReferences.h"
#include "EfficiencyReferences.h"
#include "Printers.h"
#include "RandomUsers.h"
#include "analyzer/Analyzer.h"
#include "core/MatrixScanner.h"
#include "core/UserTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace varnexa {
namespace {

// The least cuts of kind with their certificate: the cuts leave no violating cycle and cost the value.
CutResult f_certified(const Expenditures& ex, CutKind kind, double dDegree)
{
    const CutProblem problem = f_cut_problem(ex, kind, dDegree);
    const CutResult cuts = f_least_cuts(problem, ExactVBudget{});
    EXPECT_TRUE(cuts.bProven);
    EXPECT_FALSE(f_has_violating_cycle(problem, cuts.vLevel));
    EXPECT_EQ(f_cut_cost(problem, cuts.vLevel), cuts.dValue);
    EXPECT_EQ(cuts.dLower, cuts.dValue);
    EXPECT_EQ(cuts.dUpper, cuts.dValue);
    return cuts;
}

TEST(CutMeasures, SmallUsersMatchBruteForce)
{
    std::mt19937_64 rng(1990);
    int iViolating = 0;
    for (int t = 0; t < 420; ++t) {
        const auto kind = static_cast<testing::UserKind>(t % testing::kUserKinds);
        const size_t n = 2 + static_cast<size_t>(rng() % 4);
        const auto vSel = testing::f_random_user(rng, n, kind);
        const Expenditures ex = f_expenditures(vSel);
        if (!reference::f_plain_costs(ex.vCost)) {
            continue;
        }
        SCOPED_TRACE(testing::f_user_text(vSel));
        const double T = static_cast<double>(n);
        for (double dDegree : {1.0, 0.5, 2.0}) {
            SCOPED_TRACE(dDegree);
            Analyzer a;
            AnalysisRequest request{AnalyzerMode::Garp, 0.0, {Measure::Varian, Measure::InverseVarian, Measure::Nmci}};
            request.dDegree = dDegree;
            const AnalysisResult r = a.f_examine(vSel, request);
            ASSERT_TRUE(r.measures.varian && r.measures.inverseVarian && r.measures.nmci);
            const double dVarian = reference::f_brute_adjusted(n, ex.vCost, reference::Adjusted::Choice, dDegree);
            EXPECT_NEAR(r.measures.varian->dValue, dVarian, 1e-12);
            EXPECT_NEAR(f_certified(ex, CutKind::Varian, dDegree).dValue / T, dVarian, 1e-12);
            const double dInverse = reference::f_brute_adjusted(n, ex.vCost, reference::Adjusted::Bundle, dDegree);
            EXPECT_NEAR(r.measures.inverseVarian->dValue, dInverse, 1e-12);
            EXPECT_NEAR(f_certified(ex, CutKind::InverseVarian, dDegree).dValue / T, dInverse, 1e-12);
            const double dNmci = reference::f_brute_adjusted(n, ex.vCost, reference::Adjusted::Relation, dDegree);
            EXPECT_NEAR(r.measures.nmci->dValue, dNmci, 1e-12);
            EXPECT_NEAR(f_certified(ex, CutKind::Nmci, dDegree).dValue / T, dNmci, 1e-12);
            iViolating += dVarian > 0.0 ? 1 : 0;
        }
        Analyzer a;
        const AnalysisResult r = a.f_examine(vSel, {AnalyzerMode::Garp, 0.0, {Measure::Swaps}});
        ASSERT_TRUE(r.measures.swaps);
        const double dSwaps = reference::f_brute_swaps(n, ex.vCost);
        EXPECT_EQ(r.measures.swaps->dValue, dSwaps);
        EXPECT_EQ(f_certified(ex, CutKind::Swaps, 1.0).dValue / T, dSwaps);
        EXPECT_EQ(f_certified(ex, CutKind::HoutmanMaks, 1.0).dValue, reference::f_brute_houtman_maks(n, ex.vCost));
        // The symmetric extension: the least cost of each bundle and its mirror, own spending kept.
        const Expenditures sym = f_symmetric_expenditures(vSel);
        Analyzer b;
        AnalysisRequest symmetric{AnalyzerMode::Garp, 0.0, {Measure::Varian, Measure::Swaps}};
        symmetric.bSymmetric = true;
        const AnalysisResult rs = b.f_examine(vSel, symmetric);
        ASSERT_TRUE(rs.measures.varian && rs.measures.swaps);
        EXPECT_NEAR(rs.measures.varian->dValue,
                    reference::f_brute_adjusted(n, sym.vCost, reference::Adjusted::Choice, 1.0, sym.vOwn), 1e-12);
        EXPECT_EQ(rs.measures.swaps->dValue, reference::f_brute_swaps(n, sym.vCost, sym.vOwn));
        f_certified(sym, CutKind::Varian, 1.0);
        f_certified(sym, CutKind::Swaps, 1.0);
        EXPECT_EQ(f_certified(sym, CutKind::HoutmanMaks, 1.0).dValue,
                  reference::f_brute_houtman_maks(n, sym.vCost, sym.vOwn));
    }
    EXPECT_GT(iViolating, 150);
}

// A ring of choices, each step's ratio below 1 and a chord back from every tenth: parts above 64
// choices take the list-based search, smaller ones the word-wide one, with the same answers. One
// cut breaks the ring and the chords' cycles when it is the step they all share.
TEST(CutMeasures, LargePartsAgreeWithTheWordWideSearch)
{
    for (size_t n : {40, 64, 65, 130}) {
        SCOPED_TRACE(n);
        CutProblem problem;
        problem.iNodes = n;
        problem.iGroups = n;
        for (size_t t = 0; t < n; ++t) {
            const double r = t == 3 ? 0.95 : 0.5 + 0.001 * static_cast<double>(t);
            problem.vEdges.push_back(
                {static_cast<int>(t), static_cast<int>((t + 1) % n), r, true, static_cast<int>(t)});
        }
        for (size_t t = 10; t < n; t += 10) {
            problem.vEdges.push_back(
                {static_cast<int>(t), 2, 0.1, true, static_cast<int>(t)}); // every chord's cycle runs through 3 -> 4
        }
        const CutResult cuts = f_least_cuts(problem, ExactVBudget{});
        ASSERT_TRUE(cuts.bProven);
        EXPECT_NEAR(cuts.dValue, 0.05, 1e-12);
        EXPECT_EQ(cuts.vLevel[3], 0.95);
        EXPECT_FALSE(f_has_violating_cycle(problem, cuts.vLevel));
    }
}

// A spent budget gives proven bounds around the value, and no value.
TEST(CutMeasures, SpentBudgetGivesBoundsOnly)
{
    std::mt19937_64 rng(2014);
    int iUnproven = 0;
    for (int t = 0; t < 12; ++t) {
        const auto vSel = testing::f_random_user(rng, 14, testing::UserKind::OnLine);
        const Expenditures ex = f_expenditures(vSel);
        for (CutKind kind : {CutKind::Varian, CutKind::Nmci, CutKind::Swaps}) {
            const CutProblem problem = f_cut_problem(ex, kind, 1.0);
            ExactVBudget tiny;
            tiny.iSearchNodes = 3;
            const CutResult cut = f_least_cuts(problem, tiny);
            const CutResult full = f_least_cuts(problem, ExactVBudget{});
            if (!full.bProven || cut.bProven) {
                continue;
            }
            ++iUnproven;
            EXPECT_LE(cut.dLower, full.dValue + 1e-12);
            EXPECT_GE(cut.dUpper, full.dValue - 1e-12);
        }
    }
    EXPECT_GT(iUnproven, 10);
}

// The CCEI as the largest level L at which the strict relations r_ts < L leave no cycle: L among
// the ratios and 1, found by bisection over them.
double f_ccei_of(const Expenditures& ex)
{
    const CutProblem problem = f_cut_problem(ex, CutKind::Varian, 1.0);
    std::vector<double> vCandidates = {1.0};
    for (const CutEdge& e : problem.vEdges) {
        vCandidates.push_back(e.r);
    }
    std::sort(vCandidates.begin(), vCandidates.end());
    auto f_holds = [&](double L) { return !f_has_violating_cycle(problem, std::vector<double>(ex.n, L)); };
    size_t lo = 0, hi = vCandidates.size() - 1; // f_holds(vCandidates[0]): no relation is kept
    if (f_holds(vCandidates[hi])) {
        return vCandidates[hi];
    }
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        (f_holds(vCandidates[mid]) ? lo : hi) = mid;
    }
    return vCandidates[lo];
}

// The means over the subjects of Choi, Kariv, Müller and Silverman (2014), 25 budgets each, as
// published for the expenditure relation at confidence 0, and on its symmetric extension.
TEST(CutMeasures, PanelMeansOfThePublishedIndices)
{
    UserTable table;
    const std::string sText = testing::f_read_file(std::string(VARNEXA_CKMS_FILE));
    ASSERT_FALSE(f_scan_matrix_into(sText, table).bSyntaxError);
    double dCcei = 0.0, dHm = 0.0, dSymCcei = 0.0;
    size_t iUsers = 0;
    Analyzer a;
    for (const auto& [userId, record] : table.f_users()) {
        const std::vector<Selection>& vSel = *record.f_lines();
        const AnalysisResult r = a.f_examine(vSel, {AnalyzerMode::Garp, 0.0, {Measure::Ccei}});
        dCcei += 1.0 - *r.dCcei;
        const CutResult hm =
            f_least_cuts(f_cut_problem(f_expenditures(vSel), CutKind::HoutmanMaks, 1.0), ExactVBudget{});
        ASSERT_TRUE(hm.bProven) << userId;
        dHm += hm.dValue / static_cast<double>(vSel.size());
        EXPECT_NEAR(f_ccei_of(f_expenditures(vSel)), *r.dCcei, 1e-12) << userId;
        const Expenditures sym = f_symmetric_expenditures(vSel);
        dSymCcei += 1.0 - f_ccei_of(sym);
        ++iUsers;
    }
    ASSERT_EQ(iUsers, 1182U);
    EXPECT_NEAR(dCcei / static_cast<double>(iUsers), 0.1192, 5e-5);
    EXPECT_NEAR(dHm / static_cast<double>(iUsers), 0.1117, 5e-5);
    EXPECT_NEAR(dSymCcei / static_cast<double>(iUsers), 0.2674, 5e-5);
}

} // namespace
} // namespace varnexa
