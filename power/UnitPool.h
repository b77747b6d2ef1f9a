// The one way power's runs spread their work: numbered units, each filling its own slot, on a
// pool of threads that each keep one Analyzer. The result never depends on which thread took
// which unit, so a run gives the same bytes on any number of threads.
#pragma once

#include "analyzer/Analyzer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>

namespace varnexa {

using UnitWork = std::function<void(size_t iUnit, Analyzer& analyzer, const std::stop_token& stop)>;

// What the units may hold at once: unit i needs fnNeed(i) bytes at most (the estimate of its
// largest examination), and the units under way stay within iBudget together, a unit waiting
// for room (run/MemoryLedger). Without fnNeed nothing is counted.
struct UnitMemory
{
    uint64_t iBudget = UINT64_MAX;
    std::function<uint64_t(size_t iUnit)> fnNeed;
};

// Runs fnUnit for every unit 0 .. iUnits - 1 on up to iJobs threads, the calling one among them,
// in ascending order of taking. fnDone(iDone) follows each finished unit, one call at a time. A
// stop request (stop, or the first exception of a unit) ends the run after the units under way;
// the exception is thrown again here.
void f_run_units(size_t iUnits, unsigned iJobs, const std::stop_token& stop, const UnitWork& fnUnit,
                 const std::function<void(size_t iDone)>& fnDone = {}, const UnitMemory& memory = {});

} // namespace varnexa
