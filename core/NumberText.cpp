#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <system_error>

namespace varnexa {

namespace {

bool f_is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool f_is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string f_format_non_finite(double d)
{
    if (std::isnan(d)) {
        return std::signbit(d) ? "-nan" : "nan";
    }
    return d < 0 ? "-inf" : "inf";
}

std::string f_format_general(double d, int iPrecision)
{
    if (!std::isfinite(d)) {
        return f_format_non_finite(d);
    }
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, iPrecision);
    (void)ec; // 64 bytes hold any double at precision 15
    return std::string(buf, ptr);
}

// strtod in the C locale, whatever the process locale is; the text is already known to be a
// plain decimal number, so strtod's hex and inf/nan forms never come into play.
double f_strtod_c(const char* p, const char* q)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char small[128];
    std::string big;
    const auto len = static_cast<size_t>(q - p);
    const char* text = nullptr;
    if (len < sizeof small) {
        std::copy(p, q, small);
        small[len] = '\0';
        text = small;
    } else {
        big.assign(p, q);
        text = big.c_str();
    }
    return strtod_l(text, nullptr, cLocale);
}

} // namespace

std::string f_format_g(double d)
{
    std::string s;
    f_append_g(s, d);
    return s;
}

std::string f_format_g15(double d)
{
    return f_format_general(d, 15);
}

std::string f_format_int(long long i)
{
    std::string s;
    f_append_int(s, i);
    return s;
}

namespace {

// The number a cell reads as in full, "<=" allowed first; nullopt for any other text.
std::optional<double> f_cell_number(std::string_view s)
{
    if (s.starts_with("<=")) {
        s.remove_prefix(2);
    }
    double d = 0.0;
    const char* pEnd = f_scan_decimal(s.data(), s.data() + s.size(), d);
    if (s.empty() || pEnd != s.data() + s.size() || d != d) {
        return std::nullopt;
    }
    return d;
}

} // namespace

int f_compare_cell_texts(std::string_view a, std::string_view b)
{
    const std::optional<double> da = f_cell_number(a);
    const std::optional<double> db = f_cell_number(b);
    if (da && db) {
        if (*da != *db) {
            return *da < *db ? -1 : 1;
        }
    } else if (da || db) {
        return da ? -1 : 1;
    }
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string f_format_grouped(long long i)
{
    const std::string sDigits = f_format_int(i);
    const size_t iSign = sDigits[0] == '-' ? 1 : 0;
    std::string s = sDigits.substr(0, iSign);
    for (size_t k = iSign; k < sDigits.size(); ++k) {
        if (k > iSign && (sDigits.size() - k) % 3 == 0) {
            s += ',';
        }
        s += sDigits[k];
    }
    return s;
}

void f_append_int(std::string& s, long long i)
{
    char buf[24];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, i);
    (void)ec;
    s.append(buf, ptr);
}

void f_append_g(std::string& s, double d)
{
    // Whole numbers below a million print as integers, the common case (most E+V indices are 1),
    // without the general conversion's cost.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e6 && !(d == 0.0 && std::signbit(d))) {
        f_append_int(s, static_cast<long long>(d));
        return;
    }
    s += f_format_general(d, 6);
}

std::string f_format_shortest(double d)
{
    if (!std::isfinite(d)) {
        return f_format_non_finite(d);
    }
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d);
    (void)ec;
    return std::string(buf, ptr);
}

const char* f_scan_decimal(const char* p, const char* end, double& dValue)
{
    if (p < end && *p != '-' && *p != '+') {
        if (const char* q = f_plain_decimal(p, end, dValue)) {
            return q;
        }
    }
    const char* q = p;
    const bool bMinus = q < end && *q == '-';
    if (q < end && (*q == '+' || *q == '-')) {
        ++q;
    }
    // The digits as an integer and the power of ten to divide it by, while they fit exactly.
    std::uint64_t iMantissa = 0;
    int iDigits = 0;
    int iFraction = 0;
    while (q < end && f_is_digit(*q)) {
        iMantissa = iMantissa * 10 + static_cast<unsigned>(*q - '0');
        ++q;
        ++iDigits;
    }
    if (q < end && *q == '.') {
        ++q;
        while (q < end && f_is_digit(*q)) {
            iMantissa = iMantissa * 10 + static_cast<unsigned>(*q - '0');
            ++q;
            ++iDigits;
            ++iFraction;
        }
    }
    if (iDigits == 0) {
        return p;
    }
    int iExponent = 0;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        const bool bNegative = r < end && *r == '-';
        if (r < end && (*r == '+' || *r == '-')) {
            ++r;
        }
        if (r < end && f_is_digit(*r)) {
            while (r < end && f_is_digit(*r)) {
                iExponent = std::min(iExponent * 10 + (*r - '0'), 100000);
                ++r;
            }
            iExponent = bNegative ? -iExponent : iExponent;
            q = r;
        }
    }
    // Up to 15 digits are exactly a double, as is every power of ten up to 1e22, and one IEEE
    // multiplication or division rounds correctly: the very double strtod gives (Clinger's fast
    // path). Everything else goes through from_chars, correctly rounded as well.
    const int iPower = iExponent - iFraction;
    if (iDigits <= 15 && iPower >= -22 && iPower <= 22) {
        const auto d = static_cast<double>(iMantissa);
        const double dAbs = iPower < 0 ? d / kExactPowersOfTen[-iPower] : d * kExactPowersOfTen[iPower];
        dValue = bMinus ? -dAbs : dAbs;
        return q;
    }
    // strtod's own results (inf, 0, with ERANGE) stay its own where from_chars gives none.
    const char* pDigits = *p == '+' ? p + 1 : p;
    double d = 0.0;
    const auto [ptr, ec] = std::from_chars(pDigits, q, d, std::chars_format::general);
    dValue = ec == std::errc{} && ptr == q ? d : f_strtod_c(p, q);
    return q;
}

std::optional<double> f_read_lf(std::string_view sText)
{
    const char* p = sText.data();
    const char* end = p + sText.size();
    while (p < end && f_is_space(*p)) {
        ++p;
    }
    double d = 0.0;
    if (f_scan_decimal(p, end, d) == p) {
        return std::nullopt;
    }
    return d;
}

} // namespace varnexa
