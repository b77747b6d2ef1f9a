// What power, baseline and compare share: their common options (--seed, --jobs, --mode,
// --confidence, --format, -o, --max-memory), the progress bar and the writing of their table.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "cli/Cli.h"
#include "cli/RelationOption.h"
#include "core/CellTable.h"
#include "core/UserTable.h"
#include "load/InputLoading.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace varnexa {

struct PowerCommandOptions
{
    std::string sMode = "garp";
    double dConfidence = 0.0;
    uint64_t iSeed = 1;
    unsigned iJobs = 0;  // 0: every usable core
    std::string sFormat; // tidy or xlsx; empty: by the output's extension
    std::string sOutput;
    double dMaxMemoryGb = 0.0; // 0: the default budget
    RelationOption relation;
};

// Adds the common options, --relation and --efficiency among them; bAll admits --mode all (one
// row per subject and axiom).
void f_add_power_command_options(CLI::App& command, PowerCommandOptions& options, bool bAll);

// The relation of a run on the inputs loaded (the expenditure relation for prices and quantities);
// CLI_OK, or the usage error of options that do not fit them (RelationOption's rules).
int f_power_relation(const CLI::App& command, const PowerCommandOptions& options,
                     const std::vector<LoadedFile>& vLoaded, CliStreams& streams, RelationKind& relation);

// Adds --replace line|undominated: where a replacing draw of a mix comes from.
void f_add_replace_option(CLI::App& command, std::string& sReplace);

// The relation's name for the shard line and the draws' fingerprint when the run named it; empty
// otherwise, so that runs without it keep their bytes.
std::string f_power_relation_word(const PowerCommandOptions& options, RelationKind relation);

// The threads of a run: --jobs, or every usable core.
unsigned f_power_jobs(const PowerCommandOptions& options);

// The refusal of a run whose work would not fit --max-memory (sRefusal, empty when it fits): the
// message and exit status 1, as analyze gives for a user beyond it; CLI_OK when it fits.
int f_refuse_beyond_budget(const std::string& sRefusal, CliStreams& streams);

// Whether the table goes out as a workbook: --format xlsx, or -o naming a .xlsx file.
bool f_power_xlsx(const PowerCommandOptions& options);

// A progress bar on a terminal ("\r[####    ] done/all"), drawn when the share filled changes;
// f_update may be called from any thread, one call at a time.
class PowerProgressBar
{
public:
    explicit PowerProgressBar(CliStreams& streams);
    ~PowerProgressBar(); // clears the bar
    void f_update(size_t iDone, size_t iAll);
    std::function<void(size_t, size_t)> f_callback();

private:
    CliStreams& streams;
    size_t iFilled = SIZE_MAX;
};

// Writes the table as text (with sTrailer after it, a shard's closing line) or as a workbook
// (never a trailer: a workbook is never a shard); the exit code.
int f_write_power_table(const CellTable& table, const std::string& sTrailer, const PowerCommandOptions& options,
                        CliStreams& streams);

// Runs fn, turning a refused allocation or thread into the resource error (exit status 4), and
// flushes standard output.
int f_power_guarded(CliStreams& streams, const std::function<int()>& fn);

// The input= word of a shard line: the input's fingerprint and sRun, the options that decide the
// numbers, so that merge refuses shards of another input or of other draws.
std::string f_power_run_fingerprint(const UserTable& table, const std::string& sRun);

// The closing line of a shard of a table of the kind sFormat ("power", "compare"), "\n" at its end;
// sRelation the relation's name when the run named it.
std::string f_power_shard_line(size_t iK, size_t iN, const std::string& sMode, double dConfidence,
                               const std::string& sFormat, size_t iRows, const std::string& sInput,
                               const std::string& sRelation = {});

} // namespace varnexa
