// Speed of reading pasted text and text files: the scanner with the table it fills, on one core
// and in parallel, and the whole command-line run over a generated file.
#include "cli/Cli.h"
#include "core/MatrixScanner.h"
#include "core/UserTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace varnexa {
namespace {

// The argument that makes this program run varnexa-cli with the arguments after it in place of
// the benchmarks.
constexpr const char* kRunCli = "--run-cli";

// Budget-experiment rows as a spreadsheet copies them: a numeric id, then one-decimal amounts
// on a few budget lines ("76.3\t23.7\t100\t100"), each user's rows together.
std::string f_generate(int iUsers, int iChoices)
{
    static const char* const kLimits[] = {"100", "76.3", "50", "120.5", "80", "64.2", "90", "110"};
    std::string s;
    s.reserve(static_cast<size_t>(iUsers) * static_cast<size_t>(iChoices) * 26);
    std::uint64_t iSeed = 0x9E3779B97F4A7C15ULL;
    char buf[96];
    for (int u = 0; u < iUsers; ++u) {
        for (int k = 0; k < iChoices; ++k) {
            iSeed = iSeed * 6364136223846793005ULL + 1442695040888963407ULL;
            const int iLine = static_cast<int>((iSeed >> 33) % 8);
            const double dMaxHold = std::strtod(kLimits[iLine], nullptr);
            const double dMaxPass = std::strtod(kLimits[(iLine + 3) % 8], nullptr);
            const double t = static_cast<double>((iSeed >> 11) % 1000) / 1000.0;
            const int n = std::snprintf(buf, sizeof buf, "%d\t%.1f\t%.1f\t%s\t%s\n", u + 1, t * dMaxHold,
                                        (1.0 - t) * dMaxPass, kLimits[iLine], kLimits[(iLine + 3) % 8]);
            s.append(buf, static_cast<size_t>(n));
        }
    }
    return s;
}

const std::string& f_text(bool bManyUsers)
{
    static const std::string s100k = f_generate(100000, 50);
    if (!bManyUsers) {
        return s100k;
    }
    static const std::string s1m = f_generate(1000000, 1);
    return s1m;
}

// The generated files of the command-line runs, written once per benchmark process.
const std::string& f_file(int iUsers, int iChoices)
{
    static std::string sPaths[2];
    std::string& sPath = sPaths[iChoices == 1 ? 1 : 0];
    if (sPath.empty()) {
        sPath = "/tmp/varnexa-bench-input-" + std::to_string(::getpid()) + "-" + std::to_string(iUsers) + "x"
            + std::to_string(iChoices) + ".txt";
        std::ofstream(sPath, std::ios::binary) << f_generate(iUsers, iChoices);
        std::atexit([] {
            for (const std::string& s : sPaths) {
                if (!s.empty()) {
                    std::remove(s.c_str());
                }
            }
        });
    }
    return sPath;
}

void f_set_rows(benchmark::State& state, size_t iRows)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(iRows));
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(iRows), benchmark::Counter::kIsIterationInvariantRate);
}

