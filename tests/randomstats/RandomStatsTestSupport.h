// Fakes shared by the random-statistics tests: a sink that records what it is told and a clock
// that the test moves.
#pragma once

#include "randomstats/RandomStatsRun.h"

#include <atomic>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace varnexa::testing {

class RecordingSink : public RandomStatsSink
{
public:
    explicit RecordingSink(const RandomStatsReport& runReport)
        : report(runReport)
    {
    }

    void f_round_done() override
    {
        vEvents.push_back("round");
        vTexts.push_back(report.f_copy());
        if (fnOnRound) {
            fnOnRound(vTexts.size());
        }
    }
    void f_run_ended() override { vEvents.push_back("ended"); }
    void f_math_error(const std::string& sText) override { vEvents.push_back("error: " + sText); }

    const RandomStatsReport& report;
    std::vector<std::string> vEvents;
    std::vector<RandomStatsTexts> vTexts; // the report as copied at each round's notification
    std::function<void(size_t)> fnOnRound;
};

// Starts at iStart and moves by iStep at every reading.
class SteppingClock : public RandomStatsClock
{
public:
    SteppingClock(int64_t iStartValue, int64_t iStepValue)
        : iNow(iStartValue)
        , iStep(iStepValue)
    {
    }
    int64_t f_now_seconds() const override { return iNow.fetch_add(iStep); }

private:
    mutable std::atomic<int64_t> iNow;
    int64_t iStep;
};

// One run: its report, the sink that was told of it, and how it ended.
struct RunRecord
{
    RandomStatsReport report;
    RecordingSink sink{report};
    RandomStatsOutcome outcome;
};

inline void f_run(RunRecord& run, const RandomStatsParams& params, unsigned iJobs = 1,
                  const RandomStatsClock* pClock = nullptr)
{
    run.outcome = RandomStatsRun(params, run.report, run.sink, std::stop_token(), iJobs, pClock);
}

inline RandomStatsParams f_params(unsigned iSelections, unsigned iLastRounds, double dEDelta, uint64_t iSeed = 1)
{
    RandomStatsParams params;
    params.selections = iSelections;
    params.lastRounds = iLastRounds;
    params.eDelta = dEDelta;
    params.seed = iSeed;
    return params;
}

// The texts without the elapsed time, which depends on the clock.
inline RandomStatsTexts f_without_elapsed(RandomStatsTexts texts)
{
    texts.elapsed.clear();
    return texts;
}

// The elapsed time depends on the clock: every "hh:mm:ss" (two or more digits of hours) is
// masked. A hand-written scan: <regex> draws false warnings from GCC 12 in sanitizer builds.
inline std::string f_mask_elapsed(const std::string& s)
{
    const auto f_digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    std::string sOut;
    size_t i = 0;
    while (i < s.size()) {
        size_t h = i;
        while (f_digit(h)) {
            ++h;
        }
        if (h - i >= 2 && s[h] == ':' && f_digit(h + 1) && f_digit(h + 2) && s[h + 3] == ':' && f_digit(h + 4)
            && f_digit(h + 5)) {
            sOut += "hh:mm:ss";
            i = h + 6;
        } else if (h > i) {
            sOut.append(s, i, h - i);
            i = h;
        } else {
            sOut += s[i++];
        }
    }
    return sOut;
}

} // namespace varnexa::testing
