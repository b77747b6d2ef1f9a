// Speed of the engine on the real budget data and on random users with many violations, and
// against the literal procedures that the tests use as an oracle.
#include "LiteralAnalyzer.h"
#include "RandomUsers.h"
#include "analyzer/Analyzer.h"
#include "analyzer/Ccei.h"
#include "analyzer/ECycle.h"
#include "analyzer/ExactV.h"
#include "analyzer/MoneyPump.h"
#include "core/MatrixScanner.h"
#include "run/AnalyzeRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <utility>

namespace varnexa {
namespace {

const char* const kFiles[] = {"dictator", "risk", "moral", "observer"};
const AnalyzerMode kModes[] = {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp};

const UserTable& f_table(int iFile)
{
    static UserTable tables[4];
    static bool bLoaded[4] = {};
    if (!bLoaded[iFile]) {
        const std::string sPath = std::string(VARNEXA_DATA_DIR) + "/" + kFiles[iFile] + ".txt";
        std::ifstream in(sPath, std::ios::binary);
        const std::string s{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        f_scan_matrix(s, [&](const std::string& id, const Selection& sel) { tables[iFile].f_append(id, sel); });
        if (tables[iFile].f_user_count() == 0) {
            // Timing an empty table would print figures that mean nothing.
            std::fprintf(stderr, "varnexa-bench: no budget data in %s\n", sPath.c_str());
            std::exit(1);
        }
        bLoaded[iFile] = true;
    }
    return tables[iFile];
}

double f_peak_rss_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Every user of a treatment file, every result (E, E+V, estimate) on one core; the third argument
// 1 makes the details texts as well, as the window does.
void BM_TreatmentFile(benchmark::State& state)
{
    const UserTable& table = f_table(static_cast<int>(state.range(0)));
    const AnalyzerMode iMode = kModes[state.range(1)];
    const bool bDetails = state.range(2) != 0;
    Analyzer analyzer;
    for (auto _ : state) {
        for (const auto& [id, record] : table.f_users()) {
            const std::vector<Selection>& vSel = *record.f_lines();
            benchmark::DoNotOptimize(f_examine_user(analyzer, id, vSel, iMode, 0.0, bDetails));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(table.f_user_count()));
    state.SetLabel(std::string(kFiles[state.range(0)]) + " " + std::string(f_mode_name(iMode))
                   + (bDetails ? " details" : ""));
}
// The fastest of several repetitions as well, since a shared machine's other load only adds time.
BENCHMARK(BM_TreatmentFile)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

// The relation alone (the dense matrix and its relations) for every user of the dictator file:
// the share of the build in the whole.
void BM_RelationOnly(benchmark::State& state)
{
    const UserTable& table = f_table(0);
    Analyzer analyzer;
    for (auto _ : state) {
        for (const auto& [id, record] : table.f_users()) {
            const std::vector<Selection>& vSel = *record.f_lines();
            analyzer.f_prepare(vSel, AnalyzerMode::Sarp, 0.0);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(table.f_user_count()));
}
BENCHMARK(BM_RelationOnly)->Unit(benchmark::kMillisecond);

// One random user whose choices lie anywhere on random budget lines: a single component with
// very many violations, fully analysed; the second argument 1 makes the details text as well.
void BM_RandomUser(benchmark::State& state)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, static_cast<size_t>(state.range(0)), testing::UserKind::OnLine);
    const bool bDetails = state.range(1) != 0;
    Analyzer analyzer;
    int iViolations = 0;
    for (auto _ : state) {
        const UserResult result = f_examine_user(analyzer, "1", vSel, AnalyzerMode::Sarp, 0.0, bDetails);
        iViolations = result.measures.iViolations;
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["violations"] = iViolations;
    state.counters["peak_rss_MB"] = f_peak_rss_mb();
}
// Peak memory is the process's: run one size per process to read it for that size alone.
BENCHMARK(BM_RandomUser)->ArgsProduct({{50, 200, 1000, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);

// E alone on the same kind of user (relation, test, E; no E+V), next to the CCEI and the cycles
// below: each of those must take no longer than this.
void BM_RandomUserE(benchmark::State& state)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, static_cast<size_t>(state.range(0)), testing::UserKind::OnLine);
    Analyzer analyzer;
    const AnalysisRequest request{AnalyzerMode::Garp, 0.0, Measures{Measure::E}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyzer.f_examine(vSel, request));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomUserE)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

// E of one large near-consistent subject (a noisy Cobb-Douglas chooser on random lines, see
// f_noisy_cobb_douglas_user): relation, test and E, nothing else. Beyond a few thousand choices
// its violations merge into one large component, whose cheapest cells are far from E.
void BM_NearConsistentUserE(benchmark::State& state)
{
    std::mt19937_64 rng(12);
    const auto vSel = testing::f_noisy_cobb_douglas_user(rng, static_cast<size_t>(state.range(0)), 0.5, 0.05);
    Analyzer analyzer;
    const AnalysisRequest request{AnalyzerMode::Garp, 0.0, Measures{Measure::E}};
    AnalysisResult result;
    for (auto _ : state) {
        result = analyzer.f_examine(vSel, request);
        benchmark::DoNotOptimize(result);
    }
    size_t iLargest = 0;
    for (size_t c = 0; c < analyzer.f_graph().f_component_count(); ++c) {
        iLargest = std::max(iLargest, analyzer.f_graph().f_component_size(c));
    }
    state.counters["violations"] = result.measures.iViolations;
    state.counters["components"] = static_cast<double>(analyzer.f_graph().f_component_count());
    state.counters["largest"] = static_cast<double>(iLargest);
    state.counters["e"] = result.measures.dE;
}
// Sizes doubling from 1,000: the growth between them is the exponent the goal bounds.
BENCHMARK(BM_NearConsistentUserE)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(12000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The standard CCEI of the same user, from its choices (ratios, component test, cheapest cells
// first); the second argument 1 makes its cycle as well.
void BM_RandomUserCcei(benchmark::State& state)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, static_cast<size_t>(state.range(0)), testing::UserKind::OnLine);
    const bool bCycle = state.range(1) != 0;
    CceiCalculator calc;
    size_t iCycle = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calc.f_calc(vSel, AnalyzerMode::Garp, 0.0));
        if (bCycle) {
            iCycle = calc.f_cycle().size();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["cycle_choices"] = static_cast<double>(iCycle);
}
BENCHMARK(BM_RandomUserCcei)->ArgsProduct({{50, 1000}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The cycle behind E alone, after the examination.
void BM_RandomUserECycle(benchmark::State& state)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, static_cast<size_t>(state.range(0)), testing::UserKind::OnLine);
    Analyzer analyzer;
    analyzer.f_examine(vSel, {AnalyzerMode::Garp, 0.0, Measures{Measure::E}});
    size_t iCycle = 0;
    for (auto _ : state) {
        iCycle = f_e_cycle(analyzer).size();
        benchmark::DoNotOptimize(iCycle);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["cycle_choices"] = static_cast<double>(iCycle);
}
BENCHMARK(BM_RandomUserECycle)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Every user of a treatment file under GARP: E alone against the CCEI alone.
void BM_TreatmentFileCcei(benchmark::State& state)
{
    const UserTable& table = f_table(static_cast<int>(state.range(0)));
    const bool bCcei = state.range(1) != 0;
    Analyzer analyzer;
    CceiCalculator calc;
    const AnalysisRequest request{AnalyzerMode::Garp, 0.0, Measures{Measure::E}};
    for (auto _ : state) {
        for (const auto& [id, record] : table.f_users()) {
            const std::vector<Selection>& vSel = *record.f_lines();
            if (bCcei) {
                benchmark::DoNotOptimize(calc.f_calc(vSel, AnalyzerMode::Garp, 0.0));
            } else {
                benchmark::DoNotOptimize(analyzer.f_examine(vSel, request));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(table.f_user_count()));
    state.SetLabel(std::string(kFiles[state.range(0)]) + (bCcei ? " ccei" : " e"));
}
BENCHMARK(BM_TreatmentFileCcei)->ArgsProduct({{0, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// The literal procedures on the same kind of user, for the speed-up factor.
void BM_LiteralRandomUser(benchmark::State& state)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, static_cast<size_t>(state.range(0)), testing::UserKind::OnLine);
    for (auto _ : state) {
        benchmark::DoNotOptimize(literal::f_analyze(vSel, AnalyzerMode::Sarp, 0.0, true, true));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiteralRandomUser)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);

class NullSink : public AnalyzeSink
{
public:
    void f_run_started() override { }
    void f_user_started(const std::string&) override { }
    void f_user_done(const UserResult& result, const std::string&) override { benchmark::DoNotOptimize(result); }
    void f_run_done(const std::string&) override { }
};

// The whole run over 4 x 276 users (all four files in one table) on N threads.
void BM_RunJobs(benchmark::State& state)
{
    static UserTable all;
    if (all.f_user_count() == 0) {
        for (int f = 0; f < 4; ++f) {
            for (const auto& [id, record] : f_table(f).f_users()) {
                const std::vector<Selection>& vSel = *record.f_lines();
                for (const Selection& sel : vSel) {
                    all.f_append(std::string(kFiles[f]) + "-" + id, sel);
                }
            }
        }
    }
    Analyzer analyzer;
    NullSink sink;
    for (auto _ : state) {
        AnalyzeRun(all, AnalyzerMode::Sarp, 0.0, analyzer, sink, {}, static_cast<unsigned>(state.range(0)));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.f_user_count()));
}
BENCHMARK(BM_RunJobs)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// A generated table of iUsers users of iChoices random choices each (ids "1" to iUsers).
const UserTable& f_generated_table(size_t iUsers, size_t iChoices)
{
    static std::map<std::pair<size_t, size_t>, UserTable> tables;
    UserTable& table = tables[{iUsers, iChoices}];
    if (table.f_user_count() == 0) {
        std::mt19937_64 rng(7);
        for (size_t u = 0; u < iUsers; ++u) {
            const std::string id = std::to_string(u + 1);
            for (const Selection& sel : testing::f_random_user(rng, iChoices, testing::UserKind::OnLine)) {
                table.f_append(id, sel);
            }
        }
    }
    return table;
}

// The whole run without details over a generated table: users x choices, on N threads (0: all
// cores). Run the one-thread forms pinned to a core and the others unpinned, each size in its own
// process for its peak memory.
void BM_WholeRun(benchmark::State& state)
{
    const UserTable& table =
        f_generated_table(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
    unsigned iJobs = static_cast<unsigned>(state.range(2));
    if (iJobs == 0) {
        iJobs = std::max(1U, std::thread::hardware_concurrency());
    }
    Analyzer analyzer;
    NullSink sink;
    for (auto _ : state) {
        AnalyzeRun(table, AnalyzerMode::Sarp, 0.0, analyzer, sink, {}, AnalyzeOptions{iJobs, false});
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(table.f_user_count()));
    state.counters["jobs"] = iJobs;
    state.counters["peak_rss_MB"] = f_peak_rss_mb();
}
BENCHMARK(BM_WholeRun)
    ->Args({100000, 50, 1})
    ->Args({100000, 50, 0})
    ->Args({1000000, 1, 1})
    ->Args({1000000, 1, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

// Exact V on the tangled random 50-choice user of BM_RandomUser (one component of all choices),
// the relation built and tested once.
void BM_ExactVTangled(benchmark::State& state)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, 50, testing::UserKind::OnLine);
    Analyzer analyzer;
    const int iGreedy =
        analyzer.f_examine(vSel, {AnalyzerMode::Sarp, 0.0, Measures{Measure::EstimatedV}}).measures.iEstimatedV;
    ExactV v;
    for (auto _ : state) {
        v = f_exact_v(analyzer, iGreedy, {});
        benchmark::DoNotOptimize(v);
    }
    state.counters["exact_v"] = v.iValue;
    state.counters["greedy_v"] = iGreedy;
    state.counters["proven"] = v.bProven ? 1 : 0;
    state.counters["search_nodes"] = static_cast<double>(v.iSearchNodes);
}
BENCHMARK(BM_ExactVTangled)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

// Exact V on 100 random 50-choice users of every kind of the generator in SARP, GARP and WARP,
// each timed on its own: the median, the 99th percentile and the slowest, in milliseconds.
void BM_ExactVRandom50(benchmark::State& state)
{
    std::vector<double> vMs;
    int iUnproven = 0;
    for (auto _ : state) {
        std::mt19937_64 rng(50);
        vMs.clear();
        iUnproven = 0;
        Analyzer analyzer;
        for (int k = 0; k < testing::kUserKinds; ++k) {
            for (int u = 0; u < 100; ++u) {
                const auto vSel = testing::f_random_user(rng, 50, static_cast<testing::UserKind>(k));
                for (AnalyzerMode iMode : kModes) {
                    const int iGreedy =
                        analyzer.f_examine(vSel, {iMode, 0.0, Measures{Measure::EstimatedV}}).measures.iEstimatedV;
                    const auto t0 = std::chrono::steady_clock::now();
                    const ExactV v = f_exact_v(analyzer, iGreedy, {});
                    vMs.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                    iUnproven += v.bProven ? 0 : 1;
                }
            }
        }
    }
    std::sort(vMs.begin(), vMs.end());
    state.counters["users"] = static_cast<double>(vMs.size());
    state.counters["median_ms"] = vMs[vMs.size() / 2];
    state.counters["p99_ms"] = vMs[vMs.size() * 99 / 100];
    state.counters["max_ms"] = vMs.back();
    state.counters["unproven"] = iUnproven;
}
BENCHMARK(BM_ExactVRandom50)->Iterations(1)->Unit(benchmark::kMillisecond);

// A 1,000-choice tangled user: exact V must end within its default budget, proven or with bounds.
void BM_ExactV1000(benchmark::State& state)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, 1000, testing::UserKind::OnLine);
    Analyzer analyzer;
    const int iGreedy =
        analyzer.f_examine(vSel, {AnalyzerMode::Sarp, 0.0, Measures{Measure::EstimatedV}}).measures.iEstimatedV;
    ExactV v;
    for (auto _ : state) {
        v = f_exact_v(analyzer, iGreedy, {});
        benchmark::DoNotOptimize(v);
    }
    state.counters["proven"] = v.bProven ? 1 : 0;
    state.counters["lower"] = v.iLower;
    state.counters["greedy"] = iGreedy;
    state.counters["search_nodes"] = static_cast<double>(v.iSearchNodes);
    state.counters["budget_s"] = ExactVBudget{}.dSeconds;
}
BENCHMARK(BM_ExactV1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The money pump bounds on the tangled 50-choice user, and E alone on the same user for
// comparison (the GARP relation built and tested once for both).
void BM_MoneyPump50(benchmark::State& state)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, 50, testing::UserKind::OnLine);
    Analyzer analyzer;
    const bool bE = state.range(0) != 0;
    // E timed as a whole examination (relation, test and E); the bounds on the relation built once.
    const AnalysisRequest request{AnalyzerMode::Garp, 0.0, bE ? Measures{Measure::E} : Measures{}};
    analyzer.f_examine(vSel, request);
    for (auto _ : state) {
        if (bE) {
            benchmark::DoNotOptimize(analyzer.f_examine(vSel, request));
        } else {
            benchmark::DoNotOptimize(f_money_pump(analyzer));
        }
    }
    state.SetLabel(bE ? "E" : "money pump");
}
BENCHMARK(BM_MoneyPump50)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace varnexa

BENCHMARK_MAIN();
