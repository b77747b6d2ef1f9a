// varnexa-cli random-stats: one random-statistics run from the command line, as a function over
// options and streams so tests run it in-process.
#pragma once

#include "cli/Cli.h"
#include "randomstats/RandomStatsCall.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stop_token>
#include <string>

namespace CLI {
class App;
}

namespace varnexa {

// Adds the options (randomstats/RandomStatsCall.h) to the random-stats subcommand (the texts stay unread until the
// run).
void f_add_random_stats_options(CLI::App& command, RandomStatsOptions& options);

// Checks the options as the dialog does, runs until the end condition (or exactly --rounds
// rounds) and prints the final report on out: the seed, the number of rounds, the averages, the
// elapsed time, the share of users whose E is 1 and the histogram texts; with bJson one JSON
// object instead. Messages go to err, one line each; bProgress draws a progress line on err.
// The tool's exit status: CLI_USAGE_ERROR for a failed read check, CLI_OUTPUT_ERROR for the
// histogram file not written, CLI_COMPUTATION_ERROR for a math error, CLI_RESOURCE_ERROR for a
// round that did not fit in memory ("Out of memory."). A stop request ends the run early (a
// library caller's interrupt); the report is then of the rounds done.
int f_run_random_stats(const RandomStatsOptions& options, std::ostream& out, std::ostream& err, bool bProgress,
                       std::stop_token stop = {});

} // namespace varnexa
