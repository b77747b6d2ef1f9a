// varnexa-cli analyze: every user's choices tested, the results written as the results file, the
// tidy table or a workbook, with details files, by file or as one shard of a run.
#include "analyzer/Expenditures.h"
#include "cli/CliValidators.h"
#include "cli/Command.h"
#include "cli/RelationOption.h"
#include "cli/ShardStamp.h"
#include "cli/SharedOptions.h"
#include "core/ErrorReport.h"
#include "core/FileSave.h"
#include "core/GoodsChoices.h"
#include "core/NumberText.h"
#include "core/ResultsFile.h"
#include "core/ResultsWorkbook.h"
#include "core/SaveFolder.h"
#include "core/SaveQueue.h"
#include "core/StataWriter.h"
#include "core/TerminalText.h"
#include "core/TextTable.h"
#include "core/UsableCores.h"
#include "load/GoodsLoading.h"
#include "load/InputLoading.h"
#include "run/AnalyzeRun.h"
#include "run/PerChoiceTable.h"
#include "run/TidyRun.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

namespace varnexa {

namespace {

// The axiom of a run, or all three: one row per user and axiom.
enum class ModeChoice {
    Sarp = static_cast<int>(AnalyzerMode::Sarp),
    Garp = static_cast<int>(AnalyzerMode::Garp),
    Warp = static_cast<int>(AnalyzerMode::Warp),
    All,
};

std::string_view f_mode_choice_name(ModeChoice mode)
{
    return mode == ModeChoice::All ? std::string_view("all") : f_mode_name(static_cast<AnalyzerMode>(mode));
}

// How analyze writes its results: the results file as the window saves it, the tidy table as
// comma-separated text, or the tidy table as a workbook or a Stata file.
enum class Format {
    Results,
    Tidy,
    Xlsx,
    Dta,
};

struct Options
{
    ModeChoice mode = ModeChoice::Sarp;
    double dConfidence = 0.0;
    std::string sOutput;
    std::string sDetailsDir;
    Format format = Format::Results; // when --format is not given: by the output's extension
    std::string sShard;              // "K/N", or empty for all users
    unsigned iJobs = 0;
    double dMaxMemoryGb = 0.0;          // 0: the default budget
    size_t iGoods = 0;                  // --goods K: headerless rows of id, K prices, K quantities
    std::optional<ColumnNames> columns; // --columns: a workbook's five columns by name
    bool bByFile = false;
    std::vector<std::string> vFiles;
    ExtraRequest extras;
    RelationOption relation;
    std::string sPerChoice; // --per-choice: the per-choice table's file
};

// A details folder may be shared (a temporary folder): a link planted where a user's file goes
// is named, never written through, and the files are made relative to the opened folder, so a
// link planted at one of the folders the run makes inside it is never followed either. A file
// that already holds its details (a run repeated) is left alone.
constexpr SaveRules kDetailsRules{.bFollowLinks = false, .bKeepSame = true};

class CliSink : public AnalyzeSink, public DetailsWriter
{
public:
    CliSink(const std::string& sDetails, int fdDetails, CliStreams& io, size_t iUserCount)
        : sDetailsDir(sDetails)
        , fdDetailsDir(fdDetails)
        , streams(io)
        , iUsers(iUserCount)
    {
    }

    std::vector<ResultRow> vRows;
    std::vector<UserMeasures> vMeasures;
    // When set, each row's results line goes here as it comes (after sLead) and no row is kept:
    // a million tiny users would otherwise hold a million rows of texts until the end.
    std::string* pText = nullptr;
    std::string sLead;
    SaveQueue* pDetails = nullptr; // where the details files go, when they are asked for
    bool bDetailsFailed = false;
    std::set<std::string>* pFailedUsers = nullptr; // the users a run could not examine, of every run
    // When set, each user's rows of the per-choice table go here as they come (after the source
    // when bPerChoiceSource).
    CellTable* pPerChoice = nullptr;
    bool bPerChoiceSource = false;
    std::string sPerChoiceSource;

    void f_run_started() override { }

    // A user that could not be examined (out of memory) is named; the others go on.
    void f_user_failed(const std::string& userId, const std::string& sMessage) override
    {
        streams.err << "varnexa-cli: user " << userId << ": " << sMessage << "\n";
        pFailedUsers->insert(userId);
    }
    void f_user_started(const std::string&) override { }

