// The standard CCEI: hand-made users with known values and cycles, the literal definition on
// random users and on the budget files, and the published figures of the budget files.
#include "analyzer/Ccei.h"
#include "LiteralCcei.h"
#include "Printers.h"
#include "RandomUsers.h"
#include "analyzer/Analyzer.h"
#include "analyzer/ECycle.h"
#include "core/MatrixScanner.h"
#include "core/UserTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace varnexa {
namespace {

using testing::f_user;

bool f_same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// c_ij of the definition, written out as the reference writes it.
double f_ratio(const std::vector<Selection>& v, int i, int j)
{
    const Selection& a = v[static_cast<size_t>(i)];
    const Selection& b = v[static_cast<size_t>(j)];
    return (a.pass / b.maxPass + a.hold / b.maxHold) / (b.pass / b.maxPass + b.hold / b.maxHold);
}

// What any cycle behind a CCEI below 1 must satisfy: it starts and ends at one choice, repeats
// no other, each choice is revealed preferred to the next at the index (the next's bundle cost
// at most that much at its budget), and its first step costs the index itself.
void f_expect_certificate(const std::vector<Selection>& v, AnalyzerMode iMode, double dCcei,
                          const std::vector<int>& vCycle)
{
    ASSERT_GE(vCycle.size(), 3U);
    ASSERT_EQ(vCycle.front(), vCycle.back());
    if (iMode == AnalyzerMode::Warp) {
        ASSERT_EQ(vCycle.size(), 3U);
    }
    std::vector<int> vSorted(vCycle.begin(), vCycle.end() - 1);
    std::sort(vSorted.begin(), vSorted.end());
    ASSERT_EQ(std::adjacent_find(vSorted.begin(), vSorted.end()), vSorted.end());
    for (size_t k = 0; k + 1 < vCycle.size(); ++k) {
        const double c = f_ratio(v, vCycle[k + 1], vCycle[k]);
        ASSERT_LT(c, 1.0) << "step " << k;
        ASSERT_LE(c, dCcei > 0.0 ? dCcei : 0.0) << "step " << k;
    }
    if (dCcei > 0.0) {
        ASSERT_TRUE(f_same(f_ratio(v, vCycle[1], vCycle[0]), dCcei));
    }
}

struct Case
{
    const char* sName;
    const char* sRows;
    AnalyzerMode iMode;
    double dConfidence;
    double dCcei;
    const char* sCycle;
};

// kPair: bundle 1 costs 0.78 at budget 2, bundle 2 costs 29/30 at budget 1, both on their lines.
const Case kCases[] = {
    {"Empty", "", AnalyzerMode::Garp, 0.0, 1.0, ""},
    {"OneChoice", "1 30 70 100 100\n", AnalyzerMode::Garp, 0.0, 1.0, ""},
    {"PairOnLinesSarp", "1 30 70 100 100\n1 48 30 60 150\n", AnalyzerMode::Sarp, 0.0, 29.0 / 30.0, "2>1>2"},
    {"PairOnLinesGarp", "1 30 70 100 100\n1 48 30 60 150\n", AnalyzerMode::Garp, 0.0, 29.0 / 30.0, "2>1>2"},
    {"PairOnLinesWarp", "1 30 70 100 100\n1 48 30 60 150\n", AnalyzerMode::Warp, 0.0, 29.0 / 30.0, "2>1>2"},
    {"PairReversed", "1 48 30 60 150\n1 30 70 100 100\n", AnalyzerMode::Garp, 0.0, 29.0 / 30.0, "1>2>1"},
    // Choice 2 spends half its budget: bundle 1 costs more there than bundle 2 did.
    {"BelowLineRevealsLess", "1 30 70 100 100\n1 24 15 60 150\n", AnalyzerMode::Garp, 0.0, 1.0, ""},
    // (0, 0) costs nothing: e * 0 >= p * x for no other bundle, so it reveals nothing.
    {"ZeroBundleRevealsNothing", "1 0 0 100 100\n1 30 30 60 60\n", AnalyzerMode::Sarp, 0.0, 1.0, ""},
    {"ZeroBundleRevealsNothingGarp", "1 0 0 100 100\n1 30 30 60 60\n", AnalyzerMode::Garp, 0.0, 1.0, ""},
    // Each bundle on the other's line: weak both ways, strict neither; the index is 1 in every mode.
    {"OnEachOthersLine", "1 50 50 100 100\n1 50 50 150 75\n", AnalyzerMode::Sarp, 0.0, 1.0, ""},
    {"OnOtherLineAndInside", "1 50 50 100 100\n1 40 40 80 120\n", AnalyzerMode::Garp, 0.0, 1.0, ""},
    {"SameBundleTwice", "1 30 70 100 100\n1 30 70 60 150\n", AnalyzerMode::Sarp, 0.0, 1.0, ""},
    // The bundles are sqrt(5) apart: the same choice at confidence 2.5, two at 2.
    {"CloseBundlesAreTheSameChoice", "1 30 70 100 100\n1 31 68 60 150\n", AnalyzerMode::Sarp, 2.5, 1.0, ""},
    {"CloseBundlesApart", "1 30 70 100 100\n1 31 68 60 150\n", AnalyzerMode::Sarp, 2.0,
     (70.0 / 150 + 30.0 / 60) / (68.0 / 150 + 31.0 / 60), "2>1>2"},
    {"MaxPassZeroRevealsNothing", "1 30 70 100 100\n1 48 0 60 0\n", AnalyzerMode::Garp, 0.0, 1.0, ""},
    // Pairs 1-2 (29/30), 3-4 (0.9) and 2-4: the cheapest closing cell, bundle 4 at budget 2, sets it.
    {"CheapestOfSeveralCyclesSets", "1 30 70 100 100\n1 48 30 60 150\n1 50 50 100 100\n1 20 70 300 75\n",
     AnalyzerMode::Garp, 0.0, (70.0 / 150 + 20.0 / 60) / (30.0 / 150 + 48.0 / 60), "2>4>2"},
};

TEST(CceiCases, ValuesAndCyclesOfHandMadeUsers)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sName);
        const auto v = f_user(c.sRows);
        CceiCalculator calc;
        const double d = calc.f_calc(v, c.iMode, c.dConfidence);
        EXPECT_NEAR(d, c.dCcei, 1e-12);
        EXPECT_TRUE(f_same(d, literal::f_ccei(v, c.iMode, c.dConfidence)));
        if (*c.sCycle != 0) {
            EXPECT_EQ(f_cycle_text(calc.f_cycle()), c.sCycle);
        }
        EXPECT_EQ(calc.f_cycle().empty(), d == 1.0);
        // The engine's own request gives the same value.
        Analyzer a;
        const AnalysisResult r = a.f_examine(v, {c.iMode, c.dConfidence, Measures{Measure::Ccei}});
        ASSERT_TRUE(r.dCcei.has_value());
        EXPECT_TRUE(f_same(*r.dCcei, d));
    }
}

