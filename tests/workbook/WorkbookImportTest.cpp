#include "workbook/WorkbookImport.h"
#include "core/MatrixScanner.h"
#include "workbook/IsolatedReader.h"
#include "workbook/ReaderProtocol.h"
#include "workbook/WorkbookReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace varnexa {
namespace {

// Cells of columns A to E by row, from a grid of texts; a missing or empty entry is an empty cell.
class GridSource : public CellSource
{
public:
    explicit GridSource(std::vector<std::vector<std::string>> vGrid)
        : vRows(std::move(vGrid))
    {
    }
    bool bStarts = true;
    int iFailAtRow = 0; // raise a read error at this row
    bool bOtherError = false;
    std::vector<std::string> vCalls;

    bool f_start() override { return bStarts; }
    void f_open_workbook(const std::string& sPath) override { vCalls.push_back("open " + sPath); }
    std::string f_cell_text_at(int iColumn, int iRow) override
    {
        if (iRow == iFailAtRow) {
            if (bOtherError) {
                throw std::logic_error("unexpected");
            }
            throw WorkbookError("the file is damaged");
        }
        const auto r = static_cast<size_t>(iRow - 1);
        const auto c = static_cast<size_t>(iColumn);
        return r < vRows.size() && c < vRows[r].size() ? vRows[r][c] : std::string();
    }
    void f_close_workbook() override { vCalls.push_back("close"); }
    void f_end() override { vCalls.push_back("end"); }

private:
    std::vector<std::vector<std::string>> vRows;
};

class RecordingSink : public ImportSink
{
public:
    std::vector<std::array<std::string, 6>> vList;
    std::vector<std::string> vStatus;
    std::vector<std::string> vMessages;
    void f_row(long long iCount, const std::string& userId, const Selection& sel) override
    {
        vList.push_back(f_data_row_texts(iCount - 1, userId, sel));
    }
    void f_status(const std::string& s) override { vStatus.push_back(s); }
    void f_message(const std::string& s) override { vMessages.push_back(s); }
    void f_warning(const std::string& s) override { vWarnings.push_back(s); }
    std::vector<std::string> vWarnings;
};

TEST(WorkbookImport, RowRules)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<std::string>> grid;
        std::vector<std::array<std::string, 6>> list;
        std::vector<std::string> status;
        std::vector<std::string> warnings;
        std::vector<std::string> messages;
    };
    const std::string sNoRows = "No rows were read from /data/book.xlsx";
    const std::vector<Case> cases = {
        {"Empty", {}, {}, {"Inport done"}, {sNoRows}, {}},
        {"A1EmptyWithDataBelow",
         {{"", "1", "2", "3", "4"}, {"7", "1", "2", "3", "4"}},
         {},
         {"Inport done"},
         {"Read 0 rows; reading stopped at the empty cell A1 though the sheet holds more data below", sNoRows},
         {}},
        {"HeaderRowIsSkipped",
         {{"User", "Hold", "Pass", "Hold Max", "Pass Max"}, {"7", "30", "70", "100", "100"}},
         {{"1", "7", "30", "70", "100", "100"}},
         {"Inport done; row 1 skipped as a header"},
         {},
         {}},
        {"OnlyAHeader",
         {{"User", "Hold", "Pass", "Hold Max", "Pass Max"}},
         {},
         {"Inport done; row 1 skipped as a header"},
         {sNoRows},
         {}},
        // A text id with one number is data; a text row further down is data too.
        {"TextIdIsNoHeader",
         {{"u", "x", "y", "z", "1"}, {"v", "a", "b", "c", "d"}},
         {{"1", "u", "0", "0", "0", "1"}, {"2", "v", "0", "0", "0", "0"}},
         {"Inport done"},
         {},
         {}},
        {"EmptyCellWithDataBelowIsSaid",
         {{"1", "10", "20", "30", "40"}, {"2", "5", "", "10", "10"}, {"3", "1", "1", "1", "1"}},
         {{"1", "1", "10", "20", "30", "40"}},
         {"Inport done"},
         {"Read 1 rows; reading stopped at the empty cell C2 though the sheet holds more data below"},
         {}},
        {"EmptyRowThenDataIsSaid",
         {{"1", "10", "20", "30", "40"}, {}, {"3", "1", "1", "1", "1"}},
         {{"1", "1", "10", "20", "30", "40"}},
         {"Inport done"},
         {"Read 1 rows; reading stopped at the empty cell A2 though the sheet holds more data below"},
         {}},
        {"CellTexts",
         {{"u", "12.5", "3x", "2E-05", "1.2.3"}, {"v", " 5", "abc", "12abc", "."}, {"=A1", "=B1*2", "+4", "1e3", "x"}},
         {{"1", "u", "12.5", "3", "2e-05", "1.2"},
          {"2", "v", "5", "0", "12", "0"},
          {"3", "=A1", "0", "4", "1000", "0"}},
         {"Inport done"},
         {},
         {}},
        {"NegativeValueEndsTheImport",
         {{"1", "1", "2", "3", "4"}, {"2", "1", "2", "-3", "4"}, {"3", "1", "1", "1", "1"}},
         {{"1", "1", "1", "2", "3", "4"}},
         {},
         {},
         {"Could not read /data/book.xlsx\nNegative value in row 2, column 4"}},
        {"NegativeInTheFirstRowIsNoHeader",
         {{"User", "-1", "Pass", "x", "y"}},
         {},
         {},
         {},
         {"Could not read /data/book.xlsx\nNegative value in row 1, column 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridSource source(c.grid);
        UserTable table;
        RecordingSink sink;
        EXPECT_EQ(WorkbookImport(source, "/data/book.xlsx", table, sink), c.messages.empty());
        EXPECT_EQ(sink.vList, c.list);
        EXPECT_EQ(sink.vStatus, c.status);
        EXPECT_EQ(sink.vWarnings, c.warnings);
        EXPECT_EQ(sink.vMessages, c.messages);
        EXPECT_EQ(source.vCalls.back(), "end");
    }
}

// A sink that says nothing of warnings shows them as the status.
TEST(WorkbookImport, WarningsDefaultToTheStatus)
{
    struct StatusSink : ImportSink
    {
        std::vector<std::string> vStatus;
        void f_row(long long, const std::string&, const Selection&) override { }
        void f_status(const std::string& s) override { vStatus.push_back(s); }
        void f_message(const std::string&) override { }
    } sink;
    GridSource source({{"1", "1", "1", "1", "1"}, {"2", "", "1", "1", "1"}});
    UserTable table;
    EXPECT_TRUE(WorkbookImport(source, "b.xlsx", table, sink));
    EXPECT_EQ(sink.vStatus,
              (std::vector<std::string>{"Inport done",
                                        "Read 1 rows; reading stopped at the empty cell B2 though the sheet "
                                        "holds more data below"}));
}

TEST(WorkbookImport, ScatteredUserKeepsSheetOrder)
{
    GridSource source({{"1", "1", "1", "1", "1"}, {"2", "2", "2", "2", "2"}, {"1", "3", "3", "3", "3"}});
    UserTable table;
    RecordingSink sink;
    WorkbookImport(source, "b.xlsx", table, sink);
    ASSERT_NE(table.f_find("1"), nullptr);
    EXPECT_EQ(*table.f_find("1")->f_lines(), (std::vector<Selection>{{1, 1, 1, 1}, {3, 3, 3, 3}}));
    EXPECT_EQ(sink.vList[2][0], "3");
}

TEST(WorkbookImport, LoadedEveryHundredRows)
{
    for (const auto& [iRows, vWant] : std::vector<std::pair<int, std::vector<std::string>>>{
             {99, {"Inport done"}}, {250, {"Loaded 100", "Loaded 200", "Inport done"}}}) {
        std::vector<std::vector<std::string>> grid(static_cast<size_t>(iRows), {"1", "1", "2", "3", "4"});
        GridSource source(grid);
        UserTable table;
        RecordingSink sink;
        WorkbookImport(source, "b.xlsx", table, sink);
        EXPECT_EQ(sink.vStatus, vWant);
        EXPECT_EQ(table.f_find("1")->f_count(), static_cast<size_t>(iRows));
    }
}

TEST(WorkbookImport, FailuresSayWhatHappenedAndKeepTheRowsRead)
{
    const std::vector<std::vector<std::string>> grid(5, {"1", "1", "2", "3", "4"});
    {
        GridSource source(grid);
        source.bStarts = false;
        UserTable table;
        RecordingSink sink;
        EXPECT_FALSE(WorkbookImport(source, "b.xls", table, sink));
        EXPECT_EQ(sink.vMessages,
                  std::vector<std::string>{"Failed to invoke Excel\nPlease use the copy paste method instead"});
        EXPECT_EQ(table.f_user_count(), 0U);
    }
    {
        GridSource source(grid);
        source.iFailAtRow = 3;
        UserTable table;
        RecordingSink sink;
        EXPECT_FALSE(WorkbookImport(source, "/d/b.xls", table, sink));
        EXPECT_EQ(sink.vMessages, std::vector<std::string>{"Could not read /d/b.xls\nthe file is damaged"});
        EXPECT_EQ(table.f_find("1")->f_count(), 2U);
        EXPECT_TRUE(sink.vStatus.empty());
        EXPECT_EQ(source.vCalls.back(), "end");
    }
    {
        GridSource source(grid);
        source.iFailAtRow = 2;
        source.bOtherError = true;
        UserTable table;
        RecordingSink sink;
        EXPECT_FALSE(WorkbookImport(source, "b.xls", table, sink));
        EXPECT_EQ(sink.vMessages, std::vector<std::string>{"Unknown error while importing"});
        EXPECT_EQ(table.f_find("1")->f_count(), 1U);
    }
}

TEST(WorkbookCellText, GeneralNumbers)
{
    const std::vector<std::pair<double, std::string>> cases = {
        {7, "7"},
        {12.5, "12.5"},
        {0.001, "0.001"},
        {1e-05, "1E-05"},
        {1e20, "1E+20"},
        {71.9, "71.9"},
        {123456789012345.0, "123456789012345"},
        {0.1 + 0.2, "0.3"},
    };
    for (const auto& [d, text] : cases) {
        EXPECT_EQ(f_general_number_text(d), text);
    }
}

// Workbooks made by scripts/make-workbooks.py before these tests run.
class WorkbookFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = VARNEXA_WORKBOOKS;
        if (!std::filesystem::exists(dir + "/header.xlsx")) {
            GTEST_SKIP() << "the workbook fixtures were not made (ctest runs scripts/make-workbooks.py first)";
        }
    }

    struct Import
    {
        bool bOk;
        UserTable table;
        RecordingSink sink;
    };
    Import f_import(const std::string& sName)
    {
        Import result;
        FileCellSource source;
        result.bOk = WorkbookImport(source, f_path(sName), result.table, result.sink);
        return result;
    }
    Import f_import_isolated(const std::string& sName, const ReaderLimits& limits = {})
    {
        Import result;
        IsolatedCellSource source(limits);
        result.bOk = WorkbookImport(source, f_path(sName), result.table, result.sink);
        return result;
    }

    // A refused file: one message naming it and giving sReason, and nothing loaded.
    void f_expect_refused(const Import& import, const std::string& sName, const std::string& sReason) const
    {
        EXPECT_FALSE(import.bOk);
        ASSERT_EQ(import.sink.vMessages.size(), 1U);
        EXPECT_EQ(import.sink.vMessages[0].rfind("Could not read " + f_path(sName) + "\n", 0), 0U)
            << import.sink.vMessages[0];
        EXPECT_NE(import.sink.vMessages[0].find(sReason), std::string::npos) << import.sink.vMessages[0];
        EXPECT_EQ(import.table.f_user_count(), 0U);
    }

    // A fixture's path: made in dir, or given whole (the kept findings of fuzzing).
    std::string f_path(const std::string& sName) const { return sName[0] == '/' ? sName : dir + "/" + sName; }

    std::string dir;
};

