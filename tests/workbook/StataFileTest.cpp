// Stata files (.dta) read as workbooks are, through the reader process: the fixtures analysed as the
// example texts they were made from, columns chosen by name, and damaged files named.
#include "CliRun.h"
#include "core/MatrixScanner.h"
#include "core/StataWriter.h"
#include "core/TextTable.h"
#include "workbook/ChosenColumns.h"
#include "workbook/WorkbookReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace varnexa {
namespace {

using testing::f_run;

const std::string kRoot = std::string(VARNEXA_DATA_DIR) + "/../../../";
const std::string kDta = kRoot + "tests/data/dta/";

std::string f_read(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Sink : public ImportSink
{
public:
    std::vector<std::string> vMessages;
    void f_row(long long, const std::string&, const Selection&) override { }
    void f_status(const std::string&) override { }
    void f_message(const std::string& s) override { vMessages.push_back(s); }
};

TEST(StataFile, FixturesAnalyseAsTheirText)
{
    // Stata 14 files whose first row is a header in either form (scripts/make-dta.py made them).
    for (const auto& [sDta, sText] : {std::pair{"three-users.dta", "examples/three-users.txt"},
                                      std::pair{"three-goods.dta", "examples/three-goods.csv"}}) {
        const auto fromText = f_run({"analyze", "--mode", "all", "--format", "tidy", kRoot + sText});
        const auto fromDta = f_run({"analyze", "--mode", "all", "--format", "tidy", kDta + sDta});
        ASSERT_EQ(fromDta.iCode, 0) << sDta << ": " << fromDta.sErr;
        EXPECT_EQ(fromDta.sOut, fromText.sOut) << sDta;
    }
}

TEST(StataFile, ColumnsChosenByNameGiveTheFiveColumnForm)
{
    // A Stata 10 file with budget data's usual names, the id last and y stored as a float.
    ColumnNames names;
    ASSERT_EQ(f_read_column_choice("max_pass=maxx,user_id=id,hold=y,pass=x,max_hold=maxy", names), "");
    FileCellSource file;
    ChosenColumns chosen(file, names);
    UserTable fromDta;
    Sink sink;
    ASSERT_TRUE(WorkbookImport(chosen, kDta + "three-users-114.dta", fromDta, sink));
    UserTable fromText;
    ASSERT_FALSE(f_scan_matrix_into(f_read(kRoot + "examples/three-users.txt"), fromText).bSyntaxError);
    ASSERT_EQ(fromDta.f_user_count(), fromText.f_user_count());
    for (const auto& [userId, record] : fromText.f_users()) {
        const std::vector<Selection>& vSel = *record.f_lines();
        const UserRecord* pDta = fromDta.f_find(userId);
        ASSERT_NE(pDta, nullptr) << userId;
        EXPECT_EQ(*pDta->f_lines(), vSel) << userId;
    }
}

TEST(StataFile, ColumnsThroughTheTool)
{
    const std::string sColumns = "--columns=user_id=id,hold=y,pass=x,max_hold=maxy,max_pass=maxx";
    const auto text = f_run({"analyze", kRoot + "examples/three-users.txt"});
    struct Case
    {
        std::vector<std::string> vArgs;
        int iCode;
        std::string sOut, sErr; // sErr: a part of the message
    };
    const Case vCases[] = {
        {{"analyze", sColumns, kDta + "three-users-114.dta"}, 0, text.sOut, ""},
        {{"analyze", "--columns=user_id=id,hold=y,pass=x,max_hold=maxy,max_pass=m", kDta + "three-users-114.dta"},
         1,
         "",
         "--columns: the first row has no column m (it names x, y, maxx, maxy, id)"},
        {{"analyze", "--columns=user_id=id", kDta + "three-users-114.dta"}, 2, "", "no column is given for hold"},
        {{"analyze", sColumns, kRoot + "examples/three-users.txt"},
         1,
         "",
         "--columns chooses the columns of a workbook"},
    };
    for (const Case& c : vCases) {
        const auto run = f_run(c.vArgs);
        EXPECT_EQ(run.iCode, c.iCode) << c.vArgs[1] << ": " << run.sErr;
        EXPECT_EQ(run.sOut, c.sOut) << c.vArgs[1];
        EXPECT_NE(run.sErr.find(c.sErr), std::string::npos) << run.sErr;
    }
}

TEST(StataFile, ColumnChoiceRules)
{
    const std::pair<const char*, const char*> vCases[] = {
        {"user_id=id,hold=y,pass=x,max_hold=maxy", "no column is given for max_pass"},
        {"user_id=id,user_id=i,hold=y,pass=x,max_hold=maxy,max_pass=maxx", "user_id is given twice"},
        {"user_id=id,hold=,pass=x,max_hold=maxy,max_pass=maxx", "hold has no column name"},
        {"id=id,hold=y", "'id=id' is not ROLE=NAME with ROLE one of user_id, hold, pass, max_hold, max_pass"},
        {"user_id", "'user_id' is not ROLE=NAME with ROLE one of user_id, hold, pass, max_hold, max_pass"},
    };
    for (const auto& [sText, sMessage] : vCases) {
        ColumnNames names;
        EXPECT_EQ(f_read_column_choice(sText, names), sMessage) << sText;
    }
}

TEST(StataFile, AMissingNameAndABadCellAreNamedByTheFilesOwnColumns)
{
    FileCellSource file;
    Sink sink;
    UserTable table;
    ColumnNames wrong{"id", "y", "x", "maxy", "nothing"};
    ChosenColumns missing(file, wrong);
    EXPECT_FALSE(WorkbookImport(missing, kDta + "three-users-114.dta", table, sink));
    ASSERT_FALSE(sink.vMessages.empty());
    EXPECT_NE(
        sink.vMessages.back().find("--columns: the first row has no column nothing (it names x, y, maxx, maxy, id)"),
        std::string::npos)
        << sink.vMessages.back();
    // A chosen column's cells are named where the file has them: maxx is its column C.
    ColumnNames names{"id", "y", "x", "maxy", "maxx"};
    ChosenColumns chosen(file, names);
    chosen.f_open_workbook(kDta + "three-users-114.dta");
    EXPECT_EQ(chosen.f_column_name(0), "E");
    EXPECT_EQ(chosen.f_column_name(4), "C");
    EXPECT_EQ(chosen.f_cell_text_at(4, 1), "max_pass");
    EXPECT_EQ(chosen.f_cell_text_at(5, 2), "");
}

TEST(StataFile, DamagedFilesAreNamedNotRead)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varnexa-dta-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string sWhole = f_read(kDta + "three-users.dta");
    for (const size_t iKeep : {sWhole.size() / 2, size_t{40}, size_t{12}}) {
        const std::string sPath = (dir / ("cut-" + std::to_string(iKeep) + ".dta")).string();
        std::ofstream(sPath, std::ios::binary) << sWhole.substr(0, iKeep);
        const auto run = f_run({"analyze", sPath});
        EXPECT_EQ(run.iCode, 1) << iKeep;
        EXPECT_NE(run.sErr.find("damaged"), std::string::npos) << iKeep << ": " << run.sErr;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace varnexa

namespace varnexa {
namespace {

TEST(StataFile, TheTidyTableWrittenAsStataReadsBackCellForCell)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varnexa-dta-w-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string sData = std::string(VARNEXA_DATA_DIR) + "/moral.txt";
    const std::string sDta = (dir / "results.dta").string();
    ASSERT_EQ(f_run({"analyze", "--mode", "all", "--measures", "all", "-o", sDta, sData}).iCode, 0);
    const auto tidy = f_run({"analyze", "--mode", "all", "--measures", "all", "--format", "tidy", sData});
    const TextTable expected = f_read_text_table(tidy.sOut).table;
    FileCellSource file;
    file.f_open_workbook(sDta);
    ASSERT_EQ(file.f_rows().size(), expected.vRows.size() + 1);
    for (size_t c = 0; c < expected.vColumns.size(); ++c) {
        EXPECT_EQ(file.f_cell_text_at(static_cast<int>(c), 1), expected.vColumns[c]);
    }
    size_t iCompared = 0;
    for (size_t r = 0; r < expected.vRows.size(); ++r) {
        for (size_t c = 0; c < expected.vColumns.size(); ++c) {
            const std::string sGot = file.f_cell_text_at(static_cast<int>(c), static_cast<int>(r + 2));
            const std::string& sWant = expected.vRows[r][c];
            // Numbers compare as the doubles they stand for (the two shortest forms may differ in
            // spelling, 1e-05 and 1E-05); ids, modes, cycles and empty cells as texts.
            char* pEnd = nullptr;
            const double dWant = std::strtod(sWant.c_str(), &pEnd);
            if (c > 1 && !sWant.empty() && *pEnd == '\0') {
                EXPECT_EQ(std::strtod(sGot.c_str(), nullptr), dWant) << r << "," << c;
            } else {
                EXPECT_EQ(sGot, sWant) << r << "," << c;
            }
            ++iCompared;
        }
    }
    EXPECT_GT(iCompared, 10000u);
    std::filesystem::remove_all(dir);
}

TEST(StataFile, WhatStataCannotHoldIsRefused)
{
    struct Case
    {
        CellTable table;
        std::string sMessage;
    };
    const Case vCases[] = {
        {{{"user_id"}, {{f_text_cell(std::string(2046, 'x'))}}},
         "cannot hold a text longer than 2045 bytes (column user_id)"},
        {{{"2nd"}, {{f_number_cell(1.0)}}}, "cannot name a column 2nd"},
        {{{"a-b"}, {{f_number_cell(1.0)}}}, "cannot name a column a-b"},
        {{{"x"}, {{f_number_cell(1e308)}}}, "cannot hold the number"},
    };
    for (const Case& c : vCases) {
        std::string sBytes;
        const SaveOutcome outcome = f_table_stata_bytes(c.table, "out.dta", sBytes);
        EXPECT_FALSE(outcome.bOk);
        EXPECT_NE(outcome.sMessage.find(c.sMessage), std::string::npos) << outcome.sMessage;
        EXPECT_NE(outcome.sMessage.find("out.dta: a Stata file"), std::string::npos) << outcome.sMessage;
    }
}

} // namespace
} // namespace varnexa
