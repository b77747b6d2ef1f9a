// The scan of a text in pieces on several threads against the serial scan: the same rows in the
// same order, the same users in the table, the same first error with its line.
#include "Printers.h"
#include "RefusedStarts.h"
#include "ScannedRows.h"
#include "core/MatrixScanner.h"
#include "core/UserTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace varnexa {
namespace {

using testing::f_scan;
using testing::Row;
using testing::Scan;

void f_expect_same(const Scan& got, const Scan& want)
{
    ASSERT_EQ(got.rows.size(), want.rows.size());
    EXPECT_TRUE(got.rows == want.rows);
    EXPECT_EQ(got.outcome.bSyntaxError, want.outcome.bSyntaxError);
    EXPECT_EQ(got.outcome.iLine, want.outcome.iLine);
    EXPECT_EQ(got.outcome.iColumn, want.outcome.iColumn);
}

// A run sink keeping each row in scan.
RunSink f_rows_into(Scan& scan)
{
    return [&scan](const std::string& id, const Selection* pRows, size_t iCount) {
        for (size_t i = 0; i < iCount; ++i) {
            scan.rows.push_back({id, pRows[i]});
        }
    };
}

Scan f_in_pieces(const std::string& sText, unsigned iThreads, size_t iPieceBytes, size_t iMaxLine = SIZE_MAX)
{
    Scan scan;
    scan.outcome = f_scan_matrix_runs(sText, f_rows_into(scan), iThreads, iPieceBytes, iMaxLine);
    return scan;
}

// Users of 1 to 7 rows, with CRLF and LF line ends, blank lines, text ids and an id run that is
// interrupted by another user and resumed.
std::string f_text(int iUsers)
{
    std::string s;
    for (int u = 0; u < iUsers; ++u) {
        const std::string sId = u % 9 == 4 ? "s" + std::to_string(u) : std::to_string(u);
        for (int k = 0; k <= u % 7; ++k) {
            s += sId + "\t" + std::to_string(k) + ".5\t" + std::to_string(u % 13) + "\t100\t76.3"
                + (k % 2 ? "\r\n" : "\n");
            if (u % 10 == 3 && k == 0) {
                s += "99 1 2 3 4\r\n"; // another user in the middle of this one's rows
            }
        }
        if (u % 17 == 0) {
            s += " \r\n\n";
        }
    }
    return s;
}

struct PieceCase
{
    const char* name;
    std::string text;
};

void PrintTo(const PieceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScannerPieces : public ::testing::TestWithParam<PieceCase>
{
};

TEST_P(ScannerPieces, MatchTheSerialScan)
{
    const std::string& sText = GetParam().text;
    const Scan want = f_scan(sText);
    for (const size_t iPiece : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}, size_t{4096}}) {
        for (const unsigned iThreads : {1U, 2U, 5U}) {
            SCOPED_TRACE(::testing::Message() << "piece " << iPiece << ", threads " << iThreads);
            f_expect_same(f_in_pieces(sText, iThreads, iPiece), want);
        }
    }
}

// Scanner threads the system refuses: the calling thread scans what no thread took, with the
// same rows and the same error.
TEST_P(ScannerPieces, RefusedThreadsGiveTheSerialScan)
{
    const std::string& sText = GetParam().text;
    const Scan want = f_scan(sText);
    for (const unsigned iFirstRefused : {0U, 1U}) {
        SCOPED_TRACE(::testing::Message() << "refused from thread " << iFirstRefused);
        const testing::RefusedStarts refused(testing::f_refuse_from(iFirstRefused));
        f_expect_same(f_in_pieces(sText, 4, 64), want);
    }
}

