// Number texts: reading any text, and formatting what was read, which must read back.
#include "core/NumberText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    using namespace varnexa;
    const std::string_view sText(reinterpret_cast<const char*>(pData), iSize);
    const auto d = f_read_lf(sText);
    double dBits = 0;
    if (iSize >= sizeof dBits) {
        std::memcpy(&dBits, pData, sizeof dBits);
    }
    for (const double v : {d.value_or(0.0), dBits}) {
        (void)f_format_g(v);
        (void)f_format_g15(v);
        const std::string s = f_format_shortest(v);
        if (std::isfinite(v) && v >= 0) {
            const auto back = f_read_lf(s);
            if (s.find_first_of("eE") == std::string::npos && (!back || *back != v)) {
                std::abort(); // the shortest text of a plain number reads back as that number
            }
        }
    }
    long long i = 0;
    if (iSize >= sizeof i) {
        std::memcpy(&i, pData, sizeof i);
    }
    (void)f_format_int(i);
    return 0;
}
