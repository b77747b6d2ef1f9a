#include "LiteralCcei.h"

#include <algorithm>
#include <cmath>

namespace varnexa::literal {

namespace {

using Matrix = std::vector<std::vector<char>>;

// Whether the test of the mode fails with the weak cells W and the strict cells S.
bool f_fails(const Matrix& W, const Matrix& S, int iMode)
{
    const size_t n = W.size();
    if (iMode == 2) {
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                if (i != j && W[i][j] && W[j][i]) {
                    return true;
                }
            }
        }
        return false;
    }
    // reach[a][b]: a path of weak cells from a to b, by Warshall's algorithm.
    Matrix reach = W;
    for (size_t k = 0; k < n; ++k) {
        for (size_t a = 0; a < n; ++a) {
            if (!reach[a][k]) {
                continue;
            }
            for (size_t b = 0; b < n; ++b) {
                if (reach[k][b]) {
                    reach[a][b] = 1;
                }
            }
        }
    }
    // A cell i -> j closes a cycle when j reaches i; under GARP that cell must be strict.
    const Matrix& closing = iMode == 1 ? S : W;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            if (closing[i][j] && reach[j][i]) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

double f_ccei(const std::vector<Selection>& vSel, AnalyzerMode iMode, double dConfidence)
{
    const int iAxiom = static_cast<int>(iMode); // 0 SARP, 1 GARP, 2 WARP
    const size_t n = vSel.size();
    const double dTolerance = dConfidence * dConfidence;
    std::vector<std::vector<double>> c(n, std::vector<double>(n, NAN));
    std::vector<double> vCandidates{0.0};
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            const Selection& a = vSel[i];
            const Selection& b = vSel[j];
            const double dh = a.hold - b.hold, dp = a.pass - b.pass;
            if (i == j || b.maxPass == 0.0 || dh * dh + dp * dp <= dTolerance) {
                continue;
            }
            c[i][j] = (a.pass / b.maxPass + a.hold / b.maxHold) / (b.pass / b.maxPass + b.hold / b.maxHold);
            if (c[i][j] >= 0.0 && c[i][j] <= 1.0) {
                vCandidates.push_back(c[i][j]);
            }
        }
    }
    std::sort(vCandidates.begin(), vCandidates.end());
    // Between two neighbouring candidates the weak and the strict cells are both those up to the
    // lower one; so the test is asked at each candidate and just above it. Cells at e are cells
    // at every larger e, so once failed the test stays failed: the first candidate where it
    // fails is found by bisection over the sorted candidates.
    auto f_fails_at_or_above = [&](double e) {
        Matrix W(n, std::vector<char>(n)), S(n, std::vector<char>(n));
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                W[i][j] = c[i][j] <= e;
                S[i][j] = c[i][j] < e;
            }
        }
        return f_fails(W, S, iAxiom) || (e < 1.0 && f_fails(W, W, iAxiom));
    };
    size_t lo = 0, hi = vCandidates.size(); // the first failing candidate is in [lo, hi]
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

} // namespace varnexa::literal
