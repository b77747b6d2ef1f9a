// What the format readers share: their entry points, the row limit and the small rules they
// all follow. Internal to workbook/.
#pragma once

#include "workbook/WorkbookReader.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnexa::reader {

constexpr int kMaxRows = 1 << 20; // the most rows a worksheet can have

// How many columns of a row are read: the first row (index 0) as far as a sheet goes (its header
// is judged whole); once it has been read, every row as far as it reaches up to
// kMaxWorkbookColumns, and never fewer than A to E. Rows that come before the first (a file out
// of order) get A to E.
class ColumnBound
{
public:
    size_t f_limit(int iRow) const { return iRow == 0 ? static_cast<size_t>(kMaxSheetColumns) : iWidth; }
    // Called once the first row is complete (or known to be absent): its cells set the width.
    void f_first_row_read(const FileCellSource::RowMap& rows)
    {
        if (bKnown) {
            return;
        }
        bKnown = true;
        const auto it = rows.find(0);
        if (it == rows.end()) {
            return;
        }
        for (size_t c = std::min<size_t>(it->second.size(), kMaxWorkbookColumns); c > iWidth; --c) {
            if (!it->second[c - 1].empty()) {
                iWidth = c;
                break;
            }
        }
    }
    bool f_known() const { return bKnown; }

private:
    size_t iWidth = 5;
    bool bKnown = false;
};

// The place of cell (iColumn, iRow) in rows, the row made as long as it needs. iWidth: the slots
// to give a row at once when it needs more (the width the row may reach), so that a wide row is
// not left with the spare room of a vector doubled cell by cell.
inline std::string& f_cell_slot(FileCellSource::RowMap& rows, int iRow, size_t iColumn, size_t iWidth = 0)
{
    std::vector<std::string>& vRow = rows[iRow];
    if (vRow.size() <= iColumn) {
        if (vRow.capacity() <= iColumn) {
            vRow.reserve(std::max({iColumn + 1, iWidth, 2 * vRow.capacity()}));
        }
        vRow.resize(iColumn + 1);
    }
    return vRow[iColumn];
}

FileCellSource::RowMap f_read_xlsx(const std::string& sPath);
FileCellSource::RowMap f_read_ods(const std::string& sPath);
FileCellSource::RowMap f_read_dta(const std::string& sPath);
// sNote: set when the sheet read cannot be known to be the one the workbook opens on.
FileCellSource::RowMap f_read_xls(const std::string& sPath, std::string& sNote);

// Loads the character set converters the .xls reader may ask for, so that reading later opens
// no file (the reader process cannot open any once its sandbox is in force).
void f_load_converters();

// A whole decimal number of an XML attribute or element (a row number, an index), or nullopt
// when the text is not one or does not fit.
template <typename Int> std::optional<Int> f_xml_int(std::string_view s)
{
    Int i{};
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) {
        return std::nullopt;
    }
    return i;
}

// The texts of shared formulas by their index: a shared formula's text stands at its first cell
// only, and later cells of the group reuse it.
class SharedFormulas
{
public:
    // Records sText for the group when it is given, else fills it in from the group.
    template <typename Key> void f_resolve(const Key& key, std::string& sText)
    {
        std::string sKey = f_key(key);
        if (!sText.empty()) {
            mapTexts[std::move(sKey)] = sText;
        } else if (auto it = mapTexts.find(sKey); it != mapTexts.end()) {
            sText = it->second;
        }
    }

private:
    static std::string f_key(const std::string& s) { return s; }
    static std::string f_key(long long i) { return std::to_string(i); }
    std::map<std::string, std::string> mapTexts;
};

} // namespace varnexa::reader