TEST_F(WorkbookFiles, EveryFormatImportsLikePastingTheSameRows)
{
    std::ifstream in(VARNEXA_DATA_DIR "/dictator.txt", std::ios::binary);
    std::string sText, sLine;
    for (int k = 0; k < 1000 && std::getline(in, sLine); ++k) {
        sText += sLine + "\n";
    }
    ASSERT_FALSE(sText.empty()) << "the budget data belongs in tests/data/budgets";
    std::vector<std::array<std::string, 6>> vPasted;
    f_scan_matrix(sText, [&](const std::string& id, const Selection& sel) {
        vPasted.push_back(f_data_row_texts(static_cast<long long>(vPasted.size()), id, sel));
    });
    for (const char* sName : {"dictator.xlsx", "dictator.ods", "dictator.xls"}) {
        SCOPED_TRACE(sName);
        Import import = f_import(sName);
        EXPECT_TRUE(import.bOk);
        EXPECT_EQ(import.sink.vList, vPasted);
        EXPECT_EQ(import.sink.vStatus.back(), "Inport done");
        EXPECT_EQ(import.sink.vStatus.size(), 11U);
    }
}

TEST_F(WorkbookFiles, CellTextsOfEachFormat)
{
    struct Case
    {
        const char* name;
        std::vector<std::array<std::string, 6>> list;
        const char* message = ""; // part of the one message of an import that fails
        std::vector<std::string> warnings = {};
    };
    const std::string sStopped = "reading stopped at the empty cell ";
    const std::vector<Case> cases = {
        {"header.xlsx", {{"1", "7", "30", "70", "100", "100"}}},
        {"a1-empty.xlsx",
         {},
         "",
         {"Read 0 rows; " + sStopped + "A1 though the sheet holds more data below",
          "No rows were read from " + dir + "/a1-empty.xlsx"}},
        {"header-only.xlsx", {}, "", {"No rows were read from " + dir + "/header-only.xlsx"}},
        {"gap.xlsx",
         {{"1", "1", "10", "20", "30", "40"}},
         "",
         {"Read 1 rows; " + sStopped + "C2 though the sheet holds more data below"}},
        {"active.xlsx", {{"1", "2", "2", "2", "2", "2"}, {"2", "3", "3", "3", "3", "3"}}},
        {"wide.xlsx", {{"1", "1", "2", "3", "4", "5"}}},
        {"negative.xlsx", {{"1", "1", "1", "2", "3", "4"}}, "\nNegative value in row 2, column 4"},
        {"texts.xlsx",
         {{"1", "u", "12.5", "3", "2e-05", "1.2"}, {"2", "v", "5", "0", "7", "1e-05"}},
         "\nCell A3 holds a formula with no stored value; open and save the file in a spreadsheet program first"},
        // Formulas read as the values stored for them; one without a value stops the import there.
        {"formulas.xlsx", {{"1", "u1", "2", "8", "10", "10"}}, "\nCell E2 holds a formula with no stored value"},
        {"formulas.ods", {{"1", "u1", "2", "8", "10", "10"}}, "\nCell E2 holds a formula with no stored value"},
        {"texts.ods", {{"1", "u", "12.5", "3", "2e-05", "1.5"}}},
        {"phonetic.xlsx", {{"1", "u1", "1", "2", "3", "4"}}},
        {"escaped.xlsx", {{"1", "A_x0041_", "1", "2", "3", "4"}}},
        {"too-large.xlsx", {{"1", "1", "1", "2", "3", "4"}}, "\nNumber out of range in cell B2"},
        {"too-large.ods", {}, "\nNumber out of range in cell A1"},
        {"paragraphs.ods", {{"1", "a   b\tc\nd\ne", "0", "0.5", "2024", "1.25"}}},
        {"active.ods", {{"1", "2", "2", "2", "2", "2"}}},
        // Rows repeated down are each a row; a cell repeated across stops at column E.
        {"repeat-rows.ods",
         {{"1", "1", "2", "3", "4", "5"}, {"2", "1", "2", "3", "4", "5"}, {"3", "6", "7", "8", "9", "10"}}},
        {"repeat-columns.ods", std::vector<std::array<std::string, 6>>(20, {"", "1", "2", "3", "9", "9"})},
        {"texts.xls", {{"1", "u", "12.5", "3", "2e-05", "1.5"}, {"2", "=x", "1", "2", "3", "4"}}},
        {"formulas.xls", {{"1", "7", "2", "8", "10", "10"}}, "\nCell E2 holds a formula with no stored value"},
        {"active.xls", {{"1", "2", "2", "2", "2", "2"}, {"2", "3", "3", "3", "3", "3"}}},
        {"no-window.xls",
         {{"1", "1", "1", "1", "1", "1"}},
         "",
         {"The workbook does not say which sheet it opens on; its first sheet was read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Import import = f_import(c.name);
        std::vector<std::array<std::string, 6>> list = c.list;
        for (size_t k = 0; k < list.size(); ++k) {
            list[k][0] = std::to_string(k + 1);
        }
        EXPECT_EQ(import.sink.vList, list);
        EXPECT_EQ(import.sink.vWarnings, c.warnings);
        if (*c.message == '\0') {
            EXPECT_TRUE(import.bOk) << (import.sink.vMessages.empty() ? "" : import.sink.vMessages[0]);
            EXPECT_TRUE(import.sink.vMessages.empty());
        } else {
            EXPECT_FALSE(import.bOk);
            ASSERT_EQ(import.sink.vMessages.size(), 1U);
            EXPECT_EQ(import.sink.vMessages[0].rfind("Could not read " + f_path(c.name) + c.message, 0), 0U)
                << import.sink.vMessages[0];
        }
    }
}

TEST_F(WorkbookFiles, DamagedAndHostileFilesGiveAMessage)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"truncated.xlsx", "the file is damaged"},
        {"not-a-workbook.xlsx", "the file is not a workbook"},
        {"not-a-workbook.xls", "the file is damaged"},
        {"bomb.xlsx", "packed too densely"},
        {"huge-declared.xlsx", "unpacks to more than 512 MB"},
        {"short-declared.ods", "a part of it ends early"}, // unpacked only as far as declared
        {"bad-cell-ref.xlsx", "a cell reference is out of range"},
        {"bad-row.xlsx", "a row number is out of range"},
        {"bad-shared-string.xlsx", "names a shared string it lacks"},
        {"bad-repeat.ods", "a repeat count is out of range"},
        // Found by fuzzing: orcus's parser ran past the end of these parts and aborted.
        {VARNEXA_DATA_DIR "/../workbooks/orcus-attribute-past-end.ods", "a part of it holds a NUL byte"},
        {VARNEXA_DATA_DIR "/../workbooks/orcus-name-past-nul.xlsx", "a part of it holds a NUL byte"},
        {VARNEXA_DATA_DIR "/../workbooks/orcus-reference-in-declaration.xlsx", "a processing instruction is malformed"},
        {"negative-repeat.ods", "a repeat count is out of range"},
        {"no-such-file.xlsx", "No such file or directory"},
    };
    for (const auto& [sName, sReason] : cases) {
        SCOPED_TRACE(sName);
        Import import = f_import(sName);
        f_expect_refused(import, sName, sReason);
    }
    // Deep nesting in a sheet neither crashes nor loads anything.
    Import nested = f_import("nested.xlsx");
    EXPECT_EQ(nested.table.f_user_count(), 0U);
}

