// The money pump bounds: the least and the largest money pump index over the violating cycles of
// the expenditure form of GARP (Echenique, Lee and Shum 2011; bounds as in Smeulders, Cherchye,
// Spieksma and De Rock 2013).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnexa {

class Analyzer;

struct MoneyPump
{
    bool bViolated = false; // a violating cycle exists; the rest holds only then
    double dMin = 0.0;
    double dMax = 0.0;
    // False when tie cycles of distinct bundles (see f_money_pump) made the least index a search
    // that ran out of steps: dMin is then the least index found, an upper bound on the minimum.
    bool bMinProven = true;
    // The cycles of the bounds, 0-based, in the published direction: each choice is revealed
    // preferred to the next, the last to the first.
    std::vector<int> vMinCycle, vMaxCycle;
};

// The bounds from the costs pCost[i * n + j] = p_j·x_i (bundle i at budget j's prices, so the
// diagonal holds each choice's own expenditure p_j·x_j), with each budget's income 1 when the
// choice lies on its line.
//
// Cell(i, j) is weakly related when p_j·x_i <= p_j·x_j and strictly when p_j·x_i < p_j·x_j (choice
// j revealed preferred to choice i, the engine's edge i -> j), compared exactly. A violating cycle
// is a cycle of weak relations with at least one strict; its index is the sum over its edges
// i -> j of p_j·x_j - p_j·x_i over the sum of p_j·x_j, in [0, 1) for costs of at least 0. A choice of zero expenditure
// lies on no violating cycle (only a bundle of cost 0 is weakly below its budget) and is left out.
//
// The least index is taken over the cycles without a step between identical bundles (bundles i
// and j with pCost[i * n + k] = pCost[j * n + k] for every k): such a step gains nothing and pads
// a cycle that leaving out the second bundle shortcuts with the same gain and less spending, so
// the least index of a user with repeated bundles is that of its distinct choices' cycles.
//
// The largest index is the maximum ratio cycle of the weak relation (a closed walk's ratio never
// exceeds that of its best simple cycle, and a positive one has a strict relation): Dinkelbach's
// method, each step a Bellman-Ford search for a cycle that beats the last ratio. The least index
// is the minimum ratio cycle in the same way when the ties (cells with p_j·x_i = p_j·x_j, but those
// of identical bundles) form no cycle inside a strongly connected part, since then every cycle is violating. Where they
// do, a walk could pad a violating cycle with tie cycles, so the least index is found by enumerating simple cycles
// within iSteps steps. Ratios are those of actual cycles, summed in double; a cycle that beats the result by less than
// about 1e-12 may go unseen.
MoneyPump f_money_pump(size_t n, const double* pCost, uint64_t iSteps = 500'000);

// The largest ratio over all cycles (not only violating ones) of the complete graph on the choices
// of positive expenditure pOwn[j], edge i -> j (self-loops included) with the gain
// pOwn[j] - pCost[i * n + j] and the spend pOwn[j]; 0 when no cycle's ratio is above 0. One less
// it is the least cycle ratio of the costs to the expenditures, the quasilinear efficiency.
// Dinkelbach's method as for the largest money pump.
double f_largest_cycle_ratio(size_t n, const double* pCost, const double* pOwn);

// The bytes f_largest_cycle_ratio of n choices takes at most beyond the costs.
uint64_t f_largest_cycle_ratio_peak_bytes(size_t n);

// The same with the costs of the analyzer's relation (RelationGraph::f_cost, diagonal included).
MoneyPump f_money_pump(const Analyzer& analyzer, uint64_t iSteps = 500'000);

// The bytes f_money_pump of a relation of n choices takes at most, beyond the relation itself
// (every cell weakly related, in one strongly connected part).
uint64_t f_money_pump_peak_bytes(size_t n);

} // namespace varnexa
