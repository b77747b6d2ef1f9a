// All loaded choices grouped by user: user id text -> the user's choices in load order.
#pragma once

#include "core/Selection.h"

#include <map>
#include <string>
#include <vector>

namespace varnexa {

// Keys compare byte by byte as unsigned characters, a prefix first (std::string's order), so
// the ids 10, 2, 20, 3 walk as 10, 2, 20, 3. Every walk over the users follows this order.
class UserTable
{
public:
    using Map = std::map<std::string, std::vector<Selection>>;

    void f_clear() { mapUsers.clear(); }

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
};

} // namespace varnexa
