#include "workbook/IsolatedReader.h"

#include "core/ProgramPlace.h"
#include "core/Sanitized.h"
#include "workbook/ReaderProtocol.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace varnexa {

namespace {

constexpr const char* kProgram = "varnexa-workbook-reader";
// Kept as the message for any abnormal end of the reader.
constexpr const char* kStopped = "the reader stopped: the file is damaged or too large";

// Closes a descriptor when it goes out of scope.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Waits for the child until the deadline, then ends it; its wait status. bKilled: it had to be.
int f_reap(pid_t pid, std::chrono::steady_clock::time_point deadline, bool& bKilled)
{
    Fd process{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
    int iStatus = 0;
    for (;;) {
        const pid_t rc = ::waitpid(pid, &iStatus, WNOHANG);
        if (rc == pid || (rc < 0 && errno != EINTR)) {
            return iStatus;
        }
        const auto iLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (iLeft <= 0) {
            break;
        }
        // Readable once the child has ended; without a process descriptor, a short nap.
        pollfd p{process.fd, POLLIN, 0};
        ::poll(process.fd >= 0 ? &p : nullptr, process.fd >= 0 ? 1 : 0,
               static_cast<int>(std::min<long long>(iLeft, process.fd >= 0 ? INT_MAX : 5)));
    }
    bKilled = true;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &iStatus, 0) < 0 && errno == EINTR) { }
    return iStatus;
}

} // namespace

std::string f_reader_program()
{
    return f_find_companion(kProgram, {".", VARNEXA_READER_FROM_BIN}, VARNEXA_BUILD_DIR, VARNEXA_READER_BUILT, X_OK);
}

void IsolatedCellSource::f_open_workbook(const std::string& sPath)
{
    f_mutable_rows().clear();
    f_mutable_note().clear();
    sFailure.clear();
    const WorkbookFormat format = f_detect(sPath);
    if (format == WorkbookFormat::None) {
        throw WorkbookError("the file is not a workbook (.xlsx, .xlsm, .ods or .xls)");
    }
    const std::string sProgram = limits.sProgram.empty() ? f_reader_program() : limits.sProgram;
    if (sProgram.empty()) {
        throw WorkbookError(std::string("the reader program ") + kProgram + " is missing; reinstall the program");
    }
    struct stat st
    {
    };
    const unsigned long long iMb =
        ::stat(sPath.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) >> 20 : 0;
    const unsigned long long iSeconds =
        static_cast<unsigned long long>(limits.iSeconds) + iMb * static_cast<unsigned long long>(limits.iSecondsPerMb);

    // Everything the child needs is made before fork: after it, in a process that may have
    // threads, only async-signal-safe calls are made until exec.
    int vPipe[2];
    if (::pipe2(vPipe, O_CLOEXEC) != 0) {
        throw WorkbookError(std::string("the reader cannot be started (") + std::strerror(errno) + ")");
    }
    Fd readEnd{vPipe[0]}, writeEnd{vPipe[1]};
    Fd devNull{::open("/dev/null", O_RDWR | O_CLOEXEC)};
    const char* vArgv[] = {sProgram.c_str(), sPath.c_str(), nullptr};
    const char* vEnv[] = {"LC_ALL=C", nullptr};
    rlimit cpu{static_cast<rlim_t>(iSeconds), static_cast<rlim_t>(iSeconds + 1)};
    rlimit as{static_cast<rlim_t>(limits.iAddressSpace), static_cast<rlim_t>(limits.iAddressSpace)};
    rlimit none{0, 0};

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw WorkbookError(std::string("the reader cannot be started (") + std::strerror(errno) + ")");
    }
    if (pid == 0) {
        // The child: the pipe as standard output, nothing else inherited.
        ::dup2(writeEnd.fd, 1);
        ::dup2(devNull.fd >= 0 ? devNull.fd : writeEnd.fd, 0);
#ifndef VARNEXA_SANITIZED
        ::dup2(devNull.fd >= 0 ? devNull.fd : writeEnd.fd, 2);
        ::setrlimit(RLIMIT_AS, &as);
        // The sanitizers' runtimes reserve huge address space and write files of their own.
        ::setrlimit(RLIMIT_FSIZE, &none);
#else
        (void)as;
#endif
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::setrlimit(RLIMIT_CORE, &none);
        ::execve(vArgv[0], const_cast<char* const*>(vArgv), const_cast<char* const*>(vEnv));
        ::_exit(127);
    }
    ::close(writeEnd.fd);
    writeEnd.fd = -1;

    protocol::Decoder decoder;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds);
    bool bTimedOut = false;
    char buf[1 << 16];
    while (decoder.f_state() == protocol::Decoder::State::Reading) {
        const auto iLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (iLeft <= 0) {
            bTimedOut = true;
            break;
        }
        pollfd p{readEnd.fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(iLeft, INT_MAX)));
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        if (rc <= 0) {
            continue;
        }
        const ssize_t n = ::read(readEnd.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break; // the child closed its end
        }
        decoder.f_feed(std::string_view(buf, static_cast<size_t>(n)));
    }
    // Whatever the child still wants to say is of no use once the decoder is over; a child that
    // has not ended is ended now.
    const protocol::Decoder::State state = decoder.f_state();
    if (state != protocol::Decoder::State::Done && state != protocol::Decoder::State::Stopped
        && state != protocol::Decoder::State::TooLarge) {
        ::kill(pid, SIGKILL);
    }
    // A reader that has said its end may still hang: the deadline holds until it is reaped.
    bool bKilled = false;
    const int iStatus = f_reap(pid, deadline, bKilled);
    bTimedOut = bTimedOut || bKilled;
    f_mutable_rows() = std::move(decoder.f_rows());
    f_mutable_note() = decoder.f_note();
    const bool bExited = WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
    if (bTimedOut) {
        sFailure = "the reader took too long: the file is damaged or too large";
    } else if (state == protocol::Decoder::State::Stopped || state == protocol::Decoder::State::TooLarge) {
        sFailure = decoder.f_reason().empty() ? kStopped : decoder.f_reason();
    } else if (state == protocol::Decoder::State::Damaged) {
        sFailure = "the reader sent damaged data";
    } else if (state != protocol::Decoder::State::Done || !bExited) {
        sFailure = WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 127 ? "the reader program could not be run" : kStopped;
    }
    if (!sFailure.empty() && f_rows().empty()) {
        throw WorkbookError(sFailure);
    }
}

std::string IsolatedCellSource::f_cell_text_at(int iColumn, int iRow)
{
    std::string s = RowCellSource::f_cell_text_at(iColumn, iRow);
    if (s.empty() && !sFailure.empty()) {
        throw WorkbookError(sFailure);
    }
    return s;
}

} // namespace varnexa