std::vector<Selection> f_random_case(unsigned seed, int kind, size_t iMax)
{
    std::mt19937_64 rng(seed * 7919ULL + static_cast<unsigned>(kind));
    const size_t n = std::uniform_int_distribution<size_t>(0, iMax)(rng);
    auto v = testing::f_random_user(rng, n, static_cast<testing::UserKind>(kind));
    // Every third user gets a choice of nothing.
    if (!v.empty() && seed % 3 == 0) {
        v[seed % v.size()].hold = 0.0;
        v[seed % v.size()].pass = 0.0;
    }
    return v;
}

TEST(CceiOracle, AgreesWithTheDefinitionOnRandomUsers)
{
    int iBelowOne = 0;
    for (int kind = 0; kind < testing::kUserKinds; ++kind) {
        for (unsigned seed = 1; seed <= 120; ++seed) {
            const auto v = f_random_case(seed, kind, seed <= 100 ? 12 : 40);
            for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
                for (double dConfidence : {0.0, 2.5}) {
                    SCOPED_TRACE(::testing::Message() << "kind " << kind << " seed " << seed << " mode " << iMode
                                                      << " confidence " << dConfidence << "\n"
                                                      << testing::f_user_text(v));
                    CceiCalculator calc;
                    const double d = calc.f_calc(v, iMode, dConfidence);
                    const double want = literal::f_ccei(v, iMode, dConfidence);
                    ASSERT_TRUE(f_same(d, want)) << d << " vs " << want;
                    const auto vCycle = calc.f_cycle();
                    ASSERT_EQ(vCycle.empty(), d == 1.0);
                    if (!vCycle.empty()) {
                        ++iBelowOne;
                        f_expect_certificate(v, iMode, d, vCycle);
                    }
                }
            }
        }
    }
    EXPECT_GT(iBelowOne, 500);
}

