// The reading rules of a dialog's edit fields and their messages, shared by the windows' field
// exchange and the command-line options that stand for the same fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnexa {

// An unsigned integer field: leading blanks skipped, digits, the rest ignored. "Please enter a
// positive integer." without digits, "Please enter an integer between %1 and %2." outside iMin to
// iMax; empty (and iValue set) when the text reads.
std::string f_read_unsigned_field(std::string_view sText, unsigned iMin, unsigned iMax, unsigned& iValue);

// A decimal field, read like scanf "%lf" (0.5abc reads as 0.5): "Please enter a number." without
// a number, "Please enter a number between %1 and %2." (bounds with 15 digits) outside dMin to
// dMax; empty (and dValue set) when the text reads. A bound typed back as the message prints it
// reads as that bound, though its 15 digits may round beyond it (DBL_MAX prints as a number above
// DBL_MAX).
std::string f_read_decimal_field(std::string_view sText, double dMin, double dMax, double& dValue);

// A decimal option's text (the command line's, and the bindings' numbers as f_number_text writes
// them): the whole text one decimal number (f_scan_decimal: an optional sign, digits with at
// most one point, an optional exponent), finite; no blank before or after it, no "nan", "inf" or
// hexadecimal. -0 reads as 0, so that it prints and compares as 0 does. nullopt otherwise.
std::optional<double> f_read_decimal_text(std::string_view sText);
// A distance field (the confidence), the rule of the command-line option: the whole text (blanks
// around it allowed) is one finite number, not negative; -0 reads as 0. "Please enter a number."
// for anything else ("0,5", "1e400", "abc"), "Please enter a number of at least 0." below 0.
std::string f_read_distance_field(std::string_view sText, double& dValue);

// A seed field, the rule of --seed: empty (blanks only) leaves the seed to the caller (nullopt,
// the clock's), else one whole number from 0 to 2^64 - 1; "Please enter a whole number from 0 to
// 18446744073709551615, or nothing for a seed from the clock." for anything else.
std::string f_read_seed_field(std::string_view sText, std::optional<uint64_t>& seed);

// What the fields show: "%u", and "%.*g" with 15 digits.
std::string f_unsigned_field_text(unsigned iValue);
std::string f_decimal_field_text(double dValue);

} // namespace varnexa
