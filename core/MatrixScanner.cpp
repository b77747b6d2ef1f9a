#include "core/MatrixScanner.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace varnexa {

namespace {

bool f_starts_number(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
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
    std::string sId;
};

LineStart f_line_start(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) {
        ++p;
    }
    const char* pField = p;
    while (p < end && !f_ends_field(*p)) {
        ++p;
    }
    const std::string_view sField(pField, static_cast<size_t>(p - pField));
    if (std::none_of(sField.begin(), sField.end(), f_is_letter)) {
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
    const char* pLineEnd = std::find(p, end, '\n');
    const bool bNumbers = std::any_of(p, pLineEnd, [](char c) { return f_starts_number(c); });
    return {bNumbers ? LineStart::TextId : LineStart::Header, bNumbers ? p : pLineEnd, std::string(sField)};
}

} // namespace

ScanOutcome f_scan_matrix(std::string_view sText, const RowSink& fnRow)
{
    const char* p = sText.data();
    const char* end = p + sText.size();
    int c = 0;
    int L = 0;
    std::string userId;
    Selection sel;
    // Takes the first field of the line at p as its id when it is text.
    auto f_begin_line = [&]() {
        LineStart start = f_line_start(p, end);
        if (start.kind == LineStart::TextId) {
            userId = std::move(start.sId);
            c = 1;
        }
        if (start.kind != LineStart::Numbers) {
            p = start.pFieldEnd;
        }
    };
    f_begin_line();
    while (p < end) {
        while (p < end && !f_starts_number(*p)) {
            if (*p == '\n') {
                if (c != 0 && c != 5) {
                    return {true, L + 1};
                }
                ++L;
                c = 0;
                ++p;
                f_begin_line();
                continue;
            } else if ((*p == '-' || *p == '+') && p + 1 < end && f_starts_number(p[1])) {
                break;
            }
            ++p;
        }
        if (p >= end) {
            break;
        }
        double d = 0.0;
        const char* q = f_scan_decimal(p, end, d);
        // Past the whole number, exponent included, and past any run of digits and points it
        // starts (1.2.3 is one token that reads as 1.2).
        const char* r = p;
        if (*r == '-' || *r == '+') {
            ++r;
        }
        while (r < end && f_starts_number(*r)) {
            ++r;
        }
        if (q == p) {
            d = 0.0; // a lone point (or sign and point) reads as 0
        }
        p = std::max(q, r);
        // No budget has a negative amount or limit.
        if (c >= 1 && c <= 4 && d < 0.0) {
            return {true, L + 1, c + 1};
        }
        switch (c) {
        case 0:
            userId = f_user_id_text(d);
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
            fnRow(userId, sel);
            break;
        default:
            return {true, L + 1};
        }
        ++c;
    }
    return {};
}

MatrixStreamScanner::MatrixStreamScanner(RowSink fnRowSink, size_t iMaxLineBytes)
    : fnRow(std::move(fnRowSink))
    , iMaxLine(iMaxLineBytes)
{
}

bool MatrixStreamScanner::f_scan_line(std::string_view sLine)
{
    const ScanOutcome lineOutcome = f_scan_matrix(sLine, fnRow);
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
    return {f_format_int(n + 1), userId, f_format_g(sel.hold), f_format_g(sel.pass), f_format_g(sel.maxHold),
            f_format_g(sel.maxPass)};
}

} // namespace varnexa
