// What the run says of each choice, checked by certificates on small users: exact V's set leaves no
// violation and is as large as V, Varian's per-choice efficiencies attain the index (brute force)
// and leave no violating cycle, and the choices of the cycle behind E are those of its text.
#include "run/PerChoiceTable.h"
#include "CutReferences.h"
#include "EfficiencyReferences.h"
#include "Printers.h"
#include "RandomUsers.h"
#include "analyzer/CutMeasures.h"
#include "analyzer/ECycle.h"
#include "run/AnalyzeRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace varnexa {
namespace {

TEST(PerChoiceTable, AnswersAreCertified)
{
    std::mt19937_64 rng(29);
    int iViolating = 0;
    for (int t = 0; t < 300; ++t) {
        const auto kind = static_cast<testing::UserKind>(t % testing::kUserKinds);
        const size_t n = 2 + static_cast<size_t>(rng() % 5);
        const auto vSel = testing::f_random_user(rng, n, kind);
        const Expenditures ex = f_expenditures(vSel);
        if (!reference::f_plain_costs(ex.vCost)) {
            continue;
        }
        SCOPED_TRACE(testing::f_user_text(vSel));
        for (const double dDegree : {1.0, 0.5}) {
            SCOPED_TRACE(dDegree);
            ExtraRequest extras;
            extras.relation = RelationKind::Expenditure;
            extras.dDegree = dDegree;
            f_ask_per_choice(extras);
            Analyzer analyzer;
            const UserResult result = f_examine_user(analyzer, "u", vSel, AnalyzerMode::Garp, 0.0, false, {}, extras);
            const UserMeasures& m = result.measures;
            ASSERT_TRUE(m.perChoice && m.perChoice->vDropped && m.perChoice->vVarianE && m.varian && m.iExactV);
            // Exact V's set: as many as V, and the choices left pass.
            const std::vector<int>& vDropped = *m.perChoice->vDropped;
            EXPECT_EQ(static_cast<int>(vDropped.size()), *m.iExactV);
            std::vector<Selection> vKept;
            for (size_t i = 0; i < n; ++i) {
                if (!std::binary_search(vDropped.begin(), vDropped.end(), static_cast<int>(i))) {
                    vKept.push_back(vSel[i]);
                }
            }
            Analyzer kept;
            EXPECT_EQ(f_examine_user(kept, "u", vKept, AnalyzerMode::Garp, 0.0, false, {},
                                     {.relation = RelationKind::Expenditure})
                          .measures.iViolations,
                      0);
            // Varian's efficiencies: in (0, 1], their cost the index, which brute force finds, and
            // the relation they leave has no violating cycle.
            const std::vector<double>& vE = *m.perChoice->vVarianE;
            ASSERT_EQ(vE.size(), n);
            double dCost = 0.0;
            std::vector<double> vLevel;
            for (const double e : vE) {
                EXPECT_GT(e, 0.0);
                EXPECT_LE(e, 1.0);
                dCost += std::pow(1.0 - e, dDegree);
                vLevel.push_back(e < 1.0 ? e : 2.0);
            }
            const double dBrute = reference::f_brute_adjusted(n, ex.vCost, reference::Adjusted::Choice, dDegree);
            EXPECT_NEAR(dCost / static_cast<double>(n), dBrute, 1e-12);
            EXPECT_NEAR(m.varian->dValue, dBrute, 1e-12);
            EXPECT_FALSE(f_has_violating_cycle(f_cut_problem(ex, CutKind::Varian, dDegree), vLevel));
            // The cycle behind E, choice by choice as its text names them.
            EXPECT_EQ(f_cycle_text(m.perChoice->vECycle), m.sECycle.value_or(""));
            iViolating += dBrute > 0.0 ? 1 : 0;
        }
    }
    EXPECT_GT(iViolating, 100);
}

} // namespace
} // namespace varnexa
