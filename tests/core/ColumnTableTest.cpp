// A table from columns: the packages' data frames, checked as the scanners check a line.
#include "core/ColumnTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace varnexa {
namespace {

struct ColumnCase
{
    const char* name;
    std::vector<long long> vCodes;
    std::vector<double> vHold; // the other three columns hold 1
    std::string sError;
};

class ColumnTableTest : public ::testing::TestWithParam<ColumnCase>
{
};

TEST_P(ColumnTableTest, RefusesTheFirstFaultInRowOrder)
{
    const ColumnCase& c = GetParam();
    const std::vector<std::string> vNames = {"a", "b"};
    const std::vector<double> vOnes(c.vHold.size(), 1.0);
    UserTable table;
    const std::string sError = f_table_from_columns({c.vCodes.size(), c.vCodes.data(), &vNames},
                                                    {c.vHold.data(), vOnes.data(), vOnes.data(), vOnes.data()}, table);
    EXPECT_EQ(sError, c.sError);
    EXPECT_EQ(table.f_user_count(), c.sError.empty() ? 2U : 0U);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Rows, ColumnTableTest,
    ::testing::Values(ColumnCase{"Read", {0, 0, 1}, {1, 2, 3}, ""},
                      ColumnCase{"Negative", {0, 0, 1}, {1, -2, 3}, "Negative value in line 2, column 2"},
                      ColumnCase{"NaN", {0, 0, 1}, {1, 2, kNaN}, "Not a finite number in line 3, column 2"},
                      ColumnCase{"Infinite", {0, 0, 1}, {kInf, 2, 3}, "Not a finite number in line 1, column 2"},
                      ColumnCase{"MissingId", {0, -1, 1}, {1, 2, 3}, "Missing user id in line 2"},
                      // Of two faults in one row the id's is named; an earlier row's fault first.
                      ColumnCase{"IdBeforeValue", {0, -1, 1}, {1, -2, 3}, "Missing user id in line 2"},
                      ColumnCase{"EarlierRowFirst", {0, 0, -1}, {1, -2, 3}, "Negative value in line 2, column 2"}),
    [](const ::testing::TestParamInfo<ColumnCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace varnexa
