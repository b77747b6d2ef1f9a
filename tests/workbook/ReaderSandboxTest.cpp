// The reader process's filter, run for real: each call in a child of its own, which the filter
// must either let through or end with SIGSYS.
#include "workbook/ReaderSandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace varnexa {
namespace {

class ReaderSandbox : public testing::Test
{
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("varnexa-sandbox-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        sWorkbook = (dir / "book.xlsx").string();
        sOther = (dir / "secret.txt").string();
        std::ofstream(sWorkbook) << "PK workbook";
        std::ofstream(sOther) << "secret";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The wait status of a child that installs the filter over the workbook and runs fnCall;
    // fnCall's result is its exit status.
    int f_run_restricted(const std::function<int()>& fnCall) const
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(sWorkbook.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || !sandbox::f_restrict(fd, sWorkbook)) {
                ::_exit(100);
            }
            ::_exit(fnCall());
        }
        int iStatus = 0;
        ::waitpid(pid, &iStatus, 0);
        return iStatus;
    }

    std::filesystem::path dir;
    std::string sWorkbook, sOther;
};

TEST_F(ReaderSandbox, ForbiddenCallsEndTheReader)
{
    const int iProbe = f_run_restricted([] { return 0; });
    if (WIFEXITED(iProbe) && WEXITSTATUS(iProbe) == 100) {
        GTEST_SKIP() << "no filter on this platform or build";
    }
    const pid_t parent = ::getpid();
    const struct
    {
        const char* name;
        std::function<int()> fnCall;
        bool bAllowed;
    } cases[] = {
        // The workbook by its name, for reading: a copy of the descriptor, read from its start.
        {"open the workbook",
         [&] {
             char buf[2] = {};
             const int fd = ::open(sWorkbook.c_str(), O_RDONLY);
             return fd >= 0 && ::read(fd, buf, 2) == 2 && buf[0] == 'P' && buf[1] == 'K' ? 0 : 1;
         },
         true},
        {"fopen the workbook twice",
         [&] {
             std::FILE* pFirst = std::fopen(sWorkbook.c_str(), "rb");
             std::FILE* pSecond = std::fopen(sWorkbook.c_str(), "rb");
             return pFirst && pSecond && std::fgetc(pSecond) == 'P' ? 0 : 1;
         },
         true},
        {"open another file", [&] { return ::open(sOther.c_str(), O_RDONLY) >= 0 ? 0 : 1; }, false},
        {"open the workbook for writing", [&] { return ::open(sWorkbook.c_str(), O_WRONLY) >= 0 ? 0 : 1; }, false},
        {"create a file", [&] { return ::open((dir / "new").c_str(), O_RDONLY | O_CREAT, 0600) >= 0 ? 0 : 1; }, false},
        {"open by the legacy call", [&] { return ::syscall(SYS_open, sOther.c_str(), O_RDONLY) >= 0 ? 0 : 1; }, false},
        {"own limits by 0",
         [] {
             rlimit r{};
             return ::syscall(SYS_prlimit64, 0, RLIMIT_CORE, nullptr, &r) == 0 ? 0 : 1;
         },
         true},
        {"own limits by pid",
         [] {
             rlimit r{};
             return ::syscall(SYS_prlimit64, ::getpid(), RLIMIT_CORE, nullptr, &r) == 0 ? 0 : 1;
         },
         true},
        {"another process's limits",
         [parent] {
             rlimit r{};
             return ::syscall(SYS_prlimit64, parent, RLIMIT_CORE, nullptr, &r) == 0 ? 0 : 1;
         },
         false},
        {"signal to itself", [] { return ::syscall(SYS_tgkill, ::getpid(), ::gettid(), 0) == 0 ? 0 : 1; }, true},
        {"signal to another process", [parent] { return ::syscall(SYS_tgkill, parent, parent, 0) == 0 ? 0 : 1; },
         false},
        {"kill", [parent] { return ::kill(parent, 0) == 0 ? 0 : 1; }, false},
        // A descriptor's own state: what the readers and the open above need.
        {"open the workbook close-on-exec",
         [&] { return ::fcntl(::open(sWorkbook.c_str(), O_RDONLY | O_CLOEXEC), F_GETFD) == FD_CLOEXEC ? 0 : 1; }, true},
        {"fstat an open descriptor",
         [&] {
             struct stat st
             {
             };
             return ::fstat(::open(sWorkbook.c_str(), O_RDONLY), &st) == 0 && st.st_size == 11 ? 0 : 1;
         },
         true},
        {"fstat by the plain call",
         [] {
             struct stat st
             {
             };
             return ::syscall(SYS_fstat, 1, &st) == 0 ? 0 : 1;
         },
         true},
        // Names looked up: any file's size and times, and where /proc's links point.
        {"stat another file",
         [&] {
             struct stat st
             {
             };
             return ::stat(sOther.c_str(), &st) == 0 ? 0 : 1;
         },
         false},
        {"stat the workbook by name",
         [&] {
             struct stat st
             {
             };
             return ::stat(sWorkbook.c_str(), &st) == 0 ? 0 : 1;
         },
         false},
        {"fstatat a name with AT_EMPTY_PATH",
         [&] {
             struct stat st
             {
             };
             return ::fstatat(AT_FDCWD, sOther.c_str(), &st, AT_EMPTY_PATH) == 0 ? 0 : 1;
         },
         false},
        {"statx",
         [&] {
             struct statx st
             {
             };
             return ::syscall(SYS_statx, AT_FDCWD, sOther.c_str(), 0, STATX_SIZE, &st) == 0 ? 0 : 1;
         },
         false},
        {"readlink",
         [] {
             char buf[256];
             return ::readlink("/proc/self/exe", buf, sizeof buf) > 0 ? 0 : 1;
         },
         false},
        {"readlinkat",
         [] {
             char buf[256];
             return ::readlinkat(AT_FDCWD, "/proc/self/exe", buf, sizeof buf) > 0 ? 0 : 1;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int iStatus = f_run_restricted(c.fnCall);
        if (c.bAllowed) {
            EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << iStatus;
        } else {
            EXPECT_TRUE(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == SIGSYS) << iStatus;
        }
    }
}

// fcntl by command, on a descriptor of the workbook. A command that reaches beyond the
// descriptor (signals sent to another process, locks, leases) ends the reader.
TEST_F(ReaderSandbox, FcntlOnlyWithTheDescriptorsOwnCommands)
{
    const int iProbe = f_run_restricted([] { return 0; });
    if (WIFEXITED(iProbe) && WEXITSTATUS(iProbe) == 100) {
        GTEST_SKIP() << "no filter on this platform or build";
    }
    const long iParent = ::getpid();
    struct f_owner_ex owner
    {
        F_OWNER_PID, static_cast<pid_t>(iParent)
    };
    struct flock lock
    {
    };
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    const struct
    {
        const char* name;
        unsigned long long iCommand; // high bits beyond the 32 the kernel reads are allowed
        long iArgument;
        bool bAllowed;
    } cases[] = {
        {"F_DUPFD", F_DUPFD, 0, true},
        {"F_DUPFD_CLOEXEC", F_DUPFD_CLOEXEC, 0, true},
        {"F_GETFD", F_GETFD, 0, true},
        {"F_SETFD", F_SETFD, FD_CLOEXEC, true},
        {"F_GETFL", F_GETFL, 0, true},
        {"F_SETFL O_NONBLOCK", F_SETFL, O_NONBLOCK, true},
        {"F_SETFL O_ASYNC", F_SETFL, O_ASYNC, false},
        {"F_SETFL O_ASYNC|O_NONBLOCK", F_SETFL, O_ASYNC | O_NONBLOCK, false},
        {"F_SETOWN", F_SETOWN, iParent, false},
        {"F_SETOWN in high bits", (1ULL << 32) | F_SETOWN, iParent, false},
        {"F_SETOWN_EX", F_SETOWN_EX, reinterpret_cast<long>(&owner), false},
        {"F_GETOWN", F_GETOWN, 0, false},
        {"F_SETSIG", F_SETSIG, SIGTERM, false},
        {"F_SETLEASE", F_SETLEASE, F_RDLCK, false},
        {"F_NOTIFY", F_NOTIFY, DN_ACCESS, false},
        {"F_GETLK", F_GETLK, reinterpret_cast<long>(&lock), false},
        {"F_SETLK", F_SETLK, reinterpret_cast<long>(&lock), false},
        {"F_SETLKW", F_SETLKW, reinterpret_cast<long>(&lock), false},
        {"F_OFD_SETLK", F_OFD_SETLK, reinterpret_cast<long>(&lock), false},
        {"F_OFD_SETLKW", F_OFD_SETLKW, reinterpret_cast<long>(&lock), false},
        {"F_OFD_GETLK", F_OFD_GETLK, reinterpret_cast<long>(&lock), false},
        {"F_SETPIPE_SZ", F_SETPIPE_SZ, 1 << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int iStatus = f_run_restricted([&] {
            const int fd = ::open(sWorkbook.c_str(), O_RDONLY);
            return fd >= 0 && ::syscall(SYS_fcntl, fd, c.iCommand, c.iArgument) >= 0 ? 0 : 1;
        });
        if (c.bAllowed) {
            EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << iStatus;
        } else {
            EXPECT_TRUE(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == SIGSYS) << iStatus;
        }
    }
}

} // namespace
} // namespace varnexa
