#include "run/AnalyzeRun.h"
#include "run/MemoryLedger.h"

#include "analyzer/DetailsText.h"
#include "analyzer/ECycle.h"
#include "analyzer/Expenditures.h"

#include "core/NumberText.h"
#include "core/OrderedQueue.h"
#include "core/UsableCores.h"
#include "core/WorkerGroup.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <variant>
#include <vector>

namespace varnexa {

namespace {

// The parallel run's batches: at least this many users each, unless their choices squared reach
// kBatchWork first.
constexpr size_t kBatchUsersLeast = 16;
constexpr size_t kBatchWork = size_t{1} << 21;

} // namespace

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

// The extra measures' values, as the tidy table shows them, and what they say per choice when
// bPerChoice (Varian's efficiencies come with the measures from the examination itself).
void f_take_extras(const AnalysisResult& examined, UserMeasures& measures, bool bPerChoice)
{
    if (bPerChoice) {
        PerChoice& answers = measures.perChoice ? *measures.perChoice : measures.perChoice.emplace();
        if (examined.exactV && examined.exactV->bProven) {
            answers.vDropped = examined.exactV->vDropped;
        }
        if (examined.vECycle) {
            answers.vECycle = *examined.vECycle;
        }
    }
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

AnalysisResult f_examined(Analyzer& analyzer, const std::vector<Selection>& vSel, const AnalysisRequest& request,
                          std::stop_token stop)
{
    return analyzer.f_examine(vSel, request, std::move(stop));
}

AnalysisResult f_examined(Analyzer& analyzer, const GoodsChoices& goods, const AnalysisRequest& request,
                          std::stop_token stop)
{
    return analyzer.f_examine_goods(goods, request, std::move(stop));
}

// One user examined, in either form, for the results row and the extras asked; the details when
// bDetails, a large text written at once when pDirect is given.
template <class Choices>
UserResult f_examine(Analyzer& analyzer, const std::string& userId, const Choices& choices, AnalyzerMode iMode,
                     double dConfidence, bool bDetails, DirectDetails* pDirect, std::stop_token stop,
                     const ExtraRequest& extras)
{
    Measures asked = kResultsMeasures.f_with(extras.measures.f_needs());
    AnalysisRequest request{iMode, dConfidence, extras.bPerChoice ? asked.f_with(Measure::PerChoice) : asked};
    request.exactVBudget = extras.exactVBudget;
    request.relation = extras.relation;
    request.dEfficiency = extras.dEfficiency;
    request.dDegree = extras.dDegree;
    request.bSymmetric = extras.bSymmetric;
    const AnalysisResult examined = f_examined(analyzer, choices, request, std::move(stop));
    UserResult result;
    result.bStopped = examined.bStopped;
    if (result.bStopped) {
        return result;
    }
    result.measures = examined.measures;
    f_take_extras(examined, result.measures, extras.bPerChoice);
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

// The same for a record: the engine takes the form it holds.
UserResult f_examine(Analyzer& analyzer, const std::string& userId, const UserRecord& record, AnalyzerMode iMode,
                     double dConfidence, bool bDetails, DirectDetails* pDirect, std::stop_token stop,
                     const ExtraRequest& extras)
{
    return std::visit(
        [&](const auto& choices) {
            return f_examine(analyzer, userId, choices, iMode, dConfidence, bDetails, pDirect, std::move(stop), extras);
        },
        record.f_form());
}

} // namespace

ExtrasRefusal f_extras_refusal(const ExtraRequest& extras)
{
    if (extras.relation != RelationKind::Line) {
        return {};
    }
    // First: the measures it implies would otherwise be named as if asked.
    if (extras.bPerChoice) {
        return {"per-choice", "varian_e is Varian's index, defined on the expenditure relation"};
    }
    for (const MeasureRow& row : kMeasureTable) {
        if (!row.bInAll && extras.measures.f_has(row.sName)) {
            return {"measures " + std::string(row.sName), "is defined on the expenditure relation"};
        }
    }
    if (extras.bSymmetric) {
        return {"symmetric", "the symmetric measures are defined on the expenditure relation"};
    }
    return {};
}

std::string f_symmetric_problem(const ExtraMeasures& measures, std::string_view sMeasures)
{
    // Only the measures of the expenditures have a symmetric version here.
    for (const char* sName : {"v", "ccei", "mpi", "cycle"}) {
        if (measures.f_has(sName)) {
            return std::string(sName)
                + " has no symmetric version; ask for varian, inverse_varian, nmci, swaps, harp or cm";
        }
    }
    if (measures.f_empty()) {
        return "needs " + std::string(sMeasures) + " (varian, inverse_varian, nmci, swaps, harp or cm)";
    }
    return {};
}

ExtraMeasures f_tidy_extras(const ExtraRequest& extras)
{
    return extras.bSymmetric ? extras.measures.f_with_symmetric() : extras.measures;
}

std::string f_symmetric_goods_problem(size_t iGoods)
{
    if (iGoods <= kMaxSymmetricGoods) {
        return {};
    }
    return "has " + std::to_string(iGoods)
        + " goods, at most 4 can be permuted (each bundle is compared through its K! permutations)";
}

UserResult f_examine_user(Analyzer& analyzer, const std::string& userId, const std::vector<Selection>& vSel,
                          AnalyzerMode iMode, double dConfidence, bool bDetails, std::stop_token stop,
                          const ExtraRequest& extras)
{
    return f_examine(analyzer, userId, vSel, iMode, dConfidence, bDetails, nullptr, std::move(stop), extras);
}

UserResult f_examine_record(Analyzer& analyzer, const std::string& userId, const UserRecord& record, AnalyzerMode iMode,
                            double dConfidence, bool bDetails, std::stop_token stop, const ExtraRequest& extras)
{
    return f_examine(analyzer, userId, record, iMode, dConfidence, bDetails, nullptr, std::move(stop), extras);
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

void f_run_serial(const UserTable& table, AnalyzerMode iMode, double dConfidence, Analyzer& analyzer, AnalyzeSink& sink,
                  const std::stop_token& stop, const AnalyzeOptions& options, DirectDetails* pDirect)
{
    const size_t n = table.f_user_count();
    size_t k = 0;
    for (const auto& [userId, record] : table.f_users()) {
        if (stop.stop_requested()) {
            return;
        }
        sink.f_user_started("Now Analyzing " + userId);
        ++k;
        const bool bDetails = f_wants_details(options, k, n);
        if (std::string sRefusal =
                options.budget.f_refusal(record.f_count(), table.f_goods(), iMode, f_budgeted(options, bDetails));
            !sRefusal.empty()) {
            sink.f_user_failed(userId, sRefusal);
            continue;
        }
        UserResult result;
        try {
            result = f_examine(analyzer, userId, record, iMode, dConfidence, bDetails, pDirect, stop, options.extras);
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
        const UserRecord& record = batch.vUsers[u]->second;
        const bool bDetails = f_wants_details(options, batch.iFirst + u + 1, iUsers);
        const Measures measures = f_budgeted(options, bDetails);
        const uint64_t iNeed = f_user_peak_bytes(record.f_count(), table.f_goods(), iMode, measures);
        if (!options.budget.f_fits(iNeed)) {
            batch.vOutcomes[u] = Outcome::Failed;
            try {
                batch.vFailures[u] = options.budget.f_refusal(record.f_count(), table.f_goods(), iMode, measures);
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
            batch.vResults[u] =
                f_examine(analyzer, userId, record, iMode, dConfidence, bDetails, pDirect, stop, options.extras);
            batch.vOutcomes[u] = batch.vResults[u].bStopped ? Outcome::Stopped : Outcome::Done;
        } catch (const std::bad_alloc&) {
            batch.vResults[u] = UserResult{};
            batch.vOutcomes[u] = Outcome::Failed;
            batch.vFailures[u].clear(); // its message may be what failed: the reporting thread makes it
        }
        ledger.f_give(iNeed);
    }
}

// Reported batches, freed by a worker before its next batch rather than by the reporting thread.
class SpentBatches
{
public:
    explicit SpentBatches(size_t iMaxBatches)
        : iMax(iMaxBatches)
    {
    }

    // False when iMax wait already: the caller frees this one itself, so memory stays bounded.
    bool f_keep(Batch& batch)
    {
        std::lock_guard lock(mutex);
        if (vBatches.size() >= iMax) {
            return false;
        }
        vBatches.push_back(std::move(batch));
        return true;
    }

    void f_free()
    {
        std::vector<Batch> vFree;
        {
            std::lock_guard lock(mutex);
            vFree.swap(vBatches);
        }
    }

private:
    std::mutex mutex; // guards vBatches
    std::vector<Batch> vBatches;
    size_t iMax;
};

void f_run_parallel(const UserTable& table, AnalyzerMode iMode, double dConfidence, AnalyzeSink& sink,
                    const std::stop_token& stop, const AnalyzeOptions& options, DirectDetails* pDirect)
{
    MemoryLedger ledger(options.budget.iBytes);
    const size_t n = table.f_user_count();
    const size_t iThreads = std::min<size_t>(options.iJobs, n);
    // A batch ends after this many users or this much work (choices squared): a few dozen
    // batches per thread spread the work evenly, each hand-over costs next to nothing beside
    // the batch, and one huge user does not hold up the ones behind it.
    const size_t iBatchUsers = std::clamp<size_t>(n / (iThreads * 32), kBatchUsersLeast, 2048);
    const size_t iWindow = 4 * iThreads; // batches in flight at most: memory stays bounded

    OrderedQueue<Batch> queue(iWindow);
    SpentBatches spent(iWindow);
    auto f_examine_one = [&](Analyzer& analyzer, Batch& batch) {
        f_examine_batch(analyzer, table, batch, iMode, dConfidence, options, pDirect, ledger, n, stop);
    };
    // The group's stop comes when the run ends.
    WorkerGroup workers(static_cast<unsigned>(iThreads - 1), [&](const std::stop_token& finished) {
        Analyzer analyzer;
        while (auto* pSlot = queue.f_take(finished)) {
            spent.f_free();
            f_examine_one(analyzer, pSlot->item);
            queue.f_finish(*pSlot);
        }
    });
    // The calling thread is one of the run's threads: it examines the batches no worker has taken.
    Analyzer helper;
    const std::function<void(Batch&)> fnExamineHere = [&](Batch& batch) { f_examine_one(helper, batch); };

    auto it = table.f_users().begin();
    const auto end = table.f_users().end();
    size_t iQueued = 0;
    size_t iInFlight = 0;
    bool bStopped = false;
    while (!bStopped) {
        while (it != end && queue.f_has_room()) {
            Batch batch;
            batch.iFirst = iQueued;
            size_t iWork = 0;
            while (it != end && batch.vUsers.size() < iBatchUsers && iWork < kBatchWork) {
                iWork += it->second.f_count() * it->second.f_count() + 1;
                batch.vUsers.push_back(&*it);
                ++it;
            }
            iQueued += batch.vUsers.size();
            queue.f_put(std::move(batch));
            ++iInFlight;
        }
        if (iInFlight == 0) {
            break;
        }
        std::optional<Batch> done = queue.f_pop(stop, fnExamineHere);
        if (!done) {
            bStopped = true;
            break;
        }
        --iInFlight;
        for (size_t u = 0; u < done->vUsers.size(); ++u) {
            if (stop.stop_requested() || done->vOutcomes[u] == Outcome::Stopped) {
                bStopped = true;
                break;
            }
            const std::string& userId = done->vUsers[u]->first;
            if (done->vOutcomes[u] == Outcome::Failed) {
                sink.f_user_started("Now Analyzing " + userId); // its texts may be what failed
                const std::string& sFailure = done->vFailures[u];
                sink.f_user_failed(userId, sFailure.empty() ? std::string(kOutOfMemory) : sFailure);
            } else {
                sink.f_user_started(done->vStarted[u]);
                sink.f_user_done(done->vResults[u], done->vAnalyzed[u]);
            }
        }
        if (workers.f_started() > 0) {
            spent.f_keep(*done); // else, or when too many wait, it goes here
        }
    }
    workers.f_request_stop();
    workers.f_join();
    if (!bStopped) {
        sink.f_run_done("Analysis done");
    }
}

} // namespace

namespace {

// The choices a user's tangle is judged on: enough to meet a tangled user's crossings, few
// enough that judging costs little beside the run.
constexpr size_t kTangleChoices = 64;

// Whether two of the user's first choices each lie strictly below the other's budget line (a
// WARP violation). Such a user's E is searched over its sorted costs, each step a cycle test on
// the relation, where a consistent user's needs one.
bool f_is_tangled(const std::vector<Selection>& vSel)
{
    const size_t n = std::min(vSel.size(), kTangleChoices);
    for (size_t i = 0; i < n; ++i) {
        const Selection& a = vSel[i];
        for (size_t j = i + 1; j < n; ++j) {
            const Selection& b = vSel[j];
            // Bundle x below line L when x.hold / L.maxHold + x.pass / L.maxPass < 1, without dividing.
            const bool bABelowB = a.hold * b.maxPass + a.pass * b.maxHold < b.maxHold * b.maxPass;
            const bool bBBelowA = b.hold * a.maxPass + b.pass * a.maxHold < a.maxHold * a.maxPass;
            if (bABelowB && bBBelowA) {
                return true;
            }
        }
    }
    return false;
}

// How many times E's own work the asked measures add: each about once more, exact V (a search
// over sets of choices) four times.
double f_measures_factor(const ExtraMeasures& measures)
{
    double dFactor = 1.0;
    for (const MeasureRow& row : kMeasureTable) {
        if (measures.f_has(row.sName)) {
            dFactor += row.sName == "v" ? 4.0 : 1.0;
        }
    }
    return dFactor;
}

} // namespace

unsigned f_auto_jobs(const UserTable& table, const ExtraRequest& extras)
{
    constexpr double kPerUser = 100.0;   // the fixed cost of a user, in relation cells
    constexpr double kPerThread = 2.0e6; // cells that pay for starting one more thread
    const double dCores = f_usable_cores();
    const double dFactor = f_measures_factor(extras.measures);
    // Prices and quantities hold no budget lines to judge the tangle on.
    double dWork = 0.0;
    // The batches the parallel run deals them in, as it makes them at their smallest.
    double dBatches = 0.0;
    size_t iInBatch = 0;
    size_t iBatchWork = 0;
    for (const auto& [userId, record] : table.f_users()) {
        const auto n = static_cast<double>(record.f_count());
        // A tangled user's E takes about one cycle test per halving of its n^2 costs.
        const std::vector<Selection>* pLines = record.f_lines();
        const double dTangle = pLines && n > 1 && f_is_tangled(*pLines) ? 1.0 + std::log2(n * n) : 1.0;
        dWork += n * n * dTangle * dFactor + kPerUser;
        dBatches += iInBatch == 0 ? 1.0 : 0.0;
        ++iInBatch;
        iBatchWork += record.f_count() * record.f_count() + 1;
        if (iInBatch >= kBatchUsersLeast || iBatchWork >= kBatchWork) {
            iInBatch = 0;
            iBatchWork = 0;
        }
        if (dWork >= dCores * kPerThread && dBatches >= 2.0 * dCores) {
            break; // every core is worth it already
        }
    }
    // Two batches a thread at least: with fewer, the calling thread, which also reports the
    // users in order, may sit on a later batch while the one the report waits for is done.
    return static_cast<unsigned>(std::clamp(std::min(dWork / kPerThread, dBatches / 2.0), 1.0, dCores));
}

unsigned f_run_threads(unsigned iAsked, const UserTable& table, const ExtraRequest& extras)
{
    const unsigned iCores = f_usable_cores();
    const unsigned iWanted = iAsked ? iAsked : f_auto_jobs(table, extras);
    const size_t iCap = std::min<size_t>(std::max<size_t>(table.f_user_count(), 1), size_t{4} * iCores);
    return static_cast<unsigned>(std::clamp<size_t>(iWanted, 1, iCap));
}

void AnalyzeRun(const UserTable& table, AnalyzerMode iMode, double dConfidence, Analyzer& analyzer, AnalyzeSink& sink,
                std::stop_token stop, const AnalyzeOptions& options)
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

void AnalyzeRun(const UserTable& table, AnalyzerMode iMode, double dConfidence, Analyzer& analyzer, AnalyzeSink& sink,
                std::stop_token stop, unsigned iJobs)
{
    AnalyzeRun(table, iMode, dConfidence, analyzer, sink, std::move(stop), AnalyzeOptions{iJobs, true});
}

} // namespace varnexa
