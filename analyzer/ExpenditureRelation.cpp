// The expenditure relation of two-good choices, its violation count and its exact V.
#include "analyzer/ExpenditureRelation.h"

#include "analyzer/Analyzer.h"
#include "analyzer/MaskPacking.h"
#include "analyzer/TargetClones.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>

namespace varnexa {

namespace {

// Decides row i: with r = p_j.x_i / p_j.x_j the ratio of bundle (h, p) to bundle j at budget j,
// pWeak[j] all ones when r <= e, pStrict[j] when r < e, pSame[j] when the bundle lies within the
// tolerance of bundle j, and pBelowOne[j] when r < 1 and not the same bundle: the CCEI's cells.
// The ratio is the CCEI's, the same IEEE operations in the same order, so the vectorised copy
// decides exactly the cells a cell-by-cell loop would, and the CCEI's cells are its own.
VARNEXA_TARGET_CLONES("avx2")
void f_decide_expenditure_row(const double* pHold, const double* pPass, const double* pMaxHold, const double* pMaxPass,
                              const double* pOwn, const int64_t* pUsable, int64_t* pWeak, int64_t* pStrict,
                              int64_t* pSame, int64_t* pBelowOne, size_t n, double h, double p, double dEfficiency,
                              double dTol)
{
    for (size_t j = 0; j < n; ++j) {
        const double dh = h - pHold[j], dp = p - pPass[j];
        const double dRatio = (p / pMaxPass[j] + h / pMaxHold[j]) / pOwn[j];
        const int64_t iSame = -static_cast<int64_t>(dh * dh + dp * dp <= dTol);
        pWeak[j] = pUsable[j] & -static_cast<int64_t>(dRatio <= dEfficiency);
        pStrict[j] = pUsable[j] & -static_cast<int64_t>(dRatio < dEfficiency);
        pSame[j] = iSame;
        pBelowOne[j] = pUsable[j] & ~iSame & -static_cast<int64_t>(dRatio < 1.0);
    }
}

// The same decisions at e = 1 where every cost is a number and every own cost above 0, without the
// division by it: for such a and b the rounded a / b is at most 1 exactly when a <= b, and below 1
// exactly when a < b (the doubles next to 1 lie 2^-53 below and 2^-52 above it, nearer than any
// a / b with a != b can come), so the cells are the same; the cells below 1 are then the strict
// ones between different bundles.
VARNEXA_TARGET_CLONES("avx2")
void f_decide_expenditure_row_at_one(const double* pHold, const double* pPass, const double* pMaxHold,
                                     const double* pMaxPass, const double* pOwn, const int64_t* pUsable, int64_t* pWeak,
                                     int64_t* pStrict, int64_t* pSame, size_t n, double h, double p, double dTol)
{
    for (size_t j = 0; j < n; ++j) {
        const double dh = h - pHold[j], dp = p - pPass[j];
        const double dCost = p / pMaxPass[j] + h / pMaxHold[j];
        pWeak[j] = pUsable[j] & -static_cast<int64_t>(dCost <= pOwn[j]);
        pStrict[j] = pUsable[j] & -static_cast<int64_t>(dCost < pOwn[j]);
        pSame[j] = -static_cast<int64_t>(dh * dh + dp * dp <= dTol);
    }
}

// The same decisions at e = 1 without a division per cell, written as bit words, for a row whose
// every cell but its own (i) is decided away from a tie; returns false (the row to be decided
// again by f_decide_expenditure_row_at_one) when some other cell is not. The columns come from
// BandedColumns: every limit in [2^-400, 2^400], every quantity 0 or of a size within it, padded
// to whole words with cells that are neither strict, nor in doubt, nor the same bundle.
//
// Why the strict cells are the same. Write u = 2^-53, A = p / maxPass_j, B = h / maxHold_j
// (exact, at least 0) and S = A + B. Every product, quotient and sum here is 0 or normal, so
// each rounds with a relative error of at most u. The cost the division takes is
// c = fl(fl(A) + fl(B)); this one takes c' = fl(fl(p r) + fl(h s)) with r = fl(1 / maxPass_j) and
// s = fl(1 / maxHold_j), so fl(p r) = A (1 + d) with |d| <= 2u + u^2; then
// c' >= S (1 - 3.1u), and |c - c'| <= 5.02u S <= 5.1u c'. The column's band is
// low = fl(own (1 - 2^-47)) <= own (1 - 62.9u) and high = fl(own (1 + 2^-47)) >= own (1 + 62.9u),
// 2^-47 being 64u. So c' < low gives c <= c' (1 + 5.1u) < own: a strict step (at S = 0 both costs
// are 0 exactly and own > 0); c' > high gives c >= c' (1 - 5.1u) > own: no step. A cell between is
// left to the division, and the own cell always lies between (c = own there). A row so decided
// has no tie, so its weak cells are its strict ones.
//
// At distance 0 the same bundle is (h - h_j)^2 + (p - p_j)^2 <= 0; every quantity being 0 or at
// least 2^-400 in size, a difference that is not 0 is at least 2^-452 in size and its square no
// less than 2^-904, so that is h == h_j and p == p_j. Then c' is the same number as at the own
// cell of j, in doubt, so a row decided here at distance 0 has no other same bundle: bAtZero
// leaves the test out.
template <bool bAtZero>
[[gnu::always_inline]] inline bool
f_decide_banded_row(const double* pHold, const double* pPass, const double* pRecipHold, const double* pRecipPass,
                    const double* pLow, const double* pHigh, uint64_t* pStrict, uint64_t* pSame, size_t iWords,
                    size_t i, double h, double p, double dTol)
{
    uint64_t iUnsure = 0;
    for (size_t w = 0; w < iWords; ++w) {
        const size_t o = w * 64;
        uint64_t iStrictBits = 0, iSameBits = 0, iNotAboveBits = 0;
        for (size_t b = 0; b < 64; ++b) {
            // Masks, not branches, so that the loop vectorises. c is a number: !(c > high) is c <= high.
            const double c = p * pRecipPass[o + b] + h * pRecipHold[o + b];
            const int64_t iBelow = -static_cast<int64_t>(c < pLow[o + b]);
            const int64_t iNotAbove = -static_cast<int64_t>(c <= pHigh[o + b]);
            iStrictBits |= (static_cast<uint64_t>(iBelow) & 1U) << b;
            iNotAboveBits |= (static_cast<uint64_t>(iNotAbove) & 1U) << b;
            if constexpr (!bAtZero) {
                const double dh = h - pHold[o + b], dp = p - pPass[o + b];
                const int64_t iSame = -static_cast<int64_t>(dh * dh + dp * dp <= dTol);
                iSameBits |= (static_cast<uint64_t>(iSame) & 1U) << b;
            }
        }
        uint64_t iDoubt = iNotAboveBits & ~iStrictBits;
        if (i / 64 == w) {
            const uint64_t iOwn = uint64_t{1} << (i % 64); // no choice is related to itself
            iDoubt &= ~iOwn;
            iStrictBits &= ~iOwn;
            iSameBits &= ~iOwn;
        }
        pStrict[w] = iStrictBits;
        pSame[w] = iSameBits;
        iUnsure |= iDoubt;
    }
    return iUnsure == 0;
}

VARNEXA_TARGET_CLONES("avx2")
bool f_decide_expenditure_row_banded(const double* pHold, const double* pPass, const double* pRecipHold,
                                     const double* pRecipPass, const double* pLow, const double* pHigh,
                                     uint64_t* pStrict, uint64_t* pSame, size_t iWords, size_t i, double h, double p,
                                     double dTol)
{
    if (dTol == 0.0) {
        return f_decide_banded_row<true>(pHold, pPass, pRecipHold, pRecipPass, pLow, pHigh, pStrict, pSame, iWords, i,
                                         h, p, dTol);
    }
    return f_decide_banded_row<false>(pHold, pPass, pRecipHold, pRecipPass, pLow, pHigh, pStrict, pSame, iWords, i, h,
                                      p, dTol);
}

// Whether every limit and every own cost is a positive number (all ones) or not (0). Masks, not
// branches, so that the loop vectorises.
VARNEXA_TARGET_CLONES("avx2")
int64_t f_plain_costs(const double* pMaxHold, const double* pMaxPass, const double* pOwn, size_t n)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    int64_t iPlain = -1;
    for (size_t j = 0; j < n; ++j) {
        iPlain &= -static_cast<int64_t>(pMaxHold[j] > 0.0) & -static_cast<int64_t>(pMaxHold[j] <= kMax)
            & -static_cast<int64_t>(pMaxPass[j] > 0.0) & -static_cast<int64_t>(pMaxPass[j] <= kMax)
            & -static_cast<int64_t>(pOwn[j] > 0.0) & -static_cast<int64_t>(pOwn[j] <= kMax);
    }
    return iPlain;
}

// Whether x is 0 or positive with a size in [2^-400, 2^400] (all ones) or not (0); bZero: 0 allowed.
inline int64_t f_within_mask(double x, bool bZero)
{
    return (-static_cast<int64_t>(bZero && x == 0.0))
        | (-static_cast<int64_t>(x >= 0x1p-400) & -static_cast<int64_t>(x <= 0x1p400));
}

// Whether the choices lie in BandedColumns' range (all ones) or not (0).
VARNEXA_TARGET_CLONES("avx2")
int64_t
    f_banded_range(const double* pHold, const double* pPass, const double* pMaxHold, const double* pMaxPass, size_t n)
{
    int64_t iWithin = -1;
    for (size_t j = 0; j < n; ++j) {
        iWithin &= f_within_mask(pMaxHold[j], false) & f_within_mask(pMaxPass[j], false) & f_within_mask(pHold[j], true)
            & f_within_mask(pPass[j], true);
    }
    return iWithin;
}

// pOut[j] = 1 / pIn[j].
VARNEXA_TARGET_CLONES("avx2") void f_reciprocals(const double* pIn, double* pOut, size_t n)
{
    for (size_t j = 0; j < n; ++j) {
        pOut[j] = 1.0 / pIn[j];
    }
}

// The cells of pCells, less those of pLeftOut, within pMask; processors with a bit-count
// instruction count in one step.
VARNEXA_TARGET_CLONES("popcnt")
long long f_count_cells(const uint64_t* pCells, const uint64_t* pLeftOut, const uint64_t* pMask, size_t iWords)
{
    long long iCount = 0;
    for (size_t w = 0; w < iWords; ++w) {
        iCount += std::popcount(pCells[w] & ~pLeftOut[w] & pMask[w]);
    }
    return iCount;
}

using Clock = std::chrono::steady_clock;

bool f_bit(const uint64_t* p, size_t v)
{
    return (p[v / 64] >> (v % 64)) & 1U;
}

// The search for exact V on one component whose cycles are not all violations: local nodes 0 to
// m - 1, rows of the graph's cells (vGraph) and of the violating ones (vViolating).
class TieSearch
{
public:
    TieSearch(size_t iNodes, std::vector<uint64_t> vGraphRows, std::vector<uint64_t> vViolatingRows)
        : m(iNodes)
        , W((iNodes + 63) / 64)
        , vGraph(std::move(vGraphRows))
        , vViolating(std::move(vViolatingRows))
    {
    }

