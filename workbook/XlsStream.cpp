#include "workbook/XlsStream.h"

#include "workbook/WorkbookReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace varnexa::reader {

namespace {

uint16_t f_u16(const std::string& s, size_t at)
{
    return at + 2 <= s.size()
        ? static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8)
        : 0;
}

uint32_t f_u32(const std::string& s, size_t at)
{
    return at + 4 <= s.size() ? static_cast<uint32_t>(f_u16(s, at)) | static_cast<uint32_t>(f_u16(s, at + 2)) << 16 : 0;
}

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

// The streams of an OLE2 compound file, read with every sector number and length checked
// against the file: a damaged chain ends in nullopt, never outside the bytes.
class CompoundFile
{
public:
    explicit CompoundFile(const std::string& sFile)
        : s(sFile)
    {
    }

    std::optional<std::string> f_stream(const std::u16string& sName)
    {
        if (s.size() < 512 || s.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0) {
            return std::nullopt;
        }
        const uint16_t iShift = f_u16(s, 0x1E), iMiniShift = f_u16(s, 0x20);
        if ((iShift != 9 && iShift != 12) || iMiniShift != 6) {
            return std::nullopt;
        }
        iSector = size_t{1} << iShift;
        iSectors = s.size() / iSector; // a bound on any chain's length
        if (!f_load_fat()) {
            return std::nullopt;
        }
        const auto sDir = f_chain(f_u32(s, 0x30), SIZE_MAX);
        if (!sDir) {
            return std::nullopt;
        }
        std::optional<std::string> sMiniStream;
        for (size_t at = 0; at + 128 <= sDir->size(); at += 128) {
            const uint16_t iNameBytes = f_u16(*sDir, at + 64);
            const uint8_t iType = static_cast<uint8_t>((*sDir)[at + 66]);
            const uint32_t iStart = f_u32(*sDir, at + 116);
            const uint64_t iSize = f_u32(*sDir, at + 120); // the high half is unused in version 3
            if (iType == 5) {
                sMiniStream = f_chain(iStart, iSize);
                continue;
            }
            if (iType != 2 || iNameBytes < 2 || iNameBytes > 64 || iSize > s.size() * 64ULL) {
                continue;
            }
            std::u16string sEntry;
            for (size_t k = 0; k + 2 < iNameBytes; k += 2) {
                sEntry.push_back(static_cast<char16_t>(f_u16(*sDir, at + k)));
            }
            if (sEntry != sName) {
                continue;
            }
            if (iSize >= f_u32(s, 0x38)) {
                return f_chain(iStart, iSize);
            }
            return sMiniStream ? f_mini_chain(*sMiniStream, iStart, iSize) : std::nullopt;
        }
        return std::nullopt;
    }

private:
    bool f_load_fat()
    {
        std::vector<uint32_t> vFatSectors;
        const uint32_t iFatCount = f_u32(s, 0x2C);
        if (iFatCount > iSectors) {
            return false;
        }
        for (size_t k = 0; k < 109 && vFatSectors.size() < iFatCount; ++k) {
            vFatSectors.push_back(f_u32(s, 0x4C + 4 * k));
        }
        uint32_t iDifat = f_u32(s, 0x44);
        for (size_t iSteps = 0; vFatSectors.size() < iFatCount; ++iSteps) {
            if (iDifat >= iSectors || iSteps > iSectors) {
                return false;
            }
            const size_t at = (size_t{iDifat} + 1) * iSector;
            for (size_t k = 0; k + 1 < iSector / 4 && vFatSectors.size() < iFatCount; ++k) {
                vFatSectors.push_back(f_u32(s, at + 4 * k));
            }
            iDifat = f_u32(s, at + iSector - 4);
        }
        for (const uint32_t iFat : vFatSectors) {
            if (iFat >= iSectors) {
                return false;
            }
            const size_t at = (size_t{iFat} + 1) * iSector;
            for (size_t k = 0; k < iSector / 4; ++k) {
                vFat.push_back(f_u32(s, at + 4 * k));
            }
        }
        const uint32_t iMiniFatCount = f_u32(s, 0x40);
        if (iMiniFatCount > 0 && iMiniFatCount <= iSectors) {
            if (const auto sMiniFat = f_chain(f_u32(s, 0x3C), uint64_t{iMiniFatCount} * iSector)) {
                for (size_t k = 0; k + 4 <= sMiniFat->size(); k += 4) {
                    vMiniFat.push_back(f_u32(*sMiniFat, k));
                }
            }
        }
        return true;
    }

