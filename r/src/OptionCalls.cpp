// The command-line tool's option rules (core/OptionRules) for the package's arguments, so that a
// bad value is refused with the tool's message: "jobs: must be at least 1".
#include "core/OptionRules.h"

#include <Rcpp.h>

#include <string>

// [[Rcpp::export(.vx_option)]]
double f_r_option(std::string sName, SEXP value)
{
    using namespace varnexa;
    // One number, as the tool reads its text; anything else is no number at all.
    std::string sText;
    if ((TYPEOF(value) == REALSXP || TYPEOF(value) == INTSXP) && Rf_xlength(value) == 1) {
        const double d = Rf_asReal(value);
        sText = ISNA(d) ? std::string() : f_number_text(d);
    }
    const OptionValue read = f_read_option(f_rule(sName), sText);
    if (!read.sProblem.empty()) {
        Rcpp::stop(f_option_message(sName, read.sProblem));
    }
    return f_rule(sName).kind == OptionKind::Count ? static_cast<double>(read.iValue) : read.dValue;
}
