#include "cli/RandomStatsCommand.h"

#include "cli/CliValidators.h"
#include "cli/SharedOptions.h"
#include "cli/Command.h"
#include "core/NumberText.h"
#include "core/UsableCores.h"
#include "core/FileSave.h"
#include "randomstats/RandomStatsRun.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <charconv>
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
    command.add_option("--e-delta", options.sEDelta, f_range("Tolerance of the end condition", E_DELTA_MIN, E_DELTA_MAX))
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

// The read checks in the order of the dialog's fields; empty when all pass.
std::string f_read_params(const RandomStatsOptions& options, RandomStatsParams& params)
{
    constexpr double dInf = std::numeric_limits<double>::infinity();
    // Read as the dialog reads it, then held to the rule of every command's confidence.
    auto f_confidence = [&]() {
        std::string sMessage = f_read_decimal_field(options.sConfidence, -dInf, dInf, params.confidence);
        if (sMessage.empty()) {
            sMessage = f_read_option(f_rule("confidence"), f_number_text(params.confidence)).sProblem;
            params.confidence += 0.0; // -0 runs as 0
        }
        return sMessage;
    };
    struct Check
    {
        const char* sOption;
        std::string sMessage;
    };
    const Check vChecks[] = {
        {"--selections", f_read_unsigned_field(options.sSelections, SELECTIONS_MIN, SELECTIONS_MAX, params.selections)},
        {"--last-rounds", f_read_unsigned_field(options.sLastRounds, LAST_ROUNDS_MIN, LAST_ROUNDS_MAX, params.lastRounds)},
        {"--e-delta", f_read_decimal_field(options.sEDelta, E_DELTA_MIN, E_DELTA_MAX, params.eDelta)},
        {"--resolution", f_read_unsigned_field(options.sResolution, RESOLUTION_MIN, RESOLUTION_MAX, params.resolution)},
        {"--confidence", f_confidence()},
        {"--rho", f_read_decimal_field(options.sRho, RHO_MIN, RHO_MAX, params.rho)},
        {"--lambda", f_read_decimal_field(options.sLambda, -dInf, dInf, params.lambda)},
        {"--alpha", f_read_decimal_field(options.sAlpha, ALPHA_MIN, ALPHA_MAX, params.alpha)},
    };
    for (const Check& check : vChecks) {
        if (!check.sMessage.empty()) {
            return std::string(check.sOption) + ": " + check.sMessage;
        }
    }
    return f_check_params(params);
}

class CliStatsSink : public RandomStatsSink
{
public:
    CliStatsSink(std::ostream& errStream, bool bShow, const RandomStatsReport& runReport)
        : err(errStream)
        , bProgress(bShow)
        , report(runReport)
    {
    }

    void f_round_done() override
    {
        ++iRounds;
        if (!bProgress) {
            return;
        }
        // A terminal cannot follow thousands of rounds a second: a few lines a second are enough.
        const auto now = std::chrono::steady_clock::now();
        if (iRounds > 1 && now - lastDrawn < std::chrono::milliseconds(100)) {
            return;
        }
        lastDrawn = now;
        const RandomStatsTexts texts = report.f_copy();
        err << "\r\033[KRound " << iRounds << ", average E " << texts.averageE << ", " << texts.elapsed << std::flush;
    }

    void f_run_ended() override
    {
        if (bProgress) {
            err << "\r\033[K" << std::flush;
        }
    }

    void f_math_error(const std::string&) override {}

private:
    std::ostream& err;
    bool bProgress;
    const RandomStatsReport& report;
    uint64_t iRounds = 0;
    std::chrono::steady_clock::time_point lastDrawn;
};

// JSON numbers as the shortest text that reads back as the same double (nlohmann's own output
// is not always the shortest); non-finite values as null.
std::string f_json_number(double d)
{
    return std::isfinite(d) ? f_format_shortest(d) : "null";
}

std::string f_json_string(const std::string& s)
{
    return nlohmann::json(s).dump();
}

std::string f_json_counts(const std::vector<uint64_t>& vCounts)
{
    std::string s = "[";
    for (size_t i = 0; i < vCounts.size(); ++i) {
        if (i > 0) {
            s += ',';
        }
        f_append_int(s, static_cast<long long>(vCounts[i]));
    }
    return s + "]";
}

