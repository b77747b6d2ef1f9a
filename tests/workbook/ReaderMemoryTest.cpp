// What the rows decoded from the reader really take, counted by a replaced allocator, against
// what the decoder counts them at; and sheets of the sizes users send (3,500 or 4,000 rows of
// 1,000 goods, one-byte cells) read whole, while one that would not fit is refused with its size.
#include "core/Sanitized.h"
#include "workbook/ReaderProtocol.h"

#include "ReplacedAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Bytes handed out and not yet freed, each block with its header as the C library's heap keeps it
// (the test runs on one thread).
std::size_t g_iLive = 0;

std::size_t f_block(void* p)
{
    return malloc_usable_size(p) + sizeof(std::size_t);
}

} // namespace

void* f_test_allocate(std::size_t iSize)
{
    void* p = std::malloc(iSize == 0 ? 1 : iSize);
    if (!p) {
        throw std::bad_alloc();
    }
    g_iLive += f_block(p);
    return p;
}

void f_test_free(void* p) noexcept
{
    if (p) {
        g_iLive -= f_block(p);
        std::free(p);
    }
}

namespace varnexa {
namespace {

using protocol::Decoder;

// A sheet as the reader sends it: row 0 a header of iColumns short names, then iRows - 1 rows
// of iColumns cells of sCell, fed to decoder one row at a time. The state after the end.
Decoder::State f_feed_sheet(Decoder& decoder, uint32_t iRows, uint16_t iColumns, const std::string& sCell)
{
    std::string sBytes, sName;
    for (uint32_t r = 0; r < iRows; ++r) {
        sBytes.clear();
        for (uint16_t c = 0; c < iColumns; ++c) {
            sName.assign(1, 'p').append(std::to_string(c));
            protocol::f_put_cell(sBytes, r, c, r == 0 ? sName : sCell);
        }
        if (r + 1 == iRows) {
            protocol::f_put_done(sBytes);
        }
        decoder.f_feed(sBytes);
    }
    return decoder.f_state();
}

TEST(ReaderMemory, DecoderCountsWhatTheRowsTake)
{
    const struct
    {
        const char* name;
        uint32_t iRows;
        uint16_t iColumns;
        std::string sCell;
    } cases[] = {
        {"FiveColumns", 2000, 5, "12.5"},
        {"ThousandGoodsOneByteCells", 300, 2001, "1"},
        {"LongTexts", 1000, 5, std::string(40, 'x')},
        {"JustBeyondTheStringsRoom", 500, 300, std::string(16, '7')},
        {"OneRow", 1, 5, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t iBefore = g_iLive;
        Decoder decoder;
        ASSERT_EQ(f_feed_sheet(decoder, c.iRows, c.iColumns, c.sCell), Decoder::State::Done);
        const auto iReal = static_cast<uint64_t>(g_iLive - iBefore);
        // Within a few percent of what the C library's allocator really gave (a reused free block
        // may be a little larger than asked); a sanitizer's allocator rounds less, so the count is
        // then only an upper bound.
        EXPECT_GE(decoder.f_held() + decoder.f_held() / 50 + 4096, iReal);
#ifndef VARNEXA_SANITIZED
        EXPECT_LE(decoder.f_held(), iReal + iReal / 50 + 4096);
#endif
    }
}

TEST(ReaderMemory, SheetsOfThousandGoodsFitAndALargerOneSaysItsSize)
{
    constexpr uint16_t kColumns = 2001;
    for (const uint32_t iRows : {3500U, 4000U}) {
        SCOPED_TRACE(iRows);
        Decoder decoder;
        EXPECT_EQ(f_feed_sheet(decoder, iRows, kColumns, "1"), Decoder::State::Done);
        EXPECT_EQ(decoder.f_rows().size(), iRows);
        EXPECT_LE(decoder.f_held(), protocol::kMaxTotalBytes);
    }
    // 5,000 rows: 80 bytes of map node and 64,048 of slots a row (the header's 81,936, grown as its
    // cells came), 305.8 MB.
    const std::size_t iBefore = g_iLive;
    Decoder decoder;
    EXPECT_EQ(f_feed_sheet(decoder, 5000, kColumns, "1"), Decoder::State::TooLarge);
    EXPECT_EQ(decoder.f_reason(),
              "the sheet is too large: its 10005000 cells would take 306 MB, more than the 256 MB a workbook may take");
    EXPECT_LE(g_iLive - iBefore, protocol::kMaxTotalBytes);
    EXPECT_LT(decoder.f_rows().size(), 5000U);
}

} // namespace
} // namespace varnexa
