#include "load/InputLoading.h"

#include "core/MatrixScanner.h"
#include "core/NumberText.h"
#include "core/PriceQuantityScanner.h"
#include "core/UsableCores.h"
#include "load/GoodsLoading.h"
#include "workbook/IsolatedReader.h"
#include "workbook/WorkbookImport.h"
#include "workbook/WorkbookReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace varnexa {

bool LoadOutcome::f_ok() const
{
    return !bFailed;
}

const LoadMessage* LoadOutcome::f_error() const
{
    for (auto it = vMessages.rbegin(); it != vMessages.rend(); ++it) {
        if (it->kind == LoadMessage::Kind::Error) {
            return &*it;
        }
    }
    return nullptr;
}

void LoadOutcome::f_add(LoadMessage::Kind kind, std::string sText, int iLine, int iColumn)
{
    vMessages.push_back({kind, std::move(sText), iLine, iColumn});
    bFailed = bFailed || kind == LoadMessage::Kind::Error;
}

void LoadOutcome::f_append(const LoadOutcome& other)
{
    vMessages.insert(vMessages.end(), other.vMessages.begin(), other.vMessages.end());
    bFailed = bFailed || other.bFailed;
}

namespace {

// Where each of first's goods sits in second (by name): the columns of second to take, in
// first's order; empty when their goods differ.
std::vector<size_t> f_goods_order(const UserTable& first, const UserTable& second)
{
    const std::vector<std::string>& vFirst = first.f_good_names();
    const std::vector<std::string>& vSecond = second.f_good_names();
    if (vFirst.size() != vSecond.size() || vFirst.size() != first.f_goods()) {
        return {};
    }
    std::vector<size_t> vOrder;
    for (const std::string& sName : vFirst) {
        const auto it = std::find(vSecond.begin(), vSecond.end(), sName);
        if (it == vSecond.end()) {
            return {};
        }
        vOrder.push_back(static_cast<size_t>(it - vSecond.begin()));
    }
    return vOrder;
}

// "inputs A (goods bread, milk) and B (goods bread, fuel) hold different goods and <sWhat>".
std::string f_goods_mismatch(const LoadedFile& first, const LoadedFile& second, const char* sWhat)
{
    auto f_goods = [](const UserTable& table) {
        std::string s;
        for (const std::string& sName : table.f_good_names()) {
            s += (s.empty() ? "" : ", ") + sName;
        }
        return s;
    };
    return "inputs " + first.sName + " (goods " + f_goods(first.table) + ") and " + second.sName + " (goods "
        + f_goods(second.table) + ") hold different goods and " + sWhat;
}

// "cannot read NAME: reason" as the error that stops a load.
void f_cannot_read(LoadOutcome& outcome, const std::string& sName, int iErrno)
{
    outcome.f_add(LoadMessage::Kind::Error, "cannot read " + sName + ": " + std::strerror(iErrno));
}

// A regular file read at offsets by the scanning threads.
class FileSource : public ScanSource
{
public:
    FileSource(int iFd, size_t iBytes)
        : fd(iFd)
        , iSize(iBytes)
    {
    }
    long f_read(size_t iAt, char* p, size_t n) override
    {
        for (;;) {
            const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(iAt));
            if (r >= 0 || errno != EINTR) {
                return static_cast<long>(r);
            }
        }
    }
    bool f_random_access() const override { return true; }
    size_t f_size() const override { return iSize; }

private:
    int fd;
    size_t iSize;
};

// A stream (a pipe, a device, standard input).
class StreamSource : public ScanSource
{
public:
    StreamSource(int iFd, std::istream* pStream)
        : fd(iFd)
        , pIn(pStream)
    {
    }
    // The bytes read first are read again.
    void f_read_again(std::string s)
    {
        sHead = std::move(s);
        iHeadAt = 0;
    }
    long f_read(size_t, char* p, size_t n) override
    {
        if (iHeadAt < sHead.size()) {
            const size_t k = std::min(n, sHead.size() - iHeadAt);
            std::memcpy(p, sHead.data() + iHeadAt, k);
            iHeadAt += k;
            return static_cast<long>(k);
        }
        if (pIn) {
            pIn->read(p, static_cast<std::streamsize>(n));
            if (pIn->bad()) {
                errno = errno ? errno : EIO;
                return -1;
            }
            return static_cast<long>(pIn->gcount());
        }
        for (;;) {
            const ssize_t r = ::read(fd, p, n);
            if (r >= 0 || errno != EINTR) {
                return static_cast<long>(r);
            }
        }
    }
    bool f_random_access() const override { return false; }
    size_t f_size() const override { return 0; }

private:
    int fd;
    std::istream* pIn;
    std::string sHead;
    size_t iHeadAt = 0;
};

