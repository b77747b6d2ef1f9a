// Legacy .xls workbooks through FreeXL and our reader beside it, in process: finds FreeXL's own
// faults, which the reader process turns into messages. Each one found is kept in
// tests/data/workbooks with a test of the isolated import. Not part of the quick runs, since
// FreeXL 1.0.6 has a known fault that such a run reaches in seconds.
#include "FuzzWorkbook.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    static const std::string sSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // Every input is a compound file, so that each run reaches FreeXL.
    std::string sBytes(reinterpret_cast<const char*>(pData), iSize);
    if (sBytes.rfind(sSignature, 0) != 0) {
        sBytes.insert(0, sSignature);
    }
    varnexa::fuzz::f_read_as_workbook(sBytes);
    return 0;
}
