// Option checks the commands share, in the tool's own words.
#pragma once

#include <CLI/CLI.hpp>

#include <charconv>
#include <string>

namespace varnexa {

// A count of at least one; CLI11's own range check would print the whole range of a double.
inline const CLI::Validator kAtLeastOne(
    [](std::string& s) -> std::string {
        unsigned long long i = 0;
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
        return ec == std::errc{} && p == s.data() + s.size() && i == 0 ? "must be at least 1" : std::string{};
    },
    "N");

} // namespace varnexa
