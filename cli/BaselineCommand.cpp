#include "cli/CliValidators.h"
#include "cli/Command.h"
#include "cli/PowerCommandOptions.h"
#include "core/FileSave.h"
#include "load/InputLoading.h"
#include "power/BaselineRun.h"
#include "power/PowerTables.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>

namespace varnexa {

namespace {

struct BaselineCliOptions
{
    PowerCommandOptions common;
    uint64_t iSets = 0;
    std::optional<size_t> budgetsPerSet;
    std::string sHistogramCsv;
    std::vector<std::string> vFiles;
};

int f_run_baseline(const CLI::App& command, const BaselineCliOptions& options, CliStreams& streams)
{
    for (const std::string& sOut : {options.common.sOutput, options.sHistogramCsv}) {
        if (const int iCode = f_refuse_output_among_inputs(command, sOut, options.vFiles, streams); iCode != CLI_OK) {
            return iCode;
        }
    }
    if (const int iCode = f_refuse_equal_outputs(command, "--output", options.common.sOutput, "--histogram-csv",
                                                 options.sHistogramCsv, streams);
        iCode != CLI_OK) {
        return iCode;
    }
    std::vector<LoadedFile> vLoaded;
    if (const int iCode = f_load_line_inputs(options.vFiles, streams, vLoaded, options.common.iJobs, "baseline");
        iCode != CLI_OK) {
        return iCode;
    }
    std::vector<const UserTable*> vTables;
    for (const LoadedFile& input : vLoaded) {
        vTables.push_back(&input.table);
    }
    const BaselineBudgets budgets = f_baseline_budgets(vTables);
    BaselineParams params;
    if (const std::string sProblem =
            f_budgets_per_set(budgets, options.budgetsPerSet, "--budgets-per-set", params.iBudgetsPerSet);
        !sProblem.empty()) {
        if (budgets.vBudgets.empty()) {
            streams.err << "varnexa-cli: " << sProblem << "\n";
            return CLI_INPUT_ERROR;
        }
        return f_usage_error(command, streams, sProblem);
    }
    if (const int iCode = f_power_relation(command, options.common, vLoaded, streams, params.relation);
        iCode != CLI_OK) {
        return iCode;
    }
    params.dEfficiency = options.common.relation.dEfficiency;
    params.mode = f_mode_from_name(options.common.sMode).value_or(AnalyzerMode::Garp);
    params.dConfidence = options.common.dConfidence;
    params.iSets = options.iSets;
    params.iSeed = options.common.iSeed;
    params.budget = f_cli_budget(options.common.dMaxMemoryGb);
    params.budget.pRemedy = "raise --max-memory or lower --budgets-per-set";
    if (const int iCode = f_refuse_beyond_budget(f_baseline_refusal(params), streams); iCode != CLI_OK) {
        return iCode;
    }
    BaselineResult result;
    {
        PowerProgressBar bar(streams);
        result = f_baseline_run(budgets.vBudgets, params, f_power_jobs(options.common), {}, bar.f_callback());
    }
    if (!options.sHistogramCsv.empty()) {
        const SaveOutcome outcome =
            f_save_text_file(options.sHistogramCsv, f_cell_table_text(f_baseline_histogram_table(result)));
        if (!outcome.bOk) {
            streams.err << "varnexa-cli: " << outcome.sMessage << "\n";
            return CLI_OUTPUT_ERROR;
        }
    }
    return f_write_power_table(f_baseline_table(result), std::string(), options.common, streams);
}

} // namespace

CommandRun f_add_baseline_command(CLI::App& app)
{
    auto pOptions = std::make_shared<BaselineCliOptions>();
    BaselineCliOptions& options = *pOptions;
    CLI::App* command = app.add_subcommand(
        "baseline", "The distribution of E and the CCEI of random choosers on random sets of the study's budgets.");
    command->footer(
        "Table: measure,sets,mean,sd,se,share_above_0_9, one row each for e and ccei.\n"
        + f_command_footer(
            "varnexa-cli baseline --sets 100000 --budgets-per-set 50 --seed 1 --histogram-csv bins.csv data.txt"));
    f_add_power_command_options(*command, options.common, false);
    command->add_option("--sets", options.iSets, "Random data sets")
        ->required()
        ->check(f_rule_check("sets", ""))
        ->option_text("R REQUIRED");
    command
        ->add_option("--budgets-per-set", options.budgetsPerSet,
                     "Budgets per set, drawn with replacement from all budgets of the input (default: the number "
                     "each subject faced, when all faced as many)")
        ->check(f_rule_check("budgets-per-set", ""))
        ->option_text("T");
    command->add_option("--histogram-csv", options.sHistogramCsv, "Write the bins here: lower,upper,count_e,count_ccei")
        ->check(kFileName)
        ->option_text("FILE");
    command->add_option("FILE", options.vFiles, kInputFileHelp)->required()->option_text("... REQUIRED");
    return [pOptions, command](CliStreams& streams) {
        f_take_given(*command, pOptions->common.relation);
        return f_power_guarded(streams, [&] { return f_run_baseline(*command, *pOptions, streams); });
    };
}

} // namespace varnexa
