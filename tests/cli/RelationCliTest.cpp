// --relation and --efficiency through the command-line tool: the budget data's published pass
// counts, the column and shard word they add and only then, their refusals, and power on the
// chosen relation.
#include "CliRun.h"
#include "Printers.h"
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

using testing::CliRun;
using testing::f_run;

std::string f_data(const char* sFile)
{
    return std::string(VARNEXA_DATA_DIR) + "/" + sFile + ".txt";
}

std::vector<std::vector<std::string>> f_rows(const std::string& sText)
{
    std::vector<std::vector<std::string>> vRows;
    std::istringstream in(sText);
    for (std::string sLine; std::getline(in, sLine);) {
        std::vector<std::string> v;
        std::istringstream cells(sLine);
        for (std::string s; std::getline(cells, s, ',');) {
            v.push_back(s);
        }
        vRows.push_back(v);
    }
    return vRows;
}

struct Published
{
    const char* sFile;
    int iLinePasses;
    int iPasses;
};

class RelationCliFileTest : public ::testing::TestWithParam<Published>
{
};

// revealedPrefs' checkGarp and revpref's garp pass 146 / 109 / 75 / 92 subjects; the line relation
// passes fewer, relating choices that lie a little inside their lines.
TEST_P(RelationCliFileTest, PassesThePublishedSubjectsAndKeepsTheCcei)
{
    const std::string sFile = f_data(GetParam().sFile);
    const CliRun line = f_run({"analyze", "--mode", "garp", "--format", "tidy", "--measures", "ccei", sFile});
    const CliRun got = f_run(
        {"analyze", "--mode", "garp", "--format", "tidy", "--measures", "ccei", "--relation", "expenditure", sFile});
    ASSERT_EQ(got.iCode, 0) << got.sErr;
    const auto vLine = f_rows(line.sOut), vGot = f_rows(got.sOut);
    ASSERT_EQ(vGot.size(), vLine.size());
    EXPECT_EQ(got.sOut.substr(0, got.sOut.find('\n')),
              "user_id,mode,confidence,relation,e,ev,estimated_v,violations,data_size,ccei");
    int iLinePasses = 0, iPasses = 0;
    for (size_t r = 1; r < vGot.size(); ++r) {
        SCOPED_TRACE(vGot[r][0]);
        ASSERT_EQ(vGot[r].size(), 10U);
        EXPECT_EQ(vGot[r][3], "expenditure");
        EXPECT_EQ(vGot[r][9], vLine[r][8]); // the CCEI, whatever the relation
        EXPECT_EQ(vGot[r][4], vGot[r][9]);  // and E is it
        iLinePasses += vLine[r][6] == "0" ? 1 : 0;
        iPasses += vGot[r][7] == "0" ? 1 : 0;
    }
    EXPECT_EQ(iLinePasses, GetParam().iLinePasses);
    EXPECT_EQ(iPasses, GetParam().iPasses);
}

INSTANTIATE_TEST_SUITE_P(RelationCli, RelationCliFileTest,
                         ::testing::Values(Published{"dictator", 141, 146}, Published{"risk", 102, 109},
                                           Published{"moral", 68, 75}, Published{"observer", 85, 92}),
                         [](const ::testing::TestParamInfo<Published>& one) { return std::string(one.param.sFile); });

TEST(RelationCli, LineNamedIsTodaysRelationWithItsColumn)
{
    const std::string sFile = f_data("moral");
    for (const char* sMode : {"sarp", "garp", "warp"}) {
        SCOPED_TRACE(sMode);
        EXPECT_EQ(f_run({"analyze", "--mode", sMode, "--relation", "line", sFile}).sOut,
                  f_run({"analyze", "--mode", sMode, sFile}).sOut);
    }
    const auto vPlain = f_rows(f_run({"analyze", "--mode", "all", "--format", "tidy", sFile}).sOut);
    const auto vNamed =
        f_rows(f_run({"analyze", "--mode", "all", "--format", "tidy", "--relation", "line", sFile}).sOut);
    ASSERT_EQ(vNamed.size(), vPlain.size());
    for (size_t r = 0; r < vNamed.size(); ++r) {
        std::vector<std::string> v = vNamed[r];
        EXPECT_EQ(v[3], r == 0 ? "relation" : "line");
        v.erase(v.begin() + 3);
        EXPECT_EQ(v, vPlain[r]);
    }
}

struct Refusal
{
    const char* sName;
    std::vector<std::string> vArgs;
    const char* sInput;
    const char* sMessage;
};

class RelationCliRefusalTest : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(RelationCliRefusalTest, SaysWhy)
{
    const Refusal& c = GetParam();
    const CliRun run = f_run(c.vArgs, c.sInput);
    EXPECT_EQ(run.iCode, CLI_USAGE_ERROR);
    EXPECT_NE(run.sErr.find(c.sMessage), std::string::npos) << run.sErr;
    EXPECT_EQ(run.sOut, "");
}

const char* const kGoods = "id,p1,p2,x1,x2\n1,1,2,3,1\n1,2,1,1,3\n";
const char* const kLine = "1 30 70 100 100\n1 48 30 60 150\n";

