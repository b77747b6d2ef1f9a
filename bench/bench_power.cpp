// Power, the baseline and the treatment comparison at a typical replication's size: the 276
// subjects of a treatment file with 50 budgets each. The goals (on 8 cores): power with 10,000
// draws per subject, E and CCEI, within 30 s with a speed-up of at least 0.7 x cores; the baseline
// of 100,000 sets of 50 within 20 s; two files compared with 10,000 mixed sets per subject within
// 60 s. The speed-up is measured on 500 draws per subject, the same work per draw.
#include "core/MatrixScanner.h"
#include "core/UserTable.h"
#include "power/BaselineRun.h"
#include "power/CompareRun.h"
#include "power/PowerRun.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

using namespace varnexa;

const UserTable& f_treatment(const char* sName)
{
    static std::map<std::string, UserTable> mapTables;
    UserTable& table = mapTables[sName];
    if (table.f_user_count() == 0) {
        std::ifstream in(std::string(VARNEXA_DATA_DIR) + "/" + sName + ".txt");
        const std::string sText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        MatrixStreamScanner scanner(
            [&table](const std::string& userId, const Selection& sel) { table.f_append(userId, sel); });
        scanner.f_feed(sText);
        scanner.f_finish();
    }
    return table;
}

// Args: draws per subject, threads.
void BM_Power(benchmark::State& state)
{
    const UserTable& table = f_treatment("dictator");
    PowerParams params;
    params.draws = static_cast<uint64_t>(state.range(0));
    params.seed = 1;
    for (auto _ : state) {
        const auto v = f_power_run(table, params, static_cast<unsigned>(state.range(1)), {});
        benchmark::DoNotOptimize(v.data());
    }
    const double dSets = static_cast<double>(table.f_user_count() * params.draws);
    state.counters["sets/s"] =
        benchmark::Counter(dSets * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Power)
    ->Args({500, 1})
    ->Args({500, 2})
    ->Args({500, 4})
    ->Args({500, 8})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Power)->Args({10000, 8})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Arg: threads.
void BM_Baseline(benchmark::State& state)
{
    std::vector<Selection> vBudgets;
    for (const auto& [userId, record] : f_treatment("dictator").f_users()) {
        const std::vector<Selection>& vSel = *record.f_lines();
        vBudgets.insert(vBudgets.end(), vSel.begin(), vSel.end());
    }
    BaselineParams params;
    params.iSets = 100000;
    params.iBudgetsPerSet = 50;
    params.iSeed = 1;
    double dMean = 0;
    for (auto _ : state) {
        const BaselineResult r = f_baseline_run(vBudgets, params, static_cast<unsigned>(state.range(0)), {});
        dMean = r.ccei.f_mean();
        state.counters["mean_ccei"] = dMean;
        state.counters["se"] = r.ccei.f_se();
        state.counters["share_above_0_9"] = r.ccei.f_share_above();
    }
}
BENCHMARK(BM_Baseline)->Arg(1)->Arg(8)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Arg: threads.
void BM_Compare(benchmark::State& state)
{
    CompareUnmatched unmatched;
    const std::vector<ComparePair> vPairs = f_match_subjects(f_treatment("dictator"), f_treatment("risk"), unmatched);
    CompareParams params;
    params.iDraws = 10000;
    params.iSeed = 1;
    for (auto _ : state) {
        const auto v = f_compare_run(vPairs, params, static_cast<unsigned>(state.range(0)), {});
        benchmark::DoNotOptimize(v.data());
    }
    state.counters["subjects"] = static_cast<double>(vPairs.size());
}
BENCHMARK(BM_Compare)->Arg(8)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
