#include "analyzer/MemoryBudget.h"
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace varnexa {
namespace {

struct Result
{
    int iStatus = -1;
    std::string sOut;
    std::string sErr;
};

Result f_cli(std::vector<std::string> args)
{
    args.insert(args.begin(), "varnexa-cli");
    std::istringstream in;
    std::ostringstream out, err;
    Result r;
    r.iStatus = f_run_cli(args, {in, out, err, false, nullptr});
    r.sOut = out.str();
    r.sErr = err.str();
    return r;
}

std::string f_read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first subjects of two treatments, in files of their own: small enough for many runs.
class PowerCommand : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = std::filesystem::temp_directory_path() / ("varnexa-power-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        for (const char* sName : {"dictator", "risk"}) {
            std::ifstream in(std::string(VARNEXA_DATA_DIR) + "/" + sName + ".txt");
            std::ofstream out(dir / (std::string(sName) + ".txt"));
            std::string sLine;
            for (int i = 0; i < 7 * 50 && std::getline(in, sLine); ++i) {
                out << sLine << "\n";
            }
        }
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
    static std::string f_file(const char* sName) { return (dir / sName).string(); }
    static std::filesystem::path dir;
};
std::filesystem::path PowerCommand::dir;

// Every command's table is the same bytes on one thread and on eight.
TEST_F(PowerCommand, SameBytesForAnyJobs)
{
    const std::string a = f_file("dictator.txt");
    const std::string b = f_file("risk.txt");
    const std::vector<std::vector<std::string>> vCases = {
        {"power", "--draws", "60", "--seed", "5", a},
        {"power", "--draws", "40", "--mode", "all", "--kind", "undominated", "--confidence", "0.5", a},
        {"power", "--draws", "20", "--kind", "mix", "--mu", "0.3", "--measures", "v", a},
        {"baseline", "--sets", "700", "--seed", "3", a, b},
        {"compare", "--draws", "60", "--seed", "2", a, b},
        {"compare", "--draws", "30", "--mu", "0.2", "--mode", "sarp", a, b},
    };
    for (const std::vector<std::string>& vArgs : vCases) {
        std::vector<std::string> v1 = vArgs, v8 = vArgs;
        v1.insert(v1.begin() + 1, {"--jobs", "1"});
        v8.insert(v8.begin() + 1, {"--jobs", "8"});
        const Result r1 = f_cli(v1);
        const Result r8 = f_cli(v8);
        ASSERT_EQ(r1.iStatus, 0) << vArgs[0] << ": " << r1.sErr;
        ASSERT_EQ(r8.iStatus, 0) << vArgs[0] << ": " << r8.sErr;
        EXPECT_EQ(r1.sOut, r8.sOut) << vArgs[0] << " " << vArgs[1] << " " << vArgs[2];
        EXPECT_GT(r1.sOut.size(), 40U);
    }
}

// The tables' columns, as scripts rely on them.
TEST_F(PowerCommand, ColumnsAsScriptsReadThem)
{
    const std::string a = f_file("dictator.txt");
    const std::string b = f_file("risk.txt");
    struct Case
    {
        std::vector<std::string> vArgs;
        const char* sHeader;
        size_t iRows;
    };
    const Case vCases[] = {
        {{"power", "--draws", "10", a},
         "user_id,mode,confidence,draws,power,power_se,predictive_success,p_e,p_ccei\n",
         7},
        {{"power", "--draws", "5", "--measures", "v", "--mode", "all", a},
         "user_id,mode,confidence,draws,power,power_se,predictive_success,p_e,p_ccei,p_v\n",
         21},
        {{"baseline", "--sets", "50", a}, "measure,sets,mean,sd,se,share_above_0_9\n", 2},
        {{"compare", "--draws", "10", a, b}, "user_id,t1,t2,p_min,p_max,p\n", 7},
    };
    for (const Case& c : vCases) {
        const Result r = f_cli(c.vArgs);
        ASSERT_EQ(r.iStatus, 0) << r.sErr;
        EXPECT_EQ(r.sOut.substr(0, r.sOut.find('\n') + 1), c.sHeader);
        EXPECT_EQ(static_cast<size_t>(std::count(r.sOut.begin(), r.sOut.end(), '\n')), c.iRows + 1) << c.vArgs[0];
    }
    const Result baseline = f_cli({"baseline", "--sets", "50", a});
    EXPECT_NE(baseline.sOut.find("\ne,50,"), std::string::npos);
    EXPECT_NE(baseline.sOut.find("\nccei,50,"), std::string::npos);
}

// Shards of power and compare, merged in any order, are the whole run byte for byte.
TEST_F(PowerCommand, ShardsMergeIntoTheWholeRun)
{
    const std::string a = f_file("dictator.txt");
    const std::string b = f_file("risk.txt");
    const std::vector<std::vector<std::string>> vRuns = {
        {"power", "--draws", "30", "--mode", "all", a},
        {"compare", "--draws", "30", a, b},
    };
    for (const std::vector<std::string>& vRun : vRuns) {
        const Result whole = f_cli(vRun);
        ASSERT_EQ(whole.iStatus, 0) << whole.sErr;
        std::vector<std::string> vMerge{"merge"};
        for (const char* sShard : {"3/3", "1/3", "2/3"}) {
            std::vector<std::string> v = vRun;
            v.insert(v.begin() + 1, {"--shard", sShard, "--jobs", sShard[0] == '1' ? "1" : "4"});
            const std::string sPath = f_file((vRun[0] + "-" + sShard[0] + ".csv").c_str());
            v.insert(v.begin() + 1, {"-o", sPath});
            const Result shard = f_cli(v);
            ASSERT_EQ(shard.iStatus, 0) << shard.sErr;
            EXPECT_NE(f_read(sPath).find("# varnexa-cli shard "), std::string::npos);
            vMerge.push_back(sPath);
        }
        const Result merged = f_cli(vMerge);
        ASSERT_EQ(merged.iStatus, 0) << merged.sErr;
        EXPECT_EQ(merged.sOut, whole.sOut) << vRun[0];
        // A shard of other draws does not join them.
        std::vector<std::string> vOther = vRun;
        vOther[2] = "31";
        const std::string sOther = f_file("other.csv");
        vOther.insert(vOther.begin() + 1, {"--shard", "2/3", "-o", sOther});
        ASSERT_EQ(f_cli(vOther).iStatus, 0);
        vMerge[3] = sOther;
        const Result refused = f_cli(vMerge);
        EXPECT_EQ(refused.iStatus, 1);
        EXPECT_NE(refused.sErr.find("other draws"), std::string::npos) << refused.sErr;
    }
}

// Bad options are usage errors (exit status 2), with a message naming the option.
TEST_F(PowerCommand, BadOptionsAreUsageErrors)
{
    const std::string a = f_file("dictator.txt");
    struct Case
    {
        std::vector<std::string> vArgs;
        const char* sNamed;
    };
    const Case vCases[] = {
        {{"power", "--kind", "random", a}, "--kind"},
        {{"power", "--kind", "mix", a}, "--mu"},
        {{"power", "--kind", "mix", "--mu", "1.5", a}, "--mu"},
        {{"power", "--kind", "mix", "--mu", "-0.1", a}, "--mu"},
        {{"power", "--kind", "mix", "--mu", "x", a}, "--mu"},
        {{"power", "--mu", "0.5", a}, "--mu"},
        {{"power", "--draws", "0", a}, "--draws"},
        {{"power", "--draws", "-3", a}, "--draws"},
        {{"power", "--draws", "many", a}, "--draws"},
        {{"power", "--measures", "e", a}, "--measures"},
        {{"power", "--shard", "4/3", a}, "--shard"},
        {{"baseline", a}, "--sets"},
        {{"baseline", "--sets", "0", a}, "--sets"},
        {{"compare", "--draws", "0", a, a}, "--draws"},
        {{"compare", "--mu", "2", a, a}, "--mu"},
        {{"compare", a}, "FILE"},
    };
    for (const Case& c : vCases) {
        const Result r = f_cli(c.vArgs);
        EXPECT_EQ(r.iStatus, 2) << c.vArgs[1] << " " << c.vArgs[2] << ": " << r.sErr;
        EXPECT_NE(r.sErr.find(c.sNamed), std::string::npos) << r.sErr;
        EXPECT_TRUE(r.sOut.empty());
    }
}

// An input that cannot be read is an input error; compare names what it leaves out.
TEST_F(PowerCommand, InputErrorsAndUnmatchedSubjects)
{
    EXPECT_EQ(f_cli({"power", f_file("missing.txt")}).iStatus, 1);
    const std::string sFew = f_file("few.txt");
    {
        std::ifstream in(f_file("risk.txt"));
        std::ofstream out(sFew);
        std::string sLine;
        for (int i = 0; i < 2 * 50 - 1 && std::getline(in, sLine); ++i) { // the second subject lacks a budget
            out << sLine << "\n";
        }
    }
    const Result r = f_cli({"compare", "--draws", "10", f_file("dictator.txt"), sFew});
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    EXPECT_EQ(std::count(r.sOut.begin(), r.sOut.end(), '\n'), 3); // header and two subjects
    EXPECT_NE(r.sErr.find("is only in"), std::string::npos) << r.sErr;
    EXPECT_NE(r.sErr.find("left out"), std::string::npos) << r.sErr;
}

// --max-memory as analyze has it: work that would not fit is refused before it starts, naming the
// first subject (for baseline, the sets) with what it needs; within it the table is the same bytes.
TEST_F(PowerCommand, WorkBeyondMaxMemoryIsRefusedAndWithinItTheSame)
{
    const std::string a = f_file("dictator.txt");
    const std::string b = f_file("risk.txt");
    struct Case
    {
        std::vector<std::string> vArgs;
        std::string sWho;
        Measures measures;
        std::string sRemedy;
    };
    const std::string sSplit = "raise --max-memory or split the user";
    const Case cases[] = {
        {{"power", "--draws", "20", a}, "user 102", {Measure::E, Measure::Ccei}, sSplit},
        {{"power", "--draws", "20", "--measures", "v", a},
         "user 102",
         {Measure::E, Measure::Ccei, Measure::ExactV},
         sSplit},
        {{"baseline", "--sets", "50", a, b},
         "each set",
         {Measure::E, Measure::Ccei},
         "raise --max-memory or lower --budgets-per-set"},
        {{"compare", "--draws", "20", a, b}, "user 102", {Measure::Ccei}, sSplit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vArgs[0] + " " + c.vArgs[1]);
        std::vector<std::string> vTight = c.vArgs, vRoomy = c.vArgs;
        vTight.insert(vTight.begin() + 1, {"--max-memory", "0.0001"});
        vRoomy.insert(vRoomy.begin() + 1, {"--max-memory", "100", "--jobs", "3"});
        const Result tight = f_cli(vTight);
        EXPECT_EQ(tight.iStatus, 1);
        EXPECT_EQ(tight.sOut, "");
        const std::string sNeed = f_format_gigabytes(f_user_peak_bytes(50, 0, AnalyzerMode::Garp, c.measures));
        EXPECT_EQ(tight.sErr,
                  "varnexa-cli: " + c.sWho + ": 50 choices need about " + sNeed
                      + "; the limit is 0.0001 GB: " + c.sRemedy + "\n");
        const Result plain = f_cli(c.vArgs);
        const Result roomy = f_cli(vRoomy);
        ASSERT_EQ(plain.iStatus, 0) << plain.sErr;
        EXPECT_EQ(roomy.iStatus, 0) << roomy.sErr;
        EXPECT_EQ(roomy.sOut, plain.sOut);
        for (const char* sBad : {"0", "-1", "abc"}) {
            std::vector<std::string> vBad = c.vArgs;
            vBad.insert(vBad.begin() + 1, {"--max-memory", sBad});
            EXPECT_EQ(f_cli(vBad).iStatus, 2) << sBad;
        }
    }
}

} // namespace
} // namespace varnexa