    Clock::time_point deadline;
    uint64_t iLimit = 0;
    uint64_t* pUsed = nullptr;
    const std::stop_token* pStop = nullptr;
    bool bSpent = false;

    // A shortest violating cycle among the alive nodes, as its nodes; empty when none. A
    // violating cell u -> v closes one with the shortest path v -> ... -> u (breadth first).
    std::vector<size_t> f_find_cycle(const std::vector<uint64_t>& vAlive)
    {
        std::vector<size_t> vBest;
        std::vector<size_t> vParent(m);
        std::vector<uint64_t> vSeen(W), vFront(W), vNext(W);
        for (size_t v = 0; v < m; ++v) {
            if (!f_bit(vAlive.data(), v)) {
                continue;
            }
            // Is v the end of a violating cell from an alive node? Only then is a path from v useful.
            bool bTarget = false;
            for (size_t u = 0; u < m && !bTarget; ++u) {
                bTarget = f_bit(vAlive.data(), u) && f_bit(vViolating.data() + u * W, v);
            }
            if (!bTarget) {
                continue;
            }
            std::fill(vSeen.begin(), vSeen.end(), 0);
            std::fill(vFront.begin(), vFront.end(), 0);
            vSeen[v / 64] |= uint64_t{1} << (v % 64);
            vFront[v / 64] |= uint64_t{1} << (v % 64);
            vParent[v] = v;
            for (size_t iLength = 1; vBest.empty() || iLength < vBest.size(); ++iLength) {
                // A node of the front closing the cycle: u -> v violating, u reached in iLength - 1 steps.
                size_t iClose = kNoNode;
                for (size_t w = 0; w < W && iClose == kNoNode; ++w) {
                    for (uint64_t bits = vFront[w]; bits; bits &= bits - 1) {
                        const size_t u = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                        if (f_bit(vViolating.data() + u * W, v)) {
                            iClose = u;
                            break;
                        }
                    }
                }
                if (iClose != kNoNode) {
                    vBest.clear();
                    for (size_t x = iClose;; x = vParent[x]) {
                        vBest.push_back(x);
                        if (x == v) {
                            break;
                        }
                    }
                    break;
                }
                std::fill(vNext.begin(), vNext.end(), 0);
                bool bAny = false;
                for (size_t w = 0; w < W; ++w) {
                    for (uint64_t bits = vFront[w]; bits; bits &= bits - 1) {
                        const size_t a = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                        const uint64_t* pRow = vGraph.data() + a * W;
                        for (size_t k = 0; k < W; ++k) {
                            uint64_t fresh = pRow[k] & vAlive[k] & ~vSeen[k];
                            vSeen[k] |= fresh;
                            vNext[k] |= fresh;
                            bAny = bAny || fresh != 0;
                            for (; fresh; fresh &= fresh - 1) {
                                vParent[k * 64 + static_cast<size_t>(std::countr_zero(fresh))] = a;
                            }
                        }
                    }
                }
                if (!bAny) {
                    break;
                }
                vFront.swap(vNext);
            }
            if (vBest.size() == 2) {
                break; // no cycle is shorter
            }
        }
        return vBest;
    }

