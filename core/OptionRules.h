// The rules of the values every front end's options take, one row per option: the tool's
// options (cli/), the Python and R arguments of the same names and the man page's ranges are made
// from this table, so that a bad value gets one message wherever it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnexa {

enum class OptionKind {
    Count,   // a whole number from dMin to dMax, in digits
    Decimal, // a finite decimal number in the range (core/FieldText: f_read_decimal_text)
};

struct OptionRule
{
    std::string_view sName; // the tool's option without its dashes; the bindings' argument has _ for -
    OptionKind kind = OptionKind::Decimal;
    double dMin = 0.0;
    double dMax = 0.0;
    bool bAboveMin = false;    // dMin itself is refused ("above 0")
    std::string_view sProblem; // the message of a decimal that does not keep the rule; empty: the
                               // confidence's ("must be a finite number", "must not be negative")
    std::string_view sRange;   // the range as the help and the man page write it
};

inline constexpr double kMaxUnsigned = 4294967295.0;
inline constexpr double kMaxUint64 = 18446744073709551615.0;

// The table, in the order the man page lists them.
inline constexpr OptionRule kOptionRules[] = {
    {"jobs", OptionKind::Count, 1, kMaxUnsigned, false, {}, "1 to 4294967295; at most four threads per core run"},
    {"confidence", OptionKind::Decimal, 0, 1.7976931348623157e308, false, {}, "finite, not negative"},
    {"max-memory", OptionKind::Decimal, 0, 1.7976931348623157e308, true, "must be a number of gigabytes above 0",
     "above 0, in GB"},
    {"v-budget", OptionKind::Decimal, 0, 1.7976931348623157e308, true, "must be a number of seconds above 0",
     "above 0, in seconds"},
    {"mu", OptionKind::Decimal, 0, 1, false, "must be a number from 0 to 1", "0 to 1"},
    {"epsilon", OptionKind::Decimal, 0, 1, false, "must be a number from 0 to 1", "0 to 1"},
    {"draws", OptionKind::Count, 1, kMaxUint64, false, {}, "at least 1"},
    {"sets", OptionKind::Count, 1, kMaxUint64, false, {}, "at least 1"},
    {"seed", OptionKind::Count, 0, kMaxUint64, false, {}, "0 to 2^64-1"},
    {"rounds", OptionKind::Count, 1, kMaxUint64, false, {}, "at least 1"},
    {"budgets-per-set", OptionKind::Count, 1, 1000000, false, {}, "1 to 1000000"},
    {"goods", OptionKind::Count, 1, 1000, false, {}, "1 to 1000"},
    {"search-nodes", OptionKind::Count, 1, kMaxUint64, false, {}, "at least 1"},
    {"degree", OptionKind::Decimal, 0, 1.7976931348623157e308, true, "must be a number above 0", "above 0"},
    {"efficiency", OptionKind::Decimal, 0, 1, true, "must be a number above 0 and at most 1", "above 0, at most 1"},
};

// The rule of an option by its name (the bindings' "max_memory" finds "max-memory"); nullptr for
// an option without one.
const OptionRule* f_option_rule(std::string_view sName);
// The same for a name the table holds: a name not in it is a programming error and throws.
const OptionRule& f_rule(std::string_view sName);

// A whole number from iMin to iMax in digits (an optional minus sign: "-5" is "must be at least
// 1", not 2^64 - 5): "must be a whole number", "must not be negative", "must be at least N",
// "must be at most N"; empty (and iValue set) when it reads.
std::string f_count_problem(std::string_view sText, uint64_t iMin, uint64_t iMax, uint64_t& iValue);

// The value of sText under the rule, or the message ("must be ..."), in the tool's words without
// the option's name. A decimal is read by f_read_decimal_text; -0 reads as 0.
struct OptionValue
{
    std::string sProblem; // empty when the text keeps the rule
    double dValue = 0.0;  // a decimal's value
    uint64_t iValue = 0;  // a count's value
};
OptionValue f_read_option(const OptionRule& rule, std::string_view sText);

// "--jobs: must be at least 1", as the tool and the bindings word a refused value (the bindings
// with their argument's name: "jobs: must be at least 1").
std::string f_option_message(std::string_view sName, const std::string& sProblem);

// A number a binding was given as the text the rule reads: a whole double as its digits (R's
// jobs = 4 is a double), any other as its shortest text ("nan", "inf", "1.5"), so that the
// binding refuses what the tool refuses with the same words.
std::string f_number_text(double d);

// --max-memory's gigabytes as bytes: beyond 1.8e10 GB (about 2^64 bytes) the budget is unbounded.
uint64_t f_gigabytes_to_bytes(double dGigabytes);

// The threads of a run given --jobs iJobs: at most four per usable core (more would only exhaust
// the system's threads); 0 asks for every usable core.
unsigned f_capped_jobs(unsigned iJobs);

} // namespace varnexa
