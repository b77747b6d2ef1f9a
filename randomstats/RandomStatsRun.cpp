#include "randomstats/RandomStatsRun.h"

#include "randomstats/RandomChooser.h"
#include "randomstats/ValueHistogram.h"

#include "core/NumberText.h"
#include "core/OrderedQueue.h"
#include "core/UsableCores.h"
#include "core/WorkerGroup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <optional>

namespace varnexa {

std::string f_check_params(const RandomStatsParams& params)
{
    if (!(params.alpha > 0.0 && params.alpha < 1.0)) {
        return "Alpha range must be (0,1)";
    }
    if (!(params.rho > 0.0)) {
        return "Rho must be greater than 0";
    }
    return {};
}

RandomStatsTexts RandomStatsReport::f_copy() const
{
    std::lock_guard lock(mutex);
    return texts;
}

void RandomStatsReport::f_clear_results()
{
    std::lock_guard lock(mutex);
    texts.averageE.clear();
    texts.averageEV.clear();
    texts.histogramE.clear();
    texts.histogramEV.clear();
    texts.onesE.clear();
    texts.onesEV.clear();
    texts.passShare.clear();
}

int64_t SteadyStatsClock::f_now_seconds() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

const char* const kOutOfMemory = "Out of memory.";

// What one round's evaluation gives: E and E+V, or the MathError's text ("Out of memory." when
// the round's user did not fit in memory).
struct RoundResult
{
    double dE = 0.0;
    double dEV = 0.0;
    std::string sMathError;
    bool bOutOfMemory = false;
    bool bStopped = false; // the stop request cut the analysis short: the round means nothing
};

// The simulated user of one round's draws, examined as the round prescribes. Reusing chooser
// and analyzer between rounds keeps their scratch; results are those of fresh objects.
RoundResult f_evaluate_round(const RandomStatsParams& params, const std::vector<SelectionDraws>& vDraws,
                             RandomChooser& chooser, Analyzer& analyzer, std::vector<Selection>& vUser,
                             const std::stop_token& stop)
{
    RoundResult result;
    vUser.clear();
    try {
        vUser.reserve(vDraws.size());
        for (const SelectionDraws& draws : vDraws) {
            vUser.emplace_back();
            chooser.f_fill_selection(draws, vUser.back());
        }
        const Measures measures = params.calcEV ? Measures{Measure::E, Measure::EV} : Measures{Measure::E};
        // The run's stop token: a round of many selections stops as soon as asked, not at its end.
        const AnalysisResult examined = analyzer.f_examine(vUser, {params.mode, params.confidence, measures}, stop);
        result.bStopped = examined.bStopped;
        result.dE = examined.measures.dE;
        result.dEV = examined.measures.dEV;
    } catch (const MathError& error) {
        result.sMathError = error.what();
        return result;
    } catch (const std::bad_alloc&) {
        result.sMathError = kOutOfMemory;
        result.bOutOfMemory = true;
        return result;
    }
    return result;
}

void f_take_draws(RandomGenerator& generator, unsigned iN, std::vector<SelectionDraws>& vDraws)
{
    vDraws.resize(iN);
    for (SelectionDraws& draws : vDraws) {
        draws = RandomChooser::f_draw_selection(generator);
    }
}

// The run's state and the work of one round once its E and E+V are known, in round order.
class RoundApplier
{
public:
    RoundApplier(const RandomStatsParams& runParams, RandomStatsReport& runReport, const RandomStatsClock& runClock)
        : params(runParams)
        , report(runReport)
        , clock(runClock)
        , histE(runParams.resolution)
        , histEV(runParams.resolution)
    {
        vAverages.reserve(1000);
        iStartTime = clock.f_now_seconds();
    }

