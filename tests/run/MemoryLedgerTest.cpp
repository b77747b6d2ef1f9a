#include "run/MemoryLedger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace varnexa {
namespace {

// Many threads taking and giving under a budget that holds only a few at once: what is held never
// passes the budget (but for one taker alone), and every take ends.
TEST(MemoryLedgerTest, HoldsTheTakersWithinTheBudget)
{
    constexpr uint64_t kBudget = 100;
    MemoryLedger ledger(kBudget);
    std::atomic<uint64_t> iHeld{0};
    std::atomic<uint64_t> iMaxHeld{0};
    std::atomic<int> iTakes{0};
    std::vector<std::jthread> vThreads;
    for (int t = 0; t < 6; ++t) {
        vThreads.emplace_back([&, t] {
            for (int k = 0; k < 400; ++k) {
                const uint64_t iBytes = 10 + static_cast<uint64_t>((t * 7 + k) % 5) * 15; // 10 to 70
                ASSERT_TRUE(ledger.f_take(iBytes, {}));
                const uint64_t iNow = iHeld += iBytes;
                uint64_t iMax = iMaxHeld.load();
                while (iNow > iMax && !iMaxHeld.compare_exchange_weak(iMax, iNow)) { }
                if (k % 16 == 0) {
                    std::this_thread::yield();
                }
                iHeld -= iBytes;
                ledger.f_give(iBytes);
                ++iTakes;
            }
        });
    }
    vThreads.clear();
    EXPECT_EQ(iTakes.load(), 6 * 400);
    EXPECT_LE(iMaxHeld.load(), kBudget);
    EXPECT_TRUE(ledger.f_take(kBudget, {})) << "everything was given back";
}

// A take larger than the budget goes alone; one waiting for room gives up on a stop request.
TEST(MemoryLedgerTest, AWaitEndsOnStopAndAnOversizedTakeGoesAlone)
{
    MemoryLedger ledger(100);
    ASSERT_TRUE(ledger.f_take(500, {})) << "alone";
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    EXPECT_FALSE(ledger.f_take(1, stop.get_token()));
    ledger.f_give(500);
    EXPECT_TRUE(ledger.f_take(100, {}));
}

} // namespace
} // namespace varnexa
