#include "power/UnitPool.h"

#include "core/UnitRun.h"
#include "run/MemoryLedger.h"

#include <mutex>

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
    std::mutex mutexDone;
    size_t iDone = 0;
    f_run_units(iUnits, iJobs, stop, [&](UnitCursor& cursor) {
        Analyzer analyzer;
        for (size_t i = 0; cursor.f_next(i);) {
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
    });
}

} // namespace varnexa
