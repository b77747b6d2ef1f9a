#include "cli/Cli.h"
#include "CliRun.h"
#include "Printers.h"
#include "analyzer/MemoryBudget.h"
#include "core/MatrixScanner.h"
#include "core/OptionRules.h"
#include "core/Version.h"
#include "workbook/WorkbookReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

using testing::CliRun;
using testing::f_run;

std::string f_read(const fs::path& path)
{
    return testing::f_read_file(path.string());
}

const std::string kHeader = "User ID,E,E+V,Estimated V,Violations,Data size\r\n";
const std::string kData = "2 30 70 100 100\n10 5 5 10 10\n2 48 30 60 150\n";

// The line a shard of the results file ends with (tidy shards end it with a bare line feed).
std::string f_shard_end(const std::string& sShard, size_t iRows, const std::string& sFormat = "results")
{
    return "# varnexa-cli shard " + sShard + " mode=sarp confidence=0 format=" + sFormat
        + " rows=" + std::to_string(iRows) + " input=0123456789abcdef" + (sFormat == "tidy" ? "\n" : "\r\n");
}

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
        std::string err; // the whole of standard error
    };
    const std::string kUsage = "\nRun with --help for more information.\n";
    const std::vector<Case> cases = {
        {"NoSubcommand", {}, "", 2, "varnexa-cli: A subcommand is required" + kUsage},
        {"NoFile", {"analyze"}, "", 2, "varnexa-cli: FILE is required" + kUsage},
        {"BadMode",
         {"analyze", "--mode", "xarp", "-"},
         "",
         2,
         "varnexa-cli: --mode: must be sarp, garp, warp or all" + kUsage},
        {"BadJobs", {"analyze", "--jobs", "0", "-"}, "", 2, "varnexa-cli: --jobs: must be at least 1" + kUsage},
        {"BadConfidence",
         {"analyze", "--confidence", "abc", "-"},
         "",
         2,
         "varnexa-cli: --confidence: must be a finite number" + kUsage},
        {"NanConfidence",
         {"analyze", "--confidence", "nan", "-"},
         kData,
         2,
         "varnexa-cli: --confidence: must be a finite number" + kUsage},
        {"InfConfidence",
         {"analyze", "--confidence", "inf", "-"},
         kData,
         2,
         "varnexa-cli: --confidence: must be a finite number" + kUsage},
        {"HugeConfidence",
         {"analyze", "--confidence", "1e309", "-"},
         kData,
         2,
         "varnexa-cli: --confidence: must be a finite number" + kUsage},
        // Every decimal option through one reader: decimal text only, finite, in range.
        {"NanEpsilon",
         {"compare", "--epsilon", "nan", "-", "-"},
         "",
         2,
         "varnexa-cli: --epsilon: must be a number from 0 to 1" + kUsage},
        {"NanMu",
         {"compare", "--mu", "nan", "-", "-"},
         "",
         2,
         "varnexa-cli: --mu: must be a number from 0 to 1" + kUsage},
        {"HexMu",
         {"power", "--kind", "mix", "--mu", "0x1p-3", "-"},
         "",
         2,
         "varnexa-cli: --mu: must be a number from 0 to 1" + kUsage},
        {"BlankBeforeMu",
         {"power", "--kind", "mix", "--mu", " 0.5", "-"},
         "",
         2,
         "varnexa-cli: --mu: must be a number from 0 to 1" + kUsage},
        {"BlankAfterMu",
         {"power", "--kind", "mix", "--mu", "0.5 ", "-"},
         "",
         2,
         "varnexa-cli: --mu: must be a number from 0 to 1" + kUsage},
        {"HexMemory",
         {"analyze", "--max-memory", "0x10", "-"},
         "",
         2,
         "varnexa-cli: --max-memory: must be a number of gigabytes above 0" + kUsage},
        {"FractionOfJobs",
         {"analyze", "--jobs", "1.5", "-"},
         "",
         2,
         "varnexa-cli: --jobs: must be a whole number" + kUsage},
        {"NegativeJobs", {"power", "--jobs", "-1", "-"}, "", 2, "varnexa-cli: --jobs: must be at least 1" + kUsage},
        {"Unreadable",
         {"analyze", "/no/such/file.txt"},
         "",
         1,
         "varnexa-cli: cannot read /no/such/file.txt: No such file or directory\n"},
        {"Folder", {"analyze", "/"}, "", 1, "varnexa-cli: cannot read /: Is a directory\n"},
        {"SyntaxError", {"analyze", "-"}, "1 2 3 4 5\n1 2\n", 1, "varnexa-cli: -:2: Syntax error in line 2\n"},
        {"NegativeValue",
         {"analyze", "-"},
         "1 2 3 4 5\n1 2 3 -4 5\n",
         1,
         "varnexa-cli: -:2: Negative value in line 2, column 4\n"},
        {"NumberOutOfRange",
         {"analyze", "-"},
         "1 2 3 4 5\n1 1e400 3 4 5\n",
         1,
         "varnexa-cli: -:2: Number out of range in line 2, column 2\n"},
        // Bytes from the input reach the terminal with their control bytes escaped.
        {"ControlBytesOfANameEscaped",
         {"analyze", "/no/such/\x1b[31mred\r.txt"},
         "",
         1,
         "varnexa-cli: cannot read /no/such/\\x1b[31mred\\x0d.txt: No such file or directory\n"},
        {"ControlBytesOfAnIdEscaped",
         {"recover", "--user", "\x1b]0;x\x07", "-"},
         kData,
         2,
         "varnexa-cli: --user: no user \\x1b]0;x\\x07 in the input\n"},
        {"RecoverSyntaxError",
         {"recover", "--user", "1", "-"},
         "1 2 3 4 5\n\n1 2\n",
         1,
         "varnexa-cli: -:3: Syntax error in line 3\n"},
        {"UnknownCommand", {"foo", "-"}, "", 2, "varnexa-cli: unknown command 'foo'" + kUsage},
        {"UnknownOption",
         {"analyze", "--frobnicate", "-"},
         "",
         2,
         "varnexa-cli: The following argument was not expected: --frobnicate" + kUsage},
        {"BadFormat",
         {"analyze", "--format", "json", "-"},
         "",
         2,
         "varnexa-cli: --format: json not in {results,tidy,xlsx,dta}" + kUsage},
        {"AllModesNeedTidy",
         {"analyze", "--mode", "all", "-"},
         kData,
         2,
         "varnexa-cli: --mode all: needs --format tidy, xlsx or dta (the results file has no mode column)" + kUsage},
        {"RecoverHasNoAll",
         {"recover", "--user", "2", "--mode", "all", "-"},
         kData,
         2,
         "varnexa-cli: --mode: must be sarp, garp or warp" + kUsage},
        {"ShardZero",
         {"analyze", "--shard", "0/3", "-"},
         "",
         2,
         "varnexa-cli: --shard: must be K/N with K from 1 to N" + kUsage},
        {"ShardPastN",
         {"analyze", "--shard", "4/3", "-"},
         "",
         2,
         "varnexa-cli: --shard: must be K/N with K from 1 to N" + kUsage},
        {"ShardNotANumber",
         {"analyze", "--shard", "1/x", "-"},
         "",
         2,
         "varnexa-cli: --shard: must be K/N with K from 1 to N" + kUsage},
        {"ShardByFile",
         {"analyze", "--shard", "1/2", "--by-file", "-"},
         kData,
         2,
         "varnexa-cli: --shard: cannot be combined with --by-file" + kUsage},
        {"MergeNeedsShards", {"merge"}, "", 2, "varnexa-cli: SHARD is required" + kUsage},
        {"MergeUnreadable",
         {"merge", "/no/such.csv"},
         "",
         1,
         "varnexa-cli: cannot read /no/such.csv: No such file or directory\n"},
        {"MergeFolder", {"merge", "/"}, "", 1, "varnexa-cli: cannot read /: Is a directory\n"},
        {"MergeNotResults", {"merge", "-"}, kData, 1, "varnexa-cli: -: not the results of varnexa-cli analyze\n"},
        {"MergeEmpty", {"merge", "-"}, "", 1, "varnexa-cli: -: not the results of varnexa-cli analyze\n"},
        {"MergeByFile",
         {"merge", "-"},
         "Source," + kHeader,
         1,
         "varnexa-cli: -: results by file cannot be merged (--shard never uses --by-file)\n"},
        {"MergeCutShort",
         {"merge", "-"},
         kHeader + "1,1,1,<=0,0,1\r\n2,1,1",
         1,
         "varnexa-cli: -: ends inside a line (was the shard cut short?)\n"},
        {"MergeBareLineFeed",
         {"merge", "-"},
         kHeader + "1,1,1,<=0,0,1\n",
         1,
         "varnexa-cli: -: ends inside a line (was the shard cut short?)\n"},
        {"MergeTwice",
         {"merge", "-"},
         kHeader + "1,1,1,<=0,0,1\r\n1,1,1,<=0,0,1\r\n" + f_shard_end("1/1", 2),
         1,
         "varnexa-cli: -: user 1 is in - too\n"},
        {"CompareStandardInputTwice",
         {"compare", "-", "-"},
         kData,
         2,
         "varnexa-cli: FILE: A and B cannot both be - (standard input is read once)" + kUsage},
        {"MergeLeftOutUsers",
         {"merge", "-"},
         kHeader + "1,1,1,<=0,0,1\r\n" + f_shard_end("1/1", 1).insert(f_shard_end("1/1", 1).size() - 2, " refused=2"),
         1,
         "varnexa-cli: -: its run left out 2 users (named in that run's messages); the merged results would lack "
         "them\n"},
        {"MergeNoneLeftOutWritten",
         {"merge", "-"},
         kHeader + "1,1,1,<=0,0,1\r\n" + f_shard_end("1/1", 1).insert(f_shard_end("1/1", 1).size() - 2, " refused=0"),
         1,
         "varnexa-cli: -:3: its shard line cannot be read\n"},
        {"MergeCountsUnsigned",
         {"merge", "-"},
         kHeader + "1,1,1,<=0,0,1\r\n" + f_shard_end("1/18446744073709551615", 1),
         1,
         "varnexa-cli: shard 2/18446744073709551615 is missing\n"},
        {"MergeCountPastTheRange",
         {"merge", "-"},
         kHeader + "1,1,1,<=0,0,1\r\n" + f_shard_end("1/18446744073709551616", 1),
         1,
         "varnexa-cli: -:3: its shard line cannot be read\n"},
        {"MergeNegativeCount",
         {"merge", "-"},
         kHeader + "1,1,1,<=0,-2,1\r\n" + f_shard_end("1/1", 1),
         1,
         "varnexa-cli: -:2: not a line of the results of varnexa-cli analyze\n"},
        {"RandomStatsBadMode",
         {"random-stats", "--mode", "xarp"},
         "",
         2,
         "varnexa-cli: --mode: must be sarp, garp or warp" + kUsage},
        {"RandomStatsNoRounds",
         {"random-stats", "--rounds", "0"},
         "",
         2,
         "varnexa-cli: --rounds: must be at least 1" + kUsage},
        {"RandomStatsNoJobs",
         {"random-stats", "--jobs", "0"},
         "",
         2,
         "varnexa-cli: --jobs: must be at least 1" + kUsage},
        {"RandomStatsBadSelections",
         {"random-stats", "--selections", "0"},
         "",
         2,
         "varnexa-cli: --selections: Please enter an integer between 1 and 1000000.\n"},
        {"UnknownRecoverUser",
         {"recover", "--user", "7", "-"},
         kData,
         2,
         "varnexa-cli: --user: no user 7 in the input\n"},
        {"RecoverNeedsAUser", {"recover", "-"}, kData, 2, "varnexa-cli: --user is required" + kUsage},
        {"BadSet",
         {"recover", "--user", "2", "--set", "80", "-"},
         kData,
         2,
         "varnexa-cli: --set: must be MAXHOLD,MAXPASS or max_hold=H,max_pass=P (two numbers)" + kUsage},
        {"BadAt",
         {"recover", "--user", "2", "--at", "1,nan", "-"},
         kData,
         2,
         "varnexa-cli: --at: must be PASS,HOLD or hold=H,pass=P (two numbers)" + kUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = f_run(c.args, c.in);
        EXPECT_EQ(run.iCode, c.code);
        EXPECT_EQ(run.sErr, c.err);
        EXPECT_EQ(run.sOut, "");
    }
    const CliRun help = f_run({"--help"});
    EXPECT_EQ(help.iCode, 0);
    EXPECT_NE(help.sOut.find("Exit status: 0 done, 1 input error"), std::string::npos) << help.sOut;
    EXPECT_NE(help.sOut.find("2 usage error, 3 output error"), std::string::npos) << help.sOut;
    EXPECT_EQ(f_run({"--version"}).sOut, std::string("varnexa-cli ") + VARNEXA_VERSION + "\n");
}

