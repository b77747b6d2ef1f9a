#include "randomstats/RandomStatsCall.h"

#include "core/FileSave.h"
#include "core/NumberText.h"
#include "core/OptionRules.h"
#include "core/UsableCores.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>

namespace varnexa {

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
        {"--last-rounds",
         f_read_unsigned_field(options.sLastRounds, LAST_ROUNDS_MIN, LAST_ROUNDS_MAX, params.lastRounds)},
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

// Hands the progress on, a few times a second at most: a terminal cannot follow thousands of
// rounds a second.
class ProgressSink : public RandomStatsSink
{
public:
    ProgressSink(const RandomStatsProgress& fnShow, const RandomStatsReport& runReport)
        : fnProgress(fnShow)
        , report(runReport)
    {
    }

    void f_round_done() override
    {
        ++iRounds;
        if (!fnProgress) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (iRounds > 1 && now - lastDrawn < std::chrono::milliseconds(100)) {
            return;
        }
        lastDrawn = now;
        fnProgress(iRounds, report.f_copy());
    }

    void f_run_ended() override { }
    void f_math_error(const std::string&) override { }

private:
    const RandomStatsProgress& fnProgress;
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

RandomStatsCallOutcome f_call_random_stats(const RandomStatsOptions& options, const RandomStatsProgress& fnProgress,
                                           std::stop_token stop)
{
    RandomStatsCallOutcome call;
    RandomStatsParams params;
    params.mode = options.mode;
    const std::string sMessage = f_read_params(options, params);
    if (!sMessage.empty()) {
        call.status = RandomStatsStatus::BadOption;
        call.vMessages.push_back(sMessage);
        return call;
    }
    if (options.rounds && *options.rounds == 0) {
        call.status = RandomStatsStatus::BadOption;
        call.vMessages.push_back("--rounds: must be at least 1");
        return call;
    }
    params.calcEV = options.bCalcEV;
    // As the dialog seeds it: the wall-clock time in whole seconds; printed, so the run can be
    // repeated with --seed.
    params.seed = options.seed ? *options.seed : static_cast<uint64_t>(std::time(nullptr));
    params.rounds = options.rounds.value_or(0);
    const unsigned iJobs = options.iJobs ? options.iJobs : f_usable_cores();

    RandomStatsReport report;
    ProgressSink sink(fnProgress, report);
    const RandomStatsOutcome outcome = RandomStatsRun(params, report, sink, std::move(stop), iJobs);
    const RandomStatsTexts texts = report.f_copy();
    const double dPassShare = outcome.iRounds > 0
        ? static_cast<double>(outcome.iPassCount) / static_cast<double>(outcome.iRounds)
        : std::numeric_limits<double>::quiet_NaN();
    call.sReport = options.bJson ? f_json_report(params, outcome, texts, dPassShare)
                                 : f_text_report(params, outcome, texts, dPassShare);
    if (!options.sHistogramCsv.empty()) {
        const SaveOutcome saved = f_save_text_file(options.sHistogramCsv, f_histogram_csv(params, outcome));
        if (!saved.bOk) {
            call.vMessages.push_back(saved.sMessage);
            call.status = RandomStatsStatus::OutputFailed;
        }
    }
    if (!outcome.sMathError.empty()) {
        call.vMessages.push_back(outcome.sMathError);
        call.status = outcome.bOutOfMemory ? RandomStatsStatus::OutOfMemory : RandomStatsStatus::ComputationFailed;
    }
    return call;
}

} // namespace varnexa
