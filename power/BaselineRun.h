// The study's random-chooser baseline: random data sets whose budgets are drawn from the study's
// own budgets, each choice uniform on its line, and the distribution of their E and CCEI.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "analyzer/MemoryBudget.h"
#include "analyzer/RelationKind.h"
#include "core/Selection.h"
#include "core/UserTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace varnexa {

struct BaselineParams
{
    AnalyzerMode mode = AnalyzerMode::Garp;
    double dConfidence = 0.0;
    RelationKind relation = RelationKind::Line; // how every set is tested, the subjects' own choices too
    double dEfficiency = 1.0;                   // e of the expenditure relation
    uint64_t iSets = 1000;                      // R
    size_t iBudgetsPerSet = 50;                 // T
    uint64_t iSeed = 0;
    // What the sets examined at once may take together; sets that would not fit alone are
    // refused by f_baseline_refusal before the run.
    MemoryBudget budget{};
};

// The histogram of the baseline: kBaselineBins bins of equal width over [0, 1], the last closed.
inline constexpr size_t kBaselineBins = 20;

// One measure's distribution over the sets.
struct BaselineMeasure
{
    uint64_t iSets = 0;
    double dSum = 0.0;
    double dSumSquares = 0.0;
    uint64_t iAbove = 0; // sets above 0.9
    std::array<uint64_t, kBaselineBins> vBins{};

    double f_mean() const;
    double f_sd() const; // the sample standard deviation (n - 1)
    double f_se() const; // sd / sqrt(n): the standard error of the mean
    double f_share_above() const;
    void f_add(double d);
    void f_add(const BaselineMeasure& other);
};

struct BaselineResult
{
    BaselineMeasure e;
    BaselineMeasure ccei;
};

// The study's budgets the sets draw from: every subject's of every table, each table's users in
// key order, the tables in order.
struct BaselineBudgets
{
    std::vector<Selection> vBudgets;
    size_t iPerSubject = 0; // the last subject's number of budgets
    bool bEqual = true;     // every subject faces as many budgets
};
BaselineBudgets f_baseline_budgets(const std::vector<const UserTable*>& vTables);

// The budgets of each set: the one asked for, else each subject's number when all face as many;
// the problem ("no budgets in the input", or "budgets_per_set: needed, since the subjects face
// different numbers of budgets" with sOption naming the option), or empty with iBudgetsPerSet set.
std::string f_budgets_per_set(const BaselineBudgets& budgets, std::optional<size_t> asked, const std::string& sOption,
                              size_t& iBudgetsPerSet);

// The sets are dealt over kBaselineStreams streams (set i to stream i mod K), stream k seeded by
// f_stream_seed(seed, "", k). A set takes, per budget, one output for the budget (uniform over
// vBudgets by f_map_range) and one for the choice (f_bundle_on_line on the whole line). The
// streams' sums are added in stream order. vBudgets must not be empty. Empty when stopped.
inline constexpr uint64_t kBaselineStreams = 256;
BaselineResult f_baseline_run(const std::vector<Selection>& vBudgets, const BaselineParams& params, unsigned iJobs,
                              const std::stop_token& stop,
                              const std::function<void(size_t iDone, size_t iUnits)>& fnProgress = {});

// "each set: T choices need about X GB; ..." when one set's examination would not fit
// params.budget; empty when it fits. Asked before f_baseline_run.
std::string f_baseline_refusal(const BaselineParams& params);

} // namespace varnexa
