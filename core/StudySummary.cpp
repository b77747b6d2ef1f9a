#include "core/StudySummary.h"

#include "core/ExtraMeasures.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

namespace varnexa {

namespace {

// A further measure whose mean the summary gives: a numeric column of the extra measures (not a
// text, not a bound) other than the two summarised by name.
bool f_is_further_measure(std::string_view sName)
{
    if (sName == "ccei" || sName == "v" || sName.ends_with("_lower") || sName.ends_with("_upper")) {
        return false;
    }
    return std::any_of(kExtraColumns.begin(), kExtraColumns.end(), [&](const ExtraColumn& column) {
        return column.sName == sName && column.kind != ExtraCell::Kind::Text;
    });
}

// One summarised column of a group: its values in row order, and whether a row had none.
struct Column
{
    std::vector<double> vValues;
    bool bMissing = false;
};

std::optional<double> f_mean(const std::vector<double>& v)
{
    if (v.empty()) {
        return std::nullopt;
    }
    double dSum = 0.0;
    for (const double d : v) {
        dSum += d;
    }
    return dSum / static_cast<double>(v.size());
}

std::optional<double> f_median(std::vector<double> v)
{
    if (v.empty()) {
        return std::nullopt;
    }
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2.0;
}

TableCell f_cell(const std::optional<double>& d)
{
    return d ? f_number_cell(*d) : f_text_cell(std::string());
}

} // namespace

SummaryOutcome f_study_summary(const TextTable& tidy, std::string_view sGroupColumn)
{
    SummaryOutcome outcome;
    const auto fnIndex = [&](std::string_view sName) -> std::optional<size_t> {
        const auto it = std::find(tidy.vColumns.begin(), tidy.vColumns.end(), sName);
        return it == tidy.vColumns.end() ? std::nullopt
                                         : std::optional<size_t>(static_cast<size_t>(it - tidy.vColumns.begin()));
    };
    const auto iGroup = fnIndex(sGroupColumn);
    const auto iMode = fnIndex("mode");
    const auto iViolations = fnIndex("violations");
    const auto iE = fnIndex("e");
    for (const auto& [sName, at] :
         {std::pair{sGroupColumn, iGroup}, std::pair{std::string_view("mode"), iMode},
          std::pair{std::string_view("violations"), iViolations}, std::pair{std::string_view("e"), iE}}) {
        if (!at) {
            outcome.sError = "the table has no column " + std::string(sName);
            return outcome;
        }
    }
    // The key columns beyond the group and the mode, and the columns summarised.
    std::vector<size_t> vKeys{*iGroup, *iMode};
    for (const std::string_view sName : {"relation", "symmetric"}) {
        if (const auto at = fnIndex(sName); at && sName != sGroupColumn) {
            vKeys.push_back(*at);
        }
    }
    std::vector<size_t> vFurther;
    for (size_t c = 0; c < tidy.vColumns.size(); ++c) {
        if (f_is_further_measure(tidy.vColumns[c]) && tidy.vColumns[c] != sGroupColumn) {
            vFurther.push_back(c);
        }
    }
    const auto iCcei = fnIndex("ccei");
    const auto iV = fnIndex("v");
    // Per group: the violations, e, ccei, v and each further column.
    std::vector<size_t> vSummed{*iViolations, *iE};
    for (const auto& at : {iCcei, iV}) {
        vSummed.push_back(at ? *at : tidy.vColumns.size());
    }
    vSummed.insert(vSummed.end(), vFurther.begin(), vFurther.end());

    std::map<std::vector<std::string>, size_t> mapGroups;
    std::vector<std::vector<std::string>> vGroupKeys;
    std::vector<std::vector<Column>> vGroups;
    std::vector<size_t> vSubjects;
    for (const std::vector<std::string>& row : tidy.vRows) {
        std::vector<std::string> key;
        for (const size_t k : vKeys) {
            key.push_back(row[k]);
        }
        const auto [it, bNew] = mapGroups.try_emplace(key, vGroups.size());
        if (bNew) {
            vGroupKeys.push_back(key);
            vGroups.emplace_back(vSummed.size());
            vSubjects.push_back(0);
        }
        ++vSubjects[it->second];
        std::vector<Column>& columns = vGroups[it->second];
        for (size_t s = 0; s < vSummed.size(); ++s) {
            const auto d = vSummed[s] < row.size() ? f_cell_number(row[vSummed[s]]) : std::nullopt;
            if (d) {
                columns[s].vValues.push_back(*d);
            } else {
                columns[s].bMissing = true;
            }
        }
    }

    CellTable& table = outcome.table;
    table.vColumns = {"source", "mode"};
    for (size_t k = 2; k < vKeys.size(); ++k) {
        table.vColumns.push_back(tidy.vColumns[vKeys[k]]);
    }
    for (const char* sName : {"subjects", "pass_share", "e_mean", "e_median", "ccei_mean", "ccei_median",
                              "ccei_share_above_0_9", "v_mean"}) {
        table.vColumns.emplace_back(sName);
    }
    for (const size_t c : vFurther) {
        table.vColumns.push_back(tidy.vColumns[c] + "_mean");
    }
    // A value beside a proven lower bound: its mean only when every subject's was proven.
    const auto fnBounded = [&](size_t c) { return c < tidy.vColumns.size() && fnIndex(tidy.vColumns[c] + "_lower"); };
    const auto fnMean = [&](const Column& column, size_t c) {
        return column.bMissing && fnBounded(c) ? std::nullopt : f_mean(column.vValues);
    };
    for (size_t g = 0; g < vGroups.size(); ++g) {
        const std::vector<Column>& columns = vGroups[g];
        const size_t iRows = vSubjects[g];
        std::vector<TableCell> out;
        for (const std::string& s : vGroupKeys[g]) {
            out.push_back(f_text_cell(s));
        }
        const std::vector<double>& vViolations = columns[0].vValues;
        const size_t iPass = static_cast<size_t>(std::count(vViolations.begin(), vViolations.end(), 0.0));
        const std::vector<double>& vCcei = columns[2].vValues;
        const size_t iAbove =
            static_cast<size_t>(std::count_if(vCcei.begin(), vCcei.end(), [](double d) { return d > 0.9; }));
        out.push_back(f_count_cell(iRows));
        out.push_back(f_cell(columns[0].bMissing
                                 ? std::nullopt
                                 : std::optional<double>(static_cast<double>(iPass) / static_cast<double>(iRows))));
        out.push_back(f_cell(f_mean(columns[1].vValues)));
        out.push_back(f_cell(f_median(columns[1].vValues)));
        out.push_back(f_cell(f_mean(vCcei)));
        out.push_back(f_cell(f_median(vCcei)));
        out.push_back(f_cell(
            vCcei.empty() ? std::nullopt
                          : std::optional<double>(static_cast<double>(iAbove) / static_cast<double>(vCcei.size()))));
        out.push_back(f_cell(fnMean(columns[3], vSummed[3])));
        for (size_t s = 4; s < vSummed.size(); ++s) {
            out.push_back(f_cell(fnMean(columns[s], vSummed[s])));
        }
        table.vRows.push_back(std::move(out));
    }
    return outcome;
}

} // namespace varnexa
