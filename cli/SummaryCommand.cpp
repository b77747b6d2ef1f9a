// varnexa-cli summary: the table papers print, one row per input file (or group of a tidy table)
// and axiom: pass share, E, the CCEI, V and the mean of every further measure asked.
#include "cli/CliValidators.h"
#include "cli/Command.h"
#include "cli/SharedOptions.h"
#include "core/FileSave.h"
#include "core/StudySummary.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace varnexa {

namespace {

struct SummaryOptions
{
    std::string sMode = "garp";
    std::string sConfidence;
    std::string sMeasures;
    std::string sBy;
    std::string sFormat;
    std::string sOutput;
    std::string sJobs;
    std::string sMaxMemory;
    std::string sRelation;
    std::string sEfficiency;
    std::string sColumns;
    std::vector<std::string> vFiles;
};

// A tidy table written by analyze starts with these names.
bool f_is_tidy_header(std::string_view sText)
{
    return sText.starts_with("user_id,mode,") || sText.starts_with("source,user_id,mode,");
}

// The first line of a file, at most a few hundred bytes of it; empty when it cannot be read.
std::string f_first_bytes(const std::string& sName)
{
    std::ifstream in(sName, std::ios::binary);
    std::string s(256, '\0');
    in.read(s.data(), static_cast<std::streamsize>(s.size()));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

// The tidy tables of the files, one after the other, each row's source its file name (when the
// table has no source column of its own). CLI_OK or CLI_INPUT_ERROR after a message.
int f_read_tidy_files(const std::vector<std::string>& vFiles, CliStreams& streams, TextTable& all)
{
    for (const std::string& sName : vFiles) {
        std::ifstream in(sName, std::ios::binary);
        if (!in) {
            streams.err << "varnexa-cli: " << sName << ": cannot be read\n";
            return CLI_INPUT_ERROR;
        }
        const std::string sText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TextTableOutcome outcome = f_read_text_table(sText);
        if (!outcome.sError.empty()) {
            streams.err << "varnexa-cli: " << sName << ": " << outcome.sError << "\n";
            return CLI_INPUT_ERROR;
        }
        TextTable& table = outcome.table;
        if (table.vColumns.front() != "source") {
            table.vColumns.insert(table.vColumns.begin(), "source");
            for (std::vector<std::string>& row : table.vRows) {
                row.insert(row.begin(), sName);
            }
        }
        if (all.vColumns.empty()) {
            all.vColumns = table.vColumns;
        } else if (all.vColumns != table.vColumns) {
            streams.err << "varnexa-cli: " << sName << ": its columns differ from those of " << vFiles.front() << "\n";
            return CLI_INPUT_ERROR;
        }
        std::move(table.vRows.begin(), table.vRows.end(), std::back_inserter(all.vRows));
    }
    return CLI_OK;
}

// The tidy table of the data files, each on its own: analyze's own run, so that every rule of
// loading and of the measures is the one analyze follows.
int f_analyze_files(const SummaryOptions& options, CliStreams& streams, TextTable& all)
{
    std::vector<std::string> vArgs{
        "varnexa-cli", "analyze",    "--by-file",
        "--format",    "tidy",       "--mode",
        options.sMode, "--measures", options.sMeasures.empty() ? "ccei,v" : "ccei,v," + options.sMeasures};
    for (const auto& [sOption, sValue] :
         {std::pair{"--confidence", &options.sConfidence}, std::pair{"--jobs", &options.sJobs},
          std::pair{"--max-memory", &options.sMaxMemory}, std::pair{"--relation", &options.sRelation},
          std::pair{"--efficiency", &options.sEfficiency}, std::pair{"--columns", &options.sColumns}}) {
        if (!sValue->empty()) {
            vArgs.insert(vArgs.end(), {sOption, *sValue});
        }
    }
    vArgs.emplace_back("--");
    vArgs.insert(vArgs.end(), options.vFiles.begin(), options.vFiles.end());
    std::ostringstream out;
    const int iCode = f_run_cli(vArgs, {streams.in, out, streams.err, streams.bProgress, streams.pBar});
    if (iCode != CLI_OK) {
        return iCode;
    }
    TextTableOutcome outcome = f_read_text_table(out.str());
    all = std::move(outcome.table);
    return CLI_OK;
}

int f_run_summary(const CLI::App& command, const SummaryOptions& options, CliStreams& streams)
{
    if (const int iCode = f_refuse_output_among_inputs(command, options.sOutput, options.vFiles, streams);
        iCode != CLI_OK) {
        return iCode;
    }
    const size_t iTidy =
        static_cast<size_t>(std::count_if(options.vFiles.begin(), options.vFiles.end(), [](const std::string& s) {
            return s != "-" && f_is_tidy_header(f_first_bytes(s));
        }));
    if (iTidy != 0 && iTidy != options.vFiles.size()) {
        return f_usage_error(command, streams, "FILE: give either tidy tables of analyze or choice data, not both");
    }
    const bool bTidy = iTidy != 0;
    if (!options.sBy.empty() && !bTidy) {
        return f_usage_error(command, streams,
                             "--by: groups the rows of a tidy table; choice data are summarised per file");
    }
    if (bTidy
        && !(options.sMeasures.empty() && options.sConfidence.empty() && options.sRelation.empty()
             && options.sEfficiency.empty() && options.sColumns.empty())) {
        return f_usage_error(
            command, streams,
            "--measures, --confidence, --relation, --efficiency: a tidy table holds the measures it was "
            "made with");
    }
    TextTable tidy;
    if (const int iCode =
            bTidy ? f_read_tidy_files(options.vFiles, streams, tidy) : f_analyze_files(options, streams, tidy);
        iCode != CLI_OK) {
        return iCode;
    }
    const SummaryOutcome summary = f_study_summary(tidy, options.sBy.empty() ? "source" : options.sBy);
    if (!summary.sError.empty()) {
        streams.err << "varnexa-cli: " << summary.sError << "\n";
        return CLI_INPUT_ERROR;
    }
    return f_write_cell_table(summary.table, options.sFormat, options.sOutput, streams);
}

} // namespace

CommandRun f_add_summary_command(CLI::App& app)
{
    auto pOptions = std::make_shared<SummaryOptions>();
    SummaryOptions& options = *pOptions;
    CLI::App* command = app.add_subcommand(
        "summary",
        "The table papers print: per input file (or group of a tidy table) and axiom, the pass share and "
        "the means and medians of E and the CCEI, mean V and the mean of each further measure.");
    command->footer("Table: source,mode,subjects,pass_share,e_mean,e_median,ccei_mean,ccei_median,"
                    "ccei_share_above_0_9,v_mean, then <measure>_mean per further measure.\n"
                    + f_command_footer("varnexa-cli summary --mode garp dictator.txt risk.txt moral.txt"));
    f_add_mode_option(*command, options.sMode, true, AnalyzerMode::Garp);
    command->add_option("--confidence", options.sConfidence, "Distance within which two bundles are the same choice")
        ->check(kConfidence)
        ->option_text("C=0");
    command
        ->add_option("--measures", options.sMeasures,
                     "Further measures whose means to add, as analyze takes them (ccei and v are always computed)")
        ->option_text("LIST");
    command->add_option("--by", options.sBy, "Group a tidy table's rows by this column (default: source, or the file)")
        ->option_text("COLUMN");
    f_add_table_output_options(*command, options.sFormat, options.sOutput);
    command->add_option("--jobs,-j", options.sJobs, "Threads (default: as many cores as the study's work pays for)")
        ->check(f_rule_check("jobs", ""))
        ->option_text("N");
    command->add_option("--max-memory", options.sMaxMemory, "Memory one run may take, in GB, as analyze takes it")
        ->check(kMemory)
        ->option_text("GB");
    // Checked by analyze, which the data files go through, with its own messages.
    command->add_option("--relation", options.sRelation, "The relation, as analyze takes it: line or expenditure")
        ->option_text("line|expenditure");
    command
        ->add_option("--efficiency", options.sEfficiency,
                     "The expenditure relation's efficiency e, as analyze takes it")
        ->option_text("E");
    command
        ->add_option("--columns", options.sColumns,
                     "A workbook's or Stata file's columns by name, as analyze takes them")
        ->option_text("ROLE=NAME,...");
    command
        ->add_option("FILE", options.vFiles, "Choice data files (each summarised on its own) or tidy tables of analyze")
        ->required()
        ->option_text("... REQUIRED");
    return [pOptions, command](CliStreams& streams) { return f_run_summary(*command, *pOptions, streams); };
}

} // namespace varnexa
