// The expenditures of one user's choices at every budget's prices, p_j·x_i, from which the
// measures of the expenditure relation are computed: five-column choices have the prices
// (1/maxHold, 1/maxPass) at an income of 1, the general form its own prices.
#pragma once

#include "core/GoodsChoices.h"
#include "core/Selection.h"

#include <cstddef>
#include <vector>

namespace varnexa {

struct Expenditures
{
    size_t n = 0;
    std::vector<double> vCost; // vCost[i * n + j] = p_j·x_i, its diagonal each choice's own expenditure
    std::vector<double> vOwn;  // p_j·x_j
    double f_cost(size_t i, size_t j) const { return vCost[i * n + j]; }
    double f_own(size_t j) const { return vOwn[j]; }
};

Expenditures f_expenditures(const std::vector<Selection>& vSel);
Expenditures f_expenditures(const GoodsChoices& goods);

// The most goods the symmetric extension permutes (4! = 24 permutations of each bundle).
inline constexpr size_t kMaxSymmetricGoods = 4;

// The symmetric extension (Chambers and Rehbeck 2018): each bundle also compared through its
// permutations, so p_j·x_i becomes the least p_j·σ(x_i) over the permutations σ of the goods (two
// goods: the bundle and its mirror); own expenditures stay p_j·x_j, so a choice whose own permuted
// bundle costs less than it at its own prices is strictly revealed preferred to itself.
Expenditures f_symmetric_expenditures(const GoodsChoices& goods);
Expenditures f_symmetric_expenditures(const std::vector<Selection>& vSel);
// From the costs vCost[i * n + j] = p_j·x_i themselves.
Expenditures f_expenditures(size_t n, std::vector<double> vCost);

} // namespace varnexa
