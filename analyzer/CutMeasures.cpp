#include "analyzer/CutMeasures.h"

namespace varnexa {

CutProblem f_cut_problem(const Expenditures& ex, CutKind kind, double dDegree)
{
    CutProblem problem;
    problem.iNodes = ex.n;
    problem.dDegree = dDegree;
    problem.bCount = kind == CutKind::Swaps || kind == CutKind::HoutmanMaks;
    const bool bWeakToo = problem.bCount;
    for (size_t t = 0; t < ex.n; ++t) {
        for (size_t s = 0; s < ex.n; ++s) {
            const double dOwn = ex.f_own(t), dCost = ex.f_cost(s, t); // bundle s at budget t
            // A choice is related to itself only strictly (its permuted bundle costs less at its prices).
            if ((s == t && !(dCost < dOwn)) || !(dOwn > 0.0) || !(ex.f_own(s) > 0.0) || !(dCost <= dOwn)) {
                continue;
            }
            const bool bStrict = dCost < dOwn;
            if (!bStrict && !bWeakToo) {
                continue;
            }
            int iGroup = static_cast<int>(problem.vEdges.size());
            double r = bStrict ? dCost / dOwn : 1.0;
            if (kind == CutKind::Varian) {
                iGroup = static_cast<int>(t);
            } else if (kind == CutKind::InverseVarian) {
                iGroup = static_cast<int>(s);
            } else if (kind == CutKind::HoutmanMaks) {
                iGroup = static_cast<int>(t);
                r = 0.0; // any cut of a choice removes all its relations
            }
            problem.vEdges.push_back({static_cast<int>(t), static_cast<int>(s), r, bStrict, iGroup});
        }
    }
    const bool bPerChoice = kind == CutKind::Varian || kind == CutKind::InverseVarian || kind == CutKind::HoutmanMaks;
    problem.iGroups = bPerChoice ? ex.n : problem.vEdges.size();
    return problem;
}

uint64_t f_cut_measure_peak_bytes(size_t n)
{
    const auto iCells = static_cast<uint64_t>(n) * static_cast<uint64_t>(n);
    // The edges' list, at most twice its size while it grows.
    return 2 * sizeof(CutEdge) * iCells + f_least_cuts_peak_bytes(n, iCells, iCells);
}

} // namespace varnexa
