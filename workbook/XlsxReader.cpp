// The .xlsx reader: the package's parts through orcus's zip archive and its SAX parser, reading
// only what the import needs: the sheet list and active tab, the relationships, the shared
// strings and the columns read (ColumnBound) of the active sheet. (orcus's own xlsx filter loses sheets whose
// relationships use absolute part names and cells with inline strings, both of which common
// writers produce.)
#include "workbook/ReaderParts.h"

#include "workbook/XmlEvents.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace varnexa::reader {

namespace {

// A part name from a relationship's target, relative to the folder of the part that refers to it,
// or absolute from the package's root when it starts with '/'.
std::string f_resolve(const std::string& sFolder, const std::string& sTarget)
{
    std::vector<std::string> vPath;
    auto f_push = [&](const std::string& s) {
        size_t at = 0;
        while (at <= s.size()) {
            const size_t next = std::min(s.find('/', at), s.size());
            const std::string piece = s.substr(at, next - at);
            if (piece == "..") {
                if (!vPath.empty()) {
                    vPath.pop_back();
                }
            } else if (!piece.empty() && piece != ".") {
                vPath.push_back(piece);
            }
            at = next + 1;
        }
    };
    if (sTarget.empty() || sTarget[0] != '/') {
        f_push(sFolder);
    }
    f_push(sTarget);
    std::string s;
    for (const std::string& piece : vPath) {
        s += s.empty() ? piece : "/" + piece;
    }
    return s;
}

// Relationship id -> part name, from the .rels part of sPart.
std::map<std::string, std::string> f_relationships(const ZipPackage& package, const std::string& sPart,
                                                   std::map<std::string, std::string>* pByType = nullptr)
{
    const size_t slash = sPart.rfind('/');
    const std::string sFolder = slash == std::string::npos ? "" : sPart.substr(0, slash);
    const std::string sFile = slash == std::string::npos ? sPart : sPart.substr(slash + 1);
    const std::string sRels = (sFolder.empty() ? "" : sFolder + "/") + "_rels/" + sFile + ".rels";
    std::map<std::string, std::string> mapTargets;
    if (!package.f_has(sRels)) {
        return mapTargets;
    }
    f_parse_xml(package.f_part(sRels),
                {[&](std::string_view name, const auto& attrs) {
                     if (name != "Relationship") {
                         return;
                     }
                     const std::string sTarget = f_resolve(sFolder, f_attr(attrs, "Target"));
                     mapTargets[f_attr(attrs, "Id")] = sTarget;
                     if (pByType) {
                         const std::string sType = f_attr(attrs, "Type");
                         (*pByType)[sType.substr(sType.rfind('/') + 1)] = sTarget;
                     }
                 },
                 {},
                 {}});
    return mapTargets;
}

// Column (0-based) and row (0-based) of a reference such as "B7"; false when it is none or lies
// beyond a worksheet's bounds.
bool f_cell_ref(const std::string& sRef, int& iCol, int& iRow)
{
    constexpr int kMaxColumns = 16384;
    size_t k = 0;
    int col = 0;
    while (k < sRef.size() && sRef[k] >= 'A' && sRef[k] <= 'Z' && k < 3) {
        col = col * 26 + (sRef[k++] - 'A' + 1);
    }
    if (k == 0 || col > kMaxColumns) {
        return false;
    }
    const auto row = f_xml_int<int>(std::string_view(sRef).substr(k));
    if (!row || *row < 1 || *row > kMaxRows) {
        return false;
    }
    iCol = col - 1;
    iRow = *row - 1;
    return true;
}

// A string of the format as its text: _xHHHH_ is the character U+HHHH (how control characters
// and a literal "_x" sequence, as _x005F_, are written).
std::string f_unescape_xstring(const std::string& s)
{
    auto f_hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'  ? c - 'a' + 10
            : c >= 'A' && c <= 'F'  ? c - 'A' + 10
                                    : -1;
    };
    if (s.find("_x") == std::string::npos) {
        return s;
    }
    std::string sOut;
    sOut.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            unsigned cp = 0;
            bool bHex = true;
            for (size_t k = 2; k < 6; ++k) {
                const int h = f_hex(s[i + k]);
                bHex = bHex && h >= 0;
                cp = cp * 16 + static_cast<unsigned>(h < 0 ? 0 : h);
            }
            if (bHex && (cp < 0xD800 || cp > 0xDFFF)) {
                if (cp < 0x80) {
                    sOut += static_cast<char>(cp);
                } else if (cp < 0x800) {
                    sOut += static_cast<char>(0xC0 | (cp >> 6));
                    sOut += static_cast<char>(0x80 | (cp & 0x3F));
                } else {
                    sOut += static_cast<char>(0xE0 | (cp >> 12));
                    sOut += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    sOut += static_cast<char>(0x80 | (cp & 0x3F));
                }
                i += 6;
                continue;
            }
        }
        sOut += s[i];
    }
    return sOut;
}

} // namespace

