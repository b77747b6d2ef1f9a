#include "core/FileSave.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace varnexa {

namespace {

std::string f_replace_path(std::string sPattern, const std::string& sPath)
{
    const auto at = sPattern.find("%1");
    if (at != std::string::npos) {
        sPattern.replace(at, 2, sPath);
    }
    return sPattern;
}

std::string f_full_path(const std::string& sPath)
{
    std::error_code ec;
    auto full = std::filesystem::absolute(sPath, ec);
    return ec ? sPath : full.lexically_normal().string();
}

} // namespace

int FileOps::f_open_new(int fdFolder, const std::string& sName)
{
    return ::openat(fdFolder, sName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int FileOps::f_open_existing(int fdFolder, const std::string& sName)
{
    return ::openat(fdFolder, sName.c_str(), O_WRONLY | O_CLOEXEC);
}

ssize_t FileOps::f_write(int fd, const char* p, size_t n)
{
    return ::write(fd, p, n);
}

int FileOps::f_close(int fd)
{
    return ::close(fd);
}

int FileOps::f_rename(int fdFolder, const std::string& sFrom, const std::string& sTo)
{
    return ::renameat(fdFolder, sFrom.c_str(), fdFolder, sTo.c_str());
}

int FileOps::f_unlink(int fdFolder, const std::string& sName)
{
    return ::unlinkat(fdFolder, sName.c_str(), 0);
}

int FileOps::f_open_unnamed(int fdFolder)
{
#if defined(O_TMPFILE)
    return ::openat(fdFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)fdFolder;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int FileOps::f_link_unnamed(int fd, int fdFolder, const std::string& sName)
{
    // Naming by descriptor (AT_EMPTY_PATH) needs a privilege; the descriptor's /proc entry does not.
    char sProc[40];
    std::snprintf(sProc, sizeof sProc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, sProc, fdFolder, sName.c_str(), AT_SYMLINK_FOLLOW);
}

std::string f_save_error_message(int iErrno, const std::string& sFullPath)
{
    const char* sPattern = nullptr;
    switch (iErrno) {
    case ENOENT:
    case ENOTDIR:
        sPattern = "%1 was not found.";
        break;
    case EINVAL:
    case ENAMETOOLONG:
    case ELOOP:
        sPattern = "%1 contains an invalid path.";
        break;
    case EMFILE:
    case ENFILE:
        sPattern = "%1 could not be opened because there are too many open files.";
        break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        sPattern = "Access to %1 was denied.";
        break;
    case EMLINK:
        sPattern = "%1 could not be created because the directory is full.";
        break;
    case ETXTBSY:
    case EBUSY:
        sPattern = "A sharing violation occurred while accessing %1.";
        break;
    case ENOLCK:
    case EDEADLK:
        sPattern = "A locking violation occurred while accessing %1.";
        break;
    case ENOSPC:
    case EDQUOT:
        sPattern = "Disk full while accessing %1.";
        break;
    case EFBIG:
        sPattern = "%1 would pass the file size limit.";
        break;
    case EIO:
        sPattern = "A hardware I/O error was reported while accessing %1.";
        break;
    case ENOMEM:
        return "Out of memory.";
    default:
        sPattern = "An unknown error occurred while accessing %1.";
        break;
    }
    return f_replace_path(sPattern, sFullPath);
}

std::string f_save_link_message(const std::string& sFullPath)
{
    return f_replace_path("%1 is a symbolic link and was not written.", sFullPath);
}

std::string f_temporary_file_message(const std::string& sFolder, int iErrno)
{
    return "cannot create a temporary file in " + sFolder + ": " + std::generic_category().message(iErrno);
}

namespace {

// Writes all of sText to fd; 0 or the errno of the failed write.
int f_write_all(FileOps& ops, int fd, std::string_view sText)
{
    size_t iDone = 0;
    while (iDone < sText.size()) {
        const ssize_t w = ops.f_write(fd, sText.data() + iDone, sText.size() - iDone);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        iDone += static_cast<size_t>(w);
    }
    return 0;
}

// Writes into a device or FIFO itself.
int f_write_in_place(FileOps& ops, int fdFolder, const std::string& sName, std::string_view sText)
{
    const int fd = ops.f_open_existing(fdFolder, sName);
    if (fd < 0) {
        return errno;
    }
    const int e = f_write_all(ops, fd, sText);
    if (ops.f_close(fd) != 0 && e == 0) {
        return errno;
    }
    return e;
}

// Whether the open regular file fd of iSize bytes holds exactly sText.
bool f_descriptor_holds(int fd, off_t iSize, std::string_view sText)
{
    if (static_cast<size_t>(iSize) != sText.size()) {
        return false;
    }
    thread_local std::string sBuffer;
    sBuffer.resize(sText.size() + 1); // one byte more: a file grown since the status shows itself
    size_t iRead = 0;
    bool bFailed = false;
    while (iRead < sBuffer.size()) {
        const size_t iWanted = sBuffer.size() - iRead;
        const ssize_t r = ::read(fd, sBuffer.data() + iRead, iWanted);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            bFailed = r < 0;
            break;
        }
        iRead += static_cast<size_t>(r);
        if (static_cast<size_t>(r) < iWanted) {
            break; // a regular file reads short only at its end: no second call to learn it
        }
    }
    return !bFailed && iRead == sText.size() && std::string_view(sBuffer.data(), iRead) == sText;
}

// Where a save writes: a name in an open folder, as the system resolves the path, and the status
// of what the name holds when it exists.
struct Place
{
    int fdFolder = -1; // O_PATH
    std::string sName;
    struct stat st
    {
    };
    bool bExists = false;
    bool bDevice = false; // not a regular file nor a folder: written into, named as the system does
    bool bLink = false;   // a link left alone (links not followed)

    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place()
    {
        if (fdFolder >= 0) {
            ::close(fdFolder);
        }
    }
};

// Resolves sPath, taken relative to fdStart, to its folder and name: the folder opened by the
// system (links and ".." in it taken as the system takes them), then each link at the name read
// and its target taken relative to the folder that holds the link. A loop gives ELOOP; 0 or the
// errno.
int f_resolve(int fdStart, const std::string& sPath, bool bFollowLinks, Place& place)
{
    namespace fs = std::filesystem;
    fs::path path = sPath;
    for (int iHops = 0; iHops < 40; ++iHops) {
        place.sName = path.filename().string();
        if (place.sName.empty() || place.sName == "." || place.sName == "..") {
            return EISDIR; // a folder's name, never a file's
        }
        const fs::path folder = path.parent_path();
        const int iBase = path.is_absolute() ? AT_FDCWD : place.fdFolder >= 0 ? place.fdFolder : fdStart;
        const int fd = ::openat(iBase, folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return errno;
        }
        if (place.fdFolder >= 0) {
            ::close(place.fdFolder);
        }
        place.fdFolder = fd;
        if (::fstatat(fd, place.sName.c_str(), &place.st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                return errno;
            }
            place.bExists = false;
            return 0;
        }
        place.bExists = true;
        if (!S_ISLNK(place.st.st_mode)) {
            place.bDevice = !S_ISREG(place.st.st_mode) && !S_ISDIR(place.st.st_mode);
            return 0;
        }
        if (!bFollowLinks) {
            place.bLink = true;
            return 0;
        }
        // A link that ends at a device, a FIFO or a terminal (/dev/stdout, whose /proc target
        // names no file) is written through as the system resolves it.
        struct stat target
        {
        };
        if (::fstatat(fd, place.sName.c_str(), &target, 0) == 0 && !S_ISREG(target.st_mode)
            && !S_ISDIR(target.st_mode)) {
            place.st = target;
            place.bDevice = true;
            return 0;
        }
        std::string sLink(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(fd, place.sName.c_str(), sLink.data(), sLink.size());
        if (n < 0) {
            return errno;
        }
        if (static_cast<size_t>(n) >= sLink.size()) {
            return ENAMETOOLONG;
        }
        sLink.resize(static_cast<size_t>(n));
        path = sLink;
    }
    return ELOOP;
}

// Why a save into its place failed: the errno, and whether it was the temporary file that the
// folder refused.
struct SaveFailure
{
    int iErrno = 0;
    bool bTemporary = false;
};

// The save into the resolved place.
SaveFailure f_save_at(const Place& place, std::string_view sText, FileOps& ops, const SaveRules& rules)
{
    const int fdFolder = place.fdFolder;
    const std::string& sTarget = place.sName;
    // A device, FIFO or terminal is the destination itself: replacing it would lose the output
    // (and, for root, the device).
    if (place.bDevice) {
        return {f_write_in_place(ops, fdFolder, sTarget, sText)};
    }
    const bool bRegular = place.bExists && S_ISREG(place.st.st_mode);
    if (rules.bKeepSame && bRegular && static_cast<size_t>(place.st.st_size) == sText.size()) {
        const int fd = ::openat(fdFolder, sTarget.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        if (fd >= 0) {
            struct stat st
            {
            };
            const bool bSame =
                ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && f_descriptor_holds(fd, st.st_size, sText);
            ::close(fd);
            if (bSame) {
                return {};
            }
        }
    }

    if (!place.bExists) {
        // Nothing to replace: write the file without a name and name it when it is whole, one
        // step fewer than a temporary name. Where that cannot be done (a file system without
        // unnamed files, no /proc, the name taken meanwhile) the named temporary below does it.
        const int fdUnnamed = ops.f_open_unnamed(fdFolder);
        if (fdUnnamed >= 0) {
            if (const int e = f_write_all(ops, fdUnnamed, sText); e != 0) {
                ops.f_close(fdUnnamed); // the unnamed file goes with its descriptor
                return {e};
            }
            const bool bNamed = ops.f_link_unnamed(fdUnnamed, fdFolder, sTarget) == 0;
            if (ops.f_close(fdUnnamed) != 0 && bNamed) {
                const int e = errno;
                ops.f_unlink(fdFolder, sTarget);
                return {e};
            }
            if (bNamed) {
                return {};
            }
        }
    }
    // A short name of its own, so a long file name still leaves room for it.
    // Seeded once per thread: a random device opened for every file costs more than the write
    // of a small details file.
    thread_local std::mt19937 rng{std::random_device{}()};
    std::string sTemp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char sName[32];
        std::snprintf(sName, sizeof sName, ".varnexa-%06x.tmp", static_cast<unsigned>(rng() & 0xFFFFFF));
        sTemp = sName;
        fd = ops.f_open_new(fdFolder, sTemp);
        if (fd < 0 && errno != EEXIST) {
            return {errno, true};
        }
    }
    if (fd < 0) {
        return {EEXIST, true};
    }
    if (place.bExists) {
        (void)::fchmod(fd, place.st.st_mode & 07777); // the replacement keeps the old file's permissions
    }

    if (const int e = f_write_all(ops, fd, sText); e != 0) {
        ops.f_close(fd);
        ops.f_unlink(fdFolder, sTemp);
        return {e};
    }
    if (ops.f_close(fd) != 0) {
        const int e = errno;
        ops.f_unlink(fdFolder, sTemp);
        return {e};
    }
    if (ops.f_rename(fdFolder, sTemp, sTarget) != 0) {
        const int e = errno;
        ops.f_unlink(fdFolder, sTemp);
        return {e};
    }
    return {};
}

// The folder a save resolved to, as the system names it, for a message; sShownPath's folder
// where the system cannot say.
std::string f_folder_name(const Place& place, const std::string& sShownPath)
{
    char sProc[40];
    std::snprintf(sProc, sizeof sProc, "/proc/self/fd/%d", place.fdFolder);
    std::string sFolder(PATH_MAX, '\0');
    const ssize_t n = ::readlink(sProc, sFolder.data(), sFolder.size());
    if (n > 0 && static_cast<size_t>(n) < sFolder.size() && sFolder[0] == '/') {
        sFolder.resize(static_cast<size_t>(n));
        return sFolder;
    }
    return std::filesystem::path(f_full_path(sShownPath)).parent_path().string();
}

// Blocks SIGXFSZ on this thread for its lifetime, so a write past the file size limit fails
// with EFBIG instead of ending the process. The signal the kernel then queues for the thread is
// taken before the old mask comes back, or it would end the process at that moment. A thread
// that blocks SIGXFSZ already is left as it is.
class FileSizeSignalBlock
{
public:
    FileSizeSignalBlock()
    {
        sigemptyset(&setSignal);
        sigaddset(&setSignal, SIGXFSZ);
        bBlocked = ::pthread_sigmask(SIG_BLOCK, &setSignal, &setOld) == 0 && !sigismember(&setOld, SIGXFSZ);
    }
    ~FileSizeSignalBlock()
    {
        if (!bBlocked) {
            return;
        }
        const int iSaved = errno;
        const timespec zero{};
        while (::sigtimedwait(&setSignal, nullptr, &zero) == SIGXFSZ) { }
        ::pthread_sigmask(SIG_SETMASK, &setOld, nullptr);
        errno = iSaved;
    }
    FileSizeSignalBlock(const FileSizeSignalBlock&) = delete;
    FileSizeSignalBlock& operator=(const FileSizeSignalBlock&) = delete;

private:
    sigset_t setSignal{}, setOld{};
    bool bBlocked = false;
};

} // namespace

SaveOutcome f_save_text_file_at(int fdFolder, const std::string& sName, const std::string& sShownPath,
                                std::string_view sText, FileOps& ops, const SaveRules& rules)
{
    const FileSizeSignalBlock block;
    // The full path is worked out only for a message, since it asks for the current folder.
    Place place;
    SaveFailure failure{f_resolve(fdFolder, sName, rules.bFollowLinks, place)};
    if (failure.iErrno == 0 && place.bLink) {
        return {false, f_save_link_message(f_full_path(sShownPath))};
    }
    if (failure.iErrno == 0) {
        failure = f_save_at(place, sText, ops, rules);
    }
    if (failure.iErrno == 0) {
        return {true, {}};
    }
    if (failure.bTemporary) {
        return {false, f_temporary_file_message(f_folder_name(place, sShownPath), failure.iErrno)};
    }
    return {false, f_save_error_message(failure.iErrno, f_full_path(sShownPath))};
}

SaveOutcome f_save_text_file_at(int fdFolder, const std::string& sName, const std::string& sShownPath,
                                std::string_view sText, const SaveRules& rules)
{
    FileOps ops;
    return f_save_text_file_at(fdFolder, sName, sShownPath, sText, ops, rules);
}

SaveOutcome f_save_text_file(const std::string& sPath, std::string_view sText, FileOps& ops, const SaveRules& rules)
{
    return f_save_text_file_at(AT_FDCWD, sPath, sPath, sText, ops, rules);
}

SaveOutcome f_save_text_file(const std::string& sPath, std::string_view sText, const SaveRules& rules)
{
    FileOps ops;
    return f_save_text_file(sPath, sText, ops, rules);
}

bool f_file_holds(const std::string& sPath, std::string_view sText)
{
    // The status first: opening a device or FIFO to read it could wait or have effects.
    struct stat st
    {
    };
    if (::stat(sPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != sText.size()) {
        return false;
    }
    const int fd = ::open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    const bool bHolds = f_descriptor_holds(fd, st.st_size, sText);
    ::close(fd);
    return bHolds;
}

} // namespace varnexa