TEST(CceiOracle, SarpAndGarpAgreeAndChoicesOnTheirLinesGiveE)
{
    for (int kind : {static_cast<int>(testing::UserKind::OnLine), static_cast<int>(testing::UserKind::Corners),
                     static_cast<int>(testing::UserKind::Grid), static_cast<int>(testing::UserKind::Repeated)}) {
        for (unsigned seed = 1; seed <= 60; ++seed) {
            std::mt19937_64 rng(seed);
            const auto v = testing::f_random_user(rng, 25, static_cast<testing::UserKind>(kind));
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " seed " << seed << "\n"
                                              << testing::f_user_text(v));
            CceiCalculator calc;
            const double dSarp = calc.f_calc(v, AnalyzerMode::Sarp, 0.0);
            ASSERT_TRUE(f_same(dSarp, calc.f_calc(v, AnalyzerMode::Garp, 0.0)));
            for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
                Analyzer a;
                const AnalysisResult r = a.f_examine(v, {iMode, 0.0, Measures{Measure::E}});
                ASSERT_NEAR(calc.f_calc(a).value(), r.measures.dE, 1e-12) << "mode " << iMode;
            }
        }
    }
}

// The index taken from E must be the computed index bit for bit wherever it is taken; random
// choices on their lines must nearly always allow it, choices inside their lines never.
TEST(CceiFromE, TakenOnlyWhereItIsTheComputedDouble)
{
    struct KindCase
    {
        testing::UserKind kind;
        size_t n;
        double dMinShare; // of the users with violations, how many at least take E
    };
    const KindCase kKinds[] = {
        {testing::UserKind::OnLine, 25, 0.5},     {testing::UserKind::OnLine, 50, 0.5},
        {testing::UserKind::OnLine, 300, 0.5},    {testing::UserKind::Corners, 25, 0.0},
        {testing::UserKind::Grid, 25, 0.0},       {testing::UserKind::Repeated, 25, 0.0},
        {testing::UserKind::ZeroLimits, 25, 0.0}, {testing::UserKind::Inside, 25, 0.0},
    };
    for (const KindCase& c : kKinds) {
        for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
            for (double dConfidence : {0.0, 2.5}) {
                int iViolated = 0, iTaken = 0;
                for (unsigned seed = 1; seed <= (c.n > 100 ? 4U : 40U); ++seed) {
                    std::mt19937_64 rng(seed);
                    const auto v = testing::f_random_user(rng, c.n, c.kind);
                    SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " mode " << iMode
                                                      << " confidence " << dConfidence << "\n"
                                                      << testing::f_user_text(v));
                    Analyzer a;
                    const AnalysisResult r = a.f_examine(v, {iMode, dConfidence, Measures{Measure::E}});
                    CceiCalculator calc;
                    const double dCcei = calc.f_calc(a).value();
                    const std::optional<double> dFromE = f_ccei_from_e(a);
                    iViolated += r.measures.iViolations > 0 ? 1 : 0;
                    if (dFromE) {
                        ++iTaken;
                        ASSERT_TRUE(f_same(*dFromE, dCcei));
                    }
                    const AnalysisResult both =
                        a.f_examine(v, {iMode, dConfidence, Measures{Measure::E, Measure::Ccei}});
                    ASSERT_TRUE(both.dCcei.has_value());
                    ASSERT_TRUE(f_same(*both.dCcei, dCcei));
                }
                EXPECT_GE(iTaken, c.dMinShare * iViolated) << "kind " << static_cast<int>(c.kind) << " mode " << iMode;
                if (c.kind == testing::UserKind::Inside) {
                    EXPECT_EQ(iTaken, 0);
                }
            }
        }
    }
}

