// One user's choices in either form: budget-line choices, or the general form's observations.
#pragma once

#include "core/GoodsChoices.h"
#include "core/Selection.h"

#include <variant>
#include <vector>

namespace varnexa {

// A new record is an empty list of line choices; the first goods added make it a general record.
// A record holds one form: a user pooled from both forms holds lines.
class UserRecord
{
public:
    using Form = std::variant<std::vector<Selection>, GoodsChoices>;

    // The observations, in either form.
    size_t f_count() const
    {
        const auto* pLines = f_lines();
        return pLines ? pLines->size() : std::get<GoodsChoices>(form).f_count();
    }

    // The line form's choices, or nullptr for a general record.
    const std::vector<Selection>* f_lines() const { return std::get_if<std::vector<Selection>>(&form); }
    // The general record, or nullptr for the line form.
    const GoodsChoices* f_goods() const { return std::get_if<GoodsChoices>(&form); }
    // For std::visit: the engine's dispatch on the form.
    const Form& f_form() const { return form; }

    // The choices as budget lines: the line form's own, or a general record's through f_line_of,
    // made into vMade (exactly its budget lines for two goods; whatever needs lines refuses K != 2).
    const std::vector<Selection>& f_as_lines(std::vector<Selection>& vMade) const
    {
        if (const auto* pLines = f_lines()) {
            return *pLines;
        }
        const GoodsChoices& goods = std::get<GoodsChoices>(form);
        vMade.clear();
        vMade.reserve(goods.f_count());
        for (size_t t = 0; t < goods.f_count(); ++t) {
            vMade.push_back(f_line_of(goods.f_prices(t), goods.f_quantities(t), goods.iGoods));
        }
        return vMade;
    }

    // Hold and pass the first two quantities (pass 0 for one good), the limits where the spending
    // on those goods buys only one of them.
    static Selection f_line_of(const double* pPrices, const double* pQuantities, size_t K)
    {
        const double dPass = K > 1 ? pQuantities[1] : 0.0;
        const double dPassPrice = K > 1 ? pPrices[1] : 1.0;
        const double dSpent = pPrices[0] * pQuantities[0] + dPassPrice * dPass;
        return {pQuantities[0], dPass, dSpent / pPrices[0], dSpent / dPassPrice};
    }

    // Appends iCount line choices. A general record becomes its lines first: a user pooled from
    // both forms (five columns and two goods) keeps one list, as what reads lines sees it.
    void f_add_lines(const Selection* pRows, size_t iCount)
    {
        if (iCount == 0) {
            return;
        }
        if (f_goods()) {
            std::vector<Selection> vLines;
            f_as_lines(vLines);
            form = std::move(vLines);
        }
        auto& vMine = std::get<std::vector<Selection>>(form);
        vMine.insert(vMine.end(), pRows, pRows + iCount);
    }

    // Appends iCount observations of K goods (prices and quantities K each, in rows); to a user
    // with line choices already, as their lines (see f_add_lines).
    void f_add_goods(const double* pPrices, const double* pQuantities, size_t iCount, size_t K)
    {
        if (auto* pLines = std::get_if<std::vector<Selection>>(&form); pLines && !pLines->empty()) {
            for (size_t t = 0; t < iCount; ++t) {
                pLines->push_back(f_line_of(pPrices + t * K, pQuantities + t * K, K));
            }
            return;
        }
        if (!f_goods()) {
            form.emplace<GoodsChoices>().iGoods = K;
        }
        GoodsChoices& mine = std::get<GoodsChoices>(form);
        mine.vPrices.insert(mine.vPrices.end(), pPrices, pPrices + iCount * K);
        mine.vQuantities.insert(mine.vQuantities.end(), pQuantities, pQuantities + iCount * K);
    }

    // Appends a general record, moved in whole when this record is still empty.
    void f_add(GoodsChoices&& goods)
    {
        if (f_count() == 0) {
            form = std::move(goods);
            return;
        }
        f_add_goods(goods.vPrices.data(), goods.vQuantities.data(), goods.f_count(), goods.iGoods);
    }

    // Appends another record.
    void f_add(const UserRecord& other)
    {
        if (const auto* pLines = other.f_lines()) {
            f_add_lines(pLines->data(), pLines->size());
        } else {
            const GoodsChoices& goods = *other.f_goods();
            f_add_goods(goods.vPrices.data(), goods.vQuantities.data(), goods.f_count(), goods.iGoods);
        }
    }

    friend bool operator==(const UserRecord&, const UserRecord&) = default;

private:
    Form form;
};

} // namespace varnexa
