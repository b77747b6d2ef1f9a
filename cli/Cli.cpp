#include "cli/Cli.h"

#include "cli/RandomStatsCommand.h"
#include "cli/RecoverCommand.h"
#include "core/ErrorReport.h"
#include "core/MatrixScanner.h"
#include "core/NumberText.h"
#include "core/ResultsFile.h"
#include "core/Version.h"
#include "run/AnalyzeRun.h"
#include "workbook/IsolatedReader.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace varnexa {

namespace {

struct Options
{
    std::string sMode = "sarp";
    double dConfidence = 0.0;
    std::string sOutput;
    std::string sDetailsDir;
    unsigned iJobs = 0;
    bool bByFile = false;
    std::vector<std::string> vFiles;
};

struct RecoverOptions
{
    std::string sMode = "sarp";
    double dConfidence = 0.0;
    std::string sUser;
    std::vector<std::string> vSets;
    std::vector<std::string> vAt;
    std::vector<std::string> vFiles;
};

// One input file's users, kept apart so that the same id in two files can be told.
struct LoadedFile
{
    std::string sName;
    UserTable table;
};

constexpr size_t kChunk = size_t{1} << 16;

// Reads a text input once, as a stream, through the scanner; a pipe or an endless device is
// never held whole. Returns the exit code (0 or 1), after a message on err.
int f_scan_stream(const std::string& sName, int fd, std::istream* pIn, UserTable& table, std::ostream& err)
{
    MatrixStreamScanner scanner([&table](const std::string& userId, const Selection& sel) { table.f_append(userId, sel); });
    std::string sBuf(kChunk, '\0');
    bool bGoing = true;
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
        bGoing = scanner.f_feed(std::string_view(sBuf.data(), n));
    }
    const ScanOutcome outcome = scanner.f_finish();
    if (outcome.bSyntaxError) {
        err << sName << ": " << f_scan_error_message(outcome) << "\n";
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

    private:
        std::ostream& err;
    } sink(err);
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
    return WorkbookImport(source, sName, table, sink) ? CLI_OK : CLI_INPUT_ERROR;
}

// Loads one input, opened once: a regular file whose first bytes are a workbook's goes to the
// workbook reader, every other input (a pipe is never a workbook) is scanned as text.
int f_load_file(const std::string& sName, CliStreams& streams, UserTable& table)
{
    if (sName == "-") {
        return f_scan_stream(sName, -1, &streams.in, table, streams.err);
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
        char sHead[4] = {};
        const ssize_t n = ::pread(fd, sHead, sizeof sHead, 0);
        const bool bZip = n == 4 && std::memcmp(sHead, "PK\x03\x04", 4) == 0;
        const bool bOle = n == 4 && std::memcmp(sHead, "\xD0\xCF\x11\xE0", 4) == 0;
        if (bZip || bOle) {
            const int iCode = f_import_workbook(sName, table, streams.err);
            if (iCode >= 0) {
                ::close(fd);
                return iCode;
            }
        }
    }
    const int iCode = f_scan_stream(sName, fd, nullptr, table, streams.err);
    ::close(fd);
    return iCode;
}

// Loads every input into a table of its own; the exit code.
int f_load_files(const std::vector<std::string>& vNames, CliStreams& streams, std::vector<LoadedFile>& vLoaded)
{
    for (const std::string& sName : vNames) {
        vLoaded.push_back({sName, {}});
        if (const int iCode = f_load_file(sName, streams, vLoaded.back().table); iCode != CLI_OK) {
            return iCode;
        }
    }
    return CLI_OK;
}

// A warning for every user id found in more than one file, since pooling them is rarely meant.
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

UserTable f_pooled(const std::vector<LoadedFile>& vLoaded)
{
    UserTable table;
    for (const LoadedFile& file : vLoaded) {
        for (const auto& [userId, vSel] : file.table.f_users()) {
            for (const Selection& sel : vSel) {
                table.f_append(userId, sel);
            }
        }
    }
    return table;
}

class CliSink : public AnalyzeSink
{
public:
    CliSink(const std::string& sDetails, CliStreams& io, size_t iUserCount)
        : sDetailsDir(sDetails)
        , streams(io)
        , iUsers(iUserCount)
    {
    }

    std::vector<ResultRow> vRows;
    bool bDetailsFailed = false;
    bool bUserFailed = false;

    void f_run_started() override {}

    // A user that could not be examined (out of memory) is named; the others go on.
    void f_user_failed(const std::string& userId, const std::string& sMessage) override
    {
        streams.err << "varnexa-cli: user " << userId << ": " << sMessage << "\n";
        bUserFailed = true;
    }
    void f_user_started(const std::string&) override {}

