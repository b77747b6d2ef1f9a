// Option checks the commands share, in the tool's own words: one rule for each kind of value,
// whichever command takes it.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "core/FieldText.h"
#include "core/NumberText.h"
#include "core/OptionRules.h"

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

// The rule of the option sName in core/OptionRules, in its words; a decimal that reads as 0 is
// given on as "0", so "-0" prints and compares as 0 does.
inline CLI::Validator f_rule_check(std::string_view sName, std::string sType = "NUMBER")
{
    const OptionRule& rule = f_rule(sName);
    return CLI::Validator(
        [&rule](std::string& s) -> std::string {
            const OptionValue value = f_read_option(rule, s);
            if (value.sProblem.empty() && rule.kind == OptionKind::Decimal && value.dValue == 0.0) {
                s = "0";
            }
            return value.sProblem;
        },
        std::move(sType));
}

// A finite number read in full (core/FieldText: f_read_decimal_text); -0 reads as 0.
inline std::optional<double> f_read_finite(std::string_view s)
{
    return f_read_decimal_text(s);
}

// Two values around the first cSeparator, each read in full: whole numbers ("K/N") or finite
// numbers ("A,B"); nullopt when either side is not one.
template <class T> std::optional<std::pair<T, T>> f_read_two(std::string_view s, char cSeparator)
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

// A point in one of two forms: "A,B" in its positional order, or both values named, in any order
// ("hold=40,pass=30" for sFirst "pass" and sSecond "hold"). Given back in the positional order
// (the value of sFirst, then of sSecond); nullopt when a name is unknown or given twice, or the
// forms are mixed.
inline std::optional<std::pair<double, double>> f_read_named_pair(std::string_view s, std::string_view sFirst,
                                                                  std::string_view sSecond)
{
    if (s.find('=') == std::string_view::npos) {
        return f_read_pair(s);
    }
    const size_t at = s.find(',');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<double> first;
    std::optional<double> second;
    for (const std::string_view sPart : {s.substr(0, at), s.substr(at + 1)}) {
        const size_t eq = sPart.find('=');
        if (eq == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view sName = sPart.substr(0, eq);
        std::optional<double>* pSlot = sName == sFirst ? &first : sName == sSecond ? &second : nullptr;
        const auto value = f_read_finite(sPart.substr(eq + 1));
        if (!pSlot || pSlot->has_value() || !value) {
            return std::nullopt;
        }
        *pSlot = value;
    }
    return std::pair{*first, *second};
}

// Recover's test bundle, PASS,HOLD or hold=H,pass=P.
inline std::optional<std::pair<double, double>> f_read_bundle(std::string_view s)
{
    return f_read_named_pair(s, "pass", "hold");
}

// Recover's hypothetical budget set, MAXHOLD,MAXPASS or max_hold=H,max_pass=P.
inline std::optional<std::pair<double, double>> f_read_set_limits(std::string_view s)
{
    return f_read_named_pair(s, "max_hold", "max_pass");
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

// A confidence distance: finite and not negative; "-0" is given on as "0".
inline const CLI::Validator kConfidence = f_rule_check("confidence");

// A memory budget in gigabytes, and a time budget in seconds: finite and above 0.
inline const CLI::Validator kMemory = f_rule_check("max-memory", "GB");
inline const CLI::Validator kSeconds = f_rule_check("v-budget", "SECONDS");

// A test bundle: PASS,HOLD, or the two named in any order.
inline const CLI::Validator kBundle(
    [](std::string& s) -> std::string {
        return f_read_bundle(s) ? std::string{} : "must be PASS,HOLD or hold=H,pass=P (two numbers)";
    },
    "PASS,HOLD");

// A shard K/N.
inline const CLI::Validator kShard(
    [](std::string& s) -> std::string { return f_read_shard(s) ? std::string{} : "must be K/N with K from 1 to N"; },
    "K/N");

// A budget set's limits: MAXHOLD,MAXPASS, or the two named in any order. A line needs both above
// 0 (a negative one would run past its end).
inline const CLI::Validator kLimits(
    [](std::string& s) -> std::string {
        const auto pair = f_read_set_limits(s);
        if (!pair) {
            return "must be MAXHOLD,MAXPASS or max_hold=H,max_pass=P (two numbers)";
        }
        return pair->first > 0 && pair->second > 0 ? std::string{} : "limits must be above 0";
    },
    "MAXHOLD,MAXPASS");

// A file or folder name: an empty one would silently mean standard output or the current folder.
inline const CLI::Validator
    kFileName([](std::string& s) -> std::string { return s.empty() ? "must not be empty" : std::string{}; }, "");

} // namespace varnexa
