#include "EfficiencyReferences.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace varnexa::reference {

namespace {

// The choices of positive expenditure.
std::vector<size_t> f_spending(size_t n, const std::vector<double>& vCost)
{
    std::vector<size_t> v;
    for (size_t t = 0; t < n; ++t) {
        if (vCost[t * n + t] > 0.0) {
            v.push_back(t);
        }
    }
    return v;
}

// The largest e in [0, 1] for which fnHolds(e), which holds below some threshold and not above.
double f_bisect(const std::function<bool(double)>& fnHolds)
{
    if (fnHolds(1.0)) {
        return 1.0;
    }
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 200 && hi - lo > 1e-15; ++k) {
        const double mid = (lo + hi) / 2.0;
        (fnHolds(mid) ? lo : hi) = mid;
    }
    return lo;
}

} // namespace

namespace {

// Whether every closed walk of the weights w(a, b) = fnWeight(a, b) over the spending choices
// combines (fnJoin, a (min, fnJoin) closure by Warshall) to at least dFloor.
template <typename Weight, typename Join>
bool f_closure_holds(const std::vector<size_t>& v, Weight&& fnWeight, Join&& fnJoin, double dFloor)
{
    const size_t m = v.size();
    std::vector<std::vector<double>> w(m, std::vector<double>(m));
    for (size_t a = 0; a < m; ++a) {
        for (size_t b = 0; b < m; ++b) {
            w[a][b] = fnWeight(v[a], v[b]);
        }
    }
    for (size_t k = 0; k < m; ++k) {
        for (size_t a = 0; a < m; ++a) {
            for (size_t b = 0; b < m; ++b) {
                w[a][b] = std::min(w[a][b], fnJoin(w[a][k], w[k][b]));
            }
        }
    }
    for (size_t a = 0; a < m; ++a) {
        if (w[a][a] < dFloor) {
            return false;
        }
    }
    return true;
}

} // namespace

bool f_plain_costs(const std::vector<double>& vCost)
{
    return std::all_of(vCost.begin(), vCost.end(), [](double d) { return std::isfinite(d) && d >= 0.0; });
}

double f_bisect_harp(size_t n, const std::vector<double>& vCost)
{
    const std::vector<size_t> v = f_spending(n, vCost);
    // The product of the ratios over e along a walk: bundle b at budget a's prices.
    return f_bisect([&](double e) {
        return f_closure_holds(
            v, [&](size_t a, size_t b) { return vCost[b * n + a] / vCost[a * n + a] / e; },
            [](double x, double y) { return x * y; }, 1.0);
    });
}

double f_bisect_cm(size_t n, const std::vector<double>& vCost)
{
    const std::vector<size_t> v = f_spending(n, vCost);
    // The sum of p_t·x_next - e p_t·x_t along a walk.
    return f_bisect([&](double e) {
        return f_closure_holds(
            v, [&](size_t a, size_t b) { return vCost[b * n + a] - e * vCost[a * n + a]; },
            [](double x, double y) { return x + y; }, 0.0);
    });
}

} // namespace varnexa::reference
