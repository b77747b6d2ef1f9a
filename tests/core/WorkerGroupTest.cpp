#include "core/WorkerGroup.h"
#include "RefusedStarts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace varnexa {
namespace {

using testing::RefusedStarts;

// A pool as the program's pools are built: a queue of items taken by the workers, the calling
// thread taking what is left when no worker started. Returns each item's result in item order.
std::vector<int> f_square_all(unsigned iThreads, int iItems)
{
    std::mutex mutex;
    std::vector<int> vResults(static_cast<size_t>(iItems), -1);
    int iNext = 0;
    auto f_take = [&]() -> bool {
        int k = 0;
        {
            std::lock_guard lock(mutex);
            if (iNext >= iItems) {
                return false;
            }
            k = iNext++;
        }
        vResults[static_cast<size_t>(k)] = k * k;
        return true;
    };
    WorkerGroup group(iThreads, [&](const std::stop_token& stop) {
        while (!stop.stop_requested() && f_take()) { }
    });
    while (f_take()) { }
    group.f_join();
    return vResults;
}

struct StartCase
{
    const char* sName;
    unsigned iThreads;
    std::function<bool(unsigned)> fnRefuse;
    unsigned iStarted;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.sName;
}

class WorkerGroupStarts : public ::testing::TestWithParam<StartCase>
{
};

// However many threads start, the work is done and its results stand in item order.
TEST_P(WorkerGroupStarts, StartsWhatTheSystemAllowsAndFinishes)
{
    const StartCase& c = GetParam();
    RefusedStarts refused(c.fnRefuse);
    {
        WorkerGroup group(c.iThreads, [](const std::stop_token&) {});
        EXPECT_EQ(group.f_started(), c.iStarted);
    }
    std::vector<int> vExpected;
    for (int k = 0; k < 2000; ++k) {
        vExpected.push_back(k * k);
    }
    EXPECT_EQ(f_square_all(c.iThreads, 2000), vExpected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkerGroupStarts,
                         ::testing::Values(StartCase{"AllStart", 4, {}, 4}, StartCase{"NoneAsked", 0, {}, 0},
                                           StartCase{"SecondRefused", 4, [](unsigned k) { return k == 1; }, 1},
                                           StartCase{"LastTwoRefused", 4, [](unsigned k) { return k >= 2; }, 2},
                                           StartCase{"AllRefused", 4, [](unsigned) { return true; }, 0}),
                         [](const ::testing::TestParamInfo<StartCase>& param) { return param.param.sName; });

// A stop while work is still queued: the workers leave after the item in hand, the rest stays
// undone, and the destructor returns without waiting for the queue.
TEST(WorkerGroupTest, StopWhileWorkIsQueuedReturnsPromptly)
{
    std::mutex mutex;
    std::condition_variable_any cv;
    std::deque<int> dqItems;
    for (int k = 0; k < 100000; ++k) {
        dqItems.push_back(k);
    }
    std::atomic<int> iDone{0};
    std::atomic<bool> bStarted{false};
    {
        WorkerGroup group(3, [&](const std::stop_token& stop) {
            std::unique_lock lock(mutex);
            // The stop is seen between items, whatever is still queued.
            while (cv.wait(lock, stop, [&] { return !dqItems.empty(); }) && !stop.stop_requested()) {
                dqItems.pop_front();
                lock.unlock();
                bStarted = true;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                ++iDone;
                lock.lock();
            }
        });
        while (!bStarted) {
            std::this_thread::yield();
        }
        group.f_request_stop();
        group.f_join();
    }
    EXPECT_GT(iDone.load(), 0);
    EXPECT_LT(iDone.load(), 100000);
    std::lock_guard lock(mutex);
    EXPECT_EQ(dqItems.size(), static_cast<size_t>(100000 - iDone.load()));
}

// A worker waiting on the group's stop token alone is woken by the destructor.
TEST(WorkerGroupTest, DestructorStopsWaitingWorkers)
{
    std::mutex mutex;
    std::condition_variable_any cv;
    std::atomic<int> iLeft{0};
    {
        WorkerGroup group(2, [&](const std::stop_token& stop) {
            std::unique_lock lock(mutex);
            cv.wait(lock, stop, [] { return false; });
            ++iLeft;
        });
        EXPECT_EQ(group.f_started(), 2u);
    }
    EXPECT_EQ(iLeft.load(), 2);
}

// The first exception leaving a worker stops the others and comes out of f_join.
TEST(WorkerGroupTest, AWorkersExceptionStopsTheGroupAndIsThrownByJoin)
{
    std::atomic<int> iCalls{0};
    WorkerGroup group(3, [&](const std::stop_token& stop) {
        if (iCalls++ == 0) {
            throw std::runtime_error("broken piece");
        }
        while (!stop.stop_requested()) {
            std::this_thread::yield();
        }
    });
    try {
        group.f_join();
        ADD_FAILURE() << "f_join did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "broken piece");
    }
    EXPECT_TRUE(group.f_stop_token().stop_requested());
    EXPECT_NO_THROW(group.f_join()) << "thrown once";
}

} // namespace
} // namespace varnexa
