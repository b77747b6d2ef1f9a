// Plain references for Varian's index, its inverse, the normalised minimum cost index, the swaps
// index and the published Houtman-Maks index: every adjustment level at the candidate ratios, or
// every subset, each checked by a Warshall closure. From the costs vCost[i * n + j] = p_j·x_i, own
// expenditures on the diagonal (a diagonal below them, as the symmetric extension gives, relates a
// choice strictly to itself; vOwn then gives the own expenditures, empty: the diagonal), choices of
// zero expenditure left out. Exponential; small users.
#pragma once

#include <cstddef>
#include <vector>

namespace varnexa::reference {

enum class Adjusted {
    Choice,   // Varian: a_t on budget t, t R s strictly when p_t·x_s < (1 - a_t) p_t·x_t
    Bundle,   // inverse Varian: a_s on the bundle compared, p_t·x_s < (1 - a_s) p_t·x_t
    Relation, // the minimum cost index: a_ts per relation
};

// The least (1/T) Σ a^dDegree over the adjustments that leave no cycle of strict relations: the
// infimum, so each adjustment is taken just above 1 - r_ts for one of its ratios r_ts < 1, or 0
// (a weak relation, r_ts = 1, is cut by any adjustment above 0).
double f_brute_adjusted(size_t n, const std::vector<double>& vCost, Adjusted adjusted, double dDegree,
                        const std::vector<double>& vOwn = {});

// The fewest relations of the expenditure relation (p_t·x_s <= p_t·x_t, weak ones too) whose
// removal leaves no cycle with a strict relation, over T.
double f_brute_swaps(size_t n, const std::vector<double>& vCost, const std::vector<double>& vOwn = {});

// The fewest choices whose removal leaves no cycle of the expenditure relation with a strict
// relation (the published Houtman-Maks index); on the symmetric extension (vOwn given) a choice
// dropped takes its mirrored comparisons with it, and one strictly preferred to itself must go.
int f_brute_houtman_maks(size_t n, const std::vector<double>& vCost, const std::vector<double>& vOwn = {});

} // namespace varnexa::reference