    // A lower bound on the drops: violating cycles taken one after another, disjoint; cut short
    // (still a bound) when the time runs out.
    size_t f_packing(std::vector<uint64_t> vAlive, std::vector<size_t> vFirst)
    {
        size_t iCount = 0;
        for (std::vector<size_t> vCycle = std::move(vFirst); !vCycle.empty(); vCycle = f_find_cycle(vAlive)) {
            ++iCount;
            if (Clock::now() >= deadline) {
                break;
            }
            for (size_t v : vCycle) {
                vAlive[v / 64] &= ~(uint64_t{1} << (v % 64));
            }
        }
        return iCount;
    }

    // Whether at most k more drops among the nodes not fixed leave no violation; vDrops holds them.
    bool f_fits(std::vector<uint64_t>& vAlive, std::vector<uint64_t> vFixed, size_t k, std::vector<size_t>& vDrops)
    {
        ++*pUsed;
        if (bSpent || *pUsed >= iLimit
            || ((*pUsed & 63) == 0 && (pStop->stop_requested() || Clock::now() >= deadline))) {
            bSpent = true;
            return false;
        }
        const std::vector<size_t> vCycle = f_find_cycle(vAlive);
        if (vCycle.empty()) {
            return true;
        }
        if (k == 0 || f_packing(vAlive, vCycle) > k) {
            return false;
        }
        // Some choice of this cycle must go; one already kept in an earlier branch stays.
        for (size_t v : vCycle) {
            if (f_bit(vFixed.data(), v)) {
                continue;
            }
            vAlive[v / 64] &= ~(uint64_t{1} << (v % 64));
            vDrops.push_back(v);
            const bool bFits = f_fits(vAlive, vFixed, k - 1, vDrops);
            vAlive[v / 64] |= uint64_t{1} << (v % 64);
            if (bFits || bSpent) {
                return bFits;
            }
            vDrops.pop_back();
            vFixed[v / 64] |= uint64_t{1} << (v % 64);
        }
        return false;
    }

