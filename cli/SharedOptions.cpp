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

} // namespace varnexa
