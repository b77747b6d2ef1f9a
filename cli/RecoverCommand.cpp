// varnexa-cli recover: one user's revealed-preferred and revealed-worse areas, with hypothetical
// budget sets and test bundles, printed as the JSON of load/RecoverJson.
#include "cli/CliValidators.h"
#include "cli/Command.h"
#include "cli/SharedOptions.h"
#include "load/InputLoading.h"
#include "load/RecoverJson.h"
#include "recover/RecoveryModel.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>

namespace varnexa {

namespace {

struct RecoverOptions
{
    AnalyzerMode mode = AnalyzerMode::Sarp;
    double dConfidence = 0.0;
    std::string sUser;
    std::vector<std::string> vSets; // MAXHOLD,MAXPASS or max_hold=,max_pass= texts, checked when parsed
    std::vector<std::string> vAt;   // PASS,HOLD or hold=,pass= texts
    double dMaxMemoryGb = 0.0;
    std::vector<std::string> vFiles;
};

int f_recover(const RecoverOptions& options, CliStreams& streams)
{
    std::vector<LoadedFile> vLoaded;
    if (const int iCode = f_load_line_inputs(options.vFiles, streams, vLoaded, 0, "Recover"); iCode != CLI_OK) {
        return iCode;
    }
    UserTable table;
    if (const int iCode = f_pool_inputs(vLoaded, streams, table); iCode != CLI_OK) {
        return iCode;
    }
    const UserRecord* pRecord = table.f_find(options.sUser);
    if (!pRecord) {
        streams.err << "varnexa-cli: --user: no user " << options.sUser << " in the input\n";
        return CLI_USAGE_ERROR;
    }
    std::vector<Selection> vMade; // two goods' records give exactly their budget lines
    const std::vector<Selection>& vSel = pRecord->f_as_lines(vMade);
    RecoverRequest req;
    req.sUser = options.sUser;
    req.iMode = options.mode;
    const MemoryBudget budget = f_cli_budget(options.dMaxMemoryGb);
    if (const std::string sRefusal = f_recovery_refusal(vSel.size(), req.iMode, budget); !sRefusal.empty()) {
        streams.err << "varnexa-cli: user " << options.sUser << ": " << sRefusal << "\n";
        return CLI_INPUT_ERROR;
    }
    req.dConfidence = options.dConfidence;
    for (const std::string& s : options.vSets) {
        req.vSets.push_back(*f_read_set_limits(s)); // checked when parsed
    }
    for (const std::string& s : options.vAt) {
        req.vAt.push_back(*f_read_bundle(s));
    }
    streams.out << f_recover_json(vSel, req, budget) << "\n";
    return f_finish_output(streams.out, streams.err, CLI_OK);
}

} // namespace

CommandRun f_add_recover_command(CLI::App& app)
{
    auto pOptions = std::make_shared<RecoverOptions>();
    RecoverOptions& options = *pOptions;
    CLI::App* recover =
        app.add_subcommand("recover",
                           "Print one user's revealed-preferred and revealed-worse areas as JSON (along "
                           "the budget lines: always the budget-line relation, whatever --relation "
                           "analyze was given).");
    recover->footer(
        f_command_footer("varnexa-cli recover --user 17 --set max_hold=80,max_pass=60 --at hold=40,pass=30 data.txt"));
    recover->add_option("--user", options.sUser, "The user id, as the results file writes it")
        ->required()
        ->option_text("ID REQUIRED");
    f_add_mode_option(*recover, options.mode, false, AnalyzerMode::Sarp);
    f_add_confidence_option(*recover, options.dConfidence);
    recover
        ->add_option("--set", options.vSets,
                     "Add a hypothetical budget set: its max hold, then its max pass (MAXHOLD,MAXPASS), or both "
                     "named in any order (max_hold=80,max_pass=60)")
        ->check(kLimits)
        ->allow_extra_args(false)
        ->option_text("MAXHOLD,MAXPASS ...");
    recover
        ->add_option("--at", options.vAt,
                     "Pick the test bundle: its pass, then its hold (PASS,HOLD), or both named in any order "
                     "(hold=40,pass=30)")
        ->check(kBundle)
        ->allow_extra_args(false)
        ->option_text("PASS,HOLD ...");
    recover
        ->add_option("--max-memory", options.dMaxMemoryGb,
                     "Memory the user's analyses may take, in GB (default: 4, or half the machine's where that is "
                     "less); a user that may need more is refused with exit status 1")
        ->check(kMemory)
        ->option_text("GB");
    recover->add_option("FILE", options.vFiles, kInputFileHelp)->required()->option_text("... REQUIRED");
    return [pOptions](CliStreams& streams) { return f_recover(*pOptions, streams); };
}

} // namespace varnexa
