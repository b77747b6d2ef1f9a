// All loaded choices grouped by user: user id text -> the user's choices in load order.
#pragma once

#include "core/GoodsChoices.h"
#include "core/Selection.h"

#include <map>
#include <string>
#include <vector>

namespace varnexa {

// Keys compare byte by byte as unsigned characters, a prefix first (std::string's order), so
// the ids 10, 2, 20, 3 walk as 10, 2, 20, 3. Every walk over the users follows this order.
//
// A table holds the line form (five columns) or the general form (K prices and K quantities per
// observation, f_goods() == K). In the general form each user's list holds one Selection per
// observation too, so that everything that counts choices or walks the users works unchanged: the
// first two goods as hold and pass and the limits of the line through them at the prices of those
// two (for two goods exactly the observation's budget line). The engine examines the general
// record (f_find_goods); whatever needs a line (the Recover view) refuses a table of K != 2.
class UserTable
{
public:
    using Map = std::map<std::string, std::vector<Selection>>;
    using GoodsMap = std::map<std::string, GoodsChoices>;

    void f_clear()
    {
        mapUsers.clear();
        mapGoods.clear();
        iGoods = 0;
        vGoodNames.clear();
    }

    // The goods of the general form; 0 for the line form.
    size_t f_goods() const { return iGoods; }

    // The general form's goods by name, in the order of the records' columns ("1".."K" for
    // p1..pK or headerless rows, else what follows price_), so that tables of the same goods
    // are pooled good by good; empty for the line form.
    const std::vector<std::string>& f_good_names() const { return vGoodNames; }
    void f_set_good_names(std::vector<std::string> vNames) { vGoodNames = std::move(vNames); }

    // Appends one general-form observation of K goods (the table's K once it has one): K prices,
    // K quantities, and the Selection described above.
    void f_append_goods(const std::string& userId, const double* pPrices, const double* pQuantities, size_t K)
    {
        iGoods = K;
        GoodsChoices& goods = mapGoods[userId];
        goods.iGoods = K;
        goods.vPrices.insert(goods.vPrices.end(), pPrices, pPrices + K);
        goods.vQuantities.insert(goods.vQuantities.end(), pQuantities, pQuantities + K);
        mapUsers[userId].push_back(f_line_of(pPrices, pQuantities, K));
    }

    // Appends iCount general observations of one user at once (prices and quantities K each, in
    // rows), with one look-up per map. The hint is where the user is likely to be (the previous
    // run's result, when ids come in order; f_goods_end() at first); a wrong one costs a look-up.
    struct GoodsHint
    {
        Map::iterator itUsers;
        GoodsMap::iterator itGoods;
    };
    GoodsHint f_goods_end() { return {mapUsers.end(), mapGoods.end()}; }
    GoodsHint f_append_goods_run(GoodsHint hint, const std::string& userId, const double* pPrices,
                                 const double* pQuantities, size_t iCount, size_t K)
    {
        iGoods = K;
        auto it = mapUsers.try_emplace(hint.itUsers, userId);
        auto itGoods = mapGoods.try_emplace(hint.itGoods, userId);
        GoodsChoices& goods = itGoods->second;
        goods.iGoods = K;
        goods.vPrices.insert(goods.vPrices.end(), pPrices, pPrices + iCount * K);
        goods.vQuantities.insert(goods.vQuantities.end(), pQuantities, pQuantities + iCount * K);
        it->second.reserve(it->second.size() + iCount);
        for (size_t t = 0; t < iCount; ++t) {
            it->second.push_back(f_line_of(pPrices + t * K, pQuantities + t * K, K));
        }
        return {std::next(it), std::next(itGoods)};
    }