    std::vector<uint64_t> f_all() const
    {
        std::vector<uint64_t> vAlive(W, 0);
        for (size_t v = 0; v < m; ++v) {
            vAlive[v / 64] |= uint64_t{1} << (v % 64);
        }
        return vAlive;
    }

    size_t f_nodes() const { return m; }
    size_t f_words() const { return W; }

private:
    size_t m;
    size_t W;
    std::vector<uint64_t> vGraph;
    std::vector<uint64_t> vViolating;
};

} // namespace

void ExpenditureRelation::f_clear(size_t n, size_t iRowWords)
{
    iNodes = n;
    iWords = iRowWords;
    bTiesOut = false;
    bExactSame = false;
    bBelowOne = false;
    bPure = true;
    vStrict.assign(n * iWords, 0);
    vSame.assign(n * iWords, 0);
    vTies.assign(n * iWords, 0);
    vBelowOne.assign(n * iWords, 0);
}

bool BandedColumns::f_take(const std::vector<double>& vHoldIn, const std::vector<double>& vPassIn,
                           const std::vector<double>& vMaxHold, const std::vector<double>& vMaxPass,
                           const std::vector<double>& vOwn, size_t iWords)
{
    const size_t n = vHoldIn.size();
    const size_t m = iWords * 64;
    vHold.resize(m);
    vPass.resize(m);
    vRecipHold.resize(m);
    vRecipPass.resize(m);
    vLow.resize(m);
    vHigh.resize(m);
    if (f_banded_range(vHoldIn.data(), vPassIn.data(), vMaxHold.data(), vMaxPass.data(), n) == 0) {
        return false;
    }
    std::copy(vHoldIn.begin(), vHoldIn.end(), vHold.begin());
    std::copy(vPassIn.begin(), vPassIn.end(), vPass.begin());
    f_reciprocals(vMaxHold.data(), vRecipHold.data(), n);
    f_reciprocals(vMaxPass.data(), vRecipPass.data(), n);
    for (size_t j = 0; j < n; ++j) {
        vLow[j] = vOwn[j] * (1.0 - 0x1p-47);
        vHigh[j] = vOwn[j] * (1.0 + 0x1p-47);
    }
    // The padding: no cost (0), below no low and above every high (-inf), the same as no bundle (NaN).
    std::fill(vHold.begin() + static_cast<std::ptrdiff_t>(n), vHold.end(), std::numeric_limits<double>::quiet_NaN());
    std::fill(vPass.begin() + static_cast<std::ptrdiff_t>(n), vPass.end(), std::numeric_limits<double>::quiet_NaN());
    std::fill(vRecipHold.begin() + static_cast<std::ptrdiff_t>(n), vRecipHold.end(), 0.0);
    std::fill(vRecipPass.begin() + static_cast<std::ptrdiff_t>(n), vRecipPass.end(), 0.0);
    std::fill(vLow.begin() + static_cast<std::ptrdiff_t>(n), vLow.end(), -std::numeric_limits<double>::infinity());
    std::fill(vHigh.begin() + static_cast<std::ptrdiff_t>(n), vHigh.end(), -std::numeric_limits<double>::infinity());
    return true;
}

