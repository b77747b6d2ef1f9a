// One random-statistics run from its options as texts, for every front end (the tool's
// random-stats, the Python package): the dialog's reading rules and messages, the run, and its
// final report as text or JSON.
#pragma once

#include "core/FieldText.h"
#include "randomstats/RandomStatsRun.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace varnexa {

// The options as given. The numeric fields of the dialog are kept as their texts and read the
// way the dialog reads its edit fields, with its limits and its messages; their defaults are the
// run's own, written as the dialog shows them.
struct RandomStatsOptions
{
    AnalyzerMode mode = RandomStatsParams{}.mode;
    std::string sConfidence = f_decimal_field_text(RandomStatsParams{}.confidence);
    std::string sSelections = f_unsigned_field_text(RandomStatsParams{}.selections);
    std::string sLastRounds = f_unsigned_field_text(RandomStatsParams{}.lastRounds);
    std::string sEDelta = f_decimal_field_text(RandomStatsParams{}.eDelta);
    std::string sResolution = f_unsigned_field_text(RandomStatsParams{}.resolution);
    std::string sRho = f_decimal_field_text(RandomStatsParams{}.rho);
    std::string sLambda = f_decimal_field_text(RandomStatsParams{}.lambda);
    std::string sAlpha = f_decimal_field_text(RandomStatsParams{}.alpha);
    bool bCalcEV = RandomStatsParams{}.calcEV;
    std::optional<uint64_t> seed;   // default: the current time in whole seconds
    std::optional<uint64_t> rounds; // exactly this many rounds, whatever the end condition says
    unsigned iJobs = 0;             // threads; 0: the number of cores
    std::string sHistogramCsv;      // "lower,upper,count_e,count_ev" per bin
    bool bJson = false;
};

enum class RandomStatsStatus {
    Done,
    BadOption,        // a field that does not read, or that the run refuses
    OutputFailed,     // the histogram file not written
    OutOfMemory,      // a round that did not fit in memory ("Out of memory.")
    ComputationFailed // a math error in a round
};

struct RandomStatsCallOutcome
{
    RandomStatsStatus status = RandomStatsStatus::Done;
    std::string sReport;                // the final report, empty when an option was refused
    std::vector<std::string> vMessages; // what went wrong, one line each, naming the option ("--rho: ...")
};

// Called now and then while the run goes on (a few times a second at most): the rounds done and
// the report's texts so far.
using RandomStatsProgress = std::function<void(uint64_t iRounds, const RandomStatsTexts& texts)>;

// Checks the options as the dialog does, runs until the end condition (or exactly rounds rounds)
// and gives the final report: the seed, the number of rounds, the averages, the elapsed time, the
// share of users whose E is 1 and the histogram texts; with bJson one JSON object instead. The
// histogram file is written when named. A stop request ends the run early (a library caller's
// interrupt); the report is then of the rounds done.
RandomStatsCallOutcome f_call_random_stats(const RandomStatsOptions& options,
                                           const RandomStatsProgress& fnProgress = {}, std::stop_token stop = {});

} // namespace varnexa
