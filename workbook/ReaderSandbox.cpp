#include "workbook/ReaderSandbox.h"

#if defined(__linux__) && defined(__x86_64__)
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <vector>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARNEXA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VARNEXA_SANITIZED 1
#endif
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

} // namespace

void f_restrict()
{
    // Allowed outright: reading and closing what is open, memory, time, signals and thread
    // bookkeeping of the C++ runtime, exiting.
    const unsigned vAllowed[] = {
        SYS_read,          SYS_pread64,      SYS_readv,       SYS_lseek,         SYS_close,
        SYS_fstat,         SYS_newfstatat,   SYS_statx,       SYS_mmap,          SYS_munmap,
        SYS_mremap,        SYS_mprotect,     SYS_brk,         SYS_madvise,       SYS_futex,
        SYS_set_robust_list, SYS_rseq,       SYS_rt_sigprocmask, SYS_rt_sigaction, SYS_rt_sigreturn,
        SYS_sigaltstack,   SYS_gettid,       SYS_getpid,      SYS_sched_yield,   SYS_sched_getaffinity,
        SYS_clock_gettime, SYS_clock_nanosleep, SYS_nanosleep, SYS_getrandom,    SYS_exit,
        SYS_exit_group,    SYS_tgkill,       SYS_prlimit64,   SYS_getcwd,        SYS_readlink,
        SYS_fcntl,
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
    // openat: read-only, no creating.
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4));
    v.push_back(f_stmt(BPF_LD | BPF_W | BPF_ABS, f_arg_low(2)));
    v.push_back(f_jump(BPF_JMP | BPF_JSET | BPF_K, O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND, 1, 0));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    // clone: threads of this process only, never a new process.
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 4));
    v.push_back(f_stmt(BPF_LD | BPF_W | BPF_ABS, f_arg_low(0)));
    v.push_back(f_jump(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    // clone3 passes its flags in memory a filter cannot see: refuse it so that the C library
    // falls back to clone.
    v.push_back(f_jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    v.push_back(f_stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));

    sock_fprog program{static_cast<unsigned short>(v.size()), v.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
    }
}

#else

void f_restrict() {}

#endif

} // namespace varnexa::sandbox