// Reads the source on from offset iAt to its end into s (appended); false on an error, errno set.
bool f_read_rest(ScanSource& source, size_t iAt, std::string& s)
{
    for (;;) {
        const size_t iHad = s.size();
        s.resize(std::max(2 * iHad, iHad + kChunk));
        const long r = source.f_read(iAt, s.data() + iHad, s.size() - iHad);
        s.resize(iHad + static_cast<size_t>(std::max(r, 0L)));
        if (r <= 0) {
            return r == 0;
        }
        iAt += static_cast<size_t>(r);
    }
}

// Reads a text input once through the scanner, in pieces on up to iJobs threads (0: as many as
// this process may run on): a file at offsets by the scanning threads, a stream in order, neither
// ever held whole. With iGoods, or a first line that names prices and quantities, the input is of
// the general form and read whole first.
// pRuns: the five-column form's runs go there rather than into the table.
void f_scan_stream(const std::string& sName, int fd, std::istream* pIn, UserTable& table, LoadOutcome& load,
                   unsigned iJobs, size_t iGoods, const RunSink* pRuns)
{
    struct stat st
    {
    };
    const bool bFile = !pIn && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    FileSource file(fd, bFile ? static_cast<size_t>(st.st_size) : 0);
    StreamSource stream(fd, pIn);
    ScanSource& source = bFile ? static_cast<ScanSource&>(file) : stream;
    // The first line decides the form: read up to its line feed (or the end, or far enough to be
    // longer than any line), then read again by the scan.
    std::string sHead;
    bool bEnd = false;
    while (!bEnd && sHead.find('\n') == std::string::npos && sHead.size() <= MatrixStreamScanner::kMaxLine) {
        const size_t iHad = sHead.size();
        sHead.resize(iHad + kChunk);
        const long r = source.f_read(iHad, sHead.data() + iHad, kChunk);
        if (r < 0) {
            f_cannot_read(load, sName, errno);
            return;
        }
        sHead.resize(iHad + static_cast<size_t>(r));
        bEnd = r == 0;
    }
    if (!bFile) {
        stream.f_read_again(sHead);
    }
    if (f_reads_goods(sHead, iGoods)) {
        std::string sText;
        if (!f_read_rest(source, 0, sText)) {
            f_cannot_read(load, sName, errno);
            return;
        }
        f_load_goods_text(sName, sText, iGoods, table, load, iJobs);
        return;
    }
    int iReadErrno = 0;
    const unsigned iThreads = std::min(iJobs, f_usable_cores());
    const ScanOutcome outcome = pRuns
        ? f_scan_source_runs(source, *pRuns, iReadErrno, iThreads, 0, MatrixStreamScanner::kMaxLine)
        : f_scan_source_into(source, table, iReadErrno, iThreads, 0, MatrixStreamScanner::kMaxLine);
    if (iReadErrno != 0) {
        f_cannot_read(load, sName, iReadErrno);
        return;
    }
    if (outcome.bHeaderSkipped) {
        load.f_add(LoadMessage::Kind::Note, sName + ": line 1 skipped as a header");
    }
    if (outcome.bSyntaxError) {
        // The scanner's first line only: the rest is the window's help on what to paste.
        const std::string sMessage = f_scan_error_message(outcome);
        load.f_add(LoadMessage::Kind::Error,
                   sName + ":" + f_format_int(outcome.iLine) + ": " + sMessage.substr(0, sMessage.find('\n')),
                   outcome.iLine, outcome.iColumn);
    }
}

