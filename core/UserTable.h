// All loaded choices grouped by user: user id text -> the user's record in load order.
#pragma once

#include "core/GoodsChoices.h"
#include "core/UserRecord.h"

#include <map>
#include <string>
#include <vector>

namespace varnexa {

// Keys compare byte by byte as unsigned characters, a prefix first (std::string's order), so
// the ids 10, 2, 20, 3 walk as 10, 2, 20, 3. Every walk over the users follows this order.
//
// A table holds the line form (five columns) or the general form (K prices and K quantities per
// observation, f_goods() == K). Each user's record holds its choices in the form they were read
// in (UserRecord); the engine examines that form, and whatever needs budget lines (Recover, power)
// asks the record for them and refuses a table of K != 2.
class UserTable
{
public:
    using Map = std::map<std::string, UserRecord>;

    void f_clear()
    {
        mapUsers.clear();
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

    // Appends one general-form observation of K goods (the table's K once it has one).
    void f_append_goods(const std::string& userId, const double* pPrices, const double* pQuantities, size_t K)
    {
        iGoods = K;
        mapUsers[userId].f_add_goods(pPrices, pQuantities, 1, K);
    }

    // Appends iCount general observations of one user at once (prices and quantities K each, in
    // rows), with one look-up. The hint is where the user is likely to be (the previous run's
    // result, when ids come in order; f_end() at first); a wrong one costs a look-up.
    Map::iterator f_append_goods_run(Map::iterator itHint, const std::string& userId, const double* pPrices,
                                     const double* pQuantities, size_t iCount, size_t K)
    {
        iGoods = K;
        auto it = mapUsers.try_emplace(itHint, userId);
        it->second.f_add_goods(pPrices, pQuantities, iCount, K);
        return std::next(it);
    }

    // The same with the rows made already: moved in when the user is new, appended otherwise.
    Map::iterator f_append_goods_made(Map::iterator itHint, const std::string& userId, GoodsChoices&& goods)
    {
        iGoods = goods.iGoods;
        auto it = mapUsers.try_emplace(itHint, userId);
        it->second.f_add(std::move(goods));
        return std::next(it);
    }

    // Copies one user of another table of the same form.
    void f_copy_user(const UserTable& from, const std::string& userId)
    {
        if (const UserRecord* pRecord = from.f_find(userId)) {
            if (pRecord->f_goods()) {
                iGoods = from.iGoods;
            }
            mapUsers[userId].f_add(*pRecord);
        }
    }

    // The user's general record, or nullptr (the line form, or the user is not loaded).
    const GoodsChoices* f_find_goods(const std::string& userId) const
    {
        const UserRecord* pRecord = f_find(userId);
        return pRecord ? pRecord->f_goods() : nullptr;
    }

    // Appends at the end of the user's list; a new user starts with an empty list.
    void f_append(const std::string& userId, const Selection& sel) { mapUsers[userId].f_add_lines(&sel, 1); }

    // Appends iCount rows of one user at once: one look-up for a run of rows. itHint is where the
    // user is likely to be (the position after the previous run's user, when ids come in order);
    // a wrong hint costs a normal look-up. Returns the user's position, the next run's hint base.
    Map::iterator f_append_run(Map::iterator itHint, const std::string& userId, const Selection* pRows, size_t iCount)
    {
        auto it = mapUsers.try_emplace(itHint, userId);
        it->second.f_add_lines(pRows, iCount);
        return it;
    }
    Map::iterator f_end() { return mapUsers.end(); }

    // The user's record, or nullptr when the user is not loaded. Never changes the table.
    const UserRecord* f_find(const std::string& userId) const
    {
        auto it = mapUsers.find(userId);
        return it == mapUsers.end() ? nullptr : &it->second;
    }

    size_t f_user_count() const { return mapUsers.size(); }

    // Users in key order, for range-for walks.
    const Map& f_users() const { return mapUsers; }

private:
    Map mapUsers;
    size_t iGoods = 0;
    std::vector<std::string> vGoodNames;
};

} // namespace varnexa
