#include "randomstats/RandomChooser.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <utility>

namespace varnexa {

namespace {

[[noreturn]] void f_raise(const char* sText)
{
    throw MathError(sText);
}

// The checks on a power's result, for powers computed without std::pow.
double f_check_power(double dResult, double dBase, double dExponent)
{
    const bool bFiniteArgs = std::isfinite(dBase) && std::isfinite(dExponent);
    if (std::isinf(dResult)) {
        if (bFiniteArgs && dBase != 0.0) {
            f_raise("math error: pow overflow");
        }
        return dResult;
    }
    // NaN compares false and passes; an exact 0 from a base of 0 is the true result.
    if (std::fabs(dResult) < DBL_MIN && bFiniteArgs && dBase != 0.0) {
        f_raise("math error: pow underflow");
    }
    return dResult;
}

// The power before its checks.
double f_power(double dBase, double dExponent)
{
    // The exponents of the default parameters (rho = 0.5 gives 0.5 and 2) are worked out by
    // correctly rounded operations: the same value everywhere and far cheaper than pow.
    if (dExponent == 0.5 && dBase >= 0.0) {
        return dBase == 0.0 ? 0.0 : std::sqrt(dBase);
    }
    if (dExponent == 2.0) {
        return dBase * dBase;
    }
    if (dExponent == 1.0) {
        return dBase;
    }
    return std::pow(dBase, dExponent);
}

// f_checked_pow, in this file's loops without a call.
inline double f_checked_pow_here(double dBase, double dExponent)
{
    return f_check_power(f_power(dBase, dExponent), dBase, dExponent);
}

} // namespace

double f_checked_pow(double dBase, double dExponent)
{
    return f_checked_pow_here(dBase, dExponent);
}

double f_checked_exp(double dArgument)
{
    const double dResult = std::exp(dArgument);
    if (dResult == HUGE_VAL) {
        f_raise("math error: exp overflow");
    }
    // exp is never truly 0: a result of 0 (from a product that overflowed to -inf too) is an
    // underflow. NaN compares false and passes.
    if (dResult < DBL_MIN) {
        f_raise("math error: exp underflow");
    }
    return dResult;
}

double RandomChooser::f_choice_weight(double x, double dLo, double dRatio) const
{
    const double y = dLo - x * dRatio;
    // y's power first, then x's: the order decides which error a point raises first.
    const double dPowY = f_checked_pow(y, dRho);
    const double dPowX = f_checked_pow(x, dRho);
    const double dS = dAlpha * dPowY + (1.0 - dAlpha) * dPowX;
    const double dInvRho = 1.0 / dRho;
    const double dU = f_checked_pow(dS, dInvRho);
    return f_checked_exp(dLambda * dU * dInvRho);
}

unsigned RandomChooser::f_grid_size(double dHi)
{
    unsigned k = 0;
    for (double x = 0.0; x < dHi; x += 0.2) {
        ++k;
    }
    return k;
}

namespace {

struct Line
{
    double dHi;
    double dLo;
    double dRatio;
};

Line f_line(double dMaxHold, double dMaxPass)
{
    Line line;
    line.dHi = dMaxHold > dMaxPass ? dMaxHold : dMaxPass;
    line.dLo = dMaxHold > dMaxPass ? dMaxPass : dMaxHold;
    line.dRatio = line.dLo / line.dHi;
    return line;
}

// The arguments the fast weights take: far inside the range where exp neither overflows nor
// gives less than the smallest normal double, so no check of the exact path can fire there.
constexpr double kFastArgumentBound = 700.0;

// The margin by which the fast cumulative values must clear u for the exact walk to stop at the
// same entry. The fast weights differ from exp's by at most 1e-14 relatively (f_fast_exp; exp
// itself is within one unit in the last place), and Z and each cumulative value gather at most
// 2K roundings of 2^-53 each over K <= kFastGridMost positive terms, on values of at most about
// 1: the two walks' values differ by less than 1e-11, a hundredth of the margin.
constexpr double kFastMargin = 1e-9;
constexpr size_t kFastGridMost = 20000;

// f_fast_exp, in this file's loops without a call.
inline double f_fast_exp_here(double a)
{
    // e^a = 2^k e^r, k = round(a / ln 2), r = a - k ln 2 with ln 2 in two parts (the upper one
    // with trailing zeros, so that k times it is exact), |r| <= ln 2 / 2; e^r by its Taylor
    // series to r^13, whose remainder is below 1e-17. k is read off the bits of the sum that
    // rounded it, so the loop over many arguments needs no branch and no conversion.
    constexpr double kShift = 6755399441055744.0; // 1.5 * 2^52
    constexpr double kLog2E = 1.4426950408889634;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    const double t = a * kLog2E + kShift;
    const double k = t - kShift;
    const double r = (a - k * kLn2Hi) - k * kLn2Lo;
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const uint64_t iScale = (std::bit_cast<uint64_t>(t) + 1023U) << 52U;
    return p * std::bit_cast<double>(iScale);
}

} // namespace

double f_fast_exp(double a)
{
    return f_fast_exp_here(a);
}

double RandomChooser::f_choice_weight_sum(double dMaxHold, double dMaxPass) const
{
    const Line line = f_line(dMaxHold, dMaxPass);
    double dZ = 0.0;
    if (!(line.dHi > 0.0)) {
        return dZ;
    }
    for (double x = 0.0; x < line.dHi; x += 0.2) {
        dZ += f_choice_weight(x, line.dLo, line.dRatio);
    }
    return dZ;
}

void RandomChooser::f_choice_cdf(double dMaxHold, double dMaxPass, double dZ, std::vector<double>& vCdf) const
{
    vCdf.clear();
    const Line line = f_line(dMaxHold, dMaxPass);
    if (!(line.dHi > 0.0)) {
        return;
    }
    double c = 0.0;
    for (double x = 0.0; x < line.dHi; x += 0.2) {
        c = c + f_choice_weight(x, line.dLo, line.dRatio) * (1.0 / dZ);
        vCdf.push_back(c);
    }
}

void RandomChooser::f_choice_cdf_and_sum(double dHi, double dLo, double dRatio, std::vector<double>& vCdf)
{
    vCdf.clear();
    vWeights.clear();
    if (!(dHi > 0.0)) {
        return;
    }
    // One pass for the weights; Z and the cumulative values from them are the same numbers the
    // two passes of f_choice_weight_sum and f_choice_cdf give, as each weight is the same.
    double dZ = 0.0;
    for (double x = 0.0; x < dHi; x += 0.2) {
        const double w = f_choice_weight(x, dLo, dRatio);
        vWeights.push_back(w);
        dZ += w;
    }
    const double dInvZ = 1.0 / dZ;
    double c = 0.0;
    for (const double w : vWeights) {
        c = c + w * dInvZ;
        vCdf.push_back(c);
    }
}

std::optional<size_t> RandomChooser::f_fast_choice(double dHi, double dLo, double dRatio, double u)
{
    // Beyond kFastGridMost points the margin's bound does not hold, and the grid is not built.
    if (!(dHi > 0.0) || dHi > 0.2 * static_cast<double>(kFastGridMost)) {
        return std::nullopt;
    }
    // The grid's points (the running sum the exact path makes) and their powers x^rho depend on
    // rho alone: worked out once per chooser. iPowXChecked counts the leading powers that pass
    // their checks; a line reaching beyond them goes to the exact path, which raises the error.
    if (vGridX.empty() || dPowXRho != dRho || dPowXHi < dHi) {
        vGridX.clear();
        vPowX.clear();
        iPowXChecked = 0;
        bool bChecked = true;
        double x = 0.0;
        for (; x < dHi || x < 100.0; x += 0.2) {
            vGridX.push_back(x);
            vPowX.push_back(f_power(x, dRho));
            try {
                (void)f_check_power(vPowX.back(), x, dRho);
            } catch (const MathError&) {
                bChecked = false;
            }
            iPowXChecked += bChecked ? 1 : 0;
        }
        dPowXRho = dRho;
        dPowXHi = x;
    }
    const auto iK = static_cast<size_t>(std::lower_bound(vGridX.begin(), vGridX.end(), dHi) - vGridX.begin());
    if (iK > iPowXChecked || iK > kFastGridMost) {
        return std::nullopt;
    }
    // The exponents, each as the exact path works it out (the same operations in the same order).
    vArgs.resize(iK);
    const double dInvRho = 1.0 / dRho;
    if (dRho == 0.5) {
        // The default rho: the exact path's powers are a square root and a square (1/rho is 2).
        // The checks that could fire, and an argument out of the fast range, only mark the line
        // for the exact path, so the loop has no branch.
        unsigned iBad = 0;
        for (size_t k = 0; k < iK; ++k) {
            const double y = dLo - vGridX[k] * dRatio;
            const double dPowY = std::sqrt(y);
            const double dS = dAlpha * dPowY + (1.0 - dAlpha) * vPowX[k];
            const double dU = dS * dS;
            const double dArg = dLambda * dU * dInvRho;
            iBad |= static_cast<unsigned>(y < 0.0) | static_cast<unsigned>(dPowY < DBL_MIN && y != 0.0)
                | static_cast<unsigned>(dU < DBL_MIN && dS != 0.0) | static_cast<unsigned>(!(dU <= DBL_MAX))
                | static_cast<unsigned>(!(dArg >= -kFastArgumentBound && dArg <= kFastArgumentBound));
            vArgs[k] = dArg;
        }
        if (iBad != 0) {
            return std::nullopt;
        }
    } else {
        try {
            for (size_t k = 0; k < iK; ++k) {
                const double y = dLo - vGridX[k] * dRatio;
                const double dPowY = f_checked_pow_here(y, dRho);
                const double dS = dAlpha * dPowY + (1.0 - dAlpha) * vPowX[k];
                const double dU = f_checked_pow_here(dS, dInvRho);
                const double dArg = dLambda * dU * dInvRho;
                // NaN fails the test too: the exact path decides what such a point gives.
                if (!(dArg >= -kFastArgumentBound && dArg <= kFastArgumentBound)) {
                    return std::nullopt;
                }
                vArgs[k] = dArg;
            }
        } catch (const MathError&) {
            // An earlier point's exponential may fail first: the exact path raises the right error.
            return std::nullopt;
        }
    }
    vWeights.resize(iK);
    for (size_t k = 0; k < iK; ++k) {
        vWeights[k] = f_fast_exp_here(vArgs[k]);
    }
    // Z in four running sums: any order of the sum is within the margin's bound, and this one
    // needs no add to wait for the one before.
    double vZ[4] = {0.0, 0.0, 0.0, 0.0};
    size_t k = 0;
    for (; k + 4 <= iK; k += 4) {
        for (size_t l = 0; l < 4; ++l) {
            vZ[l] += vWeights[k + l];
        }
    }
    for (; k < iK; ++k) {
        vZ[0] += vWeights[k];
    }
    const double dZ = (vZ[0] + vZ[1]) + (vZ[2] + vZ[3]);
    if (!(dZ < 1e300)) {
        return std::nullopt;
    }
    // The walk of the exact path over these weights; its answer stands when the entry it stops
    // at, and the one before, lie clear of u by the margin.
    const double dInvZ = 1.0 / dZ;
    double c = 0.0;
    double dBefore = -1.0;
    k = 0;
    for (; k < iK; ++k) {
        c = c + vWeights[k] * dInvZ;
        if (!(c < u)) {
            break;
        }
        dBefore = c;
    }
    const bool bStopClear = k == iK || c - u > kFastMargin;
    const bool bBeforeClear = k == 0 || u - dBefore > kFastMargin;
    if (!bStopClear || !bBeforeClear) {
        return std::nullopt;
    }
    return k;
}

SelectionDraws RandomChooser::f_draw_selection(RandomGenerator& generator)
{
    SelectionDraws draws;
    draws.iFirstLimit = generator.f_draw();
    draws.iSecondLimit = generator.f_draw();
    draws.iExchange = generator.f_draw();
    draws.iChoice = generator.f_draw();
    return draws;
}

void RandomChooser::f_fill_selection(const SelectionDraws& draws, Selection& sel)
{
    const double a = 0.001 * static_cast<double>(RandomGenerator::f_map_range(draws.iFirstLimit, 100000));
    sel.maxHold = a;
    const double b = a < 50.0
        ? 50.0 + 0.001 * static_cast<double>(RandomGenerator::f_map_range(draws.iSecondLimit, 50000))
        : 0.001 * static_cast<double>(RandomGenerator::f_map_range(draws.iSecondLimit, 100000));
    sel.maxPass = b;
    if ((draws.iExchange & 1U) != 0) {
        std::swap(sel.maxHold, sel.maxPass);
    }

    const Line line = f_line(sel.maxHold, sel.maxPass);
    static constexpr double q = 1.0 / 32766.0; // the double nearest to 1/32766
    const double u = static_cast<double>(draws.iChoice % 32767U) * q;
    const std::optional<size_t> fast = f_fast_choice(line.dHi, line.dLo, line.dRatio, u);
    size_t k = 0;
    if (fast) {
        k = *fast;
    } else {
        f_choice_cdf_and_sum(line.dHi, line.dLo, line.dRatio, vCdfScratch);
        // The first entry not below u; literally "not below", so a NaN entry stops the walk too.
        while (k < vCdfScratch.size() && vCdfScratch[k] < u) {
            ++k;
        }
    }
    double x = static_cast<double>(k) * 0.2;
    if (!(x < line.dHi)) {
        x = line.dHi;
    }
    const double y = line.dLo - x * line.dRatio;
    if (sel.maxHold > sel.maxPass) {
        sel.hold = x;
        sel.pass = y;
    } else {
        sel.hold = y;
        sel.pass = x;
    }
}

void RandomChooser::f_make_random_selection(RandomGenerator& generator, Selection& sel)
{
    // All four draws are taken before the weights: drawing the choice after them would give
    // the same values, since the weights never touch the generator.
    f_fill_selection(f_draw_selection(generator), sel);
}

void RandomChooser::f_make_random_user(RandomGenerator& generator, unsigned iN, std::vector<Selection>& vList)
{
    vList.clear();
    vList.reserve(iN);
    for (unsigned i = 0; i < iN; ++i) {
        vList.emplace_back();
        f_make_random_selection(generator, vList.back());
    }
}

} // namespace varnexa
