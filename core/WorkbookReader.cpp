/*
 * Loads the cells of one worksheet in columns A to E into a map keyed by 0-based row and answers
 * single-cell lookups from that map. f_open_workbook has f_detect_workbook choose the format from
 * the leading bytes and, for a zip, from its part names; that step also applies the size bounds,
 * so it has to come before a reader unpacks parts. An .xls goes through freexl, an .xlsx through
 * several SAX passes over its package, and an .ods through orcus, which calls the import
 * interfaces collected under Factory. Each path ends in the same RowMap, where .xlsx and .ods
 * formulas are kept as text starting with "=". Unusable input surfaces as WorkbookError, while
 * running out of memory passes through as std::bad_alloc.
 */
#include "core/WorkbookReader.h"

#include "core/NumberText.h"

#include <freexl.h>
#include <orcus/orcus_ods.hpp>
#include <orcus/sax_parser.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/spreadsheet/import_interface_view.hpp>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

namespace varnexa {

namespace {

namespace ss = orcus::spreadsheet;

// Bounds on a zip archive's parts, checked from its central directory before anything is
// unpacked, so a hostile file cannot make the reader allocate without limit.
constexpr uint64_t kMaxPartSize = 512ULL << 20;
constexpr uint64_t kMaxTotalSize = 1ULL << 30;
constexpr uint64_t kMaxRatio = 1000;
constexpr size_t kMaxParts = 100000;
constexpr int kMaxRows = 1 << 20; // the most rows a worksheet can have

// Returns at most iMax bytes from the start of the file. A shorter file gives a shorter string,
// because the buffer is cut to the count actually read, so callers must not assume the full
// length.
std::string f_read_bytes(const std::string& sPath, size_t iMax)
{
    std::ifstream in(sPath, std::ios::binary);
    if (!in) {
        throw WorkbookError(std::strerror(errno));
    }
    std::string s(iMax, '\0');
    in.read(s.data(), static_cast<std::streamsize>(iMax));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

// Reads little-endian bytes, whatever the byte order of the machine. The top byte is widened to
// uint32_t before its shift because p[3] promotes to int, and a value of 0x80 or more shifted by
// 24 would run into the sign bit. The caller makes sure that four bytes are there.
uint32_t f_u32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t f_u16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

struct ZipPart
{
    std::string sName;
    uint64_t iCompressed;
    uint64_t iSize;
};

// The central directory of a zip archive, or nullopt when the file is none.
std::optional<std::vector<ZipPart>> f_zip_parts(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary | std::ios::ate);
    if (!in) {
        throw WorkbookError(std::strerror(errno));
    }
    const auto iFileSize = static_cast<uint64_t>(in.tellg());
    // The end record of a zip is 22 bytes followed by a comment of at most 65535, so it must start
    // within the last 22 + 65535 = 65557 bytes. A smaller file is read whole.
    const uint64_t iTail = std::min<uint64_t>(iFileSize, 65557);
    std::string tail(iTail, '\0');
    in.seekg(static_cast<std::streamoff>(iFileSize - iTail));
    in.read(tail.data(), static_cast<std::streamsize>(iTail));
    const auto* p = reinterpret_cast<const unsigned char*>(tail.data());
    std::optional<size_t> eocd;
    // Searches backwards from the last place where a whole record fits; without an archive comment
    // the first probe already hits. A tail under 22 bytes fails the condition at once, and the
    // break at k == 0 stops the unsigned index from wrapping round to a huge value.
    for (size_t k = iTail >= 22 ? iTail - 22 : 0; k + 22 <= iTail; --k) {
        if (f_u32(p + k) == 0x06054b50) {
            eocd = k;
            break;
        }
        if (k == 0) {
            break;
        }
    }
    if (!eocd) {
        return std::nullopt;
    }
    const uint16_t iEntries = f_u16(p + *eocd + 10);
    const uint32_t iDirSize = f_u32(p + *eocd + 12);
    const uint32_t iDirOffset = f_u32(p + *eocd + 16);
    // 0xFFFFFFFF is the zip64 marker for an offset stored elsewhere, which is refused here. The
    // sum is made in 64 bits so that two large 32-bit values cannot wrap and pass the comparison;
    // this also keeps the directory buffer no larger than the file.
    if (iDirOffset == 0xFFFFFFFF || static_cast<uint64_t>(iDirOffset) + iDirSize > iFileSize) {
        throw WorkbookError("the file is damaged (its zip directory lies outside the file)");
    }
    std::string dir(iDirSize, '\0');
    in.seekg(iDirOffset);
    in.read(dir.data(), iDirSize);
    if (static_cast<uint32_t>(in.gcount()) != iDirSize) {
        throw WorkbookError("the file is damaged (its zip directory cannot be read)");
    }
    std::vector<ZipPart> vParts;
    const auto* d = reinterpret_cast<const unsigned char*>(dir.data());
    size_t at = 0;
    // Walks the entries one after another. Each is a fixed 46-byte header followed by name, extra
    // field and comment, whose lengths stand in the header, so the start of an entry is known only
    // once the one before it has been read.
    for (uint32_t e = 0; e < iEntries; ++e) {
        if (at + 46 > iDirSize || f_u32(d + at) != 0x02014b50) {
            throw WorkbookError("the file is damaged (its zip directory is broken)");
        }
        const uint64_t iCompressed = f_u32(d + at + 20);
        const uint64_t iSize = f_u32(d + at + 24);
        const size_t iName = f_u16(d + at + 28), iExtra = f_u16(d + at + 30), iComment = f_u16(d + at + 32);
        // The header check above covers just the 46 fixed bytes; the name is checked separately
        // before it is copied out of the buffer.
        if (at + 46 + iName > iDirSize) {
            throw WorkbookError("the file is damaged (its zip directory is broken)");
        }
        vParts.push_back({std::string(dir.data() + at + 46, iName), iCompressed, iSize});
        // With the name "xl/workbook.xml" (15 bytes) and no extra field or comment, the next entry
        // starts 61 bytes on. A step past the end is caught by the check at the top of the loop if
        // another entry is due.
        at += 46 + iName + iExtra + iComment;
    }
    return vParts;
}

// Throws on the first bound exceeded. It judges by the sizes the directory declares and reads no
// part data, so it costs little even for a large archive.
void f_check_bounds(const std::vector<ZipPart>& vParts)
{
    if (vParts.size() > kMaxParts) {
        throw WorkbookError("the workbook has too many parts");
    }
    uint64_t iTotal = 0;
    for (const ZipPart& part : vParts) {
        // A size of 0xFFFFFFFF means that the real one is held in a zip64 field. ZipPart does not
        // carry that field, so such a part is treated as too large.
        if (part.iSize == 0xFFFFFFFF || part.iCompressed == 0xFFFFFFFF || part.iSize > kMaxPartSize) {
            throw WorkbookError("a part of the workbook (" + part.sName + ") unpacks to more than 512 MB");
        }
        // Small parts are exempt, since short repetitive XML can pack very tightly. Above 16 MB
        // the ratio counts: 20 MB packed into 10 KB is about 2048 to 1 and is refused, while 20 MB
        // packed into 100 KB is about 205 to 1 and passes.
        if (part.iSize > (16U << 20) && part.iSize > kMaxRatio * std::max<uint64_t>(part.iCompressed, 1)) {
            throw WorkbookError("a part of the workbook (" + part.sName + ") is packed too densely to be data");
        }
        iTotal += part.iSize;
    }
    if (iTotal > kMaxTotalSize) {
        throw WorkbookError("the workbook unpacks to more than 1 GB");
    }
}

// Keeps the shared strings in order of arrival. The position returned for a string is the index
// that Sheet::set_string receives later, so entries must not be reordered, removed or merged, even
// when two texts are equal.
class SharedStrings : public ss::iface::import_shared_strings
{
public:
    std::vector<std::string> vStrings;
    size_t append(std::string_view s) override
    {
        vStrings.emplace_back(s);
        return vStrings.size() - 1;
    }
    size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { sSegments += s; }
    size_t commit_segments() override
    {
        // One rich string arrives as several segments and becomes a single entry: "Ab" and "c"
        // give "Abc". A moved-from string has an unspecified value, hence the explicit clear
        // before the next string begins.
        vStrings.push_back(std::move(sSegments));
        sSegments.clear();
        return vStrings.size() - 1;
    }

private:
    std::string sSegments;
};

// Sparse storage for one sheet: only rows that were addressed exist in the map. It is shared by
// Sheet, which writes plain values, and Formula, which writes formula text.
struct SheetCells
{
    // Texts, or a shared string's index until the strings are all known.
    struct Cell
    {
        std::string sText;
        // Zero or more means that the cell's text is to be looked up in the shared strings; -1
        // means that sText holds it. Writers set both fields together, so that a later write to
        // the same cell fully replaces an earlier one.
        int64_t iShared = -1;
    };
    std::map<int, std::array<Cell, 5>> mapRows;

