#include "power/UnitPool.h"

#include "core/UnitRun.h"

#include <mutex>

namespace varnexa {

void f_run_units(size_t iUnits, unsigned iJobs, const std::stop_token& stop, const UnitWork& fnUnit,
                 const std::function<void(size_t)>& fnDone)
{
    std::mutex mutexDone;
    size_t iDone = 0;
    f_run_units(iUnits, iJobs, stop, [&](UnitCursor& cursor) {
        Analyzer analyzer;
        for (size_t i = 0; cursor.f_next(i);) {
            fnUnit(i, analyzer, stop);
            if (fnDone) {
                std::lock_guard lock(mutexDone);
                fnDone(++iDone);
            }
        }
    });
}

} // namespace varnexa