INSTANTIATE_TEST_SUITE_P(
    RelationCli, RelationCliRefusalTest,
    ::testing::Values(
        Refusal{"EfficiencyWithoutExpenditure",
                {"analyze", "--efficiency", "0.9", "-"},
                kLine,
                "--efficiency: needs the expenditure relation (the budget-line relation has no efficiency)"},
        Refusal{"EfficiencyWithLine",
                {"power", "--relation", "line", "--efficiency", "0.9", "-"},
                kLine,
                "--efficiency: needs the expenditure relation"},
        Refusal{"EfficiencyAboveOne",
                {"analyze", "--relation", "expenditure", "--efficiency", "1.5", "-"},
                kLine,
                "--efficiency: must be a number above 0 and at most 1"},
        Refusal{"EfficiencyZero",
                {"baseline", "--sets", "5", "--relation", "expenditure", "--efficiency", "0", "-"},
                kLine,
                "--efficiency: must be a number above 0 and at most 1"},
        Refusal{"UnknownRelation", {"analyze", "--relation", "budget", "-"}, kLine, "--relation"},
        Refusal{"GoodsHaveNoLine",
                {"analyze", "--relation", "line", "-"},
                kGoods,
                "--relation line: prices and quantities have no budget line; they are tested under the expenditure "
                "relation only"}),
    [](const ::testing::TestParamInfo<Refusal>& one) { return std::string(one.param.sName); });

// Bundle 1 exactly as dear as bundle 2 at observation 2, bundle 2 strictly cheaper at
// observation 1: a tie and a strict step, a violation of the published GARP (a strict-only cycle
// would find none).
TEST(RelationCli, GoodsTakeTheExpenditureRelationWithOrWithoutIt)
{
    const std::string sGoods = "id,p1,p2,x1,x2\n1,1,1,2,0\n1,1,2,0,1\n";
    const CliRun plain = f_run({"analyze", "--mode", "garp", "--format", "tidy", "-"}, sGoods);
    const CliRun named =
        f_run({"analyze", "--mode", "garp", "--format", "tidy", "--relation", "expenditure", "--efficiency", "1", "-"},
              sGoods);
    ASSERT_EQ(named.iCode, 0) << named.sErr;
    EXPECT_EQ(plain.sOut, "user_id,mode,confidence,e,ev,estimated_v,violations,data_size\n1,garp,0,1,0.5,1,1,2\n");
    EXPECT_EQ(named.sOut,
              "user_id,mode,confidence,relation,e,ev,estimated_v,violations,data_size\n"
              "1,garp,0,expenditure,1,0.5,1,1,2\n");
}

TEST(RelationCli, ShardsNameTheRelationAndMergeOnlyWithTheirOwn)
{
    const fs::path dir = fs::temp_directory_path() / ("varnexa-relation-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string sFile = f_data("observer");
    const std::vector<std::string> vWhole = {"analyze",    "--format",    "tidy",       "--mode", "all",
                                             "--relation", "expenditure", "--measures", "v",      sFile};
    const CliRun whole = f_run(vWhole);
    ASSERT_EQ(whole.iCode, 0) << whole.sErr;
    std::vector<std::string> vMerge = testing::f_run_shards(vWhole, 2, dir.string());
    ASSERT_EQ(vMerge.size(), 2U);
    vMerge.insert(vMerge.begin(), "merge");
    EXPECT_NE(testing::f_read_file(vMerge[1]).find(" confidence=0 relation=expenditure format=tidy "),
              std::string::npos);
    const CliRun merged = f_run(vMerge);
    EXPECT_EQ(merged.iCode, 0) << merged.sErr;
    EXPECT_EQ(merged.sOut, whole.sOut);

    // The results file has no relation column: only the shard line tells the runs apart.
    const std::string sLine = (dir / "line").string(), sExp = (dir / "exp").string();
    ASSERT_EQ(f_run({"analyze", "--shard", "1/2", "-o", sLine, sFile}).iCode, 0);
    ASSERT_EQ(f_run({"analyze", "--shard", "2/2", "--relation", "expenditure", "-o", sExp, sFile}).iCode, 0);
    const CliRun mixed = f_run({"merge", sLine, sExp});
    EXPECT_EQ(mixed.iCode, CLI_INPUT_ERROR);
    EXPECT_NE(
        mixed.sErr.find(sExp + ": a shard of another run than " + sLine + " (relation expenditure, not not named)"),
        std::string::npos)
        << mixed.sErr;
    fs::remove_all(dir);
}

// Subject 127 of the dictator file lies a little inside two of its lines: the line relation fails
// it, and power gives it a predictive success of 0; spending passes it.
TEST(RelationCli, PowerTakesTheRelationForTheSubjectAndTheDraws)
{
    std::string sUser;
    std::istringstream in(testing::f_read_file(f_data("dictator")));
    for (std::string sLine; std::getline(in, sLine);) {
        if (sLine.rfind("127\t", 0) == 0) {
            sUser += sLine + "\n";
        }
    }
    const auto vLine = f_rows(f_run({"power", "--draws", "50", "-"}, sUser).sOut);
    const auto vGot = f_rows(f_run({"power", "--draws", "50", "--relation", "expenditure", "-"}, sUser).sOut);
    ASSERT_EQ(vLine.size(), 2U);
    ASSERT_EQ(vGot.size(), 2U);
    EXPECT_EQ(vLine[1][6], "0");
    EXPECT_EQ(vGot[1][6], "1");
}

} // namespace
} // namespace varnexa
