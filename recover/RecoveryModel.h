// The window-free model of the Recover view: one user's choices, a test bundle with the areas
// revealed preferred and revealed worse than it, and hypothetical budget sets whose pieces are
// rated consistent or not with the user's choices. No Qt here.
#pragma once

#include "analyzer/Analyzer.h"
#include "analyzer/MemoryBudget.h"
#include "core/Selection.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace varnexa {

// A point in value coordinates: first = x = the pass amount, second = y = the hold amount. The
// plotted square is PLOT_MIN <= x <= PLOT_MAX, PLOT_MIN <= y <= PLOT_MAX.
using ValuePoint = std::pair<double, double>;
inline constexpr double PLOT_MIN = 0.0;
inline constexpr double PLOT_MAX = 100.0;

enum class RegionKind : int {
    Preferred = 0,
    Worse = 1,
};

// One closed polygon; it closes from the last corner back to the first.
struct Region
{
    std::vector<ValuePoint> points; // corners in drawing order
    RegionKind kind = RegionKind::Preferred;

    friend bool operator==(const Region&, const Region&) = default;
};

// One vertex of a hypothetical budget line.
struct LinePoint
{
    double x = 0.0;          // pass
    double y = 0.0;          // hold
    bool consistent = false; // rating of the piece from this vertex to the next; unused on the last

    friend bool operator==(const LinePoint&, const LinePoint&) = default;
};

struct HypotheticalSet
{
    double maxHold = 0.0;            // as entered
    double maxPass = 0.0;            // as entered
    std::vector<LinePoint> vertices; // ascending by x

    friend bool operator==(const HypotheticalSet&, const HypotheticalSet&) = default;
};

// Holds a read-only reference to the user's choices: the caller keeps the vector alive and
// unchanged for the model's whole life. One object serves one thread at a time (f_add_set may use
// worker threads of its own inside the call).
class RecoveryModel
{
public:
    RecoveryModel(const std::vector<Selection>& vSel, AnalyzerMode iMode, double dConfidence);
    // The model keeps a reference, so a temporary list would dangle.
    RecoveryModel(std::vector<Selection>&& vSel, AnalyzerMode iMode, double dConfidence) = delete;

    // Makes (x, y) the test bundle and recomputes every region: regions[0] the Preferred area,
    // regions[1] the test bundle's own Worse area, then one Worse budget triangle per choice
    // revealed worse than the test bundle, in ascending choice index. A point outside the square
    // (0 and 100 are inside) returns false and changes nothing. Builds one relation over n + 1
    // selections: O(n^2).
    bool f_recover_at(double x, double y);

    // No test bundle ((-1, -1)) and no regions; the hypothetical sets stay.
    void f_clear_recovery();

    // (-1, -1) when there is no test bundle; any x < 0 means none.
    ValuePoint f_get_test_point() const;

    const std::vector<Region>& f_get_regions() const;

    // The index of the choice nearest to (x, y) (the lowest index among equally near ones), or -1
    // when the point lies outside the square, there is no choice, or the nearest is more than 10
    // units away.
    int f_find_nearest_sel(double x, double y) const;

    // The violation count of the user's own choices, against which the pieces of every later set
    // are rated. Taken once, before the first f_add_set; 0 until then.
    void f_compute_baseline();
    int f_get_baseline_violations() const;

    // Appends the set with limits dMaxHold, dMaxPass (nothing when either is 0): its budget line
    // cut at every crossing with a choice's budget line strictly inside the square, each piece
    // rated by whether its midpoint as an extra choice keeps the violation count at or below the
    // baseline. One analysis per piece, up to n + 1 of them, spread over the cores.
    void f_add_set(double dMaxHold, double dMaxPass);

    // Removes the first set whose limits equal both values exactly; the last set moves into the
    // gap. Nothing happens when none matches.
    void f_delete_set(double dMaxHold, double dMaxPass);

    // Removes the set at iPos of the list, the last set moving into the gap as in f_delete_set.
    // Returns false (and changes nothing) when iPos is not below the number of sets.
    bool f_delete_set_at(size_t iPos);

    // Removes the sets at the given positions of the list as it stands now (a selection of list
    // rows, in any order; repeats and positions past the end are ignored). The sets go one by one
    // in ascending position, each time the last remaining set moving into the gap, so the sets
    // left stand in the order that deleting them one by one from the list gives. Returns how many
    // went.
    size_t f_delete_sets_at(std::vector<size_t> vPositions);

    void f_delete_all_sets();

    // (maxHold, maxPass) of every set, in list order.
    std::vector<std::pair<double, double>> f_get_set_limits() const;

    const std::vector<HypotheticalSet>& f_get_sets() const;

    const std::vector<Selection>& f_get_selections() const;
    AnalyzerMode f_get_mode() const;
    double f_get_confidence() const;

    // Threads used by f_add_set: 0 (the default) picks the number of cores and rates small sets
    // serially, where starting threads costs more than it saves; any other value uses exactly that
    // many threads (1: serial). The ratings never depend on it.
    void f_set_thread_count(unsigned iThreads);

    // The memory the model's analyses may take together (the default budget unless set). A user
    // beyond it has f_refusal's text, and then no baseline, no regions and no sets are computed.
    void f_set_memory_budget(const MemoryBudget& budget);
    std::string f_refusal() const;

private:
    const std::vector<Selection>& vSelections;
    AnalyzerMode iMode;
    double dConfidence;
    ValuePoint testPoint{-1.0, -1.0};
    std::vector<Region> vRegions;
    std::vector<HypotheticalSet> vSets;
    int baselineViolations = 0;
    unsigned iThreadCount = 0;
    MemoryBudget memoryBudget;
};

// "N choices need about X GB; ..." when the analyses of a model over a user of n choices (each
// over n + 1 of them, with the test bundle or a piece's midpoint) do not fit budget; else empty.
std::string f_recovery_refusal(size_t n, AnalyzerMode iMode, const MemoryBudget& budget);

// The plot's mapping between value coordinates and client pixels: dScale pixels per unit on both
// axes (5 for the 500-pixel square of the template's plot), value (0, 0) at the plot rectangle's
// left (iLeft) and bottom (iBottom) edges. To pixels, iLeft + dScale x + dOffset (iBottom -
// dScale y + dOffset) is computed in double arithmetic and truncated toward zero; values beyond the
// range of int are clamped to it (a value that is not a number gives INT_MIN), so far-away corners
// (a set with limits 1e300) stay defined.
int f_value_to_column(int iLeft, double x, double dOffset = 0.0, double dScale = 5.0);
int f_value_to_row(int iBottom, double y, double dOffset = 0.0, double dScale = 5.0);
double f_column_to_value(int iLeft, int iColumn, double dScale = 5.0); // (iColumn - iLeft) / dScale
double f_row_to_value(int iBottom, int iRow, double dScale = 5.0);     // (iBottom - iRow) / dScale

} // namespace varnexa