// Files that crash, hang or exhaust a third-party reader end, through the reader process, in a
// message within its limits, and the valid ones read exactly as in process.
TEST_F(WorkbookFiles, ReaderProcessTurnsCrashesAndHangsIntoMessages)
{
    ReaderLimits quick;
    quick.iSeconds = 3; // the hang below would otherwise take the full limit
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"bad-reference.ods", "the file is damaged"},
        {"huge-compressed.xlsx", "lies outside the file"}, // a compressed size beyond the file
        {"cut-entity.xlsx", "the file is damaged"},
        {"cut-cdata.xlsx", "the file is damaged"},
        {"cut-short.xlsx", "the file is damaged"},
        {"not-a-workbook.xls", "the file is damaged"},
        {"no-such-file.xlsx", "No such file or directory"},
        // FreeXL reads before a buffer on this one: a damaged file in the reader process, or,
        // when AddressSanitizer catches the read there, a reader that stopped.
        {VARNEXA_DATA_DIR "/../workbooks/freexl-iconv-underflow.xls", ""},
        // FreeXL faults found by fuzz_freexl: it writes past a heap buffer, copies overlapping
        // memory, or crashes outright; the reader process ends in a message either way.
        {VARNEXA_DATA_DIR "/../workbooks/freexl-heap-overflow.xls", ""},
        {VARNEXA_DATA_DIR "/../workbooks/freexl-memcpy-overlap.xls", ""},
        {VARNEXA_DATA_DIR "/../workbooks/freexl-segv.xls", ""},
    };
    for (const auto& [sName, sReason] : cases) {
        SCOPED_TRACE(sName);
        Import import = f_import_isolated(sName, quick);
        f_expect_refused(import, sName, sReason);
    }
    for (const char* sName :
         {"dictator.xlsx",   "dictator.xls",       "dictator.ods",     "texts.xlsx",     "texts.xls",
          "texts.ods",       "active.xlsx",        "gap.xlsx",         "header.xlsx",    "a1-empty.xlsx",
          "negative.xlsx",   "formulas.xlsx",      "formulas.ods",     "paragraphs.ods", "active.ods",
          "repeat-rows.ods", "repeat-columns.ods", "header-only.xlsx", "formulas.xls",   "active.xls",
          "no-window.xls",   "phonetic.xlsx",      "too-large.xlsx",   "too-large.ods"}) {
        SCOPED_TRACE(sName);
        Import in = f_import(sName);
        Import out = f_import_isolated(sName);
        EXPECT_EQ(out.bOk, in.bOk);
        EXPECT_EQ(out.sink.vList, in.sink.vList);
        EXPECT_EQ(out.sink.vStatus, in.sink.vStatus);
        EXPECT_EQ(out.sink.vMessages, in.sink.vMessages);
        EXPECT_EQ(out.sink.vWarnings, in.sink.vWarnings);
    }
}