// A text read as a file (at any offset) or as a stream, a few bytes per read, failing from
// iFailAt on.
class TextSource : public ScanSource
{
public:
    TextSource(std::string_view sText, bool bFile, size_t iFailAtByte = SIZE_MAX)
        : s(sText)
        , bRandom(bFile)
        , iFailAt(iFailAtByte)
    {
    }
    long f_read(size_t iAt, char* p, size_t n) override
    {
        if (!bRandom) {
            EXPECT_EQ(iAt, iStreamAt); // a stream is read in order, each byte once
        }
        if (iAt >= iFailAt) {
            errno = EIO;
            return -1;
        }
        // Short reads, as a pipe gives them.
        const size_t k = std::min({n, iAt < s.size() ? s.size() - iAt : 0, size_t{1} + iAt % 37, iFailAt - iAt});
        std::memcpy(p, s.data() + iAt, k);
        if (!bRandom) {
            iStreamAt += k; // a file is read by every scanning thread at once, a stream by one
        }
        return static_cast<long>(k);
    }
    bool f_random_access() const override { return bRandom; }
    size_t f_size() const override { return bRandom ? s.size() : 0; }

private:
    std::string_view s;
    bool bRandom;
    size_t iFailAt;
    size_t iStreamAt = 0;
};

Scan f_from_source(ScanSource& source, unsigned iThreads, size_t iPieceBytes, size_t iMaxLine, int& iErrno)
{
    Scan scan;
    scan.outcome = f_scan_source_runs(source, f_rows_into(scan), iErrno, iThreads, iPieceBytes, iMaxLine);
    return scan;
}

// What the stream scanner, holding one bounded line, gives.
Scan f_streamed(const std::string& sText, size_t iMaxLine)
{
    Scan want;
    MatrixStreamScanner stream(
        [&](const std::string& id, const Selection& sel) {
            want.rows.push_back({id, sel});
        },
        iMaxLine);
    stream.f_feed(sText);
    want.outcome = stream.f_finish();
    return want;
}

// A file or a stream read in pieces gives what the stream scanner gives over the whole text; a
// header skipped is said even when an error follows, as for a text in memory.
TEST_P(ScannerPieces, FilesAndStreamsReadInPiecesMatchTheStreamScanner)
{
    const std::string sLong(30, '7');
    for (const std::string& sText : {GetParam().text, "id hold pass max_hold max_pass\r\n" + GetParam().text}) {
        for (const size_t iMaxLine : {size_t{64}, MatrixStreamScanner::kMaxLine}) {
            const Scan want = f_streamed(sText, iMaxLine);
            for (const bool bFile : {true, false}) {
                for (const size_t iPiece : {size_t{1}, size_t{7}, size_t{100}, size_t{5000}, size_t{0}}) {
                    for (const unsigned iThreads : {1U, 3U}) {
                        SCOPED_TRACE(::testing::Message() << (bFile ? "file" : "stream") << ", piece " << iPiece
                                                          << ", threads " << iThreads << ", line limit " << iMaxLine);
                        TextSource source(sText, bFile);
                        int iErrno = -1;
                        const Scan got = f_from_source(source, iThreads, iPiece, iMaxLine, iErrno);
                        EXPECT_EQ(iErrno, 0);
                        f_expect_same(got, want);
                        EXPECT_EQ(got.outcome.bHeaderSkipped, f_scan(sText).outcome.bHeaderSkipped);
                    }
                }
            }
        }
    }
}

// A read that fails stops the scan with its errno, unless an error in a line before it stopped it
// first; what was delivered is the rows before it.
TEST_P(ScannerPieces, AFailedReadStopsTheScanAfterRowsBeforeIt)
{
    const std::string& sText = GetParam().text;
    const Scan serial = f_scan(sText);
    for (const bool bFile : {true, false}) {
        for (const size_t iFailAt : {size_t{0}, sText.size() / 3, sText.size() - 1}) {
            SCOPED_TRACE(::testing::Message() << (bFile ? "file" : "stream") << ", failing at " << iFailAt);
            TextSource source(sText, bFile, iFailAt);
            int iErrno = 0;
            const Scan got = f_from_source(source, 3, 500, SIZE_MAX, iErrno);
            if (got.outcome.bSyntaxError) {
                EXPECT_EQ(iErrno, 0);
                f_expect_same(got, serial);
            } else {
                EXPECT_EQ(iErrno, EIO);
            }
            ASSERT_LE(got.rows.size(), serial.rows.size());
            EXPECT_TRUE(std::equal(got.rows.begin(), got.rows.end(), serial.rows.begin()));
        }
    }
}

std::string f_with_line(std::string s, int iLine, const std::string& sLine)
{
    size_t at = 0;
    for (int i = 0; i < iLine; ++i) {
        at = s.find('\n', at) + 1;
    }
    return s.insert(at, sLine);
}

