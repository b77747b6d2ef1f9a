// The .ods reader: content.xml and settings.xml through orcus's zip archive and its SAX parser,
// reading only the columns read (ColumnBound) of the sheet the document opens on. (orcus's own ods filter skips
// the copies of a repeated row, and expands a repeated cell one by one however far it reaches.)
#include "workbook/ReaderParts.h"

#include "core/NumberText.h"
#include "workbook/ReaderProtocol.h"
#include "workbook/XmlEvents.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace varnexa::reader {

namespace {

constexpr long long kMaxRepeat = INT32_MAX; // beyond any sheet; more is a damaged file

// A repeat count or a run of spaces: 1 when absent, a damaged file when it is no whole number
// from 1 to kMaxRepeat.
long long f_count(const XmlAttributes& attrs, const std::string& sName)
{
    const auto it = attrs.find(sName);
    if (it == attrs.end()) {
        return 1;
    }
    const auto i = f_xml_int<long long>(it->second);
    if (!i || *i < 1 || *i > kMaxRepeat) {
        throw WorkbookError("the file is damaged (a repeat count is out of range)");
    }
    return *i;
}

// The name of the sheet the document opens on, from settings.xml; empty when it does not say.
std::string f_active_table(const ZipPackage& package)
{
    if (!package.f_has("settings.xml")) {
        return {};
    }
    std::string sActive;
    bool bInItem = false, bFound = false;
    f_parse_xml(package.f_part("settings.xml"),
                {[&](std::string_view name, const XmlAttributes& attrs) {
                     bInItem = !bFound && name == "config-item" && f_attr(attrs, "name") == "ActiveTable";
                 },
                 [&](std::string_view name, std::string_view text) {
                     if (bInItem && name == "config-item") {
                         sActive += text;
                     }
                 },
                 [&](std::string_view name) {
                     if (bInItem && name == "config-item") {
                         bInItem = false;
                         bFound = true;
                     }
                 }});
    return sActive;
}

// The text of a number attribute as a spreadsheet shows it in general form; empty when it is none.
// A number beyond the largest double keeps its text, which the import refuses.
std::string f_number_text(const std::string& sValue)
{
    double d = 0;
    const char* pEnd = sValue.data() + sValue.size();
    if (!sValue.empty() && f_scan_decimal(sValue.data(), pEnd, d) == pEnd) {
        return std::isinf(d) ? sValue : f_general_number_text(d);
    }
    const auto [p, ec] = std::from_chars(sValue.data(), pEnd, d);
    return ec == std::errc() && p == pEnd ? f_general_number_text(d) : std::string();
}

// Reads the rows of one table of content.xml: the one named sActive, else the first.
class ContentReader
{
public:
    explicit ContentReader(std::string sActiveTable)
        : sActive(std::move(sActiveTable))
    {
    }

    FileCellSource::RowMap f_read(const std::string& sXml)
    {
        f_parse_xml(sXml,
                    {[this](std::string_view name, const XmlAttributes& attrs) { f_start(name, attrs); },
                     [this](std::string_view, std::string_view text) { f_text(text); },
                     [this](std::string_view name) { f_end(name); }});
        if (bOver) {
            throw WorkbookError(protocol::f_too_large_reason(iCells, iKept));
        }
        return std::move(rows);
    }
    bool f_found() const { return iTables > 0 && (bReading || bDone); }

private:
    void f_start(std::string_view name, const XmlAttributes& attrs)
    {
        if (iAnnotation > 0 || name == "annotation") {
            ++iAnnotation; // a comment's paragraphs are no part of the cell
            return;
        }
        if (name == "table") {
            if (iTableDepth++ == 0) {
                ++iTables;
                bReading = !bDone && (sActive.empty() ? iTables == 1 : f_attr(attrs, "name") == sActive);
            }
            return;
        }
        if (!bReading || iTableDepth != 1) {
            return;
        }
        if (name == "table-row") {
            iRowRepeat = f_count(attrs, "number-rows-repeated");
            if (iRow > 0) {
                bound.f_first_row_read(rows);
            }
            iLimit = static_cast<long long>(bound.f_limit(static_cast<int>(std::min<long long>(iRow, kMaxRows))));
            row.clear();
            iCol = 0;
        } else if (name == "table-cell" || name == "covered-table-cell") {
            f_begin_cell(attrs);
        } else if (bInCell) {
            if (name == "p" || name == "h") {
                if (iParagraphs++ > 0) {
                    sCellText += '\n';
                }
                ++iInParagraph;
            } else if (iInParagraph > 0 && name == "s") {
                sCellText.append(static_cast<size_t>(std::min<long long>(f_count(attrs, "c"), 1 << 16)), ' ');
            } else if (iInParagraph > 0 && name == "tab") {
                sCellText += '\t';
            } else if (iInParagraph > 0 && name == "line-break") {
                sCellText += '\n';
            }
        }
    }

