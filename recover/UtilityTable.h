// The table of the recovered utility over a study: Afriat's numbers of every choice of each user
// that passes GARP in the expenditure relation, and the utility at a bundle, as the command line,
// Python and R give it.
#pragma once

#include "core/CellTable.h"
#include "core/UserTable.h"
#include "recover/AfriatUtility.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnexa {

struct UtilityTableRequest
{
    std::optional<std::string> sUser; // one user only; every user when empty
    bool bDropV = false;              // drop exact V's choices first (AfriatRequest)
    // A bundle to evaluate u at, when not empty: hold then pass for the line form, the quantities
    // in the goods' order for the general form.
    std::vector<double> vAt;
    ExactVBudget exactVBudget{};
};

struct UtilityTableOutcome
{
    // Columns user_id, choice, u, lambda, and u_at with a bundle: one row per choice with numbers,
    // users in key order, choices in load order (choice from 1). A dropped choice has no row, so
    // its number is missing from the user's choices.
    CellTable table;
    // The users without numbers, in key order, with why.
    std::vector<std::pair<std::string, AfriatStatus>> vRefused;
    std::string sError; // a request that does not fit the table (no such user, a bundle of other length)
};

UtilityTableOutcome f_utility_table(const UserTable& users, const UtilityTableRequest& request);

// One note per reason the table left users out, in a fixed order of reasons: "no Afriat numbers
// for users 3, 7: the choices fail GARP in the expenditure relation (--drop-v drops exact V's
// choices first)", the hint naming the front end's sDropOption when the drop was not asked.
std::vector<std::string> f_utility_notes(const UtilityTableOutcome& outcome, bool bDropV,
                                         const std::string& sDropOption);

// The goods a bundle of the table takes (2 for the line form).
size_t f_bundle_goods(const UserTable& users);

} // namespace varnexa