INSTANTIATE_TEST_SUITE_P(
    Scanner, ScannerPieces,
    ::testing::Values(PieceCase{"Clean", f_text(300)}, PieceCase{"NoFinalLineFeed", f_text(300) + "7 1 2 3 4"},
                      PieceCase{"UnfinishedLastRow", f_text(300) + "7 1 2"},
                      PieceCase{"ErrorLateInTheText", f_with_line(f_text(300), 900, "5 1 2 3\r\n")},
                      PieceCase{"NegativeBeforeASyntaxError",
                                f_with_line(f_with_line(f_text(300), 700, "5 1 2 3\n"), 400, "5 1 -2 3 4\n")},
                      PieceCase{"SixthNumberKeepsItsRow", f_with_line(f_text(300), 500, "8 1 2 3 4 5\n")}),
    [](const ::testing::TestParamInfo<PieceCase>& p) { return p.param.name; });

TEST(ScannerPieces, TableHoldsEveryUsersRowsInInputOrder)
{
    const std::string sText = f_text(2000);
    // Rows already loaded stay first in their user's list.
    UserTable want;
    want.f_append("99", {9, 9, 9, 9});
    f_scan_matrix(sText, [&](const std::string& id, const Selection& sel) { want.f_append(id, sel); });
    for (const size_t iPiece : {size_t{0}, size_t{50}, size_t{3000}}) {
        SCOPED_TRACE(iPiece);
        UserTable table;
        table.f_append("99", {9, 9, 9, 9});
        EXPECT_FALSE(f_scan_matrix_into(sText, table, 4, iPiece).bSyntaxError);
        EXPECT_TRUE(table.f_users() == want.f_users());
    }
}

TEST(ScannerPieces, LongLinesEndTheScanAsInTheStream)
{
    // Read in pieces from a file or a stream, too.
    const std::string sLongLine(30, ' ');
    for (const std::string& sText : {f_with_line(f_text(40), 60, sLongLine + "3 1 2 3 4\n"), f_text(40) + sLongLine,
                                     f_with_line(f_with_line(f_text(40), 90, sLongLine + "\n"), 30, "1 2\n"),
                                     sLongLine + "\n" + f_text(40), std::string(5000, '1')}) {
        const Scan want = f_streamed(sText, 24);
        ASSERT_TRUE(want.outcome.bSyntaxError);
        for (const bool bFile : {true, false}) {
            for (const size_t iPiece : {size_t{1}, size_t{10}, size_t{100}}) {
                SCOPED_TRACE(::testing::Message() << (bFile ? "file" : "stream") << ", piece " << iPiece);
                TextSource source(sText, bFile);
                int iErrno = 0;
                f_expect_same(f_from_source(source, 3, iPiece, 24, iErrno), want);
            }
        }
    }
    // A text read whole gives what the stream scanner, holding one bounded line, gives.
    const std::string sLong(30, ' ');
    for (const std::string& sText : {f_with_line(f_text(40), 60, sLong + "3 1 2 3 4\n"), f_text(40) + sLong,
                                     f_with_line(f_with_line(f_text(40), 90, sLong + "\n"), 30, "1 2\n")}) {
        Scan want;
        MatrixStreamScanner stream(
            [&](const std::string& id, const Selection& sel) {
                want.rows.push_back({id, sel});
            },
            24);
        stream.f_feed(sText);
        want.outcome = stream.f_finish();
        ASSERT_TRUE(want.outcome.bSyntaxError);
        for (const size_t iPiece : {size_t{0}, size_t{1}, size_t{100}}) {
            SCOPED_TRACE(iPiece);
            f_expect_same(f_in_pieces(sText, 3, iPiece, 24), want);
        }
    }
}

TEST(ScannerPieces, LargeTextIsSplitWithoutBeingAsked)
{
    std::string sText;
    while (sText.size() < kParallelScanBytes + 4096) {
        sText += f_text(500);
    }
    sText = f_with_line(sText, 150000, "5 1 2 3\n");
    const Scan want = f_scan(sText);
    ASSERT_EQ(want.outcome.iLine, 150001);
    f_expect_same(f_in_pieces(sText, 0, 0), want);
}

} // namespace
} // namespace varnexa
