#include "cli/Cli.h"

#include "run/AnalyzeRun.h"
#include "core/ErrorReport.h"
#include "core/MatrixScanner.h"
#include "core/ResultsFile.h"
#include "workbook/WorkbookReader.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

namespace varnexa {

namespace {

struct Options
{
    std::string sMode = "sarp";
    double dConfidence = 0.0;
    std::string sOutput;
    std::string sDetailsDir;
    unsigned iJobs = 0;
    std::vector<std::string> vFiles;
};

bool f_read_input(const std::string& sName, std::istream& in, std::string& sText, std::string& sWhy)
{
    if (sName == "-") {
        sText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(sName, ec)) {
        sWhy = std::strerror(EISDIR);
        return false;
    }
    std::ifstream file(sName, std::ios::binary);
    if (!file) {
        sWhy = std::strerror(errno);
        return false;
    }
    sText.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        sWhy = std::strerror(errno);
        return false;
    }
    return true;
}

class CliSink : public AnalyzeSink
{
public:
    CliSink(const Options& opts, CliStreams& io, size_t iUserCount)
        : options(opts)
        , streams(io)
        , iUsers(iUserCount)
    {
    }

    std::vector<ResultRow> vRows;
    bool bDetailsFailed = false;

    void f_run_started() override {}
    void f_user_started(const std::string&) override {}

    void f_user_done(const UserResult& result, const std::string&) override
    {
        vRows.push_back(result.row);
        if (!options.sDetailsDir.empty() && !bDetailsFailed) {
            const auto path = std::filesystem::path(options.sDetailsDir) / f_details_file_name(result.row[0]);
            const SaveOutcome outcome = f_save_text_file(path.string(), result.sDetails);
            if (!outcome.bOk) {
                streams.err << "varnexa-cli: " << outcome.sMessage << "\n";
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

    const Options& options;
    CliStreams& streams;
    size_t iUsers;
};

// Imports a workbook file into the table through source, which has found its format already;
// false (after a message on err) when it fails.
bool f_import_workbook(FileCellSource& source, const std::string& sName, UserTable& table, std::ostream& err)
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
    return WorkbookImport(source, sName, table, sink);
}

int f_analyze(const Options& options, CliStreams& streams)
{
    UserTable table;
    for (const std::string& sName : options.vFiles) {
        if (sName != "-") {
            FileCellSource source;
            WorkbookFormat format = WorkbookFormat::None;
            try {
                format = source.f_detect(sName);
            } catch (const WorkbookError& e) {
                streams.err << "varnexa-cli: cannot read " << sName << ": " << e.what() << "\n";
                return 1;
            }
            if (format != WorkbookFormat::None) {
                if (!f_import_workbook(source, sName, table, streams.err)) {
                    return 1;
                }
                continue;
            }
        }
        std::string sText, sWhy;
        if (!f_read_input(sName, streams.in, sText, sWhy)) {
            streams.err << "varnexa-cli: cannot read " << sName << ": " << sWhy << "\n";
            return 1;
        }
        const ScanOutcome outcome =
            f_scan_matrix(sText, [&](const std::string& userId, const Selection& sel) { table.f_append(userId, sel); });
        if (outcome.bSyntaxError) {
            streams.err << sName << ": " << f_syntax_error_message(outcome.iLine) << "\n";
            return 1;
        }
    }
    if (!options.sDetailsDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.sDetailsDir, ec);
        if (ec) {
            streams.err << "varnexa-cli: cannot create " << options.sDetailsDir << ": " << ec.message() << "\n";
            return 1;
        }
    }

    const AnalyzerMode iMode = f_mode_from_name(options.sMode).value_or(MODE_SARP);
    const unsigned iJobs = options.iJobs ? options.iJobs : std::max(1U, std::thread::hardware_concurrency());
    Analyzer analyzer;
    CliSink sink(options, streams, table.f_user_count());
    // The engine's own error texts go to standard error, one line each.
    ErrorHook fnPrevious = f_set_error_hook([&streams](std::string_view s) { streams.err << s << "\n"; });
    AnalyzeRun(table, iMode, options.dConfidence, analyzer, sink, std::stop_token{}, iJobs);
    f_set_error_hook(std::move(fnPrevious));

    const std::string sResults = f_results_text(sink.vRows);
    if (options.sOutput.empty() || options.sOutput == "-") {
        streams.out << sResults << std::flush;
    } else {
        const SaveOutcome outcome = f_save_text_file(options.sOutput, sResults);
        if (!outcome.bOk) {
            streams.err << "varnexa-cli: " << outcome.sMessage << "\n";
            return 1;
        }
    }
    return sink.bDetailsFailed ? 1 : 0;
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
    Options options;
    CLI::App* analyze = app.add_subcommand(
        "analyze", "Test every user's choices and print the results file (User ID,E,E+V,Estimated V,...).");
    analyze->add_option("--mode", options.sMode, "Axiom to test")
        ->check(CLI::IsMember(std::vector<std::string>(kModeNames.begin(), kModeNames.end()), CLI::ignore_case))
        ->transform(CLI::IsMember(std::vector<std::string>(kModeNames.begin(), kModeNames.end()), CLI::ignore_case))
        ->default_str(std::string(f_mode_name(MODE_SARP)));
    analyze->add_option("--confidence", options.dConfidence, "Distance within which two bundles are the same choice")
        ->default_str("0");
    analyze->add_option("--output,-o", options.sOutput, "Write the results file here instead of standard output");
    analyze->add_option("--details", options.sDetailsDir, "Write each user's details text into this folder");
    analyze->add_option("--jobs,-j", options.iJobs, "Threads (default: the number of cores)")
        ->check(CLI::PositiveNumber);
    analyze->add_option("FILE", options.vFiles, "Text matrices of five columns; - reads standard input")
        ->required();

    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    if (argv.empty()) {
        argv.push_back("varnexa-cli");
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        streams.out << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            streams.out << app.help();
            return 0;
        }
        streams.err << app.get_name() << ": " << e.what() << "\n" << "Run with --help for more information.\n";
        return 2;
    }
    return f_analyze(options, streams);
}

} // namespace varnexa
