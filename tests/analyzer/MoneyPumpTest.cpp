// The money pump bounds against an enumeration of every simple cycle.
#include "analyzer/MoneyPump.h"
#include "ExactReferences.h"
#include "Printers.h"
#include "RandomUsers.h"
#include "analyzer/Analyzer.h"
#include "core/MatrixScanner.h"
#include "core/UserTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace varnexa {
namespace {

std::vector<double> f_costs_of(const RelationGraph& graph)
{
    const size_t n = graph.f_nodes();
    std::vector<double> v(n * n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            v[i * n + j] = graph.f_cost(i, j);
        }
    }
    return v;
}

// The index of a cycle given in the published direction, worked out from the costs.
double f_cycle_index(size_t n, const std::vector<double>& vCost, const std::vector<int>& vCycle)
{
    double dGain = 0.0, dSpend = 0.0;
    for (size_t k = 0; k < vCycle.size(); ++k) {
        const auto l = static_cast<size_t>(vCycle[k]);
        const auto next = static_cast<size_t>(vCycle[(k + 1) % vCycle.size()]);
        EXPECT_LE(vCost[next * n + l], vCost[l * n + l]) << "each choice revealed preferred to the next";
        dGain += vCost[l * n + l] - vCost[next * n + l];
        dSpend += vCost[l * n + l];
    }
    return dGain / dSpend;
}

void f_expect_matches(size_t n, const std::vector<double>& vCost)
{
    const MoneyPump pump = f_money_pump(n, vCost.data());
    const reference::PumpBounds ref = reference::f_enumerate_pump(n, vCost);
    ASSERT_EQ(pump.bViolated, ref.bViolated);
    if (!ref.bViolated) {
        return;
    }
    EXPECT_TRUE(pump.bMinProven);
    EXPECT_NEAR(pump.dMin, ref.dMin, 1e-12);
    EXPECT_NEAR(pump.dMax, ref.dMax, 1e-12);
    EXPECT_NEAR(f_cycle_index(n, vCost, pump.vMinCycle), pump.dMin, 1e-12);
    EXPECT_NEAR(f_cycle_index(n, vCost, pump.vMaxCycle), pump.dMax, 1e-12);
    if (std::all_of(vCost.begin(), vCost.end(), [](double d) { return d >= 0.0; })) {
        // Negative limits make negative prices; otherwise the index is a share of spending.
        EXPECT_GE(pump.dMin, 0.0);
        EXPECT_LT(pump.dMax, 1.0);
    }
}

struct PumpCase
{
    const char* sName;
    size_t n;
    std::vector<double> vCost; // p_j·x_i at [i * n + j]
    bool bViolated;
    double dMin;
    double dMax;
};

TEST(MoneyPump, HandMadeCases)
{
    const std::vector<PumpCase> vCases = {
        // x1 = (1, 2) at p1 = (1, 2), x2 = (2, 1) at p2 = (2, 1), each normalised to income 1:
        // each bundle costs 0.8 at the other's prices, so 0.4 of 2 can be pumped.
        {"crossing_pair", 2, {1.0, 0.8, 0.8, 1.0}, true, 0.2, 0.2},
        {"consistent_pair", 2, {1.0, 1.2, 0.8, 1.0}, false, 0.0, 0.0},
        // Two bundles each on the other's line: a cycle of ties, no violation.
        {"tie_pair", 2, {1.0, 1.0, 1.0, 1.0}, false, 0.0, 0.0},
        // One strict and one tie: violating, index 0.1 / 2.
        {"strict_and_tie", 2, {1.0, 0.9, 1.0, 1.0}, true, 0.05, 0.05},
        // A 2-cycle (0, 1) worth 0.5 and a 3-cycle 0 -> 1 -> 2 -> 0 of small gains.
        {"two_cycles", 3, {1.0, 0.75, 1.5, 0.75, 1.0, 0.99, 0.99, 1.5, 1.0}, true, (0.01 + 0.01 + 0.25) / 3.0, 0.25},
        // A zero bundle is below every budget but nothing is below its own.
        {"zero_bundle", 2, {0.0, 0.0, 0.5, 1.0}, false, 0.0, 0.0},
    };
    for (const PumpCase& c : vCases) {
        SCOPED_TRACE(c.sName);
        const MoneyPump pump = f_money_pump(c.n, c.vCost.data());
        ASSERT_EQ(pump.bViolated, c.bViolated);
        if (c.bViolated) {
            EXPECT_NEAR(pump.dMin, c.dMin, 1e-15);
            EXPECT_NEAR(pump.dMax, c.dMax, 1e-15);
        }
        f_expect_matches(c.n, c.vCost);
    }
}

TEST(MoneyPump, RandomUsersMatchTheEnumeration)
{
    std::mt19937_64 rng(2013);
    for (int t = 0; t < 600; ++t) {
        const auto kind = static_cast<testing::UserKind>(t % testing::kUserKinds);
        const size_t n = 2 + static_cast<size_t>(rng() % 7);
        const auto vSel = testing::f_random_user(rng, n, kind);
        SCOPED_TRACE(testing::f_user_text(vSel));
        Analyzer a;
        a.f_prepare(vSel, AnalyzerMode::Garp, 0.0);
        f_expect_matches(n, f_costs_of(a.f_graph()));
        const MoneyPump fromGraph = f_money_pump(a);
        const MoneyPump fromCosts = f_money_pump(n, f_costs_of(a.f_graph()).data());
        EXPECT_EQ(fromGraph.vMinCycle, fromCosts.vMinCycle);
        EXPECT_EQ(fromGraph.vMaxCycle, fromCosts.vMaxCycle);
    }
}

