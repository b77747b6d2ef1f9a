// The tool under a tight address space and with job counts beyond what the system allows: every
// run ends in a message and a status, never by a signal. The real program runs in a child whose
// address space is limited; a sanitizer's shadow memory does not fit such a limit, so those
// builds skip the limited cases.
#include "cli/Cli.h"
#include "core/Sanitized.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

struct Ended
{
    bool bSignalled = false;
    int iStatus = -1;
    std::string sErr;
};

// Runs varnexa-cli with args in a child limited to iAddressBytes of address space (0: no limit),
// standard output thrown away, standard error kept.
Ended f_run_limited(const std::vector<std::string>& vArgs, rlim_t iAddressBytes)
{
    const fs::path errFile = fs::temp_directory_path() / ("varnexa-resources-" + std::to_string(::getpid()) + ".err");
    std::vector<char*> vArgv;
    std::string sProgram = VARNEXA_CLI;
    vArgv.push_back(sProgram.data());
    std::vector<std::string> vCopy = vArgs;
    for (std::string& s : vCopy) {
        vArgv.push_back(s.data());
    }
    vArgv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (iAddressBytes != 0) {
            const rlimit limit{iAddressBytes, iAddressBytes};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(errFile.c_str(), "w", stderr)) {
            ::_exit(127);
        }
        ::execv(vArgv[0], vArgv.data());
        ::_exit(127);
    }
    Ended ended;
    int iWait = 0;
    if (pid < 0 || ::waitpid(pid, &iWait, 0) != pid) {
        return ended;
    }
    ended.bSignalled = WIFSIGNALED(iWait);
    ended.iStatus = WIFEXITED(iWait) ? WEXITSTATUS(iWait) : -1;
    std::ifstream in(errFile);
    ended.sErr.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(errFile);
    return ended;
}

struct ResourceCase
{
    const char* sName;
    std::vector<std::string> vArgs;
    rlim_t iAddressBytes;
    int iStatus;
    const char* sMessage; // a part of standard error, or empty
};

void PrintTo(const ResourceCase& c, std::ostream* os)
{
    *os << c.sName;
}

class CliResources : public ::testing::TestWithParam<ResourceCase>
{
};

TEST_P(CliResources, EndsInAStatusNeverASignal)
{
    const ResourceCase& c = GetParam();
#ifdef VARNEXA_SANITIZED
    if (c.iAddressBytes != 0) {
        GTEST_SKIP() << "an address-space limit cannot hold a sanitizer's shadow memory";
    }
#endif
    std::vector<std::string> vArgs = c.vArgs;
    for (std::string& s : vArgs) {
        if (s == "SMALL_USERS") {
            // 300,000 users of two choices each: a file large enough to be scanned in pieces.
            const fs::path file =
                fs::temp_directory_path() / ("varnexa-small-users-" + std::to_string(::getpid()) + ".txt");
            std::ofstream out(file);
            for (int u = 1; u <= 300000; ++u) {
                out << u << "\t30\t70\t100\t100\n" << u << "\t48\t30\t60\t150\n";
            }
            s = file.string();
        }
    }
    const Ended ended = f_run_limited(vArgs, c.iAddressBytes);
    for (const std::string& s : vArgs) {
        if (s.find("varnexa-small-users-") != std::string::npos) {
            fs::remove(s);
        }
    }
    EXPECT_FALSE(ended.bSignalled) << ended.sErr;
    EXPECT_EQ(ended.iStatus, c.iStatus) << ended.sErr;
    EXPECT_NE(ended.sErr.find(c.sMessage), std::string::npos) << ended.sErr;
}

constexpr rlim_t kMB = rlim_t{1} << 20;

INSTANTIATE_TEST_SUITE_P(
    Cases, CliResources,
    ::testing::Values(
        ResourceCase{"RandomStatsHundredThousandJobs",
                     {"random-stats", "--jobs", "100000", "--seed", "1", "--rounds", "50"},
                     0,
                     CLI_OK,
                     ""},
        ResourceCase{"RandomStatsLargestJobCount",
                     {"random-stats", "--jobs", "4294967295", "--seed", "1", "--rounds", "50"},
                     0,
                     CLI_OK,
                     ""},
        ResourceCase{"RandomStatsRoundOutOfMemory",
                     {"random-stats", "--selections", "1000000", "--rounds", "1", "--seed", "1"},
                     1024 * kMB,
                     CLI_RESOURCE_ERROR,
                     "varnexa-cli: Out of memory.\n"},
        ResourceCase{"AnalyzeOneJobManySmallUsers", {"analyze", "--jobs", "1", "SMALL_USERS"}, 800 * kMB, CLI_OK, ""},
        ResourceCase{"AnalyzeTinyAddressSpace",
                     {"analyze", "--jobs", "4", "SMALL_USERS"},
                     40 * kMB,
                     CLI_RESOURCE_ERROR,
                     "varnexa-cli: "}),
    [](const ::testing::TestParamInfo<ResourceCase>& param) { return param.param.sName; });

} // namespace
} // namespace varnexa
