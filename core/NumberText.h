// Locale-independent number texts: the printf conversions the program shows ("%g", "%d", "%.*g")
// and the decimal reading of pasted text and edit fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnexa {

// printf "%g" in the C locale: six significant digits, exponent form below 1e-4 or from 1e6 on.
// NaN prints as "nan" or "-nan" by its sign bit, as glibc's printf prints it.
std::string f_format_g(double d);

// printf "%.*g" with precision 15, as the field exchange writes numbers into edit fields.
std::string f_format_g15(double d);

// printf "%d".
std::string f_format_int(long long i);

// "%d" with a comma between groups of three digits, as counts read in a sentence: "13,800".
std::string f_format_grouped(long long i);

// The order of two cells of a list sorted on their column: texts that read in full as numbers
// (after a leading "<=", as an estimate shows) by value and before any other text, the others by
// their bytes. Below zero, zero or above zero as a sorts before, with or after b. Ids "9" and
// "10" then sort as the numbers they are.
int f_compare_cell_texts(std::string_view a, std::string_view b);

// Append forms of f_format_int and f_format_g, for texts built piece by piece.
void f_append_int(std::string& s, long long i);
void f_append_g(std::string& s, double d);

// Reads the decimal number that starts exactly at p: an optional sign, digits with at most one
// point (at least one digit), and an optional exponent (e or E, optional sign, digits; an "e"
// without digits is not part of the number). Decimal only: "0x10" reads as 0 and stops at the x.
// Out-of-range values give +-inf or a (sub)normal/zero as strtod does. Returns the end of the
// number, or p when no number starts there (value untouched).
const char* f_scan_decimal(const char* p, const char* end, double& dValue);

// Reads like scanf "%lf": leading white space skipped, the longest decimal number taken, the rest
// ignored. No number at all (empty, "abc") gives nullopt.
std::optional<double> f_read_lf(std::string_view sText);

// The shortest decimal text that reads back as exactly d.
std::string f_format_shortest(double d);

} // namespace varnexa