    void f_user_done(const UserResult& result, const std::string&) override
    {
        vRows.push_back(result.row);
        if (!sDetailsDir.empty()) {
            // One user's details that cannot be written do not keep the others from theirs.
            const auto path = std::filesystem::path(sDetailsDir) / f_details_file_name(result.row[COL_USER]);
            const SaveOutcome outcome = f_save_text_file(path.string(), result.sDetails);
            if (!outcome.bOk) {
                streams.err << "varnexa-cli: warning: " << outcome.sMessage << "\n";
                bDetailsFailed = true;
            }
        }
        if (streams.bProgress) {
            f_draw_progress(vRows.size());
        }
    }

    void f_run_done(const std::string&) override
    {
        if (streams.bProgress) {
            streams.err << "\r\033[K" << std::flush;
        }
    }

private:
    void f_draw_progress(size_t k)
    {
        constexpr size_t iWidth = 40;
        const size_t iFilled = iUsers ? k * iWidth / iUsers : iWidth;
        streams.err << "\r[" << std::string(iFilled, '#') << std::string(iWidth - iFilled, ' ') << "] " << k << "/"
                    << iUsers << std::flush;
    }

    std::string sDetailsDir;
    CliStreams& streams;
    size_t iUsers;
};

// Threads for a run: never more than there are users, nor more than a few per core, since a
// huge --jobs would only exhaust the system's threads.
unsigned f_thread_count(unsigned iAsked, size_t iUsers)
{
    const unsigned iCores = std::max(1U, std::thread::hardware_concurrency());
    const unsigned iWanted = iAsked ? iAsked : iCores;
    const size_t iCap = std::min<size_t>(std::max<size_t>(iUsers, 1), size_t{4} * iCores);
    return static_cast<unsigned>(std::clamp<size_t>(iWanted, 1, iCap));
}

// Runs the analysis of one table; the rows in key order, bDetailsFailed set when a details file
// could not be written.
std::vector<ResultRow> f_run_table(const UserTable& table, const Options& options, const std::string& sDetailsDir,
                                   CliStreams& streams, bool& bDetailsFailed, bool& bUsersFailed)
{
    const AnalyzerMode iMode = f_mode_from_name(options.sMode).value_or(MODE_SARP);
    Analyzer analyzer;
    CliSink sink(sDetailsDir, streams, table.f_user_count());
    // The engine's own error texts go to standard error, one line each.
    ErrorHook fnPrevious = f_set_error_hook([&streams](std::string_view s) { streams.err << s << "\n"; });
    // Details texts cost time for tangled users: they are made only when they are written.
    AnalyzeRun(table, iMode, options.dConfidence, analyzer, sink, std::stop_token{},
               AnalyzeOptions{f_thread_count(options.iJobs, table.f_user_count()), !sDetailsDir.empty()});
    f_set_error_hook(std::move(fnPrevious));
    bDetailsFailed = bDetailsFailed || sink.bDetailsFailed;
    bUsersFailed = bUsersFailed || sink.bUserFailed;
    return std::move(sink.vRows);
}

// Flushes out; a failed write to it is an output error.
int f_finish_output(std::ostream& out, std::ostream& err, int iCode)
{
    out.flush();
    if (!out) {
        err << "varnexa-cli: cannot write standard output: " << std::strerror(errno ? errno : EIO) << "\n";
        return CLI_OUTPUT_ERROR;
    }
    return iCode;
}

