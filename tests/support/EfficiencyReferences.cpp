#include "EfficiencyReferences.h"

#include <algorithm>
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

double f_bisect_harp(size_t n, const std::vector<double>& vCost)
{
    const std::vector<size_t> v = f_spending(n, vCost);
    const size_t m = v.size();
    return f_bisect([&](double e) {
        // w[a][b]: the least product of the ratios over e along a walk from a to b.
        std::vector<std::vector<double>> w(m, std::vector<double>(m));
        for (size_t a = 0; a < m; ++a) {
            for (size_t b = 0; b < m; ++b) {
                w[a][b] = vCost[v[b] * n + v[a]] / vCost[v[a] * n + v[a]] / e;
            }
        }
        for (size_t k = 0; k < m; ++k) {
            for (size_t a = 0; a < m; ++a) {
                for (size_t b = 0; b < m; ++b) {
                    w[a][b] = std::min(w[a][b], w[a][k] * w[k][b]);
                }
            }
        }
        for (size_t a = 0; a < m; ++a) {
            if (w[a][a] < 1.0) {
                return false;
            }
        }
        return true;
    });
}

double f_bisect_cm(size_t n, const std::vector<double>& vCost)
{
    const std::vector<size_t> v = f_spending(n, vCost);
    const size_t m = v.size();
    return f_bisect([&](double e) {
        // w[a][b]: the least sum of p_t·x_next - e p_t·x_t along a walk from a to b.
        std::vector<std::vector<double>> w(m, std::vector<double>(m));
        for (size_t a = 0; a < m; ++a) {
            for (size_t b = 0; b < m; ++b) {
                w[a][b] = vCost[v[b] * n + v[a]] - e * vCost[v[a] * n + v[a]];
            }
        }
        for (size_t k = 0; k < m; ++k) {
            for (size_t a = 0; a < m; ++a) {
                for (size_t b = 0; b < m; ++b) {
                    w[a][b] = std::min(w[a][b], w[a][k] + w[k][b]);
                }
            }
        }
        for (size_t a = 0; a < m; ++a) {
            if (w[a][a] < 0.0) {
                return false;
            }
        }
        return true;
    });
}

} // namespace varnexa::reference
