#include "run/MemoryLedger.h"

namespace varnexa {

MemoryLedger::MemoryLedger(uint64_t iBudget)
    : iLimit(iBudget)
{
}

bool MemoryLedger::f_take(uint64_t iBytes, const std::stop_token& stop)
{
    std::unique_lock lock(mutex);
    if (!room.wait(lock, stop, [&] { return iInUse == 0 || (iInUse <= iLimit && iBytes <= iLimit - iInUse); })) {
        return false;
    }
    iInUse += iBytes;
    return true;
}

void MemoryLedger::f_give(uint64_t iBytes)
{
    {
        std::lock_guard lock(mutex);
        iInUse -= iBytes;
    }
    room.notify_all();
}

} // namespace varnexa
