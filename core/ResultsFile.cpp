#include "core/ResultsFile.h"

#include "core/NumberText.h"

#include <cmath>

namespace varnexa {

std::string f_csv_cell(const std::string& s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        return s;
    }
    std::string sQuoted = "\"";
    for (char c : s) {
        if (c == '"') {
            sQuoted += '"';
        }
        sQuoted += c;
    }
    return sQuoted + '"';
}

ResultRow f_result_row(const std::string& userId, const UserMeasures& measures)
{
    ResultRow row;
    row[COL_USER] = userId;
    row[COL_E] = f_format_g(measures.dE);
    row[COL_EV] = f_format_g(measures.dEV);
    row[COL_EST_V] = "<=" + f_format_int(measures.iEstimatedV);
    row[COL_VIOLATIONS] = f_format_int(measures.iViolations);
    row[COL_DATA_SIZE] = f_format_int(measures.iDataSize);
    return row;
}

std::string f_results_header(bool bSource)
{
    return bSource ? "Source,User ID,E,E+V,Estimated V,Violations,Data size\r\n"
                   : "User ID,E,E+V,Estimated V,Violations,Data size\r\n";
}

void f_append_results_line(std::string& s, const ResultRow& row, std::string_view sLead)
{
    s += sLead;
    s += f_csv_cell(row[COL_USER]);
    for (size_t c = COL_USER + 1; c < row.size(); ++c) {
        s += ',';
        s += row[c];
    }
    s += "\r\n";
}

std::string f_results_text(const std::vector<ResultRow>& vRows)
{
    std::string s = f_results_header(false);
    for (const ResultRow& row : vRows) {
        f_append_results_line(s, row);
    }
    return s;
}

std::string f_results_source_lead(const std::string& sSource)
{
    return f_csv_cell(sSource) + ",";
}

std::string f_tidy_text(const std::vector<TidyRow>& vRows, bool bSource, ExtraMeasures extras,
                        std::string_view sRelation)
{
    const bool bRelation = !sRelation.empty();
    std::string s;
    for (size_t c = bSource ? 0 : 1; c < kTidyColumns.size(); ++c) {
        s += kTidyColumns[c];
        s += c + 1 < kTidyColumns.size() ? ',' : '\n';
        if (bRelation && c == kTidyRelationAfter) {
            s += kTidyRelationColumn;
            s += ',';
        }
        // The symmetric column after the confidence (and the relation).
        if (kTidyColumns[c] == "confidence" && extras.f_symmetric()) {
            s += "symmetric,";
        }
    }
    if (!extras.f_empty()) {
        s.pop_back();
        for (const ExtraColumn& column : kExtraColumns) {
            if (extras.f_has(column.sMeasure)) {
                s += ',';
                s += column.sName;
            }
        }
        s += '\n';
    }
    for (const TidyRow& row : vRows) {
        if (bSource) {
            s += f_csv_cell(row.sSource);
            s += ',';
        }
        s += f_csv_cell(row.sUser);
        s += ',';
        s += row.sMode;
        s += ',';
        s += f_format_shortest(row.dConfidence);
        s += ',';
        if (bRelation) {
            s += sRelation;
            s += ',';
        }
        if (extras.f_symmetric()) {
            s += "1,";
        }
        s += f_format_shortest(row.measures.dE);
        s += ',';
        if (const auto ev = f_tidy_ev(row.measures)) {
            s += f_format_shortest(*ev);
        }
        s += ',';
        f_append_int(s, row.measures.iEstimatedV);
        s += ',';
        f_append_int(s, row.measures.iViolations);
        s += ',';
        f_append_int(s, row.measures.iDataSize);
        if (!extras.f_empty()) {
            for (const ExtraColumn& column : kExtraColumns) {
                if (!extras.f_has(column.sMeasure)) {
                    continue;
                }
                s += ',';
                const ExtraCell cell = column.fnCell(row.measures);
                switch (cell.kind) {
                case ExtraCell::Kind::Empty:
                    break;
                case ExtraCell::Kind::Number:
                    s += f_format_shortest(cell.dNumber);
                    break;
                case ExtraCell::Kind::Count:
                    f_append_int(s, cell.iCount);
                    break;
                case ExtraCell::Kind::Text:
                    s += f_csv_cell(cell.sText);
                    break;
                }
            }
        }
        s += '\n';
    }
    return s;
}

} // namespace varnexa