// A reader that says its end and then hangs is ended at the deadline, not waited for.
TEST_F(WorkbookFiles, ReaderThatHangsAfterItsEndIsEnded)
{
    const std::filesystem::path fake =
        std::filesystem::temp_directory_path() / ("varnexa-hanging-reader-" + std::to_string(::getpid()));
    {
        std::ofstream out(fake);
        out << "#!/bin/sh\nprintf D\nexec /bin/sleep 30\n";
    }
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    ReaderLimits limits;
    limits.iSeconds = 1;
    limits.sProgram = fake.string();
    Import import = f_import_isolated("header.xlsx", limits);
    std::filesystem::remove(fake);
    f_expect_refused(import, "header.xlsx", "the reader took too long");
}

// What a reader process sends is checked before anything is kept.
TEST(ReaderProtocol, DecoderRejectsWhatBreaksTheBounds)
{
    using protocol::Decoder;
    std::string sGood;
    protocol::f_put_cell(sGood, 0, 0, "u");
    protocol::f_put_cell(sGood, 0, 4, "12");
    std::string sDone = sGood;
    protocol::f_put_done(sDone);
    std::string sReason = sGood;
    protocol::f_put_reason(sReason, "why");
    std::string sNoted = sGood;
    protocol::f_put_note(sNoted, "first sheet");
    std::string sTwoNotes = sNoted;
    protocol::f_put_note(sTwoNotes, "again");
    protocol::f_put_done(sNoted);
    // Column 2001 (0x07D1) of row 2, one past the widest row read; column 16384 (0x4000) of row 1,
    // one past a sheet's last.
    const std::string sBadColumn("C\x01\0\0\0\xD1\x07\x01\0\0\0x", 12);
    const std::string sBadHeaderColumn("C\0\0\0\0\0\x40\x01\0\0\0x", 12);
    const std::string sBadRow("C\xff\xff\xff\x7f\0\0\x01\0\0\0x", 12);
    const std::string sHugeCell("C\0\0\0\0\0\0\xff\xff\xff\x7f", 11);
    // The last column of many rows: each row's slots count, so the parent's bound holds, and the
    // rows beyond it are counted to the end.
    std::string sWide;
    protocol::f_put_cell(sWide, 0, kMaxWorkbookColumns - 1, "7");
    protocol::f_put_done(sWide);
    std::string sWideRows;
    const auto iRoomRows = static_cast<uint32_t>(protocol::kMaxTotalBytes / protocol::f_row_bytes(kMaxWorkbookColumns));
    for (uint32_t r = 0; r <= iRoomRows; ++r) {
        protocol::f_put_cell(sWideRows, r, kMaxWorkbookColumns - 1, "");
    }
    std::string sWideRowsDone = sWideRows;
    protocol::f_put_done(sWideRowsDone);
    const std::string sHugeReason("E\xff\xff\0\0", 5);
    const struct
    {
        std::string sBytes;
        Decoder::State state;
        size_t iRows;
    } cases[] = {
        {sDone, Decoder::State::Done, 1},
        {sNoted, Decoder::State::Done, 1},
        {sTwoNotes, Decoder::State::Damaged, 1},
        {sReason, Decoder::State::Stopped, 1},
        {sGood, Decoder::State::Reading, 1},
        {sDone + "D", Decoder::State::Damaged, 1},
        {sBadColumn, Decoder::State::Damaged, 0},
        {sBadHeaderColumn, Decoder::State::Damaged, 0},
        {sWide, Decoder::State::Done, 1},
        {sWideRows, Decoder::State::Reading, iRoomRows},
        {sWideRowsDone, Decoder::State::TooLarge, iRoomRows},
        {sBadRow, Decoder::State::Damaged, 0},
        {sHugeCell, Decoder::State::Damaged, 0},
        {sHugeReason, Decoder::State::Damaged, 0},
        {"X", Decoder::State::Damaged, 0},
    };
    for (const auto& c : cases) {
        for (size_t iStep : {size_t(1), size_t(3), c.sBytes.size()}) {
            SCOPED_TRACE(testing::Message() << c.sBytes.size() << " bytes in steps of " << iStep);
            Decoder decoder;
            for (size_t at = 0; at < c.sBytes.size(); at += iStep) {
                decoder.f_feed(std::string_view(c.sBytes).substr(at, iStep));
            }
            EXPECT_EQ(decoder.f_state(), c.state);
            EXPECT_EQ(decoder.f_rows().size(), c.iRows);
        }
    }
}

} // namespace
} // namespace varnexa
