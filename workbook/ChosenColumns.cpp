#include "workbook/ChosenColumns.h"

#include <algorithm>

namespace varnexa {

std::string f_read_column_choice(std::string_view sText, ColumnNames& names)
{
    ColumnNames found;
    std::array<bool, 5> vSeen{};
    while (!sText.empty()) {
        const size_t iComma = sText.find(',');
        const std::string_view sPair = sText.substr(0, iComma);
        sText = iComma == std::string_view::npos ? std::string_view() : sText.substr(iComma + 1);
        const size_t iEqual = sPair.find('=');
        const std::string_view sRole = sPair.substr(0, iEqual);
        const auto it = std::find(kColumnRoles.begin(), kColumnRoles.end(), sRole);
        if (iEqual == std::string_view::npos || it == kColumnRoles.end()) {
            std::string sMessage = "'";
            sMessage.append(sPair).append(
                "' is not ROLE=NAME with ROLE one of user_id, hold, pass, max_hold, max_pass");
            return sMessage;
        }
        const size_t r = static_cast<size_t>(it - kColumnRoles.begin());
        if (vSeen[r]) {
            return std::string(sRole) + " is given twice";
        }
        if (iEqual + 1 == sPair.size()) {
            return std::string(sRole) + " has no column name";
        }
        vSeen[r] = true;
        found[r] = std::string(sPair.substr(iEqual + 1));
    }
    for (size_t r = 0; r < kColumnRoles.size(); ++r) {
        if (!vSeen[r]) {
            return "no column is given for " + std::string(kColumnRoles[r]);
        }
    }
    names = std::move(found);
    return {};
}

void ChosenColumns::f_open_workbook(const std::string& sPath)
{
    source.f_open_workbook(sPath);
    std::vector<std::string> vHeader;
    for (int c = 0; c < kMaxWorkbookColumns; ++c) {
        std::string s = source.f_cell_text_at(c, 1);
        if (s.empty()) {
            break;
        }
        vHeader.push_back(std::move(s));
    }
    iLast = 0;
    for (size_t r = 0; r < vNames.size(); ++r) {
        const auto it = std::find(vHeader.begin(), vHeader.end(), vNames[r]);
        if (it == vHeader.end()) {
            std::string sNames;
            for (const std::string& s : vHeader) {
                sNames.append(sNames.empty() ? "" : ", ").append(s);
            }
            throw WorkbookError("--columns: the first row has no column " + vNames[r] + " (it names "
                                + (sNames.empty() ? std::string("nothing") : sNames) + ")");
        }
        vAt[r] = static_cast<int>(it - vHeader.begin());
        iLast = std::max(iLast, vAt[r]);
    }
}

std::string ChosenColumns::f_cell_text_at(int iColumn, int iRow)
{
    if (iColumn < 0 || iColumn >= static_cast<int>(vNames.size())) {
        return {};
    }
    const size_t r = static_cast<size_t>(iColumn);
    return iRow == 1 ? std::string(kColumnRoles[r]) : source.f_cell_text_at(vAt[r], iRow);
}

std::string ChosenColumns::f_column_name(int iColumn)
{
    return iColumn >= 0 && iColumn < static_cast<int>(vAt.size())
        ? source.f_column_name(vAt[static_cast<size_t>(iColumn)])
        : source.f_column_name(iColumn);
}

bool ChosenColumns::f_has_cells_below(int iRow, int)
{
    return source.f_has_cells_below(iRow, iLast + 1);
}

} // namespace varnexa
