#include "analyzer/MoneyPump.h"

#include "analyzer/Analyzer.h"
#include "analyzer/GraphQuestions.h"
#include "analyzer/TargetClones.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace varnexa {

namespace {

// A weak relation inside a strongly connected part: edge i -> j with the gain p_j·x_j - p_j·x_i
// and the expenditure p_j·x_j.
struct PumpEdge
{
    int i;
    int j;
    double dGain;
    double dSpend;
};

constexpr double kSlack = 1e-12;

// A cycle of the edges whose weights vWeight[e] sum below zero, by Bellman-Ford from a virtual
// source joined to every node; a cycle of the predecessor edges is such a cycle. The cycle's
// edges in walking order, or nothing. The arrays are kept from search to search.
class NegativeCycleSearch
{
public:
    std::vector<double> vWeight; // per edge, set by the caller

    // The edges come grouped by their tail (each tail's edges one run, as both callers build them).
    std::vector<size_t> f_find(size_t n, const std::vector<PumpEdge>& vEdges)
    {
        vDist.assign(n, 0.0);
        vPred.assign(n, kNoNode);
        vMark.assign(n, 0);
        // A tail whose distance has not changed since its edges were last relaxed is passed over:
        // each of them gives the same sum as then, which did not beat the head's distance then and
        // cannot beat it now that the head's distance is no larger, so the rounds are the same.
        vChangedAt.assign(n, 0);
        vRelaxedAt.assign(n, 0);
        uint64_t iTick = 0;
        for (size_t iRound = 0; iRound <= n; ++iRound) {
            bool bChanged = false;
            for (size_t e = 0; e < vEdges.size();) {
                const auto i = static_cast<size_t>(vEdges[e].i);
                size_t iEnd = e + 1;
                while (iEnd < vEdges.size() && static_cast<size_t>(vEdges[iEnd].i) == i) {
                    ++iEnd;
                }
                if (vChangedAt[i] < vRelaxedAt[i]) {
                    e = iEnd;
                    continue;
                }
                vRelaxedAt[i] = ++iTick;
                for (; e < iEnd; ++e) {
                    const auto j = static_cast<size_t>(vEdges[e].j);
                    const double d = vDist[i] + vWeight[e]; // a self-loop may have lowered it
                    if (d < vDist[j] - kSlack) {
                        vDist[j] = d;
                        vPred[j] = e;
                        vChangedAt[j] = iTick;
                        bChanged = true;
                    }
                }
            }
            if (!bChanged) {
                return {};
            }
            std::fill(vMark.begin(), vMark.end(), 0);
            std::vector<size_t> vCycle = f_pred_cycle(n, vEdges);
            if (!vCycle.empty()) {
                return vCycle;
            }
        }
        return {};
    }

private:
    std::vector<double> vDist;
    std::vector<size_t> vPred;
    std::vector<size_t> vMark;
    std::vector<uint64_t> vChangedAt, vRelaxedAt; // ticks of a tail's last change and last relaxation

