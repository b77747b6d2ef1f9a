// Rounds per second of the random-statistics run at the dialog's defaults (50 selections per
// simulated user), on one thread and on all cores; and the two halves of a round on their own.
#include "randomstats/RandomChooser.h"
#include "randomstats/RandomStatsRun.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

using namespace varnexa;

class NullSink : public RandomStatsSink
{
public:
    void f_round_done() override { }
    void f_run_ended() override { }
    void f_math_error(const std::string&) override { }
};

// A fixed number of rounds per iteration, so that the end condition does not decide the work.
void BM_RandomStatsRun(benchmark::State& state)
{
    const auto iJobs = static_cast<unsigned>(state.range(0));
    RandomStatsParams params;
    params.seed = 20240601;
    params.rounds = 2000;
    for (auto _ : state) {
        RandomStatsReport report;
        NullSink sink;
        const RandomStatsOutcome outcome = RandomStatsRun(params, report, sink, std::stop_token(), iJobs);
        benchmark::DoNotOptimize(outcome.dAverageE);
        ++params.seed;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * params.rounds));
    state.counters["rounds/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * params.rounds), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RandomStatsRun)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RandomStatsRun)
    ->Arg(static_cast<int64_t>(std::max(1U, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The chooser alone: one simulated user of 50 selections.
void BM_MakeRandomUser(benchmark::State& state)
{
    RandomGenerator generator(7);
    RandomChooser chooser(0.5, state.range(0) == 0 ? 0.5 : 0.7, 0.5);
    std::vector<Selection> vUser;
    for (auto _ : state) {
        chooser.f_make_random_user(generator, 50, vUser);
        benchmark::DoNotOptimize(vUser.data());
    }
    state.SetItemsProcessed(state.iterations());
}
// Arg 0: rho = 0.5 (square root and square); arg 1: rho = 0.7 (general powers).
BENCHMARK(BM_MakeRandomUser)->Arg(0)->Arg(1);

// The engine alone on the same simulated users.
void BM_AnalyzeRandomUser(benchmark::State& state)
{
    RandomGenerator generator(7);
    RandomChooser chooser(0.5, 0.5, 0.5);
    std::vector<std::vector<Selection>> vUsers(64);
    for (auto& vUser : vUsers) {
        chooser.f_make_random_user(generator, 50, vUser);
    }
    Analyzer analyzer;
    const AnalysisRequest request{AnalyzerMode::Sarp, 0.0,
                                  state.range(0) != 0 ? Measures{Measure::E, Measure::EV} : Measures{Measure::E}};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyzer.f_examine(vUsers[i++ % vUsers.size()], request));
    }
    state.SetItemsProcessed(state.iterations());
}
// Arg: calcEV off or on.
BENCHMARK(BM_AnalyzeRandomUser)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
