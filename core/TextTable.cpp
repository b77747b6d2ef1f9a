#include "core/TextTable.h"

#include "core/ExtraMeasures.h"

#include <algorithm>
#include <charconv>

namespace varnexa {

TextTableOutcome f_read_text_table(std::string_view sText)
{
    TextTableOutcome outcome;
    std::vector<std::vector<std::string>> vRecords;
    std::vector<std::string> vRecord;
    std::string sCell;
    size_t iLine = 1;
    size_t iRecordLine = 1;
    size_t p = 0;
    const size_t n = sText.size();
    while (p < n) {
        if (sText[p] == '"' && sCell.empty()) {
            ++p;
            while (true) {
                if (p >= n) {
                    outcome.sError = "line " + std::to_string(iRecordLine) + ": a quoted cell is not closed";
                    return outcome;
                }
                if (sText[p] == '"') {
                    if (p + 1 < n && sText[p + 1] == '"') {
                        sCell += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                iLine += sText[p] == '\n' ? 1 : 0;
                sCell += sText[p++];
            }
            continue;
        }
        const char c = sText[p++];
        if (c == ',') {
            vRecord.push_back(std::move(sCell));
            sCell.clear();
        } else if (c == '\n' || (c == '\r' && p < n && sText[p] == '\n')) {
            p += c == '\r' ? 1 : 0;
            vRecord.push_back(std::move(sCell));
            sCell.clear();
            vRecords.push_back(std::move(vRecord));
            vRecord.clear();
            iRecordLine = ++iLine;
        } else {
            sCell += c;
        }
    }
    if (!sCell.empty() || !vRecord.empty()) {
        vRecord.push_back(std::move(sCell));
        vRecords.push_back(std::move(vRecord));
    }
    if (vRecords.empty()) {
        outcome.sError = "line 1: no header";
        return outcome;
    }
    outcome.table.vColumns = std::move(vRecords.front());
    for (size_t r = 1; r < vRecords.size(); ++r) {
        if (vRecords[r].size() != outcome.table.vColumns.size()) {
            outcome.sError = "row " + std::to_string(r) + ": " + std::to_string(vRecords[r].size())
                + " cells where the header names " + std::to_string(outcome.table.vColumns.size());
            return outcome;
        }
        outcome.table.vRows.push_back(std::move(vRecords[r]));
    }
    return outcome;
}

std::optional<double> f_cell_number(const std::string& s)
{
    double d = 0.0;
    const char* pEnd = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), pEnd, d);
    if (s.empty() || ec != std::errc() || ptr != pEnd) {
        return std::nullopt;
    }
    return d;
}

CellTable f_tidy_cell_table(const TextTable& tidy)
{
    // The columns of texts and of counts by name; every other column holds numbers.
    static constexpr std::string_view kTexts[] = {"source", "user_id", "mode", "relation"};
    static constexpr std::string_view kCounts[] = {"estimated_v", "violations", "data_size", "symmetric"};
    CellTable table{tidy.vColumns, {}};
    std::vector<char> vKind; // 't' text, 'c' count, 'n' number
    for (const std::string& sName : tidy.vColumns) {
        char k = 'n';
        if (std::find(std::begin(kTexts), std::end(kTexts), sName) != std::end(kTexts)) {
            k = 't';
        } else if (std::find(std::begin(kCounts), std::end(kCounts), sName) != std::end(kCounts)) {
            k = 'c';
        }
        for (const ExtraColumn& column : kExtraColumns) {
            if (column.sName == sName) {
                k = column.kind == ExtraCell::Kind::Text ? 't' : column.kind == ExtraCell::Kind::Count ? 'c' : 'n';
            }
        }
        vKind.push_back(k);
    }
    for (const std::vector<std::string>& row : tidy.vRows) {
        std::vector<TableCell> out;
        for (size_t c = 0; c < row.size(); ++c) {
            const auto d = vKind[c] == 't' ? std::nullopt : f_cell_number(row[c]);
            if (!d) {
                out.push_back(f_text_cell(row[c]));
            } else {
                out.push_back(vKind[c] == 'c' ? f_count_cell(static_cast<unsigned long long>(*d)) : f_number_cell(*d));
            }
        }
        table.vRows.push_back(std::move(out));
    }
    return table;
}

} // namespace varnexa
