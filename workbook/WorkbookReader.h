// Reads workbooks without a spreadsheet application: .xlsx, .xlsm and .ods through liborcus,
// legacy .xls through FreeXL, Stata's .dta through ReadStat, the format found from the file's
// content.
#pragma once

#include "workbook/WorkbookImport.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnexa {

enum class WorkbookFormat {
    None, // not a workbook
    Xlsx, // Office Open XML (.xlsx, .xlsm)
    Ods,  // OpenDocument spreadsheet
    Xls,  // legacy binary workbook (OLE2 compound file)
    Dta,  // Stata data file, versions 104 to 119
};

// Whether a file's first bytes (up to 8) are those of a format the readers take: a zip archive, an
// OLE2 compound file or a Stata file. Only such files go to the reader; the rest are read as text.
bool f_has_reader_magic(std::string_view sHead);

// The workbook format of the file's content; throws WorkbookError when the file cannot be read
// or is a zip archive whose parts unpack beyond the reader's bounds.
WorkbookFormat f_detect_workbook(const std::string& sPath);

// A cell's text as a spreadsheet application's formula bar shows it: a number with up to 15
// significant digits in the general form (7, 12.5, 0.001, 1E-05).
std::string f_general_number_text(double d);

// The text that stands in a cell's place for a formula whose file stores no value for it (files
// written by libraries that do not calculate). A control character, which no cell text of an XML
// workbook can hold; the import stops there, naming the cell.
inline const std::string kFormulaWithoutValue = "\x01formula";

// A CellSource over rows read at opening, by whatever reads the file: the first row as far as it
// goes, the others columns A to E and as many more as the first row reaches (at most
// kMaxWorkbookColumns).
class RowCellSource : public CellSource
{
public:
    bool f_start() override { return true; }
    // The format of sPath's content, found once: opening the same path again reuses it, so a
    // caller that asks first (to read other files as text) costs no second look at the file.
    // Throws WorkbookError as f_detect_workbook does.
    WorkbookFormat f_detect(const std::string& sPath);
    // Raises WorkbookError at a formula cell whose value the file does not store.
    std::string f_cell_text_at(int iColumn, int iRow) override;
    bool f_has_cells_below(int iRow, int iColumns) override;
    std::string f_note() override { return sNote; }
    void f_close_workbook() override { mapRows.clear(); }
    void f_end() override
    {
        mapRows.clear();
        sNote.clear();
        sDetectedPath.clear();
    }

    // Rows by 0-based index, each with the texts of its columns from A (as far as its last cell
    // read; the rest are empty).
    using RowMap = std::map<int, std::vector<std::string>>;
    // The rows the last f_open_workbook read.
    const RowMap& f_rows() const { return mapRows; }

protected:
    RowMap& f_mutable_rows() { return mapRows; }
    std::string& f_mutable_note() { return sNote; }

private:
    RowMap mapRows;
    std::string sNote;
    std::string sDetectedPath;
    WorkbookFormat detected = WorkbookFormat::None;
};

// Reads the workbook in this process (the reader program, the fuzzers and tests). Opening reads
// the columns above of the sheet the workbook opens on and nothing else, so memory follows those
// columns only. Linked from varnexa_workbook_readers.
class FileCellSource : public RowCellSource
{
public:
    void f_open_workbook(const std::string& sPath) override;
};

} // namespace varnexa
