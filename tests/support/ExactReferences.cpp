#include "ExactReferences.h"

#include <functional>

namespace varnexa::reference {

bool f_violates_without(const Relation& vRelated, bool bWarp, const std::vector<char>& vDropped)
{
    const size_t n = vRelated.size();
    if (bWarp) {
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                if (!vDropped[i] && !vDropped[j] && vRelated[i][j] && vRelated[j][i]) {
                    return true;
                }
            }
        }
        return false;
    }
    // A recursive search with three colours: an edge to a node on the path closes a cycle.
    std::vector<int> vColour(n, 0);
    std::function<bool(size_t)> f_visit = [&](size_t v) {
        vColour[v] = 1;
        for (size_t u = 0; u < n; ++u) {
            if (u == v || vDropped[u] || !vRelated[v][u]) {
                continue;
            }
            if (vColour[u] == 1 || (vColour[u] == 0 && f_visit(u))) {
                return true;
            }
        }
        vColour[v] = 2;
        return false;
    };
    for (size_t v = 0; v < n; ++v) {
        if (!vDropped[v] && vColour[v] == 0 && f_visit(v)) {
            return true;
        }
    }
    return false;
}

int f_brute_exact_v(const Relation& vRelated, bool bWarp)
{
    return f_brute_exact_v(vRelated.size(), [&](const std::vector<char>& vDropped) {
        return f_violates_without(vRelated, bWarp, vDropped);
    });
}

int f_brute_exact_v(size_t n, const std::function<bool(const std::vector<char>&)>& fnViolates)
{
    std::vector<char> vDropped(n, 0);
    for (size_t k = 0; k <= n; ++k) {
        // Every subset of size k, as a bit mask.
        for (size_t iMask = 0; iMask < (size_t{1} << n); ++iMask) {
            if (static_cast<size_t>(__builtin_popcountll(iMask)) != k) {
                continue;
            }
            for (size_t v = 0; v < n; ++v) {
                vDropped[v] = static_cast<char>((iMask >> v) & 1U);
            }
            if (!fnViolates(vDropped)) {
                return static_cast<int>(k);
            }
        }
    }
    return static_cast<int>(n);
}

PumpBounds f_enumerate_pump(size_t n, const std::vector<double>& vCost)
{
    PumpBounds bounds;
    auto f_cost = [&](size_t i, size_t j) { return vCost[i * n + j]; };
    // A step between identical bundles (the same cost at every budget) is left out.
    auto f_identical = [&](size_t i, size_t j) {
        for (size_t k = 0; k < n; ++k) {
            if (f_cost(i, k) != f_cost(j, k)) {
                return false;
            }
        }
        return true;
    };
    auto f_weak = [&](size_t i, size_t j) {
        return i != j && f_cost(j, j) > 0.0 && f_cost(i, j) <= f_cost(j, j) && !f_identical(i, j);
    };
    std::vector<size_t> vPath;
    std::vector<char> vOn(n, 0);
    // Every simple cycle once, from its smallest node.
    std::function<void(size_t)> f_extend = [&](size_t v) {
        const size_t s = vPath.front();
        for (size_t u = s; u < n; ++u) {
            if (!f_weak(v, u)) {
                continue;
            }
            if (u == s) {
                double dGain = 0.0, dSpend = 0.0;
                bool bStrict = false;
                for (size_t k = 0; k < vPath.size(); ++k) {
                    const size_t a = vPath[k], b = k + 1 < vPath.size() ? vPath[k + 1] : s;
                    dGain += f_cost(b, b) - f_cost(a, b);
                    dSpend += f_cost(b, b);
                    bStrict = bStrict || f_cost(a, b) < f_cost(b, b);
                }
                if (bStrict) {
                    const double d = dGain / dSpend;
                    if (!bounds.bViolated || d < bounds.dMin) {
                        bounds.dMin = d;
                    }
                    if (!bounds.bViolated || d > bounds.dMax) {
                        bounds.dMax = d;
                    }
                    bounds.bViolated = true;
                }
            } else if (!vOn[u]) {
                vOn[u] = 1;
                vPath.push_back(u);
                f_extend(u);
                vPath.pop_back();
                vOn[u] = 0;
            }
        }
    };
    for (size_t s = 0; s < n; ++s) {
        if (f_cost(s, s) > 0.0) {
            vPath.assign(1, s);
            vOn[s] = 1;
            f_extend(s);
            vOn[s] = 0;
        }
    }
    return bounds;
}

} // namespace varnexa::reference
