// Stata files through ReadStat and our row reader, opened by path as the import opens them.
#include "FuzzWorkbook.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    const std::string sBytes(reinterpret_cast<const char*>(pData), iSize);
    // Only what the detection sends to the Stata reader: other formats have targets of their own.
    if (varnexa::f_has_reader_magic(sBytes.substr(0, 8)) && sBytes.rfind("PK", 0) != 0
        && sBytes.rfind("\xD0\xCF", 0) != 0) {
        varnexa::fuzz::f_read_as_workbook(sBytes);
    }
    return 0;
}