void ExpenditureRelation::f_violation_row(const RelationGraph& graph, size_t i, uint64_t* pOut) const
{
    const uint64_t* pRow = graph.f_row(i);
    const uint64_t* pStrict = vStrict.data() + i * iWords;
    const uint64_t* pSame = vSame.data() + i * iWords;
    for (size_t w = 0; w < iWords; ++w) {
        pOut[w] = iMode == AnalyzerMode::Garp ? pStrict[w] : pRow[w] & ~pSame[w];
    }
}

int ExpenditureRelation::f_count_and_keep(RelationGraph& graph, AnalyzerMode iTestMode, ViolationKeys& keys)
{
    iMode = iTestMode;
    bPure = true;
    if (iMode == AnalyzerMode::Warp) {
        // The graph holds no pair of the same bundle under WARP; its count takes both cells of a pair.
        return graph.f_violations() / 2;
    }
    // The closure's components: the graph's own, or those of the graph with the ties left out.
    // Where the same bundle means equal quantities (bExactSame), two such choices have the same
    // row, so a cycle of the closure through a step between different bundles gives one of the
    // graph (a tie followed by a step is that step from the tie's start): where the graph has no
    // component, the closure's hold only ties, and the count is 0.
    const RelationGraph* pClosure = &graph;
    if (bTiesOut && !(bExactSame && graph.f_component_count() == 0)) {
        closure.f_build_from_bits(iNodes, [&](size_t i, uint64_t* pRow) {
            const uint64_t* pGraph = graph.f_row(i);
            const uint64_t* pTies = vTies.data() + i * iWords;
            for (size_t w = 0; w < iWords; ++w) {
                pRow[w] = pGraph[w] | pTies[w];
            }
        });
        closure.f_test_cycles(nullptr, false);
        pClosure = &closure;
    }
    std::vector<uint64_t>& vMask = vScratchMask;
    std::vector<uint64_t>& vRow = vScratchRow;
    vRow.resize(iWords);
    long long iCount = 0;
    for (size_t c = 0; c < pClosure->f_component_count(); ++c) {
        pClosure->f_component_mask(c, vMask);
        const int* pMembers = pClosure->f_component_begin(c);
        for (size_t k = 0; k < pClosure->f_component_size(c); ++k) {
            const auto i = static_cast<size_t>(pMembers[k]);
            // The strict cells leave out the same bundle already.
            const uint64_t* pCells = iMode == AnalyzerMode::Garp ? vStrict.data() + i * iWords : pClosure->f_row(i);
            iCount += f_count_cells(pCells, vSame.data() + i * iWords, vMask.data(), iWords);
        }
    }
    // The graph's components that hold a violation, in their order; the others' members leave the
    // E+V table.
    vKeep.assign(graph.f_component_count(), 0);
    size_t iKeyFrom = 0, iKeyTo = 0; // the keys are kept by component, in component order
    for (size_t c = 0; c < graph.f_component_count(); ++c) {
        const size_t iCells = keys.bKept ? graph.f_component_cells(c, vMask) : 0;
        graph.f_component_mask(c, vMask);
        const int* pMembers = graph.f_component_begin(c);
        const size_t m = graph.f_component_size(c);
        const size_t iFirstKey = iKeyFrom;
        iKeyFrom += iCells;
        bool bViolated = false, bAllViolations = true;
        for (size_t k = 0; k < m; ++k) {
            const auto i = static_cast<size_t>(pMembers[k]);
            f_violation_row(graph, i, vRow.data());
            const uint64_t* pRow = graph.f_row(i);
            for (size_t w = 0; w < iWords; ++w) {
                bViolated = bViolated || (vRow[w] & vMask[w]) != 0;
                bAllViolations = bAllViolations && (pRow[w] & vMask[w] & ~vRow[w]) == 0;
            }
        }
        if (!bViolated) {
            continue;
        }
        bPure = bPure && bAllViolations;
        if (keys.bKept) {
            std::copy(keys.vKeys.begin() + static_cast<std::ptrdiff_t>(iFirstKey),
                      keys.vKeys.begin() + static_cast<std::ptrdiff_t>(iFirstKey + iCells),
                      keys.vKeys.begin() + static_cast<std::ptrdiff_t>(iKeyTo));
            iKeyTo += iCells;
        }
        vKeep[c] = 1;
    }
    if (keys.bKept) {
        keys.iCount = iKeyTo;
    }
    graph.f_keep_components(vKeep);
    return static_cast<int>(iCount);
}

