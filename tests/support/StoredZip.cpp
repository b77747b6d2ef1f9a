#include "StoredZip.h"

#include <array>
#include <cstdint>
#include <utility>

namespace varnexa::testing {

namespace {

uint32_t f_crc32(const std::string& s)
{
    static const std::array<uint32_t, 256> vTable = [] {
        std::array<uint32_t, 256> v{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            v[i] = c;
        }
        return v;
    }();
    uint32_t c = 0xFFFFFFFFU;
    for (const char ch : s) {
        c = vTable[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

void f_put(std::string& s, uint32_t i, int iBytes)
{
    for (int k = 0; k < iBytes; ++k) {
        s.push_back(static_cast<char>((i >> (8 * k)) & 0xFF));
    }
}

// The fields the local header and the directory entry share: version 2.0 needed, no flags,
// stored, no time, the crc, both sizes, the name's length and no extra field.
void f_put_entry(std::string& s, uint32_t iCrc, uint32_t iSize, uint32_t iName)
{
    for (const auto& [i, iBytes] : {std::pair<uint32_t, int>{20, 2},
                                    {0, 2},
                                    {0, 2},
                                    {0, 4},
                                    {iCrc, 4},
                                    {iSize, 4},
                                    {iSize, 4},
                                    {iName, 2},
                                    {0, 2}}) {
        f_put(s, i, iBytes);
    }
}

} // namespace

std::string f_stored_zip(const std::vector<std::pair<std::string, std::string>>& vParts)
{
    std::string sOut, sDirectory;
    for (const auto& [sName, sContent] : vParts) {
        const auto iOffset = static_cast<uint32_t>(sOut.size());
        const uint32_t iCrc = f_crc32(sContent);
        const auto iSize = static_cast<uint32_t>(sContent.size());
        const auto iName = static_cast<uint32_t>(sName.size());
        f_put(sOut, 0x04034b50, 4);
        f_put_entry(sOut, iCrc, iSize, iName);
        sOut += sName;
        sOut += sContent;
        f_put(sDirectory, 0x02014b50, 4);
        f_put(sDirectory, 20, 2); // made by
        f_put_entry(sDirectory, iCrc, iSize, iName);
        f_put(sDirectory, 0, 2); // comment
        f_put(sDirectory, 0, 2); // disk
        f_put(sDirectory, 0, 2); // internal attributes
        f_put(sDirectory, 0, 4); // external attributes
        f_put(sDirectory, iOffset, 4);
        sDirectory += sName;
    }
    const auto iDirectoryAt = static_cast<uint32_t>(sOut.size());
    sOut += sDirectory;
    f_put(sOut, 0x06054b50, 4);
    f_put(sOut, 0, 4); // this disk, the directory's disk
    f_put(sOut, static_cast<uint32_t>(vParts.size()), 2);
    f_put(sOut, static_cast<uint32_t>(vParts.size()), 2);
    f_put(sOut, static_cast<uint32_t>(sDirectory.size()), 4);
    f_put(sOut, iDirectoryAt, 4);
    f_put(sOut, 0, 2);
    return sOut;
}

std::string f_ods_bytes(const std::string& sRows)
{
    const std::string sContent =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
        "<office:body><office:spreadsheet><table:table table:name=\"Choices\">"
        + sRows + "</table:table></office:spreadsheet></office:body></office:document-content>";
    const std::string sManifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/><manifest:file-entry "
        "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>";
    return f_stored_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                         {"content.xml", sContent},
                         {"META-INF/manifest.xml", sManifest}});
}

} // namespace varnexa::testing