TEST(Cli, TextUserIdsAndOptionsAtTheirLimits)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"analyze", "--jobs", "100000", "-"}, "10,1,1,<=0,0,1\r\n2,0.966667,0.78,<=1,2,2\r\n"},
        {{"analyze", "-o", "-", "-"}, "10,1,1,<=0,0,1\r\n2,0.966667,0.78,<=1,2,2\r\n"},
    };
    for (const auto& [args, sRows] : cases) {
        const CliRun run = f_run(args, kData);
        EXPECT_EQ(run.iCode, 0) << run.sErr;
        EXPECT_EQ(run.sOut, kHeader + sRows);
    }
    const CliRun ids =
        f_run({"analyze", "-"}, "id hold pass maxhold maxpass\nA1 5 5 10 10\nB1 5 5 10 10\ns-01 5 5 10 10\n");
    EXPECT_EQ(ids.iCode, 0) << ids.sErr;
    EXPECT_EQ(ids.sOut, kHeader + "A1,1,1,<=0,0,1\r\nB1,1,1,<=0,0,1\r\ns-01,1,1,<=0,0,1\r\n");
}

// A stream whose writes all fail, as standard output on a full disk.
class FullBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(Cli, FailedStandardOutputIsAnOutputError)
{
    FullBuffer buffer;
    std::ostream out(&buffer);
    std::istringstream in(kData);
    std::ostringstream err;
    const std::vector<std::vector<std::string>> cases = {
        {"varnexa-cli", "analyze", "-"},
        {"varnexa-cli", "recover", "--user", "2", "-"},
        {"varnexa-cli", "--version"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1]);
        in.clear();
        in.str(kData);
        out.clear();
        err.str("");
        EXPECT_EQ(f_run_cli(args, {in, out, err, false}), CLI_OUTPUT_ERROR);
        EXPECT_EQ(err.str().substr(0, 41), "varnexa-cli: cannot write standard output");
    }
}

class CliFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("varnexa-cli-files-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string f_write(const std::string& sName, const std::string& sText)
    {
        std::ofstream(dir / sName, std::ios::binary) << sText;
        return (dir / sName).string();
    }

    fs::path dir;
};

TEST_F(CliFiles, OutputNamingAnInputIsRefusedBeforeReading)
{
    const std::string sIn = f_write("in.txt", kData);
    fs::create_symlink(sIn, dir / "link.csv");
    for (const std::string& sOut : {sIn, (dir / "link.csv").string(), (dir / "." / "in.txt").string()}) {
        SCOPED_TRACE(sOut);
        const CliRun run = f_run({"analyze", "-o", sOut, "-", sIn});
        EXPECT_EQ(run.iCode, 2);
        EXPECT_EQ(run.sErr, "varnexa-cli: --output: " + sOut + " is the input file " + sIn + "\n");
        EXPECT_EQ(f_read(sIn), kData);
    }
}

