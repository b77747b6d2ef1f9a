#include "cli/CliValidators.h"
#include "cli/Command.h"
#include "cli/PowerCommandOptions.h"
#include "cli/ShardStamp.h"
#include "core/NumberText.h"
#include "load/InputLoading.h"
#include "power/CompareRun.h"
#include "power/PowerTables.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>

namespace varnexa {

namespace {

struct CompareCliOptions
{
    PowerCommandOptions common;
    uint64_t iDraws = 1000;
    double dMu = 0.0;
    double dEpsilon = 0.0001;
    std::string sReplace;
    std::string sShard;
    std::vector<std::string> vFiles;
};

int f_run_compare(const CLI::App& command, const CompareCliOptions& options, CliStreams& streams)
{
    if (const int iCode = f_refuse_output_among_inputs(command, options.common.sOutput, options.vFiles, streams);
        iCode != CLI_OK) {
        return iCode;
    }
    // Standard input is read once: the second treatment would be empty.
    if (options.vFiles.size() == 2 && options.vFiles[0] == "-" && options.vFiles[1] == "-") {
        return f_usage_error(command, streams, "FILE: A and B cannot both be - (standard input is read once)");
    }
    const auto shard = f_read_shard(options.sShard);
    if (shard && f_power_xlsx(options.common)) {
        return f_usage_error(command, streams, "--shard: needs --format tidy (merge joins text)");
    }
    std::vector<LoadedFile> vLoaded;
    if (const int iCode = f_load_line_inputs(options.vFiles, streams, vLoaded, options.common.iJobs, "compare");
        iCode != CLI_OK) {
        return iCode;
    }
    // Treatments of prices and quantities are compared good by good, whatever their columns' order.
    std::string sRefusal;
    vLoaded[1].table = f_in_goods_order(vLoaded[0], vLoaded[1], sRefusal);
    if (!sRefusal.empty()) {
        streams.err << "varnexa-cli: " << sRefusal << "\n";
        return CLI_INPUT_ERROR;
    }
    CompareUnmatched unmatched;
    std::vector<ComparePair> vPairs = f_match_subjects(vLoaded[0].table, vLoaded[1].table, unmatched);
    for (const std::string& sNote : f_unmatched_notes(unmatched, vLoaded[0].sName, vLoaded[1].sName)) {
        streams.err << "varnexa-cli: " << sNote << "\n";
    }
    CompareParams params;
    if (const int iCode = f_power_relation(command, options.common, vLoaded, streams, params.relation);
        iCode != CLI_OK) {
        return iCode;
    }
    params.dEfficiency = options.common.relation.dEfficiency;
    const std::string sRelation = f_power_relation_word(options.common, params.relation);
    params.mode = f_mode_from_name(options.common.sMode).value_or(AnalyzerMode::Garp);
    params.dConfidence = options.common.dConfidence;
    params.iDraws = options.iDraws;
    params.dMu = options.dMu;
    params.replace = f_replace_from_name(options.sReplace).value_or(ChooserKind::Uniform);
    params.dEpsilon = options.dEpsilon;
    params.iSeed = options.common.iSeed;
    std::string sInput;
    if (shard) {
        // The pairs are dealt as analyze deals users: every N-th in key order from the K-th on.
        UserTable both;
        for (const ComparePair& pair : vPairs) {
            for (size_t i = 0; i < pair.vFirst.size(); ++i) {
                both.f_append(pair.sUser, pair.vFirst[i]);
                both.f_append(pair.sUser, pair.vSecond[i]);
            }
        }
        sInput = f_power_run_fingerprint(
            both,
            "compare seed=" + f_format_int(static_cast<long long>(params.iSeed))
                + " draws=" + f_format_int(static_cast<long long>(params.iDraws))
                + " mu=" + f_format_shortest(params.dMu) + " epsilon=" + f_format_shortest(params.dEpsilon)
                + (options.sReplace.empty() ? std::string() : " replace=" + options.sReplace)
                + (sRelation.empty() ? std::string() : " efficiency=" + f_format_shortest(params.dEfficiency)));
        std::vector<ComparePair> vShard;
        for (size_t i = shard->first - 1; i < vPairs.size(); i += shard->second) {
            vShard.push_back(std::move(vPairs[i]));
        }
        vPairs = std::move(vShard);
    }
    params.budget = f_cli_budget(options.common.dMaxMemoryGb);
    if (const int iCode = f_refuse_beyond_budget(f_compare_refusal(vPairs, params), streams); iCode != CLI_OK) {
        return iCode;
    }
    std::vector<CompareResult> vResults;
    {
        PowerProgressBar bar(streams);
        vResults = f_compare_run(vPairs, params, f_power_jobs(options.common), {}, bar.f_callback());
    }
    std::string sTrailer;
    if (shard) {
        sTrailer = f_power_shard_line(shard->first, shard->second, options.common.sMode, params.dConfidence, "compare",
                                      vResults.size(), sInput, sRelation);
    }
    return f_write_power_table(f_compare_table(vResults), sTrailer, options.common, streams);
}

} // namespace

CommandRun f_add_compare_command(CLI::App& app)
{
    auto pOptions = std::make_shared<CompareCliOptions>();
    CompareCliOptions& options = *pOptions;
    CLI::App* command = app.add_subcommand(
        "compare", "Whether each subject's choices in two treatments could come from one preference (CCEI test).");
    command->footer("Table: user_id,t1,t2,p_min,p_max,p.\n"
                    + f_command_footer("varnexa-cli compare --draws 10000 --seed 1 -o compare.csv a.txt b.txt"));
    f_add_power_command_options(*command, options.common, false);
    command->add_option("--draws", options.iDraws, "Mixed sets per subject")
        ->check(f_rule_check("draws", ""))
        ->option_text("R=1000");
    command->add_option("--mu", options.dMu, "Share of mixed choices replaced by a uniform one (0 to 1)")
        ->transform(f_rule_check("mu"))
        ->option_text("M=0");
    f_add_replace_option(*command, options.sReplace);
    command->add_option("--epsilon", options.dEpsilon, "The margin below t1 and t2 at which F is read (0 to 1)")
        ->transform(f_rule_check("epsilon"))
        ->option_text("E=0.0001");
    command
        ->add_option("--shard", options.sShard,
                     "Compute every N-th matched subject in key order from the K-th on; merge joins the shards")
        ->check(kShard)
        ->option_text("K/N");
    command->add_option("FILE", options.vFiles, "The two treatments' inputs, A then B (text matrix or workbook)")
        ->required()
        ->expected(2)
        ->option_text("A B REQUIRED");
    return [pOptions, command](CliStreams& streams) {
        f_take_given(*command, pOptions->common.relation);
        return f_power_guarded(streams, [&] { return f_run_compare(*command, *pOptions, streams); });
    };
}

} // namespace varnexa