    std::vector<size_t> f_pred_cycle(size_t n, const std::vector<PumpEdge>& vEdges)
    {
        size_t iStamp = 1;
        for (size_t s = 0; s < n; ++s) {
            if (vMark[s] != 0) {
                continue;
            }
            const size_t iWalk = ++iStamp; // marks of this walk; 1 marks finished nodes
            size_t v = s;
            while (v != kNoNode && vMark[v] == 0) {
                vMark[v] = iWalk;
                v = vPred[v] == kNoNode ? kNoNode : static_cast<size_t>(vEdges[vPred[v]].i);
            }
            if (v != kNoNode && vMark[v] == iWalk) {
                std::vector<size_t> vCycle;
                size_t x = v;
                do {
                    vCycle.push_back(vPred[x]);
                    x = static_cast<size_t>(vEdges[vPred[x]].i);
                } while (x != v);
                std::reverse(vCycle.begin(), vCycle.end());
                return vCycle;
            }
            for (v = s; v != kNoNode && vMark[v] == iWalk;
                 v = vPred[v] == kNoNode ? kNoNode : static_cast<size_t>(vEdges[vPred[v]].i)) {
                vMark[v] = 1; // finished: on no cycle of this predecessor graph
            }
        }
        return {};
    }
};

double f_ratio(const std::vector<PumpEdge>& vEdges, const std::vector<size_t>& vCycle)
{
    double dGain = 0.0, dSpend = 0.0;
    for (size_t e : vCycle) {
        dGain += vEdges[e].dGain;
        dSpend += vEdges[e].dSpend;
    }
    return dGain / dSpend;
}

// The nodes of a cycle of edges in the published direction (each revealed preferred to the next):
// the edges' heads, walked backwards.
std::vector<int> f_published(const std::vector<PumpEdge>& vEdges, const std::vector<size_t>& vCycle)
{
    std::vector<int> v;
    for (auto it = vCycle.rbegin(); it != vCycle.rend(); ++it) {
        v.push_back(vEdges[*it].j);
    }
    return v;
}

// Dinkelbach's method from the cycle vStart: repeatedly a cycle whose ratio beats the last,
// until none does. bMax seeks the largest ratio, else the least.
void f_improve(size_t n, const std::vector<PumpEdge>& vEdges, bool bMax, std::vector<size_t>& vBest, double& dBest)
{
    NegativeCycleSearch search;
    search.vWeight.resize(vEdges.size());
    for (int iStep = 0; iStep < 10000; ++iStep) {
        const double dLambda = dBest;
        for (size_t e = 0; e < vEdges.size(); ++e) {
            const PumpEdge& edge = vEdges[e];
            search.vWeight[e] = bMax ? dLambda * edge.dSpend - edge.dGain : edge.dGain - dLambda * edge.dSpend;
        }
        std::vector<size_t> vCycle = search.f_find(n, vEdges);
        if (vCycle.empty()) {
            return;
        }
        const double d = f_ratio(vEdges, vCycle);
        if (bMax ? !(d > dBest) : !(d < dBest)) {
            return;
        }
        dBest = d;
        vBest = std::move(vCycle);
    }
}

// Whether the edges with zero gain (ties) hold a cycle, by Kahn's peeling.
bool f_ties_cycle(size_t n, const std::vector<PumpEdge>& vEdges)
{
    CompactDigraph ties;
    ties.f_build(n, [&](auto&& emit) {
        for (const PumpEdge& e : vEdges) {
            if (e.dGain == 0.0) {
                emit(static_cast<size_t>(e.i), static_cast<size_t>(e.j));
            }
        }
    });
    return ties.f_has_cycle();
}

// The least (bMax: the largest) index over simple violating cycles by enumeration: each cycle
// from its smallest node, within iSteps extensions. False when the steps ran out. For the least,
// a path is cut where no way back can beat the best cycle so far: its gain only grows, and its
// spend grows by at most the spends of the nodes it has not visited (each node's own
// expenditure, which the relation into it adds).
bool f_enumerate(size_t n, const std::vector<PumpEdge>& vEdges, uint64_t iSteps, bool bMax, std::vector<size_t>& vBest,
                 double& dBest)
{
    std::vector<std::vector<size_t>> vOut(n);
    std::vector<double> vOwn(n, 0.0);
    for (size_t e = 0; e < vEdges.size(); ++e) {
        vOut[static_cast<size_t>(vEdges[e].i)].push_back(e);
        vOwn[static_cast<size_t>(vEdges[e].j)] = vEdges[e].dSpend;
    }
    // vAbove[s]: the spends of the nodes above s, the only ones a cycle from s may visit.
    std::vector<double> vAbove(n + 1, 0.0);
    for (size_t v = n; v-- > 0;) {
        vAbove[v] = vAbove[v + 1] + vOwn[v];
    }
    std::vector<char> vOnPath(n, 0);
    std::vector<size_t> vPath;                     // edges
    std::vector<std::pair<size_t, size_t>> vStack; // (node, next out position)
    uint64_t iUsed = 0;
    for (size_t s = 0; s < n; ++s) {
        vStack.assign(1, {s, 0});
        vOnPath[s] = 1;
        double dGain = 0.0, dSpend = 0.0;
        double dLeft = vAbove[s + 1] + vOwn[s]; // what the path may still spend: the nodes above s, and s
        int iStrict = 0;
        while (!vStack.empty()) {
            if (++iUsed > iSteps) {
                return false;
            }
            auto& [v, k] = vStack.back();
            if (k == vOut[v].size()) {
                vOnPath[v] = 0;
                vStack.pop_back();
                if (!vPath.empty()) {
                    const PumpEdge& e = vEdges[vPath.back()];
                    dGain -= e.dGain;
                    dSpend -= e.dSpend;
                    dLeft += e.dSpend;
                    iStrict -= e.dGain > 0.0 ? 1 : 0;
                    vPath.pop_back();
                }
                continue;
            }
            const size_t e = vOut[v][k++];
            const auto u = static_cast<size_t>(vEdges[e].j);
            if (u == s) {
                const int iAll = iStrict + (vEdges[e].dGain > 0.0 ? 1 : 0);
                if (iAll > 0) {
                    const double d = (dGain + vEdges[e].dGain) / (dSpend + vEdges[e].dSpend);
                    if (vBest.empty() || (bMax ? d > dBest : d < dBest)) {
                        dBest = d;
                        vBest = vPath;
                        vBest.push_back(e);
                    }
                }
                continue;
            }
            if (u < s || vOnPath[u]) {
                continue;
            }
            // Every way back keeps at least this gain and spends at most what is left.
            if (!bMax && !vBest.empty()
                && (dGain + vEdges[e].dGain) / (dSpend + vEdges[e].dSpend + (dLeft - vEdges[e].dSpend)) >= dBest) {
                continue;
            }
            vOnPath[u] = 1;
            vPath.push_back(e);
            dGain += vEdges[e].dGain;
            dSpend += vEdges[e].dSpend;
            dLeft -= vEdges[e].dSpend;
            iStrict += vEdges[e].dGain > 0.0 ? 1 : 0;
            vStack.emplace_back(u, 0);
        }
    }
    return true;
}

// pOut[j] = 1 where bundle i (its costs pRow) is weakly below budget j's own expenditure pOwn[j].
VARNEXA_TARGET_CLONES("avx2") void f_weak_flags(const double* pRow, const double* pOwn, unsigned char* pOut, size_t n)
{
    for (size_t j = 0; j < n; ++j) {
        pOut[j] = static_cast<unsigned char>(pRow[j] <= pOwn[j]);
    }
}

// The strongly connected parts of a relation of at most 64 choices given as bit rows (bit j of
// row i: edge i -> j): each part is what one of its choices reaches and is reached from.
std::vector<int> f_word_parts(const std::vector<uint64_t>& vRows)
{
    const size_t n = vRows.size();
    std::vector<uint64_t> vCols;
    f_word_transpose(vRows.data(), n, vCols);
    std::vector<int> vPart(n, -1);
    int iParts = 0;
    for (size_t v = 0; v < n; ++v) {
        if (vPart[v] != -1) {
            continue;
        }
        const uint64_t iStart = uint64_t{1} << v;
        for (uint64_t bits = f_word_reach(vRows.data(), iStart) & f_word_reach(vCols.data(), iStart); bits;
             bits &= bits - 1) {
            vPart[static_cast<size_t>(std::countr_zero(bits))] = iParts;
        }
        ++iParts;
    }
    return vPart;
}

// Whether bundles i and j cost the same at every budget: identical bundles.
bool f_same_costs(size_t n, const double* pCost, size_t i, size_t j)
{
    return std::equal(pCost + i * n, pCost + i * n + n, pCost + j * n);
}

} // namespace