    // The gate for every cell orcus delivers: positions outside columns A to E or the row limit
    // give nullptr, and callers then drop the value. A valid position creates its row if needed,
    // so calling this merely to look would add an empty row.
    Cell* f_cell(ss::row_t row, ss::col_t col)
    {
        if (row < 0 || row >= kMaxRows || col < 0 || col >= 5) {
            return nullptr;
        }
        return &mapRows[row][static_cast<size_t>(col)];
    }
};

// Gathers one formula at a time: set_position starts it, the setters fill it in and commit stores
// it. The object is reused for the whole sheet, so set_position has to clear what the previous
// formula left, while mapShared is kept across cells. Results are ignored because the formula text
// is what gets stored.
class Formula : public ss::iface::import_formula
{
public:
    explicit Formula(SheetCells& cells)
        : sheet(cells)
    {
    }
    void set_position(ss::row_t r, ss::col_t c) override
    {
        row = r;
        col = c;
        sText.clear();
        iShared = -1;
    }
    void set_formula(ss::formula_grammar_t, std::string_view formula) override { sText = formula; }
    void set_shared_formula_index(size_t index) override { iShared = static_cast<int64_t>(index); }
    void set_result_string(std::string_view) override {}
    void set_result_value(double) override {}
    void set_result_bool(bool) override {}
    void set_result_empty() override {}
    void commit() override
    {
        if (iShared >= 0) {
            // A shared formula's text stands at its first cell only; later cells reuse it.
            if (!sText.empty()) {
                mapShared[iShared] = sText;
            } else if (auto it = mapShared.find(iShared); it != mapShared.end()) {
                sText = it->second;
            }
        }
        // Comes after the shared text has been recorded, so a definition that stands outside
        // columns A to E is still remembered for later cells.
        if (SheetCells::Cell* pCell = sheet.f_cell(row, col)) {
            std::string_view s = sText;
            if (s.substr(0, 3) == "of:") {
                s.remove_prefix(3);
            }
            // Ensures exactly one added "=" where the text has none: after the prefix is removed,
            // "of:=SUM(A1)" stays "=SUM(A1)", and "SUM(A1)" gains the sign. The assign replaces
            // the old cell text with zero or one character before the formula is appended.
            pCell->sText.assign(s.substr(0, 1) == "=" ? 0 : 1, '=');
            pCell->sText.append(s);
            pCell->iShared = -1;
        }
    }

private:
    SheetCells& sheet;
    ss::row_t row = 0;
    ss::col_t col = 0;
    std::string sText;
    int64_t iShared = -1;
    std::map<int64_t, std::string> mapShared;
};

// Reports the active tab by writing its own index into the integer that Factory owns. If several
// sheets claim to be active, the last call wins.
class SheetView : public ss::iface::import_sheet_view
{
public:
    SheetView(int iSheet, int& iActiveSheet)
        : iIndex(iSheet)
        , iActive(iActiveSheet)
    {
    }
    void set_sheet_active() override { iActive = iIndex; }
    void set_split_pane(double, double, const ss::address_t&, ss::sheet_pane_t) override {}
    void set_frozen_pane(ss::col_t, ss::row_t, const ss::address_t&, ss::sheet_pane_t) override {}
    void set_selected_range(ss::sheet_pane_t, ss::range_t) override {}

private:
    int iIndex;
    int& iActive;
};

// Receives the cells of one sheet. The formula member refers to the cells member of the same
// object, so a Sheet must stay at its address; Factory therefore holds each one through a
// unique_ptr, which also keeps the pointers handed to orcus valid as the list grows.
class Sheet : public ss::iface::import_sheet
{
public:
    Sheet(int iSheet, int& iActiveSheet)
        : view(iSheet, iActiveSheet)
        , formula(cells)
    {
    }
    SheetCells cells;

