#include "recover/UtilityTable.h"

namespace varnexa {

size_t f_bundle_goods(const UserTable& users)
{
    return users.f_goods() == 0 ? 2 : users.f_goods();
}

UtilityTableOutcome f_utility_table(const UserTable& users, const UtilityTableRequest& request)
{
    UtilityTableOutcome outcome;
    const bool bAt = !request.vAt.empty();
    if (bAt && request.vAt.size() != f_bundle_goods(users)) {
        outcome.sError = "the bundle has " + std::to_string(request.vAt.size()) + " quantities; the data have "
            + std::to_string(f_bundle_goods(users)) + " goods";
        return outcome;
    }
    if (request.sUser && !users.f_find(*request.sUser)) {
        outcome.sError = "no user " + *request.sUser + " in the input";
        return outcome;
    }
    outcome.table.vColumns = {"user_id", "choice", "u", "lambda"};
    if (bAt) {
        outcome.table.vColumns.emplace_back("u_at");
    }
    AfriatRequest afriat;
    afriat.bDropV = request.bDropV;
    afriat.exactVBudget = request.exactVBudget;
    for (const auto& [sId, record] : users.f_users()) {
        if (request.sUser && sId != *request.sUser) {
            continue;
        }
        const GoodsChoices* pGoods = record.f_goods();
        const std::vector<Selection>* pSel = record.f_lines();
        const AfriatOutcome result = pGoods ? f_afriat_utility(*pGoods, afriat) : f_afriat_utility(*pSel, afriat);
        if (result.status != AfriatStatus::Ok) {
            outcome.vRefused.emplace_back(sId, result.status);
            continue;
        }
        const AfriatNumbers& numbers = result.numbers;
        double dAt = 0.0;
        if (bAt) {
            dAt = f_utility_at(numbers,
                               pGoods ? f_bundle_costs(*pGoods, numbers, request.vAt.data())
                                      : f_bundle_costs(*pSel, numbers, request.vAt[0], request.vAt[1]));
        }
        for (size_t k = 0; k < numbers.vChoices.size(); ++k) {
            std::vector<TableCell> row{f_text_cell(sId),
                                       f_count_cell(static_cast<unsigned long long>(numbers.vChoices[k]) + 1),
                                       f_number_cell(numbers.vU[k]), f_number_cell(numbers.vLambda[k])};
            if (bAt) {
                row.push_back(f_number_cell(dAt));
            }
            outcome.table.vRows.push_back(std::move(row));
        }
    }
    return outcome;
}

std::vector<std::string> f_utility_notes(const UtilityTableOutcome& outcome, bool bDropV,
                                         const std::string& sDropOption)
{
    std::vector<std::string> vNotes;
    for (const AfriatStatus status :
         {AfriatStatus::FailsGarp, AfriatStatus::VUnproven, AfriatStatus::NoExpenditure, AfriatStatus::OutOfRange}) {
        std::string sIds;
        size_t iCount = 0;
        for (const auto& [sId, refused] : outcome.vRefused) {
            if (refused == status) {
                sIds += (iCount++ == 0 ? "" : ", ") + sId;
            }
        }
        if (iCount == 0) {
            continue;
        }
        const bool bHint = status == AfriatStatus::FailsGarp && !bDropV;
        vNotes.push_back("no Afriat numbers for " + std::string(iCount == 1 ? "user " : "users ") + sIds + ": "
                         + f_afriat_status_text(status)
                         + (bHint ? " (" + sDropOption + " drops exact V's choices first)" : std::string()));
    }
    return vNotes;
}

} // namespace varnexa
