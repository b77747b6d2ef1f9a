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

ScanOutcome f_scan_matrix(std::string_view sText, const RowSink& fnRow)
{
    const char* p = sText.data();
    const char* end = p + sText.size();
    int c = 0;
    int L = 0;
    std::string userId;
    Selection sel;
    while (p < end) {
        while (p < end && !f_starts_number(*p)) {
            if (*p == '\n') {
                if (c != 0 && c != 5) {
                    return {true, L + 1};
                }
                ++L;
                c = 0;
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
