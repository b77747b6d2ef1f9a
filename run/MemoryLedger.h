// The bytes the examinations under way take together, by their estimates (analyzer/MemoryBudget),
// for every run that examines on several threads: analyze's users, power's, baseline's and
// compare's units.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace varnexa {

// An examination waits until those before it leave room for it. Each fits the budget alone (or
// is refused before it is taken), so one with nothing else under way never waits. One that fits
// takes its room without a lock; only a wait, and a give while someone waits, take the mutex, so
// many small examinations on many threads do not queue on it.
class MemoryLedger
{
public:
    explicit MemoryLedger(uint64_t iBudget);

    // Takes iBytes once they fit beside what is in use; false when the stop request came while
    // waiting (then nothing was taken).
    bool f_take(uint64_t iBytes, const std::stop_token& stop);
    void f_give(uint64_t iBytes);

private:
    bool f_try_take(uint64_t iBytes);

    const uint64_t iLimit;
    std::atomic<uint64_t> iInUse{0};
    std::atomic<unsigned> iWaiting{0}; // changed under mutex, read without it
    std::mutex mutex;                  // guards the waits on room
    std::condition_variable_any room;
};

} // namespace varnexa
