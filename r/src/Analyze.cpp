// analyze(): the run over every user of a data frame under one or every mode, as the tidy table.
#include "EngineCalls.h"
#include "RTable.h"

#include "core/ExtraMeasures.h"
#include "core/ResultsFile.h"
#include "run/AnalyzeRun.h"
#include "run/TidyRun.h"

#include <Rcpp.h>

#include <atomic>
#include <string>
#include <vector>

namespace varnexa {

namespace {

// An extra column as R's vector: counts as integers, numbers as doubles, texts as characters,
// NA where the tidy text leaves the cell empty.
SEXP f_extra_vector(const ExtraColumn& column, const std::vector<TidyRow>& vRows)
{
    const R_xlen_t n = static_cast<R_xlen_t>(vRows.size());
    switch (column.kind) {
    case ExtraCell::Kind::Count: {
        Rcpp::IntegerVector v(n);
        for (R_xlen_t i = 0; i < n; ++i) {
            const ExtraCell cell = column.fnCell(vRows[static_cast<size_t>(i)].measures);
            v[i] = cell.kind == ExtraCell::Kind::Empty ? NA_INTEGER : static_cast<int>(cell.iCount);
        }
        return v;
    }
    case ExtraCell::Kind::Number: {
        Rcpp::NumericVector v(n);
        for (R_xlen_t i = 0; i < n; ++i) {
            const ExtraCell cell = column.fnCell(vRows[static_cast<size_t>(i)].measures);
            v[i] = cell.kind == ExtraCell::Kind::Empty ? NA_REAL : cell.dNumber;
        }
        return v;
    }
    default: {
        Rcpp::CharacterVector v(n);
        for (R_xlen_t i = 0; i < n; ++i) {
            const ExtraCell cell = column.fnCell(vRows[static_cast<size_t>(i)].measures);
            if (cell.kind == ExtraCell::Kind::Empty) {
                v[i] = NA_STRING;
            } else {
                v[i] = Rf_mkCharLenCE(cell.sText.data(), static_cast<int>(cell.sText.size()), CE_UTF8);
            }
        }
        return v;
    }
    }
}

Rcpp::List f_tidy_frame(const std::vector<TidyRow>& vRows, ExtraMeasures extras, const std::string& sRelation)
{
    const R_xlen_t n = static_cast<R_xlen_t>(vRows.size());
    Rcpp::CharacterVector user(n), mode(n);
    Rcpp::NumericVector confidence(n), e(n), ev(n);
    Rcpp::IntegerVector estimatedV(n), violations(n), dataSize(n);
    for (R_xlen_t i = 0; i < n; ++i) {
        const TidyRow& row = vRows[static_cast<size_t>(i)];
        user[i] = Rf_mkCharLenCE(row.sUser.data(), static_cast<int>(row.sUser.size()), CE_UTF8);
        mode[i] = row.sMode;
        confidence[i] = row.dConfidence;
        e[i] = row.measures.dE;
        ev[i] = f_tidy_ev(row.measures).value_or(NA_REAL);
        estimatedV[i] = row.measures.iEstimatedV;
        violations[i] = row.measures.iViolations;
        dataSize[i] = static_cast<int>(row.measures.iDataSize);
    }
    Rcpp::List frame = Rcpp::List::create(user, mode, confidence);
    Rcpp::CharacterVector names;
    for (size_t c = 1; c <= kTidyRelationAfter; ++c) {
        names.push_back(std::string(kTidyColumns[c]));
    }
    // The relation named, after the confidence as the tool writes it.
    if (!sRelation.empty()) {
        frame.push_back(Rcpp::CharacterVector(n, sRelation));
        names.push_back(std::string(kTidyRelationColumn));
    }
    for (SEXP column : {SEXP(e), SEXP(ev), SEXP(estimatedV), SEXP(violations), SEXP(dataSize)}) {
        frame.push_back(column);
    }
    for (size_t c = kTidyRelationAfter + 1; c < kTidyColumns.size(); ++c) {
        names.push_back(std::string(kTidyColumns[c]));
    }
    for (const ExtraColumn& column : kExtraColumns) {
        if (extras.f_has(column.sMeasure)) {
            frame.push_back(f_extra_vector(column, vRows));
            names.push_back(std::string(column.sName));
        }
    }
    frame.attr("names") = names;
    frame.attr("class") = "data.frame";
    frame.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(n));
    return frame;
}

} // namespace

} // namespace varnexa

// [[Rcpp::export(.vx_analyze)]]
Rcpp::List f_r_analyze(Rcpp::List data, std::vector<std::string> vModeNames, double dConfidence, int iJobs,
                       std::string sMeasures, double dVBudget, std::string sRelation, double dEfficiency)
{
    using namespace varnexa;
    // The names as the command line reads --measures: a comma-separated list, "all" for every one.
    ExtraRequest extras;
    if (!sMeasures.empty()) {
        std::string sBad;
        const auto measures = f_read_extra_measures(sMeasures, &sBad);
        if (!measures) {
            Rcpp::stop("measures: unknown measure '" + sBad + "' (" + f_measure_names_text() + ")");
        }
        extras.measures = *measures;
    }
    if (dVBudget != 0.0 && (!(dVBudget > 0.0) || !std::isfinite(dVBudget))) { // 0: no clock
        Rcpp::stop("v_budget: must be a number of seconds above 0");
    }
    extras.exactVBudget.dSeconds = dVBudget;
    std::vector<AnalyzerMode> vModes;
    for (const std::string& sMode : vModeNames) {
        vModes.push_back(f_r_mode(sMode));
    }
    const UserTable table = f_r_table(data);
    const RelationAsked asked = f_r_relation(sRelation, dEfficiency, table.f_goods() > 0);
    extras.relation = asked.relation;
    extras.dEfficiency = asked.dEfficiency;
    if (const ExtrasRefusal refusal = f_extras_refusal(extras); !refusal.sWhere.empty()) {
        Rcpp::stop(refusal.sWhere + ": " + refusal.sWhy + ": add relation = \"expenditure\"");
    }
    const unsigned iThreads = f_run_threads(static_cast<unsigned>(iJobs), table);
    std::vector<TidyRow> vTidy;
    f_run_engine([&](std::stop_token stop, std::vector<std::string>& vWarnings) {
        std::atomic<size_t> iDone{0};
        vTidy = f_tidy_run({{std::string(), &table}}, vModes, dConfidence, [&](size_t, AnalyzerMode iMode, ModeRows& rows) {
            rows = f_collect_mode_run(table, iMode, dConfidence,
                                      AnalyzeOptions{.iJobs = iThreads, .bDetails = false, .extras = extras}, stop,
                                      iDone, [&vWarnings](const std::string& userId, const std::string& sMessage) {
                                          vWarnings.push_back("user " + userId + ": " + sMessage);
                                      });
            return !stop.stop_requested();
        });
    });
    return f_tidy_frame(vTidy, extras.measures,
                        asked.bNamed ? std::string(f_relation_name(asked.relation)) : std::string());
}
