// Comma-separated text read back into named columns of texts: tidy tables of the tool itself,
// summarised or turned into other file formats.
#pragma once

#include "core/CellTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnexa {

// A comma-separated table as texts: the header's names and each row's cells, quotes removed
// (RFC 4180: a quoted cell may hold commas, doubled quotes and line breaks). "\r\n" line ends
// read as "\n"; an empty last line is no row.
struct TextTable
{
    std::vector<std::string> vColumns;
    std::vector<std::vector<std::string>> vRows;
};

// The table in sText; an empty sError when it reads, else the message naming the line (a row
// whose cell count differs from the header's, an unclosed quote).
struct TextTableOutcome
{
    TextTable table;
    std::string sError;
};
TextTableOutcome f_read_text_table(std::string_view sText);

// A cell's number: the whole text one decimal number (std::from_chars, so the shortest text the
// tool writes reads back as the same double); nothing for an empty cell or a text.
std::optional<double> f_cell_number(const std::string& s);

// The tidy table's text (core/ResultsFile.h) as typed cells: the ids, modes and other texts as
// texts, the counts as counts, the rest as numbers, an empty cell as an empty text.
CellTable f_tidy_cell_table(const TextTable& tidy);

} // namespace varnexa
