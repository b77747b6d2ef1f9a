#include "core/ColumnTable.h"

#include "core/MatrixScanner.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnexa {

namespace {

int f_line(size_t i)
{
    return static_cast<int>(std::min<size_t>(i + 1, std::numeric_limits<int>::max()));
}

bool f_known(const ColumnIds& ids, size_t i)
{
    return ids.pCodes[i] >= 0 && static_cast<size_t>(ids.pCodes[i]) < ids.pNames->size();
}

std::string f_missing_id(size_t i)
{
    return "Missing user id in line " + f_format_int(f_line(i));
}

} // namespace

std::string f_table_from_columns(const ColumnIds& ids, const std::array<const double*, 4>& vValues, UserTable& table)
{
    const size_t n = ids.iRows;
    // The first bad value in row order, each column checked in one tight pass.
    size_t iBadRow = n;
    size_t iBadColumn = 0;
    for (size_t c = 0; c < vValues.size(); ++c) {
        const double* p = vValues[c];
        for (size_t j = 0; j < iBadRow; ++j) {
            if (!(p[j] >= 0.0) || p[j] == std::numeric_limits<double>::infinity()) {
                iBadRow = j; // a later column wins only in an earlier row
                iBadColumn = c;
                break;
            }
        }
    }
    size_t iBadCode = n;
    for (size_t j = 0; j < n; ++j) {
        if (!f_known(ids, j)) {
            iBadCode = j;
            break;
        }
    }
    if (iBadCode < n && iBadCode <= iBadRow) {
        return f_missing_id(iBadCode);
    }
    if (iBadRow < n) {
        const int iColumn = static_cast<int>(iBadColumn + 2);
        return vValues[iBadColumn][iBadRow] < 0.0
            ? f_scan_error_message({true, f_line(iBadRow), iColumn})
            : "Not a finite number in line " + f_format_int(f_line(iBadRow)) + ", column " + f_format_int(iColumn);
    }
    std::vector<Selection> vRun;
    auto itHint = table.f_end();
    for (size_t i = 0; i < n;) {
        const long long iCode = ids.pCodes[i];
        size_t j = i;
        vRun.clear();
        for (; j < n && ids.pCodes[j] == iCode; ++j) {
            vRun.push_back({vValues[0][j], vValues[1][j], vValues[2][j], vValues[3][j]});
        }
        itHint =
            std::next(table.f_append_run(itHint, (*ids.pNames)[static_cast<size_t>(iCode)], vRun.data(), vRun.size()));
        i = j;
    }
    return {};
}

std::string f_table_from_goods_columns(const ColumnIds& ids, const GoodsLayout& layout,
                                       const std::vector<const double*>& vFields, UserTable& table)
{
    const size_t n = ids.iRows;
    const size_t K = layout.iGoods;
    const GoodsRowReader reader(layout);
    table.f_set_good_names(layout.vNames);
    std::vector<double> vPrices, vQuantities;
    auto itHint = table.f_end();
    std::string sError;
    for (size_t i = 0; i < n && sError.empty();) {
        const long long iCode = ids.pCodes[i];
        vPrices.clear();
        vQuantities.clear();
        size_t j = i;
        for (; j < n && ids.pCodes[j] == iCode; ++j) {
            vPrices.resize(vPrices.size() + K);
            vQuantities.resize(vQuantities.size() + K);
            sError = reader.f_read(vFields, j, vPrices.data() + (j - i) * K, vQuantities.data() + (j - i) * K);
            if (sError.empty() && !f_known(ids, j)) {
                sError = f_missing_id(j);
            }
            if (!sError.empty()) {
                break;
            }
        }
        if (sError.empty()) {
            itHint = table.f_append_goods_run(itHint, (*ids.pNames)[static_cast<size_t>(iCode)], vPrices.data(),
                                              vQuantities.data(), j - i, K);
        }
        i = j;
    }
    return sError;
}

} // namespace varnexa
