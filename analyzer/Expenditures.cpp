#include "analyzer/Expenditures.h"

#include <algorithm>
#include <utility>

namespace varnexa {

Expenditures f_expenditures(const std::vector<Selection>& vSel)
{
    Expenditures ex;
    ex.n = vSel.size();
    ex.vCost.resize(ex.n * ex.n);
    ex.vOwn.resize(ex.n);
    for (size_t i = 0; i < ex.n; ++i) {
        for (size_t j = 0; j < ex.n; ++j) {
            // The relation's own cost of the cell, in the same order of operations.
            ex.vCost[i * ex.n + j] = vSel[i].pass / vSel[j].maxPass + vSel[i].hold / vSel[j].maxHold;
        }
    }
    for (size_t j = 0; j < ex.n; ++j) {
        ex.vOwn[j] = ex.vCost[j * ex.n + j];
    }
    return ex;
}

Expenditures f_expenditures(const GoodsChoices& goods)
{
    Expenditures ex;
    ex.n = goods.f_count();
    ex.vCost.resize(ex.n * ex.n);
    ex.vOwn.resize(ex.n);
    for (size_t i = 0; i < ex.n; ++i) {
        const double* pX = goods.f_quantities(i);
        for (size_t j = 0; j < ex.n; ++j) {
            const double* pP = goods.f_prices(j);
            double d = 0.0;
            for (size_t k = 0; k < goods.iGoods; ++k) {
                d += pP[k] * pX[k];
            }
            ex.vCost[i * ex.n + j] = d;
        }
    }
    for (size_t j = 0; j < ex.n; ++j) {
        ex.vOwn[j] = ex.vCost[j * ex.n + j];
    }
    return ex;
}

Expenditures f_symmetric_expenditures(const GoodsChoices& goods)
{
    Expenditures ex = f_expenditures(goods);
    const size_t K = goods.iGoods;
    std::vector<size_t> vPerm(K);
    for (size_t i = 0; i < ex.n; ++i) {
        const double* pX = goods.f_quantities(i);
        for (size_t j = 0; j < ex.n; ++j) {
            const double* pP = goods.f_prices(j);
            for (size_t k = 0; k < K; ++k) {
                vPerm[k] = k;
            }
            double& dLeast = ex.vCost[i * ex.n + j];
            while (std::next_permutation(vPerm.begin(), vPerm.end())) {
                double d = 0.0;
                for (size_t k = 0; k < K; ++k) {
                    d += pP[k] * pX[vPerm[k]];
                }
                dLeast = std::min(dLeast, d);
            }
        }
    }
    return ex;
}

Expenditures f_symmetric_expenditures(const std::vector<Selection>& vSel)
{
    Expenditures ex = f_expenditures(vSel);
    for (size_t i = 0; i < ex.n; ++i) {
        for (size_t j = 0; j < ex.n; ++j) {
            // The mirrored bundle: hold and pass exchanged.
            const double dMirror = vSel[i].hold / vSel[j].maxPass + vSel[i].pass / vSel[j].maxHold;
            ex.vCost[i * ex.n + j] = std::min(ex.vCost[i * ex.n + j], dMirror);
        }
    }
    return ex;
}

Expenditures f_expenditures(size_t n, std::vector<double> vCost)
{
    Expenditures ex;
    ex.n = n;
    ex.vCost = std::move(vCost);
    ex.vOwn.resize(n);
    for (size_t j = 0; j < n; ++j) {
        ex.vOwn[j] = ex.vCost[j * n + j];
    }
    return ex;
}

} // namespace varnexa
