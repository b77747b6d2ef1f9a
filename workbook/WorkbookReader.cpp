#include "workbook/WorkbookReader.h"

#include "core/NumberText.h"
#include "workbook/ZipDirectory.h"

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

WorkbookFormat f_detect_workbook(const std::string& sPath)
{
    const std::string head = f_read_bytes(sPath, 8);
    if (head == std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        return WorkbookFormat::Xls;
    }
    if (head.substr(0, 4) != std::string("PK\x03\x04", 4)) {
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

std::string RowCellSource::f_cell_text(char cColumn, int iRow)
{
    if (cColumn < 'A' || cColumn > 'E' || iRow < 1) {
        return {};
    }
    auto it = mapRows.find(iRow - 1);
    std::string sText = it == mapRows.end() ? std::string() : it->second[static_cast<size_t>(cColumn - 'A')];
    if (sText == kFormulaWithoutValue) {
        throw WorkbookError("Cell " + std::string(1, cColumn) + f_format_int(iRow) +
                            " holds a formula with no stored value; open and save the file in a spreadsheet "
                            "program first");
    }
    return sText;
}

bool RowCellSource::f_has_cells_below(int iRow)
{
    for (auto it = mapRows.upper_bound(iRow - 1); it != mapRows.end(); ++it) {
        for (const std::string& sText : it->second) {
            if (!sText.empty()) {
                return true;
            }
        }
    }
    return false;
}

} // namespace varnexa