// Costs on a coarse grid give many ties, tie cycles among them, so the least index is enumerated.
TEST(MoneyPump, TiedCostsMatchTheEnumeration)
{
    std::mt19937_64 rng(2011);
    int iTieCycles = 0;
    for (int t = 0; t < 600; ++t) {
        const size_t n = 2 + static_cast<size_t>(rng() % 7);
        std::vector<double> vCost(n * n);
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                vCost[i * n + j] = i == j ? 1.0 : 0.25 * static_cast<double>(2 + rng() % 4);
            }
        }
        SCOPED_TRACE("case " + std::to_string(t));
        f_expect_matches(n, vCost);
        bool bTwoTies = false;
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                bTwoTies = bTwoTies || (vCost[i * n + j] == 1.0 && vCost[j * n + i] == 1.0);
            }
        }
        iTieCycles += bTwoTies ? 1 : 0;
    }
    EXPECT_GT(iTieCycles, 100);
}

// Copies of bundles: a step between two copies gains nothing, so the least index is that of the
// distinct bundles' cycles, found by the polynomial method (no step of enumeration is allowed).
TEST(MoneyPump, IdenticalBundlesNeedNoEnumeration)
{
    struct CopiesCase
    {
        const char* sName;
        std::vector<Selection> vDistinct;
        double dMin;
    };
    const std::vector<CopiesCase> vCases = {
        // Each costs 0.8 at the other's prices: the pair pumps 0.4 of 2.
        {"crossing_pair", {{1, 2, 5, 2.5}, {2, 1, 2.5, 5}}, 0.2},
        // The same bundle on one line and inside another, beside a crossing bundle.
        {"copies_on_two_lines", {{1, 2, 5, 2.5}, {1, 2, 6, 3}, {2, 1, 2.5, 5}}, 0.2},
    };
    for (const CopiesCase& c : vCases) {
        for (size_t iCopies : {1, 2, 7, 20, 40}) {
            SCOPED_TRACE(::testing::Message() << c.sName << " x " << iCopies);
            std::vector<Selection> vSel;
            for (size_t k = 0; k < iCopies; ++k) {
                vSel.insert(vSel.end(), c.vDistinct.begin(), c.vDistinct.end());
            }
            Analyzer a;
            a.f_prepare(vSel, AnalyzerMode::Garp, 0.0);
            const MoneyPump pump = f_money_pump(a, 0);
            ASSERT_TRUE(pump.bViolated);
            EXPECT_TRUE(pump.bMinProven);
            EXPECT_NEAR(pump.dMin, c.dMin, 1e-12);
            if (iCopies <= 2) {
                const reference::PumpBounds ref = reference::f_enumerate_pump(vSel.size(), f_costs_of(a.f_graph()));
                EXPECT_NEAR(pump.dMin, ref.dMin, 1e-12);
                EXPECT_NEAR(pump.dMax, ref.dMax, 1e-12);
            }
        }
    }
}

// On the budget data the only tie cycles are those of identical bundles: every user's least index
// comes from the polynomial method, and its cycle holds no step between identical bundles.
TEST(MoneyPump, BudgetFilesAreExactWithoutEnumeration)
{
    for (const char* sFile : {"dictator", "moral", "observer", "risk"}) {
        UserTable table;
        const std::string sText = testing::f_read_file(std::string(VARNEXA_DATA_DIR) + "/" + sFile + ".txt");
        ASSERT_FALSE(f_scan_matrix_into(sText, table).bSyntaxError);
        Analyzer a;
        for (const auto& [userId, record] : table.f_users()) {
            const std::vector<Selection>& vSel = *record.f_lines();
            SCOPED_TRACE(std::string(sFile) + " user " + userId);
            a.f_prepare(vSel, AnalyzerMode::Garp, 0.0);
            const MoneyPump pump = f_money_pump(a, 0);
            EXPECT_TRUE(pump.bMinProven);
            if (!pump.bViolated) {
                continue;
            }
            const std::vector<double> vCost = f_costs_of(a.f_graph());
            EXPECT_NEAR(f_cycle_index(vSel.size(), vCost, pump.vMinCycle), pump.dMin, 1e-12);
            for (size_t k = 0; k < pump.vMinCycle.size(); ++k) {
                const Selection& x = vSel[static_cast<size_t>(pump.vMinCycle[k])];
                const Selection& y = vSel[static_cast<size_t>(pump.vMinCycle[(k + 1) % pump.vMinCycle.size()])];
                EXPECT_FALSE(x.hold == y.hold && x.pass == y.pass);
            }
            if (std::string(sFile) == "moral" && userId == "328") {
                // Padded by copies it read 0.0534 from a cut-off enumeration; a 4-cycle gives 0.0025.
                EXPECT_EQ(pump.vMinCycle.size(), 4U);
                EXPECT_NEAR(pump.dMin, 0.0025243294049099, 1e-12);
            }
        }
    }
}

} // namespace
} // namespace varnexa
