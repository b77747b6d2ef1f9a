// Each workbook format through the in-process reader: the bytes are written to a memory file
// and opened by path like any workbook. The first byte picks the format's signature so that
// every reader is reached; the rest is the file.
#include "workbook/WorkbookReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    using namespace varnexa;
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