    // Applies round iRounds + 1; true when the run is done after it.
    bool f_apply(double e, double ev)
    {
        ++iRounds;
        const uint64_t n = iRounds;
        dSumE += e;
        histE.f_count(e);
        if (e == 1.0) {
            ++iPassCount;
        }
        const double inv = 1.0 / static_cast<double>(n);
        const double avg = inv * dSumE;
        vAverages.push_back(avg);
        dAverageE = avg;
        bool bDone = false;
        if (params.rounds > 0) {
            bDone = n >= params.rounds;
        } else if (vAverages.size() > params.lastRounds) {
            bDone = std::fabs(vAverages[n - params.lastRounds] - avg) <= params.eDelta;
        }
        RandomStatsTexts fresh;
        fresh.averageE = f_average_text(avg);
        if (params.calcEV) {
            dSumEV += ev;
            histEV.f_count(ev);
            dAverageEV = inv * dSumEV;
            fresh.averageEV = f_average_text(dAverageEV);
        }
        fresh.elapsed = f_elapsed_text(clock.f_now_seconds() - iStartTime);
        fresh.histogramE = histE.f_text(n);
        fresh.onesE = histE.f_ones_text(n);
        fresh.passShare = f_format_g(static_cast<double>(iPassCount) / static_cast<double>(n)); // as the tool prints it
        if (params.calcEV) {
            fresh.histogramEV = histEV.f_text(n);
            fresh.onesEV = histEV.f_ones_text(n);
        }
        // Texts are built before the lock is taken, so a reader waits only for the moves.
        report.f_update([&](RandomStatsTexts& texts) {
            texts.averageE = std::move(fresh.averageE);
            texts.elapsed = std::move(fresh.elapsed);
            texts.histogramE = std::move(fresh.histogramE);
            texts.onesE = std::move(fresh.onesE);
            texts.passShare = std::move(fresh.passShare);
            if (params.calcEV) {
                texts.averageEV = std::move(fresh.averageEV);
                texts.histogramEV = std::move(fresh.histogramEV);
                texts.onesEV = std::move(fresh.onesEV);
            }
        });
        return bDone;
    }

    RandomStatsOutcome f_outcome() const
    {
        RandomStatsOutcome outcome;
        outcome.iRounds = iRounds;
        outcome.dAverageE = dAverageE;
        outcome.dAverageEV = dAverageEV;
        outcome.iPassCount = iPassCount;
        outcome.vHistogramE = histE.f_counters();
        outcome.vHistogramEV = histEV.f_counters();
        outcome.vAverages = vAverages;
        return outcome;
    }

private:
    const RandomStatsParams& params;
    RandomStatsReport& report;
    const RandomStatsClock& clock;
    uint64_t iRounds = 0;
    double dSumE = 0.0;
    double dSumEV = 0.0;
    double dAverageE = 0.0;
    double dAverageEV = 0.0;
    uint64_t iPassCount = 0;
    ValueHistogram histE;
    ValueHistogram histEV;
    std::vector<double> vAverages;
    int64_t iStartTime = 0;
};

// The end of a round as the sink sees it; false when the run ends here.
bool f_finish_round(RoundApplier& applier, const RoundResult& result, RandomStatsSink& sink,
                    const std::stop_token& stop, RandomStatsOutcome& outcome)
{
    if (result.bStopped) {
        outcome = applier.f_outcome();
        outcome.bStopped = true;
        return false;
    }
    if (!result.sMathError.empty()) {
        outcome = applier.f_outcome();
        outcome.sMathError = result.sMathError;
        outcome.bOutOfMemory = result.bOutOfMemory;
        if (!stop.stop_requested()) {
            sink.f_run_ended();
            sink.f_math_error(result.sMathError);
        } else {
            outcome.bStopped = true;
        }
        return false;
    }
    const bool bDone = applier.f_apply(result.dE, result.dEV);
    if (stop.stop_requested()) {
        outcome = applier.f_outcome();
        outcome.bStopped = true;
        return false;
    }
    sink.f_round_done();
    if (bDone) {
        outcome = applier.f_outcome();
        sink.f_run_ended();
        return false;
    }
    return true;
}

RandomStatsOutcome f_run_serial(const RandomStatsParams& params, RoundApplier& applier, RandomStatsSink& sink,
                                const std::stop_token& stop)
{
    RandomGenerator generator(params.seed);
    RandomChooser chooser(params.lambda, params.rho, params.alpha);
    Analyzer analyzer;
    std::vector<SelectionDraws> vDraws;
    std::vector<Selection> vUser;
    RandomStatsOutcome outcome;
    for (;;) {
        if (stop.stop_requested()) {
            outcome = applier.f_outcome();
            outcome.bStopped = true;
            return outcome;
        }
        f_take_draws(generator, params.selections, vDraws);
        const RoundResult result = f_evaluate_round(params, vDraws, chooser, analyzer, vUser, stop);
        if (!f_finish_round(applier, result, sink, stop, outcome)) {
            return outcome;
        }
    }
}

// Rounds drawn in sequence on this thread, evaluated ahead on the workers, applied in order.
class RoundPipeline
{
public:
    RoundPipeline(const RandomStatsParams& runParams, unsigned iJobs, size_t iSlots,
                  const std::stop_token& runStopToken)
        : params(runParams)
        , runStop(runStopToken)
        , generator(runParams.seed)
        , queue(iSlots)
    {
        workers.emplace(iJobs, [this](const std::stop_token& stop) { f_work(stop); });
    }

    RoundPipeline(const RoundPipeline&) = delete;
    RoundPipeline& operator=(const RoundPipeline&) = delete;