    // The bytes of a chain of sectors from iStart, cut to iSize (SIZE_MAX: the whole chain).
    std::optional<std::string> f_chain(uint32_t iStart, uint64_t iSize) const
    {
        std::string sOut;
        for (uint32_t i = iStart; i != kEndOfChain && sOut.size() < iSize;) {
            if (i >= vFat.size() || i >= iSectors || sOut.size() / iSector > iSectors) {
                return std::nullopt;
            }
            const size_t at = (size_t{i} + 1) * iSector;
            if (at + iSector > s.size()) {
                return std::nullopt;
            }
            sOut.append(s, at, iSector);
            i = vFat[i];
        }
        if (iSize != SIZE_MAX) {
            if (sOut.size() < iSize) {
                return std::nullopt;
            }
            sOut.resize(static_cast<size_t>(iSize));
        }
        return sOut;
    }

    std::optional<std::string> f_mini_chain(const std::string& sMini, uint32_t iStart, uint64_t iSize) const
    {
        std::string sOut;
        for (uint32_t i = iStart; i != kEndOfChain && sOut.size() < iSize;) {
            const size_t at = size_t{i} * 64;
            if (i >= vMiniFat.size() || at + 64 > sMini.size() || sOut.size() > sMini.size()) {
                return std::nullopt;
            }
            sOut.append(sMini, at, 64);
            i = vMiniFat[i];
        }
        if (sOut.size() < iSize) {
            return std::nullopt;
        }
        sOut.resize(static_cast<size_t>(iSize));
        return sOut;
    }

    const std::string& s;
    size_t iSector = 512;
    size_t iSectors = 0;
    std::vector<uint32_t> vFat;
    std::vector<uint32_t> vMiniFat;
};

// One BIFF record: its type and where its data lies in the stream.
struct Record
{
    uint16_t iType;
    size_t iAt;
    size_t iLength;
};

std::optional<Record> f_record(const std::string& sStream, size_t at)
{
    if (at + 4 > sStream.size()) {
        return std::nullopt;
    }
    const Record r{f_u16(sStream, at), at + 4, f_u16(sStream, at + 2)};
    if (r.iAt + r.iLength > sStream.size()) {
        return std::nullopt;
    }
    return r;
}

const char* f_error_text(uint8_t iCode)
{
    switch (iCode) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    default:
        return "#N/A";
    }
}

// An XLUnicodeString of a STRING record: a count, a flag for two-byte characters, the characters
// (written out as UTF-8).
std::string f_unicode_string(const std::string& s, size_t at, size_t end)
{
    const uint16_t iCount = f_u16(s, at);
    if (at + 3 > end) {
        return {};
    }
    const bool bWide = (static_cast<uint8_t>(s[at + 2]) & 1) != 0;
    std::string sOut;
    size_t p = at + 3;
    for (uint16_t k = 0; k < iCount && p + (bWide ? 2 : 1) <= end; ++k) {
        uint32_t c = bWide ? f_u16(s, p) : static_cast<uint8_t>(s[p]);
        p += bWide ? 2 : 1;
        if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // halves of pairs are not joined across; the import reads no such ids
        }
        if (c < 0x80) {
            sOut += static_cast<char>(c);
        } else if (c < 0x800) {
            sOut += static_cast<char>(0xC0 | c >> 6);
            sOut += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            sOut += static_cast<char>(0xE0 | c >> 12);
            sOut += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            sOut += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return sOut;
}

} // namespace

