// Option checks the commands share, in the tool's own words: one rule for each kind of value,
// whichever command takes it.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "core/NumberText.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace varnexa {

// A whole number from iMin to iMax, for an unsigned option of that range. Checked on the text,
// before CLI11 converts it: CLI11 takes "-5" for an unsigned option as 2^64 - 5.
inline CLI::Validator f_whole_number(uint64_t iMin, uint64_t iMax)
{
    return CLI::Validator(
        [iMin, iMax](std::string& s) -> std::string {
            const bool bMinus = !s.empty() && s[0] == '-';
            const std::string_view sDigits = std::string_view(s).substr(bMinus ? 1 : 0);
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
            return {};
        },
        "");
}

// A count of at least one, as threads and rounds are.
template <class T>
CLI::Validator f_at_least_one()
{
    return f_whole_number(1, std::numeric_limits<T>::max());
}

// The rule of a confidence distance and of a budget line's limits: finite and not negative. The
// message, or empty when d keeps the rule.
inline std::string f_not_negative_problem(double d)
{
    if (!std::isfinite(d)) {
        return "must be a finite number";
    }
    return d < 0 ? "must not be negative" : std::string{};
}

// A finite number read in full; -0 reads as 0, so that it prints and compares as 0 does.
inline std::optional<double> f_read_finite(std::string_view s)
{
    double d = 0.0;
    const char* pEnd = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), pEnd, d);
    if (s.empty() || ec != std::errc{} || p != pEnd || !std::isfinite(d) || !f_read_lf(s)) {
        return std::nullopt;
    }
    return d + 0.0;
}

// Two values around the first cSeparator, each read in full: whole numbers ("K/N") or finite
// numbers ("A,B"); nullopt when either side is not one.
template <class T>
std::optional<std::pair<T, T>> f_read_two(std::string_view s, char cSeparator)
{
    auto f_one = [](std::string_view sPart) -> std::optional<T> {
        if constexpr (std::is_floating_point_v<T>) {
            return f_read_finite(sPart);
        } else {
            T i{};
            const char* pEnd = sPart.data() + sPart.size();
            const auto [p, ec] = std::from_chars(sPart.data(), pEnd, i);
            if (sPart.empty() || ec != std::errc{} || p != pEnd) {
                return std::nullopt;
            }
            return i;
        }
    };
    const size_t at = s.find(cSeparator);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const auto a = f_one(s.substr(0, at));
    const auto b = f_one(s.substr(at + 1));
    if (!a || !b) {
        return std::nullopt;
    }
    return std::pair{*a, *b};
}

// "A,B" as two finite numbers.
inline std::optional<std::pair<double, double>> f_read_pair(std::string_view s)
{
    return f_read_two<double>(s, ',');
}

// A shard "K/N" with K from 1 to N.
inline std::optional<std::pair<size_t, size_t>> f_read_shard(std::string_view s)
{
    const auto shard = f_read_two<size_t>(s, '/');
    if (!shard || shard->first < 1 || shard->first > shard->second) {
        return std::nullopt;
    }
    return shard;
}

// One of a few names in any letter case, stored as its value: the validator hands CLI11 the
// value's number, which it reads into the enum. sFailure replaces the usual "X not in {...}".
template <class E>
CLI::Validator f_choice(std::vector<std::pair<std::string_view, E>> vChoices, std::string sFailure = {})
{
    std::string sNames;
    for (const auto& [sName, value] : vChoices) {
        sNames += (sNames.empty() ? "" : ",") + std::string(sName);
    }
    return CLI::Validator(
        [vChoices, sNames, sFailure](std::string& s) -> std::string {
            std::string sLower = s;
            for (char& c : sLower) {
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
            for (const auto& [sName, value] : vChoices) {
                if (sLower == sName) {
                    s = std::to_string(static_cast<int>(value));
                    return {};
                }
            }
            return sFailure.empty() ? s + " not in {" + sNames + "}" : sFailure;
        },
        "");
}

// The axioms by their names, as every command's --mode takes them.
inline std::vector<std::pair<std::string_view, AnalyzerMode>> f_mode_choices()
{
    std::vector<std::pair<std::string_view, AnalyzerMode>> v;
    for (size_t k = 0; k < kModeNames.size(); ++k) {
        v.emplace_back(kModeNames[k], static_cast<AnalyzerMode>(k));
    }
    return v;
}

// A confidence distance: finite and not negative; "-0" is given on as "0".
inline const CLI::Validator kConfidence(
    [](std::string& s) -> std::string {
        const auto d = f_read_finite(s);
        if (!d) {
            return "must be a finite number";
        }
        if (*d == 0.0) {
            s = "0";
        }
        return f_not_negative_problem(*d);
    },
    "NUMBER");

// An amount in sUnits (gigabytes, seconds): finite and above 0.
inline CLI::Validator f_amount_above_zero(const std::string& sUnits, const std::string& sShown)
{
    return CLI::Validator(
        [sProblem = "must be a number of " + sUnits + " above 0"](std::string& s) -> std::string {
            const auto d = f_read_finite(s);
            return d && *d > 0.0 ? std::string{} : sProblem;
        },
        sShown);
}

// A memory budget in gigabytes, and a time budget in seconds.
inline const CLI::Validator kMemory = f_amount_above_zero("gigabytes", "GB");
inline const CLI::Validator kSeconds = f_amount_above_zero("seconds", "SECONDS");

// A number above 0, finite: a degree.
inline const CLI::Validator kAboveZero(
    [](std::string& s) -> std::string {
        const auto d = f_read_finite(s);
        return d && *d > 0.0 ? std::string{} : "must be a finite number above 0";
    },
    "NUMBER");

// A point A,B.
inline const CLI::Validator kPair(
    [](std::string& s) -> std::string { return f_read_pair(s) ? std::string{} : "must be two numbers A,B"; }, "A,B");

// A shard K/N.
inline const CLI::Validator kShard(
    [](std::string& s) -> std::string { return f_read_shard(s) ? std::string{} : "must be K/N with K from 1 to N"; },
    "K/N");

// A budget set's limits A,B: a line needs both above 0 (a negative one would run past its end).
inline const CLI::Validator kLimits(
    [](std::string& s) -> std::string {
        const auto pair = f_read_pair(s);
        if (!pair) {
            return "must be two numbers A,B";
        }
        return pair->first > 0 && pair->second > 0 ? std::string{} : "limits must be above 0";
    },
    "A,B");

// A file or folder name: an empty one would silently mean standard output or the current folder.
inline const CLI::Validator kFileName(
    [](std::string& s) -> std::string { return s.empty() ? "must not be empty" : std::string{}; }, "");

} // namespace varnexa