    void f_user_done(const UserResult& result, const std::string&) override
    {
        ++iDone;
        if (pPerChoice) {
            f_append_per_choice_rows(*pPerChoice, bPerChoiceSource, sPerChoiceSource, result.row[COL_USER],
                                     result.measures);
        }
        if (pText) {
            f_append_results_line(*pText, result.row, sLead);
        } else {
            vRows.push_back(result.row);
            vMeasures.push_back(result.measures);
        }
        if (pDetails) {
            // One user's details that cannot be written do not keep the others from theirs.
            if (result.bDetailsWritten) {
                pDetails->f_saved_elsewhere(result.sDetailsFailure);
            } else {
                const std::string& userId = result.row[COL_USER];
                pDetails->f_save_at(fdDetailsDir, f_details_file_name(userId), f_details_path(userId), result.sDetails);
            }
        }
        if (streams.bProgress) {
            f_draw_progress(iDone);
        }
    }

    void f_run_done(const std::string&) override
    {
        if (streams.bProgress) {
            f_bar() << "\r\033[K" << std::flush;
        }
    }

    size_t f_done() const { return iDone; }

    // A large text, saved by the thread that made it; called from any of the run's threads.
    std::string f_write_now(const std::string& userId, std::string_view sText) override
    {
        const SaveOutcome outcome = f_save_text_file_at(fdDetailsDir, f_details_file_name(userId),
                                                        f_details_path(userId), sText, kDetailsRules);
        return outcome.bOk ? std::string() : outcome.sMessage;
    }

    // Waits for the details files still being written and names those that could not be.
    void f_finish_details()
    {
        if (!pDetails) {
            return;
        }
        for (const std::string& sMessage : pDetails->f_finish()) {
            streams.err << "varnexa-cli: warning: " << sMessage << "\n";
            bDetailsFailed = true;
        }
    }

private:
    std::string f_details_path(const std::string& userId) const
    {
        return (std::filesystem::path(sDetailsDir) / f_details_file_name(userId)).string();
    }

    void f_draw_progress(size_t k)
    {
        constexpr size_t iWidth = 40;
        const size_t iFilled = iUsers ? k * iWidth / iUsers : iWidth;
        f_bar() << "\r[" << std::string(iFilled, '#') << std::string(iWidth - iFilled, ' ') << "] " << k << "/"
                << iUsers << std::flush;
    }

    std::ostream& f_bar() { return streams.pBar ? *streams.pBar : streams.err; }

