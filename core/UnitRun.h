// Numbered units of work spread over a pool of threads, the calling one among them.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <stop_token>

namespace varnexa {

// Hands the units 0 .. iUnits - 1 of one f_run_units to its threads, each unit once, in ascending
// order of taking. A thread keeps what it needs across its units (an Analyzer, scratch) in the
// function that loops on f_next.
class UnitCursor
{
public:
    UnitCursor(size_t iUnits, const std::stop_token& stop)
        : iCount(iUnits)
        , runStop(stop)
    {
    }

    // The next unit into iUnit; false once every unit is taken, a stop was requested, or a thread
    // of the run failed.
    bool f_next(size_t& iUnit)
    {
        if (bAbandoned.load(std::memory_order_relaxed) || runStop.stop_requested()) {
            return false;
        }
        iUnit = iNext.fetch_add(1, std::memory_order_relaxed);
        return iUnit < iCount;
    }

    void f_abandon() { bAbandoned.store(true, std::memory_order_relaxed); }

private:
    const size_t iCount;
    const std::stop_token runStop;
    std::atomic<size_t> iNext{0};
    std::atomic<bool> bAbandoned{false};
};

// Runs fnThread(cursor) on up to iThreads threads (at most one per unit, at least the calling
// one), each taking units from the same cursor until it has none. A thread the system refuses
// only means fewer threads, since the calling thread takes units too. The first exception of any
// thread ends the run after the units under way and is thrown again here. Nothing runs for no
// units.
void f_run_units(size_t iUnits, unsigned iThreads, const std::stop_token& stop,
                 const std::function<void(UnitCursor& cursor)>& fnThread);

// The same for units that need nothing kept between them: fnUnit(i) for each unit.
void f_run_units(size_t iUnits, unsigned iThreads, const std::stop_token& stop,
                 const std::function<void(size_t iUnit)>& fnUnit);

} // namespace varnexa