// baseline writes two files: two names of one file (the same path however written, a link to
// the other, not made yet, or the same file by another name) are refused before either is
// written, as an output naming an input is.
TEST_F(CliFiles, TwoOutputsNamingOneFileAreRefused)
{
    f_write("in.txt", kData);
    f_write("old.csv", "older results");
    fs::create_symlink("new.csv", dir / "to-new.csv");
    fs::create_hard_link(dir / "old.csv", dir / "also-old.csv");
    const struct
    {
        const char* sOutput;
        const char* sHistogram;
        bool bRefused;
    } kCases[] = {
        {"new.csv", "new.csv", true},      {"new.csv", "./new.csv", true},      {"new.csv", "to-new.csv", true},
        {"old.csv", "also-old.csv", true}, {"old.csv", "sub/../old.csv", true}, {"new.csv", "bins.csv", false},
    };
    fs::create_directories(dir / "sub");
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.sOutput) + " " + c.sHistogram);
        const fs::path before = fs::current_path();
        fs::current_path(dir);
        const CliRun run = f_run({"baseline", "--sets", "2", "--budgets-per-set", "1", "--seed", "1", "-o", c.sOutput,
                                  "--histogram-csv", c.sHistogram, "in.txt"});
        fs::current_path(before);
        if (c.bRefused) {
            EXPECT_EQ(run.iCode, 2);
            EXPECT_EQ(run.sErr,
                      std::string("varnexa-cli: --histogram-csv: ") + c.sHistogram + " is the --output file "
                          + c.sOutput + " too\n");
            EXPECT_FALSE(fs::exists(dir / "new.csv"));
            EXPECT_EQ(f_read(dir / "old.csv"), "older results");
        } else {
            EXPECT_EQ(run.iCode, 0) << run.sErr;
            EXPECT_TRUE(fs::exists(dir / "new.csv"));
            EXPECT_TRUE(fs::exists(dir / "bins.csv"));
        }
    }
}

// The output is the file the system names, which the input check compares: a linked folder
// followed by "..", or by a relative link, leads from the real folder, never back to the input.
TEST_F(CliFiles, OutputThroughALinkedFolderIsTheFileTheSystemNames)
{
    fs::create_directories(dir / "real" / "deep");
    fs::create_symlink("real/deep", dir / "dl");
    fs::create_symlink("../data.txt", dir / "real" / "deep" / "out.csv");
    const std::string sResults = kHeader + "10,1,1,<=0,0,1\r\n2,0.966667,0.78,<=1,2,2\r\n";
    const struct
    {
        const char* sOutput;
        const char* sInput;
        int iCode;
        std::string sErr;
    } kCases[] = {
        {"dl/../data.txt", "data.txt", 0, ""},
        {"dl/out.csv", "data.txt", 0, ""},
        {"dl/../data.txt", "real/data.txt", 2,
         "varnexa-cli: --output: dl/../data.txt is the input file real/data.txt\n"},
        {"dl/out.csv", "real/data.txt", 2, "varnexa-cli: --output: dl/out.csv is the input file real/data.txt\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.sOutput) + " " + c.sInput);
        f_write("data.txt", kData);
        f_write("real/data.txt", c.iCode == 0 ? "older results" : kData);
        const fs::path before = fs::current_path();
        fs::current_path(dir);
        const CliRun run = f_run({"analyze", "-o", c.sOutput, c.sInput});
        fs::current_path(before);
        EXPECT_EQ(run.iCode, c.iCode);
        EXPECT_EQ(run.sErr, c.sErr);
        EXPECT_EQ(f_read(dir / "data.txt"), kData);
        EXPECT_EQ(f_read(dir / "real" / "data.txt"), c.iCode == 0 ? sResults : kData);
        EXPECT_TRUE(fs::is_symlink(dir / "real" / "deep" / "out.csv"));
    }
}

TEST_F(CliFiles, OutputNamingStandardInputIsRefused)
{
    const std::string sIn = f_write("d.txt", kData);
    // Standard input is that file, as under "< d.txt".
    const int fdSaved = ::dup(STDIN_FILENO);
    const int fdFile = ::open(sIn.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fdSaved, 0);
    ASSERT_GE(fdFile, 0);
    ASSERT_EQ(::dup2(fdFile, STDIN_FILENO), STDIN_FILENO);
    const CliRun run = f_run({"analyze", "-o", sIn, "-"}, kData);
    ::dup2(fdSaved, STDIN_FILENO);
    ::close(fdSaved);
    ::close(fdFile);
    EXPECT_EQ(run.iCode, 2);
    EXPECT_EQ(run.sErr, "varnexa-cli: --output: " + sIn + " is the input file - (standard input)\n");
    EXPECT_EQ(f_read(sIn), kData);
}

// A details folder may be shared: a link planted where a user's file goes is named and left
// alone (with what it points to, there or not yet), and the other users' files are written.
TEST_F(CliFiles, LinksPlantedInTheDetailsFolderAreNotWrittenThrough)
{
    const std::string sIn = f_write("in.txt", "alice 30 70 100 100\nbob 5 5 10 10\ncarol 48 30 60 150\n");
    const std::string sOutside = f_write("outside.txt", "not the details");
    fs::create_directories(dir / "D");
    fs::create_symlink("../outside.txt", dir / "D" / "alice.txt");
    fs::create_symlink("../created.txt", dir / "D" / "bob.txt");
    const CliRun run = f_run({"analyze", "--details", (dir / "D").string(), sIn});
    EXPECT_EQ(run.iCode, 3);
    EXPECT_EQ(run.sErr,
              "varnexa-cli: warning: " + (dir / "D" / "alice.txt").string()
                  + " is a symbolic link and was not written.\nvarnexa-cli: warning: "
                  + (dir / "D" / "bob.txt").string() + " is a symbolic link and was not written.\n");
    EXPECT_EQ(f_read(sOutside), "not the details");
    EXPECT_FALSE(fs::exists(dir / "created.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "D" / "alice.txt"));
    EXPECT_EQ(f_read(dir / "D" / "carol.txt"), "Selection \tE+V Index\r\n1       \t1\r\n");
}

// The folders a run makes inside the details folder (one per axiom, one per file) are made and
// opened without following links: a link planted at one, which would lead the details over the
// input, is refused by name before anything is written through it.
TEST_F(CliFiles, LinksPlantedAtTheRunsOwnFoldersAreRefused)
{
    const struct
    {
        const char* sName;
        std::vector<std::string> vArgs;
        std::vector<std::string> vRealFolders; // made beforehand, inside the details folder
        std::string sLink;                     // the planted link, inside the details folder
        std::string sTarget;
    } kCases[] = {
        {"ModeFolder", {"--mode", "all", "--format", "tidy"}, {}, "sarp", ".."},
        {"FileFolder", {"--by-file"}, {}, "1-study.txt.txt", ".."},
        {"ModeFolderOfAFile",
         {"--by-file", "--mode", "all", "--format", "tidy"},
         {"1-study.txt.txt"},
         "1-study.txt.txt/garp",
         "../.."},
    };
    const std::string sData = "study 30 70 100 100\nstudy 48 30 60 150\n";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sName);
        const fs::path details = dir / c.sName;
        const std::string sIn = f_write("study.txt", sData);
        for (const std::string& sFolder : c.vRealFolders) {
            fs::create_directories(details / sFolder);
        }
        fs::create_directories(details);
        fs::create_symlink(c.sTarget, details / c.sLink);
        std::vector<std::string> vArgs = {"analyze", "--details", details.string()};
        vArgs.insert(vArgs.end(), c.vArgs.begin(), c.vArgs.end());
        vArgs.push_back(sIn);
        const CliRun run = f_run(vArgs);
        EXPECT_EQ(run.iCode, 3);
        EXPECT_NE(run.sErr.find("varnexa-cli: " + (details / c.sLink).string()
                                + " is a symbolic link and was not followed; nothing was written into it\n"),
                  std::string::npos)
            << run.sErr;
        EXPECT_EQ(f_read(sIn), sData);
        EXPECT_TRUE(fs::is_symlink(details / c.sLink));
    }
}

TEST_F(CliFiles, FailedOutputFileIsAnOutputError)
{
    const std::string sIn = f_write("in.txt", kData);
    const std::string sOut = (dir / "no-such-folder" / "out.csv").string();
    const CliRun run = f_run({"analyze", "-o", sOut, sIn});
    EXPECT_EQ(run.iCode, 3);
    EXPECT_EQ(run.sErr, "varnexa-cli: " + sOut + " was not found.\n");
}

TEST_F(CliFiles, SharedUserIdsWarnOrStayApartByFile)
{
    const std::string sA = f_write("a.txt", "2 30 70 100 100\n10 5 5 10 10\n");
    const std::string sB = f_write("b.txt", "2 48 30 60 150\n");
    const CliRun pooled = f_run({"analyze", sA, sB});
    EXPECT_EQ(pooled.iCode, 0);
    EXPECT_EQ(pooled.sOut, kHeader + "10,1,1,<=0,0,1\r\n2,0.966667,0.78,<=1,2,2\r\n");
    EXPECT_EQ(pooled.sErr,
              "varnexa-cli: warning: user 2 occurs in " + sA + ", " + sB
                  + "; its choices are pooled (--by-file keeps the files apart)\n");

    const CliRun apart = f_run({"analyze", "--by-file", sA, sB});
    EXPECT_EQ(apart.iCode, 0) << apart.sErr;
    EXPECT_EQ(apart.sErr, "");
    EXPECT_EQ(apart.sOut,
              "Source," + kHeader + sA + ",10,1,1,<=0,0,1\r\n" + sA + ",2,1,1,<=0,0,1\r\n" + sB + ",2,1,1,<=0,0,1\r\n");
}

TEST_F(CliFiles, ManySharedUserIdsAreCappedInTheWarning)
{
    std::string sText;
    for (int i = 1; i <= 13; ++i) {
        sText += std::to_string(i) + " 5 5 10 10\n";
    }
    const std::string sA = f_write("a.txt", sText);
    const std::string sB = f_write("b.txt", sText);
    const CliRun run = f_run({"analyze", sA, sB});
    EXPECT_EQ(run.iCode, 0);
    EXPECT_EQ(std::count(run.sErr.begin(), run.sErr.end(), '\n'), 11);
    EXPECT_NE(run.sErr.find("varnexa-cli: warning: and 3 more users occur in more than one file\n"), std::string::npos)
        << run.sErr;
}

TEST_F(CliFiles, APipeIsReadOnceAsText)
{
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << kData; });
    const CliRun run = f_run({"analyze", fifo.string()});
    writer.join();
    EXPECT_EQ(run.iCode, 0) << run.sErr;
    EXPECT_EQ(run.sOut, kHeader + "10,1,1,<=0,0,1\r\n2,0.966667,0.78,<=1,2,2\r\n");
}