MoneyPump f_money_pump(size_t n, const double* pCost, uint64_t iSteps)
{
    MoneyPump result;
    auto f_cost = [&](size_t i, size_t j) { return pCost[i * n + j]; };
    std::vector<double> vOwn(n);
    for (size_t j = 0; j < n; ++j) {
        vOwn[j] = f_cost(j, j);
    }
    // The weak relation's lists and its strongly connected parts; up to 64 choices as bit rows
    // (no list to allocate), beyond that as lists gathered first without a branch per cell, so
    // each is allocated once.
    const bool bWords = n <= 64;
    std::vector<uint64_t> vBits(bWords ? n : 0, 0);
    std::vector<std::vector<int>> vAdj(bWords ? 0 : n);
    std::vector<int> vRow(bWords ? 0 : n);
    uint64_t iPositive = 0; // the choices of positive expenditure, up to 64 of them
    for (size_t j = 0; j < n && bWords; ++j) {
        iPositive |= static_cast<uint64_t>(vOwn[j] > 0.0) << j;
    }
    std::vector<unsigned char> vFlags(bWords ? n : 0);
    for (size_t i = 0; i < n; ++i) {
        if (!(vOwn[i] > 0.0)) {
            continue;
        }
        if (bWords) {
            f_weak_flags(pCost + i * n, vOwn.data(), vFlags.data(), n);
            uint64_t bits = 0;
            for (size_t j = 0; j < n; ++j) {
                bits |= static_cast<uint64_t>(vFlags[j]) << j;
            }
            vBits[i] = bits & iPositive & ~(uint64_t{1} << i);
            continue;
        }
        size_t k = 0;
        for (size_t j = 0; j < n; ++j) {
            vRow[k] = static_cast<int>(j);
            k += static_cast<size_t>((j != i) & (vOwn[j] > 0.0) & (f_cost(i, j) <= vOwn[j]));
        }
        vAdj[i].assign(vRow.begin(), vRow.begin() + static_cast<std::ptrdiff_t>(k));
    }
    const std::vector<int> vPart = bWords ? f_word_parts(vBits) : f_strong_parts(vAdj);
    std::vector<uint64_t> vPartBits(bWords ? n : 0, 0); // per part its members, up to 64 choices
    for (size_t v = 0; v < vPartBits.size(); ++v) {
        vPartBits[static_cast<size_t>(vPart[v])] |= uint64_t{1} << v;
    }
    // Calls fn(i, j) for every weak relation inside a part, rows ascending, each row's ascending.
    auto f_for_each_inside = [&](auto&& fn) {
        for (size_t i = 0; i < n; ++i) {
            if (bWords) {
                for (uint64_t bits = vBits[i] & vPartBits[static_cast<size_t>(vPart[i])]; bits; bits &= bits - 1) {
                    fn(i, static_cast<size_t>(std::countr_zero(bits)));
                }
                continue;
            }
            for (int j : vAdj[i]) {
                if (vPart[i] == vPart[static_cast<size_t>(j)]) {
                    fn(i, static_cast<size_t>(j));
                }
            }
        }
    };
    // Room for exactly the edges: a tangled user's edges are most of its memory, and growing by
    // doubling would take three times theirs at the last step.
    size_t iEdges = 0;
    f_for_each_inside([&](size_t, size_t) { ++iEdges; });
    std::vector<PumpEdge> vEdges;
    vEdges.reserve(iEdges);
    bool bStrict = false;
    f_for_each_inside([&](size_t i, size_t j) {
        const double dOwn = f_cost(j, j);
        const double dGain = dOwn - f_cost(i, j);
        vEdges.push_back({static_cast<int>(i), static_cast<int>(j), dGain, dOwn});
        bStrict = bStrict || dGain > 0.0;
    });
    if (!bStrict) {
        return result;
    }
    result.bViolated = true;
    // Started from the best and the least violating 2-cycle, found in one pass, when there is
    // one: fewer steps of the method. Otherwise from ratio 0, where the first cycle found has a
    // strict relation, so it is violating.
    std::vector<size_t> vMaxCycle, vPairMin;
    double dMax = 0.0, dPairMin = 0.0;
    {
        // Each edge's reverse: on bit rows where the tail's edges begin and the rank of its bit
        // among them (the edges run by tail, heads ascending), else an index over the cells.
        std::vector<size_t> vEdgeOf(bWords ? 0 : n * n, kNoNode), vFirstEdge(bWords ? n : 0, 0);
        std::vector<uint64_t> vInside(bWords ? n : 0, 0);
        size_t iAt = 0;
        for (size_t i = 0; i < vInside.size(); ++i) {
            vInside[i] = vBits[i] & vPartBits[static_cast<size_t>(vPart[i])];
            vFirstEdge[i] = iAt;
            iAt += static_cast<size_t>(std::popcount(vInside[i]));
        }
        for (size_t e = 0; e < vEdges.size() && !bWords; ++e) {
            vEdgeOf[static_cast<size_t>(vEdges[e].i) * n + static_cast<size_t>(vEdges[e].j)] = e;
        }
        auto f_reverse = [&](size_t e) {
            const auto i = static_cast<size_t>(vEdges[e].i), j = static_cast<size_t>(vEdges[e].j);
            if (!bWords) {
                return vEdgeOf[j * n + i];
            }
            return ((vInside[j] >> i) & 1U) == 0
                ? kNoNode
                : vFirstEdge[j] + static_cast<size_t>(std::popcount(vInside[j] & ((uint64_t{1} << i) - 1)));
        };
        for (size_t e = 0; e < vEdges.size(); ++e) {
            const size_t r = f_reverse(e);
            if (r == kNoNode || !(vEdges[e].dGain > 0.0 || vEdges[r].dGain > 0.0)) {
                continue;
            }
            // f_ratio of the pair {e, r}, summed in the same order.
            double dGain = 0.0, dSpend = 0.0;
            dGain += vEdges[e].dGain;
            dSpend += vEdges[e].dSpend;
            dGain += vEdges[r].dGain;
            dSpend += vEdges[r].dSpend;
            const double d = dGain / dSpend;
            if (vMaxCycle.empty() || d > dMax) {
                vMaxCycle = {e, r};
                dMax = d;
            }
            if (vPairMin.empty() || d < dPairMin) {
                vPairMin = {e, r};
                dPairMin = d;
            }
        }
    }
    f_improve(n, vEdges, true, vMaxCycle, dMax);
    if (vMaxCycle.empty()) {
        // Gains within the slack of the search: enumerated instead.
        f_enumerate(n, vEdges, iSteps, true, vMaxCycle, dMax);
        result.bViolated = !vMaxCycle.empty();
        if (!result.bViolated) {
            return result;
        }
    }
    result.dMax = dMax;
    result.vMaxCycle = f_published(vEdges, vMaxCycle);
    // The least index runs over the cycles without a step between identical bundles (the same
    // cost at every budget): such a step gains nothing, and leaving out its second bundle keeps
    // every other step's gain while spending less. Those steps are ties, and the only ties of many
    // data sets that close tie cycles, so without them the polynomial method is exact more often.
    // Neither bound's cycles need them (a 2-cycle of identical bundles gains nothing, and the
    // largest ratio only grows by the shortcut), so the starting cycles keep their edges.
    // The edges are compacted in place (a tangled user's edges are most of its memory), the
    // starting cycle's edges renumbered as they move.
    std::vector<size_t> vMinCycle = vPairMin.empty() ? vMaxCycle : vPairMin;
    std::vector<std::pair<size_t, size_t>> vStart; // (old edge, place in the cycle), ascending
    for (size_t k = 0; k < vMinCycle.size(); ++k) {
        vStart.emplace_back(vMinCycle[k], k);
        vMinCycle[k] = kNoNode;
    }
    std::sort(vStart.begin(), vStart.end());
    size_t iKept = 0;
    for (size_t e = 0, s = 0; e < vEdges.size(); ++e) {
        // Identical bundles are tied (bundle i costs at budget j what bundle j does), so only a
        // tie's rows need comparing.
        const bool bKeep = vEdges[e].dGain != 0.0
            || !f_same_costs(n, pCost, static_cast<size_t>(vEdges[e].i), static_cast<size_t>(vEdges[e].j));
        for (; s < vStart.size() && vStart[s].first == e; ++s) {
            vMinCycle[vStart[s].second] = bKeep ? iKept : kNoNode;
        }
        if (bKeep) {
            vEdges[iKept++] = vEdges[e];
        }
    }
    vEdges.resize(iKept);
    const std::vector<PumpEdge>& vMinEdges = vEdges;
    double dMin = vPairMin.empty() ? dMax : dPairMin;
    if (std::find(vMinCycle.begin(), vMinCycle.end(), kNoNode) != vMinCycle.end()) {
        vMinCycle.clear(); // not met: such a cycle gains nothing; kept for safety
    }
    if (!vMinCycle.empty() && !f_ties_cycle(n, vMinEdges)) {
        f_improve(n, vMinEdges, false, vMinCycle, dMin);
    } else {
        result.bMinProven = f_enumerate(n, vMinEdges, iSteps, false, vMinCycle, dMin);
    }
    result.dMin = dMin;
    result.vMinCycle = f_published(vMinEdges, vMinCycle);
    return result;
}

