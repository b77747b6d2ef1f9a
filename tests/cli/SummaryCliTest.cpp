// varnexa-cli summary: the published CCEI table of the budget data in one command, the same table
// from a tidy file, and what it refuses.
#include "CliRun.h"
#include "core/StudySummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

using testing::f_run;

const std::string kData = VARNEXA_DATA_DIR;

double f_number(const TextTable& table, size_t r, const std::string& sColumn)
{
    for (size_t c = 0; c < table.vColumns.size(); ++c) {
        if (table.vColumns[c] == sColumn) {
            return std::stod(table.vRows.at(r).at(c));
        }
    }
    ADD_FAILURE() << "no column " << sColumn;
    return NAN;
}

TEST(SummaryCli, GivesThePublishedCceiTableOfTheBudgetData)
{
    const auto run = f_run({"summary", kData + "/dictator.txt", kData + "/risk.txt", kData + "/moral.txt"});
    ASSERT_EQ(run.iCode, 0) << run.sErr;
    const TextTable table = f_read_text_table(run.sOut).table;
    ASSERT_EQ(table.vRows.size(), 3u);
    // Mean CCEI and share above 0.9 under GARP as the paper prints them, to its three decimals.
    const double vMean[] = {0.952, 0.959, 0.902};
    const double vAbove[] = {0.859, 0.899, 0.699};
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(table.vRows[r][1], "garp");
        EXPECT_EQ(f_number(table, r, "subjects"), 276);
        EXPECT_NEAR(f_number(table, r, "ccei_mean"), vMean[r], 0.0005) << r;
        EXPECT_NEAR(f_number(table, r, "ccei_share_above_0_9"), vAbove[r], 0.0005) << r;
    }
    EXPECT_EQ(f_number(table, 0, "pass_share"), 141.0 / 276.0); // the budget-line relation's passes
    // Under the published relation the passes are the peers' (146 of the dictator file), the CCEI
    // unchanged.
    const auto published = f_run({"summary", "--relation", "expenditure", kData + "/dictator.txt"});
    ASSERT_EQ(published.iCode, 0) << published.sErr;
    const TextTable expenditure = f_read_text_table(published.sOut).table;
    EXPECT_EQ(expenditure.vColumns[2], "relation");
    EXPECT_EQ(f_number(expenditure, 0, "pass_share"), 146.0 / 276.0);
    EXPECT_EQ(f_number(expenditure, 0, "ccei_mean"), f_number(table, 0, "ccei_mean"));
}

TEST(SummaryCli, SummarisesATidyFileAsItsData)
{
    const fs::path dir = fs::temp_directory_path() / ("varnexa-summary-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string sTidy = (dir / "tidy.csv").string();
    const std::string sData = kData + "/risk.txt";
    ASSERT_EQ(f_run({"analyze", "--mode", "all", "--format", "tidy", "--measures", "ccei,v,mpi", "--by-file", "-o",
                     sTidy, sData})
                  .iCode,
              0);
    const auto fromData = f_run({"summary", "--mode", "all", "--measures", "mpi", sData});
    const auto fromTidy = f_run({"summary", sTidy});
    ASSERT_EQ(fromData.iCode, 0) << fromData.sErr;
    EXPECT_EQ(fromTidy.sOut, fromData.sOut);
    fs::remove_all(dir);
}

TEST(SummaryCli, RefusesWhatItCannotSummarise)
{
    const fs::path dir = fs::temp_directory_path() / ("varnexa-summary-r-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string sTidy = (dir / "tidy.csv").string();
    std::ofstream(sTidy) << "user_id,mode,confidence,e,ev,estimated_v,violations,data_size\n1,garp,0,1,1,0,0,2\n";
    const std::string sData = kData + "/risk.txt";
    struct Case
    {
        std::vector<std::string> vArgs;
        int iCode;
        std::string sMessage;
    };
    const Case vCases[] = {
        {{"summary", sTidy, sData}, 2, "give either tidy tables of analyze or choice data"},
        {{"summary", "--by", "treatment", sData}, 2, "--by: groups the rows of a tidy table"},
        {{"summary", "--by", "treatment", sTidy}, 1, "the table has no column treatment"},
        {{"summary", "--measures", "v", sTidy}, 2, "a tidy table holds the measures it was made with"},
        {{"summary", "--measures", "nonsense", sData}, 2, "unknown measure 'nonsense'"},
        {{"summary", "-o", sData, sData}, 2, ""},
    };
    for (const Case& c : vCases) {
        const auto run = f_run(c.vArgs);
        EXPECT_EQ(run.iCode, c.iCode) << c.vArgs[1] << ": " << run.sErr;
        EXPECT_NE(run.sErr.find(c.sMessage), std::string::npos) << run.sErr;
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace varnexa
