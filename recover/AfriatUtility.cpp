#include "recover/AfriatUtility.h"

#include "analyzer/Analyzer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnexa {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Choice t is directly revealed preferred to s (s != t): p_t.x_s <= p_t.x_t.
bool f_step(const Expenditures& ex, size_t t, size_t s)
{
    return s != t && ex.f_cost(s, t) <= ex.f_own(t);
}

// The strongly connected components of the direct relation (Tarjan, without recursion): each
// choice's component, numbered in the order Tarjan closes them, a component after every one it
// reaches. Returns the count. O(n^2): the relation is dense.
size_t f_components(const Expenditures& ex, std::vector<size_t>& vComp)
{
    const size_t n = ex.n;
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    std::vector<size_t> vIndex(n, kNone), vLow(n, 0), vNext(n, 0);
    std::vector<char> vOnStack(n, 0);
    std::vector<size_t> vStack, vPath;
    vComp.assign(n, kNone);
    size_t iCounter = 0, iComponents = 0;
    for (size_t iRoot = 0; iRoot < n; ++iRoot) {
        if (vIndex[iRoot] != kNone) {
            continue;
        }
        vPath.push_back(iRoot);
        vIndex[iRoot] = vLow[iRoot] = iCounter++;
        vStack.push_back(iRoot);
        vOnStack[iRoot] = 1;
        while (!vPath.empty()) {
            const size_t t = vPath.back();
            if (vNext[t] < n) {
                const size_t s = vNext[t]++;
                if (!f_step(ex, t, s)) {
                    continue;
                }
                if (vIndex[s] == kNone) {
                    vIndex[s] = vLow[s] = iCounter++;
                    vStack.push_back(s);
                    vOnStack[s] = 1;
                    vPath.push_back(s);
                } else if (vOnStack[s]) {
                    vLow[t] = std::min(vLow[t], vIndex[s]);
                }
                continue;
            }
            vPath.pop_back();
            if (!vPath.empty()) {
                vLow[vPath.back()] = std::min(vLow[vPath.back()], vLow[t]);
            }
            if (vLow[t] == vIndex[t]) {
                size_t v = kNone;
                do {
                    v = vStack.back();
                    vStack.pop_back();
                    vOnStack[v] = 0;
                    vComp[v] = iComponents;
                } while (v != t);
                ++iComponents;
            }
        }
    }
    return iComponents;
}

// The costs of the choices at places vKeep, as ex holds them.
Expenditures f_sub_expenditures(const Expenditures& ex, const std::vector<int>& vKeep)
{
    std::vector<double> vCost(vKeep.size() * vKeep.size());
    for (size_t a = 0; a < vKeep.size(); ++a) {
        for (size_t b = 0; b < vKeep.size(); ++b) {
            vCost[a * vKeep.size() + b] = ex.f_cost(static_cast<size_t>(vKeep[a]), static_cast<size_t>(vKeep[b]));
        }
    }
    return f_expenditures(vKeep.size(), std::move(vCost));
}

// The numbers of ex after dropping exact V's choices (when asked), whose places come from the
// engine's examination of the same choices.
template <class Examine>
AfriatOutcome f_utility_of(const Expenditures& ex, const AfriatRequest& request, Examine&& fnExamine)
{
    if (!request.bDropV) {
        return f_afriat_numbers(ex);
    }
    AfriatOutcome outcome;
    AnalysisRequest examine(AnalyzerMode::Garp, 0.0, Measures{Measure::ExactV}, RelationKind::Expenditure, 1.0);
    examine.exactVBudget = request.exactVBudget;
    const AnalysisResult result = fnExamine(examine);
    if (!result.exactV || !result.exactV->bProven) {
        outcome.status = AfriatStatus::VUnproven;
        return outcome;
    }
    std::vector<int> vKeep;
    const std::vector<int>& vDropped = result.exactV->vDropped;
    for (size_t i = 0; i < ex.n; ++i) {
        if (!std::binary_search(vDropped.begin(), vDropped.end(), static_cast<int>(i))) {
            vKeep.push_back(static_cast<int>(i));
        }
    }
    outcome = f_afriat_numbers(f_sub_expenditures(ex, vKeep));
    for (int& iChoice : outcome.numbers.vChoices) {
        iChoice = vKeep[static_cast<size_t>(iChoice)];
    }
    outcome.vDropped = vDropped;
    return outcome;
}

} // namespace

std::string f_afriat_status_text(AfriatStatus status)
{
    switch (status) {
    case AfriatStatus::Ok:
        return {};
    case AfriatStatus::FailsGarp:
        return "the choices fail GARP in the expenditure relation";
    case AfriatStatus::NoExpenditure:
        return "a choice spends nothing at its own prices, or a cost is not a finite number";
    case AfriatStatus::VUnproven:
        return "exact V was not found within its search budget";
    case AfriatStatus::OutOfRange:
        return "the numbers leave the range of double";
    }
    return {};
}

