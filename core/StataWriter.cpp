#include "core/StataWriter.h"

#include "core/NumberText.h"

#include <readstat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace varnexa {

namespace {

constexpr size_t kStataMaxString = 2045;                  // a str# variable's longest text
constexpr double kStataMaxDouble = 8.988465674311579e307; // Stata reads the doubles above as missing values
// Stata's long holds -2,147,483,647 to 2,147,483,620; the values above stand for missing values.
constexpr double kStataMaxLong = 2147483620.0;

enum class Kind { Text, Long, Double };

// A Stata name: a letter or _ first, then letters, digits and _, at most 32 bytes.
bool f_is_stata_name(const std::string& s)
{
    if (s.empty() || s.size() > 32 || std::isdigit(static_cast<unsigned char>(s[0]))) {
        return false;
    }
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// A cell of a text column as text: a number as the comma-separated table writes it.
std::string f_text_of(const TableCell& cell)
{
    return cell.bCount ? f_format_int(static_cast<long long>(cell.d))
        : cell.bNumber ? f_format_shortest(cell.d)
                       : cell.sText;
}

ssize_t f_append(const void* pData, size_t iLength, void* pCtx)
{
    try {
        static_cast<std::string*>(pCtx)->append(static_cast<const char*>(pData), iLength);
    } catch (...) { // no exception may cross ReadStat's C frames
        return -1;
    }
    return static_cast<ssize_t>(iLength);
}

} // namespace

SaveOutcome f_table_stata_bytes(const CellTable& table, const std::string& sPathForMessages, std::string& sBytes)
{
    const auto fnRefuse = [&](const std::string& sWhy) {
        return SaveOutcome{false,
                           sPathForMessages + ": a Stata file " + sWhy + "; write a comma-separated file instead."};
    };
    if (table.vRows.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return fnRefuse("holds at most 2,147,483,647 rows");
    }
    const size_t n = table.vColumns.size();
    std::vector<Kind> vKinds(n, Kind::Long);
    std::vector<size_t> vWidths(n, 1);
    for (size_t c = 0; c < n; ++c) {
        if (!f_is_stata_name(table.vColumns[c])) {
            return fnRefuse("cannot name a column " + table.vColumns[c]);
        }
        for (const std::vector<TableCell>& row : table.vRows) {
            const TableCell& cell = row[c];
            if (!cell.bNumber && !cell.sText.empty()) {
                vKinds[c] = Kind::Text;
            } else if (cell.bNumber && vKinds[c] != Kind::Text) {
                if (!(std::fabs(cell.d) <= kStataMaxDouble)) {
                    return fnRefuse("cannot hold the number " + std::to_string(cell.d));
                }
                if (!cell.bCount || std::fabs(cell.d) > kStataMaxLong) {
                    vKinds[c] = Kind::Double;
                }
            }
        }
        if (vKinds[c] == Kind::Text) {
            for (const std::vector<TableCell>& row : table.vRows) {
                vWidths[c] = std::max(vWidths[c], f_text_of(row[c]).size());
            }
        }
        if (vKinds[c] == Kind::Text && vWidths[c] > kStataMaxString) {
            return fnRefuse("cannot hold a text longer than 2045 bytes (column " + table.vColumns[c] + ")");
        }
    }

    std::unique_ptr<readstat_writer_t, void (*)(readstat_writer_t*)> pWriter(readstat_writer_init(),
                                                                             readstat_writer_free);
    if (!pWriter) {
        throw std::bad_alloc();
    }
    std::string sOut;
    readstat_set_data_writer(pWriter.get(), f_append);
    readstat_writer_set_file_format_version(pWriter.get(), 118);
    std::vector<readstat_variable_t*> vVariables;
    for (size_t c = 0; c < n; ++c) {
        const readstat_type_t type = vKinds[c] == Kind::Text ? READSTAT_TYPE_STRING
            : vKinds[c] == Kind::Long                        ? READSTAT_TYPE_INT32
                                                             : READSTAT_TYPE_DOUBLE;
        vVariables.push_back(readstat_add_variable(pWriter.get(), table.vColumns[c].c_str(), type,
                                                   vKinds[c] == Kind::Text ? vWidths[c] : 0));
        if (vKinds[c] == Kind::Double) {
            readstat_variable_set_format(vVariables.back(), "%21.0g"); // every digit shown
        }
    }
    readstat_error_t rc = readstat_begin_writing_dta(pWriter.get(), &sOut, static_cast<long>(table.vRows.size()));
    for (size_t r = 0; r < table.vRows.size() && rc == READSTAT_OK; ++r) {
        rc = readstat_begin_row(pWriter.get());
        for (size_t c = 0; c < n && rc == READSTAT_OK; ++c) {
            const TableCell& cell = table.vRows[r][c];
            if (vKinds[c] == Kind::Text) {
                rc = readstat_insert_string_value(pWriter.get(), vVariables[c], f_text_of(cell).c_str());
            } else if (!cell.bNumber) {
                rc = readstat_insert_missing_value(pWriter.get(), vVariables[c]);
            } else if (vKinds[c] == Kind::Long) {
                rc = readstat_insert_int32_value(pWriter.get(), vVariables[c], static_cast<int32_t>(cell.d));
            } else {
                rc = readstat_insert_double_value(pWriter.get(), vVariables[c], cell.d);
            }
        }
        if (rc == READSTAT_OK) {
            rc = readstat_end_row(pWriter.get());
        }
    }
    if (rc == READSTAT_OK) {
        rc = readstat_end_writing(pWriter.get());
    }
    if (rc == READSTAT_ERROR_MALLOC || rc == READSTAT_ERROR_WRITE) {
        throw std::bad_alloc();
    }
    if (rc != READSTAT_OK) {
        return fnRefuse(std::string("could not be written (") + readstat_error_message(rc) + ")");
    }
    sBytes = std::move(sOut);
    return {true, {}};
}

} // namespace varnexa
