// A file's five columns as column vectors, for the packages' data frames: filled straight from the
// scanner's runs, with the users' key order worked out once, so that a frame costs one copy of
// the rows rather than a user table first.
#pragma once

#include "load/InputLoading.h"

#include <cstddef>
#include <string>
#include <vector>

namespace varnexa {

struct ChoiceColumns
{
    // Every row in input order.
    std::vector<double> vHold, vPass, vMaxHold, vMaxPass;
    // The users in key order (UserTable's), with their counts of rows.
    std::vector<std::string> vUsers;
    std::vector<size_t> vCounts;
    // The runs of rows (each a user's consecutive rows in input order) as starts and counts, and
    // the order to take them in for the users' key order, each user's runs in input order. Empty
    // when the rows stand in that order already.
    std::vector<size_t> vRunStart, vRunCount, vOrder;

    size_t f_rows() const { return vHold.size(); }
    // Copies one of the four columns into pOut (f_rows() values) in the users' key order.
    void f_copy_in_key_order(const std::vector<double>& vColumn, double* pOut) const;
};

// Loads one input as f_load_file does (iJobs threads, 0: every core), its five columns into
// columns: a text's straight from the scanner, a workbook's from the table it fills. An input of
// prices and quantities fills the table instead, columns left empty. The outcome is f_load_file's.
LoadOutcome f_load_columns(const std::string& sName, ChoiceColumns& columns, UserTable& table, unsigned iJobs);

} // namespace varnexa