// The input that -o would overwrite, if any: the same file (device and inode), however named.
std::optional<std::string> f_output_among_inputs(const std::string& sOutput, const std::vector<std::string>& vFiles)
{
    struct stat out{};
    if (sOutput.empty() || sOutput == "-" || ::stat(sOutput.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) {
        return std::nullopt;
    }
    for (const std::string& sName : vFiles) {
        struct stat in{};
        if (sName != "-" && ::stat(sName.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            return sName;
        }
    }
    return std::nullopt;
}

int f_make_folder(const std::string& sDir, std::ostream& err)
{
    std::error_code ec;
    std::filesystem::create_directories(sDir, ec);
    if (ec) {
        err << "varnexa-cli: cannot create " << sDir << ": " << ec.message() << "\n";
        return CLI_OUTPUT_ERROR;
    }
    return CLI_OK;
}

int f_analyze(const Options& options, CliStreams& streams)
{
    std::vector<LoadedFile> vLoaded;
    if (const int iCode = f_load_files(options.vFiles, streams, vLoaded); iCode != CLI_OK) {
        return iCode;
    }
    if (!options.sDetailsDir.empty()) {
        if (const int iCode = f_make_folder(options.sDetailsDir, streams.err); iCode != CLI_OK) {
            return iCode;
        }
    }

    bool bDetailsFailed = false;
    bool bUsersFailed = false; // a user could not be examined: the exit status says so
    std::string sResults;
    if (options.bByFile) {
        std::vector<SourceRows> vSources;
        for (size_t i = 0; i < vLoaded.size(); ++i) {
            // Each file's details in a folder of its own, numbered so that equal names stay apart.
            std::string sDir;
            if (!options.sDetailsDir.empty()) {
                const std::string sBase = std::filesystem::path(vLoaded[i].sName).filename().string();
                sDir = (std::filesystem::path(options.sDetailsDir)
                        / (f_format_int(static_cast<long long>(i + 1)) + "-" + f_details_file_name(sBase)))
                           .string();
                if (const int iCode = f_make_folder(sDir, streams.err); iCode != CLI_OK) {
                    return iCode;
                }
            }
            vSources.push_back(
                {vLoaded[i].sName, f_run_table(vLoaded[i].table, options, sDir, streams, bDetailsFailed, bUsersFailed)});
        }
        sResults = f_results_text_by_source(vSources);
    } else {
        f_warn_shared_ids(vLoaded, streams.err);
        const UserTable table = vLoaded.size() == 1 ? std::move(vLoaded.front().table) : f_pooled(vLoaded);
        sResults = f_results_text(f_run_table(table, options, options.sDetailsDir, streams, bDetailsFailed, bUsersFailed));
    }

    if (options.sOutput.empty() || options.sOutput == "-") {
        streams.out << sResults;
        if (const int iCode = f_finish_output(streams.out, streams.err, CLI_OK); iCode != CLI_OK) {
            return iCode;
        }
    } else {
        const SaveOutcome outcome = f_save_text_file(options.sOutput, sResults);
        if (!outcome.bOk) {
            streams.err << "varnexa-cli: " << outcome.sMessage << "\n";
            return CLI_OUTPUT_ERROR;
        }
    }
    if (bUsersFailed) {
        return CLI_INPUT_ERROR;
    }
    return bDetailsFailed ? CLI_OUTPUT_ERROR : CLI_OK;
}

// "A,B" as two finite numbers.
std::optional<std::pair<double, double>> f_read_pair(const std::string& s)
{
    const size_t at = s.find(',');
    if (at == std::string::npos) {
        return std::nullopt;
    }
    auto f_number = [](std::string_view sPart) -> std::optional<double> {
        double d = 0.0;
        const char* pEnd = sPart.data() + sPart.size();
        const auto [p, ec] = std::from_chars(sPart.data(), pEnd, d);
        if (ec != std::errc{} || p != pEnd || !std::isfinite(d)) {
            return std::nullopt;
        }
        return d;
    };
    const auto a = f_number(std::string_view(s).substr(0, at));
    const auto b = f_number(std::string_view(s).substr(at + 1));
    if (!a || !b) {
        return std::nullopt;
    }
    return std::pair{*a, *b};
}

int f_recover(const RecoverOptions& options, CliStreams& streams)
{
    std::vector<LoadedFile> vLoaded;
    if (const int iCode = f_load_files(options.vFiles, streams, vLoaded); iCode != CLI_OK) {
        return iCode;
    }
    f_warn_shared_ids(vLoaded, streams.err);
    const UserTable table = f_pooled(vLoaded);
    const std::vector<Selection>* pSel = table.f_find(options.sUser);
    if (!pSel) {
        streams.err << "varnexa-cli: --user: no user " << options.sUser << " in the input\n";
        return CLI_USAGE_ERROR;
    }
    RecoverRequest req;
    req.sUser = options.sUser;
    req.sMode = options.sMode;
    req.iMode = f_mode_from_name(options.sMode).value_or(MODE_SARP);
    req.dConfidence = options.dConfidence;
    for (const std::string& s : options.vSets) {
        req.vSets.push_back(*f_read_pair(s)); // checked when parsed
    }
    for (const std::string& s : options.vAt) {
        req.vAt.push_back(*f_read_pair(s));
    }
    streams.out << f_recover_json(*pSel, req) << "\n";
    return f_finish_output(streams.out, streams.err, CLI_OK);
}

const CLI::Validator kFiniteNumber(
    [](std::string& s) -> std::string {
        const auto d = f_read_lf(s);
        double dFull = 0.0;
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), dFull);
        if (!d || ec != std::errc{} || p != s.data() + s.size() || !std::isfinite(dFull)) {
            return "must be a finite number";
        }
        return {};
    },
    "NUMBER");

const CLI::Validator kPair(
    [](std::string& s) -> std::string { return f_read_pair(s) ? std::string{} : "must be two numbers A,B"; }, "A,B");

const CLI::Validator kAtLeastOne(
    [](std::string& s) -> std::string {
        unsigned long long i = 0;
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
        return ec == std::errc{} && p == s.data() + s.size() && i == 0 ? "must be at least 1" : std::string{};
    },
    "N");

