// power(), baseline() and compare(): the power library's runs on R's data, returned as the
// command-line tool's tables.
#include "EngineCalls.h"
#include "RTable.h"

#include "core/NumberText.h"
#include "core/OptionRules.h"
#include "power/BaselineRun.h"
#include "power/PowerTables.h"

#include <Rcpp.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnexa {

namespace {

// A table as an R data frame, each column typed by its cell in typed's first row (so that an
// empty table keeps its types): texts as characters, counts as integers, numbers as doubles.
Rcpp::List f_cell_frame(const CellTable& table, const CellTable& typed)
{
    const R_xlen_t n = static_cast<R_xlen_t>(table.vRows.size());
    Rcpp::List frame(table.vColumns.size());
    for (size_t c = 0; c < table.vColumns.size(); ++c) {
        const TableCell& kind = typed.vRows.front()[c];
        if (!kind.bNumber) {
            Rcpp::CharacterVector v(n);
            for (R_xlen_t i = 0; i < n; ++i) {
                const std::string& s = table.vRows[static_cast<size_t>(i)][c].sText;
                v[i] = Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8);
            }
            frame[static_cast<R_xlen_t>(c)] = v;
        } else if (kind.bCount) {
            Rcpp::IntegerVector v(n);
            for (R_xlen_t i = 0; i < n; ++i) {
                const double d = table.vRows[static_cast<size_t>(i)][c].d;
                v[i] = d <= INT_MAX ? static_cast<int>(d) : NA_INTEGER;
            }
            frame[static_cast<R_xlen_t>(c)] = v;
        } else {
            Rcpp::NumericVector v(n);
            for (R_xlen_t i = 0; i < n; ++i) {
                v[i] = table.vRows[static_cast<size_t>(i)][c].d;
            }
            frame[static_cast<R_xlen_t>(c)] = v;
        }
    }
    frame.attr("names") = Rcpp::wrap(table.vColumns);
    frame.attr("class") = "data.frame";
    frame.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(n));
    return frame;
}

// A seed of R: a whole number from 0 to 2^53, where doubles are still exact.
uint64_t f_seed(double dSeed)
{
    if (!(dSeed >= 0.0) || dSeed > 9007199254740992.0 || std::floor(dSeed) != dSeed) {
        Rcpp::stop("seed: must be a whole number from 0 to 2^53");
    }
    return static_cast<uint64_t>(dSeed);
}

// The budget of max_memory gigabytes (0: the default, as the command-line tool's), with what to
// do about work beyond it.
MemoryBudget f_r_budget(double dMaxMemoryGb, const char* pRemedy)
{
    MemoryBudget budget;
    if (dMaxMemoryGb > 0.0) {
        budget.iBytes = f_gigabytes_to_bytes(dMaxMemoryGb);
    }
    budget.pRemedy = pRemedy;
    return budget;
}

void f_stop_beyond_budget(const std::string& sRefusal)
{
    if (!sRefusal.empty()) {
        Rcpp::stop(sRefusal);
    }
}

} // namespace

} // namespace varnexa

// [[Rcpp::export(.vx_power)]]
Rcpp::List f_r_power(SEXP ids, Rcpp::NumericVector hold, Rcpp::NumericVector pass, Rcpp::NumericVector maxHold,
                     Rcpp::NumericVector maxPass, std::vector<std::string> vModeNames, double dConfidence,
                     double dDraws, std::string sKind, double dMu, bool bExactV, double dSeed, int iJobs,
                     double dMaxMemoryGb, std::string sRelation, double dEfficiency, std::string sReplace)
{
    using namespace varnexa;
    PowerParams params;
    const auto replace = f_replace_from_name(sReplace.empty() ? "line" : sReplace);
    if (!replace) {
        Rcpp::stop("replace: must be line or undominated, not '" + sReplace + "'");
    }
    params.replace = *replace;
    const auto kind = f_chooser_kind_from_name(sKind);
    if (!kind) {
        Rcpp::stop("kind: " + sKind + " not in {uniform, undominated, mix}");
    }
    params.kind = *kind;
    params.modes.clear();
    for (const std::string& sMode : vModeNames) {
        params.modes.push_back(f_r_mode(sMode));
    }
    params.confidence = dConfidence;
    params.draws = static_cast<uint64_t>(dDraws);
    params.mu = dMu;
    params.exactV = bExactV;
    params.seed = f_seed(dSeed);
    const UserTable table = f_r_user_table(ids, hold, pass, maxHold, maxPass);
    params.budget = f_r_budget(dMaxMemoryGb, "raise max_memory or split the user");
    f_stop_beyond_budget(f_power_refusal(table, params));
    const RelationAsked asked = f_r_relation(sRelation, dEfficiency, false);
    params.relation = asked.relation;
    params.efficiency = asked.dEfficiency;
    std::vector<PowerResult> vResults;
    f_run_engine([&](std::stop_token stop, std::vector<std::string>&) {
        vResults = f_power_run(table, params, f_capped_jobs(static_cast<unsigned>(iJobs)), stop);
    });
    PowerResult typed;
    typed.iDraws = 1;
    return f_cell_frame(f_power_table(vResults, bExactV), f_power_table({typed}, bExactV));
}

