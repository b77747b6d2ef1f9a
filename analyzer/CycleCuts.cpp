#include "analyzer/CycleCuts.h"

#include "analyzer/GraphQuestions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

namespace varnexa {

namespace {

constexpr double kUncut = 2.0; // a level above every ratio: the group keeps its edges
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr size_t kNone = static_cast<size_t>(-1);

double f_group_cost(const CutProblem& problem, double dLevel)
{
    if (dLevel >= kUncut) {
        return 0.0;
    }
    return problem.bCount ? 1.0 : std::pow(std::max(0.0, 1.0 - dLevel), problem.dDegree);
}

std::vector<std::vector<int>> f_parts(const CutProblem& problem);

// The edges of the problem among the nodes of one strongly connected part, searched on their own.
class PartSearch
{
public:
    PartSearch(const CutProblem& problemIn, std::vector<size_t> vEdgeIds, size_t iPartNodes, std::vector<int> vLocal,
               std::vector<double>& vLevelIo, uint64_t iNodeLimit, uint64_t& iNodesUsed, bool& bBudgetSpent,
               const std::stop_token& stopToken, const std::vector<double>* pFloors = nullptr)
        : problem(problemIn)
        , vIds(std::move(vEdgeIds))
        , m(iPartNodes)
        , vLocalOf(std::move(vLocal))
        , vLevel(vLevelIo)
        , iLimit(iNodeLimit)
        , iUsed(iNodesUsed)
        , bSpent(bBudgetSpent)
        , stop(stopToken)
        , iWeight(std::max<uint64_t>(1, iPartNodes * ((iPartNodes + 63) / 64) / 64))
    {
        vOut.resize(m);
        for (size_t k = 0; k < vIds.size(); ++k) {
            vOut[static_cast<size_t>(vLocalOf[static_cast<size_t>(problem.vEdges[vIds[k]].u)])].push_back(k);
        }
        // Each edge's reverse, for the bound's pairs.
        vAt.assign(m * m, kNone);
        for (size_t k = 0; k < vIds.size(); ++k) {
            vAt[f_node(f_edge(k).u) * m + f_node(f_edge(k).v)] = k;
        }
        vReverse.resize(vIds.size());
        for (size_t k = 0; k < vIds.size(); ++k) {
            vReverse[k] = vAt[f_node(f_edge(k).v) * m + f_node(f_edge(k).u)];
        }
        if (pFloors) {
            vFloor = *pFloors;
        } else {
            vFloor.assign(problem.iGroups, -kInf);
        }
        vUsed.assign(problem.iGroups, 0);
        bPerEdge = problem.iGroups == problem.vEdges.size();
        vResidual.resize(vIds.size());
        vResidualAt.assign(vIds.size(), 0);
        if (m <= 64) {
            vByGroup.resize(vIds.size());
            for (size_t k = 0; k < vIds.size(); ++k) {
                vByGroup[k] = k;
            }
            std::stable_sort(vByGroup.begin(), vByGroup.end(),
                             [&](size_t a, size_t b) { return f_edge(a).iGroup < f_edge(b).iGroup; });
        }
    }

    // True when the least cuts were proven (vLevel then holds them), false when the budget ran
    // out (then only dRootLower and the cuts of dBest hold).
    bool f_run()
    {
        dCost = 0.0;
        f_rebuild_bits();
        dRootLower = f_packed_bound();
        // A first solution: cut the cheapest edge of each cycle found until none is left.
        std::vector<double> vStart = vLevel;
        dBest = f_greedy();
        vBest = vLevel;
        vLevel = vStart;
        f_rebuild_bits();
        dCost = 0.0;
        const bool bDone = f_search(0);
        vLevel = vBest;
        return bDone;
    }

    double dRootLower = 0.0;
    double dBest = kInf;

private:
    const CutEdge& f_edge(size_t k) const { return problem.vEdges[vIds[k]]; }
    bool f_kept(size_t k) const
    {
        const CutEdge& e = f_edge(k);
        return e.r < vLevel[static_cast<size_t>(e.iGroup)] && !vUsed[static_cast<size_t>(e.iGroup)];
    }
    size_t f_node(int u) const { return static_cast<size_t>(vLocalOf[static_cast<size_t>(u)]); }