FileCellSource::RowMap f_read_xlsx(const std::string& sPath)
{
    const ZipPackage package(sPath);
    std::map<std::string, std::string> mapRootTypes;
    f_relationships(package, "", &mapRootTypes);
    std::string sWorkbook = mapRootTypes.count("officeDocument") ? mapRootTypes["officeDocument"] : "xl/workbook.xml";

    // The sheets in tab order and the active tab.
    std::vector<std::string> vSheetIds;
    int iActive = 0;
    f_parse_xml(package.f_part(sWorkbook),
                {[&](std::string_view name, const auto& attrs) {
                     if (name == "sheet") {
                         std::string sId = f_attr(attrs, "id");
                         vSheetIds.push_back(sId);
                     } else if (name == "workbookView") {
                         const std::string sTab = f_attr(attrs, "activeTab");
                         const auto iTab = f_xml_int<int>(sTab);
                         if (!sTab.empty() && (!iTab || *iTab < 0)) {
                             throw WorkbookError("the file is damaged (its active tab is "
                                                 "no sheet number)");
                         }
                         iActive = iTab.value_or(0);
                     }
                 },
                 {},
                 {}});
    std::map<std::string, std::string> mapTypes;
    const auto mapTargets = f_relationships(package, sWorkbook, &mapTypes);
    if (vSheetIds.empty()) {
        throw WorkbookError("the workbook has no worksheet");
    }
    if (static_cast<size_t>(iActive) >= vSheetIds.size()) {
        throw WorkbookError("the file is damaged (its active tab is beyond its sheets)");
    }
    const auto itSheet = mapTargets.find(vSheetIds[static_cast<size_t>(iActive)]);
    if (itSheet == mapTargets.end()) {
        throw WorkbookError("the workbook does not say where its active sheet is");
    }

    std::vector<std::string> vShared;
    if (auto it = mapTypes.find("sharedStrings"); it != mapTypes.end() && package.f_has(it->second)) {
        // Every <t> of an <si> outside its phonetic runs, joined.
        bool bPhonetic = false;
        f_parse_xml(package.f_part(it->second),
                    {[&](std::string_view name, const auto&) {
                         if (name == "si") {
                             vShared.emplace_back();
                         } else if (name == "rPh") {
                             bPhonetic = true;
                         }
                     },
                     [&](std::string_view name, std::string_view text) {
                         if (name == "t" && !bPhonetic && !vShared.empty()) {
                             vShared.back() += text;
                         }
                     },
                     [&](std::string_view name) {
                         if (name == "rPh") {
                             bPhonetic = false;
                         }
                     }});
    }

    FileCellSource::RowMap rows;
    ColumnBound bound;
    int iRow = -1, iCol = -1;
    std::string sType, sValue, sInline;
    bool bInCell = false, bFormula = false, bCellPhonetic = false;
    f_parse_xml(
        package.f_part(itSheet->second),
        {[&](std::string_view name, const auto& attrs) {
             if (name == "row") {
                 const std::string r = f_attr(attrs, "r");
                 if (r.empty()) {
                     ++iRow;
                 } else if (const auto iNumber = f_xml_int<int>(r); iNumber && *iNumber >= 1 && *iNumber <= kMaxRows) {
                     iRow = *iNumber - 1;
                 } else {
                     throw WorkbookError("the file is damaged (a row number is out of range)");
                 }
                 iCol = -1;
             } else if (name == "c") {
                 bInCell = true;
                 int col = iCol + 1, row = iRow;
                 const std::string r = f_attr(attrs, "r");
                 if (!r.empty() && !f_cell_ref(r, col, row)) {
                     throw WorkbookError("the file is damaged (a cell reference is out of range)");
                 }
                 iCol = col;
                 iRow = row;
                 sType = f_attr(attrs, "t");
                 sValue.clear();
                 sInline.clear();
                 bFormula = false;
                 bCellPhonetic = false;
             } else if (name == "f" && bInCell) {
                 bFormula = true;
             } else if (name == "rPh" && bInCell) {
                 bCellPhonetic = true; // a reading aid, no part of the text (as in shared strings)
             }
         },
         [&](std::string_view name, std::string_view text) {
             if (!bInCell) {
                 return;
             }
             if (name == "v") {
                 sValue += text;
             } else if (name == "t" && !bCellPhonetic) {
                 sInline += text;
             }
         },
         [&](std::string_view name) {
             if (name == "rPh") {
                 bCellPhonetic = false;
             }
             if (name != "c" || !bInCell) {
                 return;
             }
             bInCell = false;
             if (iRow != 0 && !bound.f_known()) {
                 bound.f_first_row_read(rows); // rows come in order: the first is complete
             }
             if (iCol < 0 || static_cast<size_t>(iCol) >= bound.f_limit(iRow) || iRow < 0 || iRow >= kMaxRows) {
                 return;
             }
             std::string sText;
             // A formula reads as the value the file stores for it, what the sheet shows. Writers
             // that do not calculate leave that value empty (a text result may be empty indeed).
             if (bFormula && sValue.empty() && sType != "str" && sType != "inlineStr") {
                 sText = kFormulaWithoutValue;
             } else if (sType == "s") {
                 const auto k = f_xml_int<size_t>(sValue);
                 if (!k || *k >= vShared.size()) {
                     throw WorkbookError("the file is damaged (a cell names a shared string it lacks)");
                 }
                 sText = f_unescape_xstring(vShared[*k]);
             } else if (sType == "inlineStr") {
                 sText = f_unescape_xstring(sInline);
             } else if (sType == "b") {
                 sText = sValue == "1" ? "TRUE" : "FALSE";
             } else if (sType == "str" || sType == "e" || sType == "d") {
                 sText = sValue;
             } else if (!sValue.empty()) {
                 // A number beyond the largest double keeps its text, which the import refuses.
                 const double d = f_read_cell_number(sValue);
                 sText = std::isinf(d) ? sValue : f_general_number_text(d);
             }
             f_cell_slot(rows, iRow, static_cast<size_t>(iCol), iRow == 0 ? 0 : bound.f_limit(iRow)) = std::move(sText);
         }});
    return rows;
}

} // namespace varnexa::reader
