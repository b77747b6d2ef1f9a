// The run over all users: every user of the table examined in key order, one results row each,
// reported to a sink that the desktop window and the command-line tool both implement.
#pragma once

#include "analyzer/Analyzer.h"
#include "analyzer/MemoryBudget.h"
#include "core/ResultsFile.h"
#include "core/UserMeasures.h"
#include "core/UserTable.h"

#include <stop_token>
#include <string>
#include <string_view>

namespace varnexa {

struct UserResult
{
    UserMeasures measures;
    ResultRow row; // the texts of measures
    std::string sDetails;
    bool bStopped = false; // the stop request came during the examination: the rest means nothing
    // The details went to their file from the thread that made them (AnalyzeOptions::pWriter);
    // sDetails is then empty, and sDetailsFailure the save's message when it failed.
    bool bDetailsWritten = false;
    std::string sDetailsFailure;
};

// Saves a user's details text at once, from whichever thread of the run made it: a large text
// then goes to its file instead of waiting in memory for its turn.
class DetailsWriter
{
public:
    virtual ~DetailsWriter() = default;
    // The message of a failed save; empty when saved.
    virtual std::string f_write_now(const std::string& userId, std::string_view sText) = 0;
};

// What a study asks of each user beyond the results row: the extra measures (their values in
// UserMeasures, their lines in the details), the work exact V may take, and the relation every
// number is taken on (AnalysisRequest::relation and dEfficiency).
struct ExtraRequest
{
    ExtraMeasures measures{};
    ExactVBudget exactVBudget{};
    RelationKind relation = RelationKind::Line;
    double dEfficiency = 1.0;
    double dDegree = 1.0;    // of Varian's indices and the minimum cost index
    bool bSymmetric = false; // those measures on the symmetric extension
    bool bPerChoice = false; // UserMeasures::perChoice made (run/PerChoiceTable.h)
};

// The refusal of a request whose measures its relation does not define: the measures beyond
// "all"'s four, the symmetric versions, and the per-choice table (it reads Varian's index) need
// the expenditure relation. sWhere is what was asked ("per-choice", "measures varian",
// "symmetric"), sWhy the reason; both empty when the request keeps the rule. Every front end asks this one rule and
// words it with its own spelling of the options.
struct ExtrasRefusal
{
    std::string sWhere;
    std::string sWhy;
};
ExtrasRefusal f_extras_refusal(const ExtraRequest& extras);

// What keeps the symmetric versions from being computed, after "symmetric: ": a measure asked
// that has none ("v has no symmetric version; ask for ..."), or no measure at all ("needs " +
// sMeasures + " (...)", sMeasures the front end's name of its measures option); empty when none.
std::string f_symmetric_problem(const ExtraMeasures& measures, std::string_view sMeasures);

// The columns the tidy table and the workbook add for a request: its measures, and symmetric
// when the symmetric versions were asked.
ExtraMeasures f_tidy_extras(const ExtraRequest& extras);

// Why data of iGoods goods has no symmetric extension, after its name ("has 5 goods, at most 4
// can be permuted ..."); empty when it has one.
std::string f_symmetric_goods_problem(size_t iGoods);

// One user examined for the results row (E, E+V and the estimate of V) and the extra measures
// asked, with the details when bDetails.
UserResult f_examine_user(Analyzer& analyzer, const std::string& userId, const std::vector<Selection>& vSel,
                          AnalyzerMode iMode, double dConfidence, bool bDetails = true, std::stop_token stop = {},
                          const ExtraRequest& extras = {});

// The same for a user's record of either form, examined on the form it holds.
UserResult f_examine_record(Analyzer& analyzer, const std::string& userId, const UserRecord& record, AnalyzerMode iMode,
                            double dConfidence, bool bDetails = true, std::stop_token stop = {},
                            const ExtraRequest& extras = {});

struct AnalyzeOptions
{
    unsigned iJobs = 1;
    bool bDetails = true;      // whether UserResult::sDetails is made (it costs time for tangled users)
    bool bLastDetails = false; // the last user's (in key order) made all the same, for a window that shows them
    // With pWriter, a details text of iDirectBytes or more (its bound, known before it is made)
    // is written by the thread that makes it, and such texts take at most iHeldBytes at once (one
    // text alone may take more): a few huge users on many threads stay within that bound.
    DetailsWriter* pWriter = nullptr;
    size_t iDirectBytes = size_t{1} << 20;
    size_t iHeldBytes = size_t{256} << 20;
    // A user whose examination may need more is refused (f_user_failed) before anything is
    // allocated for it. The budget holds for the whole run: on several threads a user waits until
    // the users under way leave room for it.
    MemoryBudget budget{};
    ExtraRequest extras{};
};

// Receives the run's progress in this order: f_run_started once; per user f_user_started then
// f_user_done; f_run_done once at the end. After a stop request no further call is made, and
// f_run_done is not called. All calls come from the thread that runs AnalyzeRun.
class AnalyzeSink
{
public:
    virtual ~AnalyzeSink() = default;
    virtual void f_run_started() = 0;                                                     // details and results emptied
    virtual void f_user_started(const std::string& sNowAnalyzing) = 0;                    // "Now Analyzing %s"
    virtual void f_user_done(const UserResult& result, const std::string& sAnalyzed) = 0; // "Analyzed %d from %d"
    virtual void f_run_done(const std::string& sDone) = 0;                                // "Analysis done"
    // A user that could not be examined (beyond the memory budget, or no memory for it), in place
    // of its f_user_done; the run goes on with the others.
    virtual void f_user_failed(const std::string& userId, const std::string& sMessage)
    {
        static_cast<void>(userId);
        static_cast<void>(sMessage);
    }
};

// The threads a run of this table pays for, at most the cores: a user's relation grows with the
// square of its choices, a tangled user's (two of its first 64 choices each strictly below the
// other's line) about log2(n^2) + 1 times more, each measure asked beyond E adds as much again
// (exact V four times), and every user has a fixed cost besides; a thread is worth starting only
// for a share of work well above its own cost, so a study of a few hundred consistent users runs
// on one. Never more than half the batches the run deals the users in (16 users each, fewer when
// their choices squared reach 2^21). Users are weighed in key order until every core is paid for.
unsigned f_auto_jobs(const UserTable& table, const ExtraRequest& extras = {});

// Threads for a run of iAsked (0: as many as the study's work pays for, f_auto_jobs): never more
// than there are users, nor more than a few per core, since a huge count would only exhaust the
// system's threads.
unsigned f_run_threads(unsigned iAsked, const UserTable& table, const ExtraRequest& extras = {});

// Examines every user of the table in key order. With iJobs above 1 the users are handed in
// batches to that many threads (the calling one among them), each with its own Analyzer, and
// still reported in key order with the same texts as they come in; analyzer is then left
// untouched. The stop request is checked between users and between the steps of one user; a user
// cut short is not reported.
void AnalyzeRun(const UserTable& table, AnalyzerMode iMode, double dConfidence, Analyzer& analyzer, AnalyzeSink& sink,
                std::stop_token stop, const AnalyzeOptions& options);

// The run with details, on iJobs threads.
void AnalyzeRun(const UserTable& table, AnalyzerMode iMode, double dConfidence, Analyzer& analyzer, AnalyzeSink& sink,
                std::stop_token stop, unsigned iJobs = 1);

} // namespace varnexa
