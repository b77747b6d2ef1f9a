// read_choices(): a text file or a workbook through the loading floor (load/), as the
// command-line tool loads it, into a data frame: the five columns, or the general form's user_id,
// p1..pK, x1..xK; the users in key order, each user's rows in the file's order. The workbook's
// cells are read by the reader program, in a process of its own.
#include "core/NumberText.h"
#include "load/ChoiceColumns.h"
#include "load/InputLoading.h"

#include <Rcpp.h>

#include <string>
#include <vector>

namespace varnexa {

namespace {

SEXP f_r_text(const std::string& s)
{
    return Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8);
}

Rcpp::List f_frame(Rcpp::List frame, const std::vector<std::string>& vNames, R_xlen_t n)
{
    frame.attr("names") = Rcpp::wrap(vNames);
    frame.attr("class") = "data.frame";
    frame.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(n));
    return frame;
}

Rcpp::List f_goods_frame(const UserTable& table)
{
    const size_t K = table.f_goods();
    R_xlen_t n = 0;
    for (const auto& [userId, record] : table.f_users()) {
        n += static_cast<R_xlen_t>(record.f_count());
    }
    Rcpp::CharacterVector user(n);
    std::vector<Rcpp::NumericVector> vColumns;
    for (size_t c = 0; c < 2 * K; ++c) {
        vColumns.emplace_back(n);
    }
    R_xlen_t i = 0;
    for (const auto& [userId, record] : table.f_users()) {
        const GoodsChoices& goods = *record.f_goods();
        for (size_t t = 0; t < goods.f_count(); ++t, ++i) {
            user[i] = f_r_text(userId);
            for (size_t g = 0; g < K; ++g) {
                vColumns[g][i] = goods.f_prices(t)[g];
                vColumns[K + g][i] = goods.f_quantities(t)[g];
            }
        }
    }
    Rcpp::List frame(static_cast<R_xlen_t>(2 * K + 1));
    std::vector<std::string> vNames{"user_id"};
    frame[0] = user;
    for (size_t c = 0; c < 2 * K; ++c) {
        frame[static_cast<R_xlen_t>(c + 1)] = vColumns[c];
        vNames.push_back((c < K ? "p" : "x") + f_format_int(static_cast<long long>(c % K + 1)));
    }
    return f_frame(frame, vNames, n);
}

// The five columns straight from the loading's columns: each user's id made once, the values
// copied in the users' key order into R's vectors.
Rcpp::List f_line_frame(const ChoiceColumns& columns)
{
    const auto n = static_cast<R_xlen_t>(columns.f_rows());
    Rcpp::CharacterVector user(n);
    Rcpp::NumericVector hold(n), pass(n), maxHold(n), maxPass(n);
    R_xlen_t i = 0;
    for (size_t u = 0; u < columns.vUsers.size(); ++u) {
        const SEXP id = f_r_text(columns.vUsers[u]);
        for (size_t k = 0; k < columns.vCounts[u]; ++k) {
            SET_STRING_ELT(user, i++, id);
        }
    }
    columns.f_copy_in_key_order(columns.vHold, REAL(hold));
    columns.f_copy_in_key_order(columns.vPass, REAL(pass));
    columns.f_copy_in_key_order(columns.vMaxHold, REAL(maxHold));
    columns.f_copy_in_key_order(columns.vMaxPass, REAL(maxPass));
    return f_frame(Rcpp::List::create(user, hold, pass, maxHold, maxPass),
                   {"user_id", "hold", "pass", "max_hold", "max_pass"}, n);
}

} // namespace

} // namespace varnexa

// [[Rcpp::export(.vx_read)]]
Rcpp::List f_r_read(std::string sPath)
{
    using namespace varnexa;
    UserTable table;
    ChoiceColumns columns;
    const LoadOutcome load = f_load_columns(sPath, columns, table, 0);
    std::string sError;
    for (const LoadMessage& message : load.vMessages) {
        if (message.kind == LoadMessage::Kind::Warning && load.f_ok()) {
            Rcpp::warning(message.sText);
        } else if (message.kind != LoadMessage::Kind::Note) {
            sError += (sError.empty() ? "" : "\n") + message.sText;
        }
    }
    if (!load.f_ok()) {
        Rcpp::stop(sError.empty() ? "cannot read " + sPath : sError);
    }
    return table.f_goods() > 0 ? f_goods_frame(table) : f_line_frame(columns);
}
