#include "core/MatrixScanner.h"

#include "core/NumberText.h"
#include "core/OrderedQueue.h"
#include "core/PriceQuantityScanner.h"
#include "core/UsableCores.h"
#include "core/WorkerGroup.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnexa {

std::vector<std::string_view> f_split_at_line_feeds(std::string_view sText, size_t iPieceBytes)
{
    std::vector<std::string_view> vPieces;
    size_t at = 0;
    while (at < sText.size()) {
        size_t cut = sText.size();
        if (sText.size() - at > iPieceBytes) {
            const size_t lf = sText.find('\n', at + iPieceBytes - 1);
            cut = lf == std::string_view::npos ? sText.size() : lf + 1;
        }
        vPieces.push_back(sText.substr(at, cut - at));
        at = cut;
    }
    return vPieces;
}

namespace {

bool f_starts_number(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

bool f_is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The separators of the common line.
bool f_is_blank_sep(char c)
{
    return c == '\t' || c == ' ' || c == ',' || c == ';';
}

} // namespace

std::string f_user_id_text(double dId)
{
    std::string s = f_format_g(dId);
    const auto back = f_read_lf(s);
    if (!back || *back == dId || !std::isfinite(dId)) {
        return s;
    }
    return f_format_shortest(dId);
}

std::string f_user_id_text(std::string_view sField, double dId)
{
    constexpr double kExactBelow = 9007199254740992.0; // 2^53
    const bool bMinus = !sField.empty() && sField[0] == '-';
    std::string_view sDigits = sField.substr(!sField.empty() && (sField[0] == '-' || sField[0] == '+') ? 1 : 0);
    if (!(std::fabs(dId) >= kExactBelow) || sDigits.empty()
        || !std::all_of(sDigits.begin(), sDigits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return f_user_id_text(dId);
    }
    sDigits.remove_prefix(std::min(sDigits.find_first_not_of('0'), sDigits.size() - 1));
    std::string sId(bMinus ? 1 : 0, '-');
    sId.append(sDigits);
    return sId;
}

namespace {

bool f_is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool f_ends_field(char c)
{
    return c == '\t' || c == ',' || c == ';' || c == ' ' || c == '\r' || c == '\n';
}

// How a line starts: a first field that holds a letter and is not a number is a text id.
struct LineStart
{
    enum Kind { Numbers, TextId, Header } kind = Numbers;
    const char* pFieldEnd = nullptr;
    std::string_view sId;
};

// p and end bound one line, its line feed excluded.
LineStart f_line_start(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) {
        ++p;
    }
    const char* pField = p;
    bool bLetter = false;
    while (p < end && !f_ends_field(*p)) {
        bLetter = bLetter || f_is_letter(*p);
        ++p;
    }
    if (!bLetter) {
        return {};
    }
    // A number with an exponent (1e5) or a sign is still a number.
    const char* pNumber = pField;
    if (pNumber < p && (*pNumber == '-' || *pNumber == '+')) {
        ++pNumber;
    }
    double d = 0.0;
    if (pNumber < p && f_starts_number(*pNumber) && f_scan_decimal(pNumber, p, d) == p) {
        return {};
    }
    const bool bNumbers = std::any_of(p, end, [](char c) { return f_starts_number(c); });
    return {bNumbers ? LineStart::TextId : LineStart::Header, bNumbers ? p : end,
            std::string_view(pField, static_cast<size_t>(p - pField))};
}

// The scan of [p, end), line by line: a line feed always ends a row or the scan, so no state
// but the id passes from one line to the next, and a text split after a line feed scans as its
// pieces do. Each row goes to fnSink(userId, bNewRun, sel), bNewRun telling that its id differs
// from the previous row's. iLines receives the number of line feeds of a scan without error.
template <class Sink>
ScanOutcome f_scan_lines(const char* p, const char* end, Sink&& fnSink, int& iLines, size_t iMaxLine = SIZE_MAX)
{
    int L = 0;
    std::string userId;
    bool bNewRun = true;
    // The number text the current numeric id was read from: the same text again is the same
    // id, without reading and writing it once more (a user's rows usually come together).
    const char* pIdText = nullptr;
    size_t iIdLength = 0;
    // The numeric id read from [pText, pEnd) as d.
    auto f_take_id = [&](const char* pText, const char* pEnd, double d) {
        const auto iLength = static_cast<size_t>(pEnd - pText);
        if (pIdText != nullptr && iLength == iIdLength && std::memcmp(pIdText, pText, iLength) == 0) {
            return;
        }
        // A whole number below a million, written without sign or leading zero, is its own "%g"
        // text.
        const bool bPlain = iLength <= 6 && *pText >= '1' && *pText <= '9'
            && std::all_of(pText, pEnd, [](char ch) { return f_is_digit(ch); });
        std::string sId = bPlain ? std::string(pText, iLength) : f_user_id_text(std::string_view(pText, iLength), d);
        if (sId != userId) {
            userId = std::move(sId);
            bNewRun = true;
        }
        pIdText = pText;
        iIdLength = iLength;
    };
    Selection sel;
    while (p < end) {
        const char* pLineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const bool bLineFeed = pLineEnd != nullptr;
        if (!bLineFeed) {
            pLineEnd = end;
        }
        if (static_cast<size_t>(pLineEnd - p) > iMaxLine) {
            return {true, L + 1};
        }
        // The common line, five plain numbers apart by blanks, tabs, commas or semicolons, is read
        // at once; any other goes the general way below, from its start, which reads it alike.
        // The line feed ends every number and every run of separators, so no end is checked.
        if (bLineFeed && f_is_digit(*p)) {
            double v[5];
            const char* q = p;
            const char* pIdEnd = nullptr;
            int k = 0;
            for (; k < 5; ++k) {
                q = f_plain_decimal_before(q, v[k]);
                if (q == nullptr) {
                    break;
                }
                pIdEnd = k == 0 ? q : pIdEnd;
                const char* pNumberEnd = q;
                while (f_is_blank_sep(*q)) {
                    ++q;
                }
                if (q == pNumberEnd && k < 4) {
                    break; // "1.5.2", "2-3": the general way
                }
            }
            while (k == 5 && (*q == '\r' || f_is_blank_sep(*q))) {
                ++q;
            }
            if (k == 5 && q == pLineEnd) {
                f_take_id(p, pIdEnd, v[0]);
                sel = {v[1], v[2], v[3], v[4]};
                fnSink(userId, bNewRun, sel);
                bNewRun = false;
                ++L;
                p = pLineEnd + 1;
                continue;
            }
        }
        int c = 0;
        const LineStart start = f_line_start(p, pLineEnd);
        if (start.kind == LineStart::TextId) {
            if (start.sId != userId) {
                userId.assign(start.sId);
                bNewRun = true;
            }
            pIdText = nullptr;
            c = 1;
        }
        if (start.kind != LineStart::Numbers) {
            p = start.pFieldEnd;
        }
        for (;;) {
            while (p < pLineEnd && !f_starts_number(*p)) {
                if ((*p == '-' || *p == '+') && p + 1 < pLineEnd && f_starts_number(p[1])) {
                    break;
                }
                ++p;
            }
            if (p >= pLineEnd) {
                break;
            }
            double d = 0.0;
            const char* q = f_scan_decimal(p, pLineEnd, d);
            // Past the whole number, exponent included, and past any run of digits and points it
            // starts (1.2.3 is one token that reads as 1.2). A number followed by neither digit
            // nor point ends that run itself.
            const char* r = q;
            if (q == p || (q < pLineEnd && *q == '.')) {
                r = p;
                if (*r == '-' || *r == '+') {
                    ++r;
                }
                while (r < pLineEnd && f_starts_number(*r)) {
                    ++r;
                }
            }
            if (q == p) {
                d = 0.0; // a lone point (or sign and point) reads as 0
            }
            // A number beyond the largest double is no amount and no id: refused, not infinity.
            if (c <= 4 && std::isinf(d)) {
                return {true, L + 1, c + 1, true};
            }
            // No budget has a negative amount or limit.
            if (c >= 1 && c <= 4 && d < 0.0) {
                return {true, L + 1, c + 1};
            }
            switch (c) {
            case 0:
                f_take_id(p, q, d);
                break;
            case 1:
                sel.hold = d;
                break;
            case 2:
                sel.pass = d;
                break;
            case 3:
                sel.maxHold = d;
                break;
            case 4:
                sel.maxPass = d;
                fnSink(userId, bNewRun, sel);
                bNewRun = false;
                break;
            default:
                return {true, L + 1};
            }
            ++c;
            p = std::max(q, r);
        }
        if (!bLineFeed) {
            break; // an unfinished last row is dropped
        }
        if (c != 0 && c != 5) {
            return {true, L + 1};
        }
        ++L;
        p = pLineEnd + 1;
    }
    iLines = L;
    return {};
}

// The rows of one piece of the text, kept until the pieces before it have been delivered.
struct PieceRows
{
    size_t iPiece = 0;
    std::string_view sText; // the piece's lines, each with its line feed (the last perhaps without)
    std::string sOwned;     // the bytes sText lies in, when the piece was read rather than given
    size_t iAt = 0;         // a file's piece: the offsets of the lines it owns, those starting in [iAt, iEnd)
    size_t iEnd = 0;
    int iErrno = 0; // a failed read of the piece's text
    std::vector<Selection> vRows;
    std::vector<std::pair<std::string, size_t>> vRuns; // a user id and the start of its run in vRows
    ScanOutcome outcome;
    int iLines = 0;
    std::exception_ptr pError; // out of memory in the scanning thread, thrown again by the caller

    // Empty again for the next piece, its memory kept: a piece delivered is used again, so a large
    // text costs no fresh pages piece after piece.
    void f_empty()
    {
        sText = {};
        sOwned.clear();
        iErrno = 0;
        vRows.clear();
        vRuns.clear();
        outcome = {};
        iLines = 0;
        pError = nullptr;
    }
};

// Where the pieces' texts come from. The delivering thread sets each piece up in order
// (f_next); the thread that scans it reads its text first (f_fill), so a file is read by all
// the scanning threads at once.
class PieceFeed
{
public:
    virtual ~PieceFeed() = default;
    // False when the text has no more pieces (piece untouched).
    virtual bool f_next(PieceRows& piece) = 0;
    virtual void f_fill(PieceRows&) { }
    // Whether f_next has handed out the last piece.
    virtual bool f_done() const = 0;
    // Whether the text's first line may be a header to skip: the text of f_scan_matrix_runs has
    // lost its header before it is split.
    virtual bool f_may_have_header() const { return false; }
};

// A text in memory, split at line feeds.
class MemoryFeed : public PieceFeed
{
public:
    MemoryFeed(std::string_view sText, size_t iPieceBytes)
        : vPieces(f_split_at_line_feeds(sText, iPieceBytes))
    {
    }
    bool f_next(PieceRows& piece) override
    {
        if (iNext == vPieces.size()) {
            return false;
        }
        piece.sText = vPieces[iNext++];
        return true;
    }
    bool f_done() const override { return iNext == vPieces.size(); }

private:
    std::vector<std::string_view> vPieces;
    size_t iNext = 0;
};

// Reads [iAt, iAt + n) of the source into s after its bytes, stopping early at the text's end;
// false on a read error (errno set).
bool f_read_more(ScanSource& source, size_t iAt, size_t n, std::string& s, bool& bEnd)
{
    const size_t iHad = s.size();
    s.resize(iHad + n);
    size_t iGot = 0;
    while (iGot < n) {
        const long r = source.f_read(iAt + iGot, s.data() + iHad + iGot, n - iGot);
        if (r < 0) {
            s.resize(iHad + iGot);
            return false;
        }
        if (r == 0) {
            bEnd = true;
            break;
        }
        iGot += static_cast<size_t>(r);
    }
    s.resize(iHad + iGot);
    return true;
}

// A file read at offsets: each piece owns the lines that start in its stretch of about
// iPieceBytes; its thread reads the byte before the stretch (to find where its first line starts)
// and on past the stretch to the end of its last line. The last piece reads to the end of the
// file, however much it has grown since its size was taken.
class FileFeed : public PieceFeed
{
public:
    FileFeed(ScanSource& src, size_t iPieceBytes, size_t iMaxLineBytes)
        : source(src)
        , iPiece(std::max<size_t>(iPieceBytes, 1))
        , iSize(src.f_size())
        , iMaxLine(iMaxLineBytes)
    {
    }
    size_t f_count() const { return std::max<size_t>((iSize + iPiece - 1) / iPiece, 1); }
    bool f_next(PieceRows& piece) override
    {
        if (iNext == f_count()) {
            return false;
        }
        piece.iAt = iNext * iPiece;
        piece.iEnd = ++iNext == f_count() ? SIZE_MAX : piece.iAt + iPiece;
        return true;
    }
    bool f_done() const override { return iNext == f_count(); }
    void f_fill(PieceRows& piece) override
    {
        std::string& s = piece.sOwned;
        s.clear();
        bool bEnd = false;
        const size_t iFrom = piece.iAt == 0 ? 0 : piece.iAt - 1;
        const size_t iStretch = piece.iEnd == SIZE_MAX ? iPiece + 1 : piece.iEnd - iFrom;
        if (!f_read_more(source, iFrom, iStretch, s, bEnd)) {
            piece.iErrno = errno;
            return;
        }
        // The first line feed at or after iAt - 1 ends the line the piece before owns.
        size_t iBegin = 0;
        if (piece.iAt > 0) {
            const size_t lf = s.find('\n');
            if (lf == std::string::npos) {
                return; // a line runs through the whole stretch: the piece owns none
            }
            iBegin = lf + 1;
        }
        // On to the line feed that ends the last line, or the end of the file; a last line
        // longer than any line may be is read only as far as shows it too long.
        size_t iCut = std::string::npos;
        const size_t iLastLf = s.rfind('\n');
        const size_t iLastStart = iLastLf == std::string::npos ? iBegin : iLastLf + 1;
        if (!s.empty() && s.back() == '\n' && piece.iEnd != SIZE_MAX) {
            iCut = s.size();
        }
        size_t iStep = size_t{1} << 16;
        while (iCut == std::string::npos && !bEnd) {
            const size_t iOld = s.size();
            if (piece.iEnd != SIZE_MAX && iOld - iLastStart > iMaxLine) {
                break;
            }
            if (!f_read_more(source, iFrom + iOld, iStep, s, bEnd)) {
                piece.iErrno = errno;
                return;
            }
            iStep = std::min(iStep * 2, size_t{1} << 24);
            if (piece.iEnd == SIZE_MAX) {
                continue;
            }
            const size_t lf = s.find('\n', iOld);
            if (lf != std::string::npos) {
                iCut = lf + 1;
            }
        }
        if (iCut == std::string::npos) {
            iCut = s.size();
        }
        piece.sText = std::string_view(s).substr(iBegin, iCut - iBegin);
    }
    bool f_may_have_header() const override { return true; }

private:
    ScanSource& source;
    const size_t iPiece;
    const size_t iSize;
    const size_t iMaxLine;
    size_t iNext = 0;
};

// A stream read in order by the delivering thread, in pieces that end at a line feed; what
// follows the last line feed read waits for the next piece. A line longer than any line may be
// ends the reading: its piece holds enough of it to show it too long.
class StreamFeed : public PieceFeed
{
public:
    StreamFeed(ScanSource& src, size_t iPieceBytes, size_t iMaxLineBytes)
        : source(src)
        , iPiece(std::max<size_t>(iPieceBytes, 1))
        , iMaxLine(iMaxLineBytes)
    {
    }
    bool f_next(PieceRows& piece) override
    {
        if (f_done()) {
            return false;
        }
        std::string& s = piece.sOwned;
        s.assign(sCarry);
        sCarry.clear();
        size_t iWant = iPiece;
        for (;;) {
            if (!bEnd && s.size() < iWant) {
                const size_t iHad = s.size();
                const bool bRead = f_read_more(source, iAt, iWant - iHad, s, bEnd);
                iAt += s.size() - iHad;
                if (!bRead) {
                    piece.iErrno = errno;
                    bEnd = true;
                    return true;
                }
            }
            if (bEnd) {
                break; // the rest of the stream is this piece's
            }
            const size_t lf = s.rfind('\n');
            if (lf != std::string::npos) {
                sCarry.assign(s, lf + 1);
                s.resize(lf + 1);
                break;
            }
            if (s.size() > iMaxLine) {
                bEnd = true; // a line too long: the scan stops in it, the rest stays unread
                break;
            }
            iWant = s.size() + std::max(iPiece, size_t{1} << 16);
        }
        piece.sText = s;
        return true;
    }
    bool f_done() const override { return bEnd && sCarry.empty(); }
    bool f_may_have_header() const override { return true; }

private:
    ScanSource& source;
    const size_t iPiece;
    const size_t iMaxLine;
    size_t iAt = 0; // the bytes read from the stream so far
    bool bEnd = false;
    std::string sCarry;
};

size_t f_header_bytes(std::string_view sText);

// Scans the piece's text; bMayHaveHeader: its first line is the text's, skipped when a header
// (and counted), unless longer than any line may be.
void f_scan_piece(PieceRows& piece, size_t iMaxLine, bool bMayHaveHeader)
{
    try {
        std::string_view sText = piece.sText;
        const size_t iHeader = bMayHaveHeader ? f_header_bytes(sText) : 0;
        const bool bHeader = iHeader > 0 && iHeader - (sText[iHeader - 1] == '\n' ? 1 : 0) <= iMaxLine;
        if (bHeader) {
            sText.remove_prefix(iHeader);
        }
        piece.vRows.reserve(sText.size() / 24);
        piece.outcome = f_scan_lines(
            sText.data(), sText.data() + sText.size(),
            [&piece](const std::string& userId, bool bNewRun, const Selection& sel) {
                if (bNewRun) {
                    piece.vRuns.emplace_back(userId, piece.vRows.size());
                }
                piece.vRows.push_back(sel);
            },
            piece.iLines, iMaxLine);
        if (bHeader) {
            piece.outcome.bHeaderSkipped = true;
            piece.outcome.iLine += piece.outcome.bSyntaxError ? 1 : 0;
            ++piece.iLines;
        }
    } catch (...) {
        piece.pError = std::current_exception();
    }
}

ScanOutcome f_scan_pieces(PieceFeed& feed, const RunSink& fnRuns, unsigned iThreads, size_t iMaxLine, int& iReadErrno)
{
    // Threads scan the pieces in order, at most a window ahead of the one being delivered, so the
    // rows held besides the caller's own copy stay a few pieces' worth.
    OrderedQueue<PieceRows> queue(2 * size_t{iThreads});
    const bool bHeader = feed.f_may_have_header();
    // A text of one piece is scanned here, without starting a thread.
    PieceRows first;
    bool bMore = feed.f_next(first);
    const bool bSeveral = bMore && !feed.f_done();
    size_t iPut = 0;
    if (bMore) {
        queue.f_put(std::move(first));
        iPut = 1;
    }
    auto f_scan = [&](PieceRows& piece) {
        try {
            feed.f_fill(piece);
        } catch (...) {
            piece.pError = std::current_exception();
            return;
        }
        if (piece.iErrno == 0) {
            f_scan_piece(piece, iMaxLine, bHeader && piece.iPiece == 0);
        }
    };
    WorkerGroup scanners(bSeveral && iThreads > 1 ? iThreads : 0, [&](const std::stop_token& stop) {
        while (auto* pSlot = queue.f_take(stop)) {
            f_scan(pSlot->item);
            queue.f_finish(*pSlot);
        }
    });
    // The calling thread delivers the pieces, and scans them itself when no thread could start.
    std::function<void(PieceRows&)> fnScanHere;
    if (scanners.f_started() == 0) {
        fnScanHere = f_scan;
    }
    ScanOutcome outcome;
    int iLinesBefore = 0;
    std::vector<PieceRows> vSpare; // delivered pieces, emptied
    for (;;) {
        while (bMore && queue.f_has_room()) {
            PieceRows piece;
            if (!vSpare.empty()) {
                piece = std::move(vSpare.back());
                vSpare.pop_back();
            }
            piece.iPiece = iPut;
            bMore = feed.f_next(piece);
            if (bMore) {
                ++iPut;
                queue.f_put(std::move(piece));
            }
        }
        std::optional<PieceRows> done = queue.f_pop({}, fnScanHere);
        if (!done) {
            break;
        }
        PieceRows& piece = *done;
        if (piece.pError) {
            std::rethrow_exception(piece.pError); // the group stops and joins its threads
        }
        if (piece.iErrno != 0) {
            iReadErrno = piece.iErrno;
            return {};
        }
        outcome.bHeaderSkipped = outcome.bHeaderSkipped || piece.outcome.bHeaderSkipped;
        for (size_t i = 0; i < piece.vRuns.size(); ++i) {
            const size_t iEnd = i + 1 < piece.vRuns.size() ? piece.vRuns[i + 1].second : piece.vRows.size();
            const size_t iStart = piece.vRuns[i].second;
            fnRuns(piece.vRuns[i].first, piece.vRows.data() + iStart, iEnd - iStart);
        }
        if (piece.outcome.bSyntaxError) {
            const bool bSkipped = outcome.bHeaderSkipped;
            outcome = piece.outcome;
            outcome.iLine += iLinesBefore;
            outcome.bHeaderSkipped = bSkipped;
            break;
        }
        iLinesBefore += piece.iLines;
        piece.f_empty();
        vSpare.push_back(std::move(piece));
    }
    return outcome;
}

// The bytes of a header line 1 with its line feed; 0 when line 1 is not a header.
size_t f_header_bytes(std::string_view sText)
{
    const size_t lf = sText.find('\n');
    if (!f_is_header_line(sText.substr(0, lf))) {
        return 0;
    }
    return lf == std::string_view::npos ? sText.size() : lf + 1;
}

// The scan after a header line, with its lines counted from the text's start.
template <class Scan> ScanOutcome f_after_header(std::string_view sText, Scan&& fnScan)
{
    const size_t iHeader = f_header_bytes(sText);
    ScanOutcome outcome = fnScan(sText.substr(iHeader));
    if (iHeader > 0) {
        outcome.bHeaderSkipped = true;
        if (outcome.bSyntaxError) {
            ++outcome.iLine;
        }
    }
    return outcome;
}

ScanOutcome f_scan_lines_of(std::string_view sText, const RowSink& fnRow)
{
    int iLines = 0;
    return f_scan_lines(
        sText.data(), sText.data() + sText.size(),
        [&fnRow](const std::string& userId, bool, const Selection& sel) { fnRow(userId, sel); }, iLines);
}

ScanOutcome f_scan_runs_of(std::string_view sText, const RunSink& fnRuns, unsigned iThreads, size_t iPieceBytes,
                           size_t iMaxLine);

} // namespace

ScanOutcome f_scan_matrix(std::string_view sText, const RowSink& fnRow)
{
    return f_after_header(sText, [&](std::string_view sRest) { return f_scan_lines_of(sRest, fnRow); });
}

ScanOutcome f_scan_matrix_runs(std::string_view sText, const RunSink& fnRuns, unsigned iThreads, size_t iPieceBytes,
                               size_t iMaxLine)
{
    return f_after_header(
        sText, [&](std::string_view sRest) { return f_scan_runs_of(sRest, fnRuns, iThreads, iPieceBytes, iMaxLine); });
}

namespace {

ScanOutcome f_scan_runs_of(std::string_view sText, const RunSink& fnRuns, unsigned iThreads, size_t iPieceBytes,
                           size_t iMaxLine)
{
    if (iThreads == 0) {
        iThreads = f_usable_cores();
    }
    if (iPieceBytes == 0 && iThreads > 1 && sText.size() >= kParallelScanBytes) {
        // Several pieces per thread, so that a slow piece holds no thread idle for long.
        iPieceBytes = std::max(sText.size() / (size_t{iThreads} * 8), size_t{1} << 20);
    }
    if (iPieceBytes != 0) {
        MemoryFeed feed(sText, iPieceBytes);
        int iReadErrno = 0; // a text in memory has no read to fail
        return f_scan_pieces(feed, fnRuns, iThreads, iMaxLine, iReadErrno);
    }
    // One thread: each run goes out as soon as the next one starts.
    std::vector<Selection> vRun;
    std::string sRunId;
    int iLines = 0;
    const ScanOutcome outcome = f_scan_lines(
        sText.data(), sText.data() + sText.size(),
        [&](const std::string& userId, bool bNewRun, const Selection& sel) {
            if (bNewRun && !vRun.empty()) {
                fnRuns(sRunId, vRun.data(), vRun.size());
                vRun.clear();
            }
            if (bNewRun) {
                sRunId = userId;
            }
            vRun.push_back(sel);
        },
        iLines, iMaxLine);
    if (!vRun.empty()) {
        fnRuns(sRunId, vRun.data(), vRun.size());
    }
    return outcome;
}

} // namespace

namespace {

// A run sink appending to the table. Ids mostly come in ascending order, so the place after the
// last user is the best hint.
class TableRuns
{
public:
    explicit TableRuns(UserTable& t)
        : table(t)
        , itLast(t.f_end())
    {
    }
    void operator()(const std::string& userId, const Selection* pRows, size_t iCount)
    {
        if (itLast != table.f_end() && itLast->first == userId) {
            itLast->second.f_add_lines(pRows, iCount);
            return;
        }
        itLast = table.f_append_run(itLast == table.f_end() ? itLast : std::next(itLast), userId, pRows, iCount);
    }

private:
    UserTable& table;
    UserTable::Map::iterator itLast;
};

} // namespace

ScanOutcome f_scan_matrix_into(std::string_view sText, UserTable& table, unsigned iThreads, size_t iPieceBytes,
                               size_t iMaxLine)
{
    return f_scan_matrix_runs(sText, TableRuns(table), iThreads, iPieceBytes, iMaxLine);
}

namespace {

ScanOutcome f_scan_source(ScanSource& source, const RunSink& fnRuns, int& iReadErrno, unsigned iThreads,
                          size_t iPieceBytes, size_t iMaxLine)
{
    iReadErrno = 0;
    if (iThreads == 0) {
        iThreads = f_usable_cores();
    }
    if (!source.f_random_access()) {
        StreamFeed feed(source, iPieceBytes == 0 ? kStreamPieceBytes : iPieceBytes, iMaxLine);
        return f_scan_pieces(feed, fnRuns, iThreads, iMaxLine, iReadErrno);
    }
    if (iPieceBytes == 0) {
        // Several pieces per thread, so that a slow piece holds no thread idle for long; a small
        // file is one piece, scanned without starting a thread.
        const size_t iSize = source.f_size();
        iPieceBytes = iSize < kParallelScanBytes
            ? std::max<size_t>(iSize, 1)
            : std::clamp(iSize / (size_t{iThreads} * 8), size_t{1} << 20, kStreamPieceBytes);
    }
    FileFeed feed(source, iPieceBytes, iMaxLine);
    return f_scan_pieces(feed, fnRuns, iThreads, iMaxLine, iReadErrno);
}

} // namespace

ScanOutcome f_scan_source_runs(ScanSource& source, const RunSink& fnRuns, int& iReadErrno, unsigned iThreads,
                               size_t iPieceBytes, size_t iMaxLine)
{
    return f_scan_source(source, fnRuns, iReadErrno, iThreads, iPieceBytes, iMaxLine);
}

ScanOutcome f_scan_source_into(ScanSource& source, UserTable& table, int& iReadErrno, unsigned iThreads,
                               size_t iPieceBytes, size_t iMaxLine)
{
    return f_scan_source(source, TableRuns(table), iReadErrno, iThreads, iPieceBytes, iMaxLine);
}

MatrixStreamScanner::MatrixStreamScanner(RowSink fnRowSink, size_t iMaxLineBytes)
    : fnRow(std::move(fnRowSink))
    , iMaxLine(iMaxLineBytes)
{
}

bool MatrixStreamScanner::f_scan_line(std::string_view sLine)
{
    if (iLinesDone == 0 && f_header_bytes(sLine) > 0) {
        outcome.bHeaderSkipped = true;
        return true;
    }
    const ScanOutcome lineOutcome = f_scan_lines_of(sLine, fnRow);
    if (lineOutcome.bSyntaxError) {
        outcome = lineOutcome;
        outcome.iLine += iLinesDone;
        return false;
    }
    return true;
}

bool MatrixStreamScanner::f_feed(std::string_view sChunk)
{
    // Lines are scanned one by one: a line feed always ends a row or an error, so no state but
    // the line count passes from one line to the next.
    while (!outcome.bSyntaxError && !sChunk.empty()) {
        const size_t at = sChunk.find('\n');
        const size_t iTake = at == std::string_view::npos ? sChunk.size() : at + 1;
        if (sPending.size() + iTake > iMaxLine + (at == std::string_view::npos ? 0 : 1)) {
            outcome = {true, iLinesDone + 1};
            sPending.clear();
            return false;
        }
        if (at == std::string_view::npos) {
            sPending.append(sChunk);
            return true;
        }
        if (sPending.empty()) {
            f_scan_line(sChunk.substr(0, iTake));
        } else {
            sPending.append(sChunk.substr(0, iTake));
            f_scan_line(sPending);
            sPending.clear();
        }
        ++iLinesDone;
        sChunk.remove_prefix(iTake);
    }
    return !outcome.bSyntaxError;
}

ScanOutcome MatrixStreamScanner::f_finish()
{
    if (!outcome.bSyntaxError && !sPending.empty()) {
        f_scan_line(sPending);
        sPending.clear();
    }
    return outcome;
}

std::string f_scan_error_message(const ScanOutcome& outcome)
{
    if (outcome.bOutOfRange) {
        return "Number out of range in line " + f_format_int(outcome.iLine) + ", column "
            + f_format_int(outcome.iColumn);
    }
    if (outcome.iColumn != 0) {
        return "Negative value in line " + f_format_int(outcome.iLine) + ", column " + f_format_int(outcome.iColumn);
    }
    return f_syntax_error_message(outcome.iLine);
}

std::string f_syntax_error_message(int iLine)
{
    return "Syntax error in line " + f_format_int(iLine)
        + "\nCopy to the clipboard a matrix of numeric values (space or tab delimited)."
          "\n5 Columns and any number of rows"
          "\nEach row represents a valid selection in a given set"
          "\nColumn 1 - user id"
          "\nColumn 2 - hold (selection)"
          "\nColumn 3 - pass (selection)"
          "\nColumn 4 - max hold (set limit)"
          "\nColumn 5 - max pass (set limit)";
}

std::array<std::string, 6> f_data_row_texts(long long n, const std::string& userId, const Selection& sel)
{
    return {f_format_int(n + 1),    userId, f_format_g(sel.hold), f_format_g(sel.pass), f_format_g(sel.maxHold),
            f_format_g(sel.maxPass)};
}

} // namespace varnexa
