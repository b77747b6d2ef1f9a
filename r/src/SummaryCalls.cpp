// summary(): the study summary (core/StudySummary.h) of a tidy table's text, as R columns.
#include "core/StudySummary.h"
#include "core/TextTable.h"

#include <Rcpp.h>

#include <string>

// The summary's columns under their names, in its order: the group, the mode, the relation and
// the symmetric flag as characters, every other column a double with NA where the cell is empty.
// An R error names a missing column or a row the text cannot be read at.
// [[Rcpp::export(.vx_summary)]]
Rcpp::List f_r_summary(std::string sTidy, std::string sGroup)
{
    using namespace varnexa;
    const TextTableOutcome tidy = f_read_text_table(sTidy);
    if (!tidy.sError.empty()) {
        Rcpp::stop(tidy.sError);
    }
    const SummaryOutcome summary = f_study_summary(tidy.table, sGroup);
    if (!summary.sError.empty()) {
        Rcpp::stop(summary.sError);
    }
    const CellTable& table = summary.table;
    const R_xlen_t n = static_cast<R_xlen_t>(table.vRows.size());
    Rcpp::List columns(table.vColumns.size());
    for (size_t c = 0; c < table.vColumns.size(); ++c) {
        const std::string& sName = table.vColumns[c];
        if (sName == "source" || sName == "mode" || sName == "relation" || sName == "symmetric") {
            Rcpp::CharacterVector v(n);
            for (R_xlen_t i = 0; i < n; ++i) {
                const std::string& s = table.vRows[static_cast<size_t>(i)][c].sText;
                v[i] = Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8);
            }
            columns[static_cast<R_xlen_t>(c)] = v;
            continue;
        }
        Rcpp::NumericVector v(n);
        for (R_xlen_t i = 0; i < n; ++i) {
            const TableCell& cell = table.vRows[static_cast<size_t>(i)][c];
            v[i] = cell.bNumber ? cell.d : NA_REAL;
        }
        columns[static_cast<R_xlen_t>(c)] = v;
    }
    columns.attr("names") = Rcpp::wrap(table.vColumns);
    return columns;
}
