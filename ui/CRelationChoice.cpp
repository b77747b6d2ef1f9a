#include "ui/CRelationChoice.h"

#include <QComboBox>

namespace varnexa::ui {

QString f_relation_choice_text(RelationKind kind)
{
    for (const RelationChoice& choice : kRelationChoices) {
        if (choice.kind == kind) {
            return QString::fromUtf8(choice.text.data(), static_cast<qsizetype>(choice.text.size()));
        }
    }
    return QString();
}

QComboBox* f_make_relation_choice(QWidget* pParent, const QString& sName, RelationKind shown)
{
    auto* p = new QComboBox(pParent);
    p->setObjectName(sName);
    // Left to its long entry, the box would widen the whole row it stands in.
    p->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    p->setMinimumContentsLength(8);
    for (const RelationChoice& choice : kRelationChoices) {
        p->addItem(f_relation_choice_text(choice.kind));
        if (choice.kind == shown) {
            p->setCurrentIndex(p->count() - 1);
        }
    }
    return p;
}

RelationKind f_chosen_relation(const QComboBox* pChoice)
{
    const int i = pChoice->currentIndex();
    return i >= 0 && static_cast<size_t>(i) < kRelationChoices.size() ? kRelationChoices[static_cast<size_t>(i)].kind
                                                                      : kRelationChoices[0].kind;
}

} // namespace varnexa::ui
