// The recovered utility as the Recover plot draws it: its numbers for a user (exact V's choices
// dropped when the user fails GARP), and the indifference curve through a bundle as a polyline.
#pragma once

#include "recover/AfriatUtility.h"
#include "recover/RecoveryModel.h"

#include <vector>

namespace varnexa {

// Afriat's numbers of the user's choices; when they fail GARP in the expenditure relation, of the
// choices left after dropping exact V's (vDropped then says which went).
AfriatOutcome f_plot_utility(const std::vector<Selection>& vSel);

// The level set u(x) = dLevel of the numbers' utility over the plot square, as corners in value
// coordinates (x the pass amount, y the hold amount), ascending in x; empty where it misses the
// square. With I_t = p_t.x_t + (dLevel - U_t) / lambda_t, u(x) >= dLevel exactly where
// p_t.x >= I_t at every budget t, so the curve is the upper envelope of the budget lines moved
// to the spending I_t: hold = max_t maxHold_t (I_t - pass / maxPass_t), convex and falling. The
// envelope's corners inside the square, and where it enters and leaves it. O(n h) for h corners.
std::vector<ValuePoint> f_indifference_curve(const std::vector<Selection>& vSel, const AfriatNumbers& numbers,
                                             double dLevel);

} // namespace varnexa
