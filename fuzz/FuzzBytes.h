// Taking typed values from a fuzzer's bytes, zero once they run out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varnexa::fuzz {

class Bytes
{
public:
    Bytes(const uint8_t* p, size_t n)
        : pData(p)
        , iSize(n)
    {
    }
    uint8_t f_byte() { return iAt < iSize ? pData[iAt++] : 0; }
    bool f_empty() const { return iAt >= iSize; }

private:
    const uint8_t* pData;
    size_t iSize;
    size_t iAt = 0;
};

} // namespace varnexa::fuzz