    ss::iface::import_sheet_view* get_sheet_view() override { return &view; }
    ss::iface::import_formula* get_formula() override { return &formula; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { f_set(row, col, std::string(s)); }
    // Stores the index alone and leaves the lookup to Factory::f_active_rows, so the order in
    // which strings and cells arrive does not matter.
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override
    {
        if (SheetCells::Cell* pCell = cells.f_cell(row, col)) {
            pCell->sText.clear();
            pCell->iShared = sindex;
        }
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        f_set(row, col, f_general_number_text(value));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override { f_set(row, col, value ? "TRUE" : "FALSE"); }
    // Dates become text with zero-padded fields and seconds in whole numbers: 2024, 3, 5, 9, 7,
    // 30.0 gives "2024-03-05 09:07:30".
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02.0f", year, month, day, hour, minute, second);
        f_set(row, col, buf);
    }
    void set_format(ss::row_t, ss::col_t, size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    // Gives orcus the extent of a full worksheet; the narrowing to five columns happens in
    // SheetCells::f_cell instead.
    ss::range_size_t get_sheet_size() const override { return {kMaxRows, 16384}; }

private:
    void f_set(ss::row_t row, ss::col_t col, std::string s)
    {
        if (SheetCells::Cell* pCell = cells.f_cell(row, col)) {
            pCell->sText = std::move(s);
            pCell->iShared = -1;
        }
    }
    SheetView view;
    Formula formula;
};

// Collects the texts of columns A to E of every sheet as orcus delivers the cells, and which
// sheet is the active one.
class Factory : public ss::iface::import_factory
{
public:
    std::vector<std::unique_ptr<Sheet>> vSheets;
    SharedStrings strings;
    int iActive = 0;

    ss::iface::import_shared_strings* get_shared_strings() override { return &strings; }
    // The sheet's number is its place in vSheets, not the index passed in. vNames must grow in
    // step with vSheets, because the lookup by name uses one position for both lists.
    ss::iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view name) override
    {
        vSheets.push_back(std::make_unique<Sheet>(static_cast<int>(vSheets.size()), iActive));
        vNames.emplace_back(name);
        (void)index;
        return vSheets.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override
    {
        for (size_t k = 0; k < vNames.size(); ++k) {
            if (vNames[k] == name) {
                return vSheets[k].get();
            }
        }
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < vSheets.size() ? vSheets[static_cast<size_t>(index)].get()
                                                                        : nullptr;
    }
    void finalize() override {}

    // Builds the result once reading is over, when both the active tab and the strings are final.
    // An active index beyond the list falls back to the first sheet, and no sheets at all give an
    // empty map.
    FileCellSource::RowMap f_active_rows()
    {
        FileCellSource::RowMap rows;
        if (vSheets.empty()) {
            return rows;
        }
        const size_t iSheet = static_cast<size_t>(iActive) < vSheets.size() ? static_cast<size_t>(iActive) : 0;
        for (auto& [row, cells] : vSheets[iSheet]->cells.mapRows) {
            auto& out = rows[row];
            for (size_t c = 0; c < 5; ++c) {
                const SheetCells::Cell& cell = cells[c];
                if (cell.iShared >= 0) {
                    // An index without a matching string leaves the cell's text empty instead of
                    // failing the whole import.
                    if (static_cast<size_t>(cell.iShared) < strings.vStrings.size()) {
                        out[c] = strings.vStrings[static_cast<size_t>(cell.iShared)];
                    }
                } else {
                    out[c] = cell.sText;
                }
            }
        }
        return rows;
    }

private:
    std::vector<std::string> vNames;
};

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

    // Unpacks the whole part into memory. A part that is absent and one that cannot be unpacked
    // lead to the same error, so callers for which a part is optional ask f_has first.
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

// Adapts the parser's callbacks to XmlEvents. Names are passed on without their namespace prefix,
// so an attribute written r:id is found under "id". The handler keeps a reference to events, which
// holds only for the duration of this call.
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
            // The parser reports attributes before the start of their element, so they are
            // collected here and handed over in start_element. They are copied because the views
            // need not outlive the callback.
            mapAttributes[std::string(attr.name)] = std::string(attr.value);
        }
        void start_element(const orcus::sax::parser_element& elem)
        {
            if (events.fnStart) {
                events.fnStart(elem.name, mapAttributes);
            }
            // Without this a cell lacking an attribute would inherit it: after a cell with t="s",
            // a plain number would be taken for a shared string index.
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
                // Text belongs to the innermost open element; once a child has closed, its parent
                // is on top again and receives what follows.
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
    // Adds a path piece by piece to vPath. Empty pieces and "." are dropped, and ".." removes the
    // last piece, or does nothing at the root, so a target cannot climb out of the package.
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
    // "xl/workbook.xml" leads to "xl/_rels/workbook.xml.rels", and an empty part name, which
    // stands for the package itself, leads to "_rels/.rels". A part without such a file simply has
    // no relationships.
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
                                                // The type is a URI of which only the last segment
                                                // is the key, such as "officeDocument". Without a
                                                // slash, rfind gives npos and adding 1 wraps to 0,
                                                // which keeps the whole string. A later relationship
                                                // of the same type replaces an earlier one, so this
                                                // map suits only types that occur once.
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

// Works in passes that depend on one another: the root relationships name the workbook part, that
// part gives the sheet ids and active tab, its relationships turn an id into a part name, and the
// shared strings must be complete before the sheet is read, since cells are resolved as they
// close.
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
                                                    iActive = static_cast<int>(f_read_cell_number(f_attr(attrs, "activeTab")));
                                                }
                                            },
                                            {},
                                            {}});
    std::map<std::string, std::string> mapTypes;
    const auto mapTargets = f_relationships(package, sWorkbook, &mapTypes);
    if (vSheetIds.empty()) {
        throw WorkbookError("the workbook has no worksheet");
    }
    // A tab number outside the sheet list selects the first sheet.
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
                             // Every item gets an entry, even one without text; skipping it would
                             // shift the index of all the strings after it.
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
    // The position of the last cell seen. Starting at -1 makes a first row or cell without a
    // reference land on index 0.
    int iRow = -1, iCol = -1;
    std::string sType, sValue, sFormula, sInline, sSharedIndex;
    bool bInCell = false, bFormula = false;
    std::map<std::string, std::string> mapSharedFormulas;
    f_parse_xml(
        package.f_part(itSheet->second),
        {[&](std::string_view name, const auto& attrs) {
             if (name == "row") {
                 const std::string r = f_attr(attrs, "r");
                 // A row without a number follows the previous one. Resetting iCol makes the first
                 // cell without a reference fall in column A.
                 iRow = r.empty() ? iRow + 1 : static_cast<int>(f_read_cell_number(r)) - 1;
                 iCol = -1;
             } else if (name == "c") {
                 bInCell = true;
                 // The default place is one to the right of the previous cell, and a valid
                 // reference overrides both column and row. After B3, a cell without a reference
                 // is taken as C3.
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
                 // An empty index marks an ordinary formula. The index is kept as text because it
                 // serves only as a map key.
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
             // Done at the end of the formula element and not of the cell, so a definition is
             // recorded even if its cell is later dropped for lying outside columns A to E.
             if (name == "f" && bInCell && !sSharedIndex.empty()) {
                 // A shared formula's text stands at its first cell only; later cells reuse it.
                 if (!sFormula.empty()) {
                     mapSharedFormulas[sSharedIndex] = sFormula;
                 } else if (auto it = mapSharedFormulas.find(sSharedIndex); it != mapSharedFormulas.end()) {
                     sFormula = it->second;
                 }
             }
             if (name != "c" || !bInCell) {
                 return;
             }
             bInCell = false;
             if (iCol < 0 || iCol >= 5 || iRow < 0 || iRow >= kMaxRows) {
                 return;
             }
             std::string sText;
             // A formula takes precedence over its stored result: A1*2 with the value 10 becomes
             // "=A1*2". If no formula text is known, the stored value is used according to its
             // type.
             if (bFormula && !sFormula.empty()) {
                 sText = "=" + sFormula;
             } else if (sType == "s") {
                 const double k = f_read_cell_number(sValue);
                 // The range is tested while k is still a double, so that a negative, too large or
                 // NaN value does not reach the conversion to size_t. Such a cell stays empty.
                 if (k >= 0 && k < static_cast<double>(vShared.size())) {
                     sText = vShared[static_cast<size_t>(k)];
                 }
             } else if (sType == "inlineStr") {
                 sText = sInline;
             } else if (sType == "b") {
                 sText = sValue == "1" ? "TRUE" : "FALSE";
             } else if (sType == "str" || sType == "e" || sType == "d") {
                 // Formula strings, error codes and ISO dates are already readable text and are
                 // taken as written.
                 sText = sValue;
             } else if (!sValue.empty()) {
                 sText = f_general_number_text(f_read_cell_number(sValue));
             }
             rows[iRow][static_cast<size_t>(iCol)] = std::move(sText);
         }});
    return rows;
}

