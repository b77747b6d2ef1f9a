#include "LiteralExpenditure.h"

#include "ExactReferences.h"

namespace varnexa::literal {

namespace {

ExpenditureCells f_sized(size_t n)
{
    ExpenditureCells cells;
    cells.vWeak.assign(n, std::vector<char>(n, 0));
    cells.vStrict = cells.vWeak;
    cells.vSame = cells.vWeak;
    return cells;
}

} // namespace

ExpenditureCells f_expenditure_cells(const std::vector<Selection>& vSel, double dEfficiency, double dConfidence)
{
    const size_t n = vSel.size();
    ExpenditureCells cells = f_sized(n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            const Selection& a = vSel[i];
            const Selection& b = vSel[j];
            const double dh = a.hold - b.hold, dp = a.pass - b.pass;
            const bool bSame = dh * dh + dp * dp <= dConfidence * dConfidence;
            const double dCost = a.pass / b.maxPass + a.hold / b.maxHold;
            const double dOwn = b.pass / b.maxPass + b.hold / b.maxHold;
            const bool bUsable = i != j && b.maxPass != 0.0;
            cells.vSame[i][j] = i != j && bSame;
            cells.vWeak[i][j] = bUsable && dCost / dOwn <= dEfficiency;
            cells.vStrict[i][j] = bUsable && !bSame && dCost / dOwn < dEfficiency;
        }
    }
    return cells;
}

ExpenditureCells f_expenditure_cells(const GoodsChoices& goods, double dEfficiency, double dConfidence)
{
    const size_t n = goods.f_count(), K = goods.iGoods;
    ExpenditureCells cells = f_sized(n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            double dCost = 0.0, dOwn = 0.0, dDist = 0.0;
            for (size_t k = 0; k < K; ++k) {
                dCost += goods.f_prices(j)[k] * goods.f_quantities(i)[k];
                dOwn += goods.f_prices(j)[k] * goods.f_quantities(j)[k];
                const double d = goods.f_quantities(i)[k] - goods.f_quantities(j)[k];
                dDist += d * d;
            }
            const double c = dCost / dOwn;
            const bool bSame = dDist <= dConfidence * dConfidence;
            cells.vSame[i][j] = i != j && bSame;
            cells.vWeak[i][j] = i != j && c <= dEfficiency;
            cells.vStrict[i][j] = i != j && !bSame && c < dEfficiency;
        }
    }
    return cells;
}

int f_expenditure_violations(const ExpenditureCells& cells, AnalyzerMode iMode, const std::vector<char>& vDropped)
{
    const size_t n = cells.vWeak.size();
    auto f_in = [&](size_t i) { return vDropped.empty() || !vDropped[i]; };
    int iCount = 0;
    if (iMode == AnalyzerMode::Warp) {
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                if (f_in(i) && f_in(j) && cells.vWeak[i][j] && cells.vWeak[j][i] && !cells.vSame[i][j]) {
                    ++iCount;
                }
            }
        }
        return iCount;
    }
    // Warshall: path[a][b] when a chain of weak cells leads from a to b through choices kept.
    std::vector<std::vector<char>> path(n, std::vector<char>(n, 0));
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = 0; b < n; ++b) {
            path[a][b] = f_in(a) && f_in(b) && cells.vWeak[a][b];
        }
    }
    for (size_t k = 0; k < n; ++k) {
        for (size_t a = 0; a < n; ++a) {
            for (size_t b = 0; b < n; ++b) {
                if (path[a][k] && path[k][b]) {
                    path[a][b] = 1;
                }
            }
        }
    }
    // Cell (i, j) is "x_j R0 x_i"; x_i R x_j is a chain of cells from j to i.
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            if (!f_in(i) || !f_in(j) || !path[j][i]) {
                continue;
            }
            if (iMode == AnalyzerMode::Garp ? cells.vStrict[i][j] : cells.vWeak[i][j] && !cells.vSame[i][j]) {
                ++iCount;
            }
        }
    }
    return iCount;
}

int f_expenditure_exact_v(const ExpenditureCells& cells, AnalyzerMode iMode)
{
    return reference::f_brute_exact_v(cells.vWeak.size(), [&](const std::vector<char>& vDropped) {
        return f_expenditure_violations(cells, iMode, vDropped) > 0;
    });
}

} // namespace varnexa::literal
