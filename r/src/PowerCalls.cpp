// power(), baseline() and compare(): the power library's runs on R's data, returned as the
// command-line tool's tables.
#include "EngineCalls.h"
#include "RTable.h"

#include "core/NumberText.h"
#include "core/UsableCores.h"
#include "power/PowerTables.h"

#include <Rcpp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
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

// The threads as the command-line tool's power commands count them: every usable core for 0,
// else the number asked, at most four per core.
unsigned f_power_threads(int iJobs)
{
    const unsigned iCores = f_usable_cores();
    return iJobs <= 0 ? iCores : std::min(static_cast<unsigned>(iJobs), 4 * iCores);
}

void f_check_confidence(double dConfidence)
{
    if (!(dConfidence >= 0.0) || !std::isfinite(dConfidence)) {
        Rcpp::stop("confidence: must be a number of at least 0");
    }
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
        budget.iBytes = dMaxMemoryGb >= 1.8e10 ? UINT64_MAX : static_cast<uint64_t>(dMaxMemoryGb * 1e9);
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
                     Rcpp::NumericVector maxPass, std::vector<std::string> vModeNames, double dConfidence, int iDraws,
                     std::string sKind, double dMu, bool bExactV, double dSeed, int iJobs, double dMaxMemoryGb)
{
    using namespace varnexa;
    f_check_confidence(dConfidence);
    PowerParams params;
    const auto kind = f_chooser_kind_from_name(sKind);
    if (!kind) {
        Rcpp::stop("kind: " + sKind + " not in {uniform, undominated, mix}");
    }
    params.kind = *kind;
    params.vModes.clear();
    for (const std::string& sMode : vModeNames) {
        params.vModes.push_back(f_r_mode(sMode));
    }
    params.dConfidence = dConfidence;
    params.iDraws = static_cast<uint64_t>(iDraws);
    params.dMu = dMu;
    params.bExactV = bExactV;
    params.iSeed = f_seed(dSeed);
    const UserTable table = f_r_user_table(ids, hold, pass, maxHold, maxPass);
    params.budget = f_r_budget(dMaxMemoryGb, "raise max_memory or split the user");
    f_stop_beyond_budget(f_power_refusal(table, params));
    std::vector<PowerResult> vResults;
    f_run_engine([&](std::stop_token stop, std::vector<std::string>&) {
        vResults = f_power_run(table, params, f_power_threads(iJobs), stop);
    });
    PowerResult typed;
    typed.iDraws = 1;
    return f_cell_frame(f_power_table(vResults, bExactV), f_power_table({typed}, bExactV));
}

// [[Rcpp::export(.vx_baseline)]]
Rcpp::List f_r_baseline(SEXP ids, Rcpp::NumericVector hold, Rcpp::NumericVector pass, Rcpp::NumericVector maxHold,
                        Rcpp::NumericVector maxPass, double dSets, int iBudgetsPerSet, std::string sMode,
                        double dConfidence, double dSeed, int iJobs, double dMaxMemoryGb)
{
    using namespace varnexa;
    f_check_confidence(dConfidence);
    const UserTable table = f_r_user_table(ids, hold, pass, maxHold, maxPass);
    // The budgets of every subject in key order, as the command-line tool pools one input's.
    std::vector<Selection> vBudgets;
    size_t iPerSubject = 0;
    bool bEqual = true;
    for (const auto& [userId, vSel] : table.f_users()) {
        bEqual = bEqual && (iPerSubject == 0 || vSel.size() == iPerSubject);
        iPerSubject = vSel.size();
        vBudgets.insert(vBudgets.end(), vSel.begin(), vSel.end());
    }
    if (vBudgets.empty()) {
        Rcpp::stop("no budgets in the input");
    }
    BaselineParams params;
    if (iBudgetsPerSet > 0) {
        params.iBudgetsPerSet = static_cast<size_t>(iBudgetsPerSet);
    } else if (bEqual) {
        params.iBudgetsPerSet = iPerSubject;
    } else {
        Rcpp::stop("budgets_per_set: needed, since the subjects face different numbers of budgets");
    }
    params.mode = f_r_mode(sMode);
    params.dConfidence = dConfidence;
    params.iSets = static_cast<uint64_t>(dSets);
    params.iSeed = f_seed(dSeed);
    params.budget = f_r_budget(dMaxMemoryGb, "raise max_memory or lower budgets_per_set");
    f_stop_beyond_budget(f_baseline_refusal(params));
    BaselineResult result;
    f_run_engine([&](std::stop_token stop, std::vector<std::string>&) {
        result = f_baseline_run(vBudgets, params, f_power_threads(iJobs), stop);
    });
    const CellTable cells = f_baseline_table(result);
    return f_cell_frame(cells, cells);
}

// [[Rcpp::export(.vx_compare)]]
Rcpp::List f_r_compare(Rcpp::List first, Rcpp::List second, int iDraws, double dMu, double dEpsilon,
                       std::string sMode, double dConfidence, double dSeed, int iJobs, double dMaxMemoryGb)
{
    using namespace varnexa;
    f_check_confidence(dConfidence);
    CompareParams params;
    params.mode = f_r_mode(sMode);
    params.dConfidence = dConfidence;
    params.iDraws = static_cast<uint64_t>(iDraws);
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
            Rcpp::warning("user " + left.sUser + ": budgets of a not in b left out (max hold/max pass): "
                          + fnLimits(left.vFirst));
        }
        if (!left.vSecond.empty()) {
            Rcpp::warning("user " + left.sUser + ": budgets of b not in a left out (max hold/max pass): "
                          + fnLimits(left.vSecond));
        }
    }
    params.budget = f_r_budget(dMaxMemoryGb, "raise max_memory or split the user");
    f_stop_beyond_budget(f_compare_refusal(vPairs, params));
    std::vector<CompareResult> vResults;
    f_run_engine([&](std::stop_token stop, std::vector<std::string>&) {
        vResults = f_compare_run(vPairs, params, f_power_threads(iJobs), stop);
    });
    return f_cell_frame(f_compare_table(vResults), f_compare_table({CompareResult{}}));
}
