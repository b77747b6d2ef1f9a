// A user table from columns of numbers, as the Python and R packages hold a data frame: each row's
// user as a code (a position in the list of id texts), and the values column by column. The
// checks and messages are the text scanners', row i standing for line i + 1.
#pragma once

#include "core/PriceQuantityScanner.h"
#include "core/UserTable.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace varnexa {

// The user of each row: pCodes[i] a position in vNames, any other value a missing id. Rows of one
// user that follow each other are appended as one run.
struct ColumnIds
{
    size_t iRows = 0;
    const long long* pCodes = nullptr;
    const std::vector<std::string>* pNames = nullptr;
};

// The five-column form: the columns of hold, pass, max hold and max pass. The first row at fault
// (of two faults in a row the id's, then the leftmost column's) stops with "Missing user id in line
// %d", the scanner's "Negative value in line %d, column %d", or "Not a finite number in line %d,
// column %d" (NaN or infinity), the table left empty. Empty when read.
std::string f_table_from_columns(const ColumnIds& ids, const std::array<const double*, 4>& vValues, UserTable& table);

// The general form: vFields[f - 1] the column of field f as the layout places it. The rows up to
// the first at fault are kept; GoodsRowReader's message for a bad value, "Missing user id in line
// %d" for a row without a user. Empty when read.
std::string f_table_from_goods_columns(const ColumnIds& ids, const GoodsLayout& layout,
                                       const std::vector<const double*>& vFields, UserTable& table);

} // namespace varnexa
