// Afriat's numbers straight from their definitions, slow and literal: Warshall's closure of the
// direct relation, GARP pair by pair, the levels as longest chains relaxed to a fixed point, and
// each U and lambda from its formula over every pair.
#pragma once

#include "analyzer/Expenditures.h"

#include <vector>

namespace varnexa::literal {

struct AfriatLiteral
{
    bool bPass = false; // GARP holds in the expenditure relation
    std::vector<double> vU, vLambda;
};

// Costs ex.f_cost(s, t) = p_t.x_s: t directly revealed preferred to s when p_t.x_s <= p_t.x_t; the
// tie classes are the choices related both ways by the closure; a class's level is the longest
// chain of classes above it. Level 0 has U = 0; a class below has the least U_t + lambda_t
// (p_t.x_s - p_t.x_t) over its members s and the choices t of the levels above; lambda_t is the
// least double at least 1 / p_t.x_t and every (U_s - U_t) / (p_t.x_s - p_t.x_t) for the choices s
// of t's level and above, outside t's class, with U_s > U_t, at which each of those inequalities
// holds. O(n^3).
AfriatLiteral f_afriat_literal(const Expenditures& ex);

} // namespace varnexa::literal
