// Each workbook format through our own readers: the bytes are written to a memory file and
// opened by path like any workbook (.xlsx and .ods: our readers on orcus's zip archive and SAX
// parser). A legacy .xls goes to our compound-file and record reader only: FreeXL's own faults
// have a target of their own (fuzz_freexl), so that a known one in it does not hide ours.
#include "FuzzWorkbook.h"
#include "workbook/XlsStream.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    const std::string sBytes(reinterpret_cast<const char*>(pData), iSize);
    if (sBytes.rfind("\xD0\xCF\x11\xE0", 0) == 0) {
        (void)varnexa::reader::f_read_xls_extras(sBytes);
        return 0;
    }
    varnexa::fuzz::f_read_as_workbook(sBytes);
    return 0;
}