// Imports a workbook file into the table; false when it is no workbook after all.
bool f_import_workbook(const std::string& sName, UserTable& table, LoadOutcome& load, const ColumnNames* pColumns)
{
    class Sink : public ImportSink
    {
    public:
        explicit Sink(LoadOutcome& l)
            : load(l)
        {
        }
        void f_row(long long, const std::string&, const Selection&) override { }
        void f_status(const std::string&) override { }
        void f_message(const std::string& sText) override { load.f_add(LoadMessage::Kind::Error, sText); }
        // Rows left unread or none at all: the import goes on, the user hears of it.
        void f_warning(const std::string& sText) override
        {
            load.f_add(LoadMessage::Kind::Warning,
                       (sText.find(sName) == std::string::npos ? sName + ": " : "") + sText);
        }
        std::string sName;

    private:
        LoadOutcome& load;
    } sink(load);
    sink.sName = sName;
    IsolatedCellSource source; // reads the cells in a process of its own
    WorkbookFormat format = WorkbookFormat::None;
    try {
        format = source.f_detect(sName);
    } catch (const WorkbookError& e) {
        load.f_add(LoadMessage::Kind::Error, "cannot read " + sName + ": " + e.what());
        return true;
    }
    if (format == WorkbookFormat::None) {
        return false;
    }
    // A workbook that yields no row fails the load (its warning says so), as an empty text is
    // not a choice set.
    std::optional<ChosenColumns> chosen;
    if (pColumns) {
        chosen.emplace(source, *pColumns);
    }
    if (!WorkbookImport(chosen ? static_cast<CellSource&>(*chosen) : source, sName, table, sink)
        || table.f_user_count() == 0) {
        load.bFailed = true;
    }
    return true;
}

} // namespace

namespace {

LoadOutcome f_load_one(const std::string& sName, std::istream& in, UserTable& table, unsigned iJobs, size_t iGoods,
                       const ColumnNames* pColumns, const RunSink* pRuns)
{
    LoadOutcome load;
    const auto fnRefuseText = [&]() {
        load.f_add(LoadMessage::Kind::Error,
                   sName
                       + ": --columns chooses the columns of a workbook or Stata file; a "
                         "text's are the five-column order or its header's names");
        return load;
    };
    if (pColumns && sName == "-") {
        return fnRefuseText();
    }
    if (sName == "-") {
        f_scan_stream(sName, -1, &in, table, load, iJobs, iGoods, pRuns);
        return load;
    }
    const int fd = ::open(sName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        f_cannot_read(load, sName, errno);
        return load;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        f_cannot_read(load, sName, e);
        return load;
    }
    if (S_ISREG(st.st_mode)) {
        char sHead[8] = {};
        const ssize_t n = ::pread(fd, sHead, sizeof sHead, 0);
        if (n > 0 && f_has_reader_magic(std::string_view(sHead, static_cast<size_t>(n)))
            && f_import_workbook(sName, table, load, pColumns)) {
            ::close(fd);
            return load;
        }
    }
    if (pColumns) {
        ::close(fd);
        return fnRefuseText();
    }
    f_scan_stream(sName, fd, nullptr, table, load, iJobs, iGoods, pRuns);
    ::close(fd);
    return load;
}

} // namespace

LoadOutcome f_load_file(const std::string& sName, std::istream& in, UserTable& table, unsigned iJobs, size_t iGoods,
                        const ColumnNames* pColumns)
{
    return f_load_one(sName, in, table, iJobs, iGoods, pColumns, nullptr);
}

LoadOutcome f_load_file_runs(const std::string& sName, std::istream& in, const RunSink& fnRuns, UserTable& table,
                             unsigned iJobs)
{
    return f_load_one(sName, in, table, iJobs, 0, nullptr, &fnRuns);
}

LoadOutcome f_load_files(const std::vector<std::string>& vNames, std::istream& in, std::vector<LoadedFile>& vLoaded,
                         unsigned iJobs, size_t iGoods, const ColumnNames* pColumns)
{
    LoadOutcome load;
    for (const std::string& sName : vNames) {
        vLoaded.push_back({sName, {}});
        load.f_append(f_load_file(sName, in, vLoaded.back().table, iJobs, iGoods, pColumns));
        if (!load.f_ok()) {
            break;
        }
    }
    return load;
}

