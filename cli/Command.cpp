#include "cli/Command.h"

#include "core/FileSave.h"
#include "core/OptionRules.h"
#include "core/ResultsWorkbook.h"
#include "core/StataWriter.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace varnexa {

const char* const kExitStatus =
    "Exit status: 0 done, 1 input error (an input unreadable, a syntax error, a negative value or a user\n"
    "beyond --max-memory), 2 usage error, 3 output error (results, details, the histogram file or\n"
    "standard output not written), 4 out of resources (the system refused the memory or the threads\n"
    "the run needed), 5 a computation failed (random-stats: a math error in a round).";

const char* const kInputFileHelp = "Text matrix (five columns: user id, hold, pass, max hold, max pass) or workbook "
                                   "(.xlsx, .ods, .xls); - reads standard input";

namespace {

// The input that -o would overwrite, if any: the same file (device and inode), however named,
// standard input ("-") among them. The save resolves the name as stat() does, so the file
// compared is the file it writes.
std::optional<std::string> f_output_among_inputs(const std::string& sOutput, const std::vector<std::string>& vFiles)
{
    struct stat out
    {
    };
    if (sOutput.empty() || sOutput == "-" || ::stat(sOutput.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) {
        return std::nullopt;
    }
    for (const std::string& sName : vFiles) {
        struct stat in
        {
        };
        const int iStat = sName == "-" ? ::fstat(STDIN_FILENO, &in) : ::stat(sName.c_str(), &in);
        if (iStat == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            return sName == "-" ? std::string("- (standard input)") : sName;
        }
    }
    return std::nullopt;
}

// The file a save of sPath makes or replaces, by path: links at the name followed (to a name not
// made yet, too), then the links of its existing folders resolved.
std::filesystem::path f_saved_path(const std::string& sPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path = fs::absolute(sPath, ec);
    for (int iHops = 0; iHops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++iHops) {
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            break;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : resolved;
}

// Whether the outputs sA and sB name one file: the same file (device and inode) where both exist,
// else the same path as a save resolves it.
bool f_same_output(const std::string& sA, const std::string& sB)
{
    struct stat a
    {
    }, b{};
    if (::stat(sA.c_str(), &a) == 0 && ::stat(sB.c_str(), &b) == 0) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
    return f_saved_path(sA) == f_saved_path(sB);
}

} // namespace

std::string f_command_footer(const std::string& sExample)
{
    return "Example:\n  " + sExample + "\n\n" + kExitStatus;
}

int f_usage_error(const CLI::App& command, CliStreams& streams, const std::string& sMessage)
{
    const CLI::App* pTool = command.get_parent() ? command.get_parent() : &command;
    streams.err << pTool->get_name() << ": " << sMessage << "\nRun with --help for more information.\n";
    return CLI_USAGE_ERROR;
}

int f_refuse_output_among_inputs(const CLI::App& command, const std::string& sOutput,
                                 const std::vector<std::string>& vFiles, CliStreams& streams,
                                 const std::string& sOption)
{
    if (const auto sInput = f_output_among_inputs(sOutput, vFiles)) {
        const CLI::App* pTool = command.get_parent() ? command.get_parent() : &command;
        streams.err << pTool->get_name() << ": " << sOption << ": " << sOutput << " is the input file " << *sInput
                    << "\n";
        return CLI_USAGE_ERROR;
    }
    return CLI_OK;
}

int f_refuse_equal_outputs(const CLI::App& command, const std::string& sFirstOption, const std::string& sFirst,
                           const std::string& sSecondOption, const std::string& sSecond, CliStreams& streams)
{
    for (const std::string& s : {sFirst, sSecond}) {
        if (s.empty() || s == "-") {
            return CLI_OK;
        }
    }
    if (!f_same_output(sFirst, sSecond)) {
        return CLI_OK;
    }
    const CLI::App* pTool = command.get_parent() ? command.get_parent() : &command;
    streams.err << pTool->get_name() << ": " << sSecondOption << ": " << sSecond << " is the " << sFirstOption
                << " file " << sFirst << " too\n";
    return CLI_USAGE_ERROR;
}

int f_finish_output(std::ostream& out, std::ostream& err, int iCode)
{
    out.flush();
    if (!out) {
        err << "varnexa-cli: cannot write standard output: " << std::strerror(errno ? errno : EIO) << "\n";
        return CLI_OUTPUT_ERROR;
    }
    return iCode;
}

std::string_view f_format_by_name(const std::string& sOutput)
{
    std::string sName = sOutput;
    std::transform(sName.begin(), sName.end(), sName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A name that is only the extension (".xlsx") is a hidden file of text.
    if (sName.size() > 5 && sName.ends_with(".xlsx")) {
        return "xlsx";
    }
    return sName.size() > 4 && sName.ends_with(".dta") ? "dta" : "";
}

int f_cell_table_bytes(const CellTable& table, std::string_view sFormat, const std::string& sOutput,
                       std::string& sBytes, std::ostream& err)
{
    const std::string sTarget = sOutput.empty() || sOutput == "-" ? "-" : sOutput;
    SaveOutcome outcome{true, {}};
    if (sFormat == "dta") {
        outcome = f_table_stata_bytes(table, sTarget, sBytes);
    } else if (sFormat == "xlsx") {
        outcome = f_table_workbook_bytes(table, sTarget, sBytes);
    } else {
        sBytes = f_cell_table_text(table);
    }
    if (!outcome.bOk) {
        err << "varnexa-cli: " << outcome.sMessage << "\n";
        return CLI_OUTPUT_ERROR;
    }
    return CLI_OK;
}

int f_write_output(const std::string& sOutput, const std::string& sBytes, CliStreams& streams)
{
    if (sOutput.empty() || sOutput == "-") {
        streams.out << sBytes;
        return f_finish_output(streams.out, streams.err, CLI_OK);
    }
    const SaveOutcome outcome = f_save_text_file(sOutput, sBytes);
    if (!outcome.bOk) {
        streams.err << "varnexa-cli: " << outcome.sMessage << "\n";
        return CLI_OUTPUT_ERROR;
    }
    return CLI_OK;
}

int f_write_cell_table(const CellTable& table, std::string_view sFormat, const std::string& sOutput,
                       CliStreams& streams)
{
    std::string sBytes;
    if (const int iCode = f_cell_table_bytes(table, sFormat.empty() ? f_format_by_name(sOutput) : sFormat, sOutput,
                                             sBytes, streams.err);
        iCode != CLI_OK) {
        return iCode;
    }
    return f_write_output(sOutput, sBytes, streams);
}

MemoryBudget f_cli_budget(double dMaxMemoryGb)
{
    MemoryBudget budget;
    if (dMaxMemoryGb > 0.0) {
        budget.iBytes = f_gigabytes_to_bytes(dMaxMemoryGb);
    }
    budget.pRemedy = "raise --max-memory or split the user";
    return budget;
}

void f_report_messages(const std::vector<LoadMessage>& vMessages, std::ostream& err)
{
    for (const LoadMessage& message : vMessages) {
        err << (message.kind == LoadMessage::Kind::Note          ? "varnexa-cli: note: "
                    : message.kind == LoadMessage::Kind::Warning ? "varnexa-cli: warning: "
                                                                 : "varnexa-cli: ")
            << message.sText << "\n";
    }
}

int f_report_load(const LoadOutcome& load, std::ostream& err)
{
    f_report_messages(load.vMessages, err);
    return load.f_ok() ? CLI_OK : CLI_INPUT_ERROR;
}

HeapRoom f_heap_room_for(const std::vector<std::string>& vFiles, unsigned iJobs)
{
    size_t iBytes = 0;
    for (const std::string& sFile : vFiles) {
        std::error_code error;
        struct stat input
        {
        };
        if (sFile == "-" && ::fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode)) {
            const off_t iAt = ::lseek(STDIN_FILENO, 0, SEEK_CUR); // a file given with <
            iBytes += iAt >= 0 && iAt < input.st_size ? static_cast<size_t>(input.st_size - iAt) : 0;
        } else if (sFile != "-" && std::filesystem::is_regular_file(sFile, error)) {
            const auto iSize = std::filesystem::file_size(sFile, error);
            iBytes += error ? 0 : static_cast<size_t>(iSize);
        }
    }
    // A choice's record (four numbers) outweighs its common line of text by about a third, and
    // each user adds its entry: room for a little less than that.
    return HeapRoom(iBytes + iBytes / 4, iJobs);
}

void f_keep_to_exit(std::vector<LoadedFile>&& vTables)
{
    static std::mutex mutex;
    // Never destroyed: a static's destructor would free them one by one at the end.
    static auto* pKept = new std::vector<LoadedFile>;
    std::vector<LoadedFile> vEarlier;
    std::lock_guard lock(mutex);
    vEarlier.swap(*pKept); // freed after the lock
    *pKept = std::move(vTables);
}

int f_load_line_inputs(const std::vector<std::string>& vFiles, CliStreams& streams, std::vector<LoadedFile>& vLoaded,
                       unsigned iJobs, const std::string& sWhat)
{
    LoadOutcome load;
    {
        const HeapRoom room = f_heap_room_for(vFiles, iJobs); // its pages made while the files load
        load = f_load_files(vFiles, streams.in, vLoaded, iJobs);
    }
    if (const int iCode = f_report_load(load, streams.err); iCode != CLI_OK) {
        return iCode;
    }
    if (const std::string sProblem = f_two_goods_problem(vLoaded, sWhat); !sProblem.empty()) {
        streams.err << "varnexa-cli: " << sProblem << "\n";
        return CLI_INPUT_ERROR;
    }
    return CLI_OK;
}

int f_pool_inputs(const std::vector<LoadedFile>& vLoaded, CliStreams& streams, UserTable& table)
{
    std::string sRefusal;
    table = f_pooled(vLoaded, sRefusal);
    if (!sRefusal.empty()) {
        streams.err << "varnexa-cli: " << sRefusal << "\n";
        return CLI_INPUT_ERROR;
    }
    if (vLoaded.size() > 1) {
        f_report_messages(f_shared_id_warnings(vLoaded), streams.err);
    }
    return CLI_OK;
}

} // namespace varnexa