TEST_F(CliFiles, OneUsersDetailsFailureLeavesTheOthers)
{
    const std::string sLong(250, 'u');
    const std::string sIn = f_write("in.txt", kData + sLong + " 5 5 10 10\n");
    // A folder where user 10's file belongs: that one file cannot be written.
    fs::create_directories(dir / "details" / "10.txt");
    const CliRun run = f_run({"analyze", "--details", (dir / "details").string(), sIn});
    EXPECT_EQ(run.iCode, 3);
    EXPECT_EQ(run.sErr, "varnexa-cli: warning: Access to " + (dir / "details" / "10.txt").string() + " was denied.\n");
    EXPECT_EQ(run.sOut, kHeader + "10,1,1,<=0,0,1\r\n2,0.966667,0.78,<=1,2,2\r\n" + sLong + ",1,1,<=0,0,1\r\n");
    EXPECT_EQ(f_read(dir / "details" / "2.txt").substr(0, 32), "Strongly  connected component 1:");
    EXPECT_EQ(f_read(dir / "details" / (sLong + ".txt")), "Selection \tE+V Index\r\n1       \t1\r\n");
}

// --max-memory as a number of gigabytes between what users of n and n + 1 choices need.
std::string f_budget_between(size_t n, AnalyzerMode iMode, bool bDetails)
{
    const double d = (static_cast<double>(f_user_peak_bytes(n, iMode, bDetails))
                      + static_cast<double>(f_user_peak_bytes(n + 1, iMode, bDetails)))
        / 2e9;
    char s[64];
    std::snprintf(s, sizeof s, "%.12f", d);
    return s;
}

TEST(CliMemory, AUserBeyondTheBudgetIsNamedAndTheOthersAnalysed)
{
    // a has 100 choices, b 101, c one; the budget lies between what 100 and 101 need.
    std::string sIn = "c 30 70 100 100\n";
    for (int k = 0; k < 101; ++k) {
        const std::string sRow = std::to_string(k % 50) + " 10 100 " + std::to_string(100 + k) + "\n";
        sIn += (k < 100 ? "a " + sRow : "") + "b " + sRow;
    }
    for (const bool bDetails : {false, true}) {
        SCOPED_TRACE(bDetails ? "details" : "no details");
        const std::string sBudget = f_budget_between(100, AnalyzerMode::Sarp, bDetails);
        const fs::path dir = fs::path(::testing::TempDir()) / "varnexa-memory-details";
        fs::remove_all(dir);
        std::vector<std::string> args{"analyze", "--jobs", "2", "--max-memory", sBudget};
        if (bDetails) {
            args.insert(args.end(), {"--details", dir.string()});
        }
        args.push_back("-");
        const CliRun run = f_run(args, sIn);
        EXPECT_EQ(run.iCode, 1);
        const std::string sNeed = f_format_gigabytes(f_user_peak_bytes(101, AnalyzerMode::Sarp, bDetails));
        const std::string sLimit = f_format_gigabytes(static_cast<uint64_t>(std::stod(sBudget) * 1e9));
        EXPECT_EQ(run.sErr,
                  "varnexa-cli: user b: 101 choices need about " + sNeed + "; the limit is " + sLimit
                      + ": raise --max-memory or split the user\n");
        ASSERT_EQ(run.sOut.rfind(kHeader + "a,", 0), 0U) << run.sOut;
        EXPECT_NE(run.sOut.find("\r\nc,1,1,<=0,0,1\r\n"), std::string::npos) << run.sOut;
        EXPECT_EQ(run.sOut.find("\r\nb,"), std::string::npos) << run.sOut;
        EXPECT_EQ(fs::exists(dir / "a.txt"), bDetails);
        EXPECT_FALSE(fs::exists(dir / "b.txt"));
        fs::remove_all(dir);
    }
}

// A shard that left a user out says how many on its shard line, and merge refuses it: the whole
// run would otherwise lack the user without a word.
TEST(CliMemory, AShardWithAUserLeftOutIsNotMerged)
{
    std::string sIn = "c 30 70 100 100\n";
    for (int k = 0; k < 101; ++k) {
        sIn += "b " + std::to_string(k % 50) + " 10 100 " + std::to_string(100 + k) + "\n";
    }
    const fs::path shard = fs::path(::testing::TempDir()) / "varnexa-refused-shard.csv";
    const CliRun run = f_run({"analyze", "--shard", "1/1", "--max-memory",
                              f_budget_between(100, AnalyzerMode::Sarp, false), "-o", shard.string(), "-"},
                             sIn);
    EXPECT_EQ(run.iCode, 1);
    const std::string sShard = f_read(shard);
    EXPECT_NE(
        sShard.find("\r\nc,1,1,<=0,0,1\r\n# varnexa-cli shard 1/1 mode=sarp confidence=0 format=results rows=1 input="),
        std::string::npos)
        << sShard;
    EXPECT_EQ(sShard.substr(sShard.size() - 12), " refused=1\r\n");
    const CliRun merged = f_run({"merge", shard.string()});
    EXPECT_EQ(merged.iCode, 1);
    EXPECT_EQ(merged.sErr,
              "varnexa-cli: " + shard.string()
                  + ": its run left out 1 user (named in that run's messages); the merged results would "
                    "lack them\n");
    EXPECT_EQ(merged.sOut, "");
    fs::remove(shard);
}

