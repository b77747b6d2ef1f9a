// analyze(): the run over every user of a data frame under one or every mode, as the tidy table.
#include "EngineCalls.h"
#include "RTable.h"

#include "core/ExtraMeasures.h"
#include "core/ResultsFile.h"
#include "run/AnalyzeRun.h"
#include "run/PerChoiceTable.h"
#include "run/TidyRun.h"

#include <Rcpp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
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

// A list of columns as a data frame of n rows.
Rcpp::List f_frame(Rcpp::List frame, const Rcpp::CharacterVector& names, R_xlen_t n)
{
    frame.attr("names") = names;
    frame.attr("class") = "data.frame";
    frame.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(n));
    return frame;
}

// The per-choice table as a data frame: user_id, choice and the answers (integers, NA where a
// search ran out of its budget; varian_e a double).
Rcpp::List f_per_choice_frame(const std::vector<TidyRow>& vRows)
{
    R_xlen_t n = 0;
    for (const TidyRow& row : vRows) {
        n += static_cast<R_xlen_t>(row.measures.iDataSize);
    }
    Rcpp::CharacterVector user(n);
    Rcpp::IntegerVector choice(n);
    std::vector<Rcpp::IntegerVector> vCounts;
    std::vector<Rcpp::NumericVector> vNumbers;
    for (const PerChoiceColumn& column : kPerChoiceColumns) {
        vCounts.emplace_back(column.kind == ExtraCell::Kind::Count ? n : 0);
        vNumbers.emplace_back(column.kind == ExtraCell::Kind::Count ? 0 : n);
    }
    R_xlen_t i = 0;
    for (const TidyRow& row : vRows) {
        const SEXP id = Rf_mkCharLenCE(row.sUser.data(), static_cast<int>(row.sUser.size()), CE_UTF8);
        for (size_t t = 0; t < static_cast<size_t>(row.measures.iDataSize); ++t, ++i) {
            user[i] = id;
            choice[i] = static_cast<int>(t + 1);
            const std::vector<ExtraCell> vCells = f_per_choice_cells(row.measures, t);
            for (size_t c = 0; c < vCells.size(); ++c) {
                const bool bEmpty = vCells[c].kind == ExtraCell::Kind::Empty;
                if (kPerChoiceColumns[c].kind == ExtraCell::Kind::Count) {
                    vCounts[c][i] = bEmpty ? NA_INTEGER : static_cast<int>(vCells[c].iCount);
                } else {
                    vNumbers[c][i] = bEmpty ? NA_REAL : vCells[c].dNumber;
                }
            }
        }
    }
    Rcpp::List frame = Rcpp::List::create(user, choice);
    Rcpp::CharacterVector names = Rcpp::CharacterVector::create("user_id", "choice");
    for (size_t c = 0; c < kPerChoiceColumns.size(); ++c) {
        if (kPerChoiceColumns[c].kind == ExtraCell::Kind::Count) {
            frame.push_back(vCounts[c]);
        } else {
            frame.push_back(vNumbers[c]);
        }
        names.push_back(std::string(kPerChoiceColumns[c].sName));
    }
    return f_frame(frame, names, n);
}

Rcpp::List f_tidy_frame(const std::vector<TidyRow>& vRows, ExtraMeasures extras, const std::string& sRelation,
                        bool bSymmetric)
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
    // The symmetric versions asked, after the relation as the tool writes it.
    if (bSymmetric) {
        frame.push_back(Rcpp::IntegerVector(n, 1));
        names.push_back("symmetric");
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
    return f_frame(frame, names, n);
}

} // namespace

} // namespace varnexa

// dDegree NA for the default 1, dSearchNodes 0 for the default count; with bPerChoice a list of
// the tidy table and the per-choice table.
// [[Rcpp::export(.vx_analyze)]]
Rcpp::List f_r_analyze(Rcpp::List data, std::vector<std::string> vModeNames, double dConfidence, int iJobs,
                       std::string sMeasures, double dVBudget, std::string sRelation, double dEfficiency,
                       double dDegree, bool bSymmetric, double dSearchNodes, bool bPerChoice)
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
    if (!std::isnan(dDegree)) {
        extras.dDegree = dDegree;
    }
    if (dSearchNodes > 0.0) { // a count read by the option's rule; beyond 2^64 the most there is
        extras.exactVBudget.iSearchNodes =
            dSearchNodes >= 18446744073709551616.0 ? UINT64_MAX : static_cast<uint64_t>(dSearchNodes);
    }
    std::vector<AnalyzerMode> vModes;
    for (const std::string& sMode : vModeNames) {
        vModes.push_back(f_r_mode(sMode));
    }
    if (const std::string sProblem = bPerChoice ? f_per_choice_problem(vModes.size(), bSymmetric) : std::string();
        !sProblem.empty()) {
        Rcpp::stop("per_choice: " + sProblem);
    }
    if (const std::string sProblem = bSymmetric ? f_symmetric_problem(extras.measures, "measures") : std::string();
        !sProblem.empty()) {
        Rcpp::stop("symmetric: " + sProblem);
    }
    extras.bSymmetric = bSymmetric;
    if (bPerChoice) {
        f_ask_per_choice(extras);
    }
    const UserTable table = f_r_table(data);
    if (const std::string sProblem = bSymmetric ? f_symmetric_goods_problem(table.f_goods()) : std::string();
        !sProblem.empty()) {
        Rcpp::stop("symmetric: the data " + sProblem);
    }
    const RelationAsked asked = f_r_relation(sRelation, dEfficiency, table.f_goods() > 0);
    extras.relation = asked.relation;
    extras.dEfficiency = asked.dEfficiency;
    if (const ExtrasRefusal refusal = f_extras_refusal(extras); !refusal.sWhere.empty()) {
        std::string sWhere = refusal.sWhere;
        std::replace(sWhere.begin(), sWhere.end(), '-', '_'); // per-choice: the argument per_choice
        Rcpp::stop(sWhere + ": " + refusal.sWhy + ": add relation = \"expenditure\"");
    }
    const unsigned iThreads = f_run_threads(static_cast<unsigned>(iJobs), table);
    std::vector<TidyRow> vTidy;
    f_run_engine([&](std::stop_token stop, std::vector<std::string>& vWarnings) {
        std::atomic<size_t> iDone{0};
        vTidy =
            f_tidy_run({{std::string(), &table}}, vModes, dConfidence, [&](size_t, AnalyzerMode iMode, ModeRows& rows) {
                rows = f_collect_mode_run(table, iMode, dConfidence,
                                          AnalyzeOptions{.iJobs = iThreads, .bDetails = false, .extras = extras}, stop,
                                          iDone, [&vWarnings](const std::string& userId, const std::string& sMessage) {
                                              vWarnings.push_back("user " + userId + ": " + sMessage);
                                          });
                return !stop.stop_requested();
            });
    });
    Rcpp::List tidy =
        f_tidy_frame(vTidy, extras.measures,
                     asked.bNamed ? std::string(f_relation_name(asked.relation)) : std::string(), bSymmetric);
    if (!bPerChoice) {
        return tidy;
    }
    return Rcpp::List::create(Rcpp::Named("table") = tidy, Rcpp::Named("per_choice") = f_per_choice_frame(vTidy));
}
