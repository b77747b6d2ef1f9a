// The edit fields' reading rules and messages, as the windows and the random-stats command use them.
#include "core/FieldText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace varnexa {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FieldText, UnsignedFields)
{
    struct Case
    {
        const char* sText;
        unsigned iMin, iMax;
        const char* sMessage; // empty: reads as iValue
        unsigned iValue;
    };
    const Case vCases[] = {
        {"10", 1, 1000000, "", 10},
        {"  7x", 1, 1000000, "", 7}, // blanks skipped, the rest ignored
        {"\t1abc", 1, 1000000, "", 1},
        {"1000000", 1, 1000000, "", 1000000},
        {"", 1, 1000000, "Please enter a positive integer.", 0},
        {"x5", 1, 1000000, "Please enter a positive integer.", 0},
        {"-3", 1, 1000000, "Please enter a positive integer.", 0},
        {"+3", 1, 1000000, "Please enter a positive integer.", 0},
        {"0", 1, 1000000, "Please enter an integer between 1 and 1000000.", 0},
        {"1000001", 1, 1000000, "Please enter an integer between 1 and 1000000.", 0},
        {"99999999999999999999999", 1, 1000000, "Please enter an integer between 1 and 1000000.", 0},
        {"100000001", 1, 100000000, "Please enter an integer between 1 and 100000000.", 0},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sText);
        unsigned iValue = 12345;
        EXPECT_EQ(f_read_unsigned_field(c.sText, c.iMin, c.iMax, iValue), c.sMessage);
        EXPECT_EQ(iValue, *c.sMessage ? 12345u : c.iValue) << "a failed read leaves the field";
    }
    EXPECT_EQ(f_unsigned_field_text(50), "50");
}

TEST(FieldText, DecimalFields)
{
    struct Case
    {
        const char* sText;
        double dMin, dMax;
        const char* sMessage; // empty: reads as dValue
        double dValue;
    };
    const char* kRho = "Please enter a number between 0 and 1.79769313486232e+308.";
    const Case vCases[] = {
        {"0.5", 0, 1, "", 0.5},
        {" 0.25abc", 0, 1, "", 0.25}, // as scanf "%lf"
        {"1e-1", 0, 1, "", 0.1},
        {"0", 0, 1, "", 0},
        {"1", 0, 1, "", 1},
        {"abc", 0, 1, "Please enter a number.", 0},
        {"", 0, 1, "Please enter a number.", 0},
        {"e5", -kInf, kInf, "Please enter a number.", 0},
        {"1.5", 0, 1, "Please enter a number between 0 and 1.", 0},
        {"-0.1", 0, 1, "Please enter a number between 0 and 1.", 0},
        {"1e400", -kInf, kInf, "", kInf}, // no bounds: what strtod makes of it
        {"-1", 0, DBL_MAX, kRho, 0},
        // The bound the message offers reads back, though its 15 digits round above DBL_MAX.
        {"1.79769313486232e+308", 0, DBL_MAX, "", DBL_MAX},
        {"1.79769313486232E308", 0, DBL_MAX, "", DBL_MAX},
        {"179769313486232e294", 0, DBL_MAX, "", DBL_MAX},
        {"1.797693134862320001e+308", 0, DBL_MAX, kRho, 0},
        {"1.79769313486233e+308", 0, DBL_MAX, kRho, 0},
        {"1e400", 0, DBL_MAX, kRho, 0},
        {"-1.79769313486232e+308", -DBL_MAX, 0, "", -DBL_MAX},
        // A bound printed shorter than it is: its text reads as the bound, a larger one does not.
        {"0.333333333333333", 0, 1.0 / 3, "", 0.333333333333333},
        {"0.3333333333333334", 0, 1.0 / 3, "Please enter a number between 0 and 0.333333333333333.", 0},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sText);
        double dValue = 0.75;
        EXPECT_EQ(f_read_decimal_field(c.sText, c.dMin, c.dMax, dValue), c.sMessage);
        EXPECT_EQ(dValue, *c.sMessage ? 0.75 : c.dValue) << "a failed read leaves the field";
    }
    EXPECT_EQ(f_decimal_field_text(0.05), "0.05");
    EXPECT_EQ(f_decimal_field_text(DBL_MAX), "1.79769313486232e+308");
}

// The confidence: one finite number, not negative, read in full as the command-line option is.
TEST(FieldText, DistanceFields)
{
    struct Case
    {
        const char* sText;
        const char* sMessage; // empty: reads as dValue
        double dValue;
    };
    const char* kNumber = "Please enter a number.";
    const char* kNegative = "Please enter a number of at least 0.";
    const Case vCases[] = {
        {"0.5", "", 0.5},     {" 2 ", "", 2},           {"1e-3", "", 0.001},    {"0", "", 0},
        {"-0", "", 0},        {"0,5", kNumber, 0},      {"0.5abc", kNumber, 0}, {"", kNumber, 0},
        {"abc", kNumber, 0},  {"1e400", kNumber, 0},    {"nan", kNumber, 0},    {"inf", kNumber, 0},
        {"-1", kNegative, 0}, {"-0.001", kNegative, 0},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sText);
        double dValue = 0.75;
        EXPECT_EQ(f_read_distance_field(c.sText, dValue), c.sMessage);
        EXPECT_EQ(dValue, *c.sMessage ? 0.75 : c.dValue) << "a failed read leaves the field";
        EXPECT_FALSE(std::signbit(dValue));
    }
}

// The seed of a random run: a whole number as --seed takes it, or nothing for the clock's.
TEST(FieldText, SeedFields)
{
    const char* kBad =
        "Please enter a whole number from 0 to 18446744073709551615, or nothing for a seed from the clock.";
    const struct
    {
        const char* sText;
        const char* sMessage;
        std::optional<uint64_t> seed;
    } vCases[] = {
        {"", "", std::nullopt},
        {"  ", "", std::nullopt},
        {"0", "", 0},
        {" 42 ", "", 42},
        {"18446744073709551615", "", UINT64_MAX},
        {"18446744073709551616", kBad, 7},
        {"-1", kBad, 7},
        {"+1", kBad, 7},
        {"1.5", kBad, 7},
        {"abc", kBad, 7},
    };
    for (const auto& c : vCases) {
        SCOPED_TRACE(c.sText);
        std::optional<uint64_t> seed = 7;
        EXPECT_EQ(f_read_seed_field(c.sText, seed), c.sMessage);
        EXPECT_EQ(seed, c.seed);
    }
}

} // namespace
} // namespace varnexa