// The extra measures' memory counts: a user that fits the budget alone is refused when exact V or
// the money pump would take it past it. Copies of two crossing bundles, the deepest search.
TEST(CliMemory, TheExtraMeasuresCountInTheBudget)
{
    constexpr size_t n = 600;
    std::string sIn;
    for (size_t k = 0; k < n; ++k) {
        sIn += k % 2 == 0 ? "u 8 4 10 20\n" : "u 4 8 20 10\n";
    }
    char sBudget[64];
    std::snprintf(sBudget, sizeof sBudget, "%.12f",
                  static_cast<double>(f_user_peak_bytes(n, AnalyzerMode::Sarp, false) + 1000) / 1e9);
    const std::string sLimit = f_format_gigabytes(static_cast<uint64_t>(std::stod(sBudget) * 1e9));
    struct Case
    {
        const char* sMeasures;
        Measures measures; // what the refusal counts; empty: the user fits
    };
    const Case cases[] = {{"cycle", {}},
                          {"v", kResultsMeasures.f_with(Measure::ExactV)},
                          {"mpi", kResultsMeasures.f_with(Measure::MoneyPump)},
                          {"ccei", kResultsMeasures.f_with(Measure::Ccei)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sMeasures);
        const CliRun run = f_run({"analyze", "--format", "tidy", "--measures", c.sMeasures, "--v-budget", "0.01",
                                  "--max-memory", sBudget, "-"},
                                 sIn);
        if (c.measures == Measures{}) {
            EXPECT_EQ(run.iCode, 0) << run.sErr;
            EXPECT_EQ(run.sErr, "");
            continue;
        }
        EXPECT_EQ(run.iCode, 1);
        const std::string sNeed = f_format_gigabytes(f_user_peak_bytes(n, 0, AnalyzerMode::Sarp, c.measures));
        EXPECT_EQ(run.sErr,
                  "varnexa-cli: user u: 600 choices need about " + sNeed + "; the limit is " + sLimit
                      + ": raise --max-memory or split the user\n");
        EXPECT_EQ(run.sOut.find("\nu,"), std::string::npos) << run.sOut;
    }
}

TEST(CliMemory, OneUserOfOneRowRepeatedIsRefusedFromText)
{
    // 150,000 copies of one row, about 1.5 MB of text, then a second user.
    std::string sIn;
    for (int k = 0; k < 150000; ++k) {
        sIn += "1 40 60 100 100\n";
    }
    sIn += "2 40 60 100 100\n";
    for (const char* pMode : {"sarp", "all"}) {
        SCOPED_TRACE(pMode);
        const CliRun run = f_run({"analyze", "--mode", pMode, "--format", "tidy", "--max-memory", "4", "-"}, sIn);
        EXPECT_EQ(run.iCode, 1);
        const std::string sStart = "varnexa-cli: user 1: 150000 choices need about ";
        const std::string sEnd = " GB; the limit is 4 GB: raise --max-memory or split the user\n";
        EXPECT_EQ(run.sErr.rfind(sStart, 0), 0U) << run.sErr;
        EXPECT_EQ(run.sErr.find(sEnd), run.sErr.find('\n') + 1 - sEnd.size()) << run.sErr;
        EXPECT_NE(run.sOut.find("\n2,sarp,0,1,1,0,0,1\n"), std::string::npos) << run.sOut;
        EXPECT_EQ(run.sOut.find("\n1,"), std::string::npos) << run.sOut;
        // Once per axiom tested.
        const auto iLines = std::count(run.sErr.begin(), run.sErr.end(), '\n');
        EXPECT_EQ(iLines, std::string(pMode) == "all" ? 3 : 1) << run.sErr;
    }
}

TEST(CliMemory, RecoverRefusesAUserBeyondTheBudget)
{
    std::string sIn = "c 30 70 100 100\nc 48 30 60 150\n";
    for (int k = 0; k < 100; ++k) {
        sIn += "b " + std::to_string(k % 50) + " 10 100 " + std::to_string(100 + k) + "\n";
    }
    // The model's analyses take the user's choices and one more.
    const std::string sBudget = f_budget_between(100, AnalyzerMode::Garp, false);
    const CliRun refused = f_run({"recover", "--user", "b", "--mode", "garp", "--max-memory", sBudget, "-"}, sIn);
    EXPECT_EQ(refused.iCode, 1);
    EXPECT_EQ(refused.sOut, "");
    EXPECT_EQ(refused.sErr.rfind("varnexa-cli: user b: 100 choices need about ", 0), 0U) << refused.sErr;
    EXPECT_NE(refused.sErr.find(": raise --max-memory or split the user\n"), std::string::npos) << refused.sErr;
    const CliRun small = f_run({"recover", "--user", "c", "--mode", "garp", "--max-memory", sBudget, "-"}, sIn);
    EXPECT_EQ(small.iCode, 0) << small.sErr;
    EXPECT_EQ(small.sOut.rfind("{\"user\": \"c\", \"mode\": \"garp\", \"confidence\": 0, \"baselineViolations\": 2", 0),
              0U)
        << small.sOut;
    // Allowed more, the same user is examined.
    const CliRun allowed = f_run({"recover", "--user", "b", "--max-memory", "1", "--at", "40,40", "-"}, sIn);
    EXPECT_EQ(allowed.iCode, 0) << allowed.sErr;
    EXPECT_NE(allowed.sOut.find("\"test\": [40, 40]"), std::string::npos) << allowed.sOut;
}

TEST(CliMemory, MaxMemoryMustBeAPositiveNumber)
{
    for (const char* pCommand : {"analyze", "recover"}) {
        for (const char* pValue : {"0", "-1", "abc", "inf", "nan", "1e400"}) {
            SCOPED_TRACE(std::string(pCommand) + " " + pValue);
            std::vector<std::string> args{pCommand, "--max-memory", pValue};
            if (std::string(pCommand) == "recover") {
                args.insert(args.end(), {"--user", "c"});
            }
            args.push_back("-");
            const CliRun run = f_run(args, kData);
            EXPECT_EQ(run.iCode, 2);
            EXPECT_NE(run.sErr.find("--max-memory: must be a number of gigabytes above 0"), std::string::npos)
                << run.sErr;
        }
    }
}

TEST(CliRecover, NamedPairsInAnyOrderAreThePositionalOnes)
{
    const CliRun positional = f_run({"recover", "--user", "2", "--set", "80,60", "--at", "30,40", "-"}, kData);
    ASSERT_EQ(positional.iCode, 0) << positional.sErr;
    for (const auto& [sSet, sAt] : {std::pair{"max_hold=80,max_pass=60", "hold=40,pass=30"},
                                    std::pair{"max_pass=60,max_hold=80", "pass=30,hold=40"}}) {
        SCOPED_TRACE(std::string(sSet) + " " + sAt);
        const CliRun named = f_run({"recover", "--user", "2", "--set", sSet, "--at", sAt, "-"}, kData);
        EXPECT_EQ(named.iCode, 0) << named.sErr;
        EXPECT_EQ(named.sOut, positional.sOut);
    }
    // The positional order still counts: the swapped numbers are another set and another bundle.
    EXPECT_NE(f_run({"recover", "--user", "2", "--set", "60,80", "--at", "40,30", "-"}, kData).sOut, positional.sOut);
}

TEST(CliRecover, PrintsTheModelsJson)
{
    const CliRun run = f_run({"recover", "--user", "2", "--set", "80,80", "--at", "40,40", "-"}, kData);
    EXPECT_EQ(run.iCode, 0) << run.sErr;
    EXPECT_EQ(run.sOut,
              R"({"user": "2", "mode": "sarp", "confidence": 0, "baselineViolations": 2, "test": [40, 40], )"
              R"("regions": [{"kind": "preferred", "points": [[100, 100], [30, 100], [30, 48], [40, 40], [70, 30], )"
              R"([100, 30]]}, {"kind": "worse", "points": [[40, 40], [90, 0], [0, 0], [0, 53.33333333333333]]}], )"
              R"("sets": [{"maxHold": 80, "maxPass": 80, "vertices": [{"x": 0, "y": 80, "consistent": false}, )"
              R"({"x": 33.333333333333336, "y": 46.666666666666664, "consistent": false}, {"x": 80, "y": 0}]}]})"
              "\n");
    const CliRun warp = f_run({"recover", "--user", "10", "--mode", "WARP", "-"}, kData);
    EXPECT_EQ(warp.iCode, 0) << warp.sErr;
    EXPECT_EQ(warp.sOut.substr(0, 71), R"({"user": "10", "mode": "warp", "confidence": 0, "baselineViolations": 0)");
}

TEST(CliRandomStats, SameBytesOnOneAndFourThreads)
{
    auto f_without_elapsed = [](std::string s) {
        const size_t at = s.find("Elapsed time: ");
        if (at != std::string::npos) {
            s.erase(at, s.find('\n', at) - at);
        }
        return s;
    };
    const std::vector<std::string> base = {"random-stats", "--seed",       "11", "--rounds",
                                           "40",           "--selections", "8",  "--calc-ev"};
    std::vector<std::string> one = base, four = base;
    one.insert(one.end(), {"--jobs", "1"});
    four.insert(four.end(), {"--jobs", "4"});
    const CliRun runOne = f_run(one);
    const CliRun runFour = f_run(four);
    ASSERT_EQ(runOne.iCode, 0) << runOne.sErr;
    ASSERT_EQ(runFour.iCode, 0) << runFour.sErr;
    EXPECT_EQ(runOne.sOut.substr(0, 20), "Seed: 11\nRounds: 40\n");
    EXPECT_EQ(f_without_elapsed(runOne.sOut), f_without_elapsed(runFour.sOut));
}

