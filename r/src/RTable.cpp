#include "RTable.h"

#include "core/ColumnTable.h"
#include "core/MatrixScanner.h"
#include "core/NumberText.h"
#include "core/PriceQuantityScanner.h"

#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace varnexa {

namespace {

bool f_id_missing(SEXP ids, R_xlen_t i)
{
    switch (TYPEOF(ids)) {
    case STRSXP:
        return STRING_ELT(ids, i) == NA_STRING;
    case INTSXP:
        return INTEGER(ids)[i] == NA_INTEGER;
    default:
        return !std::isfinite(REAL(ids)[i]);
    }
}

// Whether rows i and j carry the same id, without making its text.
bool f_same_id(SEXP ids, R_xlen_t i, R_xlen_t j)
{
    switch (TYPEOF(ids)) {
    case STRSXP:
        return STRING_ELT(ids, i) == STRING_ELT(ids, j); // R keeps one copy of equal strings
    case INTSXP:
        return INTEGER(ids)[i] == INTEGER(ids)[j];
    default:
        return REAL(ids)[i] == REAL(ids)[j];
    }
}

} // namespace

std::string f_r_user_id(SEXP ids, R_xlen_t i)
{
    switch (TYPEOF(ids)) {
    case STRSXP:
        return Rf_translateCharUTF8(STRING_ELT(ids, i));
    case INTSXP:
        return f_format_int(INTEGER(ids)[i]);
    default:
        return f_user_id_text(REAL(ids)[i]);
    }
}

namespace {

// The rows' users as core/ColumnTable takes them: a code per row, each run of equal ids one code
// (-1 for a missing id), and the runs' id texts.
struct RIds
{
    std::vector<long long> vCodes;
    std::vector<std::string> vNames;

    ColumnIds f_ids() const { return {vCodes.size(), vCodes.data(), &vNames}; }
};

RIds f_r_ids(SEXP ids)
{
    if (TYPEOF(ids) != STRSXP && TYPEOF(ids) != INTSXP && TYPEOF(ids) != REALSXP) {
        Rcpp::stop("user ids must be character or numbers");
    }
    constexpr double kExactBelow = 9007199254740992.0; // 2^53
    RIds r;
    const R_xlen_t n = Rf_xlength(ids);
    r.vCodes.resize(static_cast<size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
        if (f_id_missing(ids, i)) {
            r.vCodes[static_cast<size_t>(i)] = -1;
            continue;
        }
        if (i == 0 || r.vCodes[static_cast<size_t>(i - 1)] < 0 || !f_same_id(ids, i, i - 1)) {
            if (TYPEOF(ids) == REALSXP && std::fabs(REAL(ids)[i]) >= kExactBelow) {
                Rcpp::stop("user id " + f_format_shortest(REAL(ids)[i]) + " in line " + f_format_int(i + 1)
                           + ": beyond 2^53 a double cannot tell ids apart; give such ids as texts");
            }
            r.vNames.push_back(f_r_user_id(ids, i));
        }
        r.vCodes[static_cast<size_t>(i)] = static_cast<long long>(r.vNames.size()) - 1;
    }
    return r;
}

} // namespace

UserTable f_r_user_table(SEXP ids, const Rcpp::NumericVector& hold, const Rcpp::NumericVector& pass,
                         const Rcpp::NumericVector& maxHold, const Rcpp::NumericVector& maxPass)
{
    const RIds rIds = f_r_ids(ids);
    const auto n = static_cast<R_xlen_t>(rIds.vCodes.size());
    if (hold.size() != n || pass.size() != n || maxHold.size() != n || maxPass.size() != n) {
        Rcpp::stop("the five columns must have the same length");
    }
    UserTable table;
    const std::string sError =
        f_table_from_columns(rIds.f_ids(), {hold.begin(), pass.begin(), maxHold.begin(), maxPass.begin()}, table);
    if (!sError.empty()) {
        Rcpp::stop(sError);
    }
    return table;
}

UserTable f_r_table(const Rcpp::List& data)
{
    if (!data.hasAttribute("header")) {
        return f_r_user_table(data[0], data[1], data[2], data[3], data[4]);
    }
    const std::vector<std::string> vHeader = Rcpp::as<std::vector<std::string>>(data.attr("header"));
    const GoodsHeader header = f_read_goods_names(std::vector<std::string_view>(vHeader.begin(), vHeader.end()));
    if (!header.bGoods || !header.sError.empty()) {
        Rcpp::stop(header.sError.empty() ? "df: not prices and quantities" : header.sError);
    }
    const RIds rIds = f_r_ids(data[0]);
    const auto n = static_cast<R_xlen_t>(rIds.vCodes.size());
    std::vector<Rcpp::NumericVector> vKept; // the columns stay alive while read
    std::vector<const double*> vColumns;
    for (R_xlen_t c = 1; c < data.size(); ++c) {
        vKept.emplace_back(data[c]);
        if (vKept.back().size() != n) {
            Rcpp::stop("the columns must have the same length");
        }
        vColumns.push_back(vKept.back().begin());
    }
    if (vColumns.size() + 1 != vHeader.size()) {
        Rcpp::stop("the columns must match their names");
    }
    UserTable table;
    if (const std::string sError = f_table_from_goods_columns(rIds.f_ids(), header.layout, vColumns, table);
        !sError.empty()) {
        Rcpp::stop(sError);
    }
    return table;
}

} // namespace varnexa
