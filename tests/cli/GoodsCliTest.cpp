// The command line on data of K goods: the examples analysed in every output, --goods, shards and
// merge, --by-file, the details, and the refusals (bad rows, pooling forms, recover).
#include "CliRun.h"
#include "Printers.h"
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

using testing::CliRun;
using testing::f_run;

const std::string kExamples = std::string(VARNEXA_DATA_DIR) + "/../../../examples/";
const std::string kThree = kExamples + "three-goods.csv";
const std::string kTen = kExamples + "ten-goods.txt";

TEST(GoodsCli, TheExamplesAnalyseInEveryMode)
{
    const CliRun three = f_run({"analyze", kThree});
    EXPECT_EQ(three.iCode, 0) << three.sErr;
    EXPECT_EQ(three.sErr, "");
    EXPECT_EQ(three.sOut,
              "User ID,E,E+V,Estimated V,Violations,Data size\r\nA1,1,1,<=0,0,6\r\n"
              "A2,0.785714,0.681818,<=1,4,6\r\nA3,1,1,<=0,0,6\r\n");
    const CliRun ten = f_run({"analyze", "--mode", "all", "--format", "tidy", "--measures", "v,ccei,mpi,cycle", kTen});
    EXPECT_EQ(ten.iCode, 0) << ten.sErr;
    std::istringstream lines(ten.sOut);
    std::string sLine;
    std::vector<std::string> vLines;
    while (std::getline(lines, sLine)) {
        vLines.push_back(sLine);
    }
    ASSERT_EQ(vLines.size(), 1U + 4 * 3);
    // h02 under SARP: E is the CCEI, so the two columns agree.
    EXPECT_EQ(vLines[4].substr(0, 46), "h02,sarp,0,0.823012688428587,0.734268165488469");
    std::vector<std::string> vFields;
    std::stringstream row(vLines[4]);
    for (std::string s; std::getline(row, s, ',');) {
        vFields.push_back(s);
    }
    ASSERT_GE(vFields.size(), 11U);
    EXPECT_EQ(vFields[3], vFields[10]); // e, ccei
}

TEST(GoodsCli, GoodsGivenReadsHeaderlessRowsFromStandardInput)
{
    // Each bundle of user 1 cost 5 at the other's prices, where the other cost 7.
    const std::string sRows = "1,1,2,1,3\n1,2,1,3,1\n2,1,1,1,1\n";
    const CliRun run = f_run({"analyze", "--goods", "2", "-"}, sRows);
    EXPECT_EQ(run.iCode, 0) << run.sErr;
    EXPECT_EQ(run.sOut,
              "User ID,E,E+V,Estimated V,Violations,Data size\r\n1,0.714286,0.714286,<=1,2,2\r\n"
              "2,1,1,<=0,0,1\r\n");
    // The same rows under a header, without --goods.
    EXPECT_EQ(f_run({"analyze", "-"}, "id,p1,p2,x1,x2\n" + sRows).sOut, run.sOut);
    const CliRun named = f_run({"analyze", "--goods", "2", "-"}, "who a b c d\n" + sRows);
    EXPECT_EQ(named.sOut, run.sOut);
    EXPECT_EQ(named.sErr, "varnexa-cli: note: -: line 1 skipped as a header\n");
}

