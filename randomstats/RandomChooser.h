// The random chooser: simulated users whose budget sets are drawn at random and whose choices
// follow a noisy constant-elasticity (CES) utility model, from a generator whose output is the
// same with every compiler and standard library.
#pragma once

#include "core/RandomGenerator.h"
#include "core/Selection.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace varnexa {

// A power or exponential of the choice weights that overflowed or underflowed. what() is one of
// "math error: pow overflow", "math error: pow underflow", "math error: exp overflow",
// "math error: exp underflow".
class MathError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The four draws of one selection, in the order they are made: first limit, second limit,
// exchange, choice. Kept as raw outputs so that a round's draws can be taken in sequence and the
// selections evaluated elsewhere with the same result.
struct SelectionDraws
{
    uint64_t iFirstLimit = 0;
    uint64_t iSecondLimit = 0;
    uint64_t iExchange = 0;
    uint64_t iChoice = 0;
};

// The chooser of one run: lambda (factor of the utility in the choice weight), rho (CES exponent,
// above 0) and alpha (CES weight of the good with the smaller limit, strictly between 0 and 1).
// The grid of a budget line is x = 0, 0.2, 0.4, ... made by adding 0.2 to a running double while
// it is below hi (the larger limit); 250 points at hi = 50. A point's weight is
// exp(lambda * U * (1/rho)) with U = (alpha * y^rho + (1 - alpha) * x^rho)^(1/rho) and
// y = lo - x * lo/hi. Weights, Z and the cumulative list come from one pass over the grid; each
// value equals the one that separate passes give.
// A choice is first looked for with fast weights (f_fast_exp): it stands when the cumulative
// values lie so far from the drawn u that exp's own weights would stop the walk at the same
// point; otherwise, and wherever a check could fire, the exact weights decide. The choices are
// therefore those of the exact weights, bit for bit.
class RandomChooser
{
public:
    double dLambda = 0.5;
    double dRho = 0.5;
    double dAlpha = 0.5;

    RandomChooser(double dLambdaValue, double dRhoValue, double dAlphaValue)
        : dLambda(dLambdaValue)
        , dRho(dRhoValue)
        , dAlpha(dAlphaValue)
    {
    }

    // Empties vList, reserves room for iN records and appends iN selections, each filled right
    // after it is appended. Draws 4 * iN values. Throws MathError (vList is then incomplete).
    void f_make_random_user(RandomGenerator& generator, unsigned iN, std::vector<Selection>& vList);

    // One record: a random budget set and a random choice on it; draws exactly four values.
    void f_make_random_selection(RandomGenerator& generator, Selection& sel);

    // The four draws of one selection, without evaluating anything.
    static SelectionDraws f_draw_selection(RandomGenerator& generator);

    // The record that the draws stand for; throws MathError as f_make_random_selection does.
    void f_fill_selection(const SelectionDraws& draws, Selection& sel);

    // Z, the sum of the weights over the grid in grid order; 0 when hi is not above 0.
    double f_choice_weight_sum(double dMaxHold, double dMaxPass) const;

    // vCdf (emptied first) gets the cumulative probability of each grid point, c += weight * (1/Z),
    // in grid order; stays empty when hi is not above 0.
    void f_choice_cdf(double dMaxHold, double dMaxPass, double dZ, std::vector<double>& vCdf) const;

    // The weight of the grid point x on a line with the smaller limit lo and ratio lo/hi.
    double f_choice_weight(double x, double dLo, double dRatio) const;

    // The grid's length K for the larger limit hi (0 when hi is not above 0).
    static unsigned f_grid_size(double dHi);

private:
    // Z and the cumulative list of one line in one pass over the grid.
    void f_choice_cdf_and_sum(double dHi, double dLo, double dRatio, std::vector<double>& vCdf);

    // The index of the grid point chosen at u, from the fast weights; nullopt when the exact
    // weights must decide (too close a call, an argument near exp's limits, NaN, a failed check).
    std::optional<size_t> f_fast_choice(double dHi, double dLo, double dRatio, double u);

    std::vector<double> vWeights; // scratch, kept between selections
    std::vector<double> vCdfScratch;
    std::vector<double> vArgs;
    // The grid's points below dPowXHi and x^rho at each, for rho = dPowXRho, before their
    // checks; the first iPowXChecked pass them.
    std::vector<double> vGridX;
    std::vector<double> vPowX;
    size_t iPowXChecked = 0;
    double dPowXRho = 0.0;
    double dPowXHi = 0.0;
};

// e^a within 1e-14 relatively for |a| <= 700, without a branch (so a loop of them vectorises);
// not for other arguments.
double f_fast_exp(double a);

// pow and exp that raise MathError on overflow (a finite base and exponent whose result is too
// large for a double) and on underflow (a nonzero true result below the smallest normal double;
// a power of exactly 0 is no underflow). Other failures (a negative base) give what the double
// arithmetic gives.
double f_checked_pow(double dBase, double dExponent);
double f_checked_exp(double dArgument);

} // namespace varnexa
