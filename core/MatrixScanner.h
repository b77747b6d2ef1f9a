// The scanner of pasted text: a numeric matrix of five columns (user id, hold, pass, max hold,
// max pass) per line, turned into rows in input order.
#pragma once

#include "core/Selection.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace varnexa {

struct ScanOutcome
{
    bool bSyntaxError = false;
    int iLine = 0; // 1-based line of the syntax error, counted by line feeds
};

using RowSink = std::function<void(const std::string& userId, const Selection& sel)>;

// Delivers each complete row to fnRow at once, before scanning on. Every byte that is neither a
// digit nor a point is a separator, except a line feed (which ends a line) and a sign directly
// before a digit or a point (which belongs to its number). A line ending with one to four numbers,
// or a sixth number on a line, is a syntax error; rows before it have been delivered. An
// unfinished last row without a line feed is dropped silently.
ScanOutcome f_scan_matrix(std::string_view sText, const RowSink& fnRow);

// The user id text of a first-column value: "%g" when that text reads back as the same number,
// else the shortest text that does, so distinct ids never merge.
std::string f_user_id_text(double dId);

// "Syntax error in line %d\n" followed by the eight-line help text.
std::string f_syntax_error_message(int iLine);

// The six cells of data-list row n (0-based): "No" (n + 1), "User", "Hold", "Pass", "Hold Max",
// "Pass Max".
std::array<std::string, 6> f_data_row_texts(long long n, const std::string& userId, const Selection& sel);

} // namespace varnexa
