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

} // namespace varnexa
