// analyze and details: the tool's run over the package's tables, the tidy table as columns.
#include "Arguments.h"
#include "Bindings.h"
#include "WatchedRun.h"

#include "analyzer/Analyzer.h"
#include "analyzer/Expenditures.h"
#include "core/ExtraMeasures.h"
#include "core/ResultsFile.h"
#include "core/UsableCores.h"
#include "run/AnalyzeRun.h"
#include "run/PerChoiceTable.h"
#include "run/TidyRun.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace py = pybind11;

namespace varnexa {

namespace {

// The tool's refusal of measures the relation does not define, as a ValueError.
void f_check_extras(const ExtraRequest& extras)
{
    if (const ExtrasRefusal refusal = f_extras_refusal(extras); !refusal.sWhere.empty()) {
        std::string sWhere = refusal.sWhere;
        std::replace(sWhere.begin(), sWhere.end(), '-', '_'); // per-choice: the argument per_choice
        throw py::value_error(sWhere + ": " + refusal.sWhy + ": add relation=\"expenditure\"");
    }
}

// What analyze asks beyond the measures, as the tool's --degree, --search-nodes, --symmetric and
// --per-choice take them, checked in the tool's order and words: the degree (None: 1), the search
// nodes (None: the default), the symmetric versions of the measures asked (refused for data of
// more goods than can be permuted) and the per-choice table (one mode at a time, no symmetric
// version), which adds the measures it reads.
void f_read_asked(ExtraRequest& extras, const py::object& degree, const py::object& searchNodes, bool bSymmetric,
                  bool bPerChoice, size_t iModes, const std::vector<const UserTable*>& vTables)
{
    if (!degree.is_none()) {
        extras.dDegree = f_decimal("degree", degree);
    }
    if (!searchNodes.is_none()) {
        extras.exactVBudget.iSearchNodes = f_count("search_nodes", searchNodes);
    }
    if (const std::string sProblem = bPerChoice ? f_per_choice_problem(iModes, bSymmetric) : std::string();
        !sProblem.empty()) {
        throw py::value_error("per_choice: " + sProblem);
    }
    if (bSymmetric) {
        if (const std::string sProblem = f_symmetric_problem(extras.measures, "measures"); !sProblem.empty()) {
            throw py::value_error("symmetric: " + sProblem);
        }
        for (const UserTable* pTable : vTables) {
            if (const std::string sProblem = f_symmetric_goods_problem(pTable->f_goods()); !sProblem.empty()) {
                throw py::value_error("symmetric: the data " + sProblem);
            }
        }
    }
    extras.bSymmetric = bSymmetric;
    if (bPerChoice) {
        f_ask_per_choice(extras);
    }
}

// The per-choice table of the rows as columns: [source,] user_id and the answers, counts and
// numbers as float64 with NaN where a search ran out ("per_choice_kinds" tells which are counts).
py::dict f_per_choice_columns(const std::vector<TidyRow>& vRows, bool bSource)
{
    py::list sources, users;
    std::vector<double> vChoice;
    std::vector<std::vector<double>> vAnswers(kPerChoiceColumns.size());
    for (const TidyRow& row : vRows) {
        for (size_t t = 0; t < static_cast<size_t>(row.measures.iDataSize); ++t) {
            if (bSource) {
                sources.append(row.sSource);
            }
            users.append(row.sUser);
            vChoice.push_back(static_cast<double>(t + 1));
            const std::vector<ExtraCell> vCells = f_per_choice_cells(row.measures, t);
            for (size_t c = 0; c < vCells.size(); ++c) {
                const ExtraCell& cell = vCells[c];
                vAnswers[c].push_back(cell.kind == ExtraCell::Kind::Number ? cell.dNumber
                                          : cell.kind == ExtraCell::Kind::Count
                                          ? static_cast<double>(cell.iCount)
                                          : std::numeric_limits<double>::quiet_NaN());
            }
        }
    }
    py::dict columns;
    if (bSource) {
        columns["source"] = sources;
    }
    columns["user_id"] = users;
    columns["choice"] = py::array_t<double>(static_cast<py::ssize_t>(vChoice.size()), vChoice.data());
    py::dict kinds;
    kinds["choice"] = "count";
    for (size_t c = 0; c < kPerChoiceColumns.size(); ++c) {
        const std::string sName(kPerChoiceColumns[c].sName);
        columns[sName.c_str()] = py::array_t<double>(static_cast<py::ssize_t>(vAnswers[c].size()), vAnswers[c].data());
        kinds[sName.c_str()] = kPerChoiceColumns[c].kind == ExtraCell::Kind::Count ? "count" : "number";
    }
    columns["per_choice_kinds"] = kinds;
    return columns;
}

// The extra measures by the tool's names ("v", "ccei", "mpi", "cycle", "all"), and the seconds
// exact V may take per user (None: the tool's default).
ExtraRequest f_extras(const std::vector<std::string>& vNames, const py::object& vSeconds)
{
    ExtraRequest extras;
    for (const std::string& sName : vNames) {
        std::string sBad;
        const auto more = f_read_extra_measures(sName, &sBad);
        if (!more) {
            throw py::value_error("measures: unknown measure '" + sBad + "' (" + f_measure_names_text() + ")");
        }
        extras.measures = extras.measures.f_with(*more);
    }
    if (!vSeconds.is_none()) {
        extras.exactVBudget.dSeconds = f_decimal("v_budget", vSeconds);
    }
    return extras;
}

// The tidy table of the tables (each with its source name when bSource), every user in key
// order with one row per mode in the modes' order, as the tool's --format tidy writes them: a
// dict of columns under the tidy table's names, with the per-choice table's columns beside it as
// a tuple when bPerChoice. fnProgress(done, total) is called from time to time while the run
// goes on.
py::object f_analyze(const std::vector<const UserTable*>& vTables, const std::vector<std::string>& vSources,
                     const std::vector<std::string>& vModeNames, const py::object& confidence, const py::object& jobs,
                     const py::object& maxMemoryGb, const std::vector<std::string>& vMeasures,
                     const py::object& vSeconds, const py::object& fnProgress,
                     const std::optional<std::string>& relation, std::optional<double> efficiency,
                     const py::object& degree, bool bSymmetric, const py::object& searchNodes, bool bPerChoice)
{
    const double dConfidence = f_decimal("confidence", confidence);
    const unsigned iJobs = f_jobs(jobs);
    std::vector<AnalyzerMode> vModes;
    for (const std::string& sMode : vModeNames) {
        vModes.push_back(f_mode(sMode));
    }
    const MemoryBudget budget = f_budget(maxMemoryGb);
    ExtraRequest extras = f_extras(vMeasures, vSeconds);
    f_read_asked(extras, degree, searchNodes, bSymmetric, bPerChoice, vModes.size(), vTables);
    const RelationAsked asked = f_relation(
        relation, efficiency,
        std::any_of(vTables.begin(), vTables.end(), [](const UserTable* pTable) { return pTable->f_goods() > 0; }));
    extras.relation = asked.relation;
    extras.dEfficiency = asked.dEfficiency;
    f_check_extras(extras);
    const bool bSource = !vSources.empty();
    size_t iTotal = 0;
    for (const UserTable* pTable : vTables) {
        iTotal += pTable->f_user_count() * vModes.size();
    }
    std::atomic<size_t> iDone{0};
    std::vector<TidyRow> vRows;
    std::string sFailed;
    std::vector<TidySource> vParts;
    for (size_t t = 0; t < vTables.size(); ++t) {
        vParts.push_back({bSource ? vSources[t] : std::string(), vTables[t]});
    }
    auto fnWork = [&](std::stop_token stop) {
        vRows = f_tidy_run(vParts, vModes, dConfidence, [&](size_t t, AnalyzerMode iMode, ModeRows& rows) {
            if (stop.stop_requested()) {
                return false;
            }
            rows = f_collect_mode_run(
                *vTables[t], iMode, dConfidence,
                AnalyzeOptions{
                    .iJobs = f_run_threads(iJobs, *vTables[t]), .bDetails = false, .budget = budget, .extras = extras},
                stop, iDone, [&](const std::string& userId, const std::string& sMessage) {
                    if (sFailed.empty()) {
                        sFailed = "user " + userId + ": " + sMessage;
                    }
                });
            return !stop.stop_requested();
        });
    };
    std::function<void()> fnDraw;
    if (!fnProgress.is_none()) {
        fnDraw = [&] { fnProgress(iDone.load(std::memory_order_relaxed), iTotal); };
    }
    f_run_watched(fnWork, fnDraw);
    if (!sFailed.empty()) {
        f_raise_memory(sFailed); // nothing half-returned: a user that did not fit fails the call
    }
    if (fnDraw) {
        fnDraw();
    }

    const auto n = static_cast<py::ssize_t>(vRows.size());
    py::list sources, users, modes;
    py::array_t<double> confidences(n), e(n), ev(n);
    py::array_t<long long> estimatedV(n), violations(n), dataSize(n);
    auto pConfidence = confidences.mutable_unchecked<1>();
    auto pE = e.mutable_unchecked<1>();
    auto pEV = ev.mutable_unchecked<1>();
    auto pEstimatedV = estimatedV.mutable_unchecked<1>();
    auto pViolations = violations.mutable_unchecked<1>();
    auto pDataSize = dataSize.mutable_unchecked<1>();
    for (py::ssize_t i = 0; i < n; ++i) {
        const TidyRow& row = vRows[static_cast<size_t>(i)];
        if (bSource) {
            sources.append(row.sSource);
        }
        users.append(row.sUser);
        modes.append(row.sMode);
        pConfidence(i) = row.dConfidence;
        pE(i) = row.measures.dE;
        pEV(i) = f_tidy_ev(row.measures).value_or(std::numeric_limits<double>::quiet_NaN());
        pEstimatedV(i) = row.measures.iEstimatedV;
        pViolations(i) = row.measures.iViolations;
        pDataSize(i) = row.measures.iDataSize;
    }
    py::dict columns;
    if (bSource) {
        columns["source"] = sources;
    }
    columns["user_id"] = users;
    columns["mode"] = modes;
    columns["confidence"] = confidences;
    if (asked.bNamed) {
        py::list names;
        for (py::ssize_t i = 0; i < n; ++i) {
            names.append(std::string(f_relation_name(asked.relation)));
        }
        columns[std::string(kTidyRelationColumn).c_str()] = names;
    }
    if (extras.bSymmetric) {
        py::array_t<long long> symmetric(n);
        std::fill_n(symmetric.mutable_data(), n, 1LL);
        columns["symmetric"] = symmetric;
    }
    columns["e"] = e;
    columns["ev"] = ev;
    columns["estimated_v"] = estimatedV;
    columns["violations"] = violations;
    columns["data_size"] = dataSize;
    // The extra measures' columns after these, in the table's order: numbers as float64 and
    // counts (NaN where missing, made integers with missing values by the package), texts as
    // str or None; "extra_kinds" tells which.
    py::dict kinds;
    for (const ExtraColumn& column : kExtraColumns) {
        if (!extras.measures.f_has(column.sMeasure)) {
            continue;
        }
        const ExtraCell::Kind kind = column.kind;
        const std::string sName(column.sName);
        if (kind == ExtraCell::Kind::Text) {
            py::list texts;
            for (const TidyRow& row : vRows) {
                const ExtraCell cell = column.fnCell(row.measures);
                texts.append(cell.kind == ExtraCell::Kind::Text ? py::object(py::str(cell.sText))
                                                                : py::object(py::none()));
            }
            columns[sName.c_str()] = texts;
        } else {
            py::array_t<double> values(n);
            auto pValues = values.mutable_unchecked<1>();
            for (py::ssize_t i = 0; i < n; ++i) {
                const ExtraCell cell = column.fnCell(vRows[static_cast<size_t>(i)].measures);
                pValues(i) = cell.kind == ExtraCell::Kind::Number ? cell.dNumber
                    : cell.kind == ExtraCell::Kind::Count         ? static_cast<double>(cell.iCount)
                                                                  : std::numeric_limits<double>::quiet_NaN();
            }
            columns[sName.c_str()] = values;
        }
        kinds[sName.c_str()] = kind == ExtraCell::Kind::Text ? "text"
            : kind == ExtraCell::Kind::Count                 ? "count"
                                                             : "number";
    }
    columns["extra_kinds"] = kinds;
    if (bPerChoice) {
        return py::make_tuple(columns, f_per_choice_columns(vRows, bSource));
    }
    return columns;
}

// One user's details text, as the tool writes it into the user's details file.
std::string f_details(const UserTable& table, const std::string& sUser, const std::string& sMode,
                      const py::object& confidence, const py::object& maxMemoryGb,
                      const std::vector<std::string>& vMeasures, const py::object& vSeconds,
                      const std::optional<std::string>& relation, std::optional<double> efficiency)
{
    const double dConfidence = f_decimal("confidence", confidence);
    ExtraRequest extras = f_extras(vMeasures, vSeconds);
    const RelationAsked asked = f_relation(relation, efficiency, table.f_goods() > 0);
    extras.relation = asked.relation;
    extras.dEfficiency = asked.dEfficiency;
    f_check_extras(extras);
    const UserRecord& record = f_user_record(table, sUser);
    const AnalyzerMode iMode = f_mode(sMode);
    if (const std::string sRefusal = f_budget(maxMemoryGb).f_refusal(record.f_count(), iMode, true);
        !sRefusal.empty()) {
        f_raise_memory("user " + sUser + ": " + sRefusal);
    }
    std::string sDetails;
    f_run_watched(
        [&](std::stop_token stop) {
            Analyzer analyzer;
            UserResult result = f_examine_record(analyzer, sUser, record, iMode, dConfidence, true, stop, extras);
            sDetails = std::move(result.sDetails);
        },
        {});
    return sDetails;
}

} // namespace

void f_bind_analyze(py::module_& m)
{
    py::list columns;
    for (const std::string_view sColumn : kTidyColumns) {
        columns.append(std::string(sColumn));
    }
    m.attr("tidy_columns") = columns;
    m.def("usable_cores", &f_usable_cores);
    m.def("analyze", &f_analyze, py::arg("tables"), py::arg("sources"), py::arg("modes"), py::arg("confidence"),
          py::arg("jobs"), py::arg("max_memory"), py::arg("measures"), py::arg("v_budget"), py::arg("progress"),
          py::arg("relation") = py::none(), py::arg("efficiency") = py::none(), py::arg("degree") = py::none(),
          py::arg("symmetric") = false, py::arg("search_nodes") = py::none(), py::arg("per_choice") = false);
    m.def("details", &f_details, py::arg("table"), py::arg("user"), py::arg("mode"), py::arg("confidence"),
          py::arg("max_memory"), py::arg("measures"), py::arg("v_budget"), py::arg("relation") = py::none(),
          py::arg("efficiency") = py::none());
}

} // namespace varnexa