AfriatOutcome f_afriat_numbers(const Expenditures& ex)
{
    AfriatOutcome outcome;
    const size_t n = ex.n;
    for (size_t i = 0; i < n * n; ++i) {
        if (!std::isfinite(ex.vCost[i])) {
            outcome.status = AfriatStatus::NoExpenditure;
            return outcome;
        }
    }
    for (size_t t = 0; t < n; ++t) {
        if (!(ex.f_own(t) > 0.0)) {
            outcome.status = AfriatStatus::NoExpenditure;
            return outcome;
        }
    }
    std::vector<size_t> vComp;
    const size_t iComponents = f_components(ex, vComp);
    // GARP: no strict step between members of one component.
    for (size_t t = 0; t < n; ++t) {
        for (size_t s = 0; s < n; ++s) {
            if (s != t && vComp[s] == vComp[t] && ex.f_cost(s, t) < ex.f_own(t)) {
                outcome.status = AfriatStatus::FailsGarp;
                return outcome;
            }
        }
    }
    // Members by component; Tarjan closes a component after those it reaches, so the last closed
    // are the top ones and the levels follow in descending component number.
    std::vector<std::vector<size_t>> vMembers(iComponents);
    for (size_t i = 0; i < n; ++i) {
        vMembers[vComp[i]].push_back(i);
    }
    std::vector<size_t> vLevel(iComponents, 0);
    size_t iLevels = 0;
    for (size_t c = iComponents; c-- > 0;) {
        iLevels = std::max(iLevels, vLevel[c] + 1);
        for (size_t t : vMembers[c]) {
            for (size_t s = 0; s < n; ++s) {
                if (vComp[s] != c && f_step(ex, t, s)) {
                    vLevel[vComp[s]] = std::max(vLevel[vComp[s]], vLevel[c] + 1);
                }
            }
        }
    }
    std::vector<std::vector<size_t>> vByLevel(iLevels);
    for (size_t i = 0; i < n; ++i) {
        vByLevel[vLevel[vComp[i]]].push_back(i);
    }
    std::vector<double> vU(n, 0.0), vLambda(n, 0.0);
    std::vector<char> vDone(n, 0); // the levels above the one being set
    std::vector<size_t> vAbove;
    for (size_t iLevel = 0; iLevel < iLevels; ++iLevel) {
        const std::vector<size_t>& vHere = vByLevel[iLevel];
        // U: one value per component, the levels above allow it.
        if (iLevel > 0) {
            std::vector<double> vCompU(iComponents, kInfinity);
            for (size_t s : vHere) {
                double& dU = vCompU[vComp[s]];
                for (size_t t : vAbove) {
                    dU = std::min(dU, f_afriat_bound(vU[t], vLambda[t], ex.f_cost(s, t) - ex.f_own(t)));
                }
            }
            for (size_t s : vHere) {
                vU[s] = vCompU[vComp[s]];
            }
        }
        // lambda: every U of this level and those above stays below the plane of t. Those are
        // outside t's component and not revealed worse than t, so each cost difference is above 0.
        for (size_t t : vHere) {
            double dLambda = 1.0 / ex.f_own(t);
            auto f_raise = [&](size_t s) {
                if (vComp[s] == vComp[t] || !(vU[s] > vU[t])) {
                    return;
                }
                const double d = ex.f_cost(s, t) - ex.f_own(t);
                dLambda = std::max(dLambda, (vU[s] - vU[t]) / d);
                while (f_afriat_bound(vU[t], dLambda, d) < vU[s] && std::isfinite(dLambda)) {
                    dLambda = std::nextafter(dLambda, kInfinity);
                }
            };
            for (size_t s : vAbove) {
                f_raise(s);
            }
            for (size_t s : vHere) {
                f_raise(s);
            }
            vLambda[t] = dLambda;
        }
        for (size_t t : vHere) {
            if (!std::isfinite(vU[t]) || !std::isfinite(vLambda[t])) {
                outcome.status = AfriatStatus::OutOfRange;
                return outcome;
            }
        }
        vAbove.insert(vAbove.end(), vHere.begin(), vHere.end());
    }
    outcome.numbers.vChoices.resize(n);
    for (size_t i = 0; i < n; ++i) {
        outcome.numbers.vChoices[i] = static_cast<int>(i);
    }
    outcome.numbers.vU = std::move(vU);
    outcome.numbers.vLambda = std::move(vLambda);
    outcome.numbers.vOwn = ex.vOwn;
    return outcome;
}

AfriatOutcome f_afriat_utility(const std::vector<Selection>& vSel, const AfriatRequest& request)
{
    return f_utility_of(f_expenditures(vSel), request,
                        [&](const AnalysisRequest& examine) { return Analyzer().f_examine(vSel, examine); });
}

AfriatOutcome f_afriat_utility(const GoodsChoices& goods, const AfriatRequest& request)
{
    return f_utility_of(f_expenditures(goods), request,
                        [&](const AnalysisRequest& examine) { return Analyzer().f_examine_goods(goods, examine); });
}

double f_utility_at(const AfriatNumbers& numbers, const std::vector<double>& vCostAt)
{
    double dU = kInfinity;
    for (size_t k = 0; k < numbers.vChoices.size(); ++k) {
        dU = std::min(dU, f_afriat_bound(numbers.vU[k], numbers.vLambda[k], vCostAt[k] - numbers.vOwn[k]));
    }
    return dU;
}

std::vector<double> f_bundle_costs(const std::vector<Selection>& vSel, const AfriatNumbers& numbers, double hold,
                                   double pass)
{
    std::vector<double> vCost;
    vCost.reserve(numbers.vChoices.size());
    for (int t : numbers.vChoices) {
        const Selection& budget = vSel[static_cast<size_t>(t)];
        // The relation's own cost, in the same order of operations (analyzer/Expenditures).
        vCost.push_back(pass / budget.maxPass + hold / budget.maxHold);
    }
    return vCost;
}

std::vector<double> f_bundle_costs(const GoodsChoices& goods, const AfriatNumbers& numbers, const double* pQuantities)
{
    std::vector<double> vCost;
    vCost.reserve(numbers.vChoices.size());
    for (int t : numbers.vChoices) {
        const double* pP = goods.f_prices(static_cast<size_t>(t));
        double d = 0.0;
        for (size_t k = 0; k < goods.iGoods; ++k) {
            d += pP[k] * pQuantities[k];
        }
        vCost.push_back(d);
    }
    return vCost;
}

} // namespace varnexa