    // The workers that started; with none the run goes on without the pipeline.
    unsigned f_workers() const { return workers->f_started(); }

    // Draws the next rounds until the pipeline is full (never past params.rounds).
    void f_draw_ahead()
    {
        while (queue.f_has_room() && (params.rounds == 0 || iDrawn < params.rounds)) {
            Round round;
            if (!vSpare.empty()) {
                round.vDraws = std::move(vSpare.back()); // its room, kept from an applied round
                vSpare.pop_back();
            }
            f_take_draws(generator, params.selections, round.vDraws);
            queue.f_put(std::move(round));
            ++iDrawn;
        }
    }

    // Waits for the oldest round's result; false when the stop request comes first.
    bool f_wait(const std::stop_token& stop, RoundResult& result)
    {
        std::optional<Round> round = queue.f_pop(stop);
        if (!round) {
            return false;
        }
        result = std::move(round->result);
        vSpare.push_back(std::move(round->vDraws));
        return true;
    }

private:
    struct Round
    {
        std::vector<SelectionDraws> vDraws;
        RoundResult result;
    };

    void f_work(const std::stop_token& stop)
    {
        RandomChooser chooser(params.lambda, params.rho, params.alpha);
        Analyzer analyzer;
        std::vector<Selection> vUser;
        while (auto* pSlot = queue.f_take(stop)) {
            Round& round = pSlot->item;
            round.result = f_evaluate_round(params, round.vDraws, chooser, analyzer, vUser, runStop);
            queue.f_finish(*pSlot);
        }
    }

    const RandomStatsParams& params;
    std::stop_token runStop;   // the run's: a worker's analysis stops with it
    RandomGenerator generator; // drawn from by the run's thread only
    uint64_t iDrawn = 0;
    std::vector<std::vector<SelectionDraws>> vSpare; // the run's thread's only
    OrderedQueue<Round> queue;
    std::optional<WorkerGroup> workers; // last: stopped and joined before the rest goes
};

// The draws of the rounds waiting in the pipeline at most: a round of many selections holds
// fewer rounds (and so fewer threads) in flight.
constexpr size_t kDrawsInFlightBytes = size_t{64} << 20;

RandomStatsOutcome f_run_parallel(const RandomStatsParams& params, RoundApplier& applier, RandomStatsSink& sink,
                                  const std::stop_token& stop, unsigned iJobs)
{
    const size_t iRoundBytes = size_t{params.selections} * sizeof(SelectionDraws) + 64;
    const size_t iSlots = std::clamp<size_t>(kDrawsInFlightBytes / iRoundBytes, 1, size_t{iJobs} * 4);
    RoundPipeline pipeline(params, static_cast<unsigned>(std::min<size_t>(iJobs, iSlots)), iSlots, stop);
    if (pipeline.f_workers() == 0) {
        return f_run_serial(params, applier, sink, stop); // the same rounds, drawn and evaluated here
    }
    RandomStatsOutcome outcome;
    for (;;) {
        if (stop.stop_requested()) {
            outcome = applier.f_outcome();
            outcome.bStopped = true;
            return outcome;
        }
        pipeline.f_draw_ahead();
        RoundResult result;
        if (!pipeline.f_wait(stop, result)) {
            outcome = applier.f_outcome();
            outcome.bStopped = true;
            return outcome;
        }
        if (!f_finish_round(applier, result, sink, stop, outcome)) {
            return outcome;
        }
    }
}

} // namespace

RandomStatsOutcome RandomStatsRun(const RandomStatsParams& params, RandomStatsReport& report, RandomStatsSink& sink,
                                  std::stop_token stop, unsigned iJobs, const RandomStatsClock* pClock)
{
    const SteadyStatsClock steady;
    const RandomStatsClock& clock = pClock != nullptr ? *pClock : steady;
    RoundApplier applier(params, report, clock);
    // More threads than a few per core, or than there are rounds, would only exhaust the system's.
    iJobs = std::min(iJobs, 4 * f_usable_cores());
    if (params.rounds > 0) {
        iJobs = static_cast<unsigned>(std::min<uint64_t>(iJobs, params.rounds));
    }
    try {
        if (iJobs <= 1) {
            return f_run_serial(params, applier, sink, stop);
        }
        return f_run_parallel(params, applier, sink, stop, iJobs);
    } catch (const std::bad_alloc&) {
        // The run's own state did not fit (a round's draws): the run ends as by a round out of memory.
        RoundResult result;
        result.sMathError = kOutOfMemory;
        result.bOutOfMemory = true;
        RandomStatsOutcome outcome;
        f_finish_round(applier, result, sink, stop, outcome);
        return outcome;
    }
}

} // namespace varnexa
