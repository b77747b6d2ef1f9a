// The engine against the literal procedures on many seeded random users: every result and every
// details text must agree exactly.
#include "LiteralAnalyzer.h"
#include "Printers.h"
#include "RandomUsers.h"
#include "analyzer/Analyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace varnexa {
namespace {

using testing::UserKind;

const Measures kAll = kResultsMeasures.f_with(Measure::Details);

bool f_same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b));
}

TEST(AnalyzerOracle, AgreesWithLiteralProceduresOnRandomUsers)
{
    // The generator must give both users with violations and users of several choices without.
    bool bViolated = false;
    bool bConsistent = false;
    for (int kind = 0; kind < testing::kUserKinds; ++kind) {
        for (unsigned seed = 1; seed <= 140; ++seed) {
            std::mt19937_64 rng(seed * 7919ULL + static_cast<unsigned>(kind));
            const size_t n = std::uniform_int_distribution<size_t>(0, 14)(rng);
            const auto vSel = testing::f_random_user(rng, n, static_cast<UserKind>(kind));
            for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
                for (double dConfidence : {0.0, 2.5}) {
                    SCOPED_TRACE(::testing::Message() << "kind " << kind << " seed " << seed << " mode "
                                                      << f_mode_name(iMode) << " confidence " << dConfidence << "\n"
                                                      << testing::f_user_text(vSel));
                    const literal::Result want = literal::f_analyze(vSel, iMode, dConfidence, true, true);
                    Analyzer a;
                    const AnalysisResult r = a.f_examine(vSel, {iMode, dConfidence, kAll});
                    const UserMeasures& m = r.measures;
                    ASSERT_EQ(m.iViolations, want.iViolations);
                    ASSERT_TRUE(f_same(m.dE, want.dE)) << m.dE << " vs " << want.dE;
                    ASSERT_TRUE(f_same(m.dEV, want.dEV)) << m.dEV << " vs " << want.dEV;
                    bViolated = bViolated || m.iViolations > 0;
                    bConsistent = bConsistent || (n > 1 && m.iViolations == 0);
                    ASSERT_EQ(r.sDetails, want.sDetails);
                    ASSERT_EQ(m.iEstimatedV, want.iEstimate);
                    a.f_fill_cells();
                    ASSERT_EQ(a.f_kept_cells().size(), want.iEdgesLeft);
                }
            }
        }
    }
    EXPECT_TRUE(bViolated);
    EXPECT_TRUE(bConsistent);
}

TEST(AnalyzerOracle, AgreesOnLargerTangledUsers)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937_64 rng(seed);
        const auto kind = static_cast<UserKind>(seed % testing::kUserKinds);
        const auto vSel = testing::f_random_user(rng, 30, kind);
        for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " mode " << f_mode_name(iMode) << "\n"
                                              << testing::f_user_text(vSel));
            const literal::Result want = literal::f_analyze(vSel, iMode, 0.0, true, true);
            Analyzer a;
            const AnalysisResult r = a.f_examine(vSel, {iMode, 0.0, kAll});
            ASSERT_EQ(r.measures.iViolations, want.iViolations);
            ASSERT_TRUE(f_same(r.measures.dE, want.dE));
            ASSERT_TRUE(f_same(r.measures.dEV, want.dEV));
            ASSERT_EQ(r.sDetails, want.sDetails);
            ASSERT_EQ(r.measures.iEstimatedV, want.iEstimate);
        }
    }
}

