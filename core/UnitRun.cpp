#include "core/UnitRun.h"

#include "core/WorkerGroup.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace varnexa {

void f_run_units(size_t iUnits, unsigned iThreads, const std::stop_token& stop,
                 const std::function<void(UnitCursor& cursor)>& fnThread)
{
    if (iUnits == 0) {
        return;
    }
    UnitCursor cursor(iUnits, stop);
    auto f_take_units = [&] {
        try {
            fnThread(cursor);
        } catch (...) {
            cursor.f_abandon(); // the others stop after the unit they are on
            throw;
        }
    };
    const size_t iWanted = std::min<size_t>(std::max(iThreads, 1U), iUnits);
    std::optional<WorkerGroup> workers;
    if (iWanted > 1) {
        workers.emplace(static_cast<unsigned>(iWanted - 1), [&](const std::stop_token&) { f_take_units(); });
    }
    std::exception_ptr pError;
    try {
        f_take_units();
    } catch (...) {
        pError = std::current_exception();
    }
    if (workers) {
        workers->f_join(); // a worker's exception, when there is one, goes first
    }
    if (pError) {
        std::rethrow_exception(pError);
    }
}

void f_run_units(size_t iUnits, unsigned iThreads, const std::stop_token& stop,
                 const std::function<void(size_t iUnit)>& fnUnit)
{
    f_run_units(iUnits, iThreads, stop, [&](UnitCursor& cursor) {
        for (size_t i = 0; cursor.f_next(i);) {
            fnUnit(i);
        }
    });
}

} // namespace varnexa