double f_largest_cycle_ratio(size_t n, const double* pCost, const double* pOwn)
{
    std::vector<PumpEdge> vEdges;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            const double dGain = pOwn[j] - pCost[i * n + j];
            if (pOwn[i] > 0.0 && pOwn[j] > 0.0 && (i != j || dGain != 0.0)) {
                vEdges.push_back({static_cast<int>(i), static_cast<int>(j), dGain, pOwn[j]});
            }
        }
    }
    std::vector<size_t> vBest;
    double dBest = 0.0;
    f_improve(n, vEdges, true, vBest, dBest);
    return dBest;
}

MoneyPump f_money_pump(const Analyzer& analyzer, uint64_t iSteps)
{
    const RelationGraph& graph = analyzer.f_graph();
    const size_t n = graph.f_nodes();
    std::vector<double> vCost(n * n);
    for (size_t i = 0; i < n; ++i) {
        graph.f_cost_row(i, vCost.data() + i * n);
    }
    return f_money_pump(n, vCost.data(), iSteps);
}

uint64_t f_largest_cycle_ratio_peak_bytes(size_t n)
{
    const auto m = static_cast<uint64_t>(n);
    const uint64_t iCells = m * m;
    // An edge per cell (the list at most twice its size while it grows), a weight per edge, and
    // per choice the search's arrays.
    return 2 * sizeof(PumpEdge) * iCells + 8 * iCells + 64 * m + 4096;
}

uint64_t f_money_pump_peak_bytes(size_t n)
{
    const auto m = static_cast<uint64_t>(n);
    const uint64_t iCells = m * m;
    // The copied costs; the weak relation's lists (ints, each list at most twice its size); the
    // edges; then either the pair index over every cell or the enumeration's lists of edge
    // numbers (at most twice their size). Per choice the lists' headers and the searches' arrays.
    const uint64_t iEdges = sizeof(PumpEdge) * iCells;
    return 8 * iCells + 2 * sizeof(int) * iCells + iEdges + std::max<uint64_t>(8 * iCells, 2 * sizeof(size_t) * iCells)
        + 256 * m + 4096;
}

} // namespace varnexa
