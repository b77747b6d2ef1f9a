// Whether two treatments' choices could come from one preference: each subject's CCEI under
// either treatment against the CCEIs of mixed sets, each budget's choice taken from either
// treatment at random.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "analyzer/MemoryBudget.h"
#include "analyzer/RelationKind.h"
#include "core/UserTable.h"
#include "power/ChoiceDraws.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace varnexa {

// One subject found in both inputs: its choices on the budgets both share, paired.
struct ComparePair
{
    std::string sUser;
    std::vector<Selection> vFirst;  // in the first input's order
    std::vector<Selection> vSecond; // vSecond[i] on the same budget as vFirst[i]
};

// What the matching left out, for the messages.
struct CompareUnmatched
{
    std::vector<std::string> vOnlyFirst;  // subjects of the first input only
    std::vector<std::string> vOnlySecond; // subjects of the second input only
    // Subjects with budgets that found no partner: id, budgets left out of the first, of the second.
    struct Budgets
    {
        std::string sUser;
        std::vector<Selection> vFirst;
        std::vector<Selection> vSecond;
    };
    std::vector<Budgets> vBudgets;
};

// The subjects of both tables in key order, their budgets matched by their limits (maxHold and
// maxPass equal), in any order: each budget of the first takes the first budget of the second
// with the same limits not yet taken. A subject left with no pair is left out.
std::vector<ComparePair> f_match_subjects(const UserTable& first, const UserTable& second, CompareUnmatched& unmatched);

// What the matching left out as warnings ("warning: user 7 is only in a.txt; left out"), the
// inputs named sFirst and sSecond: the subjects of one input only, then the budgets without a
// partner, as "max hold/max pass" limits.
std::vector<std::string> f_unmatched_notes(const CompareUnmatched& unmatched, const std::string& sFirst,
                                           const std::string& sSecond);

struct CompareParams
{
    AnalyzerMode mode = AnalyzerMode::Garp;
    double dConfidence = 0.0;
    RelationKind relation = RelationKind::Line; // how every set is tested, the subjects' own choices too
    double dEfficiency = 1.0;                   // e of the expenditure relation
    uint64_t iDraws = 1000;                     // R mixed sets per subject
    double dMu = 0.0;                           // the share of mixed choices replaced by a random one
    ChooserKind replace = ChooserKind::Uniform; // where a replacing draw comes from: Uniform or Undominated
    double dEpsilon = 0.0001;
    uint64_t iSeed = 0;
    // What the examinations under way may take together; a subject whose own would not fit is
    // refused by f_compare_refusal before the run.
    MemoryBudget budget{};
};

struct CompareResult
{
    std::string sUser;
    double t1 = 1.0; // CCEI of the first treatment
    double t2 = 1.0;
    uint64_t iDraws = 0;
    uint64_t iBelowMin = 0; // mixed sets with CCEI <= min(t1, t2) - epsilon
    uint64_t iBelowMax = 0; // mixed sets with CCEI <= max(t1, t2) - epsilon
    double p_min = 1.0;
    double p_max = 1.0;
    double p = 1.0;
};

// The p-values from the counts: F(x) = share of mixed CCEIs <= x; p_min = (1 - F(min - eps))^2,
// p_max = 1 - F(max - eps)^2, p = min(1, 2 min(p_min, p_max)).
void f_compare_p_values(CompareResult& result);

// Each pair's t1, t2 and R mixed sets dealt over kStreamsPerSubject streams (f_stream_seed of the
// pair's id). A mixed choice takes one output: its top bit picks the treatment (0 the first);
// with mu above 0 two more: the first replaces it by a uniform bundle when f_map_unit(r) < mu,
// the second is that bundle. Empty when stopped.
std::vector<CompareResult> f_compare_run(const std::vector<ComparePair>& vPairs, const CompareParams& params,
                                         unsigned iJobs, const std::stop_token& stop,
                                         const std::function<void(size_t iDone, size_t iUnits)>& fnProgress = {});

// "user ID: N choices need about X GB; ..." for the first pair whose examinations (either
// treatment's, and the mixed sets) would not fit params.budget; empty when every pair fits.
// Asked before f_compare_run.
std::string f_compare_refusal(const std::vector<ComparePair>& vPairs, const CompareParams& params);

} // namespace varnexa
