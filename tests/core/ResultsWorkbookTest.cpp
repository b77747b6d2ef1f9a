#include "core/ResultsWorkbook.h"
#include "Printers.h"
#include "core/ResultsFile.h"
#include "workbook/WorkbookReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

TidyRow f_row(std::string sUser, std::string sMode, double dE, double dEV, int iEstV, int iViol, long long iSize,
              double dConfidence = 0.0, std::string sSource = "")
{
    return {std::move(sSource), std::move(sUser), std::move(sMode), dConfidence,
            UserMeasures{iViol, dE, dEV, iEstV, iSize}};
}

TEST(TidyText, NumbersReadBackExactlyAndMissingValuesAreEmpty)
{
    const double dThird = 0.96666666666666667;
    struct Case
    {
        const char* name;
        std::vector<TidyRow> rows;
        bool bSource;
        std::string text;
    };
    const std::string kHeader = "user_id,mode,confidence,e,ev,estimated_v,violations,data_size\n";
    const std::vector<Case> cases = {
        {"Empty", {}, false, kHeader},
        {"Shortest",
         {f_row("2", "sarp", dThird, 0.78, 1, 2, 2)},
         false,
         kHeader + "2,sarp,0,0.9666666666666667,0.78,1,2,2\n"},
        {"WarpHasNoEv", {f_row("10", "warp", 1, -1, 0, 0, 1, 0.25)}, false, kHeader + "10,warp,0.25,1,,0,0,1\n"},
        {"SmallAndLarge",
         {f_row("x", "garp", 1e-7, 1e-300, 3, 4, 123456789012LL, 1e6)},
         false,
         kHeader + "x,garp,1e+06,1e-07,1e-300,3,4,123456789012\n"},
        {"QuotedIds",
         {f_row("a,b", "sarp", 1, 1, 0, 0, 1), f_row("say \"hi\"\nthere", "sarp", 1, 1, 0, 0, 1)},
         false,
         kHeader + "\"a,b\",sarp,0,1,1,0,0,1\n\"say \"\"hi\"\"\nthere\",sarp,0,1,1,0,0,1\n"},
        {"Source",
         {f_row("1", "sarp", 1, 1, 0, 0, 1, 0, "in 1.txt"), f_row("1", "sarp", 0.5, 0.5, 1, 2, 3, 0, "b,c")},
         true,
         "source," + kHeader + "in 1.txt,1,sarp,0,1,1,0,0,1\n\"b,c\",1,sarp,0,0.5,0.5,1,2,3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f_tidy_text(c.rows, c.bSource), c.text);
    }
    // Every E that the text writes reads back as the same double.
    for (const double d : {dThird, 0.1 + 0.2, 1.0 / 3.0, 5e-324, 0.999999999999999}) {
        const std::string s = f_tidy_text({f_row("u", "sarp", d, d, 0, 0, 1)}, false);
        const std::string sLine = s.substr(kHeader.size());
        const size_t at = std::string("u,sarp,0,").size();
        EXPECT_EQ(std::strtod(sLine.c_str() + at, nullptr), d) << sLine;
    }
}

class ResultsWorkbook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("varnexa-workbook-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

// The rows a workbook reader gives for columns A to E.
std::vector<std::array<std::string, 5>> f_read_back(const std::string& sPath)
{
    FileCellSource source;
    EXPECT_EQ(source.f_detect(sPath), WorkbookFormat::Xlsx);
    source.f_open_workbook(sPath);
    std::vector<std::array<std::string, 5>> vRows;
    for (int r = 1; !source.f_cell_text('A', r).empty(); ++r) {
        std::array<std::string, 5> row;
        for (char c = 'A'; c <= 'E'; ++c) {
            row[static_cast<size_t>(c - 'A')] = source.f_cell_text(c, r);
        }
        vRows.push_back(row);
    }
    return vRows;
}

TEST_F(ResultsWorkbook, WritesTheTidyTableWithNumbersAsNumbers)
{
    const std::string sPath = (dir / "results.xlsx").string();
    const std::vector<TidyRow> vRows = {f_row("10", "sarp", 1, 1, 0, 0, 1),
                                        f_row("2", "warp", 0.75, -1, 1, 2, 2, 0.5),
                                        f_row("caf\xE9", "garp", 0.5, 0.25, 1, 2, 2),
                                        f_row("_x0041_", "sarp", 1, 1, 0, 0, 1),
                                        f_row("A", "sarp", 1, 1, 0, 0, 1),
                                        f_row("a_x005F_b_x00zz_", "sarp", 1, 1, 0, 0, 1)};
    const SaveOutcome outcome = f_save_results_workbook(sPath, vRows, false);
    ASSERT_TRUE(outcome.bOk) << outcome.sMessage;
    const auto vRead = f_read_back(sPath);
    const std::vector<std::array<std::string, 5>> vWanted = {
        {"user_id", "mode", "confidence", "e", "ev"},
        {"10", "sarp", "0", "1", "1"},
        {"2", "warp", "0.5", "0.75", ""},
        {"caf\xC3\xA9", "garp", "0", "0.5", "0.25"}, // a Latin-1 byte becomes its UTF-8 form
        // An id that looks like the format's escape of a character stays itself.
        {"_x0041_", "sarp", "0", "1", "1"},
        {"A", "sarp", "0", "1", "1"},
        {"a_x005F_b_x00zz_", "sarp", "0", "1", "1"},
    };
    EXPECT_EQ(vRead, vWanted);
}

TEST_F(ResultsWorkbook, SavingKeepsPermissionsFollowsLinksAndReportsFailures)
{
    const fs::path target = dir / "target.xlsx";
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink(target, dir / "link.xlsx");
    const std::vector<TidyRow> vRows = {f_row("1", "sarp", 1, 1, 0, 0, 1)};
    ASSERT_TRUE(f_save_results_workbook((dir / "link.xlsx").string(), vRows, true).bOk);
    EXPECT_TRUE(fs::is_symlink(dir / "link.xlsx"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    EXPECT_EQ(f_read_back(target.string()).at(0).at(0), "source");
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".varnexa-"), std::string::npos) << "no temporary left";
    }

    const std::string sMissing = (dir / "no-folder" / "r.xlsx").string();
    const SaveOutcome missing = f_save_results_workbook(sMissing, vRows, false);
    EXPECT_FALSE(missing.bOk);
    EXPECT_EQ(missing.sMessage, sMissing + " was not found.");

    const SaveOutcome tooLong = f_save_results_workbook((dir / "long.xlsx").string(),
                                                        {f_row(std::string(40000, 'u'), "sarp", 1, 1, 0, 0, 1)}, false);
    EXPECT_FALSE(tooLong.bOk);
    EXPECT_NE(tooLong.sMessage.find("cannot hold an id longer than 32767 characters"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "long.xlsx"));
}

} // namespace
} // namespace varnexa
