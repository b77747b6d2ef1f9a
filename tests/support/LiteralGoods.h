// The general form straight from its definitions, slow and literal, for the engine's tests: the
// costs, the relation, Warshall's closure, the tests of the modes, E by removing relations
// costliest first, and the CCEI as the supremum over efficiencies.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "core/GoodsChoices.h"

#include <random>
#include <vector>

namespace varnexa::literal {

using Costs = std::vector<std::vector<double>>;
using Cells = std::vector<std::vector<char>>;

// c[i][j] = (sum_k p_jk x_ik) / (sum_k p_jk x_jk), each sum over k in order.
Costs f_goods_costs(const GoodsChoices& goods);

// Whether bundles i and j are at the confidence distance or closer (Euclidean over the goods).
bool f_same_choice(const GoodsChoices& goods, size_t i, size_t j, double dConfidence);

// Cell (i, j): c_ij <= 1 (SARP, WARP) or c_ij < 1 (GARP), i != j, not the same choice.
Cells f_goods_relation(const GoodsChoices& goods, AnalyzerMode iMode, double dConfidence);

// The engine's violation count on a relation: under WARP two for every mutual pair, else every
// cell (i, j) whose column reaches its row back (Warshall's closure).
int f_violations(const Cells& R, AnalyzerMode iMode);

// E: the related cells removed one at a time, costliest first (ties: the later in row-major order
// first), until the relation passes the test of the mode; the cost of the last one removed, 1
// when it passes as it is.
double f_goods_e(const GoodsChoices& goods, AnalyzerMode iMode, double dConfidence);

// sup{e in [0, 1]: the test holds with the weak cells c_ij <= e and the strict c_ij < e}, cells
// of the same choice left out; SARP a weak cycle, GARP one with a strict cell, WARP a weak pair.
double f_goods_ccei(const GoodsChoices& goods, AnalyzerMode iMode, double dConfidence);

// A random user of n observations of K goods: small integer prices and quantities, so that ties
// (costs of exactly 1) and repeated bundles are common.
GoodsChoices f_random_goods(std::mt19937_64& rng, size_t n, size_t K);

} // namespace varnexa::literal
