// power, baseline and compare: the power library's runs over the package's tables, their tables
// as columns.
#include "Arguments.h"
#include "Bindings.h"
#include "WatchedRun.h"

#include "core/CellTable.h"
#include "core/OptionRules.h"
#include "power/BaselineRun.h"
#include "power/CompareRun.h"
#include "power/PowerRun.h"
#include "power/PowerTables.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace py = pybind11;

namespace varnexa {

namespace {

// The threads of a power, baseline or compare run: jobs, or every usable core, as the tool's
// --jobs (at most four per core).
unsigned f_power_threads(const py::object& jobs)
{
    return f_capped_jobs(f_jobs(jobs));
}

// A power, baseline or compare run, watched as f_run_watched does; its progress (units done of
// all) is handed to fnProgress(done, all) from the calling thread once the run has told its size.
void f_run_counted(const std::function<void(std::stop_token, const PowerProgress&)>& fnWork,
                   const py::object& fnProgress)
{
    std::atomic<size_t> iDone{0};
    std::atomic<size_t> iUnits{0};
    const PowerProgress fnCount = [&](size_t iNow, size_t iAll) {
        iUnits.store(iAll, std::memory_order_relaxed);
        iDone.store(iNow, std::memory_order_relaxed);
    };
    std::function<void()> fnDraw;
    if (!fnProgress.is_none()) {
        fnDraw = [&] {
            if (const size_t iAll = iUnits.load(std::memory_order_relaxed); iAll != 0) {
                fnProgress(iDone.load(std::memory_order_relaxed), iAll);
            }
        };
    }
    f_run_watched([&](std::stop_token stop) { fnWork(std::move(stop), fnCount); }, fnDraw);
    if (fnDraw) {
        fnDraw();
    }
}

// A table of the power library as a dict of columns under its names, in its order: texts as a
// list of str, numbers and counts as float64 (the package makes the counts integers).
py::dict f_cell_columns(const CellTable& table)
{
    py::dict columns;
    const auto n = static_cast<py::ssize_t>(table.vRows.size());
    for (size_t c = 0; c < table.vColumns.size(); ++c) {
        if (n != 0 && !table.vRows[0][c].bNumber) {
            py::list texts;
            for (const std::vector<TableCell>& vRow : table.vRows) {
                texts.append(vRow[c].sText);
            }
            columns[table.vColumns[c].c_str()] = texts;
            continue;
        }
        py::array_t<double> values(n);
        auto pValues = values.mutable_unchecked<1>();
        for (py::ssize_t i = 0; i < n; ++i) {
            pValues(i) = table.vRows[static_cast<size_t>(i)][c].d;
        }
        columns[table.vColumns[c].c_str()] = values;
    }
    return columns;
}

// The tool's power table of every subject of the table.
py::dict f_power(const UserTable& table, const py::object& draws, const std::string& sKind, const py::object& mu,
                 const std::vector<std::string>& vMeasures, const std::vector<std::string>& vModeNames,
                 const py::object& confidence, const py::object& seed, const py::object& jobs,
                 const py::object& maxMemoryGb, const py::object& fnProgress,
                 const std::optional<std::string>& relation, std::optional<double> efficiency,
                 const std::optional<std::string>& replace)
{
    f_check_two_goods(table, "power");
    PowerParams params;
    const RelationAsked asked = f_relation(relation, efficiency, table.f_goods() > 0);
    params.relation = asked.relation;
    params.efficiency = asked.dEfficiency;
    const auto kind = f_chooser_kind_from_name(sKind);
    if (!kind) {
        throw py::value_error("kind: must be uniform, undominated or mix, not '" + sKind + "'");
    }
    params.kind = *kind;
    if (params.kind == ChooserKind::Mix && mu.is_none()) {
        throw py::value_error("kind mix: needs mu (the share of choices replaced)");
    }
    if (params.kind != ChooserKind::Mix && !mu.is_none()) {
        throw py::value_error("mu: only with kind mix");
    }
    if (params.kind != ChooserKind::Mix && replace) {
        throw py::value_error("replace: only with kind mix");
    }
    params.replace = f_replace(replace);
    params.mu = mu.is_none() ? 0.0 : f_decimal("mu", mu);
    params.draws = f_count("draws", draws);
    for (const std::string& sMeasure : vMeasures) {
        if (sMeasure != "v") {
            throw py::value_error("measures: unknown measure '" + sMeasure + "' (v only)");
        }
        params.exactV = true;
    }
    params.modes.clear();
    for (const std::string& sMode : vModeNames) {
        params.modes.push_back(f_mode(sMode));
    }
    params.confidence = f_decimal("confidence", confidence);
    params.seed = f_count("seed", seed);
    params.budget = f_budget(maxMemoryGb);
    if (const std::string sRefusal = f_power_refusal(table, params); !sRefusal.empty()) {
        f_raise_memory(sRefusal);
    }
    const unsigned iThreads = f_power_threads(jobs);
    std::vector<PowerResult> vResults;
    f_run_counted([&](std::stop_token stop,
                      const PowerProgress& fnCount) { vResults = f_power_run(table, params, iThreads, stop, fnCount); },
                  fnProgress);
    return f_cell_columns(f_power_table(vResults, params.exactV));
}

// The tool's baseline table over the table's budgets, every subject's in key order.
py::dict f_baseline(const UserTable& table, const py::object& sets, const py::object& budgetsPerSet,
                    const std::string& sMode, const py::object& confidence, const py::object& seed,
                    const py::object& jobs, const py::object& maxMemoryGb, const py::object& fnProgress,
                    const std::optional<std::string>& relation, std::optional<double> efficiency)
{
    f_check_two_goods(table, "baseline");
    BaselineParams params;
    params.iSets = f_count("sets", sets);
    const RelationAsked asked = f_relation(relation, efficiency, table.f_goods() > 0);
    params.relation = asked.relation;
    params.dEfficiency = asked.dEfficiency;
    params.mode = f_mode(sMode);
    params.dConfidence = f_decimal("confidence", confidence);
    params.iSeed = f_count("seed", seed);
    const std::optional<size_t> perSet = budgetsPerSet.is_none()
        ? std::nullopt
        : std::optional<size_t>(static_cast<size_t>(f_count("budgets_per_set", budgetsPerSet)));
    const BaselineBudgets budgets = f_baseline_budgets({&table});
    if (const std::string sProblem = f_budgets_per_set(budgets, perSet, "budgets_per_set", params.iBudgetsPerSet);
        !sProblem.empty()) {
        throw py::value_error(sProblem);
    }
    params.budget = f_budget(maxMemoryGb);
    params.budget.pRemedy = "raise max_memory or lower budgets_per_set";
    if (const std::string sRefusal = f_baseline_refusal(params); !sRefusal.empty()) {
        f_raise_memory(sRefusal);
    }
    const unsigned iThreads = f_power_threads(jobs);
    BaselineResult result;
    f_run_counted(
        [&](std::stop_token stop, const PowerProgress& fnCount) {
            result = f_baseline_run(budgets.vBudgets, params, iThreads, stop, fnCount);
        },
        fnProgress);
    return f_cell_columns(f_baseline_table(result));
}

// The tool's compare table of the subjects of both tables, and the warnings of what the matching
// left out (the inputs named sFirst and sSecond in them).
py::tuple f_compare(const UserTable& first, const UserTable& second, const std::string& sFirst,
                    const std::string& sSecond, const py::object& draws, const py::object& mu,
                    const py::object& epsilon, const std::string& sMode, const py::object& confidence,
                    const py::object& seed, const py::object& jobs, const py::object& maxMemoryGb,
                    const py::object& fnProgress, const std::optional<std::string>& relation,
                    std::optional<double> efficiency, const std::optional<std::string>& replace)
{
    f_check_two_goods(first, "compare");
    f_check_two_goods(second, "compare");
    CompareParams params;
    params.iDraws = f_count("draws", draws);
    params.dMu = f_decimal("mu", mu);
    params.dEpsilon = f_decimal("epsilon", epsilon);
    params.replace = f_replace(replace);
    const RelationAsked asked = f_relation(relation, efficiency, first.f_goods() > 0 || second.f_goods() > 0);
    params.relation = asked.relation;
    params.dEfficiency = asked.dEfficiency;
    params.mode = f_mode(sMode);
    params.dConfidence = f_decimal("confidence", confidence);
    params.iSeed = f_count("seed", seed);
    const unsigned iThreads = f_power_threads(jobs);
    CompareUnmatched unmatched;
    const std::vector<ComparePair> vPairs = f_match_subjects(first, second, unmatched);
    params.budget = f_budget(maxMemoryGb);
    if (const std::string sRefusal = f_compare_refusal(vPairs, params); !sRefusal.empty()) {
        f_raise_memory(sRefusal);
    }
    std::vector<CompareResult> vResults;
    f_run_counted(
        [&](std::stop_token stop, const PowerProgress& fnCount) {
            vResults = f_compare_run(vPairs, params, iThreads, stop, fnCount);
        },
        fnProgress);
    return py::make_tuple(f_cell_columns(f_compare_table(vResults)), f_unmatched_notes(unmatched, sFirst, sSecond));
}

} // namespace

void f_bind_power(py::module_& m)
{
    m.def("power", &f_power, py::arg("table"), py::arg("draws"), py::arg("kind"), py::arg("mu"), py::arg("measures"),
          py::arg("modes"), py::arg("confidence"), py::arg("seed"), py::arg("jobs"), py::arg("max_memory"),
          py::arg("progress"), py::arg("relation") = py::none(), py::arg("efficiency") = py::none(),
          py::arg("replace") = py::none());
    m.def("baseline", &f_baseline, py::arg("table"), py::arg("sets"), py::arg("budgets_per_set"), py::arg("mode"),
          py::arg("confidence"), py::arg("seed"), py::arg("jobs"), py::arg("max_memory"), py::arg("progress"),
          py::arg("relation") = py::none(), py::arg("efficiency") = py::none());
    m.def("compare", &f_compare, py::arg("first"), py::arg("second"), py::arg("first_name"), py::arg("second_name"),
          py::arg("draws"), py::arg("mu"), py::arg("epsilon"), py::arg("mode"), py::arg("confidence"), py::arg("seed"),
          py::arg("jobs"), py::arg("max_memory"), py::arg("progress"), py::arg("relation") = py::none(),
          py::arg("efficiency") = py::none(), py::arg("replace") = py::none());
}

} // namespace varnexa
