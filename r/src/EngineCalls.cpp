#include "EngineCalls.h"

#include "Interruptible.h"

#include "core/ErrorReport.h"

#include <Rcpp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <optional>

namespace varnexa {

AnalyzerMode f_r_mode(const std::string& sMode)
{
    std::string sLower = sMode;
    std::transform(sLower.begin(), sLower.end(), sLower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto iMode = f_mode_from_name(sLower);
    if (!iMode) {
        Rcpp::stop("mode: " + sMode + " not in {sarp, garp, warp}");
    }
    return *iMode;
}

RelationAsked f_r_relation(const std::string& sRelation, double dEfficiency, bool bGoods)
{
    std::optional<RelationKind> named;
    if (!sRelation.empty()) {
        named = f_relation_from_name(sRelation);
        if (!named) {
            Rcpp::stop("relation: must be line or expenditure, not '" + sRelation + "'");
        }
    }
    const bool bEfficiency = !std::isnan(dEfficiency);
    if (bEfficiency && !f_efficiency_fits(dEfficiency)) {
        Rcpp::stop("efficiency: must be a number above 0 and at most 1");
    }
    const RelationRefusal refusal = f_relation_refusal(named, bEfficiency, bGoods);
    if (!refusal.sOption.empty()) {
        Rcpp::stop(std::string(refusal.sOption) + ": " + std::string(refusal.sWhy));
    }
    return {bGoods ? RelationKind::Expenditure : named.value_or(RelationKind::Line), bEfficiency ? dEfficiency : 1.0,
            named.has_value()};
}

void f_run_engine(const std::function<void(std::stop_token, std::vector<std::string>&)>& fnWork)
{
    std::vector<std::string> vWarnings;
    std::mutex mutexWarnings;
    ErrorHook fnPrevious = f_set_error_hook([&](std::string_view s) {
        const std::lock_guard lock(mutexWarnings);
        vWarnings.emplace_back(s);
    });
    try {
        f_run_interruptible([&](std::stop_token stop) {
            std::vector<std::string> vMine;
            fnWork(std::move(stop), vMine);
            const std::lock_guard lock(mutexWarnings);
            vWarnings.insert(vWarnings.end(), vMine.begin(), vMine.end());
        });
    } catch (...) {
        f_set_error_hook(std::move(fnPrevious));
        throw;
    }
    f_set_error_hook(std::move(fnPrevious));
    for (const std::string& s : vWarnings) {
        Rcpp::warning(s);
    }
}

} // namespace varnexa