// The scanner delivering each row into the table, as the window's paste did.
void BM_ScanRowByRow(benchmark::State& state)
{
    const std::string& s = f_text(false);
    size_t iRows = 0;
    for (auto _ : state) {
        UserTable table;
        iRows = 0;
        const ScanOutcome outcome = f_scan_matrix(s, [&](const std::string& id, const Selection& sel) {
            table.f_append(id, sel);
            ++iRows;
        });
        benchmark::DoNotOptimize(outcome);
        benchmark::DoNotOptimize(table.f_user_count());
    }
    f_set_rows(state, iRows);
}
BENCHMARK(BM_ScanRowByRow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scanner filling the table run by run; range(0) threads (1: one core, 0: all), range(1) 1
// for a million users of one choice each in place of 100,000 users of 50.
void BM_ScanIntoTable(benchmark::State& state)
{
    const std::string& s = f_text(state.range(1) != 0);
    size_t iRows = 0;
    for (auto _ : state) {
        UserTable table;
        const ScanOutcome outcome = f_scan_matrix_into(s, table, static_cast<unsigned>(state.range(0)));
        benchmark::DoNotOptimize(outcome);
        iRows = 0;
        for (const auto& [id, vSel] : table.f_users()) {
            iRows += vSel.size();
        }
    }
    f_set_rows(state, iRows);
}
BENCHMARK(BM_ScanIntoTable)
    ->ArgNames({"threads", "million_users"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Runs varnexa-cli with vArgs in a process of its own, pinned to one core when bOneCore: the
// installed program's build when bProgram (start-up included), else this program run again.
// Returns the run's peak memory in kB (0 for the installed program), or -1 when it failed.
// The run again reports its own peak through a pipe: the kernel carries the largest resident
// size across exec, so the child's rusage would count the generated texts this process holds.
long f_run_cli_process(const std::vector<std::string>& vArgs, bool bOneCore, bool bProgram = false)
{
    // Spawned rather than forked: copying this process's page tables would be timed with the run.
    int fds[2] = {-1, -1};
    if (!bProgram && (::pipe(fds) != 0 || ::fcntl(fds[0], F_SETFD, FD_CLOEXEC) != 0)) {
        return -1;
    }
    const std::string sPeakFd = std::to_string(fds[1]);
    std::vector<char*> vArgv = {const_cast<char*>("varnexa-cli")};
    if (!bProgram) {
        vArgv.push_back(const_cast<char*>(kRunCli));
        vArgv.push_back(const_cast<char*>(sPeakFd.c_str()));
    }
    for (const std::string& s : vArgs) {
        vArgv.push_back(const_cast<char*>(s.c_str()));
    }
    vArgv.push_back(nullptr);
    // The run inherits this process's cores; one of them for the while of its start when bOneCore.
    cpu_set_t before;
    CPU_ZERO(&before);
    sched_getaffinity(0, sizeof before, &before);
    if (bOneCore) {
        int iCpu = 0;
        while (iCpu < CPU_SETSIZE && !CPU_ISSET(iCpu, &before)) {
            ++iCpu;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(iCpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    pid_t pid = -1;
    const int iSpawn =
        ::posix_spawn(&pid, bProgram ? VARNEXA_CLI_PROGRAM : "/proc/self/exe", nullptr, nullptr, vArgv.data(), environ);
    if (bOneCore) {
        sched_setaffinity(0, sizeof before, &before);
    }
    std::string sPeak;
    if (!bProgram) {
        ::close(fds[1]);
        char buf[64];
        ssize_t r;
        while ((r = ::read(fds[0], buf, sizeof buf)) > 0 || (r < 0 && errno == EINTR)) {
            sPeak.append(buf, static_cast<size_t>(std::max<ssize_t>(r, 0)));
        }
        ::close(fds[0]);
    }
    if (iSpawn != 0) {
        return -1;
    }
    int iStatus = 0;
    ::waitpid(pid, &iStatus, 0);
    if (!WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0 || (!bProgram && sPeak.empty())) {
        return -1;
    }
    return bProgram ? 0 : std::atol(sPeak.c_str());
}

// This process's own peak resident size in kB, from the kernel's account of its memory since exec.
long f_own_peak_kb()
{
    std::ifstream status("/proc/self/status");
    std::string sLine;
    while (std::getline(status, sLine)) {
        if (sLine.rfind("VmHWM:", 0) == 0) {
            return std::atol(sLine.c_str() + 6);
        }
    }
    return 0;
}

// The whole tool over a generated file, with vOptions; range(2) 1 pins it to one core and one job.
void f_cli_analyze(benchmark::State& state, const std::vector<std::string>& vOptions)
{
    const std::string& sPath = f_file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool bOneCore = state.range(2) != 0;
    std::vector<std::string> vArgs = {"analyze"};
    vArgs.insert(vArgs.end(), vOptions.begin(), vOptions.end());
    vArgs.push_back(sPath);
    if (bOneCore) {
        vArgs.insert(vArgs.begin() + 1, {"-j", "1"});
    }
    long iPeakKb = 0;
    for (auto _ : state) {
        const long iKb = f_run_cli_process(vArgs, bOneCore);
        if (iKb < 0) {
            state.SkipWithError("varnexa-cli analyze failed");
            break;
        }
        iPeakKb = std::max(iPeakKb, iKb);
    }
    state.counters["peak_MB"] = static_cast<double>(iPeakKb) / 1024.0;
    f_set_rows(state, static_cast<size_t>(state.range(0) * state.range(1)));
}

void BM_CliAnalyze(benchmark::State& state)
{
    f_cli_analyze(state, {});
}
BENCHMARK(BM_CliAnalyze)
    ->ArgNames({"users", "choices", "one_core"})
    ->Args({100000, 50, 0})
    ->Args({100000, 50, 1})
    ->Args({1000000, 1, 0})
    ->Args({1000000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The same run under the published relation (strict cells and the pairs of one bundle beside the
// graph, the count over the closure): meant to stay within 1.2 times the line relation's time.
void BM_CliAnalyzeExpenditure(benchmark::State& state)
{
    f_cli_analyze(state, {"--relation", "expenditure", "--mode", state.range(3) != 0 ? "garp" : "sarp"});
}
BENCHMARK(BM_CliAnalyzeExpenditure)
    ->ArgNames({"users", "choices", "one_core", "garp"})
    ->Args({100000, 50, 0, 0})
    ->Args({100000, 50, 0, 1})
    ->Args({100000, 50, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The line relation under GARP, to set beside the expenditure relation's GARP.
void BM_CliAnalyzeLineGarp(benchmark::State& state)
{
    f_cli_analyze(state, {"--mode", "garp"});
}
BENCHMARK(BM_CliAnalyzeLineGarp)
    ->ArgNames({"users", "choices", "one_core"})
    ->Args({100000, 50, 0})
    ->Args({100000, 50, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The measures as a study asks for them, the whole program: range(0) 0 the panel of 1,182 subjects
// × 25 budgets with every measure of the expenditure relation on every core, 3 the same panel's
// symmetric run (the goal: 0 and 3 together 10 s at most, every subject proven); 1 the four budget
// files (each on its own) with --measures all, 2 the same plain (the goal: 1 at most 3 times 2).
void BM_CliMeasures(benchmark::State& state)
{
    const std::string sOut = "/tmp/varnexa-bench-measures-" + std::to_string(::getpid()) + ".csv";
    std::vector<std::string> vArgs = {"analyze", "--format", "tidy", "-o", sOut};
    if (state.range(0) == 0 || state.range(0) == 3) {
        vArgs.insert(vArgs.end(), {"--mode", "garp", "--jobs", std::to_string(std::thread::hardware_concurrency()),
                                   "--relation", "expenditure"});
        if (state.range(0) == 3) {
            vArgs.insert(vArgs.end(), {"--symmetric", "--measures", "varian,inverse_varian,nmci,swaps,harp,cm"});
        } else {
            vArgs.insert(vArgs.end(), {"--measures", "all,varian,inverse_varian,nmci,swaps,harp,cm"});
        }
        vArgs.push_back(VARNEXA_CKMS_FILE);
    } else {
        vArgs.insert(vArgs.end(), {"--mode", "all", "--by-file"}); // pooled, a subject would be 200 choices
        if (state.range(0) == 1) {
            vArgs.insert(vArgs.end(), {"--measures", "all"});
        }
        for (const char* sFile : {"dictator", "moral", "observer", "risk"}) {
            vArgs.push_back(std::string(VARNEXA_DATA_DIR) + "/" + sFile + ".txt");
        }
    }
    for (auto _ : state) {
        if (f_run_cli_process(vArgs, false, true) < 0) {
            state.SkipWithError("varnexa-cli analyze failed");
            break;
        }
    }
    std::filesystem::remove(sOut);
    static const char* const kLabels[] = {"panel, every measure, all cores", "budget data, --measures all",
                                          "budget data, plain", "panel, symmetric, every measure, all cores"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_CliMeasures)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

// The dictator file (276 users) as a user runs it, the program itself, results to a file:
// range(0) 0 without details, 1 with --details into an empty folder, 2 into the folder the
// previous run filled (a run repeated), 3 into it under the other mode each time (every file
// replaced). The time of emptying the folder is not counted.
void BM_CliDetails(benchmark::State& state)
{
    const std::string sInput = std::string(VARNEXA_DATA_DIR) + "/dictator.txt";
    if (!std::ifstream(sInput)) {
        std::fprintf(stderr, "varnexa-bench-input: no budget data in %s\n", sInput.c_str());
        std::exit(1);
    }
    const std::string sBase = "/tmp/varnexa-bench-details-" + std::to_string(::getpid());
    const std::string sDir = sBase + "/details";
    std::filesystem::create_directories(sBase);
    std::vector<std::string> vArgs = {"analyze", "-o", sBase + "/results.csv", sInput};
    if (state.range(0) != 0) {
        vArgs.insert(vArgs.end() - 1, {"--details", sDir});
    }
    if (state.range(0) >= 2) {
        vArgs.insert(vArgs.begin() + 1, {"--mode", "sarp"});
        if (f_run_cli_process(vArgs, false, true) < 0) {
            state.SkipWithError("varnexa-cli analyze failed");
        }
    }
    bool bWarp = false;
    for (auto _ : state) {
        if (state.range(0) == 1) {
            state.PauseTiming();
            std::filesystem::remove_all(sDir);
            state.ResumeTiming();
        }
        if (state.range(0) == 3) {
            // Every text changes with the mode, so every file of the run before is replaced.
            bWarp = !bWarp;
            vArgs[2] = bWarp ? "warp" : "sarp"; // the value after --mode
        }
        if (f_run_cli_process(vArgs, false, true) < 0) {
            state.SkipWithError("varnexa-cli analyze failed");
            break;
        }
    }
    std::filesystem::remove_all(sBase);
    static const char* const kLabels[] = {"plain", "details, empty folder", "details, repeated",
                                          "details, every file replaced"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_CliDetails)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

// argv: the pipe for the peak memory, then varnexa-cli's arguments.
int f_run_cli_args(int argc, char** argv)
{
    if (argc < 1) {
        return 2;
    }
    const int iPeakFd = std::atoi(argv[0]);
    std::vector<std::string> vArgs = {"varnexa-cli"};
    vArgs.insert(vArgs.end(), argv + 1, argv + argc);
    std::ofstream null("/dev/null");
    const int iCode = f_run_cli(vArgs, {std::cin, null, std::cerr});
    const std::string sPeak = std::to_string(f_own_peak_kb()) + "\n";
    if (::write(iPeakFd, sPeak.data(), sPeak.size()) != static_cast<ssize_t>(sPeak.size())) {
        return 3;
    }
    return iCode;
}

} // namespace
} // namespace varnexa

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == varnexa::kRunCli) {
        return varnexa::f_run_cli_args(argc - 2, argv + 2);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
