// What a scan delivered, for the scanner's tests: its rows in order and how it ended.
#pragma once

#include "Printers.h"
#include "core/MatrixScanner.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace varnexa::testing {

struct Row
{
    std::string userId;
    Selection sel;
    friend bool operator==(const Row&, const Row&) = default;
};

inline void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.userId << " ";
    varnexa::PrintTo(row.sel, os);
}

struct Scan
{
    std::vector<Row> rows;
    ScanOutcome outcome;
};

// The serial scan of sText, row by row.
inline Scan f_scan(std::string_view sText)
{
    Scan scan;
    scan.outcome = f_scan_matrix(sText, [&](const std::string& id, const Selection& sel) {
        scan.rows.push_back({id, sel});
    });
    return scan;
}

} // namespace varnexa::testing
