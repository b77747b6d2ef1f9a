#include "power/ChoiceDraws.h"

namespace varnexa {

std::optional<ChooserKind> f_chooser_kind_from_name(std::string_view sName)
{
    for (size_t k = 0; k < kChooserKindNames.size(); ++k) {
        if (kChooserKindNames[k] == sName) {
            return static_cast<ChooserKind>(k);
        }
    }
    return std::nullopt;
}

std::string_view f_chooser_kind_name(ChooserKind kind)
{
    return kChooserKindNames[static_cast<size_t>(kind)];
}

PassInterval f_pass_interval(const Selection& budget, ChooserKind kind)
{
    if (kind != ChooserKind::Undominated || budget.maxHold == budget.maxPass) {
        return {0.0, budget.maxPass};
    }
    const double dSum = budget.maxHold + budget.maxPass;
    const double t = dSum > 0.0 ? budget.maxHold * budget.maxPass / dSum : 0.0;
    return budget.maxPass > budget.maxHold ? PassInterval{t, budget.maxPass} : PassInterval{0.0, t};
}

Selection f_bundle_on_line(const Selection& budget, const PassInterval& interval, uint64_t r)
{
    const double u = RandomGenerator::f_map_unit(r);
    Selection sel = budget;
    sel.pass = interval.dLow + u * (interval.dHigh - interval.dLow);
    sel.hold = budget.maxPass > 0.0 ? budget.maxHold * (1.0 - sel.pass / budget.maxPass) : 0.0;
    return sel;
}

std::optional<ChooserKind> f_replace_from_name(std::string_view sName)
{
    if (sName == kReplaceNames[0]) {
        return ChooserKind::Uniform;
    }
    if (sName == kReplaceNames[1]) {
        return ChooserKind::Undominated;
    }
    return std::nullopt;
}

void f_draw_choices(RandomGenerator& generator, const std::vector<Selection>& vOwn, ChooserKind kind, double dMu,
                    std::vector<Selection>& vOut, ChooserKind replace)
{
    vOut.resize(vOwn.size());
    for (size_t i = 0; i < vOwn.size(); ++i) {
        if (kind == ChooserKind::Mix) {
            const bool bReplace = RandomGenerator::f_map_unit(generator.f_draw()) < dMu;
            const uint64_t r = generator.f_draw();
            vOut[i] = bReplace ? f_bundle_on_line(vOwn[i], f_pass_interval(vOwn[i], replace), r) : vOwn[i];
        } else {
            vOut[i] = f_bundle_on_line(vOwn[i], f_pass_interval(vOwn[i], kind), generator.f_draw());
        }
    }
}

uint64_t f_stream_seed(uint64_t iSeed, std::string_view sUser, uint64_t iStream)
{
    uint64_t iHash = 14695981039346656037ULL; // FNV-1a
    for (const char c : sUser) {
        iHash = (iHash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return f_mix_seed(f_mix_seed(f_mix_seed(iSeed) ^ iHash) + iStream);
}

} // namespace varnexa
