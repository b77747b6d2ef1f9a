// Varian's index, its inverse, the normalised minimum cost index and the swaps index of the
// expenditure relation, as cut problems (analyzer/CycleCuts.h). With r_ts = p_t·x_s / p_t·x_t,
// choice t is revealed preferred to s when r_ts <= 1, strictly when r_ts < 1.
#pragma once

#include "analyzer/CycleCuts.h"
#include "analyzer/Expenditures.h"

namespace varnexa {

enum class CutKind {
    Varian,        // a_t per choice t: t R s strictly when r_ts < 1 - a_t
    InverseVarian, // a_s per bundle compared: t R s strictly when r_ts < 1 - a_s
    Nmci,          // a_ts per relation: t R s strictly when r_ts < 1 - a_ts
    Swaps,         // relations removed, weak ones too, until no cycle with a strict one is left
    HoutmanMaks,   // choices removed (all their relations at once): the published Houtman-Maks index
};

// The problem over the choices of positive expenditure (a choice of none lies on no cycle). The
// adjusted measures keep only the strict relations: a weak one (r_ts = 1) goes for an adjustment
// as small as wished, so it never costs (the index is an infimum, as the CCEI is a supremum).
CutProblem f_cut_problem(const Expenditures& ex, CutKind kind, double dDegree);

// The bytes the least cuts of a user of n choices take at most, the problem with its search: an
// edge per cell (self-loops too), a group per edge.
uint64_t f_cut_measure_peak_bytes(size_t n);

} // namespace varnexa
