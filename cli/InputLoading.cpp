#include "cli/InputLoading.h"

#include "cli/GoodsLoading.h"
#include "core/MatrixScanner.h"
#include "core/PriceQuantityScanner.h"
#include "core/UsableCores.h"
#include "workbook/IsolatedReader.h"
#include "workbook/WorkbookImport.h"
#include "workbook/WorkbookReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <map>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace varnexa {

namespace {

// Reads a text input once, as a stream, through the scanner; a pipe or an endless device is
// never held whole. Returns the exit code (0 or 1), after a message on err. iJobs bounds the
// threads of the scan (0: as many as this process may run on).
// With iGoods, or a first line that names prices and quantities, the input is of the general
// form: a file is scanned whole, a stream read to its end first.
int f_scan_stream(const std::string& sName, int fd, std::istream* pIn, UserTable& table, std::ostream& err,
                  unsigned iJobs, size_t iGoods)
{
    MatrixStreamScanner scanner([&table](const std::string& userId, const Selection& sel) { table.f_append(userId, sel); });
    // A regular file is read whole and scanned on up to iJobs cores, with the stream scanner's results.
    struct stat st{};
    const bool bWhole = !pIn && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (off_t{1} << 30);
    std::string sBuf(bWhole ? static_cast<size_t>(st.st_size) + 1 : kChunk, '\0');
    size_t iRead = 0;
    while (bWhole) {
        if (iRead == sBuf.size()) {
            sBuf.resize(2 * sBuf.size()); // the file grew
        }
        const ssize_t r = ::read(fd, sBuf.data() + iRead, sBuf.size() - iRead);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            err << "varnexa-cli: cannot read " << sName << ": " << std::strerror(errno) << "\n";
            return CLI_INPUT_ERROR;
        }
        if (r == 0) {
            break;
        }
        iRead += static_cast<size_t>(r);
    }
    if (bWhole && f_reads_goods(std::string_view(sBuf.data(), iRead), iGoods)) {
        return f_load_goods_text(sName, std::string_view(sBuf.data(), iRead), iGoods, table, err, iJobs);
    }
    const ScanOutcome whole =
        bWhole ? f_scan_matrix_into(std::string_view(sBuf.data(), iRead), table, std::min(iJobs, f_usable_cores()), 0,
                                    MatrixStreamScanner::kMaxLine)
               : ScanOutcome{};
    bool bGoing = !bWhole;
    // A stream's first line decides its form; a general one is read whole.
    std::string sHead;
    bool bDecided = bWhole;
    bool bGoods = false;
    while (bGoing) {
        size_t n = 0;
        if (pIn) {
            pIn->read(sBuf.data(), static_cast<std::streamsize>(sBuf.size()));
            n = static_cast<size_t>(pIn->gcount());
            if (pIn->bad()) {
                err << "varnexa-cli: cannot read " << sName << ": " << std::strerror(errno ? errno : EIO) << "\n";
                return CLI_INPUT_ERROR;
            }
        } else {
            const ssize_t r = ::read(fd, sBuf.data(), sBuf.size());
            if (r < 0) {
                if (errno == EINTR) {
                    continue;
                }
                err << "varnexa-cli: cannot read " << sName << ": " << std::strerror(errno) << "\n";
                return CLI_INPUT_ERROR;
            }
            n = static_cast<size_t>(r);
        }
        if (n == 0) {
            break;
        }
        if (!bDecided || bGoods) {
            sHead.append(sBuf.data(), n);
            if (bGoods || sHead.find('\n') == std::string::npos) {
                continue;
            }
            bDecided = true;
            bGoods = f_reads_goods(sHead, iGoods);
            if (!bGoods) {
                bGoing = scanner.f_feed(sHead);
                sHead.clear();
            }
            continue;
        }
        bGoing = scanner.f_feed(std::string_view(sBuf.data(), n));
    }
    if (!bDecided && f_reads_goods(sHead, iGoods)) {
        bGoods = true;
    } else if (!bDecided) {
        scanner.f_feed(sHead);
    }
    if (bGoods) {
        return f_load_goods_text(sName, sHead, iGoods, table, err, iJobs);
    }
    const ScanOutcome outcome = bWhole ? whole : scanner.f_finish();
    if (outcome.bHeaderSkipped) {
        err << "varnexa-cli: note: " << sName << ": line 1 skipped as a header\n";
    }
    if (outcome.bSyntaxError) {
        // The scanner's first line only: the rest is the window's help on what to paste.
        const std::string sMessage = f_scan_error_message(outcome);
        err << "varnexa-cli: " << sName << ":" << outcome.iLine << ": " << sMessage.substr(0, sMessage.find('\n'))
            << "\n";
        return CLI_INPUT_ERROR;
    }
    return CLI_OK;
}

