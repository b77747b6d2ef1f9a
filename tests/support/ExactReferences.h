// Plain references for exact V and the money pump bounds: every subset of choices, every simple
// cycle. Exponential; for small users only.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace varnexa::reference {

// vRelated[i][j]: the engine's edge i -> j.
using Relation = std::vector<std::vector<char>>;

// Whether the choices not marked in vDropped hold a cycle of the relation (bWarp: a mutual pair).
bool f_violates_without(const Relation& vRelated, bool bWarp, const std::vector<char>& vDropped);

// The fewest choices whose removal leaves no violation, trying every subset by size.
int f_brute_exact_v(const Relation& vRelated, bool bWarp);
// The same for any test: fnViolates(vDropped) says whether the choices not dropped violate.
int f_brute_exact_v(size_t n, const std::function<bool(const std::vector<char>&)>& fnViolates);

struct PumpBounds
{
    bool bViolated = false;
    double dMin = 0.0;
    double dMax = 0.0;
};

// The least and largest money pump index over every simple cycle of weak relations (cost(i, j) <=
// cost(j, j)) with at least one strict one and no step between identical bundles (the same cost
// at every budget), from the costs pCost[i * n + j] = p_j·x_i.
PumpBounds f_enumerate_pump(size_t n, const std::vector<double>& vCost);

} // namespace varnexa::reference
