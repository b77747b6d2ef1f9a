#include "cli/CliValidators.h"
#include "cli/Command.h"
#include "cli/PowerCommandOptions.h"
#include "cli/ShardStamp.h"
#include "core/NumberText.h"
#include "load/InputLoading.h"
#include "power/PowerRun.h"
#include "power/PowerTables.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>

namespace varnexa {

namespace {

struct PowerCliOptions
{
    PowerCommandOptions common;
    uint64_t iDraws = 1000;
    std::string sKind = "uniform";
    std::optional<double> mu;
    std::string sMeasures;
    std::string sReplace;
    std::string sShard;
    std::vector<std::string> vFiles;
};

int f_run_power(const CLI::App& command, const PowerCliOptions& options, CliStreams& streams)
{
    PowerParams params;
    params.kind = *f_chooser_kind_from_name(options.sKind); // checked when parsed
    if (params.kind == ChooserKind::Mix && !options.mu) {
        return f_usage_error(command, streams, "--kind mix: needs --mu (the share of choices replaced)");
    }
    if (params.kind != ChooserKind::Mix && options.mu) {
        return f_usage_error(command, streams, "--mu: only with --kind mix");
    }
    if (params.kind != ChooserKind::Mix && !options.sReplace.empty()) {
        return f_usage_error(command, streams, "--replace: only with --kind mix");
    }
    params.replace = f_replace_from_name(options.sReplace).value_or(ChooserKind::Uniform);
    if (const int iCode = f_refuse_output_among_inputs(command, options.common.sOutput, options.vFiles, streams);
        iCode != CLI_OK) {
        return iCode;
    }
    const auto shard = f_read_shard(options.sShard);
    if (shard && f_power_xlsx(options.common)) {
        return f_usage_error(command, streams, "--shard: needs --format tidy (merge joins text)");
    }
    params.mu = options.mu.value_or(0.0);
    params.draws = options.iDraws;
    params.seed = options.common.iSeed;
    params.confidence = options.common.dConfidence;
    params.exactV = options.sMeasures == "v";
    params.modes.clear();
    if (options.common.sMode == "all") {
        params.modes = {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp};
    } else {
        params.modes = {f_mode_from_name(options.common.sMode).value_or(AnalyzerMode::Garp)};
    }

    std::vector<LoadedFile> vLoaded;
    if (const int iCode = f_load_line_inputs(options.vFiles, streams, vLoaded, options.common.iJobs, "power");
        iCode != CLI_OK) {
        return iCode;
    }
    UserTable table;
    if (const int iCode = f_pool_inputs(vLoaded, streams, table); iCode != CLI_OK) {
        return iCode;
    }
    if (const int iCode = f_power_relation(command, options.common, vLoaded, streams, params.relation);
        iCode != CLI_OK) {
        return iCode;
    }
    params.efficiency = options.common.relation.dEfficiency;
    const std::string sRelation = f_power_relation_word(options.common, params.relation);
    std::string sTrailer;
    std::string sInput;
    if (shard) {
        // The draws and the input decide the numbers: shards of other draws must not merge.
        sInput = f_power_run_fingerprint(
            table,
            "power seed=" + f_format_int(static_cast<long long>(params.seed))
                + " draws=" + f_format_int(static_cast<long long>(params.draws)) + " kind=" + options.sKind
                + " mu=" + f_format_shortest(params.mu) + " measures=" + options.sMeasures
                + (options.sReplace.empty() ? std::string() : " replace=" + options.sReplace)
                + (sRelation.empty() ? std::string() : " efficiency=" + f_format_shortest(params.efficiency)));
        table = f_shard_of(table, shard->first, shard->second);
    }
    params.budget = f_cli_budget(options.common.dMaxMemoryGb);
    if (const int iCode = f_refuse_beyond_budget(f_power_refusal(table, params), streams); iCode != CLI_OK) {
        return iCode;
    }
    std::vector<PowerResult> vResults;
    {
        PowerProgressBar bar(streams);
        vResults = f_power_run(table, params, f_power_jobs(options.common), {}, bar.f_callback());
    }
    if (shard) {
        sTrailer = f_power_shard_line(shard->first, shard->second, options.common.sMode, params.confidence, "power",
                                      vResults.size(), sInput, sRelation);
    }
    return f_write_power_table(f_power_table(vResults, params.exactV), sTrailer, options.common, streams);
}

} // namespace

CommandRun f_add_power_command(CLI::App& app)
{
    auto pOptions = std::make_shared<PowerCliOptions>();
    PowerCliOptions& options = *pOptions;
    CLI::App* command = app.add_subcommand(
        "power", "Each subject's power, predictive success and p-values against random choosers on its own budgets.");
    command->footer("Table: user_id,mode,confidence,draws,power,power_se,predictive_success,p_e,p_ccei (and p_v with "
                    "--measures v).\n"
                    + f_command_footer("varnexa-cli power --draws 10000 --seed 1 --format tidy -o power.csv data.txt"));
    f_add_power_command_options(*command, options.common, true);
    command->add_option("--draws", options.iDraws, "Random sets per subject")
        ->check(f_rule_check("draws", ""))
        ->option_text("R=1000");
    command
        ->add_option("--kind", options.sKind,
                     "uniform: uniform on each budget line; undominated: on the part holding at least as much of the "
                     "cheaper good; mix: the subject's own choice, replaced by a uniform one with probability --mu")
        ->check(CLI::IsMember(std::vector<std::string>(kChooserKindNames.begin(), kChooserKindNames.end())))
        ->option_text("uniform|undominated|mix=uniform");
    command->add_option("--mu", options.mu, "Share of choices replaced under --kind mix (0 to 1)")
        ->transform(f_rule_check("mu"))
        ->option_text("M");
    f_add_replace_option(*command, options.sReplace);
    command->add_option("--measures", options.sMeasures, "v: p_v too, from the exact V of every set (slow)")
        ->check(CLI::IsMember(std::vector<std::string>{"v"}))
        ->option_text("v");
    command
        ->add_option("--shard", options.sShard,
                     "Compute every N-th subject in key order from the K-th on (1 <= K <= N); merge joins the shards")
        ->check(kShard)
        ->option_text("K/N");
    command->add_option("FILE", options.vFiles, kInputFileHelp)->required()->option_text("... REQUIRED");
    return [pOptions, command](CliStreams& streams) {
        f_take_given(*command, pOptions->common.relation);
        return f_power_guarded(streams, [&] { return f_run_power(*command, *pOptions, streams); });
    };
}

} // namespace varnexa
