#include "load/ChoiceColumns.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <sstream>

namespace varnexa {

void ChoiceColumns::f_copy_in_key_order(const std::vector<double>& vColumn, double* pOut) const
{
    if (vOrder.empty()) {
        std::copy(vColumn.begin(), vColumn.end(), pOut);
        return;
    }
    for (const size_t r : vOrder) {
        const auto itStart = vColumn.begin() + static_cast<std::ptrdiff_t>(vRunStart[r]);
        pOut = std::copy(itStart, itStart + static_cast<std::ptrdiff_t>(vRunCount[r]), pOut);
    }
}

namespace {

// The runs' users in key order: each run's id in vIds, in input order.
void f_order_users(ChoiceColumns& columns, std::vector<std::string>& vIds)
{
    // Ids usually come each once, often already in key order: then the rows stand as they are.
    bool bInOrder = true;
    for (size_t r = 1; r < vIds.size() && bInOrder; ++r) {
        bInOrder = vIds[r - 1] < vIds[r];
    }
    if (bInOrder) {
        columns.vUsers = std::move(vIds);
        columns.vCounts = columns.vRunCount;
        return;
    }
    std::vector<size_t> vOrder(vIds.size());
    std::iota(vOrder.begin(), vOrder.end(), size_t{0});
    std::stable_sort(vOrder.begin(), vOrder.end(), [&](size_t a, size_t b) { return vIds[a] < vIds[b]; });
    for (const size_t r : vOrder) {
        if (columns.vUsers.empty() || columns.vUsers.back() != vIds[r]) {
            columns.vUsers.push_back(vIds[r]);
            columns.vCounts.push_back(0);
        }
        columns.vCounts.back() += columns.vRunCount[r];
    }
    columns.vOrder = std::move(vOrder);
}

// A line-form table's users (a workbook's) as columns, in its key order already.
void f_columns_of_table(const UserTable& table, ChoiceColumns& columns)
{
    for (const auto& [userId, record] : table.f_users()) {
        const std::vector<Selection>& vSel = *record.f_lines();
        columns.vUsers.push_back(userId);
        columns.vCounts.push_back(vSel.size());
        for (const Selection& sel : vSel) {
            columns.vHold.push_back(sel.hold);
            columns.vPass.push_back(sel.pass);
            columns.vMaxHold.push_back(sel.maxHold);
            columns.vMaxPass.push_back(sel.maxPass);
        }
    }
}

} // namespace

LoadOutcome f_load_columns(const std::string& sName, ChoiceColumns& columns, UserTable& table, unsigned iJobs)
{
    columns = {};
    // Room for the rows a file of this size may hold (a row takes 16 bytes or more as a rule), so
    // the columns seldom move as they grow; untouched room costs no memory.
    std::error_code error;
    const auto iBytes = std::filesystem::is_regular_file(sName, error) ? std::filesystem::file_size(sName, error) : 0;
    const size_t iRows = error ? 0 : static_cast<size_t>(iBytes / 16);
    for (std::vector<double>* pColumn : {&columns.vHold, &columns.vPass, &columns.vMaxHold, &columns.vMaxPass}) {
        pColumn->reserve(iRows);
    }
    std::vector<std::string> vIds;
    std::istringstream none; // "-" reads nothing: the packages have no standard input to give
    const LoadOutcome load = f_load_file_runs(
        sName, none,
        [&](const std::string& userId, const Selection* pRows, size_t iCount) {
            if (!vIds.empty() && vIds.back() == userId) {
                columns.vRunCount.back() += iCount; // a user's rows going on in the next piece
            } else {
                vIds.push_back(userId);
                columns.vRunStart.push_back(columns.vHold.size());
                columns.vRunCount.push_back(iCount);
            }
            for (size_t i = 0; i < iCount; ++i) {
                columns.vHold.push_back(pRows[i].hold);
                columns.vPass.push_back(pRows[i].pass);
                columns.vMaxHold.push_back(pRows[i].maxHold);
                columns.vMaxPass.push_back(pRows[i].maxPass);
            }
        },
        table, iJobs);
    if (table.f_goods() > 0) {
        return load;
    }
    if (table.f_user_count() > 0) {
        f_columns_of_table(table, columns);
        table.f_clear();
        return load;
    }
    f_order_users(columns, vIds);
    return load;
}

} // namespace varnexa
