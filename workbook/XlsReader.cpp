// The .xls reader: FreeXL over the sheet the legacy binary workbook opens on, with the values
// stored for formula cells read by our own code (FreeXL reports neither).
#include "workbook/ReaderParts.h"

#include "core/NumberText.h"
#include "workbook/XlsStream.h"

#include <freexl.h>
#include <iconv.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace varnexa::reader {

namespace {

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

constexpr uint64_t kMaxExtrasBytes = 128ULL << 20; // larger files are read as FreeXL alone reads them

// The whole file when it is not larger than kMaxExtrasBytes; empty otherwise.
std::string f_whole_file(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    const auto iSize = static_cast<uint64_t>(in.tellg());
    if (iSize > kMaxExtrasBytes) {
        return {};
    }
    std::string s(static_cast<size_t>(iSize), '\0');
    in.seekg(0);
    in.read(s.data(), static_cast<std::streamsize>(s.size()));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

} // namespace

void f_load_converters()
{
    // The code pages FreeXL converts from, to UTF-8. A converter stays loaded while one of its
    // descriptors is open, so these are kept open for the process's life.
    static const char* const vCodePages[] = {
        "CP437",  "CP720",  "CP737",  "CP775",  "CP850",  "CP852",    "CP855",  "CP857",  "CP858",
        "CP860",  "CP861",  "CP862",  "CP863",  "CP864",  "CP865",    "CP866",  "CP869",  "CP874",
        "CP932",  "CP936",  "CP949",  "CP950",  "CP1250", "CP1251",   "CP1252", "CP1253", "CP1254",
        "CP1255", "CP1256", "CP1257", "CP1258", "CP1361", "UTF-16LE", "ASCII",
    };
    static auto* pKept = new std::vector<iconv_t>(); // never destroyed: still open at exit
    for (const char* sCodePage : vCodePages) {
        pKept->push_back(iconv_open("UTF-8", sCodePage));
    }
}

FileCellSource::RowMap f_read_xls(const std::string& sPath, std::string& sNote)
{
    const void* handle = nullptr;
    int rc = freexl_open(sPath.c_str(), &handle);
    if (rc != FREEXL_OK) {
        if (handle) {
            freexl_close(handle);
        }
        throw WorkbookError(f_freexl_reason(rc));
    }
    struct Closer
    {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{handle};
    unsigned int iInfo = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &iInfo) == FREEXL_OK && iInfo == FREEXL_BIFF_OBFUSCATED) {
        throw WorkbookError("the workbook is protected by a password");
    }
    const std::optional<XlsExtras> extras = f_read_xls_extras(f_whole_file(sPath));
    unsigned int iSheets = 0;
    unsigned short iSheet = 0;
    const bool bCounted = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &iSheets) == FREEXL_OK;
    if (extras && extras->iActiveWorksheet && bCounted && static_cast<unsigned>(*extras->iActiveWorksheet) < iSheets) {
        iSheet = static_cast<unsigned short>(*extras->iActiveWorksheet);
    } else if (!bCounted || iSheets > 1) {
        sNote = "The workbook does not say which sheet it opens on; its first sheet was read";
    }
    if ((rc = freexl_select_active_worksheet(handle, iSheet)) != FREEXL_OK) {
        throw WorkbookError(f_freexl_reason(rc));
    }
    unsigned int iRows = 0;
    unsigned short iCols = 0;
    if ((rc = freexl_worksheet_dimensions(handle, &iRows, &iCols)) != FREEXL_OK) {
        throw WorkbookError(f_freexl_reason(rc));
    }
    FileCellSource::RowMap rows;
    ColumnBound bound;
    for (unsigned int r = 0; r < iRows && r < static_cast<unsigned>(kMaxRows); ++r) {
        if (r == 1) {
            bound.f_first_row_read(rows);
        }
        const auto iUsed = static_cast<unsigned short>(std::min<size_t>(iCols, bound.f_limit(static_cast<int>(r))));
        std::vector<std::string> texts(iUsed);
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
                texts[c] = value.value.text_value ? value.value.text_value : "";
                break;
            default:
                break;
            }
            bAny = bAny || !texts[c].empty();
        }
        if (bAny) {
            rows[static_cast<int>(r)] = std::move(texts);
        }
    }
    bound.f_first_row_read(rows);
    // A formula reads as the value stored for it, as the sheet shows it.
    if (extras) {
        for (const auto& [cell, sText] : extras->mapFormulas) {
            if (cell.first < kMaxRows && cell.second >= 0
                && static_cast<size_t>(cell.second) < bound.f_limit(cell.first)) {
                f_cell_slot(rows, cell.first, static_cast<size_t>(cell.second)) = sText;
            }
        }
    }
    return rows;
}

} // namespace varnexa::reader