    // The kept edges as bit rows (a part of at most 64 nodes), kept up to date as levels and the
    // bound's marks change, so the word-wide search need not gather them at every call. One edge
    // per ordered pair of nodes, so an edge's bit is its own.
    void f_set_bits(size_t k)
    {
        const size_t a = f_node(f_edge(k).u), b = f_node(f_edge(k).v);
        if (f_kept(k)) {
            vAdj[a] |= uint64_t{1} << b;
            if (f_edge(k).bStrict) {
                vStrictIn[b] |= uint64_t{1} << a;
            }
        } else {
            vAdj[a] &= ~(uint64_t{1} << b);
            if (f_edge(k).bStrict) {
                vStrictIn[b] &= ~(uint64_t{1} << a);
            }
        }
    }
    void f_rebuild_bits()
    {
        if (m > 64) {
            return;
        }
        vAdj.assign(m, 0);
        vStrictIn.assign(m, 0);
        for (size_t k = 0; k < vIds.size(); ++k) {
            f_set_bits(k);
        }
    }
    // After group g's level or mark changed.
    void f_refresh_group(size_t g)
    {
        if (m > 64) {
            return;
        }
        const auto it = std::lower_bound(vByGroup.begin(), vByGroup.end(), g, [&](size_t k, size_t gWanted) {
            return static_cast<size_t>(f_edge(k).iGroup) < gWanted;
        });
        for (auto at = it; at != vByGroup.end() && static_cast<size_t>(f_edge(*at).iGroup) == g; ++at) {
            f_set_bits(*at);
        }
    }

    // What cutting edge k adds; infinite when a kept edge of its group forbids it.
    double f_extra(size_t k) const
    {
        const CutEdge& e = f_edge(k);
        const auto g = static_cast<size_t>(e.iGroup);
        if (!(e.r > vFloor[g])) {
            return kInf;
        }
        return f_group_cost(problem, e.r) - f_group_cost(problem, vLevel[g]);
    }

    // A violating cycle of the kept edges, as local edge ids; bShortest seeks the shortest (for
    // branching), otherwise any (for the bound). Empty when none is left.
    std::vector<size_t> f_cycle(bool bShortest)
    {
        if (m <= 64) {
            return f_cycle_in_word(bShortest);
        }
        std::vector<size_t> vCycle;
        size_t iBestLength = std::numeric_limits<size_t>::max();
        std::vector<size_t> vPredEdge(m), vQueue;
        std::vector<int> vDist(m);
        // From each node v, breadth first: a strict kept edge u -> v back closes a cycle through
        // that edge of length dist(v, u) + 1.
        for (size_t v = 0; v < m; ++v) {
            std::fill(vDist.begin(), vDist.end(), -1);
            vDist[v] = 0;
            vQueue.assign(1, v);
            for (size_t q = 0; q < vQueue.size(); ++q) {
                const size_t a = vQueue[q];
                if (static_cast<size_t>(vDist[a]) + 1 >= iBestLength) {
                    break;
                }
                for (size_t k : vOut[a]) {
                    if (!f_kept(k)) {
                        continue;
                    }
                    const size_t b = f_node(f_edge(k).v);
                    if (b == v && f_closes(k, v, vPredEdge)) {
                        const size_t iLength = static_cast<size_t>(vDist[a]) + 1;
                        if (iLength < iBestLength) {
                            iBestLength = iLength;
                            vCycle.clear();
                            for (size_t x = a; x != v; x = f_node(f_edge(vPredEdge[x]).u)) {
                                vCycle.push_back(vPredEdge[x]);
                            }
                            std::reverse(vCycle.begin(), vCycle.end());
                            vCycle.push_back(k);
                            if (!bShortest) {
                                return vCycle;
                            }
                        }
                        continue;
                    }
                    if (vDist[b] == -1) {
                        vDist[b] = vDist[a] + 1;
                        vPredEdge[b] = k;
                        vQueue.push_back(b);
                    }
                }
            }
        }
        return vCycle;
    }