TEST(Cli, WritesOutputAndDetailsFiles)
{
    const fs::path dir = fs::temp_directory_path() / ("varnexa-cli-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path input = dir / "in.txt";
    std::ofstream(input) << kData;
    const CliRun run = f_run(
        {"analyze", "--output", (dir / "out.csv").string(), "--details", (dir / "details").string(), input.string()});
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
        {"17", "17.txt"},
        {"1.5", "1.5.txt"},
        {"1e+06", "1e%2B06.txt"},
        {"../x", "%2E.%2Fx.txt"},
        {"a/b", "a%2Fb.txt"},
        {"a%2Fb", "a%252Fb.txt"},
        {"", ".txt"},
    };
    for (const auto& [id, name] : cases) {
        EXPECT_EQ(f_details_file_name(id), name);
    }
}

const std::string kTidyHeader = "user_id,mode,confidence,e,ev,estimated_v,violations,data_size\n";

TEST(CliTidy, OneRowPerUserAndModeWithNumbersInFull)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"Sarp",
         {"analyze", "--format", "tidy", "-"},
         kTidyHeader + "10,sarp,0,1,1,0,0,1\n2,sarp,0,0.9666666666666667,0.78,1,2,2\n"},
        {"WarpIsNA",
         {"analyze", "--format", "TIDY", "--mode", "warp", "--confidence", "0.5", "-"},
         kTidyHeader + "10,warp,0.5,1,,0,0,1\n2,warp,0.5,0.9666666666666667,,1,2,2\n"},
        {"AllModes",
         {"analyze", "--format", "tidy", "--mode", "all", "-j", "2", "-"},
         kTidyHeader
             + "10,sarp,0,1,1,0,0,1\n10,garp,0,1,1,0,0,1\n10,warp,0,1,,0,0,1\n"
               "2,sarp,0,0.9666666666666667,0.78,1,2,2\n2,garp,0,0.9666666666666667,0.78,1,2,2\n"
               "2,warp,0,0.9666666666666667,,1,2,2\n"},
        {"Shard",
         {"analyze", "--format", "tidy", "--shard", "2/2", "-"},
         kTidyHeader + "2,sarp,0,0.9666666666666667,0.78,1,2,2\n"
             + "# varnexa-cli shard 2/2 mode=sarp confidence=0 format=tidy rows=1 input=82a7b50d341e4ea3\n"},
        {"EmptyShard",
         {"analyze", "--shard", "3/3", "-"},
         kHeader + "# varnexa-cli shard 3/3 mode=sarp confidence=0 format=results rows=0 input=82a7b50d341e4ea3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = f_run(c.args, kData);
        EXPECT_EQ(run.iCode, 0) << run.sErr;
        EXPECT_EQ(run.sOut, c.out);
    }
}

TEST_F(CliFiles, TidyByFileLeadsWithTheSourceAndQuotesIt)
{
    const std::string sA = f_write("a,1.txt", "2 30 70 100 100\n");
    const CliRun run = f_run({"analyze", "--by-file", "--format", "tidy", "--mode", "all", sA});
    EXPECT_EQ(run.iCode, 0) << run.sErr;
    const std::string sLead = "\"" + sA + "\",2,";
    EXPECT_EQ(run.sOut,
              "source," + kTidyHeader + sLead + "sarp,0,1,1,0,0,1\n" + sLead + "garp,0,1,1,0,0,1\n" + sLead
                  + "warp,0,1,,0,0,1\n");
}

TEST_F(CliFiles, WorkbookOutputHoldsTheTidyTable)
{
    const std::string sIn = f_write("in.txt", kData);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"analyze", "-o", (dir / "r.XLSX").string(), "--mode", "all", sIn}, (dir / "r.XLSX").string()},
        {{"analyze", "--format", "xlsx", "-o", (dir / "r.bin").string(), sIn}, (dir / "r.bin").string()},
    };
    for (const auto& [args, sPath] : cases) {
        SCOPED_TRACE(sPath);
        const CliRun run = f_run(args);
        ASSERT_EQ(run.iCode, 0) << run.sErr;
        FileCellSource source;
        ASSERT_EQ(source.f_detect(sPath), WorkbookFormat::Xlsx);
        source.f_open_workbook(sPath);
        EXPECT_EQ(source.f_cell_text('A', 1), "user_id");
        EXPECT_EQ(source.f_cell_text('E', 1), "ev");
        EXPECT_EQ(source.f_cell_text('A', 2), "10");
        EXPECT_EQ(source.f_cell_text('B', 2), "sarp");
        const bool bAll = args[4] == "all";
        const int iUser2 = bAll ? 5 : 3;                                 // user 2's first row
        EXPECT_EQ(source.f_cell_text('D', iUser2), "0.966666666666667"); // a number, shown with 15 digits
        EXPECT_EQ(source.f_cell_text('E', iUser2), "0.78");
        if (bAll) {
            EXPECT_EQ(source.f_cell_text('B', 7), "warp");
            EXPECT_EQ(source.f_cell_text('E', 7), "") << "no E+V under WARP";
        }
    }
    // To standard output too, as bytes.
    const CliRun toOut = f_run({"analyze", "--format", "xlsx", sIn});
    EXPECT_EQ(toOut.iCode, 0) << toOut.sErr;
    EXPECT_EQ(toOut.sOut.substr(0, 4), std::string("PK\x03\x04", 4));
    const CliRun failed = f_run({"analyze", "-o", (dir / "none" / "r.xlsx").string(), sIn});
    EXPECT_EQ(failed.iCode, 3);
    EXPECT_EQ(failed.sErr, "varnexa-cli: " + (dir / "none" / "r.xlsx").string() + " was not found.\n");
}

TEST_F(CliFiles, MergedShardsEqualOneWholeRun)
{
    const std::string sData = VARNEXA_DATA_DIR "/dictator.txt";
    const std::vector<std::vector<std::string>> formats = {{}, {"--format", "tidy", "--mode", "all"}};
    std::mt19937 rng(7);
    for (const auto& vFormat : formats) {
        for (const int iN : {1, 3, 7}) {
            SCOPED_TRACE(std::to_string(iN) + (vFormat.empty() ? " results" : " tidy"));
            std::vector<std::string> whole = {"analyze", sData};
            whole.insert(whole.end(), vFormat.begin(), vFormat.end());
            const CliRun run = f_run(whole);
            ASSERT_EQ(run.iCode, 0) << run.sErr;
            std::vector<std::string> merge = {"merge", "-o", (dir / "merged.csv").string()};
            for (int k = 1; k <= iN; ++k) {
                const std::string sShard = (dir / ("shard-" + std::to_string(k) + ".csv")).string();
                std::vector<std::string> part = whole;
                part.insert(part.end(), {"--shard", std::to_string(k) + "/" + std::to_string(iN), "-o", sShard});
                ASSERT_EQ(f_run(part).iCode, 0);
                merge.push_back(sShard);
            }
            std::shuffle(merge.begin() + 3, merge.end(), rng); // any order, as a shell glob gives them
            const CliRun merged = f_run(merge);
            ASSERT_EQ(merged.iCode, 0) << merged.sErr;
            EXPECT_EQ(f_read(dir / "merged.csv"), run.sOut);
        }
    }
    // Shards of different formats are refused, naming the odd one.
    const std::string sTidy = f_write("tidy.csv", kTidyHeader + "1,sarp,0,1,1,0,0,1\n" + f_shard_end("1/1", 1, "tidy"));
    const std::string sResults = f_write("results.csv", kHeader + "2,1,1,<=0,0,1\r\n" + f_shard_end("1/1", 1));
    const CliRun mixed = f_run({"merge", sResults, sTidy});
    EXPECT_EQ(mixed.iCode, 1);
    EXPECT_EQ(mixed.sErr, "varnexa-cli: " + sTidy + ": its header differs from that of " + sResults + "\n");
    const CliRun twice = f_run({"merge", sTidy, sTidy});
    EXPECT_EQ(twice.iCode, 1);
    EXPECT_EQ(twice.sErr, "varnexa-cli: " + sTidy + ": shard 1/1 is " + sTidy + " too\n");
    // Quoted ids keep their place and their bytes.
    const std::string sQuoted =
        f_write("q.csv", kTidyHeader + "\"a,\"\"b\"\"\",sarp,0,1,1,0,0,1\n" + f_shard_end("2/2", 1, "tidy"));
    const std::string sPlain =
        f_write("p.csv", kTidyHeader + "a,garp,0,1,1,0,0,1\nb,sarp,0,1,1,0,0,1\n" + f_shard_end("1/2", 2, "tidy"));
    const CliRun quoted = f_run({"merge", sPlain, sQuoted});
    EXPECT_EQ(quoted.iCode, 0) << quoted.sErr;
    EXPECT_EQ(quoted.sOut, kTidyHeader + "a,garp,0,1,1,0,0,1\n\"a,\"\"b\"\"\",sarp,0,1,1,0,0,1\nb,sarp,0,1,1,0,0,1\n");
}

