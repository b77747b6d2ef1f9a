#include "workbook/ReaderSandbox.h"

#include "core/Sanitized.h"

#if defined(__linux__) && defined(__x86_64__)
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <vector>
#endif

namespace varnexa::sandbox {

#if defined(__linux__) && defined(__x86_64__) && !defined(VARNEXA_SANITIZED)

namespace {

sock_filter f_stmt(unsigned short iCode, unsigned iK)
{
    return sock_filter{iCode, 0, 0, iK};
}

sock_filter f_jump(unsigned short iCode, unsigned iK, unsigned char iTrue, unsigned char iFalse)
{
    return sock_filter{iCode, iTrue, iFalse, iK};
}

constexpr unsigned kNr = offsetof(seccomp_data, nr);
constexpr unsigned kArch = offsetof(seccomp_data, arch);
constexpr unsigned f_arg_low(int k)
{
    return static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * static_cast<size_t>(k));
}

// A rule for one value of the accumulator (a call's number, fcntl's command): when it equals
// iValue, the call is allowed if argument iArg has iFlag set (bSet) or clear (!bSet) and ends the
// process otherwise; any other value goes on to the next rule.
void f_push_flag_rule(std::vector<sock_filter>& v, unsigned iValue, int iArg, unsigned iFlag, bool bSet)
{
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, iValue, 0, 4));
    v.push_back(f_stmt(BPF_LD | BPF_W | BPF_ABS, f_arg_low(iArg)));
    v.push_back(f_jump(BPF_JMP | BPF_JSET | BPF_K, iFlag, bSet ? 0 : 1, bSet ? 1 : 0));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
}

constexpr int kSeccompTrapped = 1; // si_code of a call the filter trapped (SYS_SECCOMP of the kernel)
constexpr unsigned kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;

// Set once before the filter, read by the handler.
int fdWorkbookCopy = -1;
std::string* pWorkbookName = nullptr;

bool f_same_text(const char* p, const std::string& s)
{
    size_t k = 0;
    for (; k < s.size(); ++k) {
        if (p[k] != s[k]) {
            return false;
        }
    }
    return p[k] == '\0';
}

// The filter traps openat and newfstatat here. The workbook's own name for reading gets a copy of
// the descriptor, at its start as a fresh open would be (the readers open it one at a time, so
// sharing the offset does not matter); anything else ends the process with SIGSYS, as the
// filter itself ends it for other calls. The kernel opens nothing and looks up no name.
void f_on_trapped_call(int, siginfo_t* pInfo, void* pContext)
{
    greg_t* vRegisters = static_cast<ucontext_t*>(pContext)->uc_mcontext.gregs;
    const auto* pName = reinterpret_cast<const char*>(vRegisters[REG_RSI]);
    const bool bTrapped = pInfo->si_code == kSeccompTrapped;
    const auto iFlags = static_cast<unsigned long long>(vRegisters[REG_RDX]);
    if (bTrapped && pInfo->si_syscall == SYS_openat && pName != nullptr && (iFlags & kWriteFlags) == 0
        && pWorkbookName != nullptr && f_same_text(pName, *pWorkbookName)) {
        const int fd = ::fcntl(fdWorkbookCopy, (iFlags & O_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
        if (fd >= 0) {
            ::lseek(fd, 0, SEEK_SET);
        }
        vRegisters[REG_RAX] = fd >= 0 ? fd : -errno;
        return;
    }
    // The C library's fstat is newfstatat(fd, "", buf, AT_EMPTY_PATH): answered as fstat of that
    // descriptor. A name, even with AT_EMPTY_PATH, would tell any file's size and times.
    const auto iAtFlags = static_cast<unsigned long long>(vRegisters[REG_R10]);
    if (bTrapped && pInfo->si_syscall == SYS_newfstatat && pName != nullptr && pName[0] == '\0'
        && (iAtFlags & AT_EMPTY_PATH) != 0) {
        const long rc = ::syscall(SYS_fstat, vRegisters[REG_RDI], vRegisters[REG_RDX]);
        vRegisters[REG_RAX] = rc >= 0 ? rc : -errno;
        return;
    }
    struct sigaction deflt
    {
    };
    deflt.sa_handler = SIG_DFL;
    ::sigaction(SIGSYS, &deflt, nullptr);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGSYS);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGSYS);
    ::_exit(128 + SIGSYS);
}

} // namespace