    // The same on a part of at most 64 nodes, breadth first on bit masks: from each node v, the
    // levels of the kept edges until one holds the tail of a strict kept edge into v.
    std::vector<size_t> f_cycle_in_word(bool bShortest)
    {
        size_t iBestLength = std::numeric_limits<size_t>::max(), vBestStart = 0;
        std::vector<uint64_t> vBestLevels;
        for (size_t v = 0; v < m; ++v) {
            if (vStrictIn[v] == 0) {
                continue;
            }
            vLevels.assign(1, uint64_t{1} << v);
            uint64_t iSeen = vLevels[0];
            for (size_t d = 0; d + 1 < iBestLength; ++d) {
                if (vLevels[d] & vStrictIn[v]) {
                    iBestLength = d + 1;
                    vBestStart = v;
                    vBestLevels = vLevels;
                    break;
                }
                uint64_t iNext = 0;
                for (uint64_t bits = vLevels[d]; bits; bits &= bits - 1) {
                    iNext |= vAdj[static_cast<size_t>(std::countr_zero(bits))];
                }
                iNext &= ~iSeen;
                if (iNext == 0) {
                    break;
                }
                iSeen |= iNext;
                vLevels.push_back(iNext);
            }
            if (!bShortest && !vBestLevels.empty()) {
                break;
            }
        }
        std::vector<size_t> vCycle;
        if (vBestLevels.empty()) {
            return vCycle;
        }
        // Back from the strict edge into the start, one level at a time.
        const size_t v = vBestStart;
        size_t a = static_cast<size_t>(std::countr_zero(vBestLevels[iBestLength - 1] & vStrictIn[v]));
        vCycle.push_back(vAt[a * m + v]);
        for (size_t d = iBestLength - 1; d-- > 0;) {
            uint64_t iFrom = 0;
            for (uint64_t bits = vBestLevels[d]; bits; bits &= bits - 1) {
                const auto p = static_cast<size_t>(std::countr_zero(bits));
                if ((vAdj[p] >> a) & 1U) {
                    iFrom = p;
                    break;
                }
            }
            vCycle.push_back(vAt[iFrom * m + a]);
            a = iFrom;
        }
        std::reverse(vCycle.begin(), vCycle.end());
        return vCycle;
    }

    // Whether the walk v -> ... -> a (predecessors) closed by edge k holds a strict edge.
    bool f_closes(size_t k, size_t v, const std::vector<size_t>& vPredEdge) const
    {
        if (f_edge(k).bStrict) {
            return true;
        }
        for (size_t x = f_node(f_edge(k).u); x != v; x = f_node(f_edge(vPredEdge[x]).u)) {
            if (f_edge(vPredEdge[x]).bStrict) {
                return true;
            }
        }
        return false;
    }

    // A lower bound on what the kept cycles still cost: cycles whose edges share no group each
    // need one cut of their own, the least of theirs; infinite when a cycle cannot be cut.
    double f_packed_bound()
    {
        double dBound = 0.0;
        std::vector<size_t> vMarked;
        auto f_mark = [&](size_t k) {
            const auto g = static_cast<size_t>(f_edge(k).iGroup);
            if (!vUsed[g]) {
                vUsed[g] = 1;
                vMarked.push_back(g);
                f_refresh_group(g);
            }
        };
        // With one edge per group a cycle takes only its least cut's worth from each of its edges
        // (a packing of the cycles' weights, as the linear program's dual), and an edge whose worth
        // is used up leaves; a group of several edges is taken whole.
        // Each edge's worth starts as f_extra, taken when a cycle first meets it (the levels and
        // floors stay as they are meanwhile).
        ++iBoundStamp;
        auto f_residual = [&](size_t k) -> double& {
            if (vResidualAt[k] != iBoundStamp) {
                vResidualAt[k] = iBoundStamp;
                vResidual[k] = f_extra(k);
            }
            return vResidual[k];
        };
        auto f_take = [&](const size_t* pEdges, size_t iCount) {
            double dLeast = kInf;
            for (size_t i = 0; i < iCount; ++i) {
                dLeast = std::min(dLeast, bPerEdge ? f_residual(pEdges[i]) : f_extra(pEdges[i]));
            }
            dBound += dLeast;
            for (size_t i = 0; i < iCount; ++i) {
                if (!bPerEdge || (f_residual(pEdges[i]) -= dLeast) <= 0.0) {
                    f_mark(pEdges[i]);
                }
            }
        };
        // The violating pairs first, the shortest cycles and most of a tangled user's.
        for (size_t k = 0; k < vIds.size() && dBound < kInf; ++k) {
            const size_t r = vReverse[k];
            if (r != kNone && k < r && f_kept(k) && f_kept(r) && (f_edge(k).bStrict || f_edge(r).bStrict)
                && f_edge(k).iGroup != f_edge(r).iGroup) {
                const size_t vPair[2] = {k, r};
                f_take(vPair, 2);
            }
        }
        while (dBound < kInf) {
            const std::vector<size_t> vCycle = f_cycle(false);
            if (vCycle.empty()) {
                break;
            }
            f_take(vCycle.data(), vCycle.size());
        }
        for (size_t g : vMarked) {
            vUsed[g] = 0;
            f_refresh_group(g);
        }
        return dBound;
    }