TEST_F(CliFiles, MergeRefusesAShardMissingForeignOrNotAShard)
{
    const std::string sData = VARNEXA_DATA_DIR "/dictator.txt";
    const std::string sOther = f_write("other.txt", kData);
    auto f_shard = [&](const std::string& sName, std::vector<std::string> args) {
        const std::string sPath = (dir / sName).string();
        args.insert(args.begin(), "analyze");
        args.insert(args.end(), {"-o", sPath});
        EXPECT_EQ(f_run(args).iCode, 0) << sName;
        return sPath;
    };
    const std::string s1 = f_shard("s1.csv", {"--shard", "1/3", sData});
    const std::string s2 = f_shard("s2.csv", {"--shard", "2/3", sData});
    const std::string s3 = f_shard("s3.csv", {"--shard", "3/3", sData});
    const std::string sGarp = f_shard("garp.csv", {"--shard", "2/3", "--mode", "garp", sData});
    const std::string sNear = f_shard("near.csv", {"--shard", "2/3", "--confidence", "0.5", sData});
    const std::string sTidy = f_shard("tidy.csv", {"--shard", "2/3", "--format", "tidy", sData});
    const std::string sInput = f_shard("input.csv", {"--shard", "2/3", sOther});
    const std::string sFour = f_shard("four.csv", {"--shard", "2/4", sData});
    const std::string sWhole = f_shard("whole.csv", {sData});
    // A shard that lost a line, or gained one after its end.
    std::string sText = f_read(s2);
    const size_t iSecond = sText.find('\n') + 1;
    const std::string sLost =
        f_write("lost.csv", sText.substr(0, iSecond) + sText.substr(sText.find('\n', iSecond) + 1));
    const std::string sAfter = f_write("after.csv", sText + "1,1,1,<=0,0,1\r\n");
    const std::string sBinary = f_write("binary.csv", kHeader + "1,1,1,<=0,0,1\r\n2,1,1,<=0,\x01,1\r\n");
    const std::string sNul = f_write("nul.csv", kHeader + std::string("1,1\0,1,<=0,0,1\r\n", 16));
    const std::string sGarbage = f_write("garbage.csv", kHeader + "1,1,1,<=0,0,1\r\nhello world\r\n");
    const std::string sFields = f_write("fields.csv", kHeader + "1,1,1,0,0,1\r\n");
    const std::string sTooLong = f_write("long.csv", kHeader + std::string(5 << 20, 'x'));
    const std::string sBig = f_write("big.bin", std::string(3 << 20, 'x'));
    struct Case
    {
        const char* sName;
        std::vector<std::string> vFiles;
        std::string sErr;
    };
    const std::string kNot = " (not the results of varnexa-cli analyze)\n";
    const std::vector<Case> vCases = {
        {"Missing", {s3, s1}, "shard 2/3 is missing\n"},
        {"Twice", {s1, s2, s2, s3}, s2 + ": shard 2/3 is " + s2 + " too\n"},
        {"Mode", {s1, sGarp, s3}, sGarp + ": a shard of another run than " + s1 + " (mode garp, not sarp)\n"},
        {"Confidence", {s1, sNear, s3}, sNear + ": a shard of another run than " + s1 + " (confidence 0.5, not 0)\n"},
        {"Format", {s1, sTidy, s3}, sTidy + ": its header differs from that of " + s1 + "\n"},
        {"Input", {s1, sInput, s3}, sInput + ": a shard of another run than " + s1 + " (another input)\n"},
        {"Count", {s1, sFour, s3}, sFour + ": a shard of another run than " + s1 + " (of 4 shards, not 3)\n"},
        {"WholeRun", {sWhole}, sWhole + ": no shard line at its end (not written by analyze --shard, or cut short)\n"},
        {"LostALine", {s1, sLost, s3}, sLost + ": holds 91 rows, its shard line 92 (was it cut short?)\n"},
        {"LineAfterTheEnd", {s1, sAfter, s3}, sAfter + ":95: a line after the shard line\n"},
        {"Binary", {sBinary}, sBinary + ":3: binary bytes" + kNot},
        {"Nul", {sNul}, sNul + ":2: binary bytes" + kNot},
        {"GarbageLine", {sGarbage}, sGarbage + ":3: not a line of the results of varnexa-cli analyze\n"},
        {"FieldNotANumber", {sFields}, sFields + ":2: not a line of the results of varnexa-cli analyze\n"},
        {"LineTooLong", {sTooLong}, sTooLong + ":2: a line too long for the results of varnexa-cli analyze\n"},
        {"BigGarbage", {sBig}, sBig + ": not the results of varnexa-cli analyze\n"},
        {"Zeros", {"/dev/zero"}, "/dev/zero: not the results of varnexa-cli analyze\n"},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        std::vector<std::string> args = {"merge"};
        args.insert(args.end(), c.vFiles.begin(), c.vFiles.end());
        const CliRun run = f_run(args);
        EXPECT_EQ(run.iCode, 1);
        EXPECT_EQ(run.sErr, "varnexa-cli: " + c.sErr);
        EXPECT_EQ(run.sOut, "");
    }
    // The full set, in any order, is the whole run.
    EXPECT_EQ(f_run({"merge", s2, s3, s1}).sOut, f_read(sWhole));
}