    // The same with the rows made already: moved in when the user is new, appended otherwise.
    GoodsHint f_append_goods_made(GoodsHint hint, const std::string& userId, GoodsChoices&& goods,
                                  std::vector<Selection>&& vSel)
    {
        iGoods = goods.iGoods;
        auto it = mapUsers.try_emplace(hint.itUsers, userId);
        auto itGoods = mapGoods.try_emplace(hint.itGoods, userId);
        if (it->second.empty()) {
            it->second = std::move(vSel);
            itGoods->second = std::move(goods);
        } else {
            it->second.insert(it->second.end(), vSel.begin(), vSel.end());
            GoodsChoices& mine = itGoods->second;
            mine.vPrices.insert(mine.vPrices.end(), goods.vPrices.begin(), goods.vPrices.end());
            mine.vQuantities.insert(mine.vQuantities.end(), goods.vQuantities.begin(), goods.vQuantities.end());
        }
        return {std::next(it), std::next(itGoods)};
    }

    // Copies one user of another table of the same form (its list and its general record).
    void f_copy_user(const UserTable& from, const std::string& userId)
    {
        if (const auto* pSel = from.f_find(userId)) {
            auto& vMine = mapUsers[userId];
            vMine.insert(vMine.end(), pSel->begin(), pSel->end());
        }
        if (const GoodsChoices* pGoods = from.f_find_goods(userId)) {
            iGoods = pGoods->iGoods;
            GoodsChoices& mine = mapGoods[userId];
            mine.iGoods = pGoods->iGoods;
            mine.vPrices.insert(mine.vPrices.end(), pGoods->vPrices.begin(), pGoods->vPrices.end());
            mine.vQuantities.insert(mine.vQuantities.end(), pGoods->vQuantities.begin(), pGoods->vQuantities.end());
        }
    }

    // The line form's view of a general observation: hold and pass the first two quantities
    // (pass 0 for one good), the limits where the spending on those goods buys only one of them.
    static Selection f_line_of(const double* pPrices, const double* pQuantities, size_t K)
    {
        const double dPass = K > 1 ? pQuantities[1] : 0.0;
        const double dPassPrice = K > 1 ? pPrices[1] : 1.0;
        const double dSpent = pPrices[0] * pQuantities[0] + dPassPrice * dPass;
        return {pQuantities[0], dPass, dSpent / pPrices[0], dSpent / dPassPrice};
    }

    // The user's general record, or nullptr (the line form, or the user is not loaded).
    const GoodsChoices* f_find_goods(const std::string& userId) const
    {
        auto it = mapGoods.find(userId);
        return it == mapGoods.end() ? nullptr : &it->second;
    }
    const GoodsMap& f_goods_users() const { return mapGoods; }

    // Appends at the end of the user's list; a new user starts with an empty list.
    void f_append(const std::string& userId, const Selection& sel) { mapUsers[userId].push_back(sel); }

    // Appends iCount rows of one user at once: one look-up for a run of rows. itHint is where the
    // user is likely to be (the position after the previous run's user, when ids come in order);
    // a wrong hint costs a normal look-up. Returns the user's position, the next run's hint base.
    Map::iterator f_append_run(Map::iterator itHint, const std::string& userId, const Selection* pRows, size_t iCount)
    {
        auto it = mapUsers.try_emplace(itHint, userId);
        it->second.insert(it->second.end(), pRows, pRows + iCount);
        return it;
    }
    Map::iterator f_end() { return mapUsers.end(); }

    // The user's list, or nullptr when the user is not loaded. Never changes the table.
    const std::vector<Selection>* f_find(const std::string& userId) const
    {
        auto it = mapUsers.find(userId);
        return it == mapUsers.end() ? nullptr : &it->second;
    }

    size_t f_user_count() const { return mapUsers.size(); }

    // Users in key order, for range-for walks.
    const Map& f_users() const { return mapUsers; }

private:
    Map mapUsers;
    GoodsMap mapGoods; // the general form's records, same keys as mapUsers
    size_t iGoods = 0;
    std::vector<std::string> vGoodNames;
};

} // namespace varnexa
