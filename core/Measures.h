// The measures an examination can compute beyond the violation count, as a set: the engine takes
// them in its request and the table of extra measures (core/ExtraMeasures.h) names what each of
// its rows needs of them.
#pragma once

#include <initializer_list>

namespace varnexa {

// A new measure is a new value here and a new field of the result, never a new parameter.
enum class Measure : unsigned {
    E = 1U << 0,          // Afriat's efficiency index
    EV = 1U << 1,         // the E+V index (SARP and GARP)
    EstimatedV = 1U << 2, // the greedy estimate of V
    Details = 1U << 3,    // the details text
    ExactV = 1U << 4,     // the fewest choices to drop, with one such set, within a budget
    Ccei = 1U << 5,       // the standard CCEI: E in the expenditure form
    MoneyPump = 1U << 6,  // the least and the largest money pump index
    ECycle = 1U << 7,     // the cycle (a pair under WARP) that stands until E's last drop
    Harp = 1U << 8,       // the homothetic efficiency
    Cm = 1U << 9,         // the quasilinear (cyclical monotonicity) efficiency
    Varian = 1U << 10,    // Varian's index of a degree
    InverseVarian = 1U << 11,
    Nmci = 1U << 12,      // the normalised minimum cost index
    Swaps = 1U << 13,     // the swaps index
    PerChoice = 1U << 14, // what the measures asked say of each choice (UserMeasures::perChoice)
};

// A set of measures.
class Measures
{
public:
    constexpr Measures() = default;
    constexpr Measures(std::initializer_list<Measure> measures)
    {
        for (Measure m : measures) {
            iBits |= static_cast<unsigned>(m);
        }
    }
    constexpr bool f_has(Measure m) const { return (iBits & static_cast<unsigned>(m)) != 0; }
    constexpr Measures f_with(Measure m) const { return Measures(iBits | static_cast<unsigned>(m)); }
    constexpr Measures f_without(Measure m) const { return Measures(iBits & ~static_cast<unsigned>(m)); }
    constexpr Measures f_with(Measures other) const { return Measures(iBits | other.iBits); }
    friend constexpr bool operator==(Measures, Measures) = default;

private:
    constexpr explicit Measures(unsigned iSet)
        : iBits(iSet)
    {
    }
    unsigned iBits = 0;
};

} // namespace varnexa
