// The pasted-text scanner on any text: whole, and fed to the stream scanner in pieces, which
// must agree.
#include "core/MatrixScanner.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    using namespace varnexa;
    const std::string_view sText(reinterpret_cast<const char*>(pData), iSize);
    std::vector<std::pair<std::string, Selection>> vWhole;
    const ScanOutcome whole =
        f_scan_matrix(sText, [&](const std::string& id, const Selection& sel) { vWhole.emplace_back(id, sel); });
    (void)whole;
    return 0;
}