    std::string sDetailsDir; // as the messages name it
    int fdDetailsDir;        // where the files are made
    CliStreams& streams;
    size_t iUsers;
    size_t iDone = 0;
};

// One run's rows in key order, as texts and as numbers.
struct RunRows
{
    std::vector<ResultRow> vRows;
    std::vector<UserMeasures> vMeasures;
    size_t iRows = 0; // the users done, whether their rows are kept or written as they come
};

// The details texts waiting for their files at most: a huge study never holds them all.
constexpr size_t kDetailsQueueBytes = size_t{64} << 20;
// A text that may pass this is written by the thread that makes it, not queued: many threads on
// huge users would otherwise each hold one, beside those waiting their turn in key order. Such
// texts take at most kDetailsHeldBytes at once (one alone may take more).
constexpr size_t kDetailsDirectBytes = size_t{4} << 20;
constexpr size_t kDetailsHeldBytes = size_t{256} << 20;

// Runs the analysis of one table under one mode, the details (when sDetailsDir is not empty) into
// the open folder fdDetails; bDetailsFailed set when a details file could not be written. With
// pText the results lines are appended there (after sLead) and no rows returned. The users that
// could not be examined join setFailedUsers. With pPerChoice the users' rows of the per-choice
// table are appended there (after sSource under --by-file).
RunRows f_run_table(const UserTable& table, AnalyzerMode iMode, const Options& options, const std::string& sDetailsDir,
                    int fdDetails, CliStreams& streams, bool& bDetailsFailed, std::set<std::string>& setFailedUsers,
                    std::string* pText = nullptr, const std::string& sLead = {}, CellTable* pPerChoice = nullptr,
                    const std::string& sSource = {})
{
    Analyzer analyzer;
    CliSink sink(sDetailsDir, fdDetails, streams, table.f_user_count());
    sink.pFailedUsers = &setFailedUsers;
    sink.pText = pText;
    sink.sLead = sLead;
    sink.pPerChoice = pPerChoice;
    sink.bPerChoiceSource = options.bByFile;
    sink.sPerChoiceSource = sSource;
    std::optional<SaveQueue> details;
    if (!sDetailsDir.empty()) {
        // Two writers: files made in one folder queue for that folder's lock, so more only wait on
        // each other.
        details.emplace(std::min(2u, f_usable_cores()), kDetailsQueueBytes, kDetailsRules);
        sink.pDetails = &*details;
    }
    // The engine's own error texts go to standard error, one line each.
    const ScopedErrorHook hook([&streams](std::string_view s) { streams.err << s << "\n"; });
    // Details texts cost time for tangled users: they are made only when they are written.
    AnalyzeRun(table, iMode, options.dConfidence, analyzer, sink, std::stop_token{},
               AnalyzeOptions{.iJobs = f_run_threads(options.iJobs, table, options.extras),
                              .bDetails = !sDetailsDir.empty(),
                              .pWriter = &sink,
                              .iDirectBytes = kDetailsDirectBytes,
                              .iHeldBytes = kDetailsHeldBytes,
                              .budget = f_cli_budget(options.dMaxMemoryGb),
                              .extras = options.extras});
    sink.f_finish_details();
    bDetailsFailed = bDetailsFailed || sink.bDetailsFailed;
    return {std::move(sink.vRows), std::move(sink.vMeasures), sink.f_done()};
}

// The folder of outcome, or CLI_OUTPUT_ERROR after its message.
int f_take_folder(FolderOutcome outcome, FolderHandle& folder, std::ostream& err)
{
    if (!outcome.folder) {
        err << "varnexa-cli: " << outcome.sMessage << "\n";
        return CLI_OUTPUT_ERROR;
    }
    folder = std::move(outcome.folder);
    return CLI_OK;
}

// The modes of a run, in the order of a user's rows.
std::vector<AnalyzerMode> f_run_modes(ModeChoice mode)
{
    if (mode == ModeChoice::All) {
        return {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp};
    }
    return {static_cast<AnalyzerMode>(mode)};
}

int f_analyze(const CLI::App& command, Options options, Format format, CliStreams& streams)
{
    std::vector<LoadedFile> vLoaded;
    LoadOutcome load;
    {
        const HeapRoom room = f_heap_room_for(options.vFiles, options.iJobs); // its pages made while the files load
        load = f_load_files(options.vFiles, streams.in, vLoaded, options.iJobs, options.iGoods,
                            options.columns ? &*options.columns : nullptr);
    }
    if (const int iCode = f_report_load(load, streams.err); iCode != CLI_OK) {
        return iCode;
    }
    for (const LoadedFile& file : vLoaded) {
        if (const std::string sProblem = f_symmetric_goods_problem(file.table.f_goods());
            options.extras.bSymmetric && !sProblem.empty()) {
            streams.err << "varnexa-cli: --symmetric: " << f_terminal_text(file.sName) << " " << sProblem << "\n";
            return CLI_USAGE_ERROR;
        }
    }
    FolderHandle detailsFolder;
    const bool bGoods =
        std::any_of(vLoaded.begin(), vLoaded.end(), [](const LoadedFile& file) { return file.table.f_goods() > 0; });
    if (const std::string sProblem = f_relation_problem(options.relation, bGoods); !sProblem.empty()) {
        return f_usage_error(command, streams, sProblem);
    }
    options.extras.relation = options.relation.f_for(bGoods);
    options.extras.dEfficiency = options.relation.dEfficiency;
    // "all" keeps to its four measures, since the search of each NP-hard one may take seconds per
    // subject; the others are the expenditure relation's.
    if (const ExtrasRefusal refusal = f_extras_refusal(options.extras); !refusal.sWhere.empty()) {
        return f_usage_error(command, streams,
                             "--" + refusal.sWhere + ": " + refusal.sWhy + ": add --relation expenditure");
    }
    // The relation's column and shard word stand only where it was named, so that runs without
    // it keep their bytes.
    const std::string sRelation =
        options.relation.bRelationGiven ? std::string(f_relation_name(options.extras.relation)) : std::string();
    if (!options.sDetailsDir.empty()) {
        if (const int iCode = f_take_folder(f_open_chosen_folder(options.sDetailsDir), detailsFolder, streams.err);
            iCode != CLI_OK) {
            return iCode;
        }
    }
    // Each analysed table with its source name (under --by-file) and its details folder, by name
    // and opened.
    std::vector<LoadedFile> vTables;
    std::vector<std::string> vDetailDirs;
    std::vector<FolderHandle> vDetailFolders;
    if (options.bByFile) {
        for (size_t i = 0; i < vLoaded.size(); ++i) {
            // Each file's details in a folder of its own, numbered so that equal names stay apart.
            std::string sDir;
            FolderHandle folder;
            if (!options.sDetailsDir.empty()) {
                const std::string sBase = std::filesystem::path(vLoaded[i].sName).filename().string();
                const std::string sSub = f_format_int(static_cast<long long>(i + 1)) + "-" + f_details_file_name(sBase);
                sDir = (std::filesystem::path(options.sDetailsDir) / sSub).string();
                if (const int iCode =
                        f_take_folder(f_open_own_folder(detailsFolder.f_fd(), sSub, sDir), folder, streams.err);
                    iCode != CLI_OK) {
                    return iCode;
                }
            }
            vDetailDirs.push_back(sDir);
            vDetailFolders.push_back(std::move(folder));
        }
        vTables = std::move(vLoaded);
    } else {
        UserTable table;
        if (vLoaded.size() > 1) {
            for (const LoadedFile& file : vLoaded) {
                if (std::string sRefusal = f_pooling_refusal(vLoaded.front().table, file.table); !sRefusal.empty()) {
                    streams.err << "varnexa-cli: " << vLoaded.front().sName << ", " << file.sName << ": " << sRefusal
                                << "\n";
                    return CLI_INPUT_ERROR;
                }
            }
            std::string sRefusal;
            table = f_pooled(vLoaded, sRefusal);
            if (!sRefusal.empty()) {
                streams.err << "varnexa-cli: " << sRefusal << "\n";
                return CLI_INPUT_ERROR;
            }
            f_report_messages(f_shared_id_warnings(vLoaded), streams.err);
        } else {
            table = std::move(vLoaded.front().table);
        }
        vTables.push_back({std::string(), std::move(table)});
        vDetailDirs.push_back(options.sDetailsDir);
        vDetailFolders.push_back(std::move(detailsFolder));
    }
    const auto shard = f_read_shard(options.sShard);
    // Taken before the users are dealt out: every shard of one input names the same input.
    const std::string sInput = shard ? f_input_fingerprint(vTables.front().table) : std::string();
    if (shard) {
        for (LoadedFile& file : vTables) {
            file.table = f_shard_of(file.table, shard->first, shard->second);
        }
    }

    const std::vector<AnalyzerMode> vModes = f_run_modes(options.mode);
    bool bDetailsFailed = false;
    std::set<std::string> setFailedUsers; // users left out of a run: the exit status and the shard line say so
    std::vector<TidyRow> vTidy;
    std::string sBytes;
    size_t iRows = 0; // rows of the results file
    std::optional<CellTable> perChoice;
    if (!options.sPerChoice.empty()) {
        perChoice = f_per_choice_header(options.bByFile);
    }
    if (format == Format::Results) {
        sBytes = f_results_header(options.bByFile);
    }
    if (format == Format::Results) { // one mode: the lines are written as the users are done
        for (size_t i = 0; i < vTables.size(); ++i) {
            const std::string sLead = options.bByFile ? f_results_source_lead(vTables[i].sName) : std::string();
            iRows += f_run_table(vTables[i].table, vModes.front(), options, vDetailDirs[i], vDetailFolders[i].f_fd(),
                                 streams, bDetailsFailed, setFailedUsers, &sBytes, sLead,
                                 perChoice ? &*perChoice : nullptr, vTables[i].sName)
                         .iRows;
        }
    } else {
        std::vector<TidySource> vSources;
        for (const LoadedFile& file : vTables) {
            vSources.push_back({file.sName, &file.table});
        }
        int iFolderCode = CLI_OK;
        vTidy = f_tidy_run(vSources, vModes, options.dConfidence, [&](size_t i, AnalyzerMode iMode, ModeRows& rows) {
            std::string sDir = vDetailDirs[i];
            FolderHandle modeFolder;
            int fdDir = vDetailFolders[i].f_fd();
            if (vModes.size() > 1 && !sDir.empty()) {
                // One folder per axiom, so the three accounts of a user do not overwrite each other.
                const std::string sMode(f_mode_name(iMode));
                sDir = (std::filesystem::path(sDir) / sMode).string();
                if (iFolderCode = f_take_folder(f_open_own_folder(fdDir, sMode, sDir), modeFolder, streams.err);
                    iFolderCode != CLI_OK) {
                    return false;
                }
                fdDir = modeFolder.f_fd();
            }
            RunRows run =
                f_run_table(vTables[i].table, iMode, options, sDir, fdDir, streams, bDetailsFailed, setFailedUsers);
            for (const ResultRow& row : run.vRows) {
                rows.vUsers.push_back(row[COL_USER]);
            }
            rows.vMeasures = std::move(run.vMeasures);
            return true;
        });
        if (iFolderCode != CLI_OK) {
            return iFolderCode;
        }
        if (perChoice) {
            perChoice = f_per_choice_table(vTidy, options.bByFile);
        }
    }

    if (format == Format::Tidy || format == Format::Dta) {
        sBytes = f_tidy_text(vTidy, options.bByFile, f_tidy_extras(options.extras), sRelation);
        iRows = vTidy.size();
    }
    if (format == Format::Dta) {
        const std::string sTarget = options.sOutput.empty() || options.sOutput == "-" ? "-" : options.sOutput;
        const SaveOutcome outcome =
            f_table_stata_bytes(f_tidy_cell_table(f_read_text_table(sBytes).table), sTarget, sBytes);
        if (!outcome.bOk) {
            streams.err << "varnexa-cli: " << outcome.sMessage << "\n";
            return CLI_OUTPUT_ERROR;
        }
    }
    if (shard && format != Format::Xlsx && format != Format::Dta) {
        const ShardStamp stamp{shard->first,
                               shard->second,
                               std::string(f_mode_choice_name(options.mode)),
                               f_format_shortest(options.dConfidence),
                               format == Format::Tidy ? "tidy" : "results",
                               iRows,
                               sInput,
                               setFailedUsers.size(),
                               sRelation};
        sBytes += f_shard_line(stamp, format == Format::Tidy);
    }
    if (format == Format::Xlsx) {
        const std::string sTarget = options.sOutput.empty() || options.sOutput == "-" ? "-" : options.sOutput;
        const SaveOutcome outcome =
            f_results_workbook_bytes(vTidy, options.bByFile, sTarget, sBytes, f_tidy_extras(options.extras), sRelation);
        if (!outcome.bOk) {
            streams.err << "varnexa-cli: " << outcome.sMessage << "\n";
            return CLI_OUTPUT_ERROR;
        }
    }
    f_keep_to_exit(std::move(vTables));
    if (const int iCode = f_write_output(options.sOutput, sBytes, streams); iCode != CLI_OK) {
        return iCode;
    }
    if (perChoice) {
        std::string sTable;
        if (const int iCode = f_cell_table_bytes(*perChoice, f_format_by_name(options.sPerChoice), options.sPerChoice,
                                                 sTable, streams.err);
            iCode != CLI_OK) {
            return iCode;
        }
        if (const int iCode = f_write_output(options.sPerChoice, sTable, streams); iCode != CLI_OK) {
            return iCode;
        }
    }
    if (!setFailedUsers.empty()) {
        return CLI_INPUT_ERROR;
    }
    return bDetailsFailed ? CLI_OUTPUT_ERROR : CLI_OK;
}

// The format asked for, or by the output's name: a workbook for a name ending in .xlsx.
Format f_format_of(const CLI::App& command, const Options& options)
{
    if (command.count("--format") > 0) {
        return options.format;
    }
    const std::string_view sByName = f_format_by_name(options.sOutput);
    return sByName == "xlsx" ? Format::Xlsx : sByName == "dta" ? Format::Dta : Format::Results;
}

int f_run_analyze(const CLI::App& command, const Options& options, CliStreams& streams)
{
    if (const int iCode = f_refuse_output_among_inputs(command, options.sOutput, options.vFiles, streams);
        iCode != CLI_OK) {
        return iCode;
    }
    const Format format = f_format_of(command, options);
    // The results file keeps the window's six columns, which have no room for the axiom.
    if (options.mode == ModeChoice::All && format == Format::Results) {
        return f_usage_error(command, streams,
                             "--mode all: needs --format tidy, xlsx or dta (the results file has no mode column)");
    }
    if (!options.extras.measures.f_empty() && format == Format::Results) {
        return f_usage_error(command, streams,
                             "--measures: needs --format tidy, xlsx or dta (the results file has no such columns)");
    }
    Options run = options;
    if (!options.sPerChoice.empty()) {
        if (options.sPerChoice == "-") {
            return f_usage_error(command, streams,
                                 "--per-choice: needs a file name (standard output carries the results)");
        }
        if (const std::string sProblem =
                f_per_choice_problem(options.mode == ModeChoice::All ? 3 : 1, options.extras.bSymmetric);
            !sProblem.empty()) {
            return f_usage_error(command, streams, "--per-choice: " + sProblem);
        }
        if (const int iCode =
                f_refuse_output_among_inputs(command, options.sPerChoice, options.vFiles, streams, "--per-choice");
            iCode != CLI_OK) {
            return iCode;
        }
        if (const int iCode = f_refuse_equal_outputs(command, "--output", options.sOutput, "--per-choice",
                                                     options.sPerChoice, streams);
            iCode != CLI_OK) {
            return iCode;
        }
        f_ask_per_choice(run.extras);
    }
    if (options.extras.bSymmetric) {
        if (const std::string sProblem = f_symmetric_problem(options.extras.measures, "--measures");
            !sProblem.empty()) {
            return f_usage_error(command, streams, "--symmetric: " + sProblem);
        }
        if (options.iGoods > kMaxSymmetricGoods) {
            return f_usage_error(command, streams,
                                 "--symmetric: at most 4 goods (each bundle is compared through its permutations, "
                                 "K! of them)");
        }
    }
    // The shards of one file set merge back by user id alone; by file, the files' order is lost.
    if (!options.sShard.empty() && options.bByFile) {
        return f_usage_error(command, streams, "--shard: cannot be combined with --by-file");
    }
    return f_analyze(command, run, format, streams);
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

CommandRun f_add_analyze_command(CLI::App& app)
{
    auto pOptions = std::make_shared<Options>();
    Options& options = *pOptions;
    CLI::App* analyze = app.add_subcommand(
        "analyze", "Test every user's choices and print the results file (User ID,E,E+V,Estimated V,...).");
    analyze->footer(f_command_footer("varnexa-cli analyze --mode all --format tidy -o results.csv data.txt"));
    f_add_mode_option(*analyze, options.mode, true, AnalyzerMode::Sarp);
    f_add_confidence_option(*analyze, options.dConfidence);
    analyze
        ->add_option("--output,-o", options.sOutput,
                     "Write the results here instead of standard output (-); a name ending in .xlsx writes a workbook")
        ->check(kFileName)
        ->option_text("FILE");
    analyze
        ->add_option("--format", options.format,
                     "results: the results file as the window saves it (the default); tidy: one row per user and "
                     "axiom, numbers in full, for statistics packages; xlsx: the tidy table as a workbook; dta: "
                     "the tidy table as a Stata file (also for a name ending in .dta)")
        ->transform(f_choice<Format>(
            {{"results", Format::Results}, {"tidy", Format::Tidy}, {"xlsx", Format::Xlsx}, {"dta", Format::Dta}}))
        ->option_text("results|tidy|xlsx|dta");
    analyze->add_option("--details", options.sDetailsDir, "Write each user's details text into this folder")
        ->check(kFileName)
        ->option_text("DIR");
    f_add_jobs_option(*analyze, options.iJobs, "as many cores as the study's work pays for");
    analyze
        ->add_option("--max-memory", options.dMaxMemoryGb,
                     "Memory one run may take, in GB (default: 4, or half the machine's where that is less); a user "
                     "that may need more is left out with a message and exit status 1")
        ->check(kMemory)
        ->option_text("GB");
    analyze
        ->add_option(
            "--measures",
            [&options](const CLI::results_t& vValues) {
                for (const std::string& sValue : vValues) {
                    std::string sBad;
                    const auto more = f_read_extra_measures(sValue, &sBad);
                    if (!more) {
                        throw CLI::ValidationError("--measures",
                                                   "unknown measure '" + sBad + "' (" + f_measure_names_text() + ")");
                    }
                    options.extras.measures = options.extras.measures.f_with(*more);
                }
                return true;
            },
            "Measures to add to the tidy table and the details: " + f_measure_help_text() + "; comma-separated")
        ->option_text("LIST");
    analyze
        ->add_option("--degree", options.extras.dDegree,
                     "The degree alpha of varian, inverse_varian and nmci: the mean of the adjustments to the power "
                     "alpha (default 1)")
        ->check(f_rule_check("degree"))
        ->option_text("ALPHA");
    analyze->add_flag("--symmetric", options.extras.bSymmetric,
                      "varian, inverse_varian, nmci, swaps, harp and cm on the symmetric extension: each bundle also "
                      "compared through its permutations (two goods: its mirror), for risk experiments with equally "
                      "likely states; at most 4 goods");
    analyze
        ->add_option(
            "--search-nodes", options.extras.exactVBudget.iSearchNodes,
            "Search nodes exact V and each of varian, inverse_varian, nmci and swaps may take per user (default "
                + f_format_int(static_cast<long long>(ExactVBudget::kDefaultSearchNodes))
                + ", a few seconds at most); past them, a proven lower bound is given instead. The results "
                  "depend on the data alone")
        ->check(f_rule_check("search-nodes", "N"))
        ->option_text("N");
    analyze
        ->add_option("--v-budget", options.extras.exactVBudget.dSeconds,
                     "Seconds exact V may take per user besides its search nodes (default: no limit); with it the "
                     "results depend on the machine's speed and load and on --jobs")
        ->check(kSeconds)
        ->option_text("SECONDS");
    analyze
        ->add_option("--shard", options.sShard,
                     "Analyse every N-th user in key order from the K-th on (1 <= K <= N); merge joins the shards")
        ->check(kShard)
        ->option_text("K/N");
    analyze
        ->add_option("--goods", options.iGoods,
                     "Read rows of id, K prices, K quantities (the general form, without a header naming its "
                     "columns; 1 <= K <= 1000)")
        ->check(f_rule_check("goods", ""))
        ->option_text("K");
    analyze
        ->add_option(
            "--columns",
            [&options](const CLI::results_t& vValues) {
                ColumnNames names;
                if (const std::string sWhy = f_read_column_choice(vValues.back(), names); !sWhy.empty()) {
                    throw CLI::ValidationError("--columns", sWhy);
                }
                options.columns = names;
                return true;
            },
            "Read a workbook's or Stata file's columns by the names in its first row: "
            "user_id=NAME,hold=NAME,pass=NAME,max_hold=NAME,max_pass=NAME, in any order")
        ->option_text("ROLE=NAME,...");
    analyze
        ->add_option("--per-choice", options.sPerChoice,
                     "Write a table of one row per user and choice here: user_id, choice (the row within the user, "
                     "from 1), dropped (in exact V's set), varian_e (Varian's per-choice efficiency), on_e_cycle (on "
                     "the cycle behind E); implies --measures v,varian,cycle and needs --relation expenditure; a "
                     "name ending in .xlsx or .dta writes a workbook or a Stata file")
        ->check(kFileName)
        ->option_text("FILE");
    f_add_relation_options(*analyze, options.relation);
    analyze->add_flag("--by-file", options.bByFile,
                      "Analyse each file on its own; the results start with a Source column");
    analyze->add_option("FILE", options.vFiles, kInputFileHelp)->required()->option_text("... REQUIRED");
    return [pOptions, analyze](CliStreams& streams) {
        f_take_given(*analyze, pOptions->relation);
        return f_run_analyze(*analyze, *pOptions, streams);
    };
}

} // namespace varnexa
