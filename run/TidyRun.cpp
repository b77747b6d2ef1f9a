#include "run/TidyRun.h"

namespace varnexa {

namespace {

// Keeps a run's rows in key order and counts the users it is through with.
class CollectingSink : public AnalyzeSink
{
public:
    CollectingSink(ModeRows& rowsOut, std::atomic<size_t>& iDoneCount,
                   const std::function<void(const std::string&, const std::string&)>& fnFailedUser)
        : rows(rowsOut)
        , iDone(iDoneCount)
        , fnFailed(fnFailedUser)
    {
    }

    void f_run_started() override { }
    void f_user_started(const std::string&) override { }
    void f_user_done(const UserResult& result, const std::string&) override
    {
        rows.vUsers.push_back(result.row[COL_USER]);
        rows.vMeasures.push_back(result.measures);
        iDone.fetch_add(1, std::memory_order_relaxed);
    }
    void f_run_done(const std::string&) override { }
    void f_user_failed(const std::string& userId, const std::string& sMessage) override
    {
        if (fnFailed) {
            fnFailed(userId, sMessage);
        }
        iDone.fetch_add(1, std::memory_order_relaxed);
    }

private:
    ModeRows& rows;
    std::atomic<size_t>& iDone;
    const std::function<void(const std::string&, const std::string&)>& fnFailed;
};

} // namespace

std::vector<TidyRow> f_tidy_run(const std::vector<TidySource>& vSources, const std::vector<AnalyzerMode>& vModes,
                                double dConfidence, const ModeRun& fnRun)
{
    std::vector<TidyRow> vTidy;
    for (size_t i = 0; i < vSources.size(); ++i) {
        std::vector<ModeRows> vRuns(vModes.size());
        for (size_t m = 0; m < vModes.size(); ++m) {
            if (!fnRun(i, vModes[m], vRuns[m])) {
                return {};
            }
        }
        // A user's rows stand together, one per mode; a user that a run could not examine is
        // missing from that run only.
        std::vector<size_t> vAt(vRuns.size(), 0);
        for (const auto& [userId, record] : vSources[i].pTable->f_users()) {
            for (size_t m = 0; m < vRuns.size(); ++m) {
                const ModeRows& run = vRuns[m];
                if (vAt[m] < run.vUsers.size() && run.vUsers[vAt[m]] == userId) {
                    vTidy.push_back({vSources[i].sSource, userId, std::string(f_mode_name(vModes[m])), dConfidence,
                                     run.vMeasures[vAt[m]]});
                    ++vAt[m];
                }
            }
        }
    }
    return vTidy;
}

ModeRows f_collect_mode_run(const UserTable& table, AnalyzerMode iMode, double dConfidence,
                            const AnalyzeOptions& options, std::stop_token stop, std::atomic<size_t>& iDone,
                            const std::function<void(const std::string&, const std::string&)>& fnFailed)
{
    ModeRows rows;
    CollectingSink sink(rows, iDone, fnFailed);
    Analyzer analyzer;
    AnalyzeRun(table, iMode, dConfidence, analyzer, sink, std::move(stop), options);
    return rows;
}

} // namespace varnexa
