#include "cli/SharedOptions.h"

namespace varnexa {

CLI::Option* f_add_jobs_option(CLI::App& command, unsigned& iJobs, const std::string& sDefault)
{
    return command.add_option("--jobs,-j", iJobs, "Threads (default: " + sDefault + "), at most four per core run")
        ->check(f_rule_check("jobs", ""))
        ->option_text("N");
}

CLI::Option* f_add_confidence_option(CLI::App& command, double& dConfidence)
{
    return command.add_option("--confidence", dConfidence, "Distance within which two bundles are the same choice")
        ->transform(kConfidence)
        ->option_text("C=0");
}

void f_add_table_output_options(CLI::App& command, std::string& sFormat, std::string& sOutput)
{
    command
        .add_option("--format", sFormat,
                    "tidy: comma-separated text (the default); xlsx: a workbook; dta: a Stata file (also by the "
                    "output's extension)")
        ->check(CLI::IsMember({"tidy", "xlsx", "dta"}))
        ->option_text("tidy|xlsx|dta");
    command
        .add_option("--output,-o", sOutput,
                    "Write the table here instead of standard output (-); a name ending in .xlsx writes a workbook")
        ->check(kFileName)
        ->option_text("FILE");
}

} // namespace varnexa
