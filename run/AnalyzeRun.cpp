#include "run/AnalyzeRun.h"

#include "core/NumberText.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace varnexa {

UserMeasures f_examine_measures(Analyzer& analyzer, const std::vector<Selection>& vSel, AnalyzerMode iMode,
                                double dConfidence, std::string* pDetails)
{
    analyzer.f_analyze(vSel, iMode, dConfidence, true, true);
    UserMeasures measures;
    measures.iDataSize = static_cast<long long>(vSel.size());
    if (pDetails) {
        *pDetails = analyzer.f_get_details();
    }
    measures.iViolations = analyzer.iViolations;
    measures.dE = analyzer.dE;
    measures.dEV = analyzer.graph.dEV;
    measures.iEstimatedV = analyzer.f_get_estimated_v();
    return measures;
}

UserResult f_examine_user(Analyzer& analyzer, const std::string& userId, const std::vector<Selection>& vSel,
                          AnalyzerMode iMode, double dConfidence)
{
    UserResult result;
    result.measures = f_examine_measures(analyzer, vSel, iMode, dConfidence, &result.sDetails);
    result.row = f_result_row(userId, result.measures);
    return result;
}

namespace {

std::string f_analyzed_text(size_t k, size_t n)
{
    return "Analyzed " + f_format_int(static_cast<long long>(k)) + " from " + f_format_int(static_cast<long long>(n));
}

void f_run_serial(const UserTable& table, AnalyzerMode iMode, double dConfidence, Analyzer& analyzer,
                  AnalyzeSink& sink, const std::stop_token& stop)
{
    const size_t n = table.f_user_count();
    size_t k = 0;
    for (const auto& [userId, vSel] : table.f_users()) {
        if (stop.stop_requested()) {
            return;
        }
        sink.f_user_started("Now Analyzing " + userId);
        const UserResult result = f_examine_user(analyzer, userId, vSel, iMode, dConfidence);
        ++k;
        sink.f_user_done(result, f_analyzed_text(k, n));
    }
    sink.f_run_done("Analysis done");
}

void f_run_parallel(const UserTable& table, AnalyzerMode iMode, double dConfidence, AnalyzeSink& sink,
                    const std::stop_token& stop, unsigned iJobs)
{
    using Entry = const UserTable::Map::value_type*;
    std::vector<Entry> vUsers;
    vUsers.reserve(table.f_user_count());
    for (const auto& entry : table.f_users()) {
        vUsers.push_back(&entry);
    }
    const size_t n = vUsers.size();

    std::mutex mutex; // guards vResults
    std::condition_variable_any ready;
    std::vector<std::optional<UserResult>> vResults(n);
    std::atomic<size_t> next{0};
    std::atomic<bool> bAbandon{false};

    auto f_work = [&] {
        Analyzer analyzer;
        for (size_t i = next++; i < n && !stop.stop_requested() && !bAbandon; i = next++) {
            UserResult result = f_examine_user(analyzer, vUsers[i]->first, vUsers[i]->second, iMode, dConfidence);
            {
                std::lock_guard lock(mutex);
                vResults[i] = std::move(result);
            }
            ready.notify_all();
        }
    };
    std::vector<std::jthread> vWorkers;
    for (unsigned t = 0; t < iJobs; ++t) {
        vWorkers.emplace_back(f_work);
    }

    bool bStopped = false;
    for (size_t k = 0; k < n; ++k) {
        if (stop.stop_requested()) {
            bStopped = true;
            break;
        }
        sink.f_user_started("Now Analyzing " + vUsers[k]->first);
        std::unique_lock lock(mutex);
        ready.wait(lock, stop, [&] { return vResults[k].has_value(); });
        if (!vResults[k]) {
            bStopped = true;
            break;
        }
        UserResult result = std::move(*vResults[k]);
        vResults[k].reset();
        lock.unlock();
        sink.f_user_done(result, f_analyzed_text(k + 1, n));
    }
    bAbandon = true;
    vWorkers.clear(); // joins
    if (!bStopped) {
        sink.f_run_done("Analysis done");
    }
}

} // namespace

void AnalyzeRun(const UserTable& table, AnalyzerMode iMode, double dConfidence, Analyzer& analyzer,
                AnalyzeSink& sink, std::stop_token stop, unsigned iJobs)
{
    sink.f_run_started();
    if (iJobs <= 1 || table.f_user_count() <= 1) {
        f_run_serial(table, iMode, dConfidence, analyzer, sink, stop);
    } else {
        f_run_parallel(table, iMode, dConfidence, sink, stop, iJobs);
    }
}

} // namespace varnexa
