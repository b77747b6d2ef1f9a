// Columns of a workbook or Stata file chosen by the names in its first row, for data whose
// columns are not in the five-column order: --columns user_id=id,hold=y,pass=x,max_hold=maxy,max_pass=maxx.
#pragma once

#include "workbook/WorkbookImport.h"

#include <array>
#include <string>
#include <string_view>

namespace varnexa {

// The columns of the five-column form, in its order, by the names --columns takes.
inline constexpr std::array<std::string_view, 5> kColumnRoles = {"user_id", "hold", "pass", "max_hold", "max_pass"};

// The file's column names for each role, in the roles' order.
using ColumnNames = std::array<std::string, 5>;

// Reads "user_id=id,hold=y,..." (the five roles, each once, in any order; names as the first row
// spells them). The message when the text breaks a rule, else empty with names set.
std::string f_read_column_choice(std::string_view sText, ColumnNames& names);

// A CellSource that shows another's columns in the five-column order: A to E are the chosen
// columns (row 1 their roles' names, a header the import skips), every other column is empty.
// Opening raises WorkbookError naming a name the first row does not hold.
class ChosenColumns : public CellSource
{
public:
    ChosenColumns(CellSource& inner, ColumnNames names)
        : source(inner)
        , vNames(std::move(names))
    {
    }
    bool f_start() override { return source.f_start(); }
    void f_open_workbook(const std::string& sPath) override;
    std::string f_cell_text_at(int iColumn, int iRow) override;
    bool f_has_cells_below(int iRow, int iColumns) override;
    std::string f_note() override { return source.f_note(); }
    std::string f_column_name(int iColumn) override;
    void f_close_workbook() override { source.f_close_workbook(); }
    void f_end() override { source.f_end(); }

private:
    CellSource& source;
    ColumnNames vNames;
    std::array<int, 5> vAt{}; // the inner column of each role, found at opening
    int iLast = 0;            // the rightmost of them
};

} // namespace varnexa
