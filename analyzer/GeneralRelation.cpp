// The engine's relation and costs for choices of the general form: K prices and K quantities per
// observation. Built once per user into the storage the two-good relation uses (the bit rows and
// vCost), so that every test and measure after the build runs unchanged.
#include "analyzer/Analyzer.h"
#include "analyzer/Ccei.h"
#include "analyzer/MaskPacking.h"
#include "analyzer/TargetClones.h"

#include <algorithm>
#include <cstdint>

namespace varnexa {

namespace {

// Row i of the costs and distances: pCost[j] = p_j.x_i / p_j.x_j and pDist[j] the squared
// Euclidean distance of bundles i and j. The sums run over the goods in order, the same IEEE
// operations as one cell at a time (contraction is off), so the vectorised copy gives the same
// numbers as a literal loop over k.
VARNEXA_TARGET_CLONES("avx2")
void f_goods_row(const double* pPriceT, const double* pQuantityT, const double* pOwn, const double* pX, size_t n,
                 size_t K, double* pCost, double* pDist)
{
    for (size_t j = 0; j < n; ++j) {
        pCost[j] = 0.0;
        pDist[j] = 0.0;
    }
    for (size_t k = 0; k < K; ++k) {
        const double x = pX[k];
        const double* pP = pPriceT + k * n;
        const double* pQ = pQuantityT + k * n;
        for (size_t j = 0; j < n; ++j) {
            const double d = x - pQ[j];
            pCost[j] += pP[j] * x;
            pDist[j] += d * d;
        }
    }
    for (size_t j = 0; j < n; ++j) {
        pCost[j] /= pOwn[j];
    }
}

// Masks of row i: pOut[j] all ones when bundle i is related to observation j (cost at most 1,
// below 1 when bStrict) and farther from bundle j than the tolerance; one loop the compiler can
// vectorise.
VARNEXA_TARGET_CLONES("avx2")
void f_goods_decide(const double* pCost, const double* pDist, size_t n, double dTol, bool bStrict, int64_t* pOut)
{
    if (bStrict) {
        for (size_t j = 0; j < n; ++j) {
            pOut[j] = -static_cast<int64_t>(pCost[j] < 1.0) & -static_cast<int64_t>(!(pDist[j] <= dTol));
        }
    } else {
        for (size_t j = 0; j < n; ++j) {
            pOut[j] = -static_cast<int64_t>(pCost[j] <= 1.0) & -static_cast<int64_t>(!(pDist[j] <= dTol));
        }
    }
}

// Masks of row i under the expenditure relation: pWeak[j] all ones when bundle i costs at most e
// at observation j (relative to bundle j), pStrict[j] when less, pSame[j] when the bundles lie
// within the tolerance.
VARNEXA_TARGET_CLONES("avx2")
void f_goods_expenditure(const double* pCost, const double* pDist, size_t n, double dEfficiency, double dTol,
                         int64_t* pWeak, int64_t* pStrict, int64_t* pSame)
{
    for (size_t j = 0; j < n; ++j) {
        pWeak[j] = -static_cast<int64_t>(pCost[j] <= dEfficiency);
        pStrict[j] = -static_cast<int64_t>(pCost[j] < dEfficiency);
        pSame[j] = -static_cast<int64_t>(pDist[j] <= dTol);
    }
}

// Bit j of the row as f_goods_decide decides it.
void f_goods_bits(const double* pCost, const double* pDist, size_t n, size_t iWords, double dTol, bool bStrict,
                  std::vector<int64_t>& vMasks, uint64_t* pRow)
{
    vMasks.resize(iWords * 64);
    f_goods_decide(pCost, pDist, n, dTol, bStrict, vMasks.data());
    std::fill(vMasks.begin() + static_cast<std::ptrdiff_t>(n), vMasks.end(), 0);
    f_pack_masks(vMasks.data(), iWords, pRow);
}

// The prices and quantities by good, then observation; and each observation's own expenditure.
void f_transpose_goods(const GoodsChoices& goods, std::vector<double>& vPriceT, std::vector<double>& vQuantityT,
                       std::vector<double>& vOwn)
{
    const size_t n = goods.f_count(), K = goods.iGoods;
    vPriceT.resize(n * K);
    vQuantityT.resize(n * K);
    vOwn.resize(n);
    for (size_t j = 0; j < n; ++j) {
        const double* pP = goods.f_prices(j);
        const double* pX = goods.f_quantities(j);
        double dOwn = 0.0;
        for (size_t k = 0; k < K; ++k) {
            vPriceT[k * n + j] = pP[k];
            vQuantityT[k * n + j] = pX[k];
            dOwn += pP[k] * pX[k];
        }
        vOwn[j] = dOwn;
    }
}

} // namespace

AnalysisResult Analyzer::f_examine_goods(const GoodsChoices& goods, const AnalysisRequest& request,
                                         std::stop_token stopToken)
{
    stop = std::move(stopToken);
    iMode = request.mode;
    dTolerance = request.dConfidence * request.dConfidence;
    vSelections.clear(); // no budget lines: the record alone
    pGoods = &goods;
    f_build_goods_relation(goods, request.dEfficiency);
    AnalysisResult result = f_test_and_measure(request);
    pGoods = nullptr;
    stop = {};
    return result;
}

void Analyzer::f_build_goods_relation(const GoodsChoices& goods, double dEfficiency)
{
    const size_t n = goods.f_count(), K = goods.iGoods;
    f_start_build(true);
    const size_t iWords = RelationGraph::f_words_for(n);
    expenditure.f_clear(n, iWords);
    f_transpose_goods(goods, vGoodsPriceT, vGoodsQuantityT, vGoodsOwn);
    vGoodsDist.resize(n);
    // Pairs of equal bundles leave the graph at distance 0 and under WARP (see ExpenditureRelation).
    const bool bDropSame = dTolerance == 0.0 || iMode == AnalyzerMode::Warp;
    vRelatedRow.assign(iWords * 64 * 3, 0); // weak, strict, same; zero past the last choice
    int64_t* pWeak = vRelatedRow.data();
    int64_t* pStrict = pWeak + iWords * 64;
    int64_t* pSame = pStrict + iWords * 64;
    vWeakBits.resize(iWords);
    // A row costs n * K products (seconds for thousands of choices of many goods), so a stop is
    // looked for before each; a stopped build leaves the relation empty, and the test after it
    // sees the stop before reading it. The costs are ratios already: no own costs.
    graph.f_build_from_costs(n, [&](size_t i, double* pCost, uint64_t* pRow) {
        if (stop.stop_requested()) {
            return false;
        }
        f_goods_row(vGoodsPriceT.data(), vGoodsQuantityT.data(), vGoodsOwn.data(), goods.f_quantities(i), n, K, pCost,
                    vGoodsDist.data());
        f_goods_expenditure(pCost, vGoodsDist.data(), n, dEfficiency, dTolerance, pWeak, pStrict, pSame);
        pWeak[i] = pStrict[i] = pSame[i] = 0; // no choice is related to itself
        f_pack_masks(pWeak, iWords, vWeakBits.data());
        f_pack_masks(pStrict, iWords, expenditure.f_strict_row(i));
        f_pack_masks(pSame, iWords, expenditure.f_same_row(i));
        f_keep_expenditure_row(i, pRow, vWeakBits.data(), bDropSame);
        return true;
    });
}

std::optional<double> CceiCalculator::f_calc_goods(const GoodsChoices& goods, const RelationGraph& costs,
                                                   AnalyzerMode iMode, double dTolerance, const std::stop_token& stop)
{
    bHaveLast = false;
    bWarp = iMode == AnalyzerMode::Warp;
    const size_t n = goods.f_count(), K = goods.iGoods;
    vOwn.resize(n);
    for (size_t j = 0; j < n; ++j) {
        vOwn[j] = costs.f_cost(j, j); // 1: the ratio is the cost itself
    }
    // The cells below 1 farther apart than the tolerance, as in the two-good form.
    std::vector<double> vDist(n), vRatio(n);
    const size_t iWords = RelationGraph::f_words_for(n);
    const bool bBuilt = graph.f_build_from_costs(n, [&](size_t i, double* pCost, uint64_t* pRow) {
        if (stop.stop_requested()) {
            return false;
        }
        std::copy_n(costs.f_costs().data() + i * n, n, pCost);
        const double* pXi = goods.f_quantities(i);
        for (size_t j = 0; j < n; ++j) {
            const double* pXj = goods.f_quantities(j);
            double dDist = 0.0;
            for (size_t k = 0; k < K; ++k) {
                const double d = pXi[k] - pXj[k];
                dDist += d * d;
            }
            vDist[j] = dDist;
        }
        for (size_t j = 0; j < n; ++j) {
            vRatio[j] = pCost[j] / vOwn[j];
        }
        f_goods_bits(vRatio.data(), vDist.data(), n, iWords, dTolerance, true, vMasks, pRow);
        pRow[i / 64] &= ~(uint64_t{1} << (i % 64));
        return true;
    });
    if (!bBuilt) {
        return std::nullopt;
    }
    return f_calc_on_bits(n, stop);
}

} // namespace varnexa