    double f_greedy()
    {
        double dTotal = 0.0;
        for (;;) {
            const std::vector<size_t> vCycle = f_cycle(true);
            if (vCycle.empty()) {
                return dTotal;
            }
            size_t kBest = vCycle.front();
            for (size_t k : vCycle) {
                if (f_extra(k) < f_extra(kBest)) {
                    kBest = k;
                }
            }
            dTotal += f_extra(kBest);
            vLevel[static_cast<size_t>(f_edge(kBest).iGroup)] = f_edge(kBest).r;
            f_refresh_group(static_cast<size_t>(f_edge(kBest).iGroup));
        }
    }

    // Branches on a shortest violating cycle: cut its k-th edge and keep those before it.
    bool f_search(int iDepth)
    {
        iUsed += iWeight;
        if (iDepth > 0 && (bSpent || iUsed > iLimit || ((++iCalls & 255) == 0 && stop.stop_requested()))) {
            bSpent = true;
            return false;
        }
        const std::vector<size_t> vCycle = f_cycle(true);
        if (vCycle.empty()) {
            if (dCost < dBest) {
                dBest = dCost;
                vBest = vLevel;
            }
            return true;
        }
        if (dCost + f_packed_bound() >= dBest) {
            return true;
        }
        // Cuts may have split the part: its pieces are searched one by one, not as a product.
        if (const std::optional<bool> split = f_may_split(vCycle) ? f_split() : std::nullopt) {
            return *split;
        }
        std::vector<std::pair<double, size_t>> vOrder;
        for (size_t k : vCycle) {
            vOrder.emplace_back(f_extra(k), k);
        }
        std::sort(vOrder.begin(), vOrder.end());
        std::vector<std::pair<size_t, double>> vFloorsSet;
        bool bDone = true;
        for (const auto& [dExtra, k] : vOrder) {
            const auto g = static_cast<size_t>(f_edge(k).iGroup);
            const double dNow = f_extra(k); // a sibling's kept edge may forbid it now
            if (dNow < kInf && dCost + dNow < dBest) {
                const double dOld = vLevel[g];
                vLevel[g] = f_edge(k).r;
                f_refresh_group(g);
                dCost += dNow;
                bDone = f_search(iDepth + 1);
                dCost -= dNow;
                vLevel[g] = dOld;
                f_refresh_group(g);
                if (!bDone) {
                    break;
                }
            }
            vFloorsSet.emplace_back(g, vFloor[g]);
            vFloor[g] = std::max(vFloor[g], f_edge(k).r);
        }
        for (auto it = vFloorsSet.rbegin(); it != vFloorsSet.rend(); ++it) {
            vFloor[it->first] = it->second;
        }
        return bDone;
    }

    // Whether f_split may find two pieces with strict edges: on a word-wide part, only when a kept
    // strict edge has both ends outside the piece of the cycle found (the pieces with strict edges
    // are then that one and, perhaps, others). Larger parts always ask f_split.
    bool f_may_split(const std::vector<size_t>& vCycle)
    {
        if (m > 64) {
            return true;
        }
        const uint64_t iStart = uint64_t{1} << f_node(f_edge(vCycle.front()).u);
        const uint64_t iAhead = f_word_reach(vAdj.data(), iStart);
        f_word_transpose(vAdj.data(), m, vCols);
        const uint64_t iBehind = f_word_reach(vCols.data(), iStart);
        const uint64_t iPiece = iAhead & iBehind;
        for (size_t b = 0; b < m; ++b) {
            if (!((iPiece >> b) & 1U) && (vStrictIn[b] & ~iPiece) != 0) {
                return true;
            }
        }
        return false;
    }

