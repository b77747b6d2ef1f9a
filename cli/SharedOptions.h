// The options several commands share, each added by one function, so that --mode, --jobs and
// --confidence read, check and describe themselves alike in every command.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "cli/CliValidators.h"

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace varnexa {

// --mode: the axioms by name in any letter case, and with bAll "all" (each axiom, one row per
// user and axiom). T is the command's store: the name (std::string, lower case) or an enum whose
// values are AnalyzerMode's, with All after them when bAll.
template <class T> CLI::Option* f_add_mode_option(CLI::App& command, T& mode, bool bAll, AnalyzerMode defaultMode)
{
    std::vector<std::string> vNames(kModeNames.begin(), kModeNames.end());
    if (bAll) {
        vNames.emplace_back("all");
    }
    std::string sNames;
    for (const std::string& sName : vNames) {
        sNames += (sNames.empty() ? "" : "|") + sName;
    }
    std::string sFailure = "must be ";
    for (size_t k = 0; k < vNames.size(); ++k) {
        sFailure += (k == 0 ? "" : k + 1 == vNames.size() ? " or " : ", ") + vNames[k];
    }
    const CLI::Validator names(
        [vNames, sFailure](std::string& s) -> std::string {
            std::string sLower = s;
            for (char& c : sLower) {
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
            for (size_t k = 0; k < vNames.size(); ++k) {
                if (sLower == vNames[k]) {
                    // The enum reads the value's number; the name store keeps the name.
                    s = std::is_same_v<T, std::string> ? sLower : std::to_string(k);
                    return {};
                }
            }
            return sFailure;
        },
        "");
    return command
        .add_option("--mode", mode,
                    bAll ? "Axiom to test; all tests each of them, one row per user (or subject) and axiom"
                         : "Axiom to test")
        ->transform(names)
        ->option_text(sNames + "=" + std::string(f_mode_name(defaultMode)));
}

// --jobs, -j: threads, a whole number of at least 1 (core/OptionRules); sDefault says what none
// means for the command.
CLI::Option* f_add_jobs_option(CLI::App& command, unsigned& iJobs, const std::string& sDefault);

// --confidence: the distance within which two bundles are the same choice, finite and not
// negative (core/OptionRules).
CLI::Option* f_add_confidence_option(CLI::App& command, double& dConfidence);

// --format tidy|xlsx|dta and --output, -o of a command that writes one table (f_write_cell_table):
// comma-separated text by default, a workbook or a Stata file by name or by the output's extension.
void f_add_table_output_options(CLI::App& command, std::string& sFormat, std::string& sOutput);

} // namespace varnexa