    void f_text(std::string_view text)
    {
        if (iAnnotation == 0 && bInCell && iInParagraph > 0) {
            sCellText += text;
        }
    }

    void f_end(std::string_view name)
    {
        if (iAnnotation > 0) {
            --iAnnotation;
            return;
        }
        if (name == "table") {
            if (--iTableDepth == 0 && bReading) {
                bReading = false;
                bDone = true;
            }
            return;
        }
        if (!bReading || iTableDepth != 1) {
            return;
        }
        if (name == "p" || name == "h") {
            iInParagraph = std::max(0, iInParagraph - 1);
        } else if ((name == "table-cell" || name == "covered-table-cell") && bInCell) {
            f_end_cell();
        } else if (name == "table-row") {
            f_end_row();
        }
    }

    void f_begin_cell(const XmlAttributes& attrs)
    {
        bInCell = true;
        iCellRepeat = f_count(attrs, "number-columns-repeated");
        sCellText.clear();
        iParagraphs = 0;
        iInParagraph = 0;
        bHasValue = true;
        const std::string sType = f_attr(attrs, "value-type");
        sValue.clear();
        if (sType == "float" || sType == "percentage" || sType == "currency") {
            sValue = f_number_text(f_attr(attrs, "value"));
        } else if (sType == "boolean") {
            const std::string b = f_attr(attrs, "boolean-value");
            sValue = b == "true" || b == "1" ? "TRUE" : "FALSE";
        } else if (sType == "date") {
            sValue = f_attr(attrs, "date-value");
            std::replace(sValue.begin(), sValue.end(), 'T', ' ');
        } else if (sType == "string") {
            sValue = f_attr(attrs, "string-value"); // else the paragraphs
        } else if (sType.empty() && attrs.count("formula")) {
            bHasValue = false; // a formula whose value its writer did not compute
        }
        bUseParagraphs = sValue.empty();
    }

    void f_end_cell()
    {
        bInCell = false;
        const std::string sText = !bHasValue ? kFormulaWithoutValue : bUseParagraphs ? sCellText : sValue;
        // A repeat across is clipped to the columns read: never expanded beyond them.
        if (iCol < iLimit && !sText.empty()) {
            const long long iLast = std::min<long long>(iCol + iCellRepeat, iLimit);
            row.resize(static_cast<size_t>(iLast));
            for (long long c = iCol; c < iLast; ++c) {
                row[static_cast<size_t>(c)] = sText;
            }
        }
        iCol = std::min<long long>(iCol + iCellRepeat, iLimit);
    }

    void f_end_row()
    {
        // What each copy of the row takes, counted as the parent counts it (a copy is as wide as
        // the row, each text as long as it is).
        uint64_t iCellsInRow = 0, iBytes = protocol::f_row_bytes(row.size());
        for (const std::string& s : row) {
            iCellsInRow += s.empty() ? 0 : 1;
            iBytes += protocol::f_text_bytes(s.size());
        }
        if (iCellsInRow > 0 && iRow < kMaxRows) {
            // A row repeated down is that many rows of the sheet, each kept; past the bound they
            // are only counted, to say how large the sheet is.
            const long long iLast = std::min<long long>(iRow + iRowRepeat, kMaxRows);
            long long r = iRow;
            for (; r < iLast && !bOver; ++r) {
                if (iKept + iBytes > protocol::kMaxTotalBytes) {
                    bOver = true;
                    break;
                }
                iKept += iBytes;
                iCells += iCellsInRow;
                rows[static_cast<int>(r)] = row;
            }
            iKept += iBytes * static_cast<uint64_t>(iLast - r);
            iCells += iCellsInRow * static_cast<uint64_t>(iLast - r);
        }
        iRow = std::min<long long>(iRow + iRowRepeat, kMaxRows);
    }

    std::string sActive;
    FileCellSource::RowMap rows;
    ColumnBound bound;
    int iTableDepth = 0, iTables = 0, iAnnotation = 0;
    bool bReading = false, bDone = false;
    long long iRow = 0, iRowRepeat = 1, iCol = 0, iCellRepeat = 1, iLimit = 5;
    std::vector<std::string> row;
    bool bInCell = false, bHasValue = true, bUseParagraphs = true;
    int iParagraphs = 0, iInParagraph = 0;
    std::string sCellText, sValue;
    uint64_t iKept = 0, iCells = 0; // the rows' memory and cells, kept or (once bOver) counted
    bool bOver = false;
};

} // namespace

FileCellSource::RowMap f_read_ods(const std::string& sPath)
{
    const ZipPackage package(sPath);
    std::string sActive = f_active_table(package);
    const std::string sContent = package.f_part("content.xml");
    ContentReader reader(sActive);
    FileCellSource::RowMap rows = reader.f_read(sContent);
    if (!reader.f_found() && !sActive.empty()) {
        // The settings name a sheet the content lacks: read the first, as a spreadsheet would.
        rows = ContentReader({}).f_read(sContent);
    }
    return rows;
}

} // namespace varnexa::reader