    // When the kept edges fall into two or more strongly connected pieces with violating cycles,
    // each piece's least cuts on its own (given the levels and the kept edges fixed so far), their
    // sum a candidate for the best; nothing otherwise. False when the budget ran out.
    std::optional<bool> f_split()
    {
        CutProblem kept;
        kept.iNodes = problem.iNodes;
        kept.iGroups = problem.iGroups;
        for (size_t k = 0; k < vIds.size(); ++k) {
            if (f_kept(k)) {
                kept.vEdges.push_back(f_edge(k));
            }
        }
        const std::vector<std::vector<int>> vPieces = f_parts(kept);
        std::vector<int> vPieceOf(problem.iNodes, -1);
        std::vector<std::vector<size_t>> vPieceEdges(vPieces.size());
        std::vector<char> vStrict(vPieces.size(), 0);
        for (size_t p = 0; p < vPieces.size(); ++p) {
            for (int u : vPieces[p]) {
                vPieceOf[static_cast<size_t>(u)] = static_cast<int>(p);
            }
        }
        for (size_t k = 0; k < vIds.size(); ++k) {
            const CutEdge& e = f_edge(k);
            const int p = vPieceOf[static_cast<size_t>(e.u)];
            if (f_kept(k) && p == vPieceOf[static_cast<size_t>(e.v)]) {
                vPieceEdges[static_cast<size_t>(p)].push_back(vIds[k]);
                vStrict[static_cast<size_t>(p)] = static_cast<char>(vStrict[static_cast<size_t>(p)] | e.bStrict);
            }
        }
        if (std::count(vStrict.begin(), vStrict.end(), 1) < 2) {
            return std::nullopt;
        }
        const std::vector<double> vBefore = vLevel;
        double dTotal = dCost;
        for (size_t p = 0; p < vPieces.size(); ++p) {
            if (!vStrict[p]) {
                continue;
            }
            std::vector<int> vLocal(problem.iNodes, -1);
            for (size_t k = 0; k < vPieces[p].size(); ++k) {
                vLocal[static_cast<size_t>(vPieces[p][k])] = static_cast<int>(k);
            }
            PartSearch piece(problem, std::move(vPieceEdges[p]), vPieces[p].size(), std::move(vLocal), vLevel, iLimit,
                             iUsed, bSpent, stop, &vFloor);
            if (!piece.f_run()) {
                vLevel = vBefore;
                f_rebuild_bits();
                return false;
            }
            dTotal += piece.dBest;
        }
        if (dTotal < dBest) {
            dBest = dTotal;
            vBest = vLevel;
        }
        vLevel = vBefore;
        f_rebuild_bits();
        return true;
    }

