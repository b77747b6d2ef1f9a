// The scanner of pasted text: a numeric matrix of five columns (user id, hold, pass, max hold,
// max pass) per line, turned into rows in input order.
#pragma once

#include "core/Selection.h"
#include "core/UserTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnexa {

struct ScanOutcome
{
    bool bSyntaxError = false;   // the scan stopped at an error: a syntax error, or a negative value
    int iLine = 0;               // 1-based line of the error, counted by line feeds
    int iColumn = 0;             // 2 to 5: a negative value in that column of the line; 0: a syntax error
    bool bOutOfRange = false;    // iColumn (1 to 5) holds a number too large for a double (1E+400)
    bool bHeaderSkipped = false; // line 1 was a header (f_is_header_line) and was skipped
};

using RowSink = std::function<void(const std::string& userId, const Selection& sel)>;

// Delivers each complete row to fnRow at once, before scanning on. Every byte that is neither a
// digit nor a point is a separator, except a line feed (which ends a line) and a sign directly
// before a digit or a point (which belongs to its number). A line ending with one to four numbers,
// or a sixth number on a line, is a syntax error; rows before it have been delivered. An
// unfinished last row without a line feed is dropped silently.
// A line's first field (up to the first tab, comma, semicolon or blank) that holds a letter and
// is not a number is the user id as written ("A1", "s-01"); the line's other numbers are the row's
// four values. A line with no number besides such a field is skipped, as a header.
// A negative hold, pass, max hold or max pass stops the scan like a syntax error, with its column;
// so does a number too large for a double in any column, the id's included.
// A first line whose fields after the first are all names rather than numbers (f_is_header_line:
// "id,p1,p2,x1,x2", whose digits would otherwise read as a row) is a header: it is skipped, and
// the outcome says so. Every scan below does the same.
ScanOutcome f_scan_matrix(std::string_view sText, const RowSink& fnRow);

// Consecutive rows of one user, in input order.
using RunSink = std::function<void(const std::string& userId, const Selection* pRows, size_t iCount)>;

// The rows and the outcome of f_scan_matrix, delivered in runs of consecutive rows of one user
// once the scan is done. A text of a few MB or more is split at line feeds and its pieces are
// scanned on up to iThreads threads (0: as many as this process may run on); the runs still
// come in input order, and of two errors the one in the earlier line wins, with the rows before
// it delivered exactly as a serial scan delivers them. iPieceBytes sets the size of the pieces
// (each ends at a line feed), splitting even a small text; 0 chooses it from the text's size.
// A line longer than iMaxLine bytes, its line feed apart, is a syntax error in that line, as in
// MatrixStreamScanner: a file read whole gives what the stream scanner gives.
ScanOutcome f_scan_matrix_runs(std::string_view sText, const RunSink& fnRuns, unsigned iThreads = 0,
                               size_t iPieceBytes = 0, size_t iMaxLine = SIZE_MAX);

// f_scan_matrix_runs appending each run to the table (which is not cleared first).
ScanOutcome f_scan_matrix_into(std::string_view sText, UserTable& table, unsigned iThreads = 0, size_t iPieceBytes = 0,
                               size_t iMaxLine = SIZE_MAX);

// Texts from this size on are scanned in pieces on several threads.
inline constexpr size_t kParallelScanBytes = size_t{4} << 20;

// The pieces a stream is read in, and the largest piece of a file: what bounds the text held at
// once to a few pieces per thread, however large the input.
inline constexpr size_t kStreamPieceBytes = size_t{4} << 20;

// A text read while it is scanned, rather than held whole: a regular file, read at any offset by
// the scanning threads at once, or a stream (a pipe), read in order by one thread.
class ScanSource
{
public:
    virtual ~ScanSource() = default;
    // Reads up to n bytes at offset iAt into p: the count read, 0 at the end of the text, -1 on
    // an error (errno set). A stream is read at increasing offsets, each byte once.
    virtual long f_read(size_t iAt, char* p, size_t n) = 0;
    // A file: any thread may read at any offset.
    virtual bool f_random_access() const = 0;
    // A file's size when it was opened (it is read to its end, whatever it is then); 0 for a stream.
    virtual size_t f_size() const = 0;
};

// f_scan_matrix_runs over a source, its header line 1 skipped and said as there: the same runs
// and outcome as the text read whole gives, with the line limit of MatrixStreamScanner. The text
// is read in pieces (of iPieceBytes, 0: chosen from the size) at most a window of them ahead of
// the one delivered, so the memory held is bounded by those pieces, not the input's size. A read
// that fails stops the scan: iReadErrno receives its errno (else 0), the runs of the pieces before
// it delivered, the outcome empty.
ScanOutcome f_scan_source_runs(ScanSource& source, const RunSink& fnRuns, int& iReadErrno, unsigned iThreads = 0,
                               size_t iPieceBytes = 0, size_t iMaxLine = SIZE_MAX);

// f_scan_source_runs appending each run to the table (which is not cleared first).
ScanOutcome f_scan_source_into(ScanSource& source, UserTable& table, int& iReadErrno, unsigned iThreads = 0,
                               size_t iPieceBytes = 0, size_t iMaxLine = SIZE_MAX);

// The scanner over a stream, fed in chunks of any size: the rows and the outcome are those of
// f_scan_matrix over the whole text, but only one line is held at a time. A line longer than
// iMaxLine bytes is a syntax error in that line.
class MatrixStreamScanner
{
public:
    static constexpr size_t kMaxLine = size_t{1} << 20;

    explicit MatrixStreamScanner(RowSink fnRowSink, size_t iMaxLineBytes = kMaxLine);

    // False once the scan has stopped at an error (further chunks are ignored).
    bool f_feed(std::string_view sChunk);
    // Scans the unfinished last line and gives the outcome.
    ScanOutcome f_finish();

private:
    bool f_scan_line(std::string_view sLine);

    RowSink fnRow;
    size_t iMaxLine;
    std::string sPending; // the line begun but not yet ended
    int iLinesDone = 0;
    ScanOutcome outcome;
};

// The message of a scan that stopped: f_syntax_error_message for a syntax error, else
// "Negative value in line %d, column %d" or "Number out of range in line %d, column %d".
std::string f_scan_error_message(const ScanOutcome& outcome);

// The user id text of a first-column value: "%g" when that text reads back as the same number,
// else the shortest text that does, so distinct ids never merge.
std::string f_user_id_text(double dId);
// The same of a first field sField that reads as dId: a whole number of 2^53 or more written in
// digits is kept as its digits (without a plus sign or leading zeros), since a double cannot tell
// it from its neighbours and such ids would merge; below 2^53 (every id a double holds exactly)
// the text is f_user_id_text(dId), so "001" and "1" stay one user.
std::string f_user_id_text(std::string_view sField, double dId);

// "Syntax error in line %d\n" followed by the eight-line help text.
std::string f_syntax_error_message(int iLine);

// The six cells of data-list row n (0-based): "No" (n + 1), "User", "Hold", "Pass", "Hold Max",
// "Pass Max".
std::array<std::string, 6> f_data_row_texts(long long n, const std::string& userId, const Selection& sel);

// Pieces of about iPieceBytes, each ending just after a line feed (the last at the text's end):
// what the scanners of both forms hand to their threads.
std::vector<std::string_view> f_split_at_line_feeds(std::string_view sText, size_t iPieceBytes);

} // namespace varnexa
