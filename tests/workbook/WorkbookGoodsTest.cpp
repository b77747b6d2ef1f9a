// Workbooks of the general form: a header row of prices and quantities read by the text form's
// rules, the rows into the same goods records, the refused cells named, and the example file as
// each kind of workbook analysed as its text is.
#include "CliRun.h"
#include "StoredZip.h"
#include "cli/Cli.h"
#include "core/PriceQuantityScanner.h"
#include "workbook/IsolatedReader.h"
#include "workbook/WorkbookImport.h"
#include "workbook/WorkbookReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace varnexa {
namespace {

const std::string kExamples = std::string(VARNEXA_DATA_DIR) + "/../../../examples/";

// Cells by row from a grid of texts; a missing or empty entry is an empty cell.
class GoodsGrid : public CellSource
{
public:
    explicit GoodsGrid(std::vector<std::vector<std::string>> vGrid)
        : vRows(std::move(vGrid))
    {
    }
    bool f_start() override { return true; }
    void f_open_workbook(const std::string&) override { }
    std::string f_cell_text_at(int iColumn, int iRow) override
    {
        const auto r = static_cast<size_t>(iRow - 1);
        const auto c = static_cast<size_t>(iColumn);
        return r < vRows.size() && c < vRows[r].size() ? vRows[r][c] : std::string();
    }
    void f_close_workbook() override { }
    void f_end() override { }

private:
    std::vector<std::vector<std::string>> vRows;
};

class CountingSink : public ImportSink
{
public:
    long long iRows = 0;
    std::vector<std::string> vMessages, vWarnings, vStatus;
    void f_row(long long iCount, const std::string&, const Selection&) override { iRows = iCount; }
    void f_status(const std::string& s) override { vStatus.push_back(s); }
    void f_message(const std::string& s) override { vMessages.push_back(s); }
    void f_warning(const std::string& s) override { vWarnings.push_back(s); }
};

// The grid as the text form's lines, one comma between cells.
std::string f_as_text(const std::vector<std::vector<std::string>>& vGrid)
{
    std::string s;
    for (const auto& vRow : vGrid) {
        for (size_t c = 0; c < vRow.size(); ++c) {
            s += (c ? "," : "") + vRow[c];
        }
        s += "\n";
    }
    return s;
}

TEST(WorkbookGoods, RowsAndRefusedCells)
{
    const std::vector<std::string> vHeader{"id", "p1", "p2", "x1", "x2"};
    struct Case
    {
        const char* name;
        std::vector<std::vector<std::string>> grid;
        size_t iGoods;        // the table's goods once read
        long long iRows;      // rows imported before the end or the refusal
        std::string sMessage; // the refusal after "Could not read b.xlsx\n"; empty: none
        std::string sWarning;
    };
    const std::vector<Case> cases = {
        {"TwoGoods",
         {vHeader, {"7", "1", "2", "3", "4"}, {"7", "2", "1", "0", "5"}, {"u", "1", "1", "1", "1"}},
         2,
         3,
         "",
         ""},
        // The header names the goods: their columns in any order, read into price and quantity.
        {"NamedGoodsAnyOrder",
         {{"user", "quantity_tea", "price_tea", "price_jam", "quantity_jam"}, {"1", "3", "1", "2", "4"}},
         2,
         1,
         "",
         ""},
        {"ThreeGoodsInterleaved",
         {{"id", "p1", "x1", "p2", "x2", "p3", "x3"}, {"1", "1", "2", "1", "2", "1", "2"}},
         3,
         1,
         "",
         ""},
        {"ZeroPrice",
         {vHeader, {"1", "1", "2", "3", "4"}, {"1", "1", "0", "3", "4"}},
         2,
         1,
         "Price not positive in cell C3",
         ""},
        {"NegativeQuantity", {vHeader, {"1", "1", "2", "3", "-4"}}, 0, 0, "Negative quantity in cell E2", ""},
        {"NotANumber", {vHeader, {"1", "1", "2", "3x", "4"}}, 0, 0, "Not a number in cell D2", ""},
        {"OutOfRange", {vHeader, {"1", "1E+400", "2", "3", "4"}}, 0, 0, "Number out of range in cell B2", ""},
        {"ZeroCost", {vHeader, {"1", "1", "2", "0", "0"}}, 0, 0, "Bundle of zero cost in row 2", ""},
        {"TooFewCells", {vHeader, {"1", "1", "2", "3"}}, 0, 0, "Too few fields in row 2: cell E2 is empty", ""},
        {"AmbiguousHeader",
         {{"id", "p1", "p2", "x1", "q2"}},
         0,
         0,
         "Header not read: column 5 (q2) is neither a price nor a quantity (p1..pK and x1..xK, or price_<good> and "
         "quantity_<good>) in row 1",
         ""},
        {"EmptyIdWithDataBelow",
         {vHeader, {"1", "1", "2", "3", "4"}, {}, {"2", "1", "1", "1", "1"}},
         2,
         1,
         "",
         "Read 1 rows; reading stopped at the empty cell A3 though the sheet holds more data below"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoodsGrid source(c.grid);
        UserTable table;
        CountingSink sink;
        EXPECT_EQ(WorkbookImport(source, "b.xlsx", table, sink), c.sMessage.empty());
        const auto f_one_or_none = [](const std::string& s) {
            return s.empty() ? std::vector<std::string>{} : std::vector<std::string>{s};
        };
        EXPECT_EQ(sink.vMessages, f_one_or_none(c.sMessage.empty() ? "" : "Could not read b.xlsx\n" + c.sMessage));
        EXPECT_EQ(sink.vWarnings, f_one_or_none(c.sWarning));
        EXPECT_EQ(sink.iRows, c.iRows);
        EXPECT_EQ(table.f_goods(), c.iGoods);
        if (c.sMessage.empty()) {
            EXPECT_EQ(sink.vStatus.back(), "Inport done; row 1 skipped as a header");
        }
        // The rows before the end are the records the text form makes of the same rows.
        if (c.sMessage.empty() && c.sWarning.empty()) {
            UserTable fromText;
            EXPECT_FALSE(f_scan_goods_into(f_as_text(c.grid), 0, fromText, 1).bError);
            EXPECT_EQ(table.f_users(), fromText.f_users());
        }
    }
}

// A five-column header stays one, and wide first rows change nothing of the five columns.
TEST(WorkbookGoods, FiveColumnHeadersStayFiveColumns)
{
    GoodsGrid source({{"User", "Hold", "Pass", "Hold Max", "Pass Max", "note"}, {"7", "30", "70", "100", "100", "x"}});
    UserTable table;
    CountingSink sink;
    EXPECT_TRUE(WorkbookImport(source, "b.xlsx", table, sink));
    EXPECT_EQ(table.f_goods(), 0U);
    EXPECT_EQ(sink.iRows, 1);
}

// The grid as an .ods sheet of text cells.
std::string f_as_ods(const std::vector<std::vector<std::string>>& vGrid)
{
    std::string sRows;
    for (const auto& vRow : vGrid) {
        sRows += "<table:table-row>";
        for (const std::string& sCell : vRow) {
            sRows += "<table:table-cell office:value-type=\"string\"><text:p>" + sCell + "</text:p></table:table-cell>";
        }
        sRows += "</table:table-row>";
    }
    return testing::f_ods_bytes(sRows);
}

// Row 1 is a header by the text form's rule whatever its width: one of more goods than a workbook
// holds, or with a name beside a full header, is refused as the same first line of a text is,
// word for word, both in this process and through the reader process.
TEST(WorkbookGoods, WideHeaderIsJudgedAsTheTextIs)
{
    const auto f_header = [](size_t K, const std::vector<std::string>& vMore) {
        std::vector<std::string> v{"id"};
        for (const char* sSide : {"p", "x"}) {
            for (size_t g = 1; g <= K; ++g) {
                v.push_back(sSide + std::to_string(g));
            }
        }
        v.insert(v.end(), vMore.begin(), vMore.end());
        return v;
    };
    const std::vector<std::string> vRow(1 + 2 * kMaxGoods, "1");
    const struct
    {
        const char* name;
        std::vector<std::vector<std::string>> grid;
        std::string sMessage; // after "Could not read FILE\n"; empty: read
    } cases[] = {
        {"MostGoods", {f_header(kMaxGoods, {}), vRow}, ""},
        {"OneGoodTooMany",
         {f_header(kMaxGoods + 1, {}), vRow},
         "Header not read: Too many goods: 1001 (at most 1000) in row 1"},
        {"NoteBesideMostGoods",
         {f_header(kMaxGoods, {"note"}), vRow},
         "Header not read: column 2002 (note) is neither a price nor a quantity (p1..pK and x1..xK, or price_<good> "
         "and quantity_<good>) in row 1"},
    };
    const std::string sPath =
        (std::filesystem::temp_directory_path() / ("varnexa-wide-header-" + std::to_string(::getpid()) + ".ods"))
            .string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GoodsScanOutcome text;
        {
            UserTable fromText;
            text = f_scan_goods_into(f_as_text(c.grid), 0, fromText, 1);
        }
        EXPECT_EQ(text.bError, !c.sMessage.empty());
        if (text.bError) {
            EXPECT_EQ(text.sMessage, c.sMessage.substr(0, c.sMessage.size() - 5) + "line 1");
        }
        std::ofstream(sPath, std::ios::binary) << f_as_ods(c.grid);
        GoodsGrid grid(c.grid);
        IsolatedCellSource isolated;
        for (CellSource* pSource : std::initializer_list<CellSource*>{&grid, &isolated}) {
            UserTable table;
            CountingSink sink;
            EXPECT_EQ(WorkbookImport(*pSource, sPath, table, sink), c.sMessage.empty());
            EXPECT_EQ(sink.vMessages,
                      c.sMessage.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{"Could not read " + sPath + "\n" + c.sMessage});
            EXPECT_EQ(sink.iRows, c.sMessage.empty() ? 1 : 0);
        }
    }
    std::filesystem::remove(sPath);
}

// Rows of 1,000 goods that an .ods repeats (170 KB on disk, stored), read through the reader process: a
// header and 4,000 rows of one-byte cells take 245 MB as they are held and are read; with 5,000
// rows the message says how large the sheet is, not that the reader is damaged.
TEST(WorkbookGoods, ThousandGoodsSheetsAreReadOrRefusedWithTheirSize)
{
    std::string sHeader = "<table:table-row>";
    for (const char* sSide : {"id", "p", "x"}) {
        for (size_t g = 1; g <= (sSide[1] == 'd' ? 1 : kMaxGoods); ++g) {
            sHeader += "<table:table-cell office:value-type=\"string\"><text:p>"
                + (sSide[1] == 'd' ? std::string(sSide) : sSide + std::to_string(g)) + "</text:p></table:table-cell>";
        }
    }
    sHeader += "</table:table-row>";
    const std::string sCells = "<table:table-cell office:value-type=\"float\" office:value=\"7\"/>"
                               "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
                               "table:number-columns-repeated=\"2000\"/></table:table-row>";
    const struct
    {
        int iRepeat;
        std::string sMessage; // after "Could not read FILE\n"; empty: read
    } cases[] = {
        {4000, ""},
        {4999,
         "the sheet is too large: its 10005000 cells would take 306 MB, more than the 256 MB a workbook may take"},
    };
    const std::string sPath =
        (std::filesystem::temp_directory_path() / ("varnexa-goods-rows-" + std::to_string(::getpid()) + ".ods"))
            .string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iRepeat);
        const std::string sRows =
            sHeader + "<table:table-row table:number-rows-repeated=\"" + std::to_string(c.iRepeat) + "\">" + sCells;
        std::ofstream(sPath, std::ios::binary) << testing::f_ods_bytes(sRows);
        IsolatedCellSource source;
        UserTable table;
        CountingSink sink;
        EXPECT_EQ(WorkbookImport(source, sPath, table, sink), c.sMessage.empty());
        EXPECT_EQ(sink.vMessages,
                  c.sMessage.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{"Could not read " + sPath + "\n" + c.sMessage});
        EXPECT_EQ(sink.iRows, c.sMessage.empty() ? c.iRepeat : 0);
    }
    std::filesystem::remove(sPath);
}

