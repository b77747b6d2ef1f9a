#include "cli/Cli.h"

#include "cli/Command.h"
#include "core/TerminalText.h"
#include "core/Version.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <ostream>

namespace varnexa {

namespace {

// The tool's commands, in the order its help lists them.
constexpr CommandRun (*kCommands[])(CLI::App&) = {
    f_add_analyze_command, f_add_recover_command,  f_add_random_stats_command,
    f_add_power_command,   f_add_baseline_command, f_add_compare_command,
    f_add_merge_command,   f_add_summary_command,  f_add_utility_command,
};

// The tool itself; f_run_cli gives it an err that escapes control bytes.
int f_run_commands(const std::vector<std::string>& args, CliStreams streams)
{
    CLI::App app{"Revealed-preference analysis of budget-experiment choices (WARP, SARP, GARP)."};
    app.name(args.empty() ? "varnexa-cli" : std::filesystem::path(args[0]).filename().string());
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("varnexa-cli ") + VARNEXA_VERSION);
    app.footer(std::string("Examples:\n"
                           "  varnexa-cli analyze --mode garp -o results.csv data.txt\n"
                           "  varnexa-cli analyze --mode garp --format tidy --measures all -o measures.csv data.txt\n"
                           "  varnexa-cli recover --user 17 --at 40,40 data.txt\n"
                           "  varnexa-cli random-stats --seed 1 --rounds 1000\n"
                           "  varnexa-cli power --draws 10000 --format tidy -o power.csv data.txt\n"
                           "  varnexa-cli compare --draws 10000 --format tidy treatment1.txt treatment2.txt\n"
                           "  varnexa-cli merge -o results.csv shard-*.csv\n"
                           "  varnexa-cli utility --drop-v --at 40,30 data.txt\n\n")
               + kExitStatus);
    std::vector<CommandRun> vRuns;
    for (const auto fnAdd : kCommands) {
        vRuns.push_back(fnAdd(app));
    }
    const std::vector<CLI::App*> vCommands = app.get_subcommands({});

    // An unknown word where the command belongs names itself, rather than CLI11's generic text.
    if (args.size() > 1 && !args[1].empty() && args[1][0] != '-') {
        bool bKnown = false;
        for (const CLI::App* pCommand : vCommands) {
            bKnown = bKnown || pCommand->get_name() == args[1];
        }
        if (!bKnown) {
            streams.err << app.get_name() << ": unknown command '" << args[1] << "'\n"
                        << "Run with --help for more information.\n";
            return CLI_USAGE_ERROR;
        }
    }

    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    if (argv.empty()) {
        argv.push_back("varnexa-cli");
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForVersion& e) {
        streams.out << e.what() << "\n";
        return f_finish_output(streams.out, streams.err, CLI_OK);
    } catch (const CLI::CallForHelp&) {
        streams.out << app.help();
        return f_finish_output(streams.out, streams.err, CLI_OK);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            streams.out << app.help();
            return f_finish_output(streams.out, streams.err, CLI_OK);
        }
        streams.err << app.get_name() << ": " << e.what() << "\n"
                    << "Run with --help for more information.\n";
        return CLI_USAGE_ERROR;
    }
    for (size_t i = 0; i < vCommands.size(); ++i) {
        if (vCommands[i]->parsed()) {
            return vRuns[i](streams);
        }
    }
    return CLI_USAGE_ERROR; // require_subcommand(1) leaves no other way
}

} // namespace

int f_run_cli(const std::vector<std::string>& args, CliStreams streams)
{
    // Messages quote file names, ids and a reader's reasons as they stand: what reaches err
    // has its control bytes escaped, except the progress bar's own.
    TerminalTextBuf escaped(*streams.err.rdbuf());
    std::ostream err(&escaped);
    return f_run_commands(args, {streams.in, streams.out, err, streams.bProgress, &streams.err});
}

} // namespace varnexa
