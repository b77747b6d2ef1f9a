#include "run/MemoryLedger.h"

namespace varnexa {

MemoryLedger::MemoryLedger(uint64_t iBudget)
    : iLimit(iBudget)
{
}

bool MemoryLedger::f_take(uint64_t iBytes, const std::stop_token& stop)
{
    if (f_try_take(iBytes)) {
        return true;
    }
    std::unique_lock lock(mutex);
    ++iWaiting; // before the test under the lock: a give after the test sees it and wakes this one
    const bool bTaken = room.wait(lock, stop, [&] { return f_try_take(iBytes); });
    --iWaiting;
    return bTaken;
}

void MemoryLedger::f_give(uint64_t iBytes)
{
    iInUse.fetch_sub(iBytes);
    if (iWaiting.load() > 0) {
        std::lock_guard lock(mutex); // a waiter is then before its test or asleep, never between
        room.notify_all();
    }
}

bool MemoryLedger::f_try_take(uint64_t iBytes)
{
    uint64_t iNow = iInUse.load();
    while (iNow == 0 || (iNow <= iLimit && iBytes <= iLimit - iNow)) {
        if (iInUse.compare_exchange_weak(iNow, iNow + iBytes)) {
            return true;
        }
    }
    return false;
}

} // namespace varnexa