ExactV ExpenditureRelation::f_exact_v(const RelationGraph& graph, int iGreedy, const ExactVBudget& budget,
                                      std::stop_token stop) const
{
    ExactV result;
    result.iUpper = iGreedy;
    const Clock::time_point deadline = f_exact_v_deadline(budget);
    std::vector<TieSearch> vSearches;
    std::vector<const int*> vMembersOf;
    std::vector<uint64_t> vRow(iWords);
    for (size_t c = 0; c < graph.f_component_count(); ++c) {
        const int* pMembers = graph.f_component_begin(c);
        const size_t m = graph.f_component_size(c);
        const size_t W = (m + 63) / 64;
        std::vector<uint64_t> vLocal(m * W, 0), vViolatingLocal(m * W, 0);
        for (size_t a = 0; a < m; ++a) {
            const auto i = static_cast<size_t>(pMembers[a]);
            f_violation_row(graph, i, vRow.data());
            for (size_t b = 0; b < m; ++b) {
                const auto j = static_cast<size_t>(pMembers[b]);
                if (graph.f_related(i, j)) {
                    vLocal[a * W + b / 64] |= uint64_t{1} << (b % 64);
                }
                if (f_bit(vRow.data(), j)) {
                    vViolatingLocal[a * W + b / 64] |= uint64_t{1} << (b % 64);
                }
            }
        }
        vSearches.emplace_back(m, std::move(vLocal), std::move(vViolatingLocal));
        vMembersOf.push_back(pMembers);
    }
    // Each component's bound first, so that a budget spent on one still leaves the others' bounds.
    std::vector<size_t> vBound(vSearches.size());
    for (size_t c = 0; c < vSearches.size(); ++c) {
        TieSearch& search = vSearches[c];
        search.deadline = deadline;
        const std::vector<uint64_t> vAll = search.f_all();
        vBound[c] = search.f_packing(vAll, search.f_find_cycle(vAll));
    }
    uint64_t iUsed = 0;
    size_t iValue = 0, iLower = 0;
    bool bProven = true;
    for (size_t c = 0; c < vSearches.size(); ++c) {
        TieSearch& search = vSearches[c];
        search.deadline = deadline;
        search.iLimit = budget.iSearchNodes;
        search.pUsed = &iUsed;
        search.pStop = &stop;
        size_t k = vBound[c];
        std::vector<size_t> vDrops;
        for (;; ++k) {
            std::vector<uint64_t> vAlive = search.f_all();
            vDrops.clear();
            if (search.f_fits(vAlive, std::vector<uint64_t>(search.f_words(), 0), k, vDrops)) {
                break;
            }
            if (search.bSpent) {
                bProven = false;
                break;
            }
        }
        if (!bProven) {
            // The levels below k were searched in full.
            iLower += k;
            for (size_t r = c + 1; r < vSearches.size(); ++r) {
                iLower += vBound[r];
            }
            break;
        }
        iValue += k;
        iLower += k;
        for (size_t v : vDrops) {
            result.vDropped.push_back(vMembersOf[c][v]);
        }
    }
    result.iSearchNodes = iUsed;
    result.bProven = bProven;
    result.iLower = static_cast<int>(iLower);
    if (bProven) {
        result.iValue = static_cast<int>(iValue);
        std::sort(result.vDropped.begin(), result.vDropped.end());
    } else {
        result.vDropped.clear();
    }
    return result;
}

