#include "core/FieldText.h"

#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace varnexa {

namespace {

bool f_is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal text as sign, significant digits (no leading or trailing zeros) and the power of ten
// of the first of them, so that two texts compare exactly, beyond what a double holds.
struct Decimal
{
    bool bMinus = false;
    std::string sDigits; // empty for zero
    long long iExponent = 0;
};

// sText holds one decimal number as f_scan_decimal reads it, and nothing else.
Decimal f_decimal(std::string_view sText)
{
    Decimal d;
    size_t k = 0;
    if (k < sText.size() && (sText[k] == '+' || sText[k] == '-')) {
        d.bMinus = sText[k] == '-';
        ++k;
    }
    long long iPoint = 0; // digits before the point
    bool bAfterPoint = false;
    for (; k < sText.size() && sText[k] != 'e' && sText[k] != 'E'; ++k) {
        if (sText[k] == '.') {
            bAfterPoint = true;
            continue;
        }
        if (d.sDigits.empty() && sText[k] == '0') {
            iPoint -= bAfterPoint ? 1 : 0;
            continue;
        }
        d.sDigits += sText[k];
        iPoint += bAfterPoint ? 0 : 1;
    }
    long long iExp = 0;
    if (k < sText.size()) {
        ++k;
        const bool bNegExp = k < sText.size() && sText[k] == '-';
        k += k < sText.size() && (sText[k] == '+' || sText[k] == '-') ? 1 : 0;
        for (; k < sText.size(); ++k) {
            iExp = std::min<long long>(iExp * 10 + (sText[k] - '0'), 1LL << 40);
        }
        iExp = bNegExp ? -iExp : iExp;
    }
    while (!d.sDigits.empty() && d.sDigits.back() == '0') {
        d.sDigits.pop_back();
    }
    d.iExponent = iPoint + iExp;
    return d;
}

// Below zero, zero or above zero as a is below, equal to or above b.
int f_compare(const Decimal& a, const Decimal& b)
{
    const bool bZeroA = a.sDigits.empty();
    const bool bZeroB = b.sDigits.empty();
    if (bZeroA && bZeroB) {
        return 0;
    }
    const int iSignA = bZeroA ? 0 : (a.bMinus ? -1 : 1);
    const int iSignB = bZeroB ? 0 : (b.bMinus ? -1 : 1);
    if (iSignA != iSignB) {
        return iSignA < iSignB ? -1 : 1;
    }
    int iMagnitude = 0;
    if (a.iExponent != b.iExponent) {
        iMagnitude = a.iExponent < b.iExponent ? -1 : 1;
    } else {
        iMagnitude = a.sDigits.compare(b.sDigits) < 0 ? -1 : (a.sDigits == b.sDigits ? 0 : 1);
    }
    return iSignA * iMagnitude;
}

} // namespace

std::string f_read_unsigned_field(std::string_view sText, unsigned iMin, unsigned iMax, unsigned& iValue)
{
    size_t k = 0;
    while (k < sText.size() && (sText[k] == ' ' || sText[k] == '\t')) {
        ++k;
    }
    unsigned long long value = 0;
    bool bDigits = false;
    for (; k < sText.size() && sText[k] >= '0' && sText[k] <= '9'; ++k) {
        bDigits = true;
        value = std::min<unsigned long long>(value * 10 + static_cast<unsigned>(sText[k] - '0'), 1ULL << 40);
    }
    if (!bDigits) {
        return "Please enter a positive integer.";
    }
    if (value < iMin || value > iMax) {
        return "Please enter an integer between " + f_format_int(iMin) + " and " + f_format_int(iMax) + ".";
    }
    iValue = static_cast<unsigned>(value);
    return {};
}

std::string f_read_decimal_field(std::string_view sText, double dMin, double dMax, double& dValue)
{
    const char* p = sText.data();
    const char* end = p + sText.size();
    while (p < end && f_is_blank(*p)) {
        ++p;
    }
    double value = 0.0;
    const char* pNumber = f_scan_decimal(p, end, value);
    if (pNumber == p) {
        return "Please enter a number.";
    }
    const std::string sMin = f_format_g15(dMin);
    const std::string sMax = f_format_g15(dMax);
    // The message's bounds, typed back, are inside the range whatever their last digit rounds to.
    const Decimal typed = f_decimal(std::string_view(p, static_cast<size_t>(pNumber - p)));
    if (value > dMax && std::isfinite(dMax) && f_compare(typed, f_decimal(sMax)) <= 0) {
        value = dMax;
    }
    if (value < dMin && std::isfinite(dMin) && f_compare(typed, f_decimal(sMin)) >= 0) {
        value = dMin;
    }
    if (value < dMin || value > dMax) {
        return "Please enter a number between " + sMin + " and " + sMax + ".";
    }
    dValue = value;
    return {};
}

std::optional<double> f_read_decimal_text(std::string_view sText)
{
    const char* p = sText.data();
    const char* end = p + sText.size();
    double d = 0.0;
    if (sText.empty() || f_scan_decimal(p, end, d) != end || !std::isfinite(d)) {
        return std::nullopt;
    }
    return d + 0.0;
}

std::string f_read_distance_field(std::string_view sText, double& dValue)
{
    const char* p = sText.data();
    const char* end = p + sText.size();
    while (p < end && f_is_blank(*p)) {
        ++p;
    }
    while (end > p && f_is_blank(end[-1])) {
        --end;
    }
    // The option's reader, blanks around the number apart: a comma or any other text after the
    // number is no part of it, not a rest to ignore, so "0,5" is refused rather than read as 0.
    const auto value = f_read_decimal_text(std::string_view(p, static_cast<size_t>(end - p)));
    if (!value) {
        return "Please enter a number.";
    }
    if (*value < 0.0) {
        return "Please enter a number of at least 0.";
    }
    dValue = *value;
    return {};
}

std::string f_read_seed_field(std::string_view sText, std::optional<uint64_t>& seed)
{
    while (!sText.empty() && f_is_blank(sText.front())) {
        sText.remove_prefix(1);
    }
    while (!sText.empty() && f_is_blank(sText.back())) {
        sText.remove_suffix(1);
    }
    if (sText.empty()) {
        seed.reset();
        return {};
    }
    uint64_t iValue = 0;
    const auto [p, ec] = std::from_chars(sText.data(), sText.data() + sText.size(), iValue);
    if (ec != std::errc{} || p != sText.data() + sText.size() || sText.front() == '-' || sText.front() == '+') {
        return "Please enter a whole number from 0 to 18446744073709551615, or nothing for a seed from the clock.";
    }
    seed = iValue;
    return {};
}

std::string f_unsigned_field_text(unsigned iValue)
{
    return f_format_int(iValue);
}

std::string f_decimal_field_text(double dValue)
{
    return f_format_g15(dValue);
}

} // namespace varnexa
