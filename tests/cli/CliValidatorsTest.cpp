// The one reader of two values around a separator, as --shard (K/N) and --set/--at (A,B) use it.
#include "cli/CliValidators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace varnexa {
namespace {

TEST(CliTwoValues, WholeNumbersAroundASlash)
{
    using Two = std::optional<std::pair<size_t, size_t>>;
    const std::pair<const char*, Two> vCases[] = {
        {"1/3", Two({1, 3})},
        {"3/3", Two({3, 3})},
        {"0/3", Two({0, 3})},
        {"12/100", Two({12, 100})},
        {"1/", std::nullopt},
        {"/3", std::nullopt},
        {"1", std::nullopt},
        {"", std::nullopt},
        {"1/x", std::nullopt},
        {"1/3/5", std::nullopt},
        {"-1/3", std::nullopt},
        {"+1/3", std::nullopt},
        {" 1/3", std::nullopt},
        {"1/3 ", std::nullopt},
        {"1.0/3", std::nullopt},
        {"1,3", std::nullopt},
        {"1/99999999999999999999999", std::nullopt},
    };
    for (const auto& [s, expected] : vCases) {
        SCOPED_TRACE(s);
        EXPECT_EQ(f_read_two<size_t>(s, '/'), expected);
    }
    // A shard also needs K from 1 to N.
    EXPECT_EQ(f_read_shard("2/3"), Two({2, 3}));
    EXPECT_EQ(f_read_shard("0/3"), std::nullopt);
    EXPECT_EQ(f_read_shard("4/3"), std::nullopt);
    EXPECT_EQ(f_read_shard("1/0"), std::nullopt);
}

TEST(CliTwoValues, FiniteNumbersAroundAComma)
{
    using Two = std::optional<std::pair<double, double>>;
    const std::pair<const char*, Two> vCases[] = {
        {"80,80", Two({80.0, 80.0})}, {"0.5,-2", Two({0.5, -2.0})}, {"1e2,3", Two({100.0, 3.0})},
        {"80", std::nullopt},         {"80,", std::nullopt},        {",80", std::nullopt},
        {"1,nan", std::nullopt},      {"inf,1", std::nullopt},      {"1e400,1", std::nullopt},
        {"1,2,3", std::nullopt},      {"1;2", std::nullopt},        {"a,b", std::nullopt},
    };
    for (const auto& [s, expected] : vCases) {
        SCOPED_TRACE(s);
        EXPECT_EQ(f_read_pair(s), expected);
    }
    // -0 reads as 0, so that it prints as 0 does.
    const auto zero = f_read_pair("-0,1");
    ASSERT_TRUE(zero);
    EXPECT_FALSE(std::signbit(zero->first));
}

TEST(CliTwoValues, NamedInAnyOrderOrPositional)
{
    using Two = std::optional<std::pair<double, double>>;
    struct Case
    {
        const char* name;
        const char* sText;
        Two bundle; // (pass, hold)
        Two limits; // (max hold, max pass)
    };
    const Case vCases[] = {
        {"Positional", "30,40", Two({30.0, 40.0}), Two({30.0, 40.0})},
        {"BundleNamed", "hold=40,pass=30", Two({30.0, 40.0}), std::nullopt},
        {"BundleNamedSwapped", "pass=30,hold=40", Two({30.0, 40.0}), std::nullopt},
        {"LimitsNamed", "max_hold=80,max_pass=60", std::nullopt, Two({80.0, 60.0})},
        {"LimitsNamedSwapped", "max_pass=60,max_hold=80", std::nullopt, Two({80.0, 60.0})},
        {"NameTwice", "hold=40,hold=30", std::nullopt, std::nullopt},
        {"FormsMixed", "hold=40,30", std::nullopt, std::nullopt},
        {"UnknownName", "weight=1,pass=2", std::nullopt, std::nullopt},
        {"NamesAsPinned", "HOLD=1,pass=2", std::nullopt, std::nullopt},
        {"EmptyValue", "hold=,pass=1", std::nullopt, std::nullopt},
        {"NotANumber", "hold=nan,pass=1", std::nullopt, std::nullopt},
        {"ThreeParts", "hold=1,pass=2,x=3", std::nullopt, std::nullopt},
        {"OneNamed", "hold=1", std::nullopt, std::nullopt},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f_read_bundle(c.sText), c.bundle);
        EXPECT_EQ(f_read_set_limits(c.sText), c.limits);
    }
}

} // namespace
} // namespace varnexa
