// Power on a subject's own budgets: random choosers on the very budgets the subject faced, how
// often they violate the axiom (Bronars' power), Selten's predictive success, and Monte-Carlo
// p-values of the subject's E, CCEI and exact V against the random sets.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "analyzer/MemoryBudget.h"
#include "analyzer/RelationKind.h"
#include "core/UserTable.h"
#include "power/ChoiceDraws.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace varnexa {

struct PowerParams
{
    std::vector<AnalyzerMode> modes{AnalyzerMode::Garp}; // one row per subject and mode, in this order
    double confidence = 0.0;
    RelationKind relation = RelationKind::Line; // how every set is tested, the subjects' own choices too
    double efficiency = 1.0;                    // e of the expenditure relation
    uint64_t draws = 1000;                      // R: random sets per subject (at least 1)
    ChooserKind kind = ChooserKind::Uniform;
    double mu = 0.0;                            // the share of choices replaced under ChooserKind::Mix
    ChooserKind replace = ChooserKind::Uniform; // where a replacing draw comes from: Uniform or Undominated
    bool exactV = false;                        // p_v: exact V of every set
    uint64_t seed = 0;
    // What the examinations under way may take together; a subject whose own would not fit is
    // refused by f_power_refusal before the run.
    MemoryBudget budget{};
};

// The bins of the random sets' E: kPowerBins of equal width over [0, 1], the last one closed.
inline constexpr size_t kPowerBins = 20;
size_t f_power_bin(double dE);

// One subject under one mode. The counts are over the R random sets, the values the subject's.
struct PowerResult
{
    std::string sUser;
    AnalyzerMode mode = AnalyzerMode::Garp;
    double dConfidence = 0.0;
    uint64_t iDraws = 0;
    bool bPass = false; // the subject's own choices pass the test
    double dE = 1.0;
    double dCcei = 1.0;
    int iV = 0;               // exact V (proven, else its lower bound), with bExactV
    uint64_t iViolating = 0;  // sets that fail the test
    uint64_t iEAsGood = 0;    // sets with E >= the subject's
    uint64_t iCceiAsGood = 0; // sets with CCEI >= the subject's
    uint64_t iVAsGood = 0;    // sets with exact V <= the subject's
    std::array<uint64_t, kPowerBins> vEBins{};

    double f_power() const;                                    // iViolating / R
    double f_power_se() const;                                 // sqrt(power (1 - power) / R)
    double f_predictive_success() const;                       // pass - (1 - power)
    static double f_p_value(uint64_t iCount, uint64_t iDraws); // (1 + count) / (1 + R)
    // The Monte-Carlo standard error of a p-value: sqrt(p (1 - p) / R).
    static double f_p_value_se(double p, uint64_t iDraws);
};

// Progress: units done of all (a unit is one stream of one subject), one call at a time, from any
// of the run's threads.
using PowerProgress = std::function<void(size_t iDone, size_t iUnits)>;

// Every subject of the table in key order, each mode of params in order: the subject's own
// examination, then R random sets dealt over kStreamsPerSubject streams (f_stream_seed), each set
// examined under every mode (the same sets for all modes). Counts are summed in stream order.
// Empty when stopped. Throws std::bad_alloc as the engine does.
std::vector<PowerResult> f_power_run(const UserTable& table, const PowerParams& params, unsigned iJobs,
                                     const std::stop_token& stop, const PowerProgress& fnProgress = {});

// "user ID: N choices need about X GB; ..." for the first subject in key order whose
// examinations (its own, and each random set like it) would not fit params.budget, under the
// mode that needs most; empty when every subject fits. Asked before f_power_run, which examines
// a subject beyond the budget only when nothing else is under way.
std::string f_power_refusal(const UserTable& table, const PowerParams& params);

} // namespace varnexa
