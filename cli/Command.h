// One command of varnexa-cli: its subcommand on the parser, with its options and help, and the
// run that follows when it is the command given; and what the commands share. A new command is a
// file that defines its f_add_ function and one line in the table of cli/Cli.cpp.
#pragma once

#include "analyzer/MemoryBudget.h"
#include "cli/Cli.h"
#include "core/CellTable.h"
#include "core/HeapRoom.h"
#include "load/InputLoading.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace varnexa {

// Runs the command once its options are parsed; the exit status (cli/Cli.h).
using CommandRun = std::function<int(CliStreams& streams)>;

// Each adds its subcommand to app and returns its run.
CommandRun f_add_analyze_command(CLI::App& app);
CommandRun f_add_recover_command(CLI::App& app);
CommandRun f_add_random_stats_command(CLI::App& app);
CommandRun f_add_power_command(CLI::App& app);
CommandRun f_add_baseline_command(CLI::App& app);
CommandRun f_add_compare_command(CLI::App& app);
CommandRun f_add_merge_command(CLI::App& app);
CommandRun f_add_summary_command(CLI::App& app);
CommandRun f_add_utility_command(CLI::App& app);

// The exit statuses, one meaning each for every command, as --help closes with them.
extern const char* const kExitStatus;

// The help of the input files analyze and recover take.
extern const char* const kInputFileHelp;

// The footer of a command's help: its example, then the exit statuses.
std::string f_command_footer(const std::string& sExample);

// A usage error found after parsing: the message as CLI11's own are written, the status 2.
int f_usage_error(const CLI::App& command, CliStreams& streams, const std::string& sMessage);

// Refuses, before anything is read, an output that is one of the inputs (the same file, however
// named, standard input among them): the results would destroy the data they come from. CLI_OK
// or the usage error, naming sOption.
int f_refuse_output_among_inputs(const CLI::App& command, const std::string& sOutput,
                                 const std::vector<std::string>& vFiles, CliStreams& streams,
                                 const std::string& sOption = "--output");

// Refuses, before anything is read, two outputs that are one file (the same name, however
// written, or the same device and inode where the file exists): the second would replace the
// first. Empty names and "-" (standard output) are never refused. CLI_OK or the usage error.
int f_refuse_equal_outputs(const CLI::App& command, const std::string& sFirstOption, const std::string& sFirst,
                           const std::string& sSecondOption, const std::string& sSecond, CliStreams& streams);

// Flushes out; a failed write to it is an output error.
int f_finish_output(std::ostream& out, std::ostream& err, int iCode);

// The file format an output's name asks for when --format is not given: "xlsx" for a name
// ending in .xlsx, "dta" for one ending in .dta (either case, more than the extension), else "".
std::string_view f_format_by_name(const std::string& sOutput);

// A command's table as sFormat asks ("xlsx" a workbook, "dta" a Stata file, else comma-separated
// text), bytes for sOutput (named in messages; "-" or empty: standard output); CLI_OK, or
// CLI_OUTPUT_ERROR after the message on err.
int f_cell_table_bytes(const CellTable& table, std::string_view sFormat, const std::string& sOutput,
                       std::string& sBytes, std::ostream& err);

// Writes the results text or workbook bytes to -o or standard output; the exit code.
int f_write_output(const std::string& sOutput, const std::string& sBytes, CliStreams& streams);

// Writes a command's table to -o or standard output as sFormat asks ("xlsx" a workbook, "dta" a
// Stata file, else comma-separated text; empty: by the output's name); the exit code.
int f_write_cell_table(const CellTable& table, std::string_view sFormat, const std::string& sOutput,
                       CliStreams& streams);

// The loading's messages in the tool's words on err ("varnexa-cli: note: ...", "varnexa-cli:
// warning: ...", "varnexa-cli: ..." for an error); CLI_OK, or CLI_INPUT_ERROR when the load failed.
int f_report_load(const LoadOutcome& load, std::ostream& err);
void f_report_messages(const std::vector<LoadMessage>& vMessages, std::ostream& err);

// Makes room on the heap for the tables of the regular files named or given as standard input
// before they load (a pipe's size is not known ahead), for a run of iJobs (0: every usable core);
// kept while they load.
HeapRoom f_heap_room_for(const std::vector<std::string>& vFiles, unsigned iJobs);

// Keeps the tables until the process ends, which returns their memory at once: freeing a million
// users one by one takes a good part of a second. Only the last ones handed over are kept (a
// process that runs several commands frees the earlier ones then).
void f_keep_to_exit(std::vector<LoadedFile>&& vTables);

// Loads the inputs of a command that works on budget lines (sWhat names it where data of other
// than two goods is refused); the exit code, after the messages.
int f_load_line_inputs(const std::vector<std::string>& vFiles, CliStreams& streams, std::vector<LoadedFile>& vLoaded,
                       unsigned iJobs, const std::string& sWhat);

// Pools the loaded inputs into table, with a warning for each id in more than one; the exit code,
// after the refusal of inputs whose goods differ.
int f_pool_inputs(const std::vector<LoadedFile>& vLoaded, CliStreams& streams, UserTable& table);

// The memory budget of --max-memory GB (0: the default), with what to do about a user beyond it.
MemoryBudget f_cli_budget(double dMaxMemoryGb);

} // namespace varnexa
