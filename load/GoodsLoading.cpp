#include "load/GoodsLoading.h"

#include "core/NumberText.h"
#include "core/PriceQuantityScanner.h"
#include "core/UsableCores.h"

#include <algorithm>

namespace varnexa {

bool f_reads_goods(std::string_view sHead, size_t iGoods)
{
    return iGoods > 0 || f_text_is_goods(sHead);
}

void f_load_goods_text(const std::string& sName, std::string_view sText, size_t iGoods, UserTable& table,
                       LoadOutcome& load, unsigned iJobs)
{
    const unsigned iThreads = iJobs == 0 ? f_usable_cores() : std::min(iJobs, f_usable_cores());
    const GoodsScanOutcome outcome = f_scan_goods_into(sText, iGoods, table, iThreads);
    if (outcome.bError) {
        load.f_add(LoadMessage::Kind::Error, sName + ":" + f_format_int(outcome.iLine) + ": " + outcome.sMessage,
                   outcome.iLine, outcome.iColumn);
        return;
    }
    if (outcome.bHeaderSkipped && iGoods > 0) {
        load.f_add(LoadMessage::Kind::Note, sName + ": line 1 skipped as a header");
    }
}

std::string f_pooling_refusal(const UserTable& a, const UserTable& b)
{
    if (a.f_user_count() == 0 || b.f_user_count() == 0 || a.f_goods() == b.f_goods()) {
        return {};
    }
    auto f_form = [](const UserTable& t) {
        return t.f_goods() == 0 ? std::string("five columns")
                                : f_format_int(static_cast<long long>(t.f_goods())) + " goods";
    };
    return "inputs of " + f_form(a) + " and of " + f_form(b) + " cannot be pooled (--by-file keeps them apart)";
}

} // namespace varnexa
