// The watched run: the work on a thread of its own, the calling thread looking for signals.
#include "WatchedRun.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace py = pybind11;

namespace varnexa {

namespace {

// How often the calling thread looks for Ctrl+C and redraws the progress while the work runs.
constexpr auto kWatchPeriod = std::chrono::milliseconds(50);

} // namespace

// Runs fnWork(stop) on a thread of its own with the GIL released. Every kWatchPeriod the calling
// thread takes the GIL back to look for signals and to call fnProgress; a signal's handler that
// raises (Ctrl+C: KeyboardInterrupt), or a progress call that raises, asks the work to stop and
// is raised here once the work has returned. An exception of the work is raised as it came.
void f_run_watched(const std::function<void(std::stop_token)>& fnWork, const std::function<void()>& fnProgress)
{
    std::stop_source stopSource;
    std::exception_ptr pError;
    std::exception_ptr pProgressError; // a progress call that failed other than in Python
    bool bPythonError = false;
    {
        py::gil_scoped_release release;
        std::mutex mutexDone;
        std::condition_variable cvDone;
        bool bDone = false;
        std::thread runner([&] {
            try {
                fnWork(stopSource.get_token());
            } catch (...) {
                pError = std::current_exception();
            }
            const std::lock_guard lock(mutexDone);
            bDone = true;
            cvDone.notify_all();
        });
        std::unique_lock lock(mutexDone);
        while (!cvDone.wait_for(lock, kWatchPeriod, [&] { return bDone; })) {
            if (bPythonError || pProgressError) {
                continue; // stopping: wait for the work to see it
            }
            lock.unlock();
            {
                py::gil_scoped_acquire acquire;
                if (PyErr_CheckSignals() != 0) {
                    bPythonError = true; // the error stays set until it is raised below
                } else if (fnProgress) {
                    try {
                        fnProgress();
                    } catch (py::error_already_set& e) {
                        e.restore();
                        bPythonError = true;
                    } catch (...) {
                        pProgressError = std::current_exception();
                    }
                }
            }
            if (bPythonError || pProgressError) {
                stopSource.request_stop();
            }
            lock.lock();
        }
        lock.unlock();
        runner.join();
    }
    if (bPythonError) {
        throw py::error_already_set();
    }
    if (pProgressError) {
        std::rethrow_exception(pProgressError);
    }
    if (pError) {
        std::rethrow_exception(pError);
    }
}

} // namespace varnexa
