// The .xlsx reader: the package's parts through orcus's zip archive and its SAX parser.
#include "workbook/ReaderParts.h"

#include <orcus/sax_parser.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <algorithm>
#include <functional>
#include <vector>

namespace varnexa::reader {

namespace {

// The .xlsx reader: the package's parts through orcus's zip archive and its SAX parser, reading
// only what the import needs: the sheet list and active tab, the relationships, the shared
// strings and columns A to E of the active sheet. (orcus's own xlsx filter loses sheets whose
// relationships use absolute part names and cells with inline strings, both of which common
// writers produce.)
class XlsxPackage
{
public:
    explicit XlsxPackage(const std::string& sPath)
        : stream(sPath.c_str())
        , archive(&stream)
    {
        archive.load();
    }

    bool f_has(const std::string& sName) const
    {
        for (size_t k = 0; k < archive.get_file_entry_count(); ++k) {
            if (archive.get_file_entry_name(k) == sName) {
                return true;
            }
        }
        return false;
    }

    std::string f_part(const std::string& sName) const
    {
        std::vector<unsigned char> buf;
        if (!f_has(sName) || !archive.read_file_entry(sName, buf)) {
            throw WorkbookError("the workbook lacks its part " + sName);
        }
        return {buf.begin(), buf.end()};
    }

private:
    orcus::zip_archive_stream_fd stream;
    orcus::zip_archive archive;
};

// Runs a SAX pass over sXml, calling fnStart(element name, attributes) at each start tag,
// fnText(element name, text) with the text directly inside an element, and fnEnd(element name).
struct XmlEvents
{
    std::function<void(std::string_view, const std::map<std::string, std::string>&)> fnStart;
    std::function<void(std::string_view, std::string_view)> fnText;
    std::function<void(std::string_view)> fnEnd;
};

void f_parse_xml(const std::string& sXml, const XmlEvents& events)
{
    class Handler : public orcus::sax_handler
    {
    public:
        explicit Handler(const XmlEvents& e)
            : events(e)
        {
        }
        void attribute(const orcus::sax::parser_attribute& attr)
        {
            mapAttributes[std::string(attr.name)] = std::string(attr.value);
        }
        void start_element(const orcus::sax::parser_element& elem)
        {
            if (events.fnStart) {
                events.fnStart(elem.name, mapAttributes);
            }
            mapAttributes.clear();
            vOpen.emplace_back(elem.name);
        }
        void end_element(const orcus::sax::parser_element& elem)
        {
            if (events.fnEnd) {
                events.fnEnd(elem.name);
            }
            if (!vOpen.empty()) {
                vOpen.pop_back();
            }
        }
        void characters(std::string_view val, bool)
        {
            if (events.fnText && !vOpen.empty()) {
                events.fnText(vOpen.back(), val);
            }
        }

    private:
        const XmlEvents& events;
        std::map<std::string, std::string> mapAttributes;
        std::vector<std::string> vOpen;
    } handler(events);
    orcus::sax_parser<Handler> parser(sXml.data(), sXml.size(), handler);
    parser.parse();
}

std::string f_attr(const std::map<std::string, std::string>& m, const std::string& sKey)
{
    auto it = m.find(sKey);
    return it == m.end() ? std::string() : it->second;
}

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
std::map<std::string, std::string> f_relationships(const XlsxPackage& package, const std::string& sPart,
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
    f_parse_xml(package.f_part(sRels), {[&](std::string_view name, const auto& attrs) {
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

// Column (0-based) and row (0-based) of a reference such as "B7"; false when it is none.
bool f_cell_ref(const std::string& sRef, int& iCol, int& iRow)
{
    size_t k = 0;
    long long col = 0, row = 0;
    while (k < sRef.size() && sRef[k] >= 'A' && sRef[k] <= 'Z' && col <= 1 << 20) {
        col = col * 26 + (sRef[k++] - 'A' + 1);
    }
    const size_t iLetters = k;
    while (k < sRef.size() && sRef[k] >= '0' && sRef[k] <= '9' && row <= 1LL << 31) {
        row = row * 10 + (sRef[k++] - '0');
    }
    if (iLetters == 0 || k == iLetters || k != sRef.size() || row < 1 || col > 1 << 20 || row > (1LL << 31)) {
        return false;
    }
    iCol = static_cast<int>(col - 1);
    iRow = static_cast<int>(row - 1);
    return true;
}

} // namespace

FileCellSource::RowMap f_read_xlsx(const std::string& sPath)
{
    const XlsxPackage package(sPath);
    std::map<std::string, std::string> mapRootTypes;
    f_relationships(package, "", &mapRootTypes);
    std::string sWorkbook = mapRootTypes.count("officeDocument") ? mapRootTypes["officeDocument"] : "xl/workbook.xml";

    // The sheets in tab order and the active tab.
    std::vector<std::string> vSheetIds;
    int iActive = 0;
    f_parse_xml(package.f_part(sWorkbook), {[&](std::string_view name, const auto& attrs) {
                                                if (name == "sheet") {
                                                    std::string sId = f_attr(attrs, "id");
                                                    vSheetIds.push_back(sId);
                                                } else if (name == "workbookView") {
                                                    iActive = f_xml_int<int>(f_attr(attrs, "activeTab")).value_or(0);
                                                }
                                            },
                                            {},
                                            {}});
    std::map<std::string, std::string> mapTypes;
    const auto mapTargets = f_relationships(package, sWorkbook, &mapTypes);
    if (vSheetIds.empty()) {
        throw WorkbookError("the workbook has no worksheet");
    }
    if (iActive < 0 || static_cast<size_t>(iActive) >= vSheetIds.size()) {
        iActive = 0;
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
    int iRow = -1, iCol = -1;
    std::string sType, sValue, sFormula, sInline, sSharedIndex;
    bool bInCell = false, bFormula = false;
    SharedFormulas sharedFormulas;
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
                     col = iCol + 1;
                     row = iRow;
                 }
                 iCol = col;
                 iRow = row;
                 sType = f_attr(attrs, "t");
                 sValue.clear();
                 sFormula.clear();
                 sInline.clear();
                 bFormula = false;
             } else if (name == "f" && bInCell) {
                 bFormula = true;
                 sSharedIndex = f_attr(attrs, "t") == "shared" ? f_attr(attrs, "si") : "";
             }
         },
         [&](std::string_view name, std::string_view text) {
             if (!bInCell) {
                 return;
             }
             if (name == "v") {
                 sValue += text;
             } else if (name == "f") {
                 sFormula += text;
             } else if (name == "t") {
                 sInline += text;
             }
         },
         [&](std::string_view name) {
             if (name == "f" && bInCell && !sSharedIndex.empty()) {
                 sharedFormulas.f_resolve(sSharedIndex, sFormula);
             }
             if (name != "c" || !bInCell) {
                 return;
             }
             bInCell = false;
             if (iCol < 0 || iCol >= 5 || iRow < 0 || iRow >= kMaxRows) {
                 return;
             }
             std::string sText;
             if (bFormula && !sFormula.empty()) {
                 sText = "=" + sFormula;
             } else if (sType == "s") {
                 if (const auto k = f_xml_int<size_t>(sValue); k && *k < vShared.size()) {
                     sText = vShared[*k];
                 }
             } else if (sType == "inlineStr") {
                 sText = sInline;
             } else if (sType == "b") {
                 sText = sValue == "1" ? "TRUE" : "FALSE";
             } else if (sType == "str" || sType == "e" || sType == "d") {
                 sText = sValue;
             } else if (!sValue.empty()) {
                 sText = f_general_number_text(f_read_cell_number(sValue));
             }
             rows[iRow][static_cast<size_t>(iCol)] = std::move(sText);
         }});
    return rows;
}

} // namespace varnexa::reader
