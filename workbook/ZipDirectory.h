// The central directory of a zip archive and the bounds a workbook's parts must keep, checked
// before anything is unpacked so that a hostile file cannot make a reader allocate without limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnexa {

struct ZipPart
{
    std::string sName;
    uint64_t iCompressed;
    uint64_t iSize;
};

// The first iMax bytes of the file; throws WorkbookError when it cannot be opened.
std::string f_read_bytes(const std::string& sPath, size_t iMax);

// The central directory of a zip archive, or nullopt when the file is none. Throws
// WorkbookError when the directory is damaged.
std::optional<std::vector<ZipPart>> f_zip_parts(const std::string& sPath);

// Throws WorkbookError when the parts unpack beyond the readers' bounds.
void f_check_bounds(const std::vector<ZipPart>& vParts);

} // namespace varnexa
