#include "workbook/ZipDirectory.h"

#include "workbook/WorkbookImport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace varnexa {

namespace {

constexpr uint64_t kMaxPartSize = 512ULL << 20;
constexpr uint64_t kMaxTotalSize = 1ULL << 30;
constexpr uint64_t kMaxRatio = 1000;
constexpr size_t kMaxParts = 100000;

uint32_t f_u32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t f_u16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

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

std::optional<std::vector<ZipPart>> f_zip_parts(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary | std::ios::ate);
    if (!in) {
        throw WorkbookError(std::strerror(errno));
    }
    const auto iFileSize = static_cast<uint64_t>(in.tellg());
    const uint64_t iTail = std::min<uint64_t>(iFileSize, 65557);
    std::string tail(iTail, '\0');
    in.seekg(static_cast<std::streamoff>(iFileSize - iTail));
    in.read(tail.data(), static_cast<std::streamsize>(iTail));
    const auto* p = reinterpret_cast<const unsigned char*>(tail.data());
    std::optional<size_t> eocd;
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
    for (uint32_t e = 0; e < iEntries; ++e) {
        if (at + 46 > iDirSize || f_u32(d + at) != 0x02014b50) {
            throw WorkbookError("the file is damaged (its zip directory is broken)");
        }
        const uint64_t iCompressed = f_u32(d + at + 20);
        const uint64_t iSize = f_u32(d + at + 24);
        const size_t iName = f_u16(d + at + 28), iExtra = f_u16(d + at + 30), iComment = f_u16(d + at + 32);
        if (at + 46 + iName > iDirSize) {
            throw WorkbookError("the file is damaged (its zip directory is broken)");
        }
        // What a reader allocates and reads for a part follows the sizes declared here and in
        // the part's local header: neither may claim more packed bytes than the file holds.
        const uint64_t iLocal = f_u32(d + at + 42);
        if (iLocal + 30 > iFileSize || iCompressed > iFileSize - iLocal - 30) {
            throw WorkbookError("the file is damaged (a part of the workbook lies outside the file)");
        }
        unsigned char local[30];
        in.seekg(static_cast<std::streamoff>(iLocal));
        in.read(reinterpret_cast<char*>(local), sizeof local);
        if (in.gcount() != static_cast<std::streamsize>(sizeof local) || f_u32(local) != 0x04034b50) {
            throw WorkbookError("the file is damaged (its zip directory is broken)");
        }
        const uint64_t iLocalCompressed = f_u32(local + 18), iLocalSize = f_u32(local + 22);
        const uint64_t iData = iLocal + 30 + f_u16(local + 26) + f_u16(local + 28);
        if (iData > iFileSize || iLocalCompressed > iFileSize - iData || iCompressed > iFileSize - iData) {
            throw WorkbookError("the file is damaged (a part of the workbook lies outside the file)");
        }
        vParts.push_back({std::string(dir.data() + at + 46, iName), iCompressed, std::max(iSize, iLocalSize)});
        at += 46 + iName + iExtra + iComment;
    }
    return vParts;
}

void f_check_bounds(const std::vector<ZipPart>& vParts)
{
    if (vParts.size() > kMaxParts) {
        throw WorkbookError("the workbook has too many parts");
    }
    uint64_t iTotal = 0;
    for (const ZipPart& part : vParts) {
        if (part.iSize == 0xFFFFFFFF || part.iCompressed == 0xFFFFFFFF || part.iSize > kMaxPartSize) {
            throw WorkbookError("a part of the workbook (" + part.sName + ") unpacks to more than 512 MB");
        }
        if (part.iSize > (1U << 20) && part.iSize > kMaxRatio * std::max<uint64_t>(part.iCompressed, 1)) {
            throw WorkbookError("a part of the workbook (" + part.sName + ") is packed too densely to be data");
        }
        iTotal += part.iSize;
    }
    if (iTotal > kMaxTotalSize) {
        throw WorkbookError("the workbook unpacks to more than 1 GB");
    }
}

} // namespace varnexa
