// varnexa-cli as a library: the whole tool is one function over arguments and streams, so tests
// run it in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace varnexa {

struct CliStreams
{
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool bProgress = false; // draw a progress bar on err (when it is a terminal)
    // Where the progress bar draws: err as given. f_run_cli sets it, and writes everything else
    // through f_terminal_text, since messages quote bytes from files.
    std::ostream* pBar = nullptr;
};

// Exit codes of the tool, one meaning each for every command.
inline constexpr int CLI_OK = 0;
inline constexpr int CLI_INPUT_ERROR = 1;    // an input unreadable, a syntax error, a negative value, a user too large
inline constexpr int CLI_USAGE_ERROR = 2;    // a bad option, or one that would destroy an input
inline constexpr int CLI_OUTPUT_ERROR = 3;   // results, details, a histogram file or standard output not (all) written
inline constexpr int CLI_RESOURCE_ERROR = 4; // the system refused the memory or the threads the run needed
inline constexpr int CLI_COMPUTATION_ERROR = 5; // a computation failed (random-stats: a math error in a round)

// args[0] is the program name. Returns the exit code above.
int f_run_cli(const std::vector<std::string>& args, CliStreams streams);

// A file name for a user's details text: bytes other than letters, digits, '-' and '_' become
// %XX, so distinct ids give distinct names and no id can leave the folder.
std::string f_details_file_name(const std::string& userId);

} // namespace varnexa