std::string f_json_report(const RandomStatsParams& params, const RandomStatsOutcome& outcome,
                          const RandomStatsTexts& texts, double dPassShare)
{
    const bool bAny = outcome.iRounds > 0;
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    std::string s = "{";
    s += "\"seed\":" + std::to_string(params.seed);
    s += ",\"rounds\":" + std::to_string(outcome.iRounds);
    s += ",\"averageE\":" + f_json_number(bAny ? outcome.dAverageE : dNaN);
    s += ",\"averageEV\":" + f_json_number(bAny && params.calcEV ? outcome.dAverageEV : dNaN);
    s += ",\"passShare\":" + f_json_number(dPassShare);
    s += ",\"elapsed\":" + f_json_string(texts.elapsed);
    s += ",\"histogramE\":" + f_json_counts(outcome.vHistogramE);
    s += ",\"histogramEV\":" + f_json_counts(params.calcEV ? outcome.vHistogramEV : std::vector<uint64_t>());
    s += ",\"texts\":{\"averageE\":" + f_json_string(texts.averageE);
    s += ",\"averageEV\":" + f_json_string(texts.averageEV);
    s += ",\"histogramE\":" + f_json_string(texts.histogramE);
    s += ",\"histogramEV\":" + f_json_string(texts.histogramEV);
    s += ",\"elapsed\":" + f_json_string(texts.elapsed);
    s += "}}\n";
    return s;
}

std::string f_text_report(const RandomStatsParams& params, const RandomStatsOutcome& outcome,
                          const RandomStatsTexts& texts, double dPassShare)
{
    std::string s;
    s += "Seed: " + std::to_string(params.seed) + "\n";
    s += "Rounds: " + std::to_string(outcome.iRounds) + "\n";
    s += "Average E: " + texts.averageE + "\n";
    if (params.calcEV) {
        s += "Average E+V: " + texts.averageEV + "\n";
    }
    s += "Pass share: " + (outcome.iRounds > 0 ? f_format_g(dPassShare) : std::string()) + "\n";
    s += "Elapsed time: " + texts.elapsed + "\n";
    s += "E histogram:\n" + texts.histogramE;
    if (params.calcEV) {
        s += "E+V histogram:\n" + texts.histogramEV;
    }
    return s;
}

std::string f_histogram_csv(const RandomStatsParams& params, const RandomStatsOutcome& outcome)
{
    std::string s = "lower,upper,count_e,count_ev\n";
    const double dR = static_cast<double>(outcome.vHistogramE.size());
    for (size_t i = 0; i < outcome.vHistogramE.size(); ++i) {
        s += f_format_shortest(static_cast<double>(i) / dR) + ',' + f_format_shortest(static_cast<double>(i + 1) / dR)
             + ',';
        f_append_int(s, static_cast<long long>(outcome.vHistogramE[i]));
        s += ',';
        if (params.calcEV) {
            f_append_int(s, static_cast<long long>(outcome.vHistogramEV[i]));
        }
        s += '\n';
    }
    return s;
}

} // namespace

int f_run_random_stats(const RandomStatsOptions& options, std::ostream& out, std::ostream& err, bool bProgress,
                       std::stop_token stop)
{
    RandomStatsParams params;
    params.mode = options.mode;
    const std::string sMessage = f_read_params(options, params);
    if (!sMessage.empty()) {
        err << "varnexa-cli: " << sMessage << "\n";
        return CLI_USAGE_ERROR;
    }
    if (options.rounds && *options.rounds == 0) {
        err << "varnexa-cli: --rounds: must be at least 1\n";
        return CLI_USAGE_ERROR;
    }
    params.calcEV = options.bCalcEV;
    // As the dialog seeds it: the wall-clock time in whole seconds; printed, so the run can be
    // repeated with --seed.
    params.seed = options.seed ? *options.seed : static_cast<uint64_t>(std::time(nullptr));
    params.rounds = options.rounds.value_or(0);
    const unsigned iJobs = options.iJobs ? options.iJobs : f_usable_cores();

    RandomStatsReport report;
    CliStatsSink sink(err, bProgress, report);
    const RandomStatsOutcome outcome = RandomStatsRun(params, report, sink, std::move(stop), iJobs);
    const RandomStatsTexts texts = report.f_copy();
    const double dPassShare = outcome.iRounds > 0
                                  ? static_cast<double>(outcome.iPassCount) / static_cast<double>(outcome.iRounds)
                                  : std::numeric_limits<double>::quiet_NaN();

    out << (options.bJson ? f_json_report(params, outcome, texts, dPassShare)
                          : f_text_report(params, outcome, texts, dPassShare))
        << std::flush;

    int iStatus = CLI_OK;
    if (!options.sHistogramCsv.empty()) {
        const SaveOutcome saved = f_save_text_file(options.sHistogramCsv, f_histogram_csv(params, outcome));
        if (!saved.bOk) {
            err << "varnexa-cli: " << saved.sMessage << "\n";
            iStatus = CLI_OUTPUT_ERROR;
        }
    }
    if (!outcome.sMathError.empty()) {
        err << "varnexa-cli: " << outcome.sMathError << "\n";
        iStatus = outcome.bOutOfMemory ? CLI_RESOURCE_ERROR : CLI_COMPUTATION_ERROR;
    }
    return iStatus;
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
