// Each workbook format through our own readers: the bytes are written to a memory file and
// opened by path like any workbook (.xlsx and .ods: our readers on orcus's zip archive and SAX
// parser). A legacy .xls goes to our compound-file and record reader only: FreeXL's own faults
// have a target of their own (fuzz_freexl), so that a known one in it does not hide ours.
#include "workbook/WorkbookReader.h"
#include "workbook/XlsStream.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    using namespace varnexa;
    const std::string sBytes(reinterpret_cast<const char*>(pData), iSize);
    if (sBytes.rfind("\xD0\xCF\x11\xE0", 0) == 0) {
        (void)reader::f_read_xls_extras(sBytes);
        return 0;
    }
    static const int fd = ::memfd_create("workbook", 0);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, pData, iSize, 0) != static_cast<ssize_t>(iSize)) {
        return 0;
    }
    const std::string sPath = "/proc/self/fd/" + std::to_string(fd);
    FileCellSource source;
    try {
        source.f_open_workbook(sPath);
        for (int iRow = 1; iRow < 50; ++iRow) {
            for (char c = 'A'; c <= 'E'; ++c) {
                (void)source.f_cell_text(c, iRow);
            }
        }
    } catch (const WorkbookError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
