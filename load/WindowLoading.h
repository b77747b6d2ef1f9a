// Loading as the desktop window does it: a pasted text (or a text file read whole) and a file
// that may be a workbook. The window shows the rows as they come and its own messages; the forms,
// the scanners and the reader process are chosen here, as for every other front end.
#pragma once

#include "core/MatrixScanner.h"
#include "core/UserTable.h"
#include "workbook/WorkbookImport.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace varnexa {

// What a text gave besides its rows.
struct TextLoad
{
    size_t iGoods = 0;           // the general form's goods, 0 for the five columns
    bool bHeaderSkipped = false; // line 1 was a header
    std::string sError;          // the scanner's whole message (help text included), empty when read
    int iLine = 0;               // its 1-based line
    int iColumn = 0;             // its field, 0 when the line as a whole is at fault
};

// A text into the table (which the caller has cleared), on every core: the general form when its
// first line names prices and quantities, else the five columns, whose runs of one user are also
// handed to fnRuns in input order (the data list shows them so). The rows before an error stay.
TextLoad f_load_window_text(std::string_view sText, UserTable& table, const RunSink& fnRuns);

// Imports sPath when it is a workbook (by its content, not its name), its cells read by the
// reader process, with sink's rows, statuses and messages; a damaged file is a workbook whose
// import tells why. False, with nothing read, when it is a text.
bool f_import_workbook_file(const std::string& sPath, UserTable& table, ImportSink& sink);

} // namespace varnexa
