// varnexa-cli recover: one user's revealed-preferred and revealed-worse areas, with hypothetical
// budget sets and test bundles, printed as the JSON of cli/RecoverJson.
#include "cli/CliValidators.h"
#include "cli/Command.h"
#include "cli/InputLoading.h"
#include "cli/RecoverJson.h"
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
    std::vector<std::string> vSets; // MAXHOLD,MAXPASS texts, checked when parsed
    std::vector<std::string> vAt;   // PASS,HOLD texts
    double dMaxMemoryGb = 0.0;
    std::vector<std::string> vFiles;
};

int f_recover(const RecoverOptions& options, CliStreams& streams)
{
    std::vector<LoadedFile> vLoaded;
    if (const int iCode = f_load_files(options.vFiles, streams, vLoaded); iCode != CLI_OK) {
        return iCode;
    }
    if (const int iCode = f_needs_two_goods(vLoaded, "Recover", streams.err); iCode != CLI_OK) {
        return iCode;
    }
    f_warn_shared_ids(vLoaded, streams.err);
    const UserTable table = f_pooled(vLoaded);
    const std::vector<Selection>* pSel = table.f_find(options.sUser);
    if (!pSel) {
        streams.err << "varnexa-cli: --user: no user " << options.sUser << " in the input\n";
        return CLI_USAGE_ERROR;
    }
    RecoverRequest req;
    req.sUser = options.sUser;
    req.iMode = options.mode;
    const MemoryBudget budget = f_cli_budget(options.dMaxMemoryGb);
    if (const std::string sRefusal = f_recovery_refusal(pSel->size(), req.iMode, budget); !sRefusal.empty()) {
        streams.err << "varnexa-cli: user " << options.sUser << ": " << sRefusal << "\n";
        return CLI_INPUT_ERROR;
    }
    req.dConfidence = options.dConfidence;
    for (const std::string& s : options.vSets) {
        req.vSets.push_back(*f_read_pair(s)); // checked when parsed
    }
    for (const std::string& s : options.vAt) {
        req.vAt.push_back(*f_read_pair(s));
    }
    streams.out << f_recover_json(*pSel, req, budget) << "\n";
    return f_finish_output(streams.out, streams.err, CLI_OK);
}

} // namespace

CommandRun f_add_recover_command(CLI::App& app)
{
    auto pOptions = std::make_shared<RecoverOptions>();
    RecoverOptions& options = *pOptions;
    CLI::App* recover =
        app.add_subcommand("recover", "Print one user's revealed-preferred and revealed-worse areas as JSON (along "
                                      "the budget lines: always the budget-line relation, whatever --relation "
                                      "analyze was given).");
    recover->footer(f_command_footer("varnexa-cli recover --user 17 --set 80,80 --at 40,40 data.txt"));
    recover->add_option("--user", options.sUser, "The user id, as the results file writes it")
        ->required()
        ->option_text("ID REQUIRED");
    recover->add_option("--mode", options.mode, "Axiom to test")
        ->transform(f_choice(f_mode_choices()))
        ->option_text("sarp|garp|warp=sarp");
    recover->add_option("--confidence", options.dConfidence, "Distance within which two bundles are the same")
        ->transform(kConfidence)
        ->option_text("C=0");
    recover->add_option("--set", options.vSets, "Add a hypothetical budget set MAXHOLD,MAXPASS")
        ->check(kLimits)
        ->allow_extra_args(false)
        ->option_text("MAXHOLD,MAXPASS ...");
    recover->add_option("--at", options.vAt, "Pick the test bundle PASS,HOLD")
        ->check(kPair)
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