// Turns a freexl error code into the wording shown to the user; codes not listed count as damage.
// The results are string literals, so nobody has to free them.
const char* f_freexl_reason(int iCode)
{
    switch (iCode) {
    case FREEXL_FILE_NOT_FOUND:
        return "the file was not found";
    case FREEXL_INSUFFICIENT_MEMORY:
        return "there is not enough memory to read it";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return "the file is not a legacy workbook (it may be encrypted, or another kind of document)";
    case FREEXL_CRAFTED_FILE:
        return "the file is severely damaged";
    default:
        return "the file is damaged";
    }
}

// Fills the rows from the values freexl reports and builds no formula text, unlike the other two
// readers. A failing call or an unreadable cell abandons the whole import instead of returning a
// partial sheet.
FileCellSource::RowMap f_read_xls(const std::string& sPath)
{
    const void* handle = nullptr;
    int rc = freexl_open(sPath.c_str(), &handle);
    if (rc != FREEXL_OK) {
        // A failed open may still have left a handle to release, and Closer does not exist yet at
        // this point.
        if (handle) {
            freexl_close(handle);
        }
        throw WorkbookError(f_freexl_reason(rc));
    }
    // From here on each return and each throw closes the handle exactly once.
    struct Closer
    {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{handle};
    unsigned int iInfo = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &iInfo) == FREEXL_OK && iInfo == FREEXL_BIFF_OBFUSCATED) {
        throw WorkbookError("the workbook is protected by a password");
    }
    // Active here means the sheet that later freexl calls refer to, and 0 is the first in the
    // file. The dimensions and cell values below depend on this choice, so it has to come first.
    if ((rc = freexl_select_active_worksheet(handle, 0)) != FREEXL_OK) {
        throw WorkbookError(f_freexl_reason(rc));
    }
    unsigned int iRows = 0;
    unsigned short iCols = 0;
    if ((rc = freexl_worksheet_dimensions(handle, &iRows, &iCols)) != FREEXL_OK) {
        throw WorkbookError(f_freexl_reason(rc));
    }
    FileCellSource::RowMap rows;
    const unsigned short iUsed = std::min<unsigned short>(iCols, 5);
    for (unsigned int r = 0; r < iRows && r < static_cast<unsigned>(kMaxRows); ++r) {
        std::array<std::string, 5> texts;
        bool bAny = false;
        for (unsigned short c = 0; c < iUsed; ++c) {
            FreeXL_CellValue value{};
            if ((rc = freexl_get_cell_value(handle, r, c, &value)) != FREEXL_OK) {
                throw WorkbookError(f_freexl_reason(rc));
            }
            switch (value.type) {
            case FREEXL_CELL_INT:
                texts[c] = f_format_int(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                texts[c] = f_general_number_text(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                // The text belongs to freexl and goes away with the handle, so it is copied. The
                // null test is needed because a std::string must not be built from a null pointer.
                texts[c] = value.value.text_value ? value.value.text_value : "";
                break;
            default:
                break;
            }
            bAny = bAny || !texts[c].empty();
        }
        // Rows without text in the first five columns are left out; f_cell_text returns an empty
        // string for them all the same.
        if (bAny) {
            rows[static_cast<int>(r)] = std::move(texts);
        }
    }
    return rows;
}

} // namespace

