// The homothetic efficiency (HARP, Heufer and Hjertstrand 2019): the largest e at which the
// homothetic axiom of revealed preference holds, e^k <= the product of the cost ratios
// p_t·x_s / p_t·x_t along every cycle of k steps over all choices.
#pragma once

#include "analyzer/Expenditures.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>

namespace varnexa {

// exp(the minimum mean cycle of the log cost ratios), by Karp's method on the complete graph of
// the choices of positive expenditure (self-loops included), O(T^3); at most 1, and 0 when a
// bundle costs nothing at another budget. 1 for fewer than two such choices. Nothing when the stop
// request came.
std::optional<double> f_harp(const Expenditures& ex, std::stop_token stop = {});

// The bytes f_harp of n choices takes at most beyond the expenditures.
uint64_t f_harp_peak_bytes(size_t n);

} // namespace varnexa
