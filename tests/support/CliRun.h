// The command-line tool run in-process for the tests: arguments and standard input in, the exit
// status and both output streams out.
#pragma once

#include "cli/Cli.h"

#include <map>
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

// The fields of a comma-separated line without quotes, a trailing empty field kept.
inline std::vector<std::string> f_fields(const std::string& sLine)
{
    std::vector<std::string> v;
    std::istringstream in(sLine);
    for (std::string s; std::getline(in, s, ',');) {
        v.push_back(s);
    }
    if (!sLine.empty() && sLine.back() == ',') {
        v.emplace_back();
    }
    return v;
}

// A table the tool wrote (the tidy table, the per-choice table) as rows of named cells.
inline std::vector<std::map<std::string, std::string>> f_table(const std::string& sText)
{
    std::istringstream in(sText);
    std::string sLine;
    std::getline(in, sLine);
    const std::vector<std::string> vHeader = f_fields(sLine);
    std::vector<std::map<std::string, std::string>> vRows;
    while (std::getline(in, sLine)) {
        const std::vector<std::string> v = f_fields(sLine);
        std::map<std::string, std::string> row;
        for (size_t k = 0; k < vHeader.size() && k < v.size(); ++k) {
            row[vHeader[k]] = v[k];
        }
        vRows.push_back(row);
    }
    return vRows;
}

// Runs vArgs (the input last) as iShards shards, shard K written to sDir/sK, every shard's run
// succeeding; the shards' files in order, as merge takes them.
inline std::vector<std::string> f_run_shards(const std::vector<std::string>& vArgs, int iShards,
                                             const std::string& sDir)
{
    std::vector<std::string> vFiles;
    for (int k = 1; k <= iShards; ++k) {
        const std::string sOut = sDir + "/s" + std::to_string(k);
        std::vector<std::string> args(vArgs.begin(), vArgs.end() - 1);
        for (const std::string& s : {std::string("--shard"), std::to_string(k) + "/" + std::to_string(iShards),
                                     std::string("-o"), sOut, vArgs.back()}) {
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
