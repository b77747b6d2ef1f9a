#include "core/MatrixScanner.h"
#include "Printers.h"
#include "ScannedRows.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>

namespace varnexa {
namespace {

using testing::f_scan;
using testing::Row;
using testing::Scan;

struct Case
{
    const char* name;
    std::string text;
    std::vector<Row> rows;
    int errorLine;           // 0: no error
    int errorColumn = 0;     // a negative value's column; 0: a syntax error
    bool outOfRange = false; // errorColumn holds a number too large for a double
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ScannerCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(ScannerCases, DeliversRowsAndErrors)
{
    const Case& c = GetParam();
    const Scan scan = f_scan(c.text);
    EXPECT_EQ(scan.rows, c.rows);
    EXPECT_EQ(scan.outcome.bSyntaxError, c.errorLine != 0);
    if (c.errorLine != 0) {
        EXPECT_EQ(scan.outcome.iLine, c.errorLine);
        EXPECT_EQ(scan.outcome.iColumn, c.errorColumn);
        EXPECT_EQ(scan.outcome.bOutOfRange, c.outOfRange);
    }

    // The stream scanner gives the same rows and outcome, fed in any chunk size.
    for (const size_t iChunk : {size_t{1}, size_t{3}, size_t{4096}}) {
        SCOPED_TRACE(iChunk);
        Scan streamed;
        MatrixStreamScanner scanner([&](const std::string& id, const Selection& sel) {
            streamed.rows.push_back({id, sel});
        });
        for (size_t at = 0; at < c.text.size(); at += iChunk) {
            scanner.f_feed(std::string_view(c.text).substr(at, iChunk));
        }
        streamed.outcome = scanner.f_finish();
        EXPECT_EQ(streamed.rows, scan.rows);
        EXPECT_EQ(streamed.outcome.bSyntaxError, scan.outcome.bSyntaxError);
        EXPECT_EQ(streamed.outcome.iLine, scan.outcome.iLine);
        EXPECT_EQ(streamed.outcome.iColumn, scan.outcome.iColumn);
        EXPECT_EQ(streamed.outcome.bOutOfRange, scan.outcome.bOutOfRange);
    }

    // So does the scan in pieces on threads, each piece boundary just after a line feed.
    for (const size_t iPiece : {size_t{1}, size_t{5}, size_t{16}, size_t{0}}) {
        SCOPED_TRACE(iPiece);
        Scan pieces;
        pieces.outcome = f_scan_matrix_runs(
            c.text,
            [&](const std::string& id, const Selection* pRows, size_t iCount) {
                EXPECT_GT(iCount, 0U);
                for (size_t i = 0; i < iCount; ++i) {
                    pieces.rows.push_back({id, pRows[i]});
                }
            },
            3, iPiece);
        EXPECT_EQ(pieces.rows, scan.rows);
        EXPECT_EQ(pieces.outcome.bSyntaxError, scan.outcome.bSyntaxError);
        EXPECT_EQ(pieces.outcome.iLine, scan.outcome.iLine);
        EXPECT_EQ(pieces.outcome.iColumn, scan.outcome.iColumn);
        EXPECT_EQ(pieces.outcome.bOutOfRange, scan.outcome.bOutOfRange);
    }
}

const Row kR1{"1", {10, 20, 30, 40}};
const Row kR2{"2", {5, 5, 10, 10}};

INSTANTIATE_TEST_SUITE_P(
    Scanner, ScannerCases,
    ::testing::Values(
        Case{"CrLfNoFinalBreak", "1 10 20 30 40\r\n2 5 5 10 10", {kR1, kR2}, 0},
        Case{"CrLfFinalBreak", "1 10 20 30 40\r\n2 5 5 10 10\r\n", {kR1, kR2}, 0},
        Case{"SpreadsheetTabs", "1\t10\t20\t30\t40\r\n2\t5\t5\t10\t10\r\n", {kR1, kR2}, 0},
        Case{"BlankLinesAnywhere", "\n  \n1 10 20 30 40\n\t\n\n2 5 5 10 10\n \n", {kR1, kR2}, 0},
        Case{"FourNumbersThenLineFeed", "1 10 20 30 40\n2 5 5 10\n3 1 1 1 1\n", {kR1}, 2},
        Case{"SixNumbers", "1 10 20 30 40\n2 5 5 10 10 7\n", {kR1, kR2}, 2},
        Case{"UnfinishedLastRowDropped", "1 10 20 30 40\n2 5 5", {kR1}, 0},
        Case{"TrailingBlanksAfterLastRow", "1 10 20 30 40 \t\r", {kR1}, 0},
        Case{"CarriageReturnsOnlyAreOneLine", "1 10 20 30 40\r2 5 5 10 10\r", {kR1}, 1},
        Case{"CommaSeparates", "1,10,20,30,40\n", {kR1}, 0},
        Case{"CommaSplitsDecimals", "1,5 10 20 30\n", {{"1", {5, 10, 20, 30}}}, 0},
        Case{"MinusBelongsToItsNumber", "-1 5 20 30 40\n", {{"-1", {5, 20, 30, 40}}}, 0},
        Case{"NegativeHoldIsRefused", "1 10 20 30 40\n2 -5 20 30 40\n3 1 1 1 1\n", {kR1}, 2, 2},
        Case{"NegativeLimitsAreRefused", "1 10 20 30 40\n\n2 5 5 10 -1e-9\n", {kR1}, 3, 5},
        Case{"NegativePassAfterTextId", "A1 1 -2 3 4\n", {}, 1, 3}, Case{"NegativeMaxHold", "1 1 2 -3 4\n", {}, 1, 4},
        Case{"ZeroLimitsAndMinusZeroAreAccepted", "1 0 0 0 -0\n", {{"1", {0, 0, 0, 0}}}, 0},
        Case{"LoneSignsSeparate", "1 - 10 + 20 30 40\n", {kR1}, 0},
        Case{"ExponentIsPartOfTheNumber", "1 2e3 20 30 40\n", {{"1", {2000, 20, 30, 40}}}, 0},
        Case{"ExponentWithSign", "1 2.5E-1 20 30 40\n", {{"1", {0.25, 20, 30, 40}}}, 0},
        Case{"DottedRunIsOneNumber", "1 1.2.3 20 30 40\n", {{"1", {1.2, 20, 30, 40}}}, 0},
        Case{"LonePointIsZero", "1 . .5 30 40\n", {{"1", {0, 0.5, 30, 40}}}, 0},
        Case{"HexIsDecimal", "1 0x10 2 3\n", {{"1", {0, 10, 2, 3}}}, 0},
        Case{"LettersAndHighBytesSeparate", "1 h10 \xC3\xA9 20 x30 y40\n", {kR1}, 0},
        Case{"TextIdsKeepTheirLetters",
             "A1 10 20 30 40\nB1\t5,5;10 10\ns-01 1 2 3 4\n  id1 h10 \xC3\xA9 20 x30 y40\r\n",
             {{"A1", {10, 20, 30, 40}}, {"B1", {5, 5, 10, 10}}, {"s-01", {1, 2, 3, 4}}, {"id1", {10, 20, 30, 40}}},
             0},
        Case{"HexIdIsText", "0x10 1 2 3 4\n", {{"0x10", {1, 2, 3, 4}}}, 0},
        Case{"NumberIdsKeepTheirRule",
             "001 1 2 3 4\n1 1 2 3 4\n1e1 1 2 3 4\n+2.50 1 2 3 4\n",
             {{"1", {1, 2, 3, 4}}, {"1", {1, 2, 3, 4}}, {"10", {1, 2, 3, 4}}, {"2.5", {1, 2, 3, 4}}},
             0},
        Case{"HeaderLinesAreSkipped", "user hold pass maxhold maxpass\r\nsubject;x\n1 10 20 30 40\n", {kR1}, 0},
        Case{"TextIdWithTooFewNumbers", "1 10 20 30 40\nA1 1 2 3\n", {kR1}, 2},
        Case{"TextIdWithSixNumbers", "A1 1 2 3 4 5\n", {{"A1", {1, 2, 3, 4}}}, 1},
        Case{"UserIdsKeepTheirDigits",
             "1234567 1 2 3 4\n1234568 1 2 3 4\n1.50 1 2 3 4\n",
             {{"1234567", {1, 2, 3, 4}}, {"1234568", {1, 2, 3, 4}}, {"1.5", {1, 2, 3, 4}}},
             0},
        Case{"EmptyText", "", {}, 0}, Case{"NoNumbers", "hello, world\nfoo\n", {}, 0},
        // A number beyond the largest double is refused with its place, as a workbook's cell is;
        // one below the smallest reads as 0.
        Case{"TooLargeForADouble", "1 1e999 2 3 4\n", {}, 1, 2, true},
        Case{"NegativeTooLargeIsOutOfRange", "1 10 20 30 40\n2 -1E+400 2 3 4\n", {kR1}, 2, 2, true},
        Case{"LimitTooLarge", "1 10 20 30 40\n\n2 5 5 10 1E+400\n", {kR1}, 3, 5, true},
        Case{"IdTooLarge", "1 10 20 30 40\n1e400 1 2 3 4\n", {kR1}, 2, 1, true},
        Case{"TextIdStartingWithAHugeNumber", "1e400x 1 2 3 4\n", {{"1e400x", {1, 2, 3, 4}}}, 0},
        Case{"TooSmallReadsAsZero", "1 1e-400 2 3 4\n", {{"1", {0, 2, 3, 4}}}, 0}),
    [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

TEST(Scanner, UserIdTexts)
{
    const std::vector<std::pair<double, std::string>> cases = {
        {7, "7"},           {102, "102"},         {1.5, "1.5"},
        {123456, "123456"}, {1234567, "1234567"}, {1000000, "1e+06"},
        {-5, "-5"},         {0.1, "0.1"},         {12345678901234567890.0, "12345678901234567168"},
    };
    for (const auto& [d, text] : cases) {
        EXPECT_EQ(f_user_id_text(d), text);
    }
}

TEST(Scanner, SyntaxErrorMessage)
{
    EXPECT_EQ(f_syntax_error_message(3),
              "Syntax error in line 3\n"
              "Copy to the clipboard a matrix of numeric values (space or tab delimited).\n"
              "5 Columns and any number of rows\n"
              "Each row represents a valid selection in a given set\n"
              "Column 1 - user id\n"
              "Column 2 - hold (selection)\n"
              "Column 3 - pass (selection)\n"
              "Column 4 - max hold (set limit)\n"
              "Column 5 - max pass (set limit)");
}

TEST(Scanner, ErrorMessages)
{
    EXPECT_EQ(f_scan_error_message({true, 2, 0}), f_syntax_error_message(2));
    EXPECT_EQ(f_scan_error_message({true, 7, 3}), "Negative value in line 7, column 3");
    EXPECT_EQ(f_scan_error_message({true, 4, 1, true}), "Number out of range in line 4, column 1");
}

TEST(Scanner, StreamHoldsOneLineAtMost)
{
    // An endless input without line feeds (as /dev/zero) ends at the bound, not in memory.
    size_t iRows = 0;
    MatrixStreamScanner scanner([&](const std::string&, const Selection&) { ++iRows; }, 1000);
    EXPECT_TRUE(scanner.f_feed("1 10 20 30 40\n2 5 5 10 10\n"));
    const std::string sZeros(300, '\0');
    bool bGoing = true;
    for (int i = 0; i < 100 && bGoing; ++i) {
        bGoing = scanner.f_feed(sZeros);
    }
    EXPECT_FALSE(bGoing);
    const ScanOutcome outcome = scanner.f_finish();
    EXPECT_TRUE(outcome.bSyntaxError);
    EXPECT_EQ(outcome.iLine, 3);
    EXPECT_EQ(outcome.iColumn, 0);
    EXPECT_EQ(iRows, 2U);

    // A line of exactly the bound, line feed apart, is still read.
    MatrixStreamScanner fits([&](const std::string&, const Selection&) { ++iRows; }, 20);
    EXPECT_TRUE(fits.f_feed(std::string(6, ' ') + "3 1 2 3 4 " + std::string(4, ' ') + "\n"));
    EXPECT_FALSE(fits.f_finish().bSyntaxError);
    EXPECT_EQ(iRows, 3U);
}

TEST(Scanner, DataRowTexts)
{
    EXPECT_EQ(f_data_row_texts(0, "17", {29.0 / 30.0, 0.5, 100, 1e-5}),
              (std::array<std::string, 6>{"1", "17", "0.966667", "0.5", "100", "1e-05"}));
}

// Lines read at once (plain numbers apart by blanks, tabs, commas or semicolons) give what the
// general reading gives: a blank before each line makes every line go the general way, which
// must deliver the same rows, ids and error. The lines are random texts of digits, points, signs,
// exponents, separators and letters, mostly of five numbers.
TEST(Scanner, LinesReadAtOnceReadAsTheGeneralWay)
{
    static const char* const kTokens[] = {
        "1",   "76.3", "0",  "100",   "5.", ".5", "007", "123456789012345", "1234567890123456",
        "1e3", "-2",   "+4", "1.2.3", ".",  "x",  "A1"};
    static const char* const kSeparators[] = {"\t", " ", ",", ";", "  ", "\t\t", "\r", "", ",\t"};
    std::uint64_t iSeed = 99;
    auto f_next = [&iSeed](size_t n) {
        iSeed = iSeed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<size_t>((iSeed >> 33) % n);
    };
    for (int t = 0; t < 3000; ++t) {
        std::string sText, sBlanked;
        for (int iLine = 0; iLine < 4; ++iLine) {
            std::string sLine;
            const size_t iFields = 4 + f_next(3);
            for (size_t k = 0; k < iFields; ++k) {
                sLine += f_next(3) == 0 ? kTokens[f_next(std::size(kTokens))] : kTokens[f_next(7)];
                if (k + 1 < iFields) {
                    sLine += f_next(4) == 0 ? kSeparators[f_next(std::size(kSeparators))] : "\t";
                }
            }
            sLine += f_next(4) == 0 ? "\r\n" : (f_next(3) == 0 ? " \n" : "\n");
            sText += sLine;
            sBlanked += " " + sLine;
        }
        SCOPED_TRACE(sText);
        const Scan fast = f_scan(sText);
        const Scan general = f_scan(sBlanked);
        EXPECT_TRUE(fast.rows == general.rows);
        EXPECT_EQ(fast.outcome.bSyntaxError, general.outcome.bSyntaxError);
        EXPECT_EQ(fast.outcome.iLine, general.outcome.iLine);
        EXPECT_EQ(fast.outcome.iColumn, general.outcome.iColumn);
        EXPECT_EQ(fast.outcome.bOutOfRange, general.outcome.bOutOfRange);
    }
}

TEST(Scanner, BinaryBytesAndAMillionRowsNeitherCrashNorHang)
{
    std::string sNoise;
    for (int i = 0; i < 100000; ++i) {
        sNoise += static_cast<char>((i * 7919) % 256);
    }
    // Whatever the noise holds, the scan ends at a line of it, and every row it kept is plain data.
    const Scan noise = f_scan(sNoise);
    const auto iLines = std::count(sNoise.begin(), sNoise.end(), '\n') + 1;
    EXPECT_LE(noise.outcome.iLine, iLines);
    for (const Row& row : noise.rows) {
        EXPECT_TRUE(row.sel.hold >= 0 && row.sel.pass >= 0 && row.sel.maxHold >= 0 && row.sel.maxPass >= 0);
    }

    std::string sBig;
    for (int i = 0; i < 1000000; ++i) {
        sBig += "3 1 2 3 4\n";
    }
    size_t iRows = 0;
    const ScanOutcome outcome = f_scan_matrix(sBig, [&](const std::string&, const Selection&) { ++iRows; });
    EXPECT_FALSE(outcome.bSyntaxError);
    EXPECT_EQ(iRows, 1000000U);
}

} // namespace
} // namespace varnexa
