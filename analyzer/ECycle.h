// Which choices set E: the cycle (or mutual pair) that still stands just before E's last
// relation is removed, and its text.
#pragma once

#include <string>
#include <vector>

namespace varnexa {

class Analyzer;

// The cycle behind E after Analyzer::f_examine computed it for a user with violations: the
// relation removed last (Analyzer::f_last_removed, whose cost is E) and the shortest path back
// through the relations kept before it, successors in ascending index (under WARP the pair
// itself). Choices by 0-based index, each directly revealed preferred to the next, first repeated
// last: the last relation's column first, its row second. Empty when f_last_removed is nullopt.
// O(n^2).
std::vector<int> f_e_cycle(const Analyzer& analyzer);

// A cycle as its 1-based choice numbers, as the details text numbers them, joined by '>':
// "12>31>12". Empty for an empty cycle.
std::string f_cycle_text(const std::vector<int>& vCycle);

} // namespace varnexa
