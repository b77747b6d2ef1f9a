// The utility recovered from choices that pass GARP: Afriat's numbers (U_t, lambda_t) of each
// choice and the piecewise-linear utility they define (Afriat 1967; Varian 1982).
#pragma once

#include "analyzer/ExactV.h"
#include "analyzer/Expenditures.h"
#include "core/GoodsChoices.h"
#include "core/Selection.h"

#include <cstddef>
#include <string>
#include <vector>

namespace varnexa {

// The right side of Afriat's inequality U_s <= U_t + lambda_t p_t.(x_s - x_t), with the cost
// difference d = p_t.x_s - p_t.x_t: U_t + lambda_t d, in this order of operations. The engine,
// the utility and every check use this one function, so an inequality the engine makes true is
// true as any of them evaluates it.
inline double f_afriat_bound(double dU, double dLambda, double dCostDifference)
{
    return dU + dLambda * dCostDifference;
}

// The numbers of the choices they are of (vChoices: 0-based places in the user's list,
// ascending), with each choice's own expenditure p_t.x_t, from which u is evaluated.
struct AfriatNumbers
{
    std::vector<int> vChoices;
    std::vector<double> vU;
    std::vector<double> vLambda;
    std::vector<double> vOwn;
};

enum class AfriatStatus {
    Ok,
    FailsGarp,     // the choices (left) violate GARP in the expenditure relation
    NoExpenditure, // a choice spends nothing at its own prices, or a cost is not a finite number
    VUnproven,     // exact V was not found within its budget, so there is no set to drop
    OutOfRange,    // the numbers left the range of double
};

struct AfriatOutcome
{
    AfriatStatus status = AfriatStatus::Ok;
    AfriatNumbers numbers;     // when Ok
    std::vector<int> vDropped; // exact V's choices dropped first (0-based, ascending), when asked
};

// Why a status gives no numbers, as a clause ("the choices fail GARP in the expenditure
// relation"); empty for Ok.
std::string f_afriat_status_text(AfriatStatus status);

struct AfriatRequest
{
    bool bDropV = false; // drop exact V's choices (the Houtman-Maks set) first
    ExactVBudget exactVBudget{};
};

// Afriat's numbers of costs ex (ex.f_cost(s, t) = p_t.x_s) when they pass GARP in the expenditure
// relation at efficiency 1 (choice t directly revealed preferred to s when p_t.x_s <= p_t.x_t,
// strictly when <; GARP: no strict step inside a cycle of steps). The numbers satisfy every
// inequality U_s <= f_afriat_bound(U_t, lambda_t, p_t.x_s - p_t.x_t) exactly in double arithmetic.
//
// The construction runs down the revealed order. The strongly connected components of the
// direct relation are the classes of tied choices (GARP makes every step inside one an equality,
// so its members share one U); a component's level is the longest chain of components above it.
// The top level's U is 0. A lower level's U is the utility of the levels above at its bundles,
// min over s in the component and t above of U_t + lambda_t (p_t.x_s - p_t.x_t), the highest U
// they leave it; then each lambda_t is the least that keeps every U_s of its level and the levels
// above below U_t's plane, and at least 1 / (p_t.x_t) (a whole budget's spending is worth one
// unit of utility where nothing asks for more), raised by ulps where rounding leaves an
// inequality short. So the U are at most 0 (the top choices 0), the numbers do not depend on the
// order of the choices or on the unit of money (up to rounding), and tied choices and repeated
// bundles get the same U. O(n^2) beyond the costs.
AfriatOutcome f_afriat_numbers(const Expenditures& ex);

// The same of one user's choices (the line form, prices 1 / maxHold and 1 / maxPass, or the
// general form); with bDropV, exact V's choices under GARP in the expenditure relation are left
// out first (vDropped) and the numbers are of the rest.
AfriatOutcome f_afriat_utility(const std::vector<Selection>& vSel, const AfriatRequest& request);
AfriatOutcome f_afriat_utility(const GoodsChoices& goods, const AfriatRequest& request);

// u(x) = min_t f_afriat_bound(U_t, lambda_t, p_t.x - p_t.x_t) over the numbers' choices, from
// vCostAt[k] = p_t.x at the budget of numbers.vChoices[k]; +infinity when there are none. At a
// chosen bundle u is its own U.
double f_utility_at(const AfriatNumbers& numbers, const std::vector<double>& vCostAt);

// p_t.x of the bundle at the budgets of the numbers' choices, as the relation computes its costs:
// of a line-form bundle (hold, pass), or of a general-form bundle of goods.iGoods quantities.
std::vector<double> f_bundle_costs(const std::vector<Selection>& vSel, const AfriatNumbers& numbers, double hold,
                                   double pass);
std::vector<double> f_bundle_costs(const GoodsChoices& goods, const AfriatNumbers& numbers, const double* pQuantities);

} // namespace varnexa
