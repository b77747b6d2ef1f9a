#include "recover/RecoveryModel.h"

#include "core/UnitRun.h"
#include "core/UsableCores.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <set>

namespace varnexa {

namespace {

// A choice must lie this many units of hold below a line to count as below it, so that rounding
// in the line through two choices does not make one of them a seed.
constexpr double SEED_MARGIN = 0.0001;
// f_find_nearest_sel takes the nearest choice only within this many units of the point.
constexpr double NEAREST_REACH = 10.0;
// Below this many relation cells in all (pieces times (n + 1) squared) a set is rated serially:
// starting threads would cost more than the analyses themselves.
constexpr double SERIAL_CELLS = 250000.0;

bool f_inside_square(double x, double y)
{
    return x >= PLOT_MIN && y >= PLOT_MIN && x <= PLOT_MAX && y <= PLOT_MAX;
}

// Ascending, with values that are not numbers after every number, so that sorting stays defined
// for any data.
bool f_value_less(double a, double b)
{
    if (std::isnan(b)) {
        return !std::isnan(a);
    }
    return a < b;
}

struct Line
{
    double s = 0.0; // y = s * x + c
    double c = 0.0;
};

int f_truncate_to_int(double d)
{
    if (std::isnan(d)) {
        return INT_MIN;
    }
    if (d <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    if (d >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(d);
}

} // namespace

RecoveryModel::RecoveryModel(const std::vector<Selection>& vSel, AnalyzerMode iAnalyzerMode, double dConfidenceValue)
    : vSelections(vSel)
    , iMode(iAnalyzerMode)
    , dConfidence(dConfidenceValue)
{
}

bool RecoveryModel::f_recover_at(double x, double y)
{
    if (!f_inside_square(x, y) || !f_refusal().empty()) {
        return false;
    }
    testPoint = {x, y};
    vRegions.clear();
    vRegions.push_back({{{x, y}, {x, PLOT_MAX}, {PLOT_MAX, PLOT_MAX}, {PLOT_MAX, y}}, RegionKind::Preferred});
    vRegions.push_back({{{x, y}, {x, 0.0}, {0.0, 0.0}, {0.0, y}}, RegionKind::Worse});

    // The test bundle joins the choices with limits of -1: no bundle of non-negative amounts is
    // affordable at its budget, so it is related only as a row, to the budgets it was affordable at.
    std::vector<Selection> vAug;
    vAug.reserve(vSelections.size() + 1);
    vAug.assign(vSelections.begin(), vSelections.end());
    vAug.push_back({y, x, -1.0, -1.0});
    const int n = static_cast<int>(vSelections.size());
    const auto pass = [&vAug](int i) { return vAug[static_cast<size_t>(i)].pass; };
    const auto hold = [&vAug](int i) { return vAug[static_cast<size_t>(i)].hold; };

    Analyzer analyzer;
    analyzer.f_prepare(vAug, iMode, dConfidence);
    std::vector<int> vP = analyzer.f_get_reachables_to_sel(n); // revealed preferred to the test bundle

    Line L1, L2;
    if (!vP.empty()) {
        // Preferred frontier: the lower-left convex chain from the leftmost point, each step to
        // the later point with the most negative slope (the first of equal slopes).
        vP.push_back(n);
        std::stable_sort(vP.begin(), vP.end(), [&](int a, int b) { return f_value_less(pass(a), pass(b)); });
        std::vector<ValuePoint>& vFront = vRegions[0].points;
        vFront = {{PLOT_MAX, PLOT_MAX}, {pass(vP[0]), PLOT_MAX}};
        size_t i = 0;
        for (;;) {
            vFront.emplace_back(pass(vP[i]), hold(vP[i]));
            double dBest = 0.0;
            size_t iNext = i;
            for (size_t j = i + 1; j < vP.size(); ++j) {
                const double s = (hold(vP[j]) - hold(vP[i])) / (pass(vP[j]) - pass(vP[i]));
                if (s < dBest) {
                    dBest = s;
                    iNext = j;
                }
            }
            if (iNext == i) {
                break;
            }
            i = iNext;
        }
        vFront.emplace_back(PLOT_MAX, vFront.back().second);

        // The flattest line through the test bundle and a preferred choice above-left of it (L1)
        // and the steepest through one below-right of it (L2) bound the test bundle's Worse area.
        double qx = x, ry = y;
        for (int k : vP) {
            if (pass(k) == x || hold(k) == y) {
                continue;
            }
            const double s = (y - hold(k)) / (x - pass(k));
            const double c = y - s * x;
            if (!(s < 0.0 && c > 0.0)) {
                continue;
            }
            if (pass(k) < x) {
                const double xi = -c / s;
                if (xi > qx) {
                    qx = xi;
                    L1 = {s, c};
                }
            } else if (c > ry) {
                ry = c;
                L2 = {s, c};
            }
        }
        vRegions[1].points = {{x, y}, {qx, 0.0}, {0.0, 0.0}, {0.0, ry}};
    }

    // Revealed worse: the choices the test bundle dominates or that lie clearly below both lines,
    // and everything revealed worse than those. A seed already collected needs no query of its
    // own: whatever is revealed worse than it is already collected with it.
    analyzer.f_transpose();
    std::set<int> setW;
    for (int i = 0; i < n; ++i) {
        const double h = hold(i), p = pass(i);
        const bool bDominated = h < y && p < x;
        const bool bBelow = h < L1.s * p + L1.c - SEED_MARGIN && h < L2.s * p + L2.c - SEED_MARGIN;
        if (!bDominated && !bBelow) {
            continue;
        }
        if (!setW.insert(i).second) {
            continue;
        }
        for (int k : analyzer.f_get_reachables_to_sel(i)) {
            if (k != n) {
                setW.insert(k);
            }
        }
    }
    for (int i : setW) {
        const Selection& s = vSelections[static_cast<size_t>(i)];
        vRegions.push_back({{{0.0, 0.0}, {0.0, s.maxHold}, {s.maxPass, 0.0}}, RegionKind::Worse});
    }
    return true;
}

void RecoveryModel::f_clear_recovery()
{
    testPoint = {-1.0, -1.0};
    vRegions.clear();
}

ValuePoint RecoveryModel::f_get_test_point() const
{
    return testPoint;
}

const std::vector<Region>& RecoveryModel::f_get_regions() const
{
    return vRegions;
}

int RecoveryModel::f_find_nearest_sel(double x, double y) const
{
    if (!f_inside_square(x, y)) {
        return -1;
    }
    int iBest = -1;
    double dBest = INFINITY;
    for (size_t i = 0; i < vSelections.size(); ++i) {
        const double dp = vSelections[i].pass - x, dh = vSelections[i].hold - y;
        const double d = dp * dp + dh * dh;
        if (d < dBest) {
            dBest = d;
            iBest = static_cast<int>(i);
        }
    }
    return dBest > NEAREST_REACH * NEAREST_REACH ? -1 : iBest; // dBest is a squared distance
}

void RecoveryModel::f_compute_baseline()
{
    if (!f_refusal().empty()) {
        return;
    }
    Analyzer analyzer;
    baselineViolations = analyzer.f_examine(vSelections, {iMode, dConfidence, Measures{}}).measures.iViolations;
}

int RecoveryModel::f_get_baseline_violations() const
{
    return baselineViolations;
}

void RecoveryModel::f_add_set(double dMaxHold, double dMaxPass)
{
    const double a = dMaxHold, b = dMaxPass;
    if (a == 0.0 || b == 0.0 || !f_refusal().empty()) {
        return;
    }
    HypotheticalSet set{a, b, {}};
    std::vector<LinePoint>& vV = set.vertices;
    vV.reserve(vSelections.size() + 2);
    vV.push_back({0.0, a, false});
    for (const Selection& sel : vSelections) {
        const double h = sel.maxHold, p = sel.maxPass;
        const double r = h / p;
        const double m = r - a / b;
        if (m == 0.0) {
            continue; // parallel
        }
        const double xi = (h - a) / m;
        const double yi = h - r * xi;
        if (xi > PLOT_MIN && xi < PLOT_MAX && yi > PLOT_MIN && yi < PLOT_MAX) {
            vV.push_back({xi, yi, false});
        }
    }
    vV.push_back({b, 0.0, false});
    std::stable_sort(vV.begin(), vV.end(),
                     [](const LinePoint& l, const LinePoint& r) { return f_value_less(l.x, r.x); });

    // Each piece is rated by its midpoint as an extra choice. Only the violation count is read,
    // which neither E nor the E+V indices change, so neither is computed.
    const size_t iPieces = vV.size() - 1;
    std::vector<char> vConsistent(iPieces, 0);
    const auto fnRate = [&](UnitCursor& cursor) {
        Analyzer analyzer;
        std::vector<Selection> vCand;
        vCand.reserve(vSelections.size() + 1);
        for (size_t k = 0; cursor.f_next(k);) {
            const double v = (vV[k].x + vV[k + 1].x) * 0.5;
            vCand.assign(vSelections.begin(), vSelections.end());
            vCand.push_back({a - a * (v / b), v, a, b});
            const int iViolations = analyzer.f_examine(vCand, {iMode, dConfidence, Measures{}}).measures.iViolations;
            vConsistent[k] = iViolations <= baselineViolations ? 1 : 0;
        }
    };

    size_t iThreads = iThreadCount;
    if (iThreads == 0) {
        const double dN = static_cast<double>(vSelections.size() + 1);
        iThreads = static_cast<double>(iPieces) * dN * dN < SERIAL_CELLS ? 1 : f_usable_cores();
    }
    // Each thread has an analysis of its own: together they stay within the budget.
    const uint64_t iPerThread = std::max<uint64_t>(f_user_peak_bytes(vSelections.size() + 1, iMode, false), 1);
    iThreads = std::min<uint64_t>(iThreads, std::max<uint64_t>(memoryBudget.iBytes / iPerThread, 1));
    iThreads = std::clamp<size_t>(iThreads, 1, iPieces);
    f_run_units(iPieces, static_cast<unsigned>(iThreads), {}, fnRate);
    for (size_t k = 0; k < iPieces; ++k) {
        vV[k].consistent = vConsistent[k] != 0;
    }
    vSets.push_back(std::move(set));
}

void RecoveryModel::f_delete_set(double dMaxHold, double dMaxPass)
{
    for (size_t i = 0; i < vSets.size(); ++i) {
        if (vSets[i].maxHold == dMaxHold && vSets[i].maxPass == dMaxPass) {
            f_delete_set_at(i);
            return;
        }
    }
}

bool RecoveryModel::f_delete_set_at(size_t iPos)
{
    if (iPos >= vSets.size()) {
        return false;
    }
    if (iPos + 1 != vSets.size()) {
        vSets[iPos] = std::move(vSets.back());
    }
    vSets.pop_back();
    return true;
}

size_t RecoveryModel::f_delete_sets_at(std::vector<size_t> vPositions)
{
    std::sort(vPositions.begin(), vPositions.end());
    vPositions.erase(std::unique(vPositions.begin(), vPositions.end()), vPositions.end());
    // vAt[i]: the position, in the list as it was, of the set now at i. Each deletion moves the
    // last set into the gap, and vAt with it.
    std::vector<size_t> vAt(vSets.size());
    std::iota(vAt.begin(), vAt.end(), size_t{0});
    size_t iDeleted = 0;
    for (const size_t iPos : vPositions) {
        const auto it = std::find(vAt.begin(), vAt.end(), iPos);
        if (it == vAt.end()) {
            break; // ascending: every later position is past the end as well
        }
        const auto iNow = static_cast<size_t>(it - vAt.begin());
        f_delete_set_at(iNow);
        vAt[iNow] = vAt.back();
        vAt.pop_back();
        ++iDeleted;
    }
    return iDeleted;
}

void RecoveryModel::f_delete_all_sets()
{
    vSets.clear();
}

std::vector<std::pair<double, double>> RecoveryModel::f_get_set_limits() const
{
    std::vector<std::pair<double, double>> vLimits;
    vLimits.reserve(vSets.size());
    for (const HypotheticalSet& set : vSets) {
        vLimits.emplace_back(set.maxHold, set.maxPass);
    }
    return vLimits;
}

const std::vector<HypotheticalSet>& RecoveryModel::f_get_sets() const
{
    return vSets;
}

const std::vector<Selection>& RecoveryModel::f_get_selections() const
{
    return vSelections;
}

AnalyzerMode RecoveryModel::f_get_mode() const
{
    return iMode;
}

double RecoveryModel::f_get_confidence() const
{
    return dConfidence;
}

void RecoveryModel::f_set_thread_count(unsigned iThreads)
{
    iThreadCount = iThreads;
}

void RecoveryModel::f_set_memory_budget(const MemoryBudget& budget)
{
    memoryBudget = budget;
}

std::string RecoveryModel::f_refusal() const
{
    return f_recovery_refusal(vSelections.size(), iMode, memoryBudget);
}

std::string f_recovery_refusal(size_t n, AnalyzerMode iMode, const MemoryBudget& budget)
{
    // The baseline examines n choices with E; every other analysis n + 1 without it, which the
    // estimate with E bounds as well.
    const uint64_t iNeed = f_user_peak_bytes(n + 1, iMode, false);
    return budget.f_fits(iNeed) ? std::string() : budget.f_refusal_text(n, iNeed);
}

int f_value_to_column(int iLeft, double x, double dOffset, double dScale)
{
    return f_truncate_to_int(static_cast<double>(iLeft) + dScale * x + dOffset);
}

int f_value_to_row(int iBottom, double y, double dOffset, double dScale)
{
    return f_truncate_to_int(static_cast<double>(iBottom) - dScale * y + dOffset);
}

// Multiplied by the reciprocal: at 5 pixels per unit that is the exact 0.2 the template's plot uses.
double f_column_to_value(int iLeft, int iColumn, double dScale)
{
    return (static_cast<double>(iColumn) - static_cast<double>(iLeft)) * (1.0 / dScale);
}

double f_row_to_value(int iBottom, int iRow, double dScale)
{
    return (static_cast<double>(iBottom) - static_cast<double>(iRow)) * (1.0 / dScale);
}

} // namespace varnexa
