// Speed of the engine on the real budget data and on random users with many violations, and
// against the literal procedures that the tests use as an oracle.
#include "analyzer/Analyzer.h"
#include "run/AnalyzeRun.h"
#include "core/MatrixScanner.h"
#include "LiteralAnalyzer.h"
#include "RandomUsers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace varnexa {
namespace {

const char* const kFiles[] = {"dictator", "risk", "moral", "observer"};
const AnalyzerMode kModes[] = {MODE_SARP, MODE_GARP, MODE_WARP};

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

// Every user of a treatment file, every result (E, E+V, estimate, details) on one core.
void BM_TreatmentFile(benchmark::State& state)
{
    const UserTable& table = f_table(static_cast<int>(state.range(0)));
    const AnalyzerMode iMode = kModes[state.range(1)];
    Analyzer analyzer;
    for (auto _ : state) {
        for (const auto& [id, vSel] : table.f_users()) {
            benchmark::DoNotOptimize(f_examine_user(analyzer, id, vSel, iMode, 0.0));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(table.f_user_count()));
    state.SetLabel(std::string(kFiles[state.range(0)]) + " " + std::string(f_mode_name(iMode)));
}
// The fastest of several repetitions as well, since a shared machine's other load only adds time.
BENCHMARK(BM_TreatmentFile)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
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
        for (const auto& [id, vSel] : table.f_users()) {
            analyzer.f_prepare(vSel, MODE_SARP, 0.0);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(table.f_user_count()));
}
BENCHMARK(BM_RelationOnly)->Unit(benchmark::kMillisecond);

// One random user whose choices lie anywhere on random budget lines: a single component with
// very many violations, fully analysed.
void BM_RandomUser(benchmark::State& state)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, static_cast<size_t>(state.range(0)), testing::UserKind::OnLine);
    Analyzer analyzer;
    int iViolations = 0;
    for (auto _ : state) {
        const UserResult result = f_examine_user(analyzer, "1", vSel, MODE_SARP, 0.0);
        iViolations = analyzer.iViolations;
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["violations"] = iViolations;
    state.counters["peak_rss_MB"] = f_peak_rss_mb();
}
BENCHMARK(BM_RandomUser)->Arg(50)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The literal procedures on the same kind of user, for the speed-up factor.
void BM_LiteralRandomUser(benchmark::State& state)
{
    std::mt19937_64 rng(42);
    const auto vSel = testing::f_random_user(rng, static_cast<size_t>(state.range(0)), testing::UserKind::OnLine);
    for (auto _ : state) {
        benchmark::DoNotOptimize(literal::f_analyze(vSel, MODE_SARP, 0.0, true, true));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiteralRandomUser)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);

class NullSink : public AnalyzeSink
{
public:
    void f_run_started() override {}
    void f_user_started(const std::string&) override {}
    void f_user_done(const UserResult& result, const std::string&) override { benchmark::DoNotOptimize(result); }
    void f_run_done(const std::string&) override {}
};

// The whole run over 4 x 276 users (all four files in one table) on N threads.
void BM_RunJobs(benchmark::State& state)
{
    static UserTable all;
    if (all.f_user_count() == 0) {
        for (int f = 0; f < 4; ++f) {
            for (const auto& [id, vSel] : f_table(f).f_users()) {
                for (const Selection& sel : vSel) {
                    all.f_append(std::string(kFiles[f]) + "-" + id, sel);
                }
            }
        }
    }
    Analyzer analyzer;
    NullSink sink;
    for (auto _ : state) {
        AnalyzeRun(all, MODE_SARP, 0.0, analyzer, sink, {}, static_cast<unsigned>(state.range(0)));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.f_user_count()));
}
BENCHMARK(BM_RunJobs)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace varnexa

BENCHMARK_MAIN();