// The first violation the slow way: every related cell in the ascending order (cost key, then
// row-major), and the shortest prefix of them that holds a cycle (a mutual pair under WARP),
// each prefix tested from its list of edges by peeling the nodes without predecessors.
std::pair<size_t, size_t> f_first_violation_by_sorting(Analyzer& a, bool bWarp)
{
    a.f_fill_cells();
    std::vector<std::pair<uint64_t, std::pair<size_t, size_t>>> vCells;
    for (const auto& vRow : a.f_cells()) {
        for (const RelationCell& cell : vRow) {
            if (cell.bRelated) {
                vCells.push_back(
                    {f_cost_key(cell.dValue), {static_cast<size_t>(cell.iRow), static_cast<size_t>(cell.iCol)}});
            }
        }
    }
    std::sort(vCells.begin(), vCells.end());
    const size_t n = a.f_cells().size();
    std::vector<size_t> vStart(n + 1), vIn(n), vFree;
    std::vector<size_t> vSucc;
    auto f_violates = [&](size_t k) {
        if (bWarp) {
            std::set<std::pair<size_t, size_t>> setCells;
            for (size_t e = 0; e < k; ++e) {
                const auto [i, j] = vCells[e].second;
                if (setCells.count({j, i}) > 0) {
                    return true;
                }
                setCells.insert({i, j});
            }
            return false;
        }
        std::fill(vStart.begin(), vStart.end(), 0);
        std::fill(vIn.begin(), vIn.end(), 0);
        for (size_t e = 0; e < k; ++e) {
            ++vStart[vCells[e].second.first + 1];
            ++vIn[vCells[e].second.second];
        }
        for (size_t v = 0; v < n; ++v) {
            vStart[v + 1] += vStart[v];
        }
        vSucc.assign(k, 0);
        std::vector<size_t> vFill(vStart.begin(), vStart.end() - 1);
        for (size_t e = 0; e < k; ++e) {
            vSucc[vFill[vCells[e].second.first]++] = vCells[e].second.second;
        }
        vFree.clear();
        for (size_t v = 0; v < n; ++v) {
            if (vIn[v] == 0) {
                vFree.push_back(v);
            }
        }
        size_t iPeeled = 0;
        while (!vFree.empty()) {
            const size_t v = vFree.back();
            vFree.pop_back();
            ++iPeeled;
            for (size_t e = vStart[v]; e < vStart[v + 1]; ++e) {
                if (--vIn[vSucc[e]] == 0) {
                    vFree.push_back(vSucc[e]);
                }
            }
        }
        return iPeeled < n;
    };
    size_t lo = 1, hi = vCells.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (f_violates(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return vCells[hi - 1].second;
}

// Users above the growing closure's size, with thousands of violations: nearly consistent ones
// (one large component whose first violation comes late, found by thresholds on the bit rows),
// tangled ones (found among the cheapest cells) and WARP's mutual pairs; E from the test's kept
// keys (with E+V) and without them.
TEST(AnalyzerOracle, LargeUsersFindTheFirstViolationOfTheSortedCells)
{
    struct Case
    {
        size_t n;
        double dNoise; // 0: a tangled user
        AnalyzerMode mode;
    };
    const Case kCases[] = {
        {700, 0.1, AnalyzerMode::Sarp}, {700, 0.1, AnalyzerMode::Garp}, {1000, 0.06, AnalyzerMode::Garp},
        {300, 0.0, AnalyzerMode::Garp}, {500, 0.4, AnalyzerMode::Warp},
    };
    for (const Case& c : kCases) {
        std::mt19937_64 rng(c.n);
        const auto vSel = c.dNoise > 0.0 ? testing::f_noisy_cobb_douglas_user(rng, c.n, 0.5, c.dNoise)
                                         : testing::f_random_user(rng, c.n, UserKind::OnLine);
        for (const Measures measures : {Measures{Measure::E}, kResultsMeasures}) {
            SCOPED_TRACE(::testing::Message() << c.n << " choices, noise " << c.dNoise << ", " << f_mode_name(c.mode)
                                              << (measures == kResultsMeasures ? " with E+V" : ""));
            Analyzer a;
            const AnalysisResult r = a.f_examine(vSel, {c.mode, 0.0, measures});
            ASSERT_GT(r.measures.iViolations, 4096);
            const auto last = a.f_last_removed();
            ASSERT_TRUE(last.has_value());
            const std::pair<size_t, size_t> want = f_first_violation_by_sorting(a, c.mode == AnalyzerMode::Warp);
            EXPECT_EQ(*last, want);
            EXPECT_TRUE(f_same(r.measures.dE, a.f_graph().f_cost(want.first, want.second)));
        }
    }
}

// Larger nearly consistent users on several seeds, whose components have many rows left out of
// the sample that places the cost buckets: the cells cheaper or dearer than every sampled one
// share the end buckets, and E must still be the first violation of the sorted cells.
TEST(AnalyzerOracle, SeededLargeUsersFindTheFirstViolationOfTheSortedCells)
{
    struct Case
    {
        size_t n;
        double dNoise;
        unsigned seed;
        AnalyzerMode mode;
    };
    const Case kCases[] = {
        {1200, 0.05, 3, AnalyzerMode::Garp},
        {1500, 0.08, 5, AnalyzerMode::Sarp},
        {1800, 0.04, 8, AnalyzerMode::Garp},
        {2000, 0.05, 12, AnalyzerMode::Garp},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message()
                     << c.n << " choices, noise " << c.dNoise << ", seed " << c.seed << ", " << f_mode_name(c.mode));
        std::mt19937_64 rng(c.seed);
        const auto vSel = testing::f_noisy_cobb_douglas_user(rng, c.n, 0.5, c.dNoise);
        Analyzer a;
        const AnalysisResult r = a.f_examine(vSel, {c.mode, 0.0, Measures{Measure::E}});
        ASSERT_GT(r.measures.iViolations, 4096);
        const auto last = a.f_last_removed();
        ASSERT_TRUE(last.has_value());
        const std::pair<size_t, size_t> want = f_first_violation_by_sorting(a, false);
        EXPECT_EQ(*last, want);
        EXPECT_TRUE(f_same(r.measures.dE, a.f_graph().f_cost(want.first, want.second)));
    }
}

} // namespace
} // namespace varnexa
