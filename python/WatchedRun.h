// Long calls of the package run on a thread of their own while the calling thread, the only one
// that touches Python, watches for Ctrl+C and draws the progress.
#pragma once

#include <functional>
#include <stop_token>

namespace varnexa {

// Runs fnWork(stop) on a thread of its own with the GIL released. Every kWatchPeriod the calling
// thread takes the GIL back to look for signals and to call fnProgress; a signal's handler that
// raises (Ctrl+C: KeyboardInterrupt), or a progress call that raises, asks the work to stop and
// is raised here once the work has returned. An exception of the work is raised as it came.
void f_run_watched(const std::function<void(std::stop_token)>& fnWork, const std::function<void()>& fnProgress);

} // namespace varnexa