bool f_restrict(int fdWorkbook, const std::string& sWorkbook)
{
    fdWorkbookCopy = fdWorkbook;
    pWorkbookName = new std::string(sWorkbook); // kept for the process's life
    struct sigaction trap
    {
    };
    trap.sa_sigaction = f_on_trapped_call;
    trap.sa_flags = SA_SIGINFO;
    if (::sigaction(SIGSYS, &trap, nullptr) != 0) {
        return false;
    }
    const auto iPid = static_cast<unsigned>(::getpid());

    // Allowed outright: reading, fstat and closing what is open, memory, time, signals and thread
    // bookkeeping of the C++ runtime, exiting. Nothing that looks up a name (stat, statx,
    // readlink): the readers need none once the workbook is open, and each would tell of files
    // and /proc beyond it.
    const unsigned vAllowed[] = {
        SYS_read,
        SYS_pread64,
        SYS_readv,
        SYS_lseek,
        SYS_close,
        SYS_fstat,
        SYS_mmap,
        SYS_munmap,
        SYS_mremap,
        SYS_mprotect,
        SYS_brk,
        SYS_madvise,
        SYS_futex,
        SYS_set_robust_list,
        SYS_rseq,
        SYS_rt_sigprocmask,
        SYS_rt_sigaction,
        SYS_rt_sigreturn,
        SYS_sigaltstack,
        SYS_gettid,
        SYS_getpid,
        SYS_sched_yield,
        SYS_sched_getaffinity,
        SYS_clock_gettime,
        SYS_clock_nanosleep,
        SYS_nanosleep,
        SYS_getrandom,
        SYS_exit,
        SYS_exit_group,
        SYS_getcwd,
    };
    std::vector<sock_filter> v;
    v.push_back(f_stmt(BPF_LD | BPF_W | BPF_ABS, kArch));
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    v.push_back(f_stmt(BPF_LD | BPF_W | BPF_ABS, kNr));
    for (unsigned iNr : vAllowed) {
        v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, iNr, 0, 1));
        v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    // write: standard output (the pipe) and standard error only.
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 0, 4));
    v.push_back(f_stmt(BPF_LD | BPF_W | BPF_ABS, f_arg_low(0)));
    v.push_back(f_jump(BPF_JMP | BPF_JGT | BPF_K, 2, 1, 0));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    // openat and newfstatat: answered by f_on_trapped_call, never by the kernel.
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 1, 0));
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_newfstatat, 0, 1));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    // fcntl: the commands below only (the kernel reads the command and F_SETFL's flags as 32
    // bits). Run under strace on .xlsx, .ods and .xls files the readers make no fcntl call at all;
    // f_on_trapped_call duplicates the workbook's descriptor (F_DUPFD, F_DUPFD_CLOEXEC), and a
    // descriptor's own flags may be read and set. Refused with the rest: F_SETOWN, F_SETOWN_EX
    // and F_SETSIG with O_ASYNC (which would signal any process), F_SETLEASE, F_NOTIFY, the
    // record locks (F_SETLK, F_SETLKW, F_GETLK and their F_OFD_ forms), F_SETPIPE_SZ.
    const unsigned vFcntlAllowed[] = {F_DUPFD, F_DUPFD_CLOEXEC, F_GETFD, F_SETFD, F_GETFL};
    constexpr auto iFcntlAllowed = static_cast<unsigned char>(std::size(vFcntlAllowed));
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_fcntl, 0, static_cast<unsigned char>(1 + 2 * iFcntlAllowed + 6)));
    v.push_back(f_stmt(BPF_LD | BPF_W | BPF_ABS, f_arg_low(1)));
    for (unsigned iCommand : vFcntlAllowed) {
        v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, iCommand, 0, 1));
        v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    f_push_flag_rule(v, F_SETFL, 2, O_ASYNC, false);
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    // Signals and limits: this process only (the kernel reads the pid as 32 bits: the low word
    // is all there is to compare). tgkill's thread group must be this process; prlimit64's
    // process this one, by its pid or 0.
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_tgkill, 0, 4));
    v.push_back(f_stmt(BPF_LD | BPF_W | BPF_ABS, f_arg_low(0)));
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, iPid, 1, 0));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_prlimit64, 0, 5));
    v.push_back(f_stmt(BPF_LD | BPF_W | BPF_ABS, f_arg_low(0)));
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 2, 0));
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, iPid, 1, 0));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    // clone: threads of this process only, never a new process.
    f_push_flag_rule(v, SYS_clone, 0, CLONE_THREAD, true);
    // clone3 passes its flags in memory a filter cannot see: refuse it so that the C library
    // falls back to clone.
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));

    sock_fprog program{static_cast<unsigned short>(v.size()), v.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

#else

bool f_restrict(int, const std::string&)
{
    return false;
}

#endif

} // namespace varnexa::sandbox