TEST(GoodsCli, BadRowsAndMixedFormsAreInputErrors)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string sIn;
        std::string sErr;
    };
    const Case vCases[] = {
        {{"analyze", "-"},
         "id,p1,p2,x1,x2\n1,1,1,1,1\n1,0,1,1,1\n",
         "varnexa-cli: -:3: Price not positive in line 3, column 2\n"},
        {{"analyze", "-"},
         "id,p1,p2,x1,x3\n1,1,1,1,1\n",
         "varnexa-cli: -:1: Header not read: column 3 (p2) has no quantity column (x2) in line 1\n"},
        {{"analyze", "--goods", "3", "-"}, "1 1 1 1 1 1\n", "varnexa-cli: -:1: Too few fields in line 1: 6 of 7\n"},
        // Names of quantities without prices are neither form's: refused with the names expected.
        {{"analyze", "-"},
         "id,q1,q2,x1,x2\n1,1,2,4,1\n",
         "varnexa-cli: -:1: Header not read: column 2 (q1) is neither a price nor a quantity (p1..pK and x1..xK, or "
         "price_<good> and quantity_<good>) in line 1\n"},
        {{"analyze", "--goods", "1001", "-"}, "1 1 1\n", "varnexa-cli: --goods: must be at most 1000\n"},
    };
    for (const Case& c : vCases) {
        const CliRun run = f_run(c.args, c.sIn);
        EXPECT_NE(run.iCode, 0);
        EXPECT_EQ(run.sErr.substr(0, c.sErr.size()), c.sErr);
    }
    const std::string sFive = std::string(VARNEXA_DATA_DIR) + "/dictator.txt";
    const CliRun mixed = f_run({"analyze", sFive, kThree});
    EXPECT_EQ(mixed.iCode, 1);
    EXPECT_EQ(mixed.sErr,
              "varnexa-cli: " + sFive + ", " + kThree
                  + ": inputs of five columns and of 3 goods cannot be pooled (--by-file keeps them apart)\n");
    const CliRun apart = f_run({"analyze", "--by-file", "--format", "tidy", sFive, kThree, kTen});
    EXPECT_EQ(apart.iCode, 0) << apart.sErr;
    EXPECT_NE(apart.sOut.find(kThree + ",A2,sarp,0,0.7857142857142857"), std::string::npos)
        << apart.sOut.substr(0, 300);
    const CliRun recover = f_run({"recover", "--user", "h01", "--set", "1,1", "--at", "1,1", kTen});
    EXPECT_EQ(recover.iCode, 1);
    EXPECT_EQ(recover.sErr, "varnexa-cli: " + kTen + ": Recover needs two goods; this data has 10\n");
}

// Files of prices and quantities pool good by good, whatever the order of their columns; files of
// other goods are refused, naming them.
TEST(GoodsCli, FilesPoolByTheGoodsNames)
{
    std::string sDirName = "varnexa-goods-pool-";
    sDirName += std::to_string(::getpid());
    const fs::path dir = fs::temp_directory_path() / sDirName;
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto f_write = [&](const std::string& sName, const std::string& sText) {
        std::ofstream((dir / sName).string()) << sText;
        return (dir / sName).string();
    };
    // User 1's second wave lists milk first: by position it would cross the first wave's choices.
    const std::string sFirst = f_write("a.csv", "id,price_bread,price_milk,quantity_bread,quantity_milk\n1,1,2,4,1\n");
    const std::string sSecond = f_write("b.csv", "id,price_milk,price_bread,quantity_milk,quantity_bread\n1,1,2,4,1\n");
    const std::string sWhole =
        f_write("ab.csv", "id,price_bread,price_milk,quantity_bread,quantity_milk\n1,1,2,4,1\n1,2,1,1,4\n");
    const std::string sOther = f_write("c.csv", "id,price_bread,price_fuel,quantity_bread,quantity_fuel\n1,1,2,4,1\n");
    const CliRun whole = f_run({"analyze", "--format", "tidy", sWhole});
    ASSERT_EQ(whole.iCode, 0) << whole.sErr;
    const CliRun pooled = f_run({"analyze", "--format", "tidy", sFirst, sSecond});
    EXPECT_EQ(pooled.iCode, 0) << pooled.sErr;
    EXPECT_EQ(pooled.sOut, whole.sOut);
    EXPECT_EQ(pooled.sOut.substr(pooled.sOut.find('\n') + 1, 13), "1,sarp,0,1,1,");
    // Two treatments are compared good by good too.
    const CliRun same = f_run({"compare", "--draws", "20", sFirst, sFirst});
    ASSERT_EQ(same.iCode, 0) << same.sErr;
    // The first file's data with milk's columns first.
    const std::string sSwapped =
        f_write("a2.csv", "id,price_milk,price_bread,quantity_milk,quantity_bread\n1,2,1,1,4\n");
    const CliRun swapped = f_run({"compare", "--draws", "20", sFirst, sSwapped});
    EXPECT_EQ(swapped.iCode, 0) << swapped.sErr;
    EXPECT_EQ(swapped.sOut, same.sOut);
    EXPECT_EQ(f_run({"compare", sFirst, sOther}).sErr,
              "varnexa-cli: inputs " + sFirst + " (goods bread, milk) and " + sOther
                  + " (goods bread, fuel) hold different goods and cannot be compared\n");
    const CliRun other = f_run({"analyze", sFirst, sOther});
    EXPECT_EQ(other.iCode, 1);
    EXPECT_EQ(other.sErr,
              "varnexa-cli: inputs " + sFirst + " (goods bread, milk) and " + sOther
                  + " (goods bread, fuel) hold different goods and cannot be pooled (--by-file keeps them "
                    "apart)\n");
    fs::remove_all(dir);
}

