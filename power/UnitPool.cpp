#include "power/UnitPool.h"

#include "core/WorkerGroup.h"
#include "run/MemoryLedger.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>

namespace varnexa {

namespace {

// Gives back a unit's bytes however the unit ends.
class LedgerTake
{
public:
    LedgerTake(MemoryLedger& ledgerIn, uint64_t iTaken)
        : ledger(ledgerIn)
        , iBytes(iTaken)
    {
    }
    LedgerTake(const LedgerTake&) = delete;
    LedgerTake& operator=(const LedgerTake&) = delete;
    ~LedgerTake() { ledger.f_give(iBytes); }

private:
    MemoryLedger& ledger;
    uint64_t iBytes;
};

// Empties a thread's analyzer when a counted unit ends: it keeps its room for its next user, and
// a thread between units must hold nothing the ledger does not see.
class AnalyzerEmptying
{
public:
    explicit AnalyzerEmptying(Analyzer& analyzerIn)
        : analyzer(analyzerIn)
    {
    }
    AnalyzerEmptying(const AnalyzerEmptying&) = delete;
    AnalyzerEmptying& operator=(const AnalyzerEmptying&) = delete;
    ~AnalyzerEmptying() { analyzer = Analyzer(); }

private:
    Analyzer& analyzer;
};

} // namespace

void f_run_units(size_t iUnits, unsigned iJobs, const std::stop_token& stop, const UnitWork& fnUnit,
                 const std::function<void(size_t)>& fnDone, const UnitMemory& memory)
{
    MemoryLedger ledger(memory.iBudget);
    std::atomic<size_t> iNext {0};
    std::mutex mutexDone;
    size_t iDone = 0;
    std::stop_source ownStop; // the calling thread's failure stops the workers
    auto f_work = [&](const std::stop_token& groupStop) {
        Analyzer analyzer;
        while (!stop.stop_requested() && !groupStop.stop_requested() && !ownStop.stop_requested()) {
            const size_t i = iNext.fetch_add(1);
            if (i >= iUnits) {
                return;
            }
            if (memory.fnNeed) {
                const uint64_t iNeed = memory.fnNeed(i);
                if (!ledger.f_take(iNeed, stop)) {
                    return;
                }
                const LedgerTake taken(ledger, iNeed);
                const AnalyzerEmptying emptying(analyzer); // before the bytes are given back
                fnUnit(i, analyzer, stop);
            } else {
                fnUnit(i, analyzer, stop);
            }
            if (fnDone) {
                std::lock_guard lock(mutexDone);
                fnDone(++iDone);
            }
        }
    };
    const unsigned iThreads = static_cast<unsigned>(std::min<size_t>(std::max(iJobs, 1U), iUnits));
    std::optional<WorkerGroup> group;
    if (iThreads > 1) {
        group.emplace(iThreads - 1, f_work);
    }
    std::exception_ptr pError;
    try {
        f_work(group ? group->f_stop_token() : std::stop_token {});
    } catch (...) {
        pError = std::current_exception();
        ownStop.request_stop();
    }
    if (group) {
        group->f_join();
    }
    if (pError) {
        std::rethrow_exception(pError);
    }
}

} // namespace varnexa
