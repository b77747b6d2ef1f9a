// The two ways of building the revealed-preference relation, and the one mapping between a
// relation and its names.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace varnexa {

// Line: the program's own relation (a bundle on or below budget line j, strictly below it under
// GARP; GARP a cycle of strict steps). Expenditure: the published one (Varian 1982): choice j is
// revealed preferred to i when p_j.x_i <= e p_j.x_j, strictly when <; GARP a cycle of weak steps
// with one strict step.
enum class RelationKind { Line = 0, Expenditure = 1 };

// Lower-case names, as the command line takes them, in the order of the values.
inline constexpr std::array<std::string_view, 2> kRelationNames = {"line", "expenditure"};

constexpr std::string_view f_relation_name(RelationKind kind)
{
    return kind == RelationKind::Expenditure ? kRelationNames[1] : kRelationNames[0];
}

// The relation of an exact lower-case name; nullopt for another name.
constexpr std::optional<RelationKind> f_relation_from_name(std::string_view sName)
{
    for (size_t k = 0; k < kRelationNames.size(); ++k) {
        if (kRelationNames[k] == sName) {
            return static_cast<RelationKind>(k);
        }
    }
    return std::nullopt;
}

// What does not fit in a relation asked for, in the words every front end shows after the name of
// its own option: sOption "relation" or "efficiency", sWhy the reason; both empty when it fits.
// named: the relation given, nullopt when taken by default; bEfficiency: an efficiency was given;
// bGoods: the data are prices and quantities, which have no budget line.
struct RelationRefusal
{
    std::string_view sOption;
    std::string_view sWhy;
};

constexpr RelationRefusal f_relation_refusal(std::optional<RelationKind> named, bool bEfficiency, bool bGoods)
{
    if (bGoods && named == RelationKind::Line) {
        return {"relation",
                "prices and quantities have no budget line; they are tested under the expenditure "
                "relation only"};
    }
    const RelationKind kind = bGoods ? RelationKind::Expenditure : named.value_or(RelationKind::Line);
    if (bEfficiency && kind != RelationKind::Expenditure) {
        return {"efficiency", "needs the expenditure relation (the budget-line relation has no efficiency)"};
    }
    return {};
}

// Whether e is an efficiency the expenditure relation takes: above 0 and at most 1.
constexpr bool f_efficiency_fits(double e)
{
    return e > 0.0 && e <= 1.0;
}

} // namespace varnexa
