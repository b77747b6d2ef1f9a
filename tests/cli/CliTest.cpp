#include "Printers.h"
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

struct CliRun
{
    int iCode;
    std::string sOut;
    std::string sErr;
};

CliRun f_run(const std::vector<std::string>& args, const std::string& sIn = "")
{
    std::istringstream in(sIn);
    std::ostringstream out, err;
    std::vector<std::string> argv{"varnexa-cli"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int iCode = f_run_cli(argv, {in, out, err, false});
    return {iCode, out.str(), err.str()};
}

std::string f_read(const fs::path& path)
{
    return testing::f_read_file(path.string());
}

const std::string kHeader = "User ID,E,E+V,Estimated V,Violations,Data size\r\n";
const std::string kData = "2 30 70 100 100\n10 5 5 10 10\n2 48 30 60 150\n";

TEST(Cli, AnalyzesStandardInputInEveryMode)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"analyze", "-"}, "10,1,1,<=0,0,1\r\n2,0.966667,0.78,<=1,2,2\r\n"},
        {{"analyze", "--mode", "garp", "-"}, "10,1,1,<=0,0,1\r\n2,0.966667,0.78,<=1,2,2\r\n"},
        {{"analyze", "--mode", "WARP", "-"}, "10,1,-1,<=0,0,1\r\n2,0.966667,-1,<=1,2,2\r\n"},
        {{"analyze", "--confidence", "100", "-"}, "10,1,1,<=0,0,1\r\n2,1,1,<=0,0,2\r\n"},
        {{"analyze", "--jobs", "3", "-"}, "10,1,1,<=0,0,1\r\n2,0.966667,0.78,<=1,2,2\r\n"},
    };
    for (const auto& [args, sRows] : cases) {
        SCOPED_TRACE(args[1]);
        const CliRun run = f_run(args, kData);
        EXPECT_EQ(run.iCode, 0) << run.sErr;
        EXPECT_EQ(run.sOut, kHeader + sRows);
    }
}

TEST(Cli, ErrorsAndExitCodes)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string in;
        int code;
        std::string errStart;
    };
    const std::vector<Case> cases = {
        {"NoSubcommand", {}, "", 2, "varnexa-cli: "},
        {"NoFile", {"analyze"}, "", 2, "varnexa-cli: "},
        {"BadMode", {"analyze", "--mode", "xarp", "-"}, "", 2, "varnexa-cli: "},
        {"BadJobs", {"analyze", "--jobs", "0", "-"}, "", 2, "varnexa-cli: "},
        {"BadConfidence", {"analyze", "--confidence", "abc", "-"}, "", 2, "varnexa-cli: "},
        {"Unreadable", {"analyze", "/no/such/file.txt"}, "", 1,
         "varnexa-cli: cannot read /no/such/file.txt: No such file or directory"},
        {"SyntaxError", {"analyze", "-"}, "1 2 3 4 5\n1 2\n", 1, "-: Syntax error in line 2\nCopy to the clipboard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = f_run(c.args, c.in);
        EXPECT_EQ(run.iCode, c.code);
        EXPECT_EQ(run.sErr.substr(0, c.errStart.size()), c.errStart);
        EXPECT_EQ(run.sOut, "");
    }
    EXPECT_EQ(f_run({"--help"}).iCode, 0);
}

TEST(Cli, WritesOutputAndDetailsFiles)
{
    const fs::path dir = fs::temp_directory_path() / ("varnexa-cli-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path input = dir / "in.txt";
    std::ofstream(input) << kData;
    const CliRun run = f_run({"analyze", "--output", (dir / "out.csv").string(), "--details", (dir / "details").string(),
                           input.string()});
    EXPECT_EQ(run.iCode, 0) << run.sErr;
    EXPECT_EQ(run.sOut, "");
    EXPECT_EQ(f_read(dir / "out.csv"), kHeader + "10,1,1,<=0,0,1\r\n2,0.966667,0.78,<=1,2,2\r\n");
    EXPECT_EQ(f_read(dir / "details" / "10.txt"), "Selection \tE+V Index\r\n1       \t1\r\n");
    EXPECT_EQ(f_read(dir / "details" / "2.txt"),
              "Strongly  connected component 1:\r\n(1,2) (2,1) \r\nSelection \tE+V Index\r\n1       \t0.78\r\n2       "
              "\t0.966667\r\n");
    fs::remove_all(dir);
}

TEST(Cli, SeveralFilesLoadIntoOneTable)
{
    const fs::path dir = fs::temp_directory_path() / ("varnexa-cli2-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "a.txt") << "2 30 70 100 100\n10 5 5 10 10\n";
    const CliRun run = f_run({"analyze", (dir / "a.txt").string(), "-"}, "2 48 30 60 150\n");
    EXPECT_EQ(run.sOut, kHeader + "10,1,1,<=0,0,1\r\n2,0.966667,0.78,<=1,2,2\r\n");
    fs::remove_all(dir);
}

TEST(Cli, DetailsFileNamesAreSafeAndDistinct)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"17", "17.txt"},     {"1.5", "1.5.txt"},  {"1e+06", "1e%2B06.txt"}, {"../x", "%2E.%2Fx.txt"},
        {"a/b", "a%2Fb.txt"}, {"a%2Fb", "a%252Fb.txt"}, {"", ".txt"},
    };
    for (const auto& [id, name] : cases) {
        EXPECT_EQ(f_details_file_name(id), name);
    }
}

TEST(CliData, DictatorFileGivesAllUsers)
{
    const std::string sPath = VARNEXA_DATA_DIR "/dictator.txt";
    ASSERT_TRUE(fs::exists(sPath)) << "the budget data belongs in tests/data/budgets";
    const CliRun run = f_run({"analyze", sPath});
    ASSERT_EQ(run.iCode, 0) << run.sErr;
    EXPECT_EQ(std::count(run.sOut.begin(), run.sOut.end(), '\n'), 277);
    EXPECT_EQ(run.sOut.substr(0, kHeader.size()), kHeader);
    const CliRun one = f_run({"analyze", "--jobs", "1", sPath});
    EXPECT_EQ(one.sOut, run.sOut) << "one thread gives the same bytes";
}

} // namespace
} // namespace varnexa
