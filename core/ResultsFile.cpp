#include "core/ResultsFile.h"

#include "core/NumberText.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace varnexa {

namespace {

std::string f_csv_cell(const std::string& s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        return s;
    }
    std::string sQuoted = "\"";
    for (char c : s) {
        if (c == '"') {
            sQuoted += '"';
        }
        sQuoted += c;
    }
    return sQuoted + '"';
}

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

ResultRow f_result_row(const std::string& userId, const UserMeasures& measures)
{
    ResultRow row;
    row[COL_USER] = userId;
    row[COL_E] = f_format_g(measures.dE);
    row[COL_EV] = f_format_g(measures.dEV);
    row[COL_EST_V] = "<=" + f_format_int(measures.iEstimatedV);
    row[COL_VIOLATIONS] = f_format_int(measures.iViolations);
    row[COL_DATA_SIZE] = f_format_int(measures.iDataSize);
    return row;
}

std::string f_results_text(const std::vector<ResultRow>& vRows)
{
    std::string s = "User ID,E,E+V,Estimated V,Violations,Data size\r\n";
    for (const ResultRow& row : vRows) {
        s += f_csv_cell(row[COL_USER]);
        for (size_t c = COL_USER + 1; c < row.size(); ++c) {
            s += ',';
            s += row[c];
        }
        s += "\r\n";
    }
    return s;
}

int FileOps::f_open_new(const std::string& sPath)
{
    return ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

ssize_t FileOps::f_write(int fd, const char* p, size_t n)
{
    return ::write(fd, p, n);
}

int FileOps::f_close(int fd)
{
    return ::close(fd);
}

int FileOps::f_rename(const std::string& sFrom, const std::string& sTo)
{
    return ::rename(sFrom.c_str(), sTo.c_str());
}

int FileOps::f_unlink(const std::string& sPath)
{
    return ::unlink(sPath.c_str());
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
    case EFBIG:
        sPattern = "Disk full while accessing %1.";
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

SaveOutcome f_save_text_file(const std::string& sPath, std::string_view sText, FileOps& ops)
{
    const std::string sFull = f_full_path(sPath);
    auto f_fail = [&](int iErrno) { return SaveOutcome{false, f_save_error_message(iErrno, sFull)}; };

    std::random_device rd;
    std::string sTemp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        sTemp = sFull + ".tmp" + std::to_string(rd() % 1000000);
        fd = ops.f_open_new(sTemp);
        if (fd < 0 && errno != EEXIST) {
            return f_fail(errno);
        }
    }
    if (fd < 0) {
        return f_fail(EEXIST);
    }
    struct stat st{};
    if (::stat(sFull.c_str(), &st) == 0) {
        (void)::fchmod(fd, st.st_mode & 07777); // the replacement keeps the old file's permissions
    }

    size_t iDone = 0;
    while (iDone < sText.size()) {
        const ssize_t w = ops.f_write(fd, sText.data() + iDone, sText.size() - iDone);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int e = errno;
            ops.f_close(fd);
            ops.f_unlink(sTemp);
            return f_fail(e);
        }
        iDone += static_cast<size_t>(w);
    }
    if (ops.f_close(fd) != 0) {
        const int e = errno;
        ops.f_unlink(sTemp);
        return f_fail(e);
    }
    if (ops.f_rename(sTemp, sFull) != 0) {
        const int e = errno;
        ops.f_unlink(sTemp);
        return f_fail(e);
    }
    return {true, {}};
}

SaveOutcome f_save_text_file(const std::string& sPath, std::string_view sText)
{
    FileOps ops;
    return f_save_text_file(sPath, sText, ops);
}

} // namespace varnexa
