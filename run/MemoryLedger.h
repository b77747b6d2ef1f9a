// The bytes the examinations under way take together, by their estimates (analyzer/MemoryBudget),
// for every run that examines on several threads: analyze's users, power's, baseline's and
// compare's units.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace varnexa {

// An examination waits until those before it leave room for it. Each fits the budget alone (or
// is refused before it is taken), so one with nothing else under way never waits.
class MemoryLedger
{
public:
    explicit MemoryLedger(uint64_t iBudget);

    // Takes iBytes once they fit beside what is in use; false when the stop request came while
    // waiting (then nothing was taken).
    bool f_take(uint64_t iBytes, const std::stop_token& stop);
    void f_give(uint64_t iBytes);

private:
    std::mutex mutex;
    std::condition_variable_any room;
    uint64_t iLimit;
    uint64_t iInUse = 0;
};

} // namespace varnexa