TEST(CceiOracle, StopRequestedBeforeTheStartGivesNoValue)
{
    std::mt19937_64 rng(3);
    const auto v = testing::f_random_user(rng, 30, testing::UserKind::OnLine);
    Analyzer a;
    a.f_prepare(v, AnalyzerMode::Garp, 0.0);
    CceiCalculator calc;
    std::stop_source source;
    source.request_stop();
    EXPECT_FALSE(calc.f_calc(a, source.get_token()));
    EXPECT_TRUE(calc.f_calc(a));
}

UserTable f_load(const std::string& sName)
{
    UserTable table;
    const std::string s = testing::f_read_file(std::string(VARNEXA_DATA_DIR) + "/" + sName + ".txt");
    f_scan_matrix(s, [&](const std::string& id, const Selection& sel) { table.f_append(id, sel); });
    return table;
}

// Three decimals, as the published tables print them.
double f_round3(double d)
{
    return std::round(d * 1000.0) / 1000.0;
}

TEST(CceiBudgetFiles, ReproducesThePublishedFigures)
{
    struct Published
    {
        const char* sFile;
        double dMean;
        double dShareAbove;
    };
    const Published kPublished[] = {{"dictator", 0.952, 0.859}, {"risk", 0.959, 0.899}, {"moral", 0.902, 0.699}};
    CceiCalculator calc;
    for (const Published& p : kPublished) {
        SCOPED_TRACE(p.sFile);
        const UserTable table = f_load(p.sFile);
        ASSERT_EQ(table.f_user_count(), 276U);
        double dSum = 0.0;
        int iAbove = 0;
        for (const auto& [id, record] : table.f_users()) {
            const double d = calc.f_calc(*record.f_lines(), AnalyzerMode::Garp, 0.0);
            dSum += d;
            iAbove += d > 0.9 ? 1 : 0;
        }
        EXPECT_EQ(f_round3(dSum / 276.0), p.dMean);
        EXPECT_EQ(f_round3(iAbove / 276.0), p.dShareAbove);
    }
    const struct
    {
        const char* sFile;
        const char* sId;
        double dCcei;
    } kSubjects[] = {{"risk", "317", 0.987}, {"risk", "635", 0.997}, {"moral", "645", 0.956}};
    for (const auto& s : kSubjects) {
        SCOPED_TRACE(s.sId);
        const UserTable table = f_load(s.sFile);
        const auto it = table.f_users().find(s.sId);
        ASSERT_NE(it, table.f_users().end());
        EXPECT_EQ(f_round3(calc.f_calc(*it->second.f_lines(), AnalyzerMode::Garp, 0.0)), s.dCcei);
    }
}

TEST(CceiBudgetFiles, AgreesWithTheDefinitionOnEveryUserInEveryMode)
{
    CceiCalculator calc;
    for (const char* sFile : {"dictator", "risk", "moral", "observer"}) {
        const UserTable table = f_load(sFile);
        for (const auto& [id, record] : table.f_users()) {
            const std::vector<Selection>& v = *record.f_lines();
            for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
                SCOPED_TRACE(::testing::Message() << sFile << " user " << id << " mode " << iMode);
                const double d = calc.f_calc(v, iMode, 0.0);
                ASSERT_TRUE(f_same(d, literal::f_ccei(v, iMode, 0.0)));
                if (d < 1.0) {
                    f_expect_certificate(v, iMode, d, calc.f_cycle());
                }
            }
        }
    }
}

} // namespace
} // namespace varnexa
