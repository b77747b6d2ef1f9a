// Speed of the general form (prices and quantities of K goods): one large user through the
// engine, the scanner over a generated text, and the whole command-line run over a generated
// file of 100,000 users.
#include "analyzer/Analyzer.h"
#include "core/GoodsChoices.h"
#include "core/PriceQuantityScanner.h"
#include "core/UserTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace varnexa {
namespace {

// A consumer of Cobb-Douglas tastes with noise: prices 0.5 to 5, a budget of 100, each good's
// share its weight times a random factor (bNoise) or exactly (consistent). bTangled draws the
// quantities at random instead, so that nearly every pair of choices is a violation.
GoodsChoices f_consumer(size_t n, size_t K, double dNoise, uint64_t iSeed)
{
    std::mt19937_64 rng(iSeed);
    std::uniform_real_distribution<double> price(0.5, 5.0), factor(1.0 - dNoise, 1.0 + dNoise);
    GoodsChoices goods;
    goods.iGoods = K;
    std::vector<double> vWeight(K);
    double dSum = 0.0;
    for (double& w : vWeight) {
        w = price(rng);
        dSum += w;
    }
    for (size_t t = 0; t < n; ++t) {
        for (size_t k = 0; k < K; ++k) {
            const double p = price(rng);
            goods.vPrices.push_back(p);
            goods.vQuantities.push_back(100.0 * vWeight[k] / dSum * factor(rng) / p);
        }
    }
    return goods;
}

// range(0): the mode (0 SARP, 1 GARP, 2 WARP); range(1): the noise in percent (100: tangled).
void BM_GoodsViolationsAndE(benchmark::State& state)
{
    const GoodsChoices goods = f_consumer(1000, 10, static_cast<double>(state.range(1)) / 100.0, 21);
    const AnalysisRequest request{static_cast<AnalyzerMode>(state.range(0)), 0.0, {Measure::E}};
    Analyzer analyzer;
    AnalysisResult result;
    for (auto _ : state) {
        result = analyzer.f_examine_goods(goods, request);
        benchmark::DoNotOptimize(result.measures.iViolations);
    }
    state.counters["violations"] = result.measures.iViolations;
    state.SetLabel("E " + std::to_string(result.measures.dE));
}
BENCHMARK(BM_GoodsViolationsAndE)
    ->ArgNames({"mode", "noise_pct"})
    ->ArgsProduct({{0, 1, 2}, {5, 30, 100}})
    ->Unit(benchmark::kMillisecond);

// Exact V within the default budget (3 s, 20 million search nodes) on the same user.
void BM_GoodsExactV(benchmark::State& state)
{
    const GoodsChoices goods = f_consumer(1000, 10, static_cast<double>(state.range(1)) / 100.0, 21);
    const AnalysisRequest request{static_cast<AnalyzerMode>(state.range(0)), 0.0, {Measure::ExactV}};
    Analyzer analyzer;
    AnalysisResult result;
    for (auto _ : state) {
        result = analyzer.f_examine_goods(goods, request);
        benchmark::DoNotOptimize(result.exactV);
    }
    state.counters["proven"] = result.exactV && result.exactV->bProven;
    state.counters["v_lower"] = result.exactV ? result.exactV->iLower : -1;
    state.counters["v_upper"] = result.exactV ? result.exactV->iUpper : -1;
}
BENCHMARK(BM_GoodsExactV)
    ->ArgNames({"mode", "noise_pct"})
    ->ArgsProduct({{0, 2}, {30, 100}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 100,000 users of 50 observations of 5 goods, as a survey's export writes them: one-decimal
// prices and quantities, comma-separated, under a header. bTangled: prices and quantities drawn
// at random (0.1 to 9.9), nearly every user a knot of violations; otherwise consumers of fixed
// budget shares, each share off by up to 30 % at each observation (prices 0.5 to 5), as a survey
// sees them.
std::string f_generate_text(bool bTangled)
{
    std::string s = "id,p1,p2,p3,p4,p5,x1,x2,x3,x4,x5\n";
    s.reserve(size_t{100000} * 50 * 52);
    uint64_t iSeed = 0x9E3779B97F4A7C15ULL;
    auto f_next = [&](uint64_t iRange) {
        iSeed = iSeed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (iSeed >> 33) % iRange;
    };
    char buf[200];
    for (int u = 0; u < 100000; ++u) {
        double dShare[5], dSum = 0.0;
        for (double& d : dShare) {
            d = 1.0 + static_cast<double>(f_next(100));
            dSum += d;
        }
        for (int t = 0; t < 50; ++t) {
            int p[5], x[5];
            for (int k = 0; k < 5; ++k) {
                if (bTangled) {
                    p[k] = static_cast<int>(f_next(99)) + 1;
                    x[k] = static_cast<int>(f_next(99)) + 1;
                } else {
                    p[k] = static_cast<int>(f_next(46)) + 5;
                    const double dNoise = 0.7 + 0.6 * static_cast<double>(f_next(1000)) / 1000.0;
                    x[k] = static_cast<int>(10.0 * 100.0 * dShare[k] / dSum * dNoise / (p[k] / 10.0) + 0.5);
                }
            }
            int n = std::snprintf(buf, sizeof buf, "%d", u + 1);
            for (int k = 0; k < 5; ++k) {
                n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ",%d.%d", p[k] / 10, p[k] % 10);
            }
            for (int k = 0; k < 5; ++k) {
                n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ",%d.%d", x[k] / 10, x[k] % 10);
            }
            buf[n++] = '\n';
            s.append(buf, static_cast<size_t>(n));
        }
    }
    return s;
}

const std::string& f_text(bool bTangled)
{
    static const std::string sSurvey = f_generate_text(false);
    if (!bTangled) {
        return sSurvey;
    }
    static const std::string sTangled = f_generate_text(true);
    return sTangled;
}

// The scanner filling the table; range(0) threads (1: one core, 0: all).
void BM_GoodsScan(benchmark::State& state)
{
    const std::string& s = f_text(false);
    for (auto _ : state) {
        UserTable table;
        const GoodsScanOutcome outcome = f_scan_goods_into(s, 0, table, static_cast<unsigned>(state.range(0)));
        benchmark::DoNotOptimize(outcome);
        benchmark::DoNotOptimize(table.f_user_count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_GoodsScan)->ArgNames({"threads"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole process: varnexa-cli analyze on the generated file (range(0) 1: the tangled one), on
// every core, results to /dev/null; wall time per run.
void BM_GoodsCliRun(benchmark::State& state)
{
    const std::string& sText = f_text(state.range(0) != 0);
    const char* pKeep = std::getenv("VARNEXA_BENCH_GOODS_FILE"); // where to leave the file, for a profile
    const std::string sPath = pKeep ? pKeep : "/tmp/varnexa-bench-goods-" + std::to_string(::getpid()) + ".csv";
    std::ofstream(sPath, std::ios::binary) << sText;
    std::vector<std::string> vArgs = {"varnexa-cli", "analyze", "-o", "/dev/null", sPath};
    std::vector<char*> vArgv;
    for (std::string& s : vArgs) {
        vArgv.push_back(s.data());
    }
    vArgv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = -1;
        if (::posix_spawn(&pid, VARNEXA_CLI_PROGRAM, nullptr, nullptr, vArgv.data(), environ) != 0) {
            state.SkipWithError("cannot start varnexa-cli");
            break;
        }
        int iStatus = 0;
        ::waitpid(pid, &iStatus, 0);
        if (!WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0) {
            state.SkipWithError("varnexa-cli failed");
            break;
        }
    }
    if (!pKeep) {
        std::remove(sPath.c_str());
    }
    state.counters["MB"] = static_cast<double>(sText.size()) / 1e6;
}
BENCHMARK(BM_GoodsCliRun)
    ->ArgNames({"tangled"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
} // namespace varnexa

BENCHMARK_MAIN();
