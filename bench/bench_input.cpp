// Speed of reading pasted text and text files: the scanner with the table it fills, on one core
// and in parallel, and the whole command-line run over a generated file.
#include "cli/Cli.h"
#include "core/MatrixScanner.h"
#include "core/UserTable.h"
#include "load/InputLoading.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace varnexa {
namespace {

// The argument that makes this program run varnexa-cli with the arguments after it in place of
// the benchmarks.
constexpr const char* kRunCli = "--run-cli";
// In place of varnexa-cli's arguments: only read the file after it as the tool reads its inputs.
constexpr const char* kLoadOnly = "--load-only";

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

// Real subjects, each the 50 rows of one subject of the budget data (the four files' 1,104), taken
// in turn under the ids 1 to iUsers, written to a file once per benchmark process.
const std::string& f_real_file(int iUsers)
{
    static std::map<int, std::string> mapPaths;
    std::string& sPath = mapPaths[iUsers];
    if (!sPath.empty()) {
        return sPath;
    }
    std::vector<std::string> vSubjects; // each subject's rows without their id
    for (const char* sFile : {"dictator", "moral", "observer", "risk"}) {
        std::ifstream in(std::string(VARNEXA_DATA_DIR) + "/" + sFile + ".txt");
        std::string sLine, sLast;
        while (std::getline(in, sLine)) {
            const size_t tab = sLine.find('\t');
            if (vSubjects.empty() || sLine.compare(0, tab, sLast) != 0) {
                sLast = sLine.substr(0, tab);
                vSubjects.emplace_back();
            }
            vSubjects.back().append(sLine, tab, std::string::npos).push_back('\n');
        }
    }
    if (vSubjects.empty()) {
        std::fprintf(stderr, "varnexa-bench-input: no budget data in %s\n", VARNEXA_DATA_DIR);
        std::exit(1);
    }
    sPath = "/tmp/varnexa-bench-input-" + std::to_string(::getpid()) + "-real-" + std::to_string(iUsers) + ".txt";
    std::ofstream out(sPath, std::ios::binary);
    std::string sBuf;
    for (int u = 0; u < iUsers; ++u) {
        const std::string& sRows = vSubjects[static_cast<size_t>(u) % vSubjects.size()];
        const std::string sId = std::to_string(u + 1);
        for (size_t at = 0; at < sRows.size();) {
            const size_t lf = sRows.find('\n', at);
            sBuf += sId;
            sBuf.append(sRows, at, lf + 1 - at);
            at = lf + 1;
        }
        if (sBuf.size() > (size_t{1} << 24)) {
            out << sBuf;
            sBuf.clear();
        }
    }
    out << sBuf;
    std::atexit([] {
        for (const auto& [iCount, sName] : mapPaths) {
            std::remove(sName.c_str());
        }
    });
    return sPath;
}

// The runs over real subjects: 100,000 and 1,000,000 users on every core and on one, and the
// million through a stream.
void f_real_runs(benchmark::internal::Benchmark* pBench)
{
    pBench->Args({100000, 0, 0})
        ->Args({100000, 1, 0})
        ->Args({1000000, 0, 0})
        ->Args({1000000, 0, 1})
        ->Args({1000000, 1, 0})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

// users/s and GB/s of a run over the file sPath of iUsers users, and the processor time of one
// run when dCpuTotal (over all runs) is not negative.
void f_set_users(benchmark::State& state, int iUsers, const std::string& sPath, double dCpuTotal)
{
    const double dBytes = static_cast<double>(std::filesystem::file_size(sPath));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * iUsers);
    state.counters["users/s"] = benchmark::Counter(iUsers, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["GB/s"] = benchmark::Counter(dBytes / 1e9, benchmark::Counter::kIsIterationInvariantRate);
    if (dCpuTotal >= 0.0) {
        state.counters["cpu_s"] =
            dCpuTotal / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    }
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
        for (const auto& [id, record] : table.f_users()) {
            const std::vector<Selection>& vSel = *record.f_lines();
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

// This process's processor time so far, user and system, in seconds.
double f_cpu_seconds()
{
    struct rusage usage
    {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reading alone, as every front end reads: the real subjects' file (f_real_file) into a user
// table; range(0) users of 50 choices, range(1) 1 on one thread, range(2) 1 through a stream
// (standard input's path) in place of the file.
void BM_LoadRealFile(benchmark::State& state)
{
    const int iUsers = static_cast<int>(state.range(0));
    const std::string& sPath = f_real_file(iUsers);
    const unsigned iJobs = state.range(1) != 0 ? 1 : 0;
    double dCpu = 0.0;
    for (auto _ : state) {
        UserTable table;
        const double dStart = f_cpu_seconds();
        std::ifstream file(sPath, std::ios::binary);
        std::istringstream none;
        const LoadOutcome load =
            state.range(2) != 0 ? f_load_file("-", file, table, iJobs) : f_load_file(sPath, none, table, iJobs);
        dCpu += f_cpu_seconds() - dStart;
        if (!load.f_ok() || table.f_user_count() != static_cast<size_t>(iUsers)) {
            state.SkipWithError("the file did not load");
            break;
        }
        state.PauseTiming(); // freeing the table is not reading
        table.f_clear();
        state.ResumeTiming();
    }
    f_set_users(state, iUsers, sPath, dCpu);
}
BENCHMARK(BM_LoadRealFile)->ArgNames({"users", "one_thread", "stream"})->Apply(f_real_runs);

// Runs varnexa-cli with vArgs in a process of its own, pinned to one core when bOneCore: sProgram
// when bProgram (start-up included), else this program run again; with sPipeFrom, its standard
// input is that file through a pipe, written by cat. Returns the run's peak memory in kB (0 for a
// program), or -1 when it failed; *pCpuSeconds receives the run's processor time (user and system).
// The run again reports its own peak through a pipe: the kernel carries the largest resident
// size across exec, so the child's rusage would count the generated texts this process holds.
long f_run_cli_process(const std::vector<std::string>& vArgs, bool bOneCore, bool bProgram = false,
                       const std::string& sProgram = VARNEXA_CLI_PROGRAM, const std::string& sPipeFrom = {},
                       double* pCpuSeconds = nullptr)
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
    pid_t catPid = -1;
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!sPipeFrom.empty() && ::pipe(pipeFds) == 0) {
        char* catArgv[] = {const_cast<char*>("cat"), const_cast<char*>(sPipeFrom.c_str()), nullptr};
        posix_spawn_file_actions_t catActions;
        posix_spawn_file_actions_init(&catActions);
        posix_spawn_file_actions_adddup2(&catActions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&catActions, pipeFds[0]);
        ::posix_spawnp(&catPid, "cat", &catActions, nullptr, catArgv, environ);
        posix_spawn_file_actions_destroy(&catActions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    const int iSpawn =
        ::posix_spawn(&pid, bProgram ? sProgram.c_str() : "/proc/self/exe", &actions, nullptr, vArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeFds[0] >= 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    }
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
    struct rusage usage
    {
    };
    ::wait4(pid, &iStatus, 0, &usage);
    if (catPid > 0) {
        ::waitpid(catPid, nullptr, 0);
    }
    if (pCpuSeconds) {
        *pCpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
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

// The arguments of one analyze run over a generated file, with vOptions; range(2) 1: one job.
std::vector<std::string> f_analyze_args(const benchmark::State& state, const std::vector<std::string>& vOptions)
{
    const std::string& sPath = f_file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::string> vArgs = {"analyze"};
    vArgs.insert(vArgs.end(), vOptions.begin(), vOptions.end());
    vArgs.push_back(sPath);
    if (state.range(2) != 0) {
        vArgs.insert(vArgs.begin() + 1, {"-j", "1"});
    }
    return vArgs;
}

// The whole tool over a generated file, with vOptions; range(2) 1 pins it to one core and one job.
// With pBeside, each iteration also runs that other analyze (the line relation's), untimed, and
// the counter ratio_to_line is the least wall clock of the timed runs over the least of its.
void f_cli_analyze(benchmark::State& state, const std::vector<std::string>& vOptions,
                   const std::vector<std::string>* pBeside = nullptr)
{
    const bool bOneCore = state.range(2) != 0;
    const std::vector<std::string> vArgs = f_analyze_args(state, vOptions);
    const std::vector<std::string> vBesideArgs = pBeside ? f_analyze_args(state, *pBeside) : std::vector<std::string>{};
    using Clock = std::chrono::steady_clock;
    double dLeast = 0.0, dLeastBeside = 0.0;
    long iPeakKb = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const long iKb = f_run_cli_process(vArgs, bOneCore);
        const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (iKb < 0) {
            state.SkipWithError("varnexa-cli analyze failed");
            break;
        }
        iPeakKb = std::max(iPeakKb, iKb);
        dLeast = dLeast == 0.0 ? dSeconds : std::min(dLeast, dSeconds);
        if (pBeside) {
            state.PauseTiming();
            const Clock::time_point besideStart = Clock::now();
            const long iBesideKb = f_run_cli_process(vBesideArgs, bOneCore);
            const double dBeside = std::chrono::duration<double>(Clock::now() - besideStart).count();
            state.ResumeTiming();
            if (iBesideKb < 0) {
                state.SkipWithError("varnexa-cli analyze (beside) failed");
                break;
            }
            dLeastBeside = dLeastBeside == 0.0 ? dBeside : std::min(dLeastBeside, dBeside);
        }
    }
    state.counters["peak_MB"] = static_cast<double>(iPeakKb) / 1024.0;
    if (pBeside && dLeastBeside > 0.0) {
        state.counters["ratio_to_line"] = dLeast / dLeastBeside;
    }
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

// The whole tool on real subjects (f_real_file), results to /dev/null: range(0) users of 50
// choices, range(1) 1 pins it to one core and one job, range(2) 1 reads the file from standard
// input through a pipe. The program is this build's, or the one VARNEXA_BENCH_CLI names (an
// earlier build, for figures before and after in one session). users/s and GB/s count the whole
// process; cpu_s is its processor time per run.
void BM_CliRealUsers(benchmark::State& state)
{
    const int iUsers = static_cast<int>(state.range(0));
    const std::string& sPath = f_real_file(iUsers);
    const bool bOneCore = state.range(1) != 0;
    const bool bPipe = state.range(2) != 0;
    const char* sOther = std::getenv("VARNEXA_BENCH_CLI");
    std::vector<std::string> vArgs = {"analyze", "-o", "/dev/null"};
    if (bOneCore) {
        vArgs.insert(vArgs.end(), {"-j", "1"});
    }
    vArgs.push_back(bPipe ? "-" : sPath);
    double dCpu = 0.0;
    for (auto _ : state) {
        double d = 0.0;
        if (f_run_cli_process(vArgs, bOneCore, true, sOther ? sOther : VARNEXA_CLI_PROGRAM, bPipe ? sPath : "", &d)
            < 0) {
            state.SkipWithError("varnexa-cli analyze failed");
            break;
        }
        dCpu += d;
    }
    f_set_users(state, iUsers, sPath, dCpu);
    // The goals of a named file on 15 cores, and of the million on one, beside the figures.
    const double dGoal = bPipe ? 0.0 : iUsers >= 1000000 ? (bOneCore ? 4.0 : 1.0) : bOneCore ? 0.0 : 0.12;
    if (dGoal > 0.0) {
        state.counters["goal_s"] = dGoal;
    }
    state.SetLabel(sOther ? sOther : "this build");
}
BENCHMARK(BM_CliRealUsers)->ArgNames({"users", "one_core", "pipe"})->Apply(f_real_runs);

// The tool's reading alone as a process of its own (start, reading, the table; no analysis), the
// figure the packages' read functions are measured against: range(0) users of 50 choices.
void BM_ReadProcess(benchmark::State& state)
{
    const int iUsers = static_cast<int>(state.range(0));
    const std::string& sPath = f_real_file(iUsers);
    long iPeakKb = 0;
    for (auto _ : state) {
        const long iKb = f_run_cli_process({kLoadOnly, sPath}, false);
        if (iKb < 0) {
            state.SkipWithError("reading failed");
            break;
        }
        iPeakKb = std::max(iPeakKb, iKb);
    }
    state.counters["peak_MB"] = static_cast<double>(iPeakKb) / 1024.0;
    f_set_users(state, iUsers, sPath, -1.0);
}
BENCHMARK(BM_ReadProcess)
    ->ArgName("users")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The same run under the published relation (strict cells and the pairs of one bundle beside the
// graph, the count over the closure): meant to stay within 1.2 times the line relation's time,
// which each iteration measures beside it (ratio_to_line: the least of each).
void BM_CliAnalyzeExpenditure(benchmark::State& state)
{
    const char* sMode = state.range(3) != 0 ? "garp" : "sarp";
    const std::vector<std::string> vLine = {"--relation", "line", "--mode", sMode};
    f_cli_analyze(state, {"--relation", "expenditure", "--mode", sMode}, &vLine);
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
        vArgs.insert(vArgs.end(),
                     {"--mode", "garp", "--jobs", std::to_string(std::thread::hardware_concurrency()), "--relation",
                      "expenditure"});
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
    int iCode = 0;
    if (vArgs.size() == 3 && vArgs[1] == kLoadOnly) {
        std::vector<LoadedFile> vLoaded;
        iCode = f_load_files({vArgs[2]}, std::cin, vLoaded).f_ok() ? 0 : 1;
    } else {
        iCode = f_run_cli(vArgs, {std::cin, null, std::cerr});
    }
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
