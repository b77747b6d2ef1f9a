// A study's tidy table: every source's table run under every mode asked, and the rows interleaved
// as `--format tidy` writes them, for every front end (the tool, the Python and R packages).
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "core/ResultsFile.h"
#include "core/UserMeasures.h"
#include "core/UserTable.h"
#include "run/AnalyzeRun.h"

#include <atomic>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace varnexa {

// One mode's run of one table: the users done in key order with their measures (a user the run
// could not examine is missing).
struct ModeRows
{
    std::vector<std::string> vUsers;
    std::vector<UserMeasures> vMeasures;
};

// One source of a study: its name (the tidy table's source column; empty without one) and table.
struct TidySource
{
    std::string sSource;
    const UserTable* pTable = nullptr;
};

// Fills rows with the run of source iSource under iMode; false stops the study (a stop request, a
// folder not made), with nothing more run.
using ModeRun = std::function<bool(size_t iSource, AnalyzerMode iMode, ModeRows& rows)>;

// Runs every source under every mode in order and gives the tidy rows: by source, each user in
// key order with one row per mode in the modes' order. Empty when fnRun stopped the study.
std::vector<TidyRow> f_tidy_run(const std::vector<TidySource>& vSources, const std::vector<AnalyzerMode>& vModes,
                                double dConfidence, const ModeRun& fnRun);

// The packages' run of one table under one mode: AnalyzeRun on options' threads, without details;
// each user done or refused counted in iDone, each refused one handed to fnFailed(id, message).
ModeRows f_collect_mode_run(const UserTable& table, AnalyzerMode iMode, double dConfidence,
                            const AnalyzeOptions& options, std::stop_token stop, std::atomic<size_t>& iDone,
                            const std::function<void(const std::string&, const std::string&)>& fnFailed);

} // namespace varnexa
