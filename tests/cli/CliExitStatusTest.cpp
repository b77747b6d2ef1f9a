// The tool's one exit-status convention, command by command: each status means the same for
// every command that can end with it. Running out of resources (4) is driven in CliResourcesTest,
// under real limits.
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace varnexa {
namespace {

// A stream whose writes all fail, as standard output on a full disk.
class FullBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

const std::string kData = "2 30 70 100 100\n10 5 5 10 10\n2 48 30 60 150\n";
const std::string kShard =
    "User ID,E,E+V,Estimated V,Violations,Data size\r\n1,1,1,<=0,0,1\r\n"
    "# varnexa-cli shard 1/1 mode=sarp confidence=0 format=results rows=1 input=0123456789abcdef\r\n";

TEST(CliExitStatus, OneMeaningPerStatusForEveryCommand)
{
    struct Case
    {
        const char* sName;
        std::vector<std::string> vArgs;
        std::string sIn;
        int iStatus;
        bool bFullOut = false; // standard output refuses every write
    };
    const Case vCases[] = {
        {"AnalyzeDone", {"analyze", "-"}, kData, CLI_OK},
        {"AnalyzeInput", {"analyze", "-"}, "1 2 3\n", CLI_INPUT_ERROR},
        {"AnalyzeUsage", {"analyze", "--mode", "xarp", "-"}, kData, CLI_USAGE_ERROR},
        {"AnalyzeUsageAfterParsing", {"analyze", "--mode", "all", "-"}, kData, CLI_USAGE_ERROR},
        {"AnalyzeOutputFile", {"analyze", "-o", "/no/such/folder/r.csv", "-"}, kData, CLI_OUTPUT_ERROR},
        {"AnalyzeStandardOutput", {"analyze", "-"}, kData, CLI_OUTPUT_ERROR, true},
        {"RecoverDone", {"recover", "--user", "2", "-"}, kData, CLI_OK},
        {"RecoverInput", {"recover", "--user", "2", "-"}, "1 2\n", CLI_INPUT_ERROR},
        {"RecoverUsage", {"recover", "--user", "7", "-"}, kData, CLI_USAGE_ERROR},
        {"RecoverStandardOutput", {"recover", "--user", "2", "-"}, kData, CLI_OUTPUT_ERROR, true},
        {"MergeDone", {"merge", "-"}, kShard, CLI_OK},
        {"MergeInput", {"merge", "-"}, kData, CLI_INPUT_ERROR},
        {"MergeUsage", {"merge"}, "", CLI_USAGE_ERROR},
        {"MergeOutputFile", {"merge", "-o", "/no/such/folder/r.csv", "-"}, kShard, CLI_OUTPUT_ERROR},
        {"RandomStatsDone", {"random-stats", "--seed", "1", "--rounds", "2", "--selections", "2"}, "", CLI_OK},
        {"RandomStatsUsage", {"random-stats", "--mode", "xarp"}, "", CLI_USAGE_ERROR},
        {"RandomStatsUsageOfAField", {"random-stats", "--selections", "0"}, "", CLI_USAGE_ERROR},
        {"RandomStatsHistogramFile",
         {"random-stats", "--seed", "1", "--rounds", "2", "--selections", "2", "--histogram-csv",
          "/no/such/folder/h.csv"},
         "",
         CLI_OUTPUT_ERROR},
        {"RandomStatsStandardOutput",
         {"random-stats", "--seed", "1", "--rounds", "2", "--selections", "2"},
         "",
         CLI_OUTPUT_ERROR,
         true},
        {"RandomStatsMathError",
         {"random-stats", "--seed", "5", "--rounds", "10", "--rho", "200"},
         "",
         CLI_COMPUTATION_ERROR},
        {"NoCommand", {}, "", CLI_USAGE_ERROR},
        {"UnknownCommand", {"frobnicate"}, "", CLI_USAGE_ERROR},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        std::istringstream in(c.sIn);
        std::ostringstream text, err;
        FullBuffer full;
        std::ostream fullOut(&full);
        std::vector<std::string> vArgs{"varnexa-cli"};
        vArgs.insert(vArgs.end(), c.vArgs.begin(), c.vArgs.end());
        EXPECT_EQ(f_run_cli(vArgs, {in, c.bFullOut ? fullOut : text, err, false}), c.iStatus) << err.str();
        EXPECT_EQ(err.str().empty(), c.iStatus == CLI_OK) << err.str();
    }
}

// The convention as --help states it, the same text under every command.
TEST(CliExitStatus, EveryHelpStatesIt)
{
    for (const std::vector<std::string>& vArgs :
         std::vector<std::vector<std::string>>{{"varnexa-cli", "--help"},
                                               {"varnexa-cli", "analyze", "--help"},
                                               {"varnexa-cli", "recover", "--help"},
                                               {"varnexa-cli", "random-stats", "--help"},
                                               {"varnexa-cli", "merge", "--help"}}) {
        SCOPED_TRACE(vArgs.back() + " " + vArgs[1]);
        std::istringstream in;
        std::ostringstream out, err;
        ASSERT_EQ(f_run_cli(vArgs, {in, out, err, false}), CLI_OK);
        for (const char* s :
             {"0 done", "1 input error", "2 usage error", "3 output error (results, details, the histogram file",
              "4 out of resources", "5 a computation failed (random-stats: a math error"}) {
            EXPECT_NE(out.str().find(s), std::string::npos) << s << " in\n" << out.str();
        }
    }
}

} // namespace
} // namespace varnexa
