// The windows' choice of relation: one list of entries, shown the same way in every window that
// asks for it, each entry with the relation it stands for.
#pragma once

#include "analyzer/RelationKind.h"

#include <QString>

#include <array>
#include <string_view>

class QComboBox;
class QWidget;

namespace varnexa::ui {

struct RelationChoice
{
    RelationKind kind;
    std::string_view text;
};

// In the order shown: the program's own relation first, the default.
inline constexpr std::array<RelationChoice, 2> kRelationChoices = {{
    {RelationKind::Line, "Budget line"},
    {RelationKind::Expenditure, "Expenditure (published GARP)"},
}};

// The text of a relation's entry.
QString f_relation_choice_text(RelationKind kind);

// A combo box named sName with every entry, showing the one of `shown`; eight characters wide at
// least, the long entry cut in the box and whole in its list.
QComboBox* f_make_relation_choice(QWidget* pParent, const QString& sName, RelationKind shown);

// The relation of the entry shown.
RelationKind f_chosen_relation(const QComboBox* pChoice);

} // namespace varnexa::ui
