// What the examination of one user yields, as numbers: the results row's texts are made from
// this record, and the studies that average or bin the measures read it directly.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnexa {

// A measure found by a search within a budget: its value when proven, and proven bounds (both the
// value when proven).
struct BoundedValue
{
    bool bProven = false;
    double dValue = 0.0;
    double dLower = 0.0;
    double dUpper = 0.0;
    friend bool operator==(const BoundedValue&, const BoundedValue&) = default;
};

// The answers per choice (the user's choices in load order, 0-based), when the per-choice table
// is asked: each missing where its search ran out of budget, never a bound in its place.
struct PerChoice
{
    std::optional<std::vector<int>> vDropped;    // exact V's set, ascending
    std::optional<std::vector<double>> vVarianE; // Varian's optimal per-choice efficiencies 1 - a_t
    std::vector<int> vECycle;                    // the choices of the cycle behind E; none without violations
    friend bool operator==(const PerChoice&, const PerChoice&) = default;
};

struct UserMeasures
{
    int iViolations = 0;
    double dE = -1.0;  // Afriat's efficiency index; 1 without violations
    double dEV = -1.0; // the E+V index; -1 where it is not computed (WARP)
    int iEstimatedV = 0;
    long long iDataSize = 0; // number of choices

    // The measures beyond the results row (core/ExtraMeasures.h), each only when asked.
    std::optional<int> iExactV{};               // exact V, when proven within its budget
    std::optional<int> iVLower{};               // a proven lower bound on V; iExactV when proven
    std::optional<double> dCcei{};              // the standard CCEI
    std::optional<double> dMpiMin{}, dMpiMax{}; // the money pump bounds; none for a consistent user
    std::optional<double> dMpiMinUpper{};       // the least cycle found: dMpiMin when proven, else above it
    std::optional<std::string> sECycle{};       // the cycle behind E, "12>31>12"; "" without violations
    std::optional<double> dHarp{};              // the homothetic efficiency
    std::optional<double> dCm{};                // the quasilinear (cyclical monotonicity) efficiency
    std::optional<BoundedValue> varian{}, inverseVarian{}, nmci{}, swaps{};
    std::optional<PerChoice> perChoice{};

    friend bool operator==(const UserMeasures&, const UserMeasures&) = default;
};

} // namespace varnexa
