#include "recover/IndifferenceCurve.h"

#include <algorithm>
#include <cmath>

namespace varnexa {

namespace {

// One moved budget line in plot coordinates: y = a - b x, b > 0.
struct Line
{
    double a = 0.0;
    double b = 0.0;
    double f_at(double x) const { return a - b * x; }
};

// The point of the segment from p to q (q.first > p.first, falling) where y equals dY.
ValuePoint f_at_height(const ValuePoint& p, const ValuePoint& q, double dY)
{
    const double dShare = (p.second - dY) / (p.second - q.second);
    return {p.first + dShare * (q.first - p.first), dY};
}

} // namespace

AfriatOutcome f_plot_utility(const std::vector<Selection>& vSel)
{
    AfriatOutcome outcome = f_afriat_utility(vSel, AfriatRequest{});
    if (outcome.status == AfriatStatus::FailsGarp) {
        AfriatRequest request;
        request.bDropV = true;
        outcome = f_afriat_utility(vSel, request);
    }
    return outcome;
}

std::vector<ValuePoint> f_indifference_curve(const std::vector<Selection>& vSel, const AfriatNumbers& numbers,
                                             double dLevel)
{
    std::vector<Line> vLines;
    for (size_t k = 0; k < numbers.vChoices.size(); ++k) {
        const Selection& budget = vSel[static_cast<size_t>(numbers.vChoices[k])];
        const double dSpend = numbers.vOwn[k] + (dLevel - numbers.vU[k]) / numbers.vLambda[k];
        vLines.push_back({budget.maxHold * dSpend, budget.maxHold / budget.maxPass});
    }
    if (vLines.empty() || !std::isfinite(dLevel)) {
        return {};
    }
    // The envelope from x = PLOT_MIN: the highest line there (the flattest among equals), then at
    // each corner the flatter line that overtakes it first.
    size_t iCur = 0;
    for (size_t k = 1; k < vLines.size(); ++k) {
        const double dK = vLines[k].f_at(PLOT_MIN), dCur = vLines[iCur].f_at(PLOT_MIN);
        if (dK > dCur || (dK == dCur && vLines[k].b < vLines[iCur].b)) {
            iCur = k;
        }
    }
    std::vector<ValuePoint> vCorners{{PLOT_MIN, vLines[iCur].f_at(PLOT_MIN)}};
    double x = PLOT_MIN;
    while (x < PLOT_MAX) {
        size_t iNext = iCur;
        double dNextX = PLOT_MAX;
        for (size_t k = 0; k < vLines.size(); ++k) {
            if (!(vLines[k].b < vLines[iCur].b)) {
                continue;
            }
            const double dX = (vLines[iCur].a - vLines[k].a) / (vLines[iCur].b - vLines[k].b);
            if (dX > x && (dX < dNextX || (dX == dNextX && iNext != iCur && vLines[k].b < vLines[iNext].b))) {
                dNextX = dX;
                iNext = k;
            }
        }
        x = dNextX;
        vCorners.emplace_back(x, vLines[iCur].f_at(x));
        if (iNext == iCur) {
            break;
        }
        iCur = iNext;
    }
    // Clipped to PLOT_MIN <= y <= PLOT_MAX: the curve falls, so what stays is one piece.
    std::vector<ValuePoint> vCurve;
    for (size_t k = 0; k + 1 < vCorners.size(); ++k) {
        ValuePoint p = vCorners[k], q = vCorners[k + 1];
        if (p.second < PLOT_MIN || q.second > PLOT_MAX) {
            continue;
        }
        if (p.second > PLOT_MAX) {
            p = f_at_height(p, q, PLOT_MAX);
        }
        if (q.second < PLOT_MIN) {
            q = f_at_height(p, q, PLOT_MIN);
        }
        if (vCurve.empty() || vCurve.back() != p) {
            vCurve.push_back(p);
        }
        vCurve.push_back(q);
    }
    return vCurve;
}

} // namespace varnexa
