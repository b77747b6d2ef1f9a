// The random-statistics run: rounds of one simulated user each, examined by the Analyzer, with
// running averages and histograms of E and E+V, until the running average of E settles.
#pragma once

#include "analyzer/Analyzer.h"

#include <cfloat>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace varnexa {

// The allowed ranges of the parameters, as the dialog's read checks enforce them.
inline constexpr unsigned SELECTIONS_MIN = 1;
inline constexpr unsigned SELECTIONS_MAX = 1000000;
inline constexpr unsigned LAST_ROUNDS_MIN = 1;
inline constexpr unsigned LAST_ROUNDS_MAX = 100000000;
inline constexpr unsigned RESOLUTION_MIN = 1;
inline constexpr unsigned RESOLUTION_MAX = 100000;
inline constexpr double E_DELTA_MIN = 0.0;
inline constexpr double E_DELTA_MAX = 1.0;
inline constexpr double RHO_MIN = 0.0;
inline constexpr double RHO_MAX = DBL_MAX;
inline constexpr double ALPHA_MIN = 0.0;
inline constexpr double ALPHA_MAX = 1.0;

// The parameters of one run, copied when it starts.
struct RandomStatsParams
{
    unsigned selections = 50; // N, selections per simulated user
    unsigned lastRounds = 10; // L, span of the end condition
    double eDelta = 0.05;     // tolerance of the end condition
    unsigned resolution = 20; // R, histogram bins
    AnalyzerMode mode = AnalyzerMode::Sarp;
    double confidence = 0.0; // handed to Analyzer::f_examine unchanged
    double rho = 0.5;
    double lambda = 0.5;
    double alpha = 0.5;
    bool calcEV = false;
    uint64_t seed = 0;   // the dialog passes the current time in whole seconds
    uint64_t rounds = 0; // 0: until the end condition; K: exactly K rounds, the end condition ignored
};

// The dialog's own checks made after the read checks: "Alpha range must be (0,1)" when alpha is
// not strictly between 0 and 1, then "Rho must be greater than 0"; empty when both pass.
std::string f_check_params(const RandomStatsParams& params);

// The texts a run publishes.
struct RandomStatsTexts
{
    std::string averageE;
    std::string averageEV; // written only with calcEV
    std::string histogramE;
    std::string histogramEV; // written only with calcEV
    std::string elapsed;
    // For the window, beside the texts the tool prints: the line of the rounds whose value is
    // exactly 1 (ValueHistogram::f_ones_text) and the share of rounds that pass ("%g").
    std::string onesE;
    std::string onesEV; // written only with calcEV
    std::string passShare;

    friend bool operator==(const RandomStatsTexts&, const RandomStatsTexts&) = default;
};

// The texts shared by the run (writing once per round) and the window (reading on a
// notification). Every access goes through the one lock.
class RandomStatsReport
{
public:
    // All texts at once, as of one complete round.
    RandomStatsTexts f_copy() const;

    // Empties the averages and the histograms before a new run; the elapsed time stays.
    void f_clear_results();

    // Applies fnWrite to the texts under the lock.
    template <class Fn> void f_update(Fn&& fnWrite)
    {
        std::lock_guard lock(mutex);
        fnWrite(texts);
    }

private:
    mutable std::mutex mutex; // guards texts
    RandomStatsTexts texts;
};

// Receives a run's notifications, on the run's thread: f_round_done after each round once the
// report holds its texts; f_run_ended once, at the end condition, after the last round of
// RandomStatsParams::rounds, or at a MathError; then, only for a MathError, f_math_error with its
// text. A round out of memory ends the run as a MathError does, with the text "Out of memory.".
// After a stop request none of them is called again.
class RandomStatsSink
{
public:
    virtual ~RandomStatsSink() = default;
    virtual void f_round_done() = 0;
    virtual void f_run_ended() = 0;
    virtual void f_math_error(const std::string& sText) = 0;
};

// Whole seconds of a monotonic clock, for the elapsed time; tests put in their own.
class RandomStatsClock
{
public:
    virtual ~RandomStatsClock() = default;
    virtual int64_t f_now_seconds() const = 0;
};

// std::chrono::steady_clock in whole seconds.
class SteadyStatsClock : public RandomStatsClock
{
public:
    int64_t f_now_seconds() const override;
};

// How a run ended.
struct RandomStatsOutcome
{
    uint64_t iRounds = 0;      // complete rounds applied to the report
    bool bStopped = false;     // ended by the stop request
    std::string sMathError;    // the MathError's text, empty otherwise
    bool bOutOfMemory = false; // the run ended because a round did not fit in memory ("Out of memory.")
    double dAverageE = 0.0;    // after the last complete round
    double dAverageEV = 0.0;   // with calcEV
    uint64_t iPassCount = 0;   // simulated users whose E is 1
    std::vector<uint64_t> vHistogramE;
    std::vector<uint64_t> vHistogramEV; // R zeros without calcEV
    std::vector<double> vAverages;      // the average of E after each round, in round order
};

// Runs the rounds on the calling thread (the window starts it on a thread of its own and hands
// over that thread's stop token) until the end condition (or params.rounds), a MathError
// or a stop request (checked before every round). The generator is seeded with params.seed, so a
// seed gives the same run everywhere. With iJobs above 1 the rounds' draws are still taken in one
// sequence, the simulated users and their analyses are evaluated ahead on iJobs worker threads,
// and everything is applied in round order: report, notifications and outcome equal those of
// iJobs = 1 (rounds evaluated beyond the last one are discarded). The threads are capped at four
// per usable core and at params.rounds, and the rounds in flight by the memory of their draws.
// pClock null: steady clock.
RandomStatsOutcome RandomStatsRun(const RandomStatsParams& params, RandomStatsReport& report, RandomStatsSink& sink,
                                  std::stop_token stop, unsigned iJobs = 1, const RandomStatsClock* pClock = nullptr);

} // namespace varnexa
