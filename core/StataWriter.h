// Tables written as Stata data files (.dta, the format of Stata 14 to 18) through ReadStat's
// writer, for researchers who keep their data in Stata.
#pragma once

#include "core/CellTable.h"
#include "core/FileSave.h"

#include <string>

namespace varnexa {

// The table as the bytes of a .dta file: a column whose cells are all numbers is a double (a
// count, a long where every value fits one), any other a string (str1 to str2045); an empty cell
// of a numeric column is Stata's missing value (.). What Stata's format cannot hold is refused
// with a message naming sPathForMessages: a text longer than 2045 bytes, a column name that is not
// a Stata name, a number beyond Stata's largest (about 8.99e307), more than 2^31 - 1 rows.
SaveOutcome f_table_stata_bytes(const CellTable& table, const std::string& sPathForMessages, std::string& sBytes);

} // namespace varnexa
