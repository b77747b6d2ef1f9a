#include "analyzer/Harp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnexa {

std::optional<double> f_harp(const Expenditures& ex, std::stop_token stop)
{
    std::vector<size_t> vNode; // the choices of positive expenditure
    for (size_t t = 0; t < ex.n; ++t) {
        if (ex.f_own(t) > 0.0) {
            vNode.push_back(t);
        }
    }
    const size_t m = vNode.size();
    // vLog[a * m + b]: the log ratio of step a -> b, bundle b at budget a's prices.
    std::vector<double> vLog(m * m);
    for (size_t a = 0; a < m; ++a) {
        for (size_t b = 0; b < m; ++b) {
            const double dRatio = ex.f_cost(vNode[b], vNode[a]) / ex.f_own(vNode[a]);
            if (!(dRatio > 0.0)) {
                return 0.0; // a cycle a -> b -> a of product 0
            }
            vLog[a * m + b] = std::log(dRatio);
        }
    }
    if (m == 0) {
        return 1.0;
    }
    // Karp: vWalk[k * m + v], the least weight of a walk of k steps ending at v from anywhere.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<double> vWalk((m + 1) * m, 0.0);
    for (size_t k = 1; k <= m; ++k) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        const double* pLast = vWalk.data() + (k - 1) * m;
        double* pNow = vWalk.data() + k * m;
        std::fill(pNow, pNow + m, kInf);
        for (size_t a = 0; a < m; ++a) {
            const double* pLog = vLog.data() + a * m;
            for (size_t b = 0; b < m; ++b) {
                pNow[b] = std::min(pNow[b], pLast[a] + pLog[b]);
            }
        }
    }
    double dMean = kInf;
    for (size_t v = 0; v < m; ++v) {
        double dWorst = -kInf;
        for (size_t k = 0; k < m; ++k) {
            dWorst = std::max(dWorst, (vWalk[m * m + v] - vWalk[k * m + v]) / static_cast<double>(m - k));
        }
        dMean = std::min(dMean, dWorst);
    }
    return std::exp(std::min(0.0, dMean));
}

uint64_t f_harp_peak_bytes(size_t n)
{
    const auto m = static_cast<uint64_t>(n);
    // The log ratios and the walks' table, the list of choices.
    return 8 * m * m + 8 * (m + 1) * m + 16 * m + 4096;
}

} // namespace varnexa
