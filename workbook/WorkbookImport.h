// The workbook import: rows of columns A to E read cell by cell from a CellSource, from row 1 down
// to the first empty cell, into the user table.
#pragma once

#include "core/Selection.h"
#include "core/UserTable.h"

#include <stdexcept>
#include <string>

namespace varnexa {

// A workbook that cannot be opened or read: damaged, encrypted, not a workbook, unreadable.
class WorkbookError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the import needs of the spreadsheet side. Opening and reading raise WorkbookError.
class CellSource
{
public:
    virtual ~CellSource() = default;
    virtual bool f_start() = 0; // false when the reader cannot be started
    virtual void f_open_workbook(const std::string& sPath) = 0;
    // The entry of cell (cColumn 'A' to 'E', iRow from 1) of the sheet the workbook opens on, as
    // text; empty for an empty cell. A formula is its text beginning with "=".
    virtual std::string f_cell_text(char cColumn, int iRow) = 0;
    virtual void f_close_workbook() = 0;
    virtual void f_end() = 0;
};

// Where the import reports: one call per imported row (count from 1), the status texts of the
// run ("Loaded %d" every hundredth row, "Inport done"), and message-box texts.
class ImportSink
{
public:
    virtual ~ImportSink() = default;
    virtual void f_row(long long iCount, const std::string& userId, const Selection& sel) = 0;
    virtual void f_status(const std::string& sText) = 0;
    virtual void f_message(const std::string& sText) = 0;
};

// A number in a cell's text: leading blanks skipped, an optional sign, digits with at most one
// point, an optional exponent; whatever follows is ignored (12abc gives 12, 1.2.3 gives 1.2) and
// a text that holds no number gives 0.
double f_read_cell_number(const std::string& sText);

// Imports sPath through source into table (which the caller has cleared). Rows read before a
// failure stay. Returns false when the import ended on a failure (after its message).
bool WorkbookImport(CellSource& source, const std::string& sPath, UserTable& table, ImportSink& sink);

} // namespace varnexa
