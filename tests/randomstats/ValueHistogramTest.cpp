#include "randomstats/ValueHistogram.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace varnexa {
namespace {

TEST(ValueHistogramText, OneBin)
{
    ValueHistogram hist(1);
    hist.f_count(0.5);
    EXPECT_EQ(hist.f_text(2), "[0..1):  \t1 / 2  (50%)\r\n");
}

TEST(ValueHistogramText, ThirdsRoundToSixDigits)
{
    ValueHistogram hist(3);
    hist.f_count(0.1);
    EXPECT_EQ(hist.f_text(3),
              "[0..0.333333):  \t1 / 3  (33.3333%)\r\n"
              "[0.333333..0.666667):  \t0 / 3  (0%)\r\n"
              "[0.666667..1):  \t0 / 3  (0%)\r\n");
}

TEST(ValueHistogramText, LastBinOfTwenty)
{
    ValueHistogram hist(20);
    for (int i = 0; i < 3; ++i) {
        hist.f_count(0.97);
    }
    const std::string sText = hist.f_text(40);
    const std::string sLast = "[0.95..1):  \t3 / 40  (7.5%)\r\n";
    ASSERT_GE(sText.size(), sLast.size());
    EXPECT_EQ(sText.substr(sText.size() - sLast.size()), sLast);
    EXPECT_EQ(sText.substr(0, 25), "[0..0.05):  \t0 / 40  (0%)");
}

TEST(ValueHistogramText, NoRoundsGivesZeroShares)
{
    ValueHistogram hist(2);
    EXPECT_EQ(hist.f_text(0), "[0..0.5):  \t0 / 0  (0%)\r\n[0.5..1):  \t0 / 0  (0%)\r\n");
}

TEST(ValueHistogramCount, BinsOfTwenty)
{
    struct Case
    {
        const char* sName;
        double v;
        int iBin; // -1: no bin
    };
    const Case vCases[] = {
        {"Zero", 0.0, 0},
        {"OneTwentieth", 0.05, 1},
        {"JustBelowOne", 0.999, 19},
        {"One", 1.0, -1},
        {"MinusOneOfWarp", -1.0, -1},
        {"JustBelowZeroTruncatesToBinZero", -0.01, 0},
        {"BelowMinusOneTwentieth", -0.06, -1},
        {"Huge", 1e300, -1},
        {"HugeNegative", -1e300, -1},
        {"NaN", std::nan(""), -1},
        {"Infinity", INFINITY, -1},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        ValueHistogram hist(20);
        hist.f_count(c.v);
        std::vector<uint64_t> vExpected(20, 0);
        if (c.iBin >= 0) {
            vExpected[static_cast<size_t>(c.iBin)] = 1;
        }
        EXPECT_EQ(hist.f_counters(), vExpected);
    }
}

TEST(ResultTexts, Averages)
{
    EXPECT_EQ(f_average_text(1.0), "1");
    EXPECT_EQ(f_average_text(-1.0), "-1");
    EXPECT_EQ(f_average_text(0.123456789), "0.123457");
    EXPECT_EQ(f_average_text(1e-5), "1e-05");
}

TEST(ResultTexts, ElapsedTime)
{
    struct Case
    {
        int64_t iSeconds;
        const char* sText;
    };
    const Case vCases[] = {
        {0, "00:00:00"},     {59, "00:00:59"},    {60, "00:01:00"},    {3661, "01:01:01"},
        {86399, "23:59:59"}, {86400, "24:00:00"}, {90000, "25:00:00"}, {360000 + 754, "100:12:34"},
        {-5, "00:00:00"},
    };
    for (const Case& c : vCases) {
        EXPECT_EQ(f_elapsed_text(c.iSeconds), c.sText) << c.iSeconds;
    }
}

} // namespace
} // namespace varnexa
