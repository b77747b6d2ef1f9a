// Locale-independent number texts: the printf conversions the program shows ("%g", "%d", "%.*g")
// and the decimal reading of pasted text and edit fields.
#pragma once

#include <cstdint>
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

// The powers of ten a double holds exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

namespace detail {

// f_plain_decimal's reading; bBounded: stop at end, else at the first byte that is no digit.
template <bool bBounded> const char* f_plain_decimal(const char* p, const char* end, double& dValue)
{
    auto f_digit = [end](const char* q) { return (!bBounded || q < end) && static_cast<unsigned char>(*q - '0') < 10; };
    std::uint64_t iMantissa = 0;
    const char* q = p;
    while (f_digit(q)) {
        iMantissa = iMantissa * 10 + static_cast<unsigned char>(*q - '0');
        ++q;
    }
    size_t iDigits = static_cast<size_t>(q - p);
    size_t iFraction = 0;
    if ((!bBounded || q < end) && *q == '.') {
        const char* pFraction = ++q;
        while (f_digit(q)) {
            iMantissa = iMantissa * 10 + static_cast<unsigned char>(*q - '0');
            ++q;
        }
        iFraction = static_cast<size_t>(q - pFraction);
        iDigits += iFraction;
    }
    if (iDigits == 0 || iDigits > 15 || ((!bBounded || q < end) && (*q == 'e' || *q == 'E'))) {
        return nullptr;
    }
    dValue = static_cast<double>(iMantissa) / kExactPowersOfTen[iFraction];
    return q;
}

} // namespace detail

// The common decimal forms at p, read at once: digits with at most one point ("76.3", "100", ".5",
// "5."), 15 digits at most, no sign and no exponent. Such a number is an integer below 10^15 over
// a power of ten up to 10^15, both exact doubles, so one IEEE division rounds it correctly: the
// very double f_scan_decimal (and strtod) gives, with the same end. Returns nullptr when the text
// at p is of another form (value untouched).
inline const char* f_plain_decimal(const char* p, const char* end, double& dValue)
{
    return detail::f_plain_decimal<true>(p, end, dValue);
}

// The same where a byte that is neither digit nor point follows the text (a line feed ends the
// line), so no end need be checked.
inline const char* f_plain_decimal_before(const char* p, double& dValue)
{
    return detail::f_plain_decimal<false>(p, nullptr, dValue);
}

// Reads like scanf "%lf": leading white space skipped, the longest decimal number taken, the rest
// ignored. No number at all (empty, "abc") gives nullopt.
std::optional<double> f_read_lf(std::string_view sText);

// The shortest decimal text that reads back as exactly d.
std::string f_format_shortest(double d);

} // namespace varnexa