    const CutProblem& problem;
    std::vector<size_t> vIds; // the part's edges, by their index in the problem
    size_t m;
    std::vector<int> vLocalOf; // a problem node's place in the part
    std::vector<double>& vLevel;
    uint64_t iLimit;
    uint64_t& iUsed;
    bool& bSpent;
    const std::stop_token& stop;
    uint64_t iWeight;
    std::vector<std::vector<size_t>> vOut;
    std::vector<size_t> vReverse;          // an edge's reverse, kNone without one
    std::vector<size_t> vAt;               // the edge from local node a to b at a * m + b, kNone without one
    std::vector<uint64_t> vAdj, vStrictIn; // the kept edges, bit rows (parts of at most 64 nodes)
    std::vector<uint64_t> vLevels, vCols;  // scratch of the word-wide searches
    std::vector<size_t> vByGroup;          // the edges by group, for f_refresh_group
    std::vector<double> vFloor;            // per group: its kept edges' largest ratio, which a cut must pass
    std::vector<char> vUsed;               // groups taken by the bound's cycles
    bool bPerEdge = false;                 // every group one edge
    std::vector<double> vResidual;         // per edge, the worth the bound's cycles have not taken
    std::vector<uint64_t> vResidualAt;     // the bound's call that set it
    uint64_t iBoundStamp = 0;
    std::vector<double> vBest;
    double dCost = 0.0;
    uint64_t iCalls = 0;
};

// The strongly connected parts of the problem's edges (all of them), each a list of nodes, in the
// order of their least node, so the search is the same for the same data.
std::vector<std::vector<int>> f_parts(const CutProblem& problem)
{
    std::vector<std::vector<int>> vAdj(problem.iNodes);
    for (const CutEdge& e : problem.vEdges) {
        vAdj[static_cast<size_t>(e.u)].push_back(e.v);
    }
    const std::vector<int> vPart = f_strong_parts(vAdj);
    std::vector<std::vector<int>> vParts(problem.iNodes);
    for (size_t v = 0; v < problem.iNodes; ++v) {
        vParts[static_cast<size_t>(vPart[v])].push_back(static_cast<int>(v));
    }
    std::erase_if(vParts, [](const std::vector<int>& v) { return v.empty(); });
    std::sort(vParts.begin(), vParts.end());
    return vParts;
}

} // namespace

uint64_t f_least_cuts_peak_bytes(size_t iNodes, size_t iEdges, size_t iGroups)
{
    const auto m = static_cast<uint64_t>(iNodes), e = static_cast<uint64_t>(iEdges), g = static_cast<uint64_t>(iGroups);
    // The parts: adjacency lists (at most twice their size) and the parts' edge ids.
    const uint64_t iParts = 2 * 4 * e + 8 * e + 64 * m;
    // One search: out lists (twice), reverses, residuals, a split's copy of the kept edges with
    // its own parts; per group the levels (the caller's, the best, the floors) and marks; the
    // edge index; per node the scratch of the cycle searches and a frame of the branching.
    const uint64_t iSearch =
        2 * 8 * e + 8 * e + 8 * e + (sizeof(CutEdge) + 8) * e + iParts + 25 * g + 8 * m * m + 256 * m;
    return iParts + 2 * iSearch + 4096;
}

double f_cut_cost(const CutProblem& problem, const std::vector<double>& vLevel)
{
    double d = 0.0;
    for (size_t g = 0; g < problem.iGroups; ++g) {
        d += f_group_cost(problem, vLevel[g]);
    }
    return d;
}

bool f_has_violating_cycle(const CutProblem& problem, const std::vector<double>& vLevel)
{
    // Warshall's closure of the edges left, then a strict edge u -> v with v reaching u.
    const size_t n = problem.iNodes;
    std::vector<char> vReach(n * n, 0);
    for (const CutEdge& e : problem.vEdges) {
        if (e.r < vLevel[static_cast<size_t>(e.iGroup)]) {
            vReach[static_cast<size_t>(e.u) * n + static_cast<size_t>(e.v)] = 1;
        }
    }
    for (size_t k = 0; k < n; ++k) {
        for (size_t i = 0; i < n; ++i) {
            if (vReach[i * n + k]) {
                for (size_t j = 0; j < n; ++j) {
                    vReach[i * n + j] = static_cast<char>(vReach[i * n + j] | vReach[k * n + j]);
                }
            }
        }
    }
    for (const CutEdge& e : problem.vEdges) {
        if (e.bStrict && e.r < vLevel[static_cast<size_t>(e.iGroup)]
            && (e.u == e.v || vReach[static_cast<size_t>(e.v) * n + static_cast<size_t>(e.u)])) {
            return true;
        }
    }
    return false;
}

CutResult f_least_cuts(const CutProblem& problem, const ExactVBudget& budget, std::stop_token stop)
{
    CutResult result;
    result.vLevel.assign(problem.iGroups, kUncut);
    std::vector<int> vPartOf(problem.iNodes, -1), vLocal(problem.iNodes, -1);
    const std::vector<std::vector<int>> vParts = f_parts(problem);
    for (size_t p = 0; p < vParts.size(); ++p) {
        for (size_t k = 0; k < vParts[p].size(); ++k) {
            vPartOf[static_cast<size_t>(vParts[p][k])] = static_cast<int>(p);
            vLocal[static_cast<size_t>(vParts[p][k])] = static_cast<int>(k);
        }
    }
    std::vector<std::vector<size_t>> vPartEdges(vParts.size());
    for (size_t k = 0; k < problem.vEdges.size(); ++k) {
        const CutEdge& e = problem.vEdges[k];
        if (vPartOf[static_cast<size_t>(e.u)] == vPartOf[static_cast<size_t>(e.v)]) {
            vPartEdges[static_cast<size_t>(vPartOf[static_cast<size_t>(e.u)])].push_back(k);
        }
    }
    bool bAllProven = true, bSpent = stop.stop_requested();
    for (size_t p = 0; p < vParts.size(); ++p) {
        if (vPartEdges[p].empty()) {
            continue;
        }
        PartSearch search(problem, std::move(vPartEdges[p]), vParts[p].size(), vLocal, result.vLevel,
                          budget.iSearchNodes, result.iSearchNodes, bSpent, stop);
        const bool bProven = search.f_run();
        bAllProven = bAllProven && bProven;
        result.dLower += bProven ? search.dBest : search.dRootLower;
        result.dUpper += search.dBest;
    }
    result.bProven = bAllProven;
    if (bAllProven) {
        // Summed once in group order, so the value does not depend on the order of the search.
        result.dValue = result.dLower = result.dUpper = f_cut_cost(problem, result.vLevel);
    }
    return result;
}

} // namespace varnexa
