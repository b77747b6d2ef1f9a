// varnexa-cli utility run in-process: its table to the byte, the users it names, its refusals.
#include "CliRun.h"
#include "Printers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace varnexa {
namespace {

using testing::f_run;

// User a passes GARP in the expenditure relation; user b's choice 2 strictly prefers choice 1's
// bundle, whose line holds choice 2's own, so b fails until exact V's choice 1 goes.
const char* const kRows = "a\t50\t50\t100\t100\na\t20\t20\t50\t50\n"
                          "b\t20\t80\t100\t100\nb\t50\t50\t60\t200\nb\t10\t10\t40\t40\n";

struct UtilityCase
{
    const char* sName;
    std::vector<std::string> vArgs; // before the input, standard input
    int iCode;
    const char* sOut;
    const char* sErr;
};

class UtilityCommandTest : public ::testing::TestWithParam<UtilityCase>
{
};

TEST_P(UtilityCommandTest, PrintsTheTableAndNamesTheUsersLeftOut)
{
    const UtilityCase& c = GetParam();
    std::vector<std::string> vArgs{"utility"};
    vArgs.insert(vArgs.end(), c.vArgs.begin(), c.vArgs.end());
    vArgs.emplace_back("-");
    const testing::CliRun run = f_run(vArgs, kRows);
    EXPECT_EQ(run.iCode, c.iCode);
    EXPECT_EQ(run.sOut, c.sOut);
    EXPECT_EQ(run.sErr, c.sErr);
}

INSTANTIATE_TEST_SUITE_P(
    Utility, UtilityCommandTest,
    ::testing::Values(
        UtilityCase{"PassingUsersOnly",
                    {},
                    0,
                    "user_id,choice,u,lambda\n"
                    "a,1,0,1\n"
                    "a,2,-0.6,1.25\n",
                    "varnexa-cli: note: no Afriat numbers for user b: the choices fail GARP in the expenditure "
                    "relation (--drop-v drops exact V's choices first)\n"},
        UtilityCase{"DropV",
                    {"--drop-v"},
                    0,
                    "user_id,choice,u,lambda\n"
                    "a,1,0,1\n"
                    "a,2,-0.6,1.25\n"
                    "b,2,0,0.9230769230769229\n"
                    "b,3,-0.7999999999999999,2\n",
                    ""},
        UtilityCase{"AtABundleOfOneUser",
                    {"--user", "a", "--at", "40,30"},
                    0,
                    "user_id,choice,u,lambda,u_at\n"
                    "a,1,0,1,-0.30000000000000004\n"
                    "a,2,-0.6,1.25,-0.30000000000000004\n",
                    ""},
        UtilityCase{"AtNamed",
                    {"--user", "a", "--at", "pass=30,hold=40"},
                    0,
                    "user_id,choice,u,lambda,u_at\n"
                    "a,1,0,1,-0.30000000000000004\n"
                    "a,2,-0.6,1.25,-0.30000000000000004\n",
                    ""},
        UtilityCase{"FailingUserAsked",
                    {"--user", "b"},
                    0,
                    "user_id,choice,u,lambda\n",
                    "varnexa-cli: note: no Afriat numbers for user b: the choices fail GARP in the expenditure "
                    "relation (--drop-v drops exact V's choices first)\n"},
        UtilityCase{"UnknownUser", {"--user", "c"}, 2, "", "varnexa-cli: --user: no user c in the input\n"},
        UtilityCase{"BundleOfThree",
                    {"--at", "1,2,3"},
                    2,
                    "",
                    "varnexa-cli: --at: must be HOLD,PASS or hold=H,pass=P (two numbers)\n"
                    "Run with --help for more information.\n"},
        UtilityCase{"BundleNotANumber",
                    {"--at", "40,x"},
                    2,
                    "",
                    "varnexa-cli: --at: must be HOLD,PASS or hold=H,pass=P (two numbers)\n"
                    "Run with --help for more information.\n"}),
    [](const ::testing::TestParamInfo<UtilityCase>& one) { return std::string(one.param.sName); });

// Prices and quantities take --at as the quantities of their goods, in order.
TEST(UtilityCommand, GoodsTakeTheirQuantities)
{
    const std::string sGoods = "id,p1,p2,p3,x1,x2,x3\n1,1,2,3,3,2,1\n1,2,1,1,1,2,4\n1,1,1,1,2,2,2\n";
    const testing::CliRun run = f_run({"utility", "--at", "1.5,1,0.5", "-"}, sGoods);
    ASSERT_EQ(run.iCode, 0) << run.sErr;
    EXPECT_EQ(run.sOut.substr(0, run.sOut.find('\n')), "user_id,choice,u,lambda,u_at");
    EXPECT_EQ(std::count(run.sOut.begin(), run.sOut.end(), '\n'), 4);
    const testing::CliRun two = f_run({"utility", "--at", "1,2", "-"}, sGoods);
    EXPECT_EQ(two.iCode, 2);
    EXPECT_EQ(two.sErr,
              "varnexa-cli: --at: must be the 3 quantities of the goods in their order, Q1,...,QK\n"
              "Run with --help for more information.\n");
}

// -o writes the same table to a file.
TEST(UtilityCommand, WritesTheOutputFile)
{
    const std::string sPath = ::testing::TempDir() + "utility-out.csv";
    const testing::CliRun run = f_run({"utility", "--user", "a", "-o", sPath, "-"}, kRows);
    ASSERT_EQ(run.iCode, 0) << run.sErr;
    EXPECT_EQ(run.sOut, "");
    EXPECT_EQ(testing::f_read_file(sPath), "user_id,choice,u,lambda\na,1,0,1\na,2,-0.6,1.25\n");
    std::remove(sPath.c_str());
}

} // namespace
} // namespace varnexa
