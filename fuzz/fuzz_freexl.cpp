// Legacy .xls workbooks through FreeXL and our reader beside it, in process: finds FreeXL's own
// faults, which the reader process turns into messages. Each one found is kept in
// tests/data/workbooks with a test of the isolated import. Not part of the quick runs, since
// FreeXL 1.0.6 has a known fault that such a run reaches in seconds.
#include "workbook/WorkbookReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    using namespace varnexa;
    static const int fd = ::memfd_create("workbook", 0);
    static const std::string sSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // Every input is a compound file, so that each run reaches FreeXL.
    std::string sBytes = sSignature + std::string(reinterpret_cast<const char*>(pData), iSize).substr(
                                          iSize >= 8 && std::string(reinterpret_cast<const char*>(pData), 8) == sSignature ? 8 : 0);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, sBytes.data(), sBytes.size(), 0) != static_cast<ssize_t>(sBytes.size())) {
        return 0;
    }
    FileCellSource source;
    try {
        source.f_open_workbook("/proc/self/fd/" + std::to_string(fd));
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
