// details() and recover(): one user's account of the test, and the Recover view's state as the
// command-line tool's JSON.
#include "EngineCalls.h"
#include "RTable.h"

#include "core/ProgramPlace.h"
#include "load/RecoverJson.h"
#include "run/AnalyzeRun.h"

#include <Rcpp.h>

#include <string>
#include <utility>
#include <vector>

namespace varnexa {

namespace {

const UserRecord& f_user_record(const UserTable& table, const std::string& sUser)
{
    const UserRecord* pRecord = table.f_find(sUser);
    if (!pRecord) {
        Rcpp::stop("user: no user " + sUser + " in the input");
    }
    return *pRecord;
}

// Pairs of a two-column matrix, row by row.
std::vector<std::pair<double, double>> f_pairs(const Rcpp::NumericMatrix& pairs)
{
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i < pairs.nrow(); ++i) {
        v.emplace_back(pairs(i, 0), pairs(i, 1));
    }
    return v;
}

} // namespace

} // namespace varnexa

// [[Rcpp::export(.vx_details)]]
std::string f_r_details(Rcpp::List data, SEXP user, std::string sMode, double dConfidence, std::string sRelation,
                        double dEfficiency)
{
    using namespace varnexa;
    const AnalyzerMode iMode = f_r_mode(sMode);
    const UserTable table = f_r_table(data);
    const RelationAsked asked = f_r_relation(sRelation, dEfficiency, table.f_goods() > 0);
    ExtraRequest extras;
    extras.relation = asked.relation;
    extras.dEfficiency = asked.dEfficiency;
    const std::string sUser = f_r_user_id(user, 0);
    const UserRecord& record = f_user_record(table, sUser);
    std::string sDetails;
    f_run_engine([&](std::stop_token stop, std::vector<std::string>&) {
        Analyzer analyzer;
        sDetails =
            f_examine_record(analyzer, sUser, record, iMode, dConfidence, true, std::move(stop), extras).sDetails;
    });
    return sDetails;
}

// [[Rcpp::export(.vx_recover)]]
std::string f_r_recover(SEXP ids, Rcpp::NumericVector hold, Rcpp::NumericVector pass, Rcpp::NumericVector maxHold,
                        Rcpp::NumericVector maxPass, SEXP user, std::string sMode, double dConfidence,
                        Rcpp::NumericMatrix at, Rcpp::NumericMatrix sets)
{
    using namespace varnexa;
    RecoverRequest req;
    req.iMode = f_r_mode(sMode);
    req.dConfidence = dConfidence;
    const UserTable table = f_r_user_table(ids, hold, pass, maxHold, maxPass);
    req.sUser = f_r_user_id(user, 0);
    const std::vector<Selection>& vSel = *f_user_record(table, req.sUser).f_lines(); // five columns
    req.vAt = f_pairs(at);
    req.vSets = f_pairs(sets);
    // A line needs both limits above 0 (a negative one would run past its end), as --set says.
    for (const auto& [dMaxHold, dMaxPass] : req.vSets) {
        if (!(dMaxHold > 0 && dMaxPass > 0)) {
            Rcpp::stop("sets: limits must be above 0");
        }
    }
    std::string sJson;
    f_run_engine([&](std::stop_token, std::vector<std::string>&) { sJson = f_recover_json(vSel, req); });
    return sJson;
}

// [[Rcpp::export(.vx_set_companion_folder)]]
void f_r_set_companion_folder(std::string sFolder)
{
    varnexa::f_set_companion_folder(sFolder);
}
