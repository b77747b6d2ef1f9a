#include "core/OptionRules.h"

#include "core/FieldText.h"
#include "core/NumberText.h"
#include "core/UsableCores.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace varnexa {

const OptionRule* f_option_rule(std::string_view sName)
{
    for (const OptionRule& rule : kOptionRules) {
        const bool bSame = rule.sName.size() == sName.size()
            && std::equal(rule.sName.begin(), rule.sName.end(), sName.begin(),
                          [](char a, char b) { return a == b || (a == '-' && b == '_'); });
        if (bSame) {
            return &rule;
        }
    }
    return nullptr;
}

const OptionRule& f_rule(std::string_view sName)
{
    const OptionRule* pRule = f_option_rule(sName);
    if (!pRule) {
        throw std::logic_error("no option rule " + std::string(sName));
    }
    return *pRule;
}

std::string f_count_problem(std::string_view sText, uint64_t iMin, uint64_t iMax, uint64_t& iValue)
{
    const bool bMinus = !sText.empty() && sText[0] == '-';
    const std::string_view sDigits = sText.substr(bMinus ? 1 : 0);
    uint64_t i = 0;
    const auto [p, ec] = std::from_chars(sDigits.data(), sDigits.data() + sDigits.size(), i);
    const bool bNumber = !sDigits.empty() && p == sDigits.data() + sDigits.size()
        && (ec == std::errc{} || ec == std::errc::result_out_of_range);
    if (!bNumber) {
        return "must be a whole number";
    }
    if (bMinus && (i > 0 || iMin > 0)) {
        return iMin == 0 ? "must not be negative" : "must be at least " + std::to_string(iMin);
    }
    if (ec == std::errc{} && !bMinus && i < iMin) {
        return "must be at least " + std::to_string(iMin);
    }
    if (ec != std::errc{} || i > iMax) {
        return "must be at most " + std::to_string(iMax);
    }
    iValue = i;
    return {};
}

OptionValue f_read_option(const OptionRule& rule, std::string_view sText)
{
    OptionValue value;
    if (rule.kind == OptionKind::Count) {
        const auto f_bound = [](double d) { return d >= kMaxUint64 ? UINT64_MAX : static_cast<uint64_t>(d); };
        value.sProblem = f_count_problem(sText, f_bound(rule.dMin), f_bound(rule.dMax), value.iValue);
        return value;
    }
    const std::optional<double> d = f_read_decimal_text(sText);
    const bool bInRange = d && (rule.bAboveMin ? *d > rule.dMin : *d >= rule.dMin) && *d <= rule.dMax;
    if (!bInRange) {
        value.sProblem = !rule.sProblem.empty() ? std::string(rule.sProblem)
            : !d                                ? "must be a finite number"
                                                : "must not be negative";
        return value;
    }
    value.dValue = *d;
    return value;
}

std::string f_option_message(std::string_view sName, const std::string& sProblem)
{
    return std::string(sName) + ": " + sProblem;
}

std::string f_number_text(double d)
{
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e300) {
        char sBuf[400];
        const auto [p, ec] = std::to_chars(sBuf, sBuf + sizeof sBuf, d, std::chars_format::fixed, 0);
        if (ec == std::errc{}) {
            return std::string(sBuf, p);
        }
    }
    return f_format_shortest(d);
}

uint64_t f_gigabytes_to_bytes(double dGigabytes)
{
    return dGigabytes >= 1.8e10 ? UINT64_MAX : static_cast<uint64_t>(dGigabytes * 1e9);
}

unsigned f_capped_jobs(unsigned iJobs)
{
    const unsigned iCores = f_usable_cores();
    return iJobs == 0 ? iCores : std::min(iJobs, 4 * iCores);
}

} // namespace varnexa