std::vector<LoadMessage> f_shared_id_warnings(const std::vector<LoadedFile>& vLoaded)
{
    std::vector<LoadMessage> vWarnings;
    std::map<std::string, std::vector<const std::string*>> mapFiles;
    for (const LoadedFile& file : vLoaded) {
        for (const auto& [userId, record] : file.table.f_users()) {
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
        std::string sText = "user " + userId + " occurs in";
        for (size_t i = 0; i < vNames.size(); ++i) {
            sText += (i ? ", " : " ") + *vNames[i];
        }
        vWarnings.push_back(
            {LoadMessage::Kind::Warning, sText + "; its choices are pooled (--by-file keeps the files apart)"});
    }
    if (iShared > kShown) {
        vWarnings.push_back({LoadMessage::Kind::Warning,
                             "and " + f_format_int(static_cast<long long>(iShared - kShown))
                                 + " more users occur in more than one file"});
    }
    return vWarnings;
}

std::string f_two_goods_problem(const std::vector<LoadedFile>& vLoaded, const std::string& sWhat)
{
    for (const LoadedFile& file : vLoaded) {
        if (file.table.f_goods() != 0 && file.table.f_goods() != 2) {
            return file.sName + ": " + f_two_goods_refusal(sWhat, file.table.f_goods());
        }
    }
    return {};
}

namespace {

// Appends from's user to into, its goods taken in vOrder (from's columns in into's order; empty or
// in order: as they are).
void f_append_user(UserTable& into, const UserTable& from, const std::string& userId, const std::vector<size_t>& vOrder)
{
    const GoodsChoices* pGoods = from.f_find_goods(userId);
    if (!pGoods || std::is_sorted(vOrder.begin(), vOrder.end())) { // a sorted permutation is no change
        into.f_copy_user(from, userId);
        return;
    }
    const size_t K = pGoods->iGoods;
    std::vector<double> vPrices(K), vQuantities(K);
    for (size_t t = 0; t < pGoods->f_count(); ++t) {
        for (size_t g = 0; g < K; ++g) {
            vPrices[g] = pGoods->f_prices(t)[vOrder[g]];
            vQuantities[g] = pGoods->f_quantities(t)[vOrder[g]];
        }
        into.f_append_goods(userId, vPrices.data(), vQuantities.data(), K);
    }
}

bool f_has_goods(const LoadedFile& file)
{
    return file.table.f_goods() != 0 && file.table.f_user_count() != 0;
}

} // namespace

UserTable f_pooled(const std::vector<LoadedFile>& vLoaded, std::string& sRefusal)
{
    UserTable table;
    const LoadedFile* pFirstGoods = nullptr; // the first file of prices and quantities sets the goods' order
    for (const LoadedFile& file : vLoaded) {
        const std::vector<size_t> vOrder =
            pFirstGoods && f_has_goods(file) ? f_goods_order(pFirstGoods->table, file.table) : std::vector<size_t>{};
        if (pFirstGoods && f_has_goods(file) && vOrder.empty()) {
            sRefusal = f_goods_mismatch(*pFirstGoods, file, "cannot be pooled (--by-file keeps them apart)");
            return {};
        }
        if (!pFirstGoods && f_has_goods(file)) {
            pFirstGoods = &file;
            table.f_set_good_names(file.table.f_good_names());
        }
        for (const auto& [userId, record] : file.table.f_users()) {
            f_append_user(table, file.table, userId, vOrder);
        }
    }
    return table;
}

UserTable f_in_goods_order(const LoadedFile& first, const LoadedFile& second, std::string& sRefusal)
{
    const std::vector<size_t> vOrder =
        f_has_goods(first) && f_has_goods(second) ? f_goods_order(first.table, second.table) : std::vector<size_t>{};
    if (f_has_goods(first) && f_has_goods(second) && vOrder.empty()) {
        sRefusal = f_goods_mismatch(first, second, "cannot be compared");
        return {};
    }
    UserTable table;
    table.f_set_good_names(f_has_goods(first) ? first.table.f_good_names() : second.table.f_good_names());
    for (const auto& [userId, record] : second.table.f_users()) {
        f_append_user(table, second.table, userId, vOrder);
    }
    return table;
}

} // namespace varnexa