void f_add_mode_option(CLI::App& command, std::string& sMode)
{
    const std::vector<std::string> vNames(kModeNames.begin(), kModeNames.end());
    command.add_option("--mode", sMode, "Axiom to test")
        ->check(CLI::IsMember(vNames, CLI::ignore_case))
        ->transform(CLI::IsMember(vNames, CLI::ignore_case))
        ->default_str(std::string(f_mode_name(MODE_SARP)));
}

} // namespace

std::string f_details_file_name(const std::string& userId)
{
    static const char* sHex = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : userId) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || (c == '.' && !s.empty())) {
            s += static_cast<char>(c);
        } else {
            s += '%';
            s += sHex[c >> 4];
            s += sHex[c & 15];
        }
    }
    return s + ".txt";
}

int f_run_cli(const std::vector<std::string>& args, CliStreams streams)
{
    CLI::App app{"Revealed-preference analysis of budget-experiment choices."};
    app.name(args.empty() ? "varnexa-cli" : std::filesystem::path(args[0]).filename().string());
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("varnexa-cli ") + VARNEXA_VERSION);
    app.footer("Exit status: 0 done, 1 input error (an input unreadable, a syntax error or a negative value),\n"
               "2 usage error, 3 output error (results, details or standard output not written).");

    Options options;
    CLI::App* analyze = app.add_subcommand(
        "analyze", "Test every user's choices and print the results file (User ID,E,E+V,Estimated V,...).");
    f_add_mode_option(*analyze, options.sMode);
    analyze->add_option("--confidence", options.dConfidence, "Distance within which two bundles are the same choice")
        ->check(kFiniteNumber)
        ->default_str("0");
    analyze->add_option("--output,-o", options.sOutput, "Write the results file here instead of standard output (-)");
    analyze->add_option("--details", options.sDetailsDir, "Write each user's details text into this folder");
    analyze->add_option("--jobs,-j", options.iJobs, "Threads (default: the number of cores)")->check(kAtLeastOne);
    analyze->add_flag("--by-file", options.bByFile,
                      "Analyse each file on its own; the results start with a Source column");
    analyze->add_option("FILE", options.vFiles, "Text matrices of five columns or workbooks; - reads standard input")
        ->required();

    RecoverOptions recover;
    CLI::App* recoverCommand =
        app.add_subcommand("recover", "Print one user's revealed-preferred and revealed-worse areas as JSON.");
    recoverCommand->add_option("--user", recover.sUser, "The user id, as the results file writes it")->required();
    f_add_mode_option(*recoverCommand, recover.sMode);
    recoverCommand->add_option("--confidence", recover.dConfidence, "Distance within which two bundles are the same")
        ->check(kFiniteNumber)
        ->default_str("0");
    recoverCommand->add_option("--set", recover.vSets, "Add a hypothetical budget set MAXHOLD,MAXPASS")
        ->check(kPair)
        ->allow_extra_args(false);
    recoverCommand->add_option("--at", recover.vAt, "Pick the test bundle PASS,HOLD")->check(kPair)->allow_extra_args(false);
    recoverCommand->add_option("FILE", recover.vFiles, "Text matrices or workbooks; - reads standard input")
        ->required();

    RandomStatsOptions randomStats;
    CLI::App* randomCommand =
        app.add_subcommand("random-stats", "Simulate random choosers and print the averages and histograms of E.");
    f_add_random_stats_options(*randomCommand, randomStats);

    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    if (argv.empty()) {
        argv.push_back("varnexa-cli");
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForVersion& e) {
        streams.out << e.what() << "\n";
        return f_finish_output(streams.out, streams.err, CLI_OK);
    } catch (const CLI::CallForHelp&) {
        streams.out << app.help();
        return f_finish_output(streams.out, streams.err, CLI_OK);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            streams.out << app.help();
            return f_finish_output(streams.out, streams.err, CLI_OK);
        }
        streams.err << app.get_name() << ": " << e.what() << "\n" << "Run with --help for more information.\n";
        return CLI_USAGE_ERROR;
    }

    if (randomCommand->parsed()) {
        const int iCode = f_run_random_stats(randomStats, streams.out, streams.err, streams.bProgress);
        return f_finish_output(streams.out, streams.err, iCode);
    }
    const std::string& sOutput = options.sOutput;
    const std::vector<std::string>& vFiles = recoverCommand->parsed() ? recover.vFiles : options.vFiles;
    // Refused before anything is read: the results would destroy the data they come from.
    if (const auto sInput = f_output_among_inputs(sOutput, vFiles)) {
        streams.err << app.get_name() << ": --output: " << sOutput << " is the input file " << *sInput << "\n";
        return CLI_USAGE_ERROR;
    }
    if (recoverCommand->parsed()) {
        return f_recover(recover, streams);
    }
    return f_analyze(options, streams);
}

} // namespace varnexa
