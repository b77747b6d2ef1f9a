#include "analyzer/CutMeasures.h"

namespace varnexa {

CutProblem f_cut_problem(const Expenditures& ex, CutKind kind, double dDegree)
{
    CutProblem problem;
    problem.iNodes = ex.n;
    problem.dDegree = dDegree;
    problem.bCount = kind == CutKind::Swaps;
    for (size_t t = 0; t < ex.n; ++t) {
        for (size_t s = 0; s < ex.n; ++s) {
            const double dOwn = ex.f_own(t), dCost = ex.f_cost(s, t); // bundle s at budget t
            if (s == t || !(dOwn > 0.0) || !(ex.f_own(s) > 0.0) || !(dCost <= dOwn)) {
                continue;
            }
            const bool bStrict = dCost < dOwn;
            if (!bStrict && kind != CutKind::Swaps) {
                continue;
            }
            int iGroup = static_cast<int>(problem.vEdges.size());
            if (kind == CutKind::Varian) {
                iGroup = static_cast<int>(t);
            } else if (kind == CutKind::InverseVarian) {
                iGroup = static_cast<int>(s);
            }
            problem.vEdges.push_back({static_cast<int>(t), static_cast<int>(s), bStrict ? dCost / dOwn : 1.0, bStrict, iGroup});
        }
    }
    problem.iGroups = kind == CutKind::Varian || kind == CutKind::InverseVarian ? ex.n : problem.vEdges.size();
    return problem;
}

} // namespace varnexa
