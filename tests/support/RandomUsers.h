// Seeded random users for property tests and benchmarks, in several flavours that provoke the
// engine's corner cases.
#pragma once

#include "core/Selection.h"

#include <random>
#include <string>
#include <vector>

namespace varnexa::testing {

enum class UserKind {
    OnLine,     // random budgets, choices anywhere on the line: many violations
    Corners,    // choices at the ends of their lines
    Grid,       // budgets and choices on a coarse grid: exact ties, bundles on other lines, twins
    Repeated,   // few distinct budgets, repeated
    ZeroLimits, // some limits 0 or negative (0/0 costs, empty columns, reversed lines)
    Inside,     // choices strictly inside their budgets
};
inline constexpr int kUserKinds = 6;

std::vector<Selection> f_random_user(std::mt19937_64& rng, size_t n, UserKind kind);

// A near-consistent subject: each choice on a random line (limits 20 to 100) spends the share
// dShare on pass, plus normal noise of deviation dNoise, kept within the line: a Cobb-Douglas
// chooser who errs a little. Large users of this kind merge their few violations into one
// large component.
std::vector<Selection> f_noisy_cobb_douglas_user(std::mt19937_64& rng, size_t n, double dShare, double dNoise);

// The user as pasted text (id 1), exact to the last bit, for failure messages.
std::string f_user_text(const std::vector<Selection>& vSel);

} // namespace varnexa::testing
