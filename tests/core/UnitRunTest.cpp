#include "core/UnitRun.h"
#include "RefusedStarts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace varnexa {
namespace {

using testing::f_refuse_from;
using testing::RefusedStarts;

struct UnitsCase
{
    const char* sName;
    size_t iUnits;
    unsigned iThreads;
    unsigned iFirstRefused; // thread starts from this one on are refused
    unsigned iMaxThreads;   // threads that may take units, the calling one among them
};

void PrintTo(const UnitsCase& c, std::ostream* os)
{
    *os << c.sName;
}

class UnitRunThreads : public ::testing::TestWithParam<UnitsCase>
{
};

// Every unit is done exactly once, whatever number of threads starts, and a thread's state
// (here a count of its units) lives across its units.
TEST_P(UnitRunThreads, DoesEachUnitOnceOnTheThreadsThatStart)
{
    const UnitsCase& c = GetParam();
    RefusedStarts refused(f_refuse_from(c.iFirstRefused));
    std::vector<std::atomic<int>> vTimes(c.iUnits);
    std::atomic<unsigned> iThreadsRun{0};
    std::atomic<size_t> iCounted{0};
    f_run_units(c.iUnits, c.iThreads, {}, [&](UnitCursor& cursor) {
        ++iThreadsRun;
        size_t iMine = 0;
        for (size_t i = 0; cursor.f_next(i); ++iMine) {
            ++vTimes[i];
        }
        iCounted += iMine;
    });
    for (size_t i = 0; i < c.iUnits; ++i) {
        ASSERT_EQ(vTimes[i].load(), 1) << "unit " << i;
    }
    EXPECT_EQ(iCounted.load(), c.iUnits);
    EXPECT_LE(iThreadsRun.load(), c.iMaxThreads);
    EXPECT_EQ(iThreadsRun.load() == 0, c.iUnits == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnitRunThreads,
                         ::testing::Values(UnitsCase{"OneThread", 5000, 1, 99, 1},
                                           UnitsCase{"FourThreads", 5000, 4, 99, 4},
                                           UnitsCase{"MoreThreadsThanUnits", 3, 8, 99, 3},
                                           UnitsCase{"ZeroThreadsMeansTheCaller", 100, 0, 99, 1},
                                           UnitsCase{"SomeStartsRefused", 5000, 4, 1, 2},
                                           UnitsCase{"AllStartsRefused", 5000, 4, 0, 1},
                                           UnitsCase{"NoUnits", 0, 4, 99, 0}),
                         [](const ::testing::TestParamInfo<UnitsCase>& param) { return param.param.sName; });

// The plain form fills one slot per unit.
TEST(UnitRunTest, PlainUnitsFillTheirSlots)
{
    std::vector<size_t> vSquares(20000);
    f_run_units(vSquares.size(), 4, {}, [&](size_t i) { vSquares[i] = i * i; });
    for (size_t i = 0; i < vSquares.size(); ++i) {
        ASSERT_EQ(vSquares[i], i * i);
    }
}

// A unit's exception, on a worker or on the calling thread, ends the run after the units under
// way and comes out of f_run_units.
TEST(UnitRunTest, AUnitsExceptionEndsTheRunAndIsThrownAgain)
{
    for (const size_t iFailing : {size_t{0}, size_t{50}, size_t{999}}) {
        SCOPED_TRACE(iFailing);
        std::atomic<size_t> iDone{0};
        std::atomic<bool> bFailed{false};
        try {
            f_run_units(200000, 4, {}, [&](size_t i) {
                if (i == iFailing) {
                    bFailed = true;
                    throw std::runtime_error("unit failed");
                }
                // The units after the failing one wait for it, so that a thread held back by the
                // machine's load cannot let the others finish every unit before it fails.
                while (i > iFailing && !bFailed) {
                    std::this_thread::yield();
                }
                ++iDone;
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "unit failed");
        }
        EXPECT_LT(iDone.load(), size_t{200000} - 1);
    }
}

// A stop request ends the run after the units under way.
TEST(UnitRunTest, AStopEndsTheRunBetweenUnits)
{
    std::stop_source stop;
    std::atomic<size_t> iDone{0};
    f_run_units(200000, 4, stop.get_token(), [&](size_t i) {
        if (i == 100) {
            stop.request_stop();
        }
        ++iDone;
    });
    EXPECT_GT(iDone.load(), size_t{100});
    EXPECT_LT(iDone.load(), size_t{200000});
}

} // namespace
} // namespace varnexa
