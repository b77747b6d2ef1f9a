// The random choices on a subject's own budgets, and the streams they are drawn from: every draw
// of power, baseline and compare maps outputs of the one seeded generator by the rules here.
#pragma once

#include "core/RandomGenerator.h"
#include "core/Selection.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnexa {

// How a random chooser picks on a budget line.
enum class ChooserKind {
    Uniform = 0,     // uniform on the whole line
    Undominated = 1, // uniform on the part holding at least as much of the cheaper good
    Mix = 2,         // the subject's own choice, replaced by a uniform one with probability mu
};

inline constexpr std::array<std::string_view, 3> kChooserKindNames = {"uniform", "undominated", "mix"};

std::optional<ChooserKind> f_chooser_kind_from_name(std::string_view sName);
std::string_view f_chooser_kind_name(ChooserKind kind);

// The part of a budget's line a chooser draws from, as the interval [dLow, dHigh] of pass.
// Uniform: [0, maxPass]. Undominated: with t = maxHold * maxPass / (maxHold + maxPass), the pass
// at which both goods are equal, [t, maxPass] when pass is the cheaper good (maxPass > maxHold),
// [0, t] when hold is (maxHold > maxPass), the whole line when both cost the same.
struct PassInterval
{
    double dLow = 0.0;
    double dHigh = 0.0;
};
PassInterval f_pass_interval(const Selection& budget, ChooserKind kind);

// The bundle at pass = dLow + u * (dHigh - dLow) for u = f_map_unit(r), and hold on the line:
// maxHold * (1 - pass / maxPass) (0 when maxPass is 0). One output.
Selection f_bundle_on_line(const Selection& budget, const PassInterval& interval, uint64_t r);

// A random set of choices on the budgets of vOwn, into vOut (same size). Uniform and undominated
// take one output per budget in budget order; mix two per budget, both always taken: the first
// replaces the own choice when f_map_unit(r1) < dMu, the second is the replacing bundle then,
// drawn on the part of the line that replace names (Uniform: the whole line; Undominated).
void f_draw_choices(RandomGenerator& generator, const std::vector<Selection>& vOwn, ChooserKind kind, double dMu,
                    std::vector<Selection>& vOut, ChooserKind replace = ChooserKind::Uniform);

// Where a replacing draw of a mix comes from, by the names --replace takes: the whole line, or
// its undominated part.
inline constexpr std::array<std::string_view, 2> kReplaceNames = {"line", "undominated"};
std::optional<ChooserKind> f_replace_from_name(std::string_view sName);

// The seed of stream iStream of the subject userId under the run's seed: SplitMix64 over the
// seed, then the FNV-1a hash of the id's bytes, then the stream's number. A subject's draws
// depend on nothing else: not its place in the input, the shard or the threads.
uint64_t f_stream_seed(uint64_t iSeed, std::string_view sUser, uint64_t iStream);

// The streams one subject's draws are dealt over: stream k takes the draws k, k + K, k + 2K, ...
// A fixed number, so that the draws do not depend on the threads; enough for one subject (the
// window's case) to keep eight cores busy.
inline constexpr uint64_t kStreamsPerSubject = 32;

// The draws of stream k out of R dealt over K streams.
constexpr uint64_t f_stream_draws(uint64_t iDraws, uint64_t iStream, uint64_t iStreams)
{
    return iDraws / iStreams + (iStream < iDraws % iStreams ? 1 : 0);
}

} // namespace varnexa
