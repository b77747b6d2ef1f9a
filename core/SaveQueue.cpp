#include "core/SaveQueue.h"

#include <algorithm>
#include <fcntl.h>
#include <new>

namespace varnexa {

SaveQueue::SaveQueue(unsigned iThreads, size_t iMaxBytes, SaveRules rules)
    : iMaxPendingBytes(iMaxBytes)
    , saveRules(rules)
{
    writers.emplace(std::max(iThreads, 1u), [this](std::stop_token stop) { f_work(stop); });
}

SaveQueue::~SaveQueue()
{
    writers.reset(); // the stop: the writers leave once the queue is empty
}

void SaveQueue::f_save(std::string sPath, std::string sText)
{
    std::string sName = sPath;
    f_save_at(AT_FDCWD, std::move(sName), std::move(sPath), std::move(sText));
}

void SaveQueue::f_save_at(int fdFolder, std::string sName, std::string sShownPath, std::string sText)
{
    std::unique_lock lock(mutex);
    if (writers->f_started() == 0) {
        iPendingBytes += sText.size();
        Job job{iQueued++, fdFolder, std::move(sName), std::move(sShownPath), std::move(sText)};
        f_save_job(job, lock);
        return;
    }
    if (!dqJobs.empty() && iPendingBytes + sText.size() > iMaxPendingBytes) {
        queued.notify_all(); // the batch is cut short: the writers make the room waited for
        // One text larger than the bound still goes once nothing else waits.
        room.wait(lock, [&] { return dqJobs.empty() || iPendingBytes + sText.size() <= iMaxPendingBytes; });
    }
    iPendingBytes += sText.size();
    dqJobs.push_back({iQueued++, fdFolder, std::move(sName), std::move(sShownPath), std::move(sText)});
    // Writers are woken for a batch, not for each file: a wake-up costs more than a small file.
    const bool bWake = dqJobs.size() >= kBatchFiles || iPendingBytes >= kBatchBytes;
    lock.unlock();
    if (bWake) {
        queued.notify_all();
    }
}

void SaveQueue::f_saved_elsewhere(std::string sFailure)
{
    std::lock_guard lock(mutex);
    const size_t iIndex = iQueued++;
    if (!sFailure.empty()) {
        vFailures.emplace_back(iIndex, std::move(sFailure));
    }
}

std::vector<std::string> SaveQueue::f_finish()
{
    std::unique_lock lock(mutex);
    queued.notify_all(); // the last batch, however small
    idle.wait(lock, [&] { return dqJobs.empty() && iBusy == 0; });
    std::sort(vFailures.begin(), vFailures.end());
    std::vector<std::string> vMessages;
    vMessages.reserve(vFailures.size());
    for (auto& failure : vFailures) {
        vMessages.push_back(std::move(failure.second));
    }
    vFailures.clear();
    return vMessages;
}

void SaveQueue::f_work(const std::stop_token& stop)
{
    std::unique_lock lock(mutex);
    for (;;) {
        queued.wait(lock, stop, [&] { return !dqJobs.empty(); });
        if (dqJobs.empty()) {
            return; // closing, and nothing left
        }
        Job job = std::move(dqJobs.front());
        dqJobs.pop_front();
        f_save_job(job, lock);
    }
}

void SaveQueue::f_save_job(Job& job, std::unique_lock<std::mutex>& lock)
{
    ++iBusy;
    lock.unlock();
    SaveOutcome outcome;
    try {
        outcome = f_save_text_file_at(job.fdFolder, job.sName, job.sPath, job.sText, saveRules);
    } catch (const std::bad_alloc&) {
        outcome.sMessage = "Out of memory.";
    }
    lock.lock();
    --iBusy;
    iPendingBytes -= job.sText.size();
    if (!outcome.bOk) {
        vFailures.emplace_back(job.iIndex, outcome.sMessage);
    }
    room.notify_all();
    if (dqJobs.empty() && iBusy == 0) {
        idle.notify_all();
    }
}

} // namespace varnexa
