#include "cli/PowerCommandOptions.h"

#include "cli/CliValidators.h"
#include "cli/Command.h"
#include "cli/ShardStamp.h"
#include "cli/SharedOptions.h"
#include "core/NumberText.h"
#include "core/OptionRules.h"
#include "core/ResultsWorkbook.h"
#include "core/UsableCores.h"
#include "power/ChoiceDraws.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <new>
#include <ostream>
#include <system_error>

namespace varnexa {

void f_add_power_command_options(CLI::App& command, PowerCommandOptions& options, bool bAll)
{
    f_add_mode_option(command, options.sMode, bAll, AnalyzerMode::Garp);
    f_add_confidence_option(command, options.dConfidence);
    command.add_option("--seed", options.iSeed, "Seed of the generator; the same seed gives the same numbers")
        ->check(f_rule_check("seed", ""))
        ->option_text("S=1");
    f_add_jobs_option(command, options.iJobs, "every core; the numbers do not depend on it");
    command
        .add_option("--format", options.sFormat,
                    "tidy: the table as comma-separated text, numbers in full (the default); xlsx: the table as a "
                    "workbook")
        ->transform(CLI::IsMember(std::vector<std::string>{"tidy", "xlsx"}, CLI::ignore_case))
        ->option_text("tidy|xlsx");
    command
        .add_option("--max-memory", options.dMaxMemoryGb,
                    "Memory the examinations under way may take together, in GB (default: 4, or half the machine's "
                    "where that is less); a subject (for baseline, a set) that may need more alone ends the run with "
                    "a message and exit status 1")
        ->check(kMemory)
        ->option_text("GB");
    command
        .add_option("--output,-o", options.sOutput,
                    "Write the table here instead of standard output (-); a name ending in .xlsx writes a workbook")
        ->check(kFileName)
        ->option_text("FILE");
    f_add_relation_options(command, options.relation);
}

int f_power_relation(const CLI::App& command, const PowerCommandOptions& options,
                     const std::vector<LoadedFile>& vLoaded, CliStreams& streams, RelationKind& relation)
{
    const bool bGoods =
        std::any_of(vLoaded.begin(), vLoaded.end(), [](const LoadedFile& file) { return file.table.f_goods() > 0; });
    if (const std::string sProblem = f_relation_problem(options.relation, bGoods); !sProblem.empty()) {
        return f_usage_error(command, streams, sProblem);
    }
    relation = options.relation.f_for(bGoods);
    return CLI_OK;
}

void f_add_replace_option(CLI::App& command, std::string& sReplace)
{
    command
        .add_option("--replace", sReplace,
                    "Where a replacing choice is drawn: line, uniform on the whole line (the default); undominated, "
                    "uniform on the part holding at least as much of the cheaper good")
        ->check(CLI::IsMember(std::vector<std::string>(kReplaceNames.begin(), kReplaceNames.end())))
        ->option_text("line|undominated");
}

std::string f_power_relation_word(const PowerCommandOptions& options, RelationKind relation)
{
    return options.relation.bRelationGiven ? std::string(f_relation_name(relation)) : std::string();
}

unsigned f_power_jobs(const PowerCommandOptions& options)
{
    return f_capped_jobs(options.iJobs);
}

int f_refuse_beyond_budget(const std::string& sRefusal, CliStreams& streams)
{
    if (sRefusal.empty()) {
        return CLI_OK;
    }
    streams.err << "varnexa-cli: " << sRefusal << "\n";
    return CLI_INPUT_ERROR;
}

bool f_power_xlsx(const PowerCommandOptions& options)
{
    if (!options.sFormat.empty()) {
        return options.sFormat == "xlsx";
    }
    return f_format_by_name(options.sOutput) == "xlsx";
}

PowerProgressBar::PowerProgressBar(CliStreams& io)
    : streams(io)
{
}

PowerProgressBar::~PowerProgressBar()
{
    if (streams.bProgress && iFilled != SIZE_MAX) {
        (streams.pBar ? *streams.pBar : streams.err) << "\r\033[K" << std::flush;
    }
}

void PowerProgressBar::f_update(size_t iDone, size_t iAll)
{
    if (!streams.bProgress) {
        return;
    }
    constexpr size_t iWidth = 40;
    const size_t iNow = iAll ? iDone * iWidth / iAll : iWidth;
    if (iNow == iFilled && iDone != iAll) {
        return;
    }
    iFilled = iNow;
    (streams.pBar ? *streams.pBar : streams.err) << "\r[" << std::string(iNow, '#') << std::string(iWidth - iNow, ' ')
                                                 << "] " << iDone << "/" << iAll << std::flush;
}

std::function<void(size_t, size_t)> PowerProgressBar::f_callback()
{
    return [this](size_t iDone, size_t iAll) { f_update(iDone, iAll); };
}

int f_write_power_table(const CellTable& table, const std::string& sTrailer, const PowerCommandOptions& options,
                        CliStreams& streams)
{
    std::string sBytes;
    if (f_power_xlsx(options)) {
        const std::string sTarget = options.sOutput.empty() || options.sOutput == "-" ? "-" : options.sOutput;
        const SaveOutcome outcome = f_table_workbook_bytes(table, sTarget, sBytes);
        if (!outcome.bOk) {
            streams.err << "varnexa-cli: " << outcome.sMessage << "\n";
            return CLI_OUTPUT_ERROR;
        }
    } else {
        sBytes = f_cell_table_text(table) + sTrailer;
    }
    return f_write_output(options.sOutput, sBytes, streams);
}

int f_power_guarded(CliStreams& streams, const std::function<int()>& fn)
{
    int iCode = CLI_RESOURCE_ERROR;
    try {
        iCode = fn();
    } catch (const std::bad_alloc&) {
        streams.err << "varnexa-cli: Out of memory.\n";
    } catch (const std::system_error& e) {
        streams.err << "varnexa-cli: " << e.what() << "\n";
    }
    return f_finish_output(streams.out, streams.err, iCode);
}

std::string f_power_run_fingerprint(const UserTable& table, const std::string& sRun)
{
    uint64_t iHash = 14695981039346656037ULL; // FNV-1a over the input's fingerprint and the options
    for (const char c : f_input_fingerprint(table) + "|" + sRun) {
        iHash = (iHash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    static const char* sHex = "0123456789abcdef";
    std::string s;
    for (int i = 60; i >= 0; i -= 4) {
        s += sHex[(iHash >> i) & 15];
    }
    return s;
}

std::string f_power_shard_line(size_t iK, size_t iN, const std::string& sMode, double dConfidence,
                               const std::string& sFormat, size_t iRows, const std::string& sInput,
                               const std::string& sRelation)
{
    return f_shard_line({iK, iN, sMode, f_format_shortest(dConfidence), sFormat, iRows, sInput, 0, sRelation}, true);
}

} // namespace varnexa
