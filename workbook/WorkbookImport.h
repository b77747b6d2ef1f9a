// The workbook import: rows read cell by cell from a CellSource, from row 1 down to the first
// empty cell, into the user table: columns A to E of the five-column form, or the id, K prices and
// K quantities a header row names.
#pragma once

#include "core/GoodsChoices.h"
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

// The most columns a workbook's rows are read across: an id, kMaxGoods prices and kMaxGoods
// quantities.
inline constexpr int kMaxWorkbookColumns = 1 + 2 * static_cast<int>(kMaxGoods);
// The most columns a worksheet can have (A to XFD): row 1 is read as far as its cells go, so that
// its header is judged by the text form's rules whatever its width.
inline constexpr int kMaxSheetColumns = 16384;

// A column's letters from its 0-based index: A to Z, then AA, AB and on.
std::string f_column_letters(int iColumn);

// What the import needs of the spreadsheet side. Opening and reading raise WorkbookError.
class CellSource
{
public:
    virtual ~CellSource() = default;
    virtual bool f_start() = 0; // false when the reader cannot be started
    virtual void f_open_workbook(const std::string& sPath) = 0;
    // The entry of cell (iColumn from 0 for A, iRow from 1) of the sheet the workbook opens on, as
    // text; empty for an empty cell. A formula is the value the file stores for it. Row 1 is read
    // across the whole sheet; in later rows columns A to E always, further ones as far as the
    // first row reaches (at most kMaxWorkbookColumns), and beyond them every cell reads as empty.
    virtual std::string f_cell_text_at(int iColumn, int iRow) = 0;
    // The same by its letter, 'A' to 'Z'.
    std::string f_cell_text(char cColumn, int iRow) { return f_cell_text_at(cColumn - 'A', iRow); }
    // Whether any cell of the first iColumns columns below iRow holds text, to tell the user that
    // rows were left unread. By default the next row is looked at.
    virtual bool f_has_cells_below(int iRow, int iColumns);
    // What the user should know of what was read, such as which sheet when the workbook does not
    // say; empty when nothing.
    virtual std::string f_note() { return {}; }
    // The letters messages name column iColumn by: the file's own column (A for 0).
    virtual std::string f_column_name(int iColumn) { return f_column_letters(iColumn); }
    virtual void f_close_workbook() = 0;
    virtual void f_end() = 0;
};

// Where the import reports: one call per imported row (count from 1), the status texts of the
// run ("Loaded %d" every hundredth row, "Inport done"), message-box texts, and warnings about
// an import that succeeded but left data out (shown as the status unless a sink says otherwise).
class ImportSink
{
public:
    virtual ~ImportSink() = default;
    virtual void f_row(long long iCount, const std::string& userId, const Selection& sel) = 0;
    virtual void f_status(const std::string& sText) = 0;
    virtual void f_message(const std::string& sText) = 0;
    virtual void f_warning(const std::string& sText) { f_status(sText); }
};

// A number in a cell's text: leading blanks skipped, an optional sign, digits with at most one
// point, an optional exponent; whatever follows is ignored (12abc gives 12, 1.2.3 gives 1.2) and
// a text that holds no number gives 0. A number beyond the largest double gives infinity, which
// the import refuses.
double f_read_cell_number(const std::string& sText);

// Imports sPath through source into table (which the caller has cleared): row 1 is skipped when
// it is a header (no number in B to E); a negative number in B to E is an error, and so is a number
// too large for a double (1E+400) in B to E or as the whole of A. Rows read before
// a failure stay. Returns false when the import ended on a failure (after its message); a
// workbook that yields no row succeeds with a warning.
//
// A row 1 that is a header of prices and quantities by the rules of the text form
// (f_read_goods_header, one field per cell up to the first empty one) makes the import read the
// general form: each later row the id and the 2K cells that header names, into the table's goods
// records, f_row called with the line form's view. The first row with an empty id ends the data;
// a row stops the import, the rows before it kept, when a cell is not a number ("Not a number in
// cell C7"), too large ("Number out of range in cell C7"), a price is not positive ("Price not
// positive in cell C7"), a quantity negative ("Negative quantity in cell C7"), a named cell is
// empty ("Too few fields in row 7: cell C7 is empty") or the bundle costs nothing or more than the
// largest double ("Bundle of zero cost in row 7", "Bundle cost out of range in row 7"). The header
// is all of row 1's cells up to its first empty one, so a header too wide or with other names is
// refused in the text form's words ("Too many goods: 1001 (at most 1000)"); cells to the right of
// the header's columns in later rows are not read.
bool WorkbookImport(CellSource& source, const std::string& sPath, UserTable& table, ImportSink& sink);

} // namespace varnexa
