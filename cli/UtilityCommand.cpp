// varnexa-cli utility: Afriat's numbers of each choice of the users that pass GARP in the
// expenditure relation, and the recovered utility at a bundle, as a table.
#include "cli/CliValidators.h"
#include "cli/Command.h"
#include "cli/SharedOptions.h"
#include "load/InputLoading.h"
#include "recover/UtilityTable.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>

namespace varnexa {

namespace {

struct UtilityOptions
{
    std::string sUser;
    std::string sAt;
    bool bDropV = false;
    std::string sFormat;
    std::string sOutput;
    std::vector<std::string> vFiles;
};

// The quantities of --at: HOLD,PASS or hold=H,pass=P for budget lines, Q1,...,QK in the goods'
// order for prices and quantities; nullopt when it does not read.
std::optional<std::vector<double>> f_read_at(const std::string& sAt, size_t iGoods)
{
    if (iGoods == 0) {
        const auto pair = f_read_named_pair(sAt, "hold", "pass");
        return pair ? std::optional(std::vector<double>{pair->first, pair->second}) : std::nullopt;
    }
    std::vector<double> vAt;
    for (size_t from = 0;;) {
        const size_t at = sAt.find(',', from);
        const auto value = f_read_finite(std::string_view(sAt).substr(from, at == std::string::npos ? at : at - from));
        if (!value) {
            return std::nullopt;
        }
        vAt.push_back(*value);
        if (at == std::string::npos) {
            return vAt;
        }
        from = at + 1;
    }
}

int f_run_utility(const CLI::App& command, const UtilityOptions& options, CliStreams& streams)
{
    if (const int iCode = f_refuse_output_among_inputs(command, options.sOutput, options.vFiles, streams);
        iCode != CLI_OK) {
        return iCode;
    }
    std::vector<LoadedFile> vLoaded;
    if (const int iCode = f_report_load(f_load_files(options.vFiles, streams.in, vLoaded), streams.err);
        iCode != CLI_OK) {
        return iCode;
    }
    UserTable users;
    if (const int iCode = f_pool_inputs(vLoaded, streams, users); iCode != CLI_OK) {
        return iCode;
    }
    UtilityTableRequest request;
    request.bDropV = options.bDropV;
    if (command.count("--user") > 0) {
        if (!users.f_find(options.sUser)) {
            streams.err << "varnexa-cli: --user: no user " << options.sUser << " in the input\n";
            return CLI_USAGE_ERROR;
        }
        request.sUser = options.sUser;
    }
    if (command.count("--at") > 0) {
        const size_t iGoods = f_bundle_goods(users);
        const auto vAt = f_read_at(options.sAt, users.f_goods());
        if (!vAt || vAt->size() != iGoods) {
            return f_usage_error(command, streams,
                                 users.f_goods() == 0 ? "--at: must be HOLD,PASS or hold=H,pass=P (two numbers)"
                                                      : "--at: must be the " + std::to_string(iGoods)
                                         + " quantities of the goods in their order, Q1,...,QK");
        }
        request.vAt = *vAt;
    }
    const UtilityTableOutcome outcome = f_utility_table(users, request);
    for (const std::string& sNote : f_utility_notes(outcome, options.bDropV, "--drop-v")) {
        streams.err << "varnexa-cli: note: " << sNote << "\n";
    }
    return f_write_cell_table(outcome.table, options.sFormat, options.sOutput, streams);
}

} // namespace

CommandRun f_add_utility_command(CLI::App& app)
{
    auto pOptions = std::make_shared<UtilityOptions>();
    UtilityOptions& options = *pOptions;
    CLI::App* command = app.add_subcommand(
        "utility",
        "Afriat's numbers (U, lambda) of every choice of the users that pass GARP in the expenditure "
        "relation, and the recovered utility u(x) = min_t U_t + lambda_t p_t.(x - x_t) at a bundle.");
    command->footer("Table: user_id,choice,u,lambda (choice: the user's row in load order, from 1), then u_at with "
                    "--at.\n"
                    + f_command_footer("varnexa-cli utility --user 17 --at 40,30 data.txt"));
    command->add_option("--user", options.sUser, "Only this user id, as the results file writes it")->option_text("ID");
    command
        ->add_option("--at", options.sAt,
                     "Add the column u_at, the utility at this bundle: its hold, then its pass (HOLD,PASS), or both "
                     "named (hold=40,pass=30); for prices and quantities the quantities in the goods' order")
        ->option_text("HOLD,PASS");
    command->add_flag("--drop-v", options.bDropV,
                      "For a user that fails GARP, drop exact V's choices (the Houtman-Maks set) and give the numbers "
                      "of the rest; the dropped choices have no row");
    f_add_table_output_options(*command, options.sFormat, options.sOutput);
    command->add_option("FILE", options.vFiles, kInputFileHelp)->required()->option_text("... REQUIRED");
    return [pOptions, command](CliStreams& streams) { return f_run_utility(*command, *pOptions, streams); };
}

} // namespace varnexa
