// The run over all users: every user of the table examined in key order, one results row each,
// reported to a sink that the desktop window and the command-line tool both implement.
#pragma once

#include "analyzer/Analyzer.h"
#include "core/ResultsFile.h"
#include "core/UserMeasures.h"
#include "core/UserTable.h"

#include <stop_token>
#include <string>

namespace varnexa {

struct UserResult
{
    UserMeasures measures;
    ResultRow row; // the texts of measures
    std::string sDetails;
};

// One user examined in the order the results need: f_analyze with E and E+V on, the details
// (into *pDetails, when given), then the estimate of V (which reuses the test's components).
UserMeasures f_examine_measures(Analyzer& analyzer, const std::vector<Selection>& vSel, AnalyzerMode iMode,
                                double dConfidence, std::string* pDetails);

// f_examine_measures with the details and the row texts.
UserResult f_examine_user(Analyzer& analyzer, const std::string& userId, const std::vector<Selection>& vSel,
                          AnalyzerMode iMode, double dConfidence);

// Receives the run's progress in this order: f_run_started once; per user f_user_started then
// f_user_done; f_run_done once at the end. After a stop request no further call is made, and
// f_run_done is not called. All calls come from the thread that runs AnalyzeRun.
class AnalyzeSink
{
public:
    virtual ~AnalyzeSink() = default;
    virtual void f_run_started() = 0;                                   // details and results emptied
    virtual void f_user_started(const std::string& sNowAnalyzing) = 0; // "Now Analyzing %s"
    virtual void f_user_done(const UserResult& result, const std::string& sAnalyzed) = 0; // "Analyzed %d from %d"
    virtual void f_run_done(const std::string& sDone) = 0;                                  // "Analysis done"
};

// Examines every user of the table in key order. With iJobs above 1 the users are examined on
// that many threads, each with its own Analyzer, and still reported in key order with the same
// texts; analyzer is then left untouched. The stop request is checked between users.
void AnalyzeRun(const UserTable& table, AnalyzerMode iMode, double dConfidence, Analyzer& analyzer,
                AnalyzeSink& sink, std::stop_token stop, unsigned iJobs = 1);

} // namespace varnexa
