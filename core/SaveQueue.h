#pragma once

#include "core/FileSave.h"
#include "core/WorkerGroup.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varnexa {

// Saves many files, each by f_save_text_file, on threads of its own: creating and renaming files
// is the file system's work, and on a few threads it overlaps the analysis that makes the texts
// instead of following it. Texts wait in memory up to a bound; f_save blocks beyond it, so a huge
// study never holds all of its texts at once. Each file is saved under rules (links followed or
// not, a file that already holds its text left as it is). When no thread can be started, f_save
// saves on the calling thread.
class SaveQueue
{
public:
    SaveQueue(unsigned iThreads, size_t iMaxBytes, SaveRules rules = {});
    ~SaveQueue(); // waits for the files already queued
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;

    void f_save(std::string sPath, std::string sText);
    // sName in the open folder fdFolder, which must stay open until the queue has finished;
    // sShownPath names it in messages.
    void f_save_at(int fdFolder, std::string sName, std::string sShownPath, std::string sText);
    // A file saved elsewhere, in its place in the order: its failure message, or nothing.
    void f_saved_elsewhere(std::string sFailure);

    // Waits for every queued file. The messages of the saves that failed, in the order the files
    // were queued, so that the warnings read the same however the threads ran.
    std::vector<std::string> f_finish();

private:
    struct Job
    {
        size_t iIndex;
        int fdFolder;
        std::string sName, sPath, sText;
    };

    void f_work(const std::stop_token& stop);
    void f_save_job(Job& job, std::unique_lock<std::mutex>& lock); // called and left locked

    static constexpr size_t kBatchFiles = 32;
    static constexpr size_t kBatchBytes = size_t{1} << 20;

    std::mutex mutex; // guards everything below
    std::condition_variable_any queued;
    std::condition_variable room, idle;
    std::deque<Job> dqJobs;
    std::vector<std::pair<size_t, std::string>> vFailures;
    size_t iPendingBytes = 0;
    size_t iMaxPendingBytes;
    SaveRules saveRules;
    size_t iQueued = 0;
    size_t iBusy = 0;
    std::optional<WorkerGroup> writers; // last: started once the rest is set up
};

} // namespace varnexa
