#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

TEST(NumberText, CellTextsSortNumbersByValue)
{
    const struct
    {
        const char* a;
        const char* b;
        int iOrder;
    } cases[] = {
        {"9", "10", -1},  {"10", "9", 1},  {"001", "1", -1},  {"<=2", "<=10", -1}, {"0.5", "1e-1", 1}, {"-1", "0", -1},
        {"10", "A1", -1}, {"A1", "10", 1}, {"A10", "A9", -1}, {"a", "a", 0},       {"", "1", 1},       {"1x", "2", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f_compare_cell_texts(c.a, c.b), c.iOrder) << c.a << " " << c.b;
    }
}

TEST(NumberText, GroupsCountsByThousands)
{
    const std::pair<long long, const char*> cases[] = {
        {0, "0"},     {999, "999"},           {1000, "1,000"},   {13800, "13,800"},
        {276, "276"}, {1234567, "1,234,567"}, {-1234, "-1,234"}, {-999, "-999"},
    };
    for (const auto& [i, s] : cases) {
        EXPECT_EQ(f_format_grouped(i), s);
    }
}

TEST(NumberText, ReadsLikeScanfLf)
{
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"0", 0.0},
        {"0.5", 0.5},
        {"  0.5abc", 0.5},
        {"-3", -3.0},
        {"+2", 2.0},
        {"2e3", 2000.0},
        {"2E-05", 2e-05},
        {"2e", 2.0},
        {"2e+", 2.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1.2.3", 1.2},
        {"0x10", 0.0},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(f_read_lf(text), want);
    }
}

// The reading of decimals gives strtod's double, bit for bit, on the texts where a shortcut
// could go wrong: 15 and 16 digits, powers of ten at the edge of 1e22, halfway cases, the
// limits of the double range, signs and zeros.
TEST(NumberText, ReadsTheDoubleStrtodGives)
{
    std::vector<std::string> vTexts = {
        "76.3",
        "0.1",
        "-0",
        "-0.0",
        "+0.5",
        "5.",
        ".5",
        "123456789012345",
        "1234567890123456",
        "9007199254740993",
        "9007199254740992.5",
        "0.000000000000000000001",
        "1e22",
        "1e23",
        "1.5e-22",
        "3e-23",
        "123456789012345e7",
        "123456789012345e8",
        "2.2250738585072011e-308",
        "4.9e-324",
        "2e-324",
        "1e-400",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "1e400",
        "0.30000000000000004",
        "8.589973e9",
        "179769313486231570000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
        "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000001e90",
        "1e-000000000000000000000000000000000022",
        "1e0000000000000000000000000000000000000000000000000000000000000001"};
    // And a spread of random decimals of 1 to 20 digits with and without exponents.
    std::uint64_t iSeed = 12345;
    auto f_next = [&iSeed](unsigned n) {
        iSeed = iSeed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((iSeed >> 33) % n);
    };
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        if (f_next(4) == 0) {
            s += '-';
        }
        const unsigned iDigits = 1 + f_next(20);
        const unsigned iPoint = f_next(iDigits + 1);
        for (unsigned k = 0; k < iDigits; ++k) {
            if (k == iPoint) {
                s += '.';
            }
            s += static_cast<char>('0' + f_next(10));
        }
        if (f_next(3) == 0) {
            s += 'e';
            s += std::to_string(static_cast<int>(f_next(60)) - 30);
        }
        vTexts.push_back(s);
    }
    size_t iPlain = 0;
    for (const std::string& sText : vTexts) {
        SCOPED_TRACE(sText);
        const std::optional<double> d = f_read_lf(sText);
        ASSERT_TRUE(d.has_value());
        const double want = std::strtod(sText.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&*d, &want, sizeof want), 0) << *d << " " << want;
        // The common forms' shortcut, where it takes the text, gives the same double and end; the
        // form without an end stops at the string's terminating zero.
        const char* pEnd = sText.data() + sText.size();
        double dPlain = 0.0;
        double dScanned = 0.0;
        if (const char* q = f_plain_decimal(sText.data(), pEnd, dPlain)) {
            ++iPlain;
            EXPECT_EQ(q, f_scan_decimal(sText.data(), pEnd, dScanned));
            EXPECT_EQ(std::memcmp(&dPlain, &want, sizeof want), 0) << dPlain << " " << want;
            double dBefore = 0.0;
            EXPECT_EQ(f_plain_decimal_before(sText.c_str(), dBefore), q);
            EXPECT_EQ(std::memcmp(&dBefore, &want, sizeof want), 0);
        }
    }
    EXPECT_GT(iPlain, vTexts.size() / 4); // the shortcut was tried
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
