// utility(): Afriat's numbers and the recovered utility as recover/UtilityTable gives them, as a
// data frame with the notes on the users left out.
#include "EngineCalls.h"
#include "RTable.h"

#include "recover/UtilityTable.h"

#include <Rcpp.h>

#include <optional>
#include <string>
#include <vector>

// [[Rcpp::export(.vx_utility)]]
Rcpp::List f_r_utility(Rcpp::List data, SEXP user, Rcpp::NumericVector at, bool bDropV)
{
    using namespace varnexa;
    const UserTable table = f_r_table(data);
    UtilityTableRequest request;
    if (!Rf_isNull(user)) {
        request.sUser = f_r_user_id(user, 0);
    }
    request.vAt.assign(at.begin(), at.end());
    request.bDropV = bDropV;
    UtilityTableOutcome outcome;
    f_run_engine([&](std::stop_token, std::vector<std::string>&) { outcome = f_utility_table(table, request); });
    if (!outcome.sError.empty()) {
        Rcpp::stop(outcome.sError);
    }
    const CellTable& cells = outcome.table;
    const auto n = static_cast<R_xlen_t>(cells.vRows.size());
    Rcpp::CharacterVector ids(n);
    Rcpp::IntegerVector choices(n);
    for (R_xlen_t i = 0; i < n; ++i) {
        const std::vector<TableCell>& vRow = cells.vRows[static_cast<size_t>(i)];
        ids[i] = vRow[0].sText;
        choices[i] = static_cast<int>(vRow[1].d);
    }
    Rcpp::List columns;
    columns["user_id"] = ids;
    columns["choice"] = choices;
    for (size_t c = 2; c < cells.vColumns.size(); ++c) {
        Rcpp::NumericVector values(n);
        for (R_xlen_t i = 0; i < n; ++i) {
            values[i] = cells.vRows[static_cast<size_t>(i)][c].d;
        }
        columns[cells.vColumns[c]] = values;
    }
    const std::vector<std::string> vNotes = f_utility_notes(outcome, bDropV, "drop_v");
    return Rcpp::List::create(Rcpp::Named("columns") = columns,
                              Rcpp::Named("notes") = Rcpp::CharacterVector(vNotes.begin(), vNotes.end()));
}