// A quoted header (R's write.csv) names its columns as an unquoted one does, and ids beyond 2^53
// keep their digits instead of merging as doubles, in either form.
TEST(GoodsCli, QuotedHeadersAndLongIdsReadAsWritten)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string sIn;
        std::string sOut;
    };
    const std::string kHeader = "User ID,E,E+V,Estimated V,Violations,Data size\r\n";
    const Case vCases[] = {
        {"QuotedGoodsHeader",
         {"analyze", "-"},
         "\"id\",\"p1\",\"p2\",\"x1\",\"x2\"\n1,1,2,4,1\n1,2,1,1,4\n",
         kHeader + "1,1,1,<=0,0,2\r\n"},
        {"LongIdsFiveColumns",
         {"analyze", "-"},
         "123456789012345678 1 0 1 1\n123456789012345679 0 1 1 1\n123456789012345680 1 0 1 1\n",
         kHeader
             + "123456789012345678,1,1,<=0,0,1\r\n123456789012345679,1,1,<=0,0,1\r\n"
               "123456789012345680,1,1,<=0,0,1\r\n"},
        {"LongIdLeadingZerosOneUser",
         {"analyze", "-"},
         "0123456789012345678 1 0 1 1\n123456789012345678 0 1 1 1\n",
         kHeader + "123456789012345678,1,1,<=1,2,2\r\n"},
        {"LongIdGoods",
         {"analyze", "-"},
         "id,p1,p2,x1,x2\n2019000000000000000,1,2,4,1\n",
         kHeader + "2019000000000000000,1,1,<=0,0,1\r\n"},
        // Below 2^53 an id is still read as a number: 001 and 1 are one user, 1e+06 as before.
        {"ShortIdsAsNumbers",
         {"analyze", "-"},
         "001 1 0 1 1\n1 0 1 1 1\n1000000 1 0 1 1\n",
         kHeader + "1,1,1,<=1,2,2\r\n1e+06,1,1,<=0,0,1\r\n"},
    };
    for (const Case& c : vCases) {
        const CliRun run = f_run(c.args, c.sIn);
        EXPECT_EQ(run.iCode, 0) << c.name << ": " << run.sErr;
        EXPECT_EQ(run.sOut, c.sOut) << c.name;
    }
}

TEST(GoodsCli, ShardsMergeIntoTheWholeRunAndDetailsAreWritten)
{
    std::string sDirName = "varnexa-goods-cli-";
    sDirName += std::to_string(::getpid());
    const fs::path dir = fs::temp_directory_path() / sDirName;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const CliRun whole = f_run({"analyze", kTen});
    std::vector<std::string> vShards;
    for (int k = 1; k <= 3; ++k) {
        std::string sName = "s";
        sName += std::to_string(k);
        const std::string sShard = (dir / (sName + ".csv")).string();
        std::string sPart = std::to_string(k);
        sPart += "/3";
        ASSERT_EQ(f_run({"analyze", "--shard", sPart, "-o", sShard, kTen}).iCode, 0);
        vShards.push_back(sShard);
    }
    std::vector<std::string> vMerge{"merge"};
    vMerge.insert(vMerge.end(), vShards.begin(), vShards.end());
    const CliRun merged = f_run(vMerge);
    EXPECT_EQ(merged.iCode, 0) << merged.sErr;
    EXPECT_EQ(merged.sOut, whole.sOut);
    const CliRun details = f_run({"analyze", "--details", (dir / "d").string(), kTen});
    EXPECT_EQ(details.iCode, 0) << details.sErr;
    const std::string sH02 = testing::f_read_file((dir / "d" / "h02.txt").string());
    EXPECT_NE(sH02.find("Strongly  connected component"), std::string::npos) << sH02;
    fs::remove_all(dir);
}

} // namespace
} // namespace varnexa