TEST(Cli, OptionRulesAreOneForEveryCommand)
{
    struct Case
    {
        const char* sName;
        std::vector<std::string> args;
        std::string sErr; // after "varnexa-cli: "
    };
    const std::string kUsage = "\nRun with --help for more information.\n";
    const std::vector<Case> vCases = {
        {"RoundsNegative", {"random-stats", "--rounds=-5"}, "--rounds: must be at least 1" + kUsage},
        {"RoundsNegativeApart", {"random-stats", "--rounds", "-5"}, "--rounds: must be at least 1" + kUsage},
        {"RoundsPastItsType",
         {"random-stats", "--rounds", "18446744073709551616"},
         "--rounds: must be at most 18446744073709551615" + kUsage},
        {"SeedNegative", {"random-stats", "--seed", "-1"}, "--seed: must not be negative" + kUsage},
        {"SeedText", {"random-stats", "--seed", "7x"}, "--seed: must be a whole number" + kUsage},
        {"JobsNegative", {"random-stats", "--jobs", "-1"}, "--jobs: must be at least 1" + kUsage},
        {"AnalyzeJobsNegative", {"analyze", "--jobs", "-4", "-"}, "--jobs: must be at least 1" + kUsage},
        {"AnalyzeJobsPastItsType",
         {"analyze", "--jobs", "4294967296", "-"},
         "--jobs: must be at most 4294967295" + kUsage},
        {"RandomStatsInfiniteConfidence",
         {"random-stats", "--confidence", "1e400"},
         "--confidence: must be a finite number\n"},
        {"RandomStatsNegativeConfidence",
         {"random-stats", "--confidence", "-1"},
         "--confidence: must not be negative\n"},
        {"AnalyzeInfiniteConfidence",
         {"analyze", "--confidence", "1e400", "-"},
         "--confidence: must be a finite number" + kUsage},
        {"AnalyzeNegativeConfidence",
         {"analyze", "--confidence", "-0.5", "-"},
         "--confidence: must not be negative" + kUsage},
        {"RecoverNegativeConfidence",
         {"recover", "--user", "2", "--confidence", "-1", "-"},
         "--confidence: must not be negative" + kUsage},
        {"RecoverNegativeLimit",
         {"recover", "--user", "2", "--set", "-5,10", "-"},
         "--set: limits must be above 0" + kUsage},
        {"RecoverZeroLimit",
         {"recover", "--user", "2", "--set", "80,0", "-"},
         "--set: limits must be above 0" + kUsage},
        {"RecoverInfiniteLimit",
         {"recover", "--user", "2", "--set", "1e400,10", "-"},
         "--set: must be MAXHOLD,MAXPASS or max_hold=H,max_pass=P (two numbers)" + kUsage},
        {"AnalyzeVBudgetZero",
         {"analyze", "--v-budget", "0", "-"},
         "--v-budget: must be a number of seconds above 0" + kUsage},
        {"AnalyzeEmptyOutput", {"analyze", "-o", "", "-"}, "--output: must not be empty" + kUsage},
        {"AnalyzeEmptyDetails", {"analyze", "--details", "", "-"}, "--details: must not be empty" + kUsage},
        {"MergeEmptyOutput", {"merge", "-o", "", "-"}, "--output: must not be empty" + kUsage},
        {"RandomStatsEmptyHistogram",
         {"random-stats", "--histogram-csv", ""},
         "--histogram-csv: must not be empty" + kUsage},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        const CliRun run = f_run(c.args, kData);
        EXPECT_EQ(run.iCode, 2);
        EXPECT_EQ(run.sErr, "varnexa-cli: " + c.sErr);
        EXPECT_EQ(run.sOut, "");
    }
    // -0 is 0, wherever a number is given.
    EXPECT_EQ(f_run({"recover", "--user", "2", "--at", "-0,-0", "-"}, kData).sOut,
              f_run({"recover", "--user", "2", "--at", "0,0", "-"}, kData).sOut);
    EXPECT_EQ(f_run({"analyze", "--format", "tidy", "--confidence", "-0", "-"}, kData).sOut,
              f_run({"analyze", "--format", "tidy", "--confidence", "0", "-"}, kData).sOut);
}

TEST(CliRandomStats, TheRhoBoundTheMessageOffersIsAccepted)
{
    const CliRun run = f_run({"random-stats", "--rho", "1.79769313486232e+308", "--seed", "1", "--rounds", "1",
                              "--selections", "1", "--jobs", "1"});
    EXPECT_EQ(run.sErr.find("Please enter"), std::string::npos) << run.sErr;
    EXPECT_NE(run.sOut.find("Seed: 1\n"), std::string::npos) << run.sOut;
}

TEST(CliHelp, ShowsChoicesOnceAnExampleAndTheExitStatus)
{
    for (const std::string sCommand : {"analyze", "recover", "random-stats", "power", "baseline", "compare", "merge"}) {
        SCOPED_TRACE(sCommand);
        const CliRun help = f_run({sCommand, "--help"});
        EXPECT_EQ(help.iCode, 0);
        EXPECT_NE(help.sOut.find("Example:\n  varnexa-cli " + sCommand + " "), std::string::npos) << help.sOut;
        EXPECT_NE(help.sOut.find("Exit status: 0 done"), std::string::npos) << help.sOut;
        EXPECT_EQ(help.sOut.find("{sarp"), std::string::npos) << help.sOut;
        EXPECT_EQ(help.sOut.find("TEXT"), std::string::npos) << help.sOut;
        if (sCommand != "merge") {
            EXPECT_NE(help.sOut.find("--mode sarp|garp|warp"), std::string::npos) << help.sOut;
        }
        if (sCommand == "analyze" || sCommand == "recover") {
            EXPECT_NE(help.sOut.find("Text matrix (five columns"), std::string::npos) << help.sOut;
            EXPECT_NE(help.sOut.find("or workbook"), std::string::npos) << help.sOut;
        }
    }
}

// The hand-written manual page names every option that --help shows.
TEST(CliHelp, ManualPageNamesEveryOption)
{
    const std::string sPage = testing::f_read_file(VARNEXA_DATA_DIR "/../../../res/varnexa-cli.1");
    ASSERT_FALSE(sPage.empty());
    for (const std::string sCommand :
         {"analyze", "recover", "random-stats", "power", "baseline", "compare", "merge", "utility"}) {
        EXPECT_NE(sPage.find(".SS " + sCommand), std::string::npos) << sCommand;
        const std::string sHelp = f_run({sCommand, "--help"}).sOut;
        for (size_t at = sHelp.find("--"); at != std::string::npos; at = sHelp.find("--", at + 2)) {
            size_t end = at + 2;
            while (end < sHelp.size() && (std::isalnum(static_cast<unsigned char>(sHelp[end])) || sHelp[end] == '-')) {
                ++end;
            }
            std::string sOption = sHelp.substr(at, end - at);
            if (sOption == "--" || sOption == "--help") {
                continue;
            }
            // roff writes a hyphen of an option as \-.
            std::string sRoff;
            for (char c : sOption) {
                sRoff += c == '-' ? std::string("\\-") : std::string(1, c);
            }
            EXPECT_NE(sPage.find(sRoff), std::string::npos) << sCommand << " " << sOption;
        }
    }
}

// The manual's ranges are the option rules' own: each rule's option with its range, as the table
// of core/OptionRules states them, so the page cannot drift from what the tool and the packages check.
TEST(CliHelp, ManualPageStatesEveryOptionRule)
{
    const std::string sPage = testing::f_read_file(VARNEXA_DATA_DIR "/../../../res/varnexa-cli.1");
    auto f_roff = [](std::string_view s) {
        std::string sRoff;
        for (char c : s) {
            sRoff += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        return sRoff;
    };
    for (const OptionRule& rule : kOptionRules) {
        const std::string sLine = "\\fB\\-\\-" + f_roff(rule.sName) + "\\fR: " + f_roff(rule.sRange) + "\n";
        EXPECT_NE(sPage.find(sLine), std::string::npos) << sLine;
    }
}

// The budget data fifteen times over (more than one piece of a stream), each copy's ids apart,
// read from a file, through a pipe and from standard input: the same bytes out, and the same
// error with its line when the last line is cut short.
TEST_F(CliFiles, APipeAndStandardInputGiveWhatTheFileGives)
{
    const std::string sDictator = testing::f_read_file(VARNEXA_DATA_DIR "/dictator.txt");
    std::string sText;
    for (int k = 1; k <= 15; ++k) {
        std::istringstream lines(sDictator);
        for (std::string sLine; std::getline(lines, sLine);) {
            sText += std::to_string(k) + "00" + sLine + "\n";
        }
    }
    ASSERT_GT(sText.size(), kStreamPieceBytes);
    const std::string sLines = std::to_string(std::count(sText.begin(), sText.end(), '\n') + 1);
    for (const std::string& sIn : {sText, sText + "7 1 2 3\n"}) {
        const std::string sFile = f_write("in.txt", sIn);
        const CliRun file = f_run({"analyze", sFile});
        EXPECT_EQ(file.iCode, sIn.size() == sText.size() ? 0 : 1);
        const fs::path fifo = dir / "pipe";
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << sIn; });
        const CliRun pipe = f_run({"analyze", fifo.string()});
        writer.join();
        const CliRun in = f_run({"analyze", "-"}, sIn);
        EXPECT_EQ(pipe.iCode, file.iCode);
        EXPECT_EQ(in.iCode, file.iCode);
        EXPECT_TRUE(pipe.sOut == file.sOut);
        EXPECT_TRUE(in.sOut == file.sOut);
        if (file.iCode != 0) {
            EXPECT_EQ(file.sErr, "varnexa-cli: " + sFile + ":" + sLines + ": Syntax error in line " + sLines + "\n");
            EXPECT_EQ(pipe.sErr,
                      "varnexa-cli: " + fifo.string() + ":" + sLines + ": Syntax error in line " + sLines + "\n");
            EXPECT_EQ(in.sErr, "varnexa-cli: -:" + sLines + ": Syntax error in line " + sLines + "\n");
        }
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
