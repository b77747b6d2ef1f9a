#include "LiteralGoods.h"

#include <algorithm>
#include <tuple>

namespace varnexa::literal {

namespace {

Cells f_closure(Cells reach)
{
    const size_t n = reach.size();
    for (size_t k = 0; k < n; ++k) {
        for (size_t a = 0; a < n; ++a) {
            for (size_t b = 0; b < n; ++b) {
                if (reach[a][k] && reach[k][b]) {
                    reach[a][b] = 1;
                }
            }
        }
    }
    return reach;
}

bool f_passes(const Cells& R, AnalyzerMode iMode)
{
    return f_violations(R, iMode) == 0;
}

} // namespace

Costs f_goods_costs(const GoodsChoices& goods)
{
    const size_t n = goods.f_count(), K = goods.iGoods;
    Costs c(n, std::vector<double>(n));
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            double dAt = 0.0, dOwn = 0.0;
            for (size_t k = 0; k < K; ++k) {
                dAt += goods.vPrices[j * K + k] * goods.vQuantities[i * K + k];
                dOwn += goods.vPrices[j * K + k] * goods.vQuantities[j * K + k];
            }
            c[i][j] = dAt / dOwn;
        }
    }
    return c;
}

bool f_same_choice(const GoodsChoices& goods, size_t i, size_t j, double dConfidence)
{
    const size_t K = goods.iGoods;
    double d2 = 0.0;
    for (size_t k = 0; k < K; ++k) {
        const double d = goods.vQuantities[i * K + k] - goods.vQuantities[j * K + k];
        d2 += d * d;
    }
    return d2 <= dConfidence * dConfidence;
}

Cells f_goods_relation(const GoodsChoices& goods, AnalyzerMode iMode, double dConfidence)
{
    const Costs c = f_goods_costs(goods);
    const size_t n = c.size();
    Cells R(n, std::vector<char>(n));
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            const bool bCheap = iMode == AnalyzerMode::Garp ? c[i][j] < 1.0 : c[i][j] <= 1.0;
            R[i][j] = i != j && bCheap && !f_same_choice(goods, i, j, dConfidence);
        }
    }
    return R;
}

int f_violations(const Cells& R, AnalyzerMode iMode)
{
    const size_t n = R.size();
    int iCount = 0;
    if (iMode == AnalyzerMode::Warp) {
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                iCount += R[i][j] && R[j][i];
            }
        }
        return iCount;
    }
    const Cells reach = f_closure(R);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            iCount += R[i][j] && reach[j][i];
        }
    }
    return iCount;
}

double f_goods_e(const GoodsChoices& goods, AnalyzerMode iMode, double dConfidence)
{
    Cells R = f_goods_relation(goods, iMode, dConfidence);
    if (f_passes(R, iMode)) {
        return 1.0;
    }
    const Costs c = f_goods_costs(goods);
    std::vector<std::tuple<double, size_t, size_t>> vCells;
    for (size_t i = 0; i < R.size(); ++i) {
        for (size_t j = 0; j < R.size(); ++j) {
            if (R[i][j]) {
                vCells.emplace_back(c[i][j], i, j);
            }
        }
    }
    std::sort(vCells.begin(), vCells.end());
    // Removing cells never adds a violation: the first count of removals that passes, by bisection.
    auto f_passes_without = [&](size_t iRemoved) {
        Cells kept = R;
        for (size_t r = 0; r < iRemoved; ++r) {
            const auto& [d, i, j] = vCells[vCells.size() - 1 - r];
            kept[i][j] = 0;
        }
        return f_passes(kept, iMode);
    };
    size_t lo = 1, hi = vCells.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (f_passes_without(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return std::get<0>(vCells[vCells.size() - lo]);
}

double f_goods_ccei(const GoodsChoices& goods, AnalyzerMode iMode, double dConfidence)
{
    const Costs c = f_goods_costs(goods);
    const size_t n = c.size();
    std::vector<double> vCandidates{0.0};
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            if (i != j && !f_same_choice(goods, i, j, dConfidence) && c[i][j] <= 1.0) {
                vCandidates.push_back(c[i][j]);
            }
        }
    }
    std::sort(vCandidates.begin(), vCandidates.end());
    auto f_fails = [&](double e, bool bAbove) {
        Cells W(n, std::vector<char>(n)), S(n, std::vector<char>(n));
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                const bool bUsable = i != j && !f_same_choice(goods, i, j, dConfidence);
                W[i][j] = bUsable && c[i][j] <= e;
                S[i][j] = bUsable && (bAbove ? c[i][j] <= e : c[i][j] < e);
            }
        }
        if (iMode == AnalyzerMode::Warp) {
            return f_violations(W, iMode) > 0;
        }
        const Cells reach = f_closure(W);
        const Cells& closing = iMode == AnalyzerMode::Garp ? S : W;
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                if (closing[i][j] && reach[j][i]) {
                    return true;
                }
            }
        }
        return false;
    };
    // The first candidate at which, or just above which, the test fails; once failed it stays
    // failed at every larger e, so by bisection.
    auto f_fails_at_or_above = [&](double e) { return f_fails(e, false) || (e < 1.0 && f_fails(e, true)); };
    size_t lo = 0, hi = vCandidates.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (f_fails_at_or_above(vCandidates[mid])) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return hi < vCandidates.size() ? vCandidates[hi] + 0.0 : 1.0; // -0 as 0
}

GoodsChoices f_random_goods(std::mt19937_64& rng, size_t n, size_t K)
{
    GoodsChoices goods;
    goods.iGoods = K;
    std::uniform_int_distribution<int> price(1, 4), quantity(0, 3);
    std::vector<double> vLastX;
    for (size_t t = 0; t < n; ++t) {
        std::vector<double> vP(K), vX(K);
        for (size_t k = 0; k < K; ++k) {
            vP[k] = price(rng);
            vX[k] = quantity(rng);
        }
        if (!vLastX.empty() && rng() % 4 == 0) {
            vX = vLastX; // a repeated bundle
        }
        if (std::all_of(vX.begin(), vX.end(), [](double d) { return d == 0.0; })) {
            vX[0] = 1.0;
        }
        vLastX = vX;
        goods.vPrices.insert(goods.vPrices.end(), vP.begin(), vP.end());
        goods.vQuantities.insert(goods.vQuantities.end(), vX.begin(), vX.end());
    }
    return goods;
}

} // namespace varnexa::literal
