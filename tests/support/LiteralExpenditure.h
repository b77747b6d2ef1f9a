// The published relation straight from its definitions, slow and literal: the direct relations
// cell by cell, Warshall's closure, the violations counted pair by pair as revpref counts them,
// and exact V over every subset.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "core/GoodsChoices.h"
#include "core/Selection.h"

#include <vector>

namespace varnexa::literal {

// Cell (i, j): choice j directly revealed preferred to choice i. vWeak: the ratio
// p_j.x_i / p_j.x_j <= e; vStrict: < e, and the bundles not the same; vSame: bundles i and j within
// the confidence distance.
struct ExpenditureCells
{
    std::vector<std::vector<char>> vWeak, vStrict, vSame;
};

// Two goods: p_j = (1 / maxHold_j, 1 / maxPass_j), p_j.x_i as pass_i / maxPass_j + hold_i / maxHold_j;
// no cell at a budget whose maxPass is 0, none of a choice with itself.
ExpenditureCells f_expenditure_cells(const std::vector<Selection>& vSel, double dEfficiency, double dConfidence);
// K goods: the ratio c_ij = p_j.x_i / p_j.x_j against e.
ExpenditureCells f_expenditure_cells(const GoodsChoices& goods, double dEfficiency, double dConfidence);

// With R the closure of the weak cells over the choices not dropped:
//   GARP: ordered pairs (i, j) with x_i R x_j and x_j P0 x_i;
//   SARP: ordered pairs with x_i R x_j and x_j R0 x_i, bundles not the same;
//   WARP: unordered pairs with x_i R0 x_j and x_j R0 x_i, bundles not the same.
int f_expenditure_violations(const ExpenditureCells& cells, AnalyzerMode iMode, const std::vector<char>& vDropped = {});

// The fewest choices whose removal leaves no violation, every subset by size (n <= 20 or so).
int f_expenditure_exact_v(const ExpenditureCells& cells, AnalyzerMode iMode);

} // namespace varnexa::literal