TEST(WorkbookGoods, ColumnLetters)
{
    const std::pair<int, const char*> cases[] = {
        {0, "A"}, {4, "E"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {kMaxWorkbookColumns - 1, "BXY"}};
    for (const auto& [iColumn, sLetters] : cases) {
        EXPECT_EQ(f_column_letters(iColumn), sLetters) << iColumn;
    }
}

using testing::CliRun;
using testing::f_run;

// examples/three-goods.csv made into each kind of workbook: the same table, the same tidy output.
TEST(WorkbookGoods, ExampleAsEachWorkbookIsItsText)
{
    const std::string dir = VARNEXA_WORKBOOKS;
    if (!std::filesystem::exists(dir + "/three-goods.xlsx")) {
        GTEST_SKIP() << "the workbook fixtures were not made (ctest runs scripts/make-workbooks.py first)";
    }
    const std::string sCsv = kExamples + "three-goods.csv";
    std::ifstream in(sCsv);
    const std::string sText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UserTable fromText;
    ASSERT_FALSE(f_scan_goods_into(sText, 0, fromText, 1).bError);
    ASSERT_EQ(fromText.f_goods(), 3U);
    const CliRun text = f_run({"analyze", "--mode", "all", "--format", "tidy", sCsv});
    ASSERT_EQ(text.iCode, 0) << text.sErr;
    for (const char* sName : {"three-goods.xlsx", "three-goods.ods", "three-goods.xls"}) {
        SCOPED_TRACE(sName);
        const std::string sPath = dir + "/" + sName;
        FileCellSource source;
        UserTable table;
        CountingSink sink;
        EXPECT_TRUE(WorkbookImport(source, sPath, table, sink));
        EXPECT_EQ(table.f_users(), fromText.f_users());
        const CliRun book = f_run({"analyze", "--mode", "all", "--format", "tidy", sPath});
        EXPECT_EQ(book.iCode, 0);
        EXPECT_EQ(book.sErr, "");
        EXPECT_EQ(book.sOut, text.sOut);
    }
}

// A zero price in C5: the import ends naming the cell, the three rows above it kept.
TEST(WorkbookGoods, MalformedCellIsNamed)
{
    const std::string sPath = std::string(VARNEXA_WORKBOOKS) + "/three-goods-zero-price.xlsx";
    if (!std::filesystem::exists(sPath)) {
        GTEST_SKIP() << "the workbook fixtures were not made (ctest runs scripts/make-workbooks.py first)";
    }
    FileCellSource source;
    UserTable table;
    CountingSink sink;
    EXPECT_FALSE(WorkbookImport(source, sPath, table, sink));
    EXPECT_EQ(sink.vMessages, std::vector<std::string>{"Could not read " + sPath + "\nPrice not positive in cell C5"});
    EXPECT_EQ(sink.iRows, 3);
    ASSERT_NE(table.f_find("A1"), nullptr);
    EXPECT_EQ(table.f_find("A1")->f_count(), 3U);
    const CliRun run = f_run({"analyze", sPath});
    EXPECT_EQ(run.iCode, 1);
    EXPECT_EQ(run.sErr, "varnexa-cli: Could not read " + sPath + "\nPrice not positive in cell C5\n");
}

} // namespace
} // namespace varnexa
