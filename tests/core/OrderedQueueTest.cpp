#include "core/OrderedQueue.h"
#include "RefusedStarts.h"
#include "core/WorkerGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace varnexa {
namespace {

using testing::f_refuse_from;
using testing::RefusedStarts;

struct Item
{
    int iIndex = 0;
    int iSquare = -1;
};

void f_square(Item& item)
{
    // Uneven work, so that items finish out of order.
    if (item.iIndex % 7 == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    item.iSquare = item.iIndex * item.iIndex;
}

struct PipelineCase
{
    const char* sName;
    unsigned iWorkers;
    unsigned iFirstRefused;
    bool bWorkHere;
};

void PrintTo(const PipelineCase& c, std::ostream* os)
{
    *os << c.sName;
}

class OrderedQueuePipelines : public ::testing::TestWithParam<PipelineCase>
{
};

// A pipeline as the program's are built: the owner puts while there is room and takes the items
// out in the order put, each worked on once, never more than the window between put and out.
TEST_P(OrderedQueuePipelines, HandsBackEveryItemInTheOrderPut)
{
    const PipelineCase& c = GetParam();
    RefusedStarts refused(f_refuse_from(c.iFirstRefused));
    constexpr int kItems = 3000;
    constexpr size_t kWindow = 5;
    OrderedQueue<Item> queue(kWindow);
    std::atomic<int> iWorked{0};
    WorkerGroup workers(c.iWorkers, [&](const std::stop_token& stop) {
        while (auto* pSlot = queue.f_take(stop)) {
            f_square(pSlot->item);
            ++iWorked;
            queue.f_finish(*pSlot);
        }
    });
    const bool bWorkHere = c.bWorkHere || workers.f_started() == 0;
    int iPut = 0;
    int iOut = 0;
    size_t iMaxInFlight = 0;
    for (;;) {
        while (iPut < kItems && queue.f_has_room()) {
            queue.f_put(Item{iPut++});
            iMaxInFlight = std::max(iMaxInFlight, static_cast<size_t>(iPut - iOut));
        }
        std::optional<Item> item = queue.f_pop({}, bWorkHere ? [&](Item& it) {
            f_square(it);
            ++iWorked;
        } : std::function<void(Item&)>{});
        if (!item) {
            break;
        }
        ASSERT_EQ(item->iIndex, iOut);
        ASSERT_EQ(item->iSquare, iOut * iOut);
        ++iOut;
    }
    EXPECT_EQ(iOut, kItems);
    EXPECT_EQ(iWorked.load(), kItems);
    EXPECT_EQ(iMaxInFlight, kWindow);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedQueuePipelines,
                         ::testing::Values(PipelineCase{"WorkersOnly", 3, 99, false},
                                           PipelineCase{"WorkersAndOwner", 3, 99, true},
                                           PipelineCase{"OneWorkerStarts", 3, 1, false},
                                           PipelineCase{"NoWorkerStarts", 3, 0, false},
                                           PipelineCase{"OwnerAlone", 0, 99, true}),
                         [](const ::testing::TestParamInfo<PipelineCase>& param) { return param.param.sName; });

// A stop while the owner waits for the oldest item gives nothing, and a worker waiting for an
// item leaves on its group's stop.
TEST(OrderedQueueTest, AStopEndsTheWaits)
{
    OrderedQueue<Item> queue(4);
    std::stop_source release;
    WorkerGroup workers(1, [&](const std::stop_token& stop) {
        while (auto* pSlot = queue.f_take(stop)) {
            while (!release.stop_requested()) {
                std::this_thread::yield(); // holds its item until told
            }
            queue.f_finish(*pSlot);
        }
    });
    queue.f_put(Item{1});
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    EXPECT_FALSE(queue.f_pop(stop.get_token()).has_value());
    release.request_stop();
    std::optional<Item> item = queue.f_pop({});
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->iIndex, 1);
    EXPECT_FALSE(queue.f_pop({}).has_value()) << "empty";
}

} // namespace
} // namespace varnexa