// [[Rcpp::export(.vx_baseline)]]
Rcpp::List f_r_baseline(SEXP ids, Rcpp::NumericVector hold, Rcpp::NumericVector pass, Rcpp::NumericVector maxHold,
                        Rcpp::NumericVector maxPass, double dSets, int iBudgetsPerSet, std::string sMode,
                        double dConfidence, double dSeed, int iJobs, double dMaxMemoryGb, std::string sRelation,
                        double dEfficiency)
{
    using namespace varnexa;
    const UserTable table = f_r_user_table(ids, hold, pass, maxHold, maxPass);
    const RelationAsked asked = f_r_relation(sRelation, dEfficiency, false);
    // The budgets of every subject in key order, as the command-line tool pools one input's.
    const BaselineBudgets budgets = f_baseline_budgets({&table});
    BaselineParams params;
    const std::optional<size_t> perSet =
        iBudgetsPerSet > 0 ? std::optional<size_t>(static_cast<size_t>(iBudgetsPerSet)) : std::nullopt;
    if (const std::string sProblem = f_budgets_per_set(budgets, perSet, "budgets_per_set", params.iBudgetsPerSet);
        !sProblem.empty()) {
        Rcpp::stop(sProblem);
    }
    params.mode = f_r_mode(sMode);
    params.relation = asked.relation;
    params.dEfficiency = asked.dEfficiency;
    params.dConfidence = dConfidence;
    params.iSets = static_cast<uint64_t>(dSets);
    params.iSeed = f_seed(dSeed);
    params.budget = f_r_budget(dMaxMemoryGb, "raise max_memory or lower budgets_per_set");
    f_stop_beyond_budget(f_baseline_refusal(params));
    BaselineResult result;
    f_run_engine([&](std::stop_token stop, std::vector<std::string>&) {
        result = f_baseline_run(budgets.vBudgets, params, f_capped_jobs(static_cast<unsigned>(iJobs)), stop);
    });
    const CellTable cells = f_baseline_table(result);
    return f_cell_frame(cells, cells);
}

// [[Rcpp::export(.vx_compare)]]
Rcpp::List f_r_compare(Rcpp::List first, Rcpp::List second, double dDraws, double dMu, double dEpsilon,
                       std::string sMode, double dConfidence, double dSeed, int iJobs, double dMaxMemoryGb,
                       std::string sRelation, double dEfficiency, std::string sReplace)
{
    using namespace varnexa;
    CompareParams params;
    const RelationAsked asked = f_r_relation(sRelation, dEfficiency, false);
    params.relation = asked.relation;
    params.dEfficiency = asked.dEfficiency;
    const auto replace = f_replace_from_name(sReplace.empty() ? "line" : sReplace);
    if (!replace) {
        Rcpp::stop("replace: must be line or undominated, not '" + sReplace + "'");
    }
    params.replace = *replace;
    params.mode = f_r_mode(sMode);
    params.dConfidence = dConfidence;
    params.iDraws = static_cast<uint64_t>(dDraws);
    params.dMu = dMu;
    params.dEpsilon = dEpsilon;
    params.iSeed = f_seed(dSeed);
    const UserTable tableA = f_r_user_table(first[0], first[1], first[2], first[3], first[4]);
    const UserTable tableB = f_r_user_table(second[0], second[1], second[2], second[3], second[4]);
    CompareUnmatched unmatched;
    const std::vector<ComparePair> vPairs = f_match_subjects(tableA, tableB, unmatched);
    // What the matching left out, in the command-line tool's words with a and b for the inputs.
    for (const std::string& sUser : unmatched.vOnlyFirst) {
        Rcpp::warning("user " + sUser + " is only in a; left out");
    }
    for (const std::string& sUser : unmatched.vOnlySecond) {
        Rcpp::warning("user " + sUser + " is only in b; left out");
    }
    const auto fnLimits = [](const std::vector<Selection>& vSel) {
        std::string s;
        for (const Selection& sel : vSel) {
            s += (s.empty() ? "" : " ") + f_format_shortest(sel.maxHold) + "/" + f_format_shortest(sel.maxPass);
        }
        return s;
    };
    for (const CompareUnmatched::Budgets& left : unmatched.vBudgets) {
        if (!left.vFirst.empty()) {
            Rcpp::warning("user " + left.sUser
                          + ": budgets of a not in b left out (max hold/max pass): " + fnLimits(left.vFirst));
        }
        if (!left.vSecond.empty()) {
            Rcpp::warning("user " + left.sUser
                          + ": budgets of b not in a left out (max hold/max pass): " + fnLimits(left.vSecond));
        }
    }
    params.budget = f_r_budget(dMaxMemoryGb, "raise max_memory or split the user");
    f_stop_beyond_budget(f_compare_refusal(vPairs, params));
    std::vector<CompareResult> vResults;
    f_run_engine([&](std::stop_token stop, std::vector<std::string>&) {
        vResults = f_compare_run(vPairs, params, f_capped_jobs(static_cast<unsigned>(iJobs)), stop);
    });
    return f_cell_frame(f_compare_table(vResults), f_compare_table({CompareResult{}}));
}