std::optional<XlsExtras> f_read_xls_extras(const std::string& sBytes)
{
    CompoundFile file(sBytes);
    std::optional<std::string> sStream = file.f_stream(u"Workbook");
    if (!sStream) {
        sStream = file.f_stream(u"Book");
    }
    if (!sStream) {
        return std::nullopt;
    }
    // The globals: the sheets in tab order (where each begins, and whether it is a worksheet)
    // and the active tab.
    std::vector<std::pair<uint32_t, bool>> vSheets;
    std::optional<uint16_t> iTab;
    size_t at = 0;
    for (int iDepth = 0;;) {
        const auto r = f_record(*sStream, at);
        if (!r) {
            break;
        }
        at = r->iAt + r->iLength;
        if (r->iType == 0x0809) {
            ++iDepth;
        } else if (r->iType == 0x000A && --iDepth <= 0) {
            break; // the end of the globals
        } else if (r->iType == 0x003D && r->iLength >= 12 && !iTab) {
            iTab = f_u16(*sStream, r->iAt + 10);
        } else if (r->iType == 0x0085 && r->iLength >= 6) {
            vSheets.emplace_back(f_u32(*sStream, r->iAt), static_cast<uint8_t>((*sStream)[r->iAt + 5]) == 0);
        }
    }
    XlsExtras extras;
    size_t iSheet = 0;
    if (iTab && *iTab < vSheets.size() && vSheets[*iTab].second) {
        iSheet = *iTab;
        int iWorksheets = 0;
        for (size_t k = 0; k < iSheet; ++k) {
            iWorksheets += vSheets[k].second ? 1 : 0;
        }
        extras.iActiveWorksheet = iWorksheets;
    } else {
        while (iSheet < vSheets.size() && !vSheets[iSheet].second) {
            ++iSheet;
        }
    }
    if (iSheet >= vSheets.size()) {
        return extras;
    }
    // The formula cells of the sheet: the value stored with each, a text result in the STRING
    // record that follows.
    std::optional<std::pair<int, int>> pendingString;
    for (at = vSheets[iSheet].first;;) {
        const auto r = f_record(*sStream, at);
        if (!r || r->iType == 0x000A) {
            break;
        }
        at = r->iAt + r->iLength;
        if (r->iType == 0x0207 && pendingString) {
            extras.mapFormulas[*pendingString] = f_unicode_string(*sStream, r->iAt, r->iAt + r->iLength);
            pendingString.reset();
            continue;
        }
        if (r->iType != 0x0006 || r->iLength < 20) {
            continue;
        }
        pendingString.reset();
        const int iRow = f_u16(*sStream, r->iAt), iCol = f_u16(*sStream, r->iAt + 2);
        if (iCol >= kMaxWorkbookColumns) {
            continue;
        }
        const size_t v = r->iAt + 6;
        std::string& sText = extras.mapFormulas[{iRow, iCol}];
        if (f_u16(*sStream, v + 6) != 0xFFFF) {
            double d = 0;
            std::memcpy(&d, sStream->data() + v, sizeof d);
            sText = f_general_number_text(d);
            continue;
        }
        switch (static_cast<uint8_t>((*sStream)[v])) {
        case 0: // a text, in the next record
            pendingString = std::pair{iRow, iCol};
            sText = kFormulaWithoutValue; // unless the STRING record comes
            break;
        case 1:
            sText = (*sStream)[v + 2] != 0 ? "TRUE" : "FALSE";
            break;
        case 2:
            sText = f_error_text(static_cast<uint8_t>((*sStream)[v + 2]));
            break;
        default:
            // An empty text: what writers that do not calculate store in place of a value.
            sText = kFormulaWithoutValue;
            break;
        }
    }
    return extras;
}

} // namespace varnexa::reader
