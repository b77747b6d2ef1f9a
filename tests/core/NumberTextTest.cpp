#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace varnexa {
namespace {

TEST(NumberText, FormatsLikePrintf)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::tuple<double, std::string, std::string>> cases = {
        {0.0, "0", "0"},
        {-0.0, "-0", "-0"},
        {1.0, "1", "1"},
        {29.0 / 30.0, "0.966667", "0.966666666666667"},
        {0.78, "0.78", "0.78"},
        {123456.0, "123456", "123456"},
        {1234567.0, "1.23457e+06", "1234567"},
        {0.0001, "0.0001", "0.0001"},
        {0.00001, "1e-05", "1e-05"},
        {1e300, "1e+300", "1e+300"},
        {inf, "inf", "inf"},
        {-inf, "-inf", "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan", "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan", "-nan"},
    };
    for (const auto& [d, g, g15] : cases) {
        SCOPED_TRACE(g);
        EXPECT_EQ(f_format_g(d), g);
        EXPECT_EQ(f_format_g15(d), g15);
    }
    EXPECT_EQ(f_format_int(-42), "-42");
}

TEST(NumberText, ReadsLikeScanfLf)
{
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"0", 0.0},       {"0.5", 0.5},     {"  0.5abc", 0.5}, {"-3", -3.0},    {"+2", 2.0},
        {"2e3", 2000.0},  {"2E-05", 2e-05}, {"2e", 2.0},       {"2e+", 2.0},    {".5", 0.5},
        {"5.", 5.0},      {"1.2.3", 1.2},   {"0x10", 0.0},     {"1e400", std::numeric_limits<double>::infinity()},
        {"", std::nullopt}, {"abc", std::nullopt}, {".", std::nullopt}, {"-", std::nullopt}, {"inf", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(f_read_lf(text), want);
    }
}

TEST(NumberText, IgnoresTheProcessLocale)
{
    const char* sGerman = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!sGerman) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    EXPECT_EQ(f_format_g(29.0 / 30.0), "0.966667");
    EXPECT_EQ(f_format_g15(0.5), "0.5");
    EXPECT_EQ(f_read_lf("1.5"), 1.5);
    EXPECT_EQ(f_read_lf("1,5"), 1.0);
    std::setlocale(LC_ALL, "C");
}

} // namespace
} // namespace varnexa
