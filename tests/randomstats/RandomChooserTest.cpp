#include "randomstats/RandomChooser.h"

#include "core/NumberText.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace varnexa {
namespace {

// The smallest output that maps to iValue over 0 to iMax (the mapping is monotone).
uint64_t f_raw_for(uint64_t iValue, uint64_t iMax)
{
    uint64_t lo = 0;
    uint64_t hi = UINT64_MAX;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (RandomGenerator::f_map_range(mid, iMax) < iValue) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// Draws that give the limits a = iFirst / 1000 and b as drawn (in thousandths over its range),
// an exchange or not, and the choice draw iChoice.
SelectionDraws f_draws(uint64_t iFirst, uint64_t iSecond, bool bExchange, uint64_t iChoice)
{
    SelectionDraws draws;
    draws.iFirstLimit = f_raw_for(iFirst, 100000);
    draws.iSecondLimit = f_raw_for(iSecond, iFirst < 50000 ? 50000 : 100000);
    draws.iExchange = bExchange ? 1 : 2;
    draws.iChoice = iChoice;
    return draws;
}

TEST(RandomGenerator, IsTheStandardMersenneTwister)
{
    // The C++ standard fixes the 10000th output of a default-seeded mt19937_64.
    RandomGenerator generator(5489);
    uint64_t r = 0;
    for (int i = 0; i < 10000; ++i) {
        r = generator.f_draw();
    }
    EXPECT_EQ(r, 9981545732273789042ULL);
}

TEST(RandomGenerator, MapsOutputsOntoTheRange)
{
    struct Case
    {
        uint64_t r;
        uint64_t iMax;
        uint64_t iExpected;
    };
    const Case vCases[] = {
        {0, 100000, 0},
        {UINT64_MAX, 100000, 100000},
        {1ULL << 63, 100000, 50000}, // 2^63 * 100001 / 2^64 = 50000.5
        {1ULL << 63, 50000, 25000},  // 25000.5
        {(1ULL << 63) - 1, 1, 0},
        {1ULL << 63, 1, 1},
        {12345, UINT64_MAX, 12345},
    };
    for (const Case& c : vCases) {
        EXPECT_EQ(RandomGenerator::f_map_range(c.r, c.iMax), c.iExpected) << c.r << " over 0.." << c.iMax;
    }
}

TEST(RandomGenerator, SameSeedSameUser)
{
    RandomChooser chooser(0.5, 0.5, 0.5);
    RandomGenerator g1(42);
    RandomGenerator g2(42);
    std::vector<Selection> v1, v2;
    chooser.f_make_random_user(g1, 20, v1);
    chooser.f_make_random_user(g2, 20, v2);
    EXPECT_EQ(v1, v2);
    // Pinned, so that a change of a mapping or of the draw order shows.
    ASSERT_EQ(v1.size(), 20U);
    EXPECT_EQ(f_format_shortest(v1[0].maxHold) + " " + f_format_shortest(v1[0].maxPass) + " "
                  + f_format_shortest(v1[0].hold) + " " + f_format_shortest(v1[0].pass),
              "75.516 63.903 30.400000000000002 38.17797219132369");
}

TEST(ChooserGrid, StepsOfOneFifthBelowTheLargerLimit)
{
    EXPECT_EQ(RandomChooser::f_grid_size(50.0), 250U); // the running value passes 50 after 250 additions
    EXPECT_EQ(RandomChooser::f_grid_size(80.0), 400U);
    EXPECT_EQ(RandomChooser::f_grid_size(0.0), 0U);
    EXPECT_EQ(RandomChooser::f_grid_size(0.001), 1U);
    const RandomChooser chooser(0.5, 0.5, 0.5);
    std::vector<double> vCdf{7.0};
    chooser.f_choice_cdf(50.0, 10.0, chooser.f_choice_weight_sum(50.0, 10.0), vCdf);
    EXPECT_EQ(vCdf.size(), 250U);
    EXPECT_NEAR(vCdf.back(), 1.0, 1e-12);
    for (size_t i = 1; i < vCdf.size(); ++i) {
        EXPECT_LE(vCdf[i - 1], vCdf[i]);
    }
}

TEST(ChooserGrid, NoGridWithoutAPositiveLimit)
{
    const RandomChooser chooser(0.5, 0.5, 0.5);
    EXPECT_EQ(chooser.f_choice_weight_sum(0.0, 0.0), 0.0);
    EXPECT_EQ(chooser.f_choice_weight_sum(-5.0, -1.0), 0.0);
    std::vector<double> vCdf{1.0};
    chooser.f_choice_cdf(0.0, 0.0, 0.0, vCdf);
    EXPECT_TRUE(vCdf.empty());
}

TEST(ChooserWeights, LambdaZeroWeighsEveryPointOne)
{
    const RandomChooser chooser(0.0, 1.0, 0.5);
    EXPECT_EQ(chooser.f_choice_weight_sum(80.0, 40.0), 400.0);
    std::vector<double> vCdf;
    chooser.f_choice_cdf(80.0, 40.0, 400.0, vCdf);
    ASSERT_EQ(vCdf.size(), 400U);
    EXPECT_NEAR(vCdf[0], 1.0 / 400, 1e-15);
    EXPECT_NEAR(vCdf[99], 0.25, 1e-14);
}

TEST(ChooserWeights, CesUtilityInTheExponent)
{
    // y = 40 - 20 * 0.5 = 30; U = (0.3 * 30^2 + 0.7 * 20^2)^(1/2); weight = exp(0.25 * U / 2).
    const RandomChooser chooser(0.25, 2.0, 0.3);
    const double dU = std::sqrt(0.3 * 900.0 + 0.7 * 400.0);
    EXPECT_DOUBLE_EQ(chooser.f_choice_weight(20.0, 40.0, 0.5), std::exp(0.25 * dU * 0.5));
}

struct ChoiceCase
{
    const char* sName;
    SelectionDraws draws;
    Selection expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.sName;
}

class ChooserChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(ChooserChoice, LandsOnTheGrid)
{
    const ChoiceCase& c = GetParam();
    RandomChooser chooser(0.0, 1.0, 0.5);
    Selection sel;
    chooser.f_fill_selection(c.draws, sel);
    EXPECT_EQ(sel, c.expected);
}

// u = 8225 / 32766 = 0.25102 lies above the cumulative 100/400 and not above 101/400: k = 100.
const ChoiceCase vChoiceCases[] = {
    {"HoldHasTheLargerLimit", f_draws(80000, 40000, false, 8225), {20.0, 30.0, 80.0, 40.0}},
    {"PassHasTheLargerLimit", f_draws(80000, 40000, true, 8225), {30.0, 20.0, 40.0, 80.0}},
    // 300 points: u = 10977 / 32766 = 0.33501 gives k = 100.
    {"EqualLimitsGiveHoldTheOtherGood", f_draws(60000, 60000, false, 10977), {40.0, 20.0, 60.0, 60.0}},
    // u = 0: index 0, so the good with the smaller limit gets its whole limit.
    {"ZeroDrawTakesTheFirstPoint", f_draws(40000, 30000, false, 0), {40.0, 0.0, 40.0, 80.0}},
    {"MultipleOf32767IsZero", f_draws(40000, 30000, false, 32767ULL * 99991), {40.0, 0.0, 40.0, 80.0}},
    // A zero limit: ratio 0, the good with that limit always gets 0.
    // 350 points: k = 87.
    {"ZeroLimitGetsNothing", f_draws(0, 20000, false, 8225), {0.0, 87 * 0.2, 0.0, 70.0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChooserChoice, ::testing::ValuesIn(vChoiceCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.sName); });

TEST(ChooserChoiceCap, ShortLastEntryCapsAtTheLargerLimit)
{
    // Find a line whose cumulative list ends a little below 1 through rounding; u = 1 then finds
    // no entry and the amount is capped at hi.
    const RandomChooser probe(0.0, 1.0, 0.5);
    bool bFound = false;
    for (uint64_t t = 50000; t <= 100000 && !bFound; t += 7) {
        const double dHi = 0.001 * static_cast<double>(t);
        std::vector<double> vCdf;
        probe.f_choice_cdf(dHi, 30.0, probe.f_choice_weight_sum(dHi, 30.0), vCdf);
        if (vCdf.back() >= 1.0) {
            continue;
        }
        bFound = true;
        RandomChooser chooser(0.0, 1.0, 0.5);
        Selection sel;
        chooser.f_fill_selection(f_draws(t, 30000, false, 32766), sel);
        SCOPED_TRACE(dHi);
        EXPECT_EQ(sel.hold, dHi);
        EXPECT_NEAR(sel.pass, 0.0, 1e-12);
    }
    EXPECT_TRUE(bFound);
}

TEST(ChooserChoiceCap, FullLastEntryIsTheLastPoint)
{
    const RandomChooser probe(0.0, 1.0, 0.5);
    for (uint64_t t = 50000; t <= 100000; t += 7) {
        const double dHi = 0.001 * static_cast<double>(t);
        std::vector<double> vCdf;
        probe.f_choice_cdf(dHi, 30.0, probe.f_choice_weight_sum(dHi, 30.0), vCdf);
        if (vCdf.back() < 1.0) {
            continue;
        }
        RandomChooser chooser(0.0, 1.0, 0.5);
        Selection sel;
        chooser.f_fill_selection(f_draws(t, 30000, false, 32766), sel);
        EXPECT_EQ(sel.hold, static_cast<double>(vCdf.size() - 1) * 0.2);
        return;
    }
    FAIL() << "no line ends at 1 or above";
}

// The choice made from the two separate passes, as the chooser's one pass must match.
Selection f_two_pass_choice(const RandomChooser& chooser, const SelectionDraws& draws)
{
    Selection sel;
    const double a = 0.001 * static_cast<double>(RandomGenerator::f_map_range(draws.iFirstLimit, 100000));
    const double b = a < 50.0
        ? 50.0 + 0.001 * static_cast<double>(RandomGenerator::f_map_range(draws.iSecondLimit, 50000))
        : 0.001 * static_cast<double>(RandomGenerator::f_map_range(draws.iSecondLimit, 100000));
    sel.maxHold = (draws.iExchange & 1) ? b : a;
    sel.maxPass = (draws.iExchange & 1) ? a : b;
    const double dZ = chooser.f_choice_weight_sum(sel.maxHold, sel.maxPass);
    std::vector<double> vCdf;
    chooser.f_choice_cdf(sel.maxHold, sel.maxPass, dZ, vCdf);
    const double hi = std::max(sel.maxHold, sel.maxPass);
    const double lo = std::min(sel.maxHold, sel.maxPass);
    const double u = static_cast<double>(draws.iChoice % 32767) * (1.0 / 32766.0);
    size_t k = 0;
    while (k < vCdf.size() && vCdf[k] < u) {
        ++k;
    }
    double x = static_cast<double>(k) * 0.2;
    if (x >= hi) {
        x = hi;
    }
    const double y = lo - x * (lo / hi);
    sel.hold = sel.maxHold > sel.maxPass ? x : y;
    sel.pass = sel.maxHold > sel.maxPass ? y : x;
    return sel;
}

TEST(ChooserChoice, OnePassEqualsTwoPasses)
{
    struct Params
    {
        double dLambda, dRho, dAlpha;
    };
    // Beside the defaults: general powers, a negative lambda, a uniform chooser, and weights so
    // peaked (lambda 3) that most of the grid adds nothing to Z.
    const Params vParams[] = {{0.5, 0.5, 0.5}, {3.0, 0.7, 0.2}, {-2.0, 2.0, 0.9}, {0.0, 1.0, 0.5},
                              {2.0, 0.3, 0.6}, {3.0, 0.5, 0.5}, {0.5, 5.0, 0.5}};
    for (const Params& p : vParams) {
        RandomGenerator generator(99);
        RandomChooser chooser(p.dLambda, p.dRho, p.dAlpha);
        for (int i = 0; i < 3000; ++i) {
            const SelectionDraws draws = RandomChooser::f_draw_selection(generator);
            Selection sel;
            chooser.f_fill_selection(draws, sel);
            ASSERT_EQ(sel, f_two_pass_choice(chooser, draws))
                << p.dLambda << " " << p.dRho << " " << p.dAlpha << " #" << i;
        }
    }
}

// The fast weights' bound, on which the chooser's margin rests, with room to spare: 1e-14
// relatively over the arguments the fast path takes.
TEST(ChooserChoice, FastExponentialIsWithinItsBound)
{
    RandomGenerator generator(3);
    double dWorst = 0.0;
    for (int i = 0; i <= 200000; ++i) {
        const double a = i < 100000 ? -700.0 + 1400.0 * i / 100000.0
                                    : -700.0 + 1400.0 * static_cast<double>(generator.f_draw() >> 11) * 0x1p-53;
        const double dExact = std::exp(a);
        dWorst = std::max(dWorst, std::fabs(f_fast_exp(a) - dExact) / dExact);
    }
    EXPECT_LT(dWorst, 1e-14);
    EXPECT_EQ(f_fast_exp(0.0), 1.0);
}

TEST(ChooserChoice, EveryChoiceLiesOnItsBudgetLine)
{
    RandomGenerator generator(2024);
    RandomChooser chooser(1.5, 0.8, 0.4);
    std::vector<Selection> vUser;
    chooser.f_make_random_user(generator, 2000, vUser);
    ASSERT_EQ(vUser.size(), 2000U);
    for (const Selection& sel : vUser) {
        SCOPED_TRACE(::testing::PrintToString(sel));
        const double hi = std::max(sel.maxHold, sel.maxPass);
        const double lo = std::min(sel.maxHold, sel.maxPass);
        EXPECT_GE(hi, 50.0);
        EXPECT_LE(hi, 100.0);
        EXPECT_GE(lo, 0.0);
        EXPECT_NEAR(sel.maxHold * 1000, std::round(sel.maxHold * 1000), 1e-6);
        if (lo > 0) {
            EXPECT_NEAR(sel.hold / sel.maxHold + sel.pass / sel.maxPass, 1.0, 1e-9);
        }
        const double x = sel.maxHold > sel.maxPass ? sel.hold : sel.pass;
        const double k = std::round(x / 0.2);
        EXPECT_TRUE(x == hi || x == k * 0.2) << x;
    }
}

TEST(ChooserChoice, LambdaZeroIsUniformOverTheGrid)
{
    // 400 points on the line 80/40; Pearson's chi-square against the uniform distribution, with
    // 399 degrees of freedom (mean 399, standard deviation 28).
    RandomGenerator generator(12345);
    RandomChooser chooser(0.0, 0.5, 0.5);
    const int iSamples = 200000;
    std::vector<int> vCounts(400, 0);
    SelectionDraws draws = f_draws(80000, 40000, false, 0);
    for (int i = 0; i < iSamples; ++i) {
        draws.iChoice = generator.f_draw();
        Selection sel;
        chooser.f_fill_selection(draws, sel);
        // An amount capped at hi (u = 1 beyond a last entry just short of 1) is the last point's.
        const auto k = std::min<size_t>(static_cast<size_t>(std::lround(sel.hold / 0.2)), 399);
        ASSERT_LT(k, vCounts.size());
        ++vCounts[k];
    }
    const double dExpected = iSamples / 400.0;
    double dChi2 = 0;
    for (const int c : vCounts) {
        dChi2 += (c - dExpected) * (c - dExpected) / dExpected;
    }
    EXPECT_LT(dChi2, 399 + 4 * 28.2);
    EXPECT_GT(dChi2, 399 - 4 * 28.2);
}

TEST(CheckedMath, OverflowAndUnderflow)
{
    struct Case
    {
        const char* sName;
        bool bPow;
        double dA, dB;
        const char* sError; // nullptr: no error
    };
    const Case vCases[] = {
        {"PowOverflow", true, 99.8, 200.0, "math error: pow overflow"},
        {"SquareOverflow", true, 1e200, 2.0, "math error: pow overflow"},
        {"PowUnderflowToZero", true, 0.5, 2000.0, "math error: pow underflow"},
        {"PowSubnormal", true, 1e-160, 2.0, "math error: pow underflow"},
        {"PowSubnormalGeneral", true, 1e-160, 1.99, "math error: pow underflow"},
        {"PowOfExactZero", true, 0.0, 0.0005, nullptr},
        {"SquareOfExactZero", true, 0.0, 2.0, nullptr},
        {"RootOfExactZero", true, 0.0, 0.5, nullptr},
        {"PowNegativeBaseIsNaN", true, -1.0, 0.5, nullptr},
        {"PowNormal", true, 3.0, 0.7, nullptr},
        {"ExpOverflow", false, 710.0, 0, "math error: exp overflow"},
        {"ExpOfInfinity", false, INFINITY, 0, "math error: exp overflow"},
        {"ExpSubnormal", false, -709.0, 0, "math error: exp underflow"},
        {"ExpUnderflowToZero", false, -800.0, 0, "math error: exp underflow"},
        {"ExpLowestNormal", false, -708.0, 0, nullptr},
        {"ExpNaN", false, NAN, 0, nullptr},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        std::string sError;
        try {
            if (c.bPow) {
                (void)f_checked_pow(c.dA, c.dB);
            } else {
                (void)f_checked_exp(c.dA);
            }
        } catch (const MathError& e) {
            sError = e.what();
        }
        EXPECT_EQ(sError, c.sError ? c.sError : "");
    }
}

TEST(CheckedMath, TheChooserRaisesTheFourTexts)
{
    struct Case
    {
        const char* sName;
        double dLambda, dRho, dAlpha, dMaxHold, dMaxPass;
        const char* sError;
    };
    const Case vCases[] = {
        {"HighRhoOverflowsThePower", 0.5, 200.0, 0.5, 100.0, 60.0, "math error: pow overflow"},
        {"TinyRhoUnderflowsTheUtilityAtZero", 0.5, 1.0 / 2000, 0.5, 80.0, 40.0, "math error: pow underflow"},
        {"LargeLambdaOverflowsTheExponential", 100.0, 0.5, 0.5, 80.0, 40.0, "math error: exp overflow"},
        {"NegativeLambdaUnderflowsTheExponential", -100.0, 0.5, 0.5, 80.0, 40.0, "math error: exp underflow"},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        const RandomChooser chooser(c.dLambda, c.dRho, c.dAlpha);
        try {
            (void)chooser.f_choice_weight_sum(c.dMaxHold, c.dMaxPass);
            ADD_FAILURE() << "no error";
        } catch (const MathError& e) {
            EXPECT_STREQ(e.what(), c.sError);
        }
        RandomChooser filler(c.dLambda, c.dRho, c.dAlpha);
        Selection sel;
        const auto iFirst = static_cast<uint64_t>(c.dMaxHold * 1000);
        const auto iSecond = static_cast<uint64_t>(c.dMaxPass * 1000);
        EXPECT_THROW(filler.f_fill_selection(f_draws(iFirst, iSecond, false, 5), sel), MathError);
    }
}

TEST(CheckedMath, UnderflowAtTheFirstGridPoint)
{
    // rho = 1/2000, alpha = 0.5: at x = 0 the power 0^rho is exactly 0 (no error) and
    // S = 0.5 * 40^rho, whose power 2000 is far below the smallest double.
    const RandomChooser chooser(0.5, 1.0 / 2000, 0.5);
    EXPECT_EQ(f_checked_pow(0.0, 1.0 / 2000), 0.0);
    try {
        (void)chooser.f_choice_weight(0.0, 40.0, 0.5);
        FAIL() << "no error";
    } catch (const MathError& e) {
        EXPECT_STREQ(e.what(), "math error: pow underflow");
    }
}

} // namespace
} // namespace varnexa
