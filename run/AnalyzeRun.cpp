#include "run/AnalyzeRun.h"
#include "run/MemoryLedger.h"

#include "analyzer/DetailsText.h"
#include "analyzer/ECycle.h"

#include "core/NumberText.h"
#include "core/UsableCores.h"
#include "core/WorkerGroup.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace varnexa {

namespace {

// Bytes of details texts that exist at once, at most: a thread waits before making a text that
// would pass the bound, unless none is held (one text larger than the bound still goes alone).
// Every holder writes its own text and gives the bytes back, so a wait always ends.
class DetailsBudget
{
public:
    explicit DetailsBudget(size_t iMaxBytes)
        : iMax(iMaxBytes)
    {
    }
    void f_take(size_t n)
    {
        std::unique_lock lock(mutex);
        room.wait(lock, [&] { return iHeld == 0 || iHeld + n <= iMax; });
        iHeld += n;
    }
    void f_give(size_t n)
    {
        {
            std::lock_guard lock(mutex);
            iHeld -= n;
        }
        room.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable room;
    size_t iHeld = 0;
    size_t iMax;
};

// What a run needs to write large details texts where they are made.
struct DirectDetails
{
    DirectDetails(DetailsWriter& w, size_t iMin, size_t iHeld)
        : writer(w)
        , iMinBytes(iMin)
        , budget(iHeld)
    {
    }
    DetailsWriter& writer;
    size_t iMinBytes;
    DetailsBudget budget;
};

// The extra measures' values, as the tidy table shows them.
void f_take_extras(const AnalysisResult& examined, UserMeasures& measures)
{
    if (examined.exactV) {
        measures.iVLower = examined.exactV->iLower;
        if (examined.exactV->bProven) {
            measures.iExactV = examined.exactV->iValue;
        }
    }
    measures.dCcei = examined.dCcei;
    if (examined.moneyPump && examined.moneyPump->bViolated) {
        if (examined.moneyPump->bMinProven) {
            measures.dMpiMin = examined.moneyPump->dMin;
        }
        measures.dMpiMinUpper = examined.moneyPump->dMin;
        measures.dMpiMax = examined.moneyPump->dMax;
    }
    if (examined.vECycle) {
        measures.sECycle = f_cycle_text(*examined.vECycle);
    }
}

// One user examined for the results row and the extras asked; the details when bDetails, a
// large text written at once when pDirect is given. With pGoods the user's general record is
// examined (vSel then only counts its choices).
UserResult f_examine(Analyzer& analyzer, const std::string& userId, const std::vector<Selection>& vSel,
                     const GoodsChoices* pGoods, AnalyzerMode iMode, double dConfidence, bool bDetails,
                     DirectDetails* pDirect, std::stop_token stop, const ExtraRequest& extras)
{
    AnalysisRequest request{iMode, dConfidence, kResultsMeasures.f_with(extras.measures.f_needs())};
    request.exactVBudget = extras.exactVBudget;
    request.dDegree = extras.dDegree;
    request.bSymmetric = extras.bSymmetric;
    const AnalysisResult examined = pGoods ? analyzer.f_examine_goods(*pGoods, request, std::move(stop))
                                           : analyzer.f_examine(vSel, request, std::move(stop));
    UserResult result;
    result.bStopped = examined.bStopped;
    if (result.bStopped) {
        return result;
    }
    result.measures = examined.measures;
    f_take_extras(examined, result.measures);
    if (bDetails) {
        const std::string sMore = f_measure_details(examined);
        const size_t iBytes = pDirect ? analyzer.f_details_bytes() + sMore.size() : 0;
        if (!pDirect || iBytes < pDirect->iMinBytes) {
            result.sDetails = analyzer.f_details() + sMore;
        } else {
            pDirect->budget.f_take(iBytes);
            try {
                const std::string sText = analyzer.f_details() + sMore;
                result.sDetailsFailure = pDirect->writer.f_write_now(userId, sText);
            } catch (...) {
                pDirect->budget.f_give(iBytes);
                throw;
            }
            pDirect->budget.f_give(iBytes);
            result.bDetailsWritten = true;
        }
    }
    result.row = f_result_row(userId, result.measures);
    return result;
}

} // namespace

UserResult f_examine_user(Analyzer& analyzer, const std::string& userId, const std::vector<Selection>& vSel,
                          AnalyzerMode iMode, double dConfidence, bool bDetails, std::stop_token stop,
                          const ExtraRequest& extras)
{
    return f_examine(analyzer, userId, vSel, nullptr, iMode, dConfidence, bDetails, nullptr, std::move(stop), extras);
}

UserResult f_examine_table_user(Analyzer& analyzer, const std::string& userId, const UserTable& table,
                                AnalyzerMode iMode, double dConfidence, bool bDetails, std::stop_token stop, const ExtraRequest& extras)
{
    static const std::vector<Selection> vNone;
    const std::vector<Selection>* pSel = table.f_find(userId);
    return f_examine(analyzer, userId, pSel ? *pSel : vNone, table.f_find_goods(userId), iMode, dConfidence, bDetails,
                     nullptr, std::move(stop), extras);
}

namespace {

// Whether the user at iPosition (1-based, key order) among iUsers gets its details made.
bool f_wants_details(const AnalyzeOptions& options, size_t iPosition, size_t iUsers)
{
    return options.bDetails || (options.bLastDetails && iPosition == iUsers);
}

// What the memory budget counts for a user: the results row, the extras asked and the details.
Measures f_budgeted(const AnalyzeOptions& options, bool bDetails)
{
    const Measures measures = kResultsMeasures.f_with(options.extras.measures.f_needs());
    return bDetails ? measures.f_with(Measure::Details) : measures;
}

const char* const kOutOfMemory = "Out of memory.";

std::string f_analyzed_text(size_t k, size_t n)
{
    return "Analyzed " + f_format_int(static_cast<long long>(k)) + " from " + f_format_int(static_cast<long long>(n));
}

void f_run_serial(const UserTable& table, AnalyzerMode iMode, double dConfidence, Analyzer& analyzer,
                  AnalyzeSink& sink, const std::stop_token& stop, const AnalyzeOptions& options,
                  DirectDetails* pDirect)
{
    const size_t n = table.f_user_count();
    size_t k = 0;
    for (const auto& [userId, vSel] : table.f_users()) {
        if (stop.stop_requested()) {
            return;
        }
        sink.f_user_started("Now Analyzing " + userId);
        ++k;
        const bool bDetails = f_wants_details(options, k, n);
        if (std::string sRefusal =
                options.budget.f_refusal(vSel.size(), table.f_goods(), iMode, f_budgeted(options, bDetails));
            !sRefusal.empty()) {
            sink.f_user_failed(userId, sRefusal);
            continue;
        }
        UserResult result;
        try {
            const GoodsChoices* pGoods = table.f_goods() > 0 ? table.f_find_goods(userId) : nullptr;
            result = f_examine(analyzer, userId, vSel, pGoods, iMode, dConfidence, bDetails, pDirect, stop,
                               options.extras);
        } catch (const std::bad_alloc&) {
            sink.f_user_failed(userId, kOutOfMemory);
            continue;
        }
        if (result.bStopped) {
            return;
        }
        sink.f_user_done(result, f_analyzed_text(k, n));
    }
    sink.f_run_done("Analysis done");
}

using Entry = const UserTable::Map::value_type*;

enum class Outcome { Done, Failed, Stopped };

struct Batch
{
    std::vector<Entry> vUsers;
    size_t iFirst = 0; // the key-order position of vUsers[0] among the run's users
    std::vector<UserResult> vResults;
    std::vector<Outcome> vOutcomes;
    std::vector<std::string> vFailures; // why a Failed user was not examined
    // The progress texts, made with the results so that the reporting thread only hands them on.
    std::vector<std::string> vStarted, vAnalyzed;
    bool bDone = false;
};

void f_examine_batch(Analyzer& analyzer, const UserTable& table, Batch& batch, AnalyzerMode iMode, double dConfidence,
                     const AnalyzeOptions& options, DirectDetails* pDirect, MemoryLedger& ledger, size_t iUsers,
                     const std::stop_token& stop)
{
    batch.vResults.resize(batch.vUsers.size());
    batch.vOutcomes.assign(batch.vUsers.size(), Outcome::Stopped);
    batch.vFailures.resize(batch.vUsers.size());
    batch.vStarted.resize(batch.vUsers.size());
    batch.vAnalyzed.resize(batch.vUsers.size());
    for (size_t u = 0; u < batch.vUsers.size() && !stop.stop_requested(); ++u) {
        const std::vector<Selection>& vSel = batch.vUsers[u]->second;
        const bool bDetails = f_wants_details(options, batch.iFirst + u + 1, iUsers);
        const Measures measures = f_budgeted(options, bDetails);
        const uint64_t iNeed = f_user_peak_bytes(vSel.size(), table.f_goods(), iMode, measures);
        if (!options.budget.f_fits(iNeed)) {
            batch.vOutcomes[u] = Outcome::Failed;
            try {
                batch.vFailures[u] = options.budget.f_refusal(vSel.size(), table.f_goods(), iMode, measures);
            } catch (const std::bad_alloc&) {
                batch.vFailures[u].clear();
            }
            continue;
        }
        if (!ledger.f_take(iNeed, stop)) {
            return; // stopped while waiting for room
        }
        try {
            batch.vStarted[u] = "Now Analyzing " + batch.vUsers[u]->first;
            batch.vAnalyzed[u] = f_analyzed_text(batch.iFirst + u + 1, iUsers);
            const std::string& userId = batch.vUsers[u]->first;
            const GoodsChoices* pGoods = table.f_goods() > 0 ? table.f_find_goods(userId) : nullptr;
            batch.vResults[u] = f_examine(analyzer, userId, vSel, pGoods, iMode, dConfidence, bDetails, pDirect, stop,
                                          options.extras);
            batch.vOutcomes[u] = batch.vResults[u].bStopped ? Outcome::Stopped : Outcome::Done;
        } catch (const std::bad_alloc&) {
            batch.vResults[u] = UserResult{};
            batch.vOutcomes[u] = Outcome::Failed;
            batch.vFailures[u].clear(); // its message may be what failed: the reporting thread makes it
        }
        ledger.f_give(iNeed);
    }
}

void f_run_parallel(const UserTable& table, AnalyzerMode iMode, double dConfidence, AnalyzeSink& sink,
                    const std::stop_token& stop, const AnalyzeOptions& options, DirectDetails* pDirect)
{
    MemoryLedger ledger(options.budget.iBytes);
    const size_t n = table.f_user_count();
    // A batch ends after this many users or this much work (choices squared), so that many tiny
    // users cost one hand-over and one huge user does not hold up the ones behind it.
    constexpr size_t kBatchUsers = 512;
    constexpr size_t kBatchWork = size_t{1} << 18;
    const size_t iThreads = std::min<size_t>(options.iJobs, n);
    const size_t iWindow = 4 * iThreads; // batches in flight at most: memory stays bounded

    std::mutex mutex; // guards the queues and bDone
    std::condition_variable_any ready;
    std::deque<std::unique_ptr<Batch>> dqWindow; // in key order
    std::deque<Batch*> dqTodo;
    std::vector<std::unique_ptr<Batch>> vSpent; // reported; freed by a worker, off the reporting thread

    // Takes the next batch to do and examines it outside the lock; called and left locked.
    auto f_take_and_examine = [&](Analyzer& analyzer, std::unique_lock<std::mutex>& lock) {
        Batch* pBatch = dqTodo.front();
        dqTodo.pop_front();
        lock.unlock();
        f_examine_batch(analyzer, table, *pBatch, iMode, dConfidence, options, pDirect, ledger, n, stop);
        lock.lock();
        pBatch->bDone = true;
    };
    // The group's stop comes when the run ends; dqTodo is emptied first.
    auto f_work = [&](const std::stop_token& finished) {
        Analyzer analyzer;
        std::unique_lock lock(mutex);
        for (;;) {
            ready.wait(lock, finished, [&] { return !dqTodo.empty() || !vSpent.empty(); });
            if (!vSpent.empty()) {
                std::vector<std::unique_ptr<Batch>> vFree;
                vFree.swap(vSpent);
                lock.unlock();
                vFree.clear();
                lock.lock();
                continue;
            }
            if (dqTodo.empty()) {
                return;
            }
            f_take_and_examine(analyzer, lock);
            ready.notify_all();
        }
    };
    // The calling thread is one of the run's threads: it examines the batches no worker has taken.
    WorkerGroup workers(static_cast<unsigned>(iThreads - 1), f_work);

    Analyzer helper; // the calling thread's, for batches no worker has taken yet
    auto it = table.f_users().begin();
    const auto end = table.f_users().end();
    size_t iQueued = 0;
    bool bStopped = false;
    std::unique_lock lock(mutex);
    for (;;) {
        while (dqWindow.size() < iWindow && it != end) {
            auto pBatch = std::make_unique<Batch>();
            pBatch->iFirst = iQueued;
            size_t iWork = 0;
            while (it != end && pBatch->vUsers.size() < kBatchUsers && iWork < kBatchWork) {
                iWork += it->second.size() * it->second.size() + 1;
                pBatch->vUsers.push_back(&*it);
                ++it;
            }
            iQueued += pBatch->vUsers.size();
            dqTodo.push_back(pBatch.get());
            dqWindow.push_back(std::move(pBatch));
            ready.notify_all();
        }
        if (dqWindow.empty()) {
            break;
        }
        Batch& front = *dqWindow.front();
        if (!front.bDone && !dqTodo.empty()) {
            f_take_and_examine(helper, lock);
            continue;
        }
        if (!ready.wait(lock, stop, [&] { return front.bDone; })) {
            bStopped = true;
            break;
        }
        std::unique_ptr<Batch> pDone = std::move(dqWindow.front());
        dqWindow.pop_front();
        lock.unlock();
        for (size_t u = 0; u < pDone->vUsers.size() && !bStopped; ++u) {
            if (stop.stop_requested() || pDone->vOutcomes[u] == Outcome::Stopped) {
                bStopped = true;
                break;
            }
            const std::string& userId = pDone->vUsers[u]->first;
            if (pDone->vOutcomes[u] == Outcome::Failed) {
                sink.f_user_started("Now Analyzing " + userId); // its texts may be what failed
                const std::string& sFailure = pDone->vFailures[u];
                sink.f_user_failed(userId, sFailure.empty() ? std::string(kOutOfMemory) : sFailure);
            } else {
                sink.f_user_started(pDone->vStarted[u]);
                sink.f_user_done(pDone->vResults[u], pDone->vAnalyzed[u]);
            }
        }
        lock.lock();
        if (workers.f_started() == 0 || vSpent.size() >= iWindow) {
            // No worker to free it, or they are all held up: memory stays bounded.
            lock.unlock();
            pDone.reset();
            lock.lock();
        } else {
            vSpent.push_back(std::move(pDone));
            ready.notify_one();
        }
        if (bStopped) {
            break;
        }
    }
    dqTodo.clear();
    lock.unlock();
    workers.f_request_stop();
    workers.f_join();
    if (!bStopped) {
        sink.f_run_done("Analysis done");
    }
}

} // namespace

unsigned f_auto_jobs(const UserTable& table)
{
    constexpr double kPerUser = 100.0;   // the fixed cost of a user, in relation cells
    constexpr double kPerThread = 2.0e6; // cells that pay for starting one more thread
    const double dCores = f_usable_cores();
    double dWork = 0.0;
    for (const auto& [userId, vSel] : table.f_users()) {
        const auto n = static_cast<double>(vSel.size());
        dWork += n * n + kPerUser;
        if (dWork >= dCores * kPerThread) {
            break; // every core is worth it already
        }
    }
    return static_cast<unsigned>(std::clamp(dWork / kPerThread, 1.0, dCores));
}

unsigned f_run_threads(unsigned iAsked, const UserTable& table)
{
    const unsigned iCores = f_usable_cores();
    const unsigned iWanted = iAsked ? iAsked : f_auto_jobs(table);
    const size_t iCap = std::min<size_t>(std::max<size_t>(table.f_user_count(), 1), size_t{4} * iCores);
    return static_cast<unsigned>(std::clamp<size_t>(iWanted, 1, iCap));
}

void AnalyzeRun(const UserTable& table, AnalyzerMode iMode, double dConfidence, Analyzer& analyzer,
                AnalyzeSink& sink, std::stop_token stop, const AnalyzeOptions& options)
{
    sink.f_run_started();
    std::optional<DirectDetails> direct;
    if (options.pWriter && options.bDetails) {
        direct.emplace(*options.pWriter, options.iDirectBytes, options.iHeldBytes);
    }
    DirectDetails* pDirect = direct ? &*direct : nullptr;
    if (options.iJobs <= 1 || table.f_user_count() <= 1) {
        f_run_serial(table, iMode, dConfidence, analyzer, sink, stop, options, pDirect);
    } else {
        f_run_parallel(table, iMode, dConfidence, sink, stop, options, pDirect);
    }
}

void AnalyzeRun(const UserTable& table, AnalyzerMode iMode, double dConfidence, Analyzer& analyzer,
                AnalyzeSink& sink, std::stop_token stop, unsigned iJobs)
{
    AnalyzeRun(table, iMode, dConfidence, analyzer, sink, std::move(stop), AnalyzeOptions{iJobs, true});
}

} // namespace varnexa
