#include "workbook/WorkbookReader.h"

#include "core/NumberText.h"
#include "workbook/ZipDirectory.h"

#include <algorithm>
#include <new>

namespace varnexa {

std::string f_general_number_text(double d)
{
    std::string s = f_format_g15(d);
    for (char& c : s) {
        if (c == 'e') {
            c = 'E';
        }
    }
    return s;
}

namespace {

bool f_is_ole2(std::string_view sHead)
{
    return sHead.starts_with(std::string_view("\xD0\xCF\x11\xE0", 4));
}

bool f_is_zip(std::string_view sHead)
{
    return sHead.starts_with(std::string_view("PK\x03\x04", 4));
}

// Stata 13 and later open with a tag; older files with the release (104 to 116), the byte order
// (1 or 2), the file type 1 and a zero byte.
bool f_is_stata(std::string_view sHead)
{
    return sHead.starts_with("<stata_d")
        || (sHead.size() >= 4 && static_cast<unsigned char>(sHead[0]) >= 104
            && static_cast<unsigned char>(sHead[0]) <= 116 && (sHead[1] == 1 || sHead[1] == 2) && sHead[2] == 1
            && sHead[3] == 0);
}

} // namespace

bool f_has_reader_magic(std::string_view sHead)
{
    return f_is_zip(sHead) || f_is_ole2(sHead) || f_is_stata(sHead);
}

WorkbookFormat f_detect_workbook(const std::string& sPath)
{
    const std::string head = f_read_bytes(sPath, 8);
    if (head == std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        return WorkbookFormat::Xls;
    }
    if (f_is_stata(head)) {
        return WorkbookFormat::Dta;
    }
    if (!f_is_zip(head)) {
        return WorkbookFormat::None;
    }
    const auto vParts = f_zip_parts(sPath);
    if (!vParts) {
        throw WorkbookError("the file is damaged (a zip archive without its directory)");
    }
    f_check_bounds(*vParts);
    for (const ZipPart& part : *vParts) {
        if (part.sName == "xl/workbook.xml") {
            return WorkbookFormat::Xlsx;
        }
        if (part.sName == "content.xml") {
            return WorkbookFormat::Ods;
        }
    }
    return WorkbookFormat::None;
}

WorkbookFormat RowCellSource::f_detect(const std::string& sPath)
{
    if (sDetectedPath != sPath) {
        sDetectedPath.clear();
        detected = f_detect_workbook(sPath);
        sDetectedPath = sPath;
    }
    return detected;
}

std::string RowCellSource::f_cell_text_at(int iColumn, int iRow)
{
    if (iColumn < 0 || iColumn >= kMaxSheetColumns || iRow < 1) {
        return {};
    }
    auto it = mapRows.find(iRow - 1);
    const auto c = static_cast<size_t>(iColumn);
    std::string sText = it == mapRows.end() || c >= it->second.size() ? std::string() : it->second[c];
    if (sText == kFormulaWithoutValue) {
        throw WorkbookError("Cell " + f_column_letters(iColumn) + f_format_int(iRow)
                            + " holds a formula with no stored value; open and save the file in a spreadsheet "
                              "program first");
    }
    return sText;
}

bool RowCellSource::f_has_cells_below(int iRow, int iColumns)
{
    for (auto it = mapRows.upper_bound(iRow - 1); it != mapRows.end(); ++it) {
        const size_t iEnd = std::min(it->second.size(), static_cast<size_t>(std::max(iColumns, 0)));
        for (size_t c = 0; c < iEnd; ++c) {
            if (!it->second[c].empty()) {
                return true;
            }
        }
    }
    return false;
}

} // namespace varnexa
