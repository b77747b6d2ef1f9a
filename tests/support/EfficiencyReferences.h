// Plain references for the efficiencies of the expenditure relation: each by bisection on e with
// a Warshall closure of the condition at e, from the costs vCost[i * n + j] = p_j·x_i (own
// expenditures on the diagonal). Choices of zero expenditure are left out, as the engine does.
#pragma once

#include <cstddef>
#include <vector>

namespace varnexa::reference {

// Whether every cost is a number of at least 0 (random users with zero limits have others).
bool f_plain_costs(const std::vector<double>& vCost);

// The largest e at which every cycle t1 -> t2 -> ... of k steps has the product of
// p_t·x_next / p_t·x_t at least e^k (the homothetic axiom at efficiency e).
double f_bisect_harp(size_t n, const std::vector<double>& vCost);

// The largest e at which every cycle has the sum of p_t·x_next at least e times the sum of
// p_t·x_t (cyclical monotonicity at efficiency e).
double f_bisect_cm(size_t n, const std::vector<double>& vCost);

} // namespace varnexa::reference