void Analyzer::f_build_expenditure_relation(double dEfficiency)
{
    const size_t n = vSelections.size();
    pGoods = nullptr;
    f_start_build(true);
    f_take_usable_budgets();
    const size_t iWords = RelationGraph::f_words_for(n);
    expenditure.f_clear(n, iWords);
    expenditure.dEfficiency = dEfficiency;
    // Every cost a number and every own cost above 0, at e = 1 (read off the columns before the
    // first row), and then most rows decided without a division per cell, straight into bit words.
    bool bPlain = false;
    bool bBanded = false;
    BandedColumns& cols = expenditure.banded;
    // Pairs of equal bundles leave the graph at distance 0 and under WARP (see ExpenditureRelation).
    const bool bDropSame = dTolerance == 0.0 || iMode == AnalyzerMode::Warp;
    // weak, strict, same, below one; f_decide_expenditure_row fills the first n of each
    vRelatedRow.assign(iWords * 64 * 4, 0);
    int64_t* pWeak = vRelatedRow.data();
    int64_t* pStrict = pWeak + iWords * 64;
    int64_t* pSame = pStrict + iWords * 64;
    int64_t* pBelowOne = pSame + iWords * 64;
    vWeakBits.resize(iWords);
    graph.f_build_from_lines(vSelections, true, [&](size_t i, uint64_t* pRow) {
        const double* pHold = graph.f_hold().data();
        const double* pPass = graph.f_pass().data();
        const double* pMaxHold = graph.f_max_hold().data();
        const double* pMaxPass = graph.f_max_pass().data();
        const double* pOwn = graph.f_own().data();
        if (i == 0) {
            bPlain = dEfficiency == 1.0 && f_plain_costs(pMaxHold, pMaxPass, pOwn, n) != 0;
            bBanded = bPlain
                && cols.f_take(graph.f_hold(), graph.f_pass(), graph.f_max_hold(), graph.f_max_pass(), graph.f_own(),
                               iWords);
            expenditure.bExactSame = bBanded && dTolerance == 0.0; // see BandedColumns::f_take's range
        }
        if (bBanded
            && f_decide_expenditure_row_banded(cols.vHold.data(), cols.vPass.data(), cols.vRecipHold.data(),
                                               cols.vRecipPass.data(), cols.vLow.data(), cols.vHigh.data(),
                                               vWeakBits.data(), expenditure.f_same_row(i), iWords, i, pHold[i],
                                               pPass[i], dTolerance)) {
            std::copy_n(vWeakBits.data(), iWords, expenditure.f_strict_row(i));
            f_keep_expenditure_row(i, pRow, vWeakBits.data(), bDropSame);
            std::copy_n(expenditure.f_strict_row(i), iWords, expenditure.f_below_one_row(i));
            return;
        }
        if (bPlain) {
            f_decide_expenditure_row_at_one(pHold, pPass, pMaxHold, pMaxPass, pOwn, vUsable.data(), pWeak, pStrict,
                                            pSame, n, pHold[i], pPass[i], dTolerance);
        } else {
            f_decide_expenditure_row(pHold, pPass, pMaxHold, pMaxPass, pOwn, vUsable.data(), pWeak, pStrict, pSame,
                                     pBelowOne, n, pHold[i], pPass[i], dEfficiency, dTolerance);
        }
        pWeak[i] = pStrict[i] = pSame[i] = pBelowOne[i] = 0; // no choice is related to itself
        f_pack_masks(pWeak, iWords, vWeakBits.data());
        f_pack_masks(pStrict, iWords, expenditure.f_strict_row(i));
        f_pack_masks(pSame, iWords, expenditure.f_same_row(i));
        f_keep_expenditure_row(i, pRow, vWeakBits.data(), bDropSame);
        if (bPlain) {
            std::copy_n(expenditure.f_strict_row(i), iWords, expenditure.f_below_one_row(i));
        } else {
            f_pack_masks(pBelowOne, iWords, expenditure.f_below_one_row(i));
        }
    });
    expenditure.bBelowOne = true;
}

void Analyzer::f_keep_expenditure_row(size_t i, uint64_t* pRow, const uint64_t* pWeak, bool bDropSame)
{
    uint64_t* pStrict = expenditure.f_strict_row(i);
    const uint64_t* pSame = expenditure.f_same_row(i);
    uint64_t* pTies = expenditure.f_ties_row(i);
    for (size_t w = 0; w < graph.f_words(); ++w) {
        pStrict[w] &= ~pSame[w];
        pRow[w] = bDropSame ? pWeak[w] & ~pSame[w] : pWeak[w];
        pTies[w] = bDropSame ? pWeak[w] & pSame[w] : 0;
        expenditure.bTiesOut = expenditure.bTiesOut || pTies[w] != 0;
    }
}

} // namespace varnexa
