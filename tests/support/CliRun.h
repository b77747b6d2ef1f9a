// The command-line tool run in-process for the tests: arguments and standard input in, the exit
// status and both output streams out.
#pragma once

#include "cli/Cli.h"

#include <sstream>
#include <string>
#include <vector>

namespace varnexa::testing {

struct CliRun
{
    int iCode;
    std::string sOut;
    std::string sErr;
};

inline CliRun f_run(const std::vector<std::string>& args, const std::string& sIn = "")
{
    std::istringstream in(sIn);
    std::ostringstream out, err;
    std::vector<std::string> argv{"varnexa-cli"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int iCode = f_run_cli(argv, {in, out, err, false});
    return {iCode, out.str(), err.str()};
}

// Runs vArgs (the input last) as iShards shards, shard K written to sDir/sK, every shard's run
// succeeding; the shards' files in order, as merge takes them.
inline std::vector<std::string> f_run_shards(const std::vector<std::string>& vArgs, int iShards, const std::string& sDir)
{
    std::vector<std::string> vFiles;
    for (int k = 1; k <= iShards; ++k) {
        const std::string sOut = sDir + "/s" + std::to_string(k);
        std::vector<std::string> args(vArgs.begin(), vArgs.end() - 1);
        for (const std::string& s :
             {std::string("--shard"), std::to_string(k) + "/" + std::to_string(iShards), std::string("-o"), sOut,
              vArgs.back()}) {
            args.push_back(s);
        }
        if (f_run(args).iCode != 0) {
            return {};
        }
        vFiles.push_back(sOut);
    }
    return vFiles;
}

} // namespace varnexa::testing