// Imports a workbook file into the table; the exit code (0 or 1), after a message on err.
int f_import_workbook(const std::string& sName, UserTable& table, std::ostream& err)
{
    class Sink : public ImportSink
    {
    public:
        explicit Sink(std::ostream& e)
            : err(e)
        {
        }
        void f_row(long long, const std::string&, const Selection&) override {}
        void f_status(const std::string&) override {}
        void f_message(const std::string& sText) override { err << "varnexa-cli: " << sText << "\n"; }
        // Rows left unread or none at all: the import goes on, the user hears of it.
        void f_warning(const std::string& sText) override
        {
            err << "varnexa-cli: warning: " << (sText.find(sName) == std::string::npos ? sName + ": " : "") << sText << "\n";
        }
        std::string sName;

    private:
        std::ostream& err;
    } sink(err);
    sink.sName = sName;
    IsolatedCellSource source; // reads the cells in a process of its own
    WorkbookFormat format = WorkbookFormat::None;
    try {
        format = source.f_detect(sName);
    } catch (const WorkbookError& e) {
        err << "varnexa-cli: cannot read " << sName << ": " << e.what() << "\n";
        return CLI_INPUT_ERROR;
    }
    if (format == WorkbookFormat::None) {
        return -1; // a text after all
    }
    // A workbook that yields no row is an input error, as an empty text is not a choice set.
    return WorkbookImport(source, sName, table, sink) && table.f_user_count() > 0 ? CLI_OK : CLI_INPUT_ERROR;
}

} // namespace

int f_load_file(const std::string& sName, CliStreams& streams, UserTable& table, unsigned iJobs, size_t iGoods)
{
    if (sName == "-") {
        return f_scan_stream(sName, -1, &streams.in, table, streams.err, iJobs, iGoods);
    }
    auto f_fail = [&](int iErrno) {
        streams.err << "varnexa-cli: cannot read " << sName << ": " << std::strerror(iErrno) << "\n";
        return CLI_INPUT_ERROR;
    };
    const int fd = ::open(sName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return f_fail(errno);
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return f_fail(e);
    }
    if (S_ISREG(st.st_mode)) {
        char sHead[8] = {};
        const ssize_t n = ::pread(fd, sHead, sizeof sHead, 0);
        if (n > 0 && f_has_reader_magic(std::string_view(sHead, static_cast<size_t>(n)))) {
            const int iCode = f_import_workbook(sName, table, streams.err);
            if (iCode >= 0) {
                ::close(fd);
                return iCode;
            }
        }
    }
    const int iCode = f_scan_stream(sName, fd, nullptr, table, streams.err, iJobs, iGoods);
    ::close(fd);
    return iCode;
}

int f_load_files(const std::vector<std::string>& vNames, CliStreams& streams, std::vector<LoadedFile>& vLoaded,
                 unsigned iJobs, size_t iGoods)
{
    for (const std::string& sName : vNames) {
        vLoaded.push_back({sName, {}});
        if (const int iCode = f_load_file(sName, streams, vLoaded.back().table, iJobs, iGoods); iCode != CLI_OK) {
            return iCode;
        }
    }
    return CLI_OK;
}

void f_warn_shared_ids(const std::vector<LoadedFile>& vLoaded, std::ostream& err)
{
    std::map<std::string, std::vector<const std::string*>> mapFiles;
    for (const LoadedFile& file : vLoaded) {
        for (const auto& [userId, vSel] : file.table.f_users()) {
            mapFiles[userId].push_back(&file.sName);
        }
    }
    constexpr size_t kShown = 10;
    size_t iShared = 0;
    for (const auto& [userId, vNames] : mapFiles) {
        if (vNames.size() < 2) {
            continue;
        }
        if (++iShared > kShown) {
            continue;
        }
        err << "varnexa-cli: warning: user " << userId << " occurs in";
        for (size_t i = 0; i < vNames.size(); ++i) {
            err << (i ? ", " : " ") << *vNames[i];
        }
        err << "; its choices are pooled (--by-file keeps the files apart)\n";
    }
    if (iShared > kShown) {
        err << "varnexa-cli: warning: and " << iShared - kShown << " more users occur in more than one file\n";
    }
}

int f_needs_two_goods(const std::vector<LoadedFile>& vLoaded, const std::string& sWhat, std::ostream& err)
{
    for (const LoadedFile& file : vLoaded) {
        if (file.table.f_goods() != 0 && file.table.f_goods() != 2) {
            err << "varnexa-cli: " << file.sName << ": " << f_two_goods_refusal(sWhat, file.table.f_goods()) << "\n";
            return CLI_INPUT_ERROR;
        }
    }
    return CLI_OK;
}

UserTable f_pooled(const std::vector<LoadedFile>& vLoaded)
{
    UserTable table;
    for (const LoadedFile& file : vLoaded) {
        for (const auto& [userId, vSel] : file.table.f_users()) {
            table.f_copy_user(file.table, userId);
        }
    }
    return table;
}

} // namespace varnexa
