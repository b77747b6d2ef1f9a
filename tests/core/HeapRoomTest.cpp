// A program of its own: the room changes the allocator's settings for the whole process.
#include "core/HeapRoom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <unistd.h>

namespace varnexa {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
constexpr bool kOwnHeap = false; // a sanitizer's allocator keeps no heap of glibc's
#else
constexpr bool kOwnHeap = true;
#endif

intptr_t f_heap_end()
{
    return reinterpret_cast<intptr_t>(sbrk(0));
}

struct RoomCase
{
    const char* sName;
    size_t iBytes;
    unsigned iThreads;
    bool bGrows; // the heap takes the room at once
};

class HeapRoomTest : public ::testing::TestWithParam<RoomCase>
{
};

// The room is taken in one growth and then serves a table's many small blocks without growing
// again, its pages made as touched (one job) or ahead by threads of its own; a room too small to
// be worth it changes nothing.
TEST_P(HeapRoomTest, TakesTheRoomAtOnceAndServesBlocksFromIt)
{
    if (!kOwnHeap) {
        GTEST_SKIP() << "no glibc heap here";
    }
    const RoomCase& c = GetParam();
    const intptr_t iBefore = f_heap_end();
    HeapRoom room(c.iBytes, c.iThreads);
    room.f_wait();
    const intptr_t iAfter = f_heap_end();
    if (!c.bGrows) {
        EXPECT_EQ(iAfter, iBefore);
        return;
    }
    // Three quarters of the room in blocks the size of a user's choices, each written through.
    std::vector<std::unique_ptr<char[]>> vBlocks;
    constexpr size_t kBlock = 1600;
    for (size_t iTaken = 0; iTaken < c.iBytes / 4 * 3; iTaken += kBlock + 16) {
        vBlocks.push_back(std::make_unique<char[]>(kBlock));
        vBlocks.back()[kBlock - 1] = 1;
    }
    EXPECT_EQ(f_heap_end(), iAfter);
    vBlocks.clear();
    EXPECT_EQ(f_heap_end(), iAfter); // freed blocks stay with the heap
}

INSTANTIATE_TEST_SUITE_P(Rooms, HeapRoomTest,
                         ::testing::Values(RoomCase{"TooSmall", size_t{1} << 20, 0, false},
                                           RoomCase{"OneJob", size_t{48} << 20, 1, true},
                                           RoomCase{"EveryCore", size_t{96} << 20, 0, true}),
                         [](const auto& param) { return std::string(param.param.sName); });

} // namespace
} // namespace varnexa