// Writes the exponent with a capital letter, so "1e+20" would become "1E+20"; all other characters
// stay as f_format_g15 gives them.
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

// Recognises a format by content and ignores the file's extension. Xls is decided from the
// container signature alone, so f_read_xls may still find that no workbook is inside. A file
// shorter than a signature simply fails the comparisons and gives None.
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
    // Runs before the names are examined, so an oversized zip is rejected with its own message
    // even if it turns out not to be a workbook.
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

void FileCellSource::f_open_workbook(const std::string& sPath)
{
    // Cleared first, so that after a failed open no cells of the previous workbook remain to be
    // read.
    mapRows.clear();
    const WorkbookFormat format = f_detect_workbook(sPath);
    if (format == WorkbookFormat::None) {
        throw WorkbookError("the file is not a workbook (.xlsx, .xlsm, .ods or .xls)");
    }
    if (format == WorkbookFormat::Xls) {
        mapRows = f_read_xls(sPath);
        return;
    }
    // Filled only on the .ods path. It is declared outside the try block because its rows are
    // fetched after reading has succeeded.
    Factory factory;
    try {
        if (format == WorkbookFormat::Xlsx) {
            mapRows = f_read_xlsx(sPath);
            return;
        }
        orcus::orcus_ods reader(&factory);
        reader.read_file(sPath);
    } catch (const WorkbookError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw WorkbookError(std::string("the file is damaged (") + e.what() + ")");
    }
    mapRows = factory.f_active_rows();
}

// Takes the reference as a user sees it: 'B' and 7 look up row key 6, index 1. A cell outside A to
// E, a row below 1, an absent row and an empty cell all give an empty string. It uses find because
// operator[] would insert a row for each miss.
std::string FileCellSource::f_cell_text(char cColumn, int iRow)
{
    if (cColumn < 'A' || cColumn > 'E' || iRow < 1) {
        return {};
    }
    auto it = mapRows.find(iRow - 1);
    return it == mapRows.end() ? std::string() : it->second[static_cast<size_t>(cColumn - 'A')];
}

} // namespace varnexa
