#include "cli/RandomStatsCommand.h"

#include "cli/CliValidators.h"
#include "cli/Command.h"
#include "cli/SharedOptions.h"
#include "core/FileSave.h"
#include "core/NumberText.h"
#include "core/UsableCores.h"
#include "randomstats/RandomStatsRun.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace varnexa {

void f_add_random_stats_options(CLI::App& command, RandomStatsOptions& options)
{
    // Defaults and ranges as the run and its dialog define them.
    const RandomStatsOptions defaults;
    auto f_range = [](const std::string& sText, auto low, auto high, const char* sNote = "") {
        return sText + " (" + f_format_g15(static_cast<double>(low)) + " to " + f_format_g15(static_cast<double>(high))
            + sNote + ")";
    };
    f_add_mode_option(command, options.mode, false, defaults.mode);
    command.add_option("--confidence", options.sConfidence, "Confidence distance handed to the test")
        ->type_name("C")
        ->default_str(defaults.sConfidence);
    command
        .add_option("--selections", options.sSelections,
                    f_range("Selections per simulated user", SELECTIONS_MIN, SELECTIONS_MAX))
        ->type_name("N")
        ->default_str(defaults.sSelections);
    command
        .add_option("--last-rounds", options.sLastRounds,
                    f_range("Span of the end condition", LAST_ROUNDS_MIN, LAST_ROUNDS_MAX))
        ->type_name("N")
        ->default_str(defaults.sLastRounds);
    command
        .add_option("--e-delta", options.sEDelta, f_range("Tolerance of the end condition", E_DELTA_MIN, E_DELTA_MAX))
        ->type_name("D")
        ->default_str(defaults.sEDelta);
    command.add_option("--resolution", options.sResolution, f_range("Histogram bins", RESOLUTION_MIN, RESOLUTION_MAX))
        ->type_name("N")
        ->default_str(defaults.sResolution);
    command.add_option("--rho", options.sRho, "CES exponent (above 0)")->type_name("R")->default_str(defaults.sRho);
    command.add_option("--lambda", options.sLambda, "Factor of the utility in the choice weight")
        ->type_name("L")
        ->default_str(defaults.sLambda);
    command
        .add_option("--alpha", options.sAlpha,
                    f_range("CES weight of the good with the smaller limit", ALPHA_MIN, ALPHA_MAX, ", open"))
        ->type_name("A")
        ->default_str(defaults.sAlpha);
    command.add_flag("--calc-ev", options.bCalcEV, "Compute, average and bin E+V too");
    command.add_option("--seed", options.seed, "Seed of the generator (default: the current time in seconds)")
        ->check(f_rule_check("seed", ""))
        ->type_name("S");
    command.add_option("--rounds", options.rounds, "Run exactly this many rounds, whatever the end condition says")
        ->check(f_rule_check("rounds", ""))
        ->option_text("N");
    f_add_jobs_option(command, options.iJobs, "the number of cores");
    command.add_option("--histogram-csv", options.sHistogramCsv, "Write the bins here: lower,upper,count_e,count_ev")
        ->check(kFileName)
        ->type_name("FILE");
    command.add_flag("--json", options.bJson, "Print one JSON object instead of the texts");
}

namespace {

// The progress line of a run on err.
void f_draw_round(std::ostream& err, uint64_t iRounds, const RandomStatsTexts& texts)
{
    err << "\r\033[KRound " << iRounds << ", average E " << texts.averageE << ", " << texts.elapsed << std::flush;
}

} // namespace

int f_run_random_stats(const RandomStatsOptions& options, std::ostream& out, std::ostream& err, bool bProgress,
                       std::stop_token stop)
{
    RandomStatsProgress fnProgress;
    if (bProgress) {
        fnProgress = [&err](uint64_t iRounds, const RandomStatsTexts& texts) { f_draw_round(err, iRounds, texts); };
    }
    const RandomStatsCallOutcome call = f_call_random_stats(options, fnProgress, std::move(stop));
    if (bProgress && call.status != RandomStatsStatus::BadOption) {
        err << "\r\033[K" << std::flush;
    }
    out << call.sReport << std::flush;
    for (const std::string& sMessage : call.vMessages) {
        err << "varnexa-cli: " << sMessage << "\n";
    }
    switch (call.status) {
    case RandomStatsStatus::Done:
        return CLI_OK;
    case RandomStatsStatus::BadOption:
        return CLI_USAGE_ERROR;
    case RandomStatsStatus::OutputFailed:
        return CLI_OUTPUT_ERROR;
    case RandomStatsStatus::OutOfMemory:
        return CLI_RESOURCE_ERROR;
    case RandomStatsStatus::ComputationFailed:
        break;
    }
    return CLI_COMPUTATION_ERROR;
}

CommandRun f_add_random_stats_command(CLI::App& app)
{
    auto pOptions = std::make_shared<RandomStatsOptions>();
    CLI::App* command =
        app.add_subcommand("random-stats", "Simulate random choosers and print the averages and histograms of E.");
    command->footer(f_command_footer("varnexa-cli random-stats --mode garp --selections 10 --seed 1 --rounds 1000"));
    f_add_random_stats_options(*command, *pOptions);
    return [pOptions](CliStreams& streams) {
        const int iCode = f_run_random_stats(*pOptions, streams.out, streams.err, streams.bProgress);
        return f_finish_output(streams.out, streams.err, iCode);
    };
}

} // namespace varnexa
