#include "LiteralAfriat.h"

#include "recover/AfriatUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnexa::literal {

AfriatLiteral f_afriat_literal(const Expenditures& ex)
{
    const size_t n = ex.n;
    AfriatLiteral out;
    std::vector<std::vector<char>> vR0(n, std::vector<char>(n, 0));
    for (size_t t = 0; t < n; ++t) {
        for (size_t s = 0; s < n; ++s) {
            vR0[t][s] = s != t && ex.f_cost(s, t) <= ex.f_own(t);
        }
    }
    std::vector<std::vector<char>> vR = vR0;
    for (size_t k = 0; k < n; ++k) {
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                vR[i][j] = vR[i][j] || (vR[i][k] && vR[k][j]);
            }
        }
    }
    for (size_t t = 0; t < n; ++t) {
        for (size_t s = 0; s < n; ++s) {
            if (ex.f_cost(s, t) < ex.f_own(t) && vR[s][t]) {
                return out; // t strictly directly preferred to s, and s revealed preferred to t
            }
        }
    }
    out.bPass = true;
    auto f_same = [&](size_t a, size_t b) { return a == b || (vR[a][b] && vR[b][a]); };
    std::vector<size_t> vLevel(n, 0);
    for (size_t iRound = 0; iRound < n; ++iRound) {
        for (size_t t = 0; t < n; ++t) {
            for (size_t s = 0; s < n; ++s) {
                if (!vR0[t][s] || f_same(t, s)) {
                    continue;
                }
                for (size_t m = 0; m < n; ++m) {
                    if (f_same(m, s)) {
                        vLevel[m] = std::max(vLevel[m], vLevel[t] + 1);
                    }
                }
            }
        }
    }
    out.vU.assign(n, 0.0);
    out.vLambda.assign(n, 0.0);
    const size_t iTop = n == 0 ? 0 : *std::max_element(vLevel.begin(), vLevel.end());
    for (size_t iLevel = 0; iLevel <= iTop && n > 0; ++iLevel) {
        for (size_t s = 0; s < n; ++s) {
            if (vLevel[s] != iLevel || iLevel == 0) {
                continue;
            }
            double dU = std::numeric_limits<double>::infinity();
            for (size_t m = 0; m < n; ++m) {
                for (size_t t = 0; t < n; ++t) {
                    if (f_same(s, m) && vLevel[t] < iLevel) {
                        dU = std::min(dU, f_afriat_bound(out.vU[t], out.vLambda[t], ex.f_cost(m, t) - ex.f_own(t)));
                    }
                }
            }
            out.vU[s] = dU;
        }
        for (size_t t = 0; t < n; ++t) {
            if (vLevel[t] != iLevel) {
                continue;
            }
            auto f_counts = [&](size_t s) { return vLevel[s] <= iLevel && !f_same(s, t) && out.vU[s] > out.vU[t]; };
            double dLambda = 1.0 / ex.f_own(t);
            for (size_t s = 0; s < n; ++s) {
                if (f_counts(s)) {
                    dLambda = std::max(dLambda, (out.vU[s] - out.vU[t]) / (ex.f_cost(s, t) - ex.f_own(t)));
                }
            }
            for (bool bShort = true; bShort;) {
                bShort = false;
                for (size_t s = 0; s < n; ++s) {
                    bShort = bShort
                        || (f_counts(s)
                            && f_afriat_bound(out.vU[t], dLambda, ex.f_cost(s, t) - ex.f_own(t)) < out.vU[s]);
                }
                if (bShort) {
                    dLambda = std::nextafter(dLambda, std::numeric_limits<double>::infinity());
                }
            }
            out.vLambda[t] = dLambda;
        }
    }
    return out;
}

} // namespace varnexa::literal
