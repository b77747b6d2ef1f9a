// The native half of the Python package: the tool's own loading, run and models over tables
// built from numpy columns, so that every number is the double the command-line tool prints.
// Long calls run on a thread of their own while the calling thread, the only one that touches
// Python, watches for Ctrl+C and draws the progress.
#include "analyzer/Analyzer.h"
#include "analyzer/MemoryBudget.h"
#include "core/ColumnTable.h"
#include "core/StudySummary.h"
#include "core/ExtraMeasures.h"
#include "core/MatrixScanner.h"
#include "core/NumberText.h"
#include "core/OptionRules.h"
#include "core/PriceQuantityScanner.h"
#include "core/ProgramPlace.h"
#include "core/ResultsFile.h"
#include "core/UsableCores.h"
#include "core/UserTable.h"
#include "load/ChoiceColumns.h"
#include "load/InputLoading.h"
#include "load/RecoverJson.h"
#include "power/BaselineRun.h"
#include "power/CompareRun.h"
#include "power/PowerRun.h"
#include "power/PowerTables.h"
#include "randomstats/RandomStatsCall.h"
#include "recover/RecoveryModel.h"
#include "run/AnalyzeRun.h"
#include "run/TidyRun.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <dlfcn.h>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace varnexa {

namespace {

// A column of numbers as numpy holds it: C-contiguous float64 arrays come without a copy, any
// other array or sequence is converted once.
using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Codes = py::array_t<long long, py::array::c_style | py::array::forcecast>;

// How often the calling thread looks for Ctrl+C and redraws the progress while the work runs.
constexpr auto kWatchPeriod = std::chrono::milliseconds(50);

// Runs fnWork(stop) on a thread of its own with the GIL released. Every kWatchPeriod the calling
// thread takes the GIL back to look for signals and to call fnProgress; a signal's handler that
// raises (Ctrl+C: KeyboardInterrupt), or a progress call that raises, asks the work to stop and
// is raised here once the work has returned. An exception of the work is raised as it came.
void f_run_watched(const std::function<void(std::stop_token)>& fnWork, const std::function<void()>& fnProgress)
{
    std::stop_source stopSource;
    std::exception_ptr pError;
    std::exception_ptr pProgressError; // a progress call that failed other than in Python
    bool bPythonError = false;
    {
        py::gil_scoped_release release;
        std::mutex mutexDone;
        std::condition_variable cvDone;
        bool bDone = false;
        std::thread runner([&] {
            try {
                fnWork(stopSource.get_token());
            } catch (...) {
                pError = std::current_exception();
            }
            const std::lock_guard lock(mutexDone);
            bDone = true;
            cvDone.notify_all();
        });
        std::unique_lock lock(mutexDone);
        while (!cvDone.wait_for(lock, kWatchPeriod, [&] { return bDone; })) {
            if (bPythonError || pProgressError) {
                continue; // stopping: wait for the work to see it
            }
            lock.unlock();
            {
                py::gil_scoped_acquire acquire;
                if (PyErr_CheckSignals() != 0) {
                    bPythonError = true; // the error stays set until it is raised below
                } else if (fnProgress) {
                    try {
                        fnProgress();
                    } catch (py::error_already_set& e) {
                        e.restore();
                        bPythonError = true;
                    } catch (...) {
                        pProgressError = std::current_exception();
                    }
                }
            }
            if (bPythonError || pProgressError) {
                stopSource.request_stop();
            }
            lock.lock();
        }
        lock.unlock();
        runner.join();
    }
    if (bPythonError) {
        throw py::error_already_set();
    }
    if (pProgressError) {
        std::rethrow_exception(pProgressError);
    }
    if (pError) {
        std::rethrow_exception(pError);
    }
}

// The rows' users as core/ColumnTable takes them: codes, positions in vNames in the rows' order.
ColumnIds f_column_ids(const Codes& codes, const std::vector<std::string>& vNames)
{
    return {static_cast<size_t>(codes.size()), codes.data(), &vNames};
}

// A table from columns: user codes and the four values, read by core/ColumnTable; a bad value
// raises ValueError with its message, the row (from 1) as the line and the column (2 to 5).
UserTable f_py_table_from_columns(const Codes& codes,
    const std::vector<std::string>& vNames,
    const Column& hold,
    const Column& pass,
    const Column& maxHold,
    const Column& maxPass)
{
    const auto n = static_cast<size_t>(codes.size());
    for (const Column* pColumn : { &hold, &pass, &maxHold, &maxPass }) {
        if (pColumn->ndim() != 1 || static_cast<size_t>(pColumn->size()) != n) {
            throw py::value_error("the five columns must be one-dimensional and of one length");
        }
    }
    std::string sError;
    UserTable table;
    {
        py::gil_scoped_release release; // the arrays stay alive: the caller holds them
        sError = f_table_from_columns(f_column_ids(codes, vNames),
            { hold.data(), pass.data(), maxHold.data(), maxPass.data() }, table);
    }
    if (!sError.empty()) {
        throw py::value_error(sError);
    }
    return table;
}

// A table of the general form from a data frame's columns: names[0] the id column's, the others
// with their columns (in the frame's order) read by the header's rules; user codes as for the
// five columns. None when the names are not of prices and quantities; a refused header or value
// raises ValueError with the scanner's message, the row (from 1) as the line and the column's
// place in the frame (the id 1) as the column.
py::object f_py_table_from_goods(const Codes& codes,
    const std::vector<std::string>& vNames,
    const std::vector<std::string>& vHeader,
    const std::vector<Column>& vColumns)
{
    const std::vector<std::string_view> vViews(vHeader.begin(), vHeader.end());
    const GoodsHeader header = f_read_goods_names(vViews);
    if (!header.bGoods) {
        return py::none();
    }
    if (!header.sError.empty()) {
        throw py::value_error(header.sError);
    }
    const auto n = static_cast<size_t>(codes.size());
    if (vColumns.size() + 1 != vHeader.size()) {
        throw py::value_error("the columns must match their names");
    }
    std::vector<const double*> vFields;
    for (const Column& column : vColumns) {
        if (column.ndim() != 1 || static_cast<size_t>(column.size()) != n) {
            throw py::value_error("the columns must be one-dimensional and of one length");
        }
        vFields.push_back(column.data());
    }
    std::string sError;
    UserTable table;
    {
        py::gil_scoped_release release; // the arrays stay alive: the caller holds them
        sError = f_table_from_goods_columns(f_column_ids(codes, vNames), header.layout, vFields, table);
    }
    if (!sError.empty()) {
        throw py::value_error(sError);
    }
    return py::cast(std::move(table));
}

// The id texts of a column of numeric ids, as the text scanner writes a numeric first field: an
// integer of 2^53 or more as its digits (numpy's int64 holds what a double cannot), a float of
// that size refused, since a double cannot tell such an id from its neighbours.
std::vector<std::string> f_user_id_texts(const py::array& ids)
{
    constexpr double kExactBelow = 9007199254740992.0; // 2^53
    std::vector<std::string> vTexts;
    const char cKind = ids.dtype().kind();
    if (cKind == 'i' || cKind == 'u') {
        const auto values = py::array_t<long long, py::array::c_style | py::array::forcecast>::ensure(ids);
        const auto unsignedValues
            = py::array_t<unsigned long long, py::array::c_style | py::array::forcecast>::ensure(ids);
        for (py::ssize_t i = 0; i < ids.size(); ++i) {
            const std::string sDigits
                = cKind == 'u' ? std::to_string(unsignedValues.data()[i]) : std::to_string(values.data()[i]);
            vTexts.push_back(f_user_id_text(sDigits, cKind == 'u' ? static_cast<double>(unsignedValues.data()[i])
                                                                 : static_cast<double>(values.data()[i])));
        }
        return vTexts;
    }
    const Column values = Column::ensure(ids);
    for (py::ssize_t i = 0; i < values.size(); ++i) {
        const double d = values.data()[i];
        if (std::fabs(d) >= kExactBelow && d == std::trunc(d)) {
            throw py::value_error("user id " + f_format_shortest(d)
                + ": beyond 2^53 a float cannot tell ids apart; give such ids as integers or texts");
        }
        vTexts.push_back(f_user_id_text(d));
    }
    return vTexts;
}

// The general form's rows of a table as arrays: the users in key order with their row counts,
// and the prices and quantities as rows of K.
py::tuple f_goods_rows(const UserTable& table)
{
    const size_t K = table.f_goods();
    size_t n = 0;
    for (const auto& [userId, goods] : table.f_goods_users()) {
        n += goods.f_count();
    }
    std::vector<std::string> vUsers;
    py::array_t<long long> counts(static_cast<py::ssize_t>(table.f_goods_users().size()));
    const std::vector<py::ssize_t> vShape = { static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(K) };
    py::array_t<double> prices(vShape), quantities(vShape);
    long long* pCounts = counts.mutable_data();
    double* pPrices = prices.mutable_data();
    double* pQuantities = quantities.mutable_data();
    size_t u = 0;
    for (const auto& [userId, goods] : table.f_goods_users()) {
        vUsers.push_back(userId);
        pCounts[u++] = static_cast<long long>(goods.f_count());
        pPrices = std::copy(goods.vPrices.begin(), goods.vPrices.end(), pPrices);
        pQuantities = std::copy(goods.vQuantities.begin(), goods.vQuantities.end(), pQuantities);
    }
    return py::make_tuple(vUsers, counts, prices, quantities);
}

// What works on budget lines refuses a table of prices and quantities of other than two goods,
// as the tool does: "power needs two goods; this data has 3".
void f_check_two_goods(const UserTable& table, const std::string& sWhat)
{
    if (table.f_goods() != 0 && table.f_goods() != 2) {
        throw py::value_error(f_two_goods_refusal(sWhat, table.f_goods()));
    }
}

// The loading's messages as the package shows them: warnings as their text, notes after "note: ",
// an error as its text.
std::vector<std::string> f_load_lines(const std::vector<LoadMessage>& vMessages)
{
    std::vector<std::string> vLines;
    for (const LoadMessage& message : vMessages) {
        vLines.push_back((message.kind == LoadMessage::Kind::Note ? "note: " : "") + message.sText);
    }
    return vLines;
}

unsigned f_jobs(const py::object& jobs);

// A load's lines as f_load_lines gives them; a failure raises ValueError with every message.
std::vector<std::string> f_checked_lines(const LoadOutcome& load, const std::string& sPath)
{
    std::vector<std::string> vLines = f_load_lines(load.vMessages);
    if (!load.f_ok()) {
        std::string sText;
        for (const std::string& sLine : vLines) {
            sText += (sText.empty() ? "" : "\n") + sLine;
        }
        throw py::value_error(sText.empty() ? "cannot read " + sPath : sText);
    }
    return vLines;
}

// A file through the loading floor (a text matrix, or a workbook through the reader process), and
// its warnings and notes; a failure raises ValueError with every message of the load.
std::pair<UserTable, std::vector<std::string>> f_table_from_file(const std::string& sPath, const py::object& jobs)
{
    const unsigned iJobs = f_jobs(jobs);
    UserTable table;
    LoadOutcome load;
    {
        py::gil_scoped_release release;
        std::istringstream in; // "-" reads nothing: the package has no standard input to give
        load = f_load_file(sPath, in, table, iJobs);
    }
    return { std::move(table), f_checked_lines(load, sPath) };
}

// A file read as Table.from_file reads it, a text's five columns straight into arrays
// (load/ChoiceColumns), no table between: (notes, None, the users in key order, their row counts,
// the four values as the rows of one (4, n) array, user after user: the block a data frame holds).
// An input of prices and quantities gives (notes, its table, None, None, None).
py::tuple f_read_columns(const std::string& sPath, const py::object& jobs)
{
    const unsigned iJobs = f_jobs(jobs);
    ChoiceColumns columns;
    UserTable table;
    LoadOutcome load;
    {
        py::gil_scoped_release release;
        load = f_load_columns(sPath, columns, table, iJobs);
    }
    const std::vector<std::string> vLines = f_checked_lines(load, sPath);
    if (table.f_goods() > 0) {
        return py::make_tuple(vLines, py::cast(std::move(table)), py::none(), py::none(), py::none());
    }
    const auto n = static_cast<py::ssize_t>(columns.f_rows());
    py::array_t<double> values(std::vector<py::ssize_t>{ 4, n });
    py::array_t<long long> counts(static_cast<py::ssize_t>(columns.vCounts.size()));
    std::copy(columns.vCounts.begin(), columns.vCounts.end(), counts.mutable_data());
    double* pValues = values.mutable_data();
    {
        py::gil_scoped_release release;
        const std::array<const std::vector<double>*, 4> vColumns
            = { &columns.vHold, &columns.vPass, &columns.vMaxHold, &columns.vMaxPass };
        for (size_t c = 0; c < 4; ++c) {
            columns.f_copy_in_key_order(*vColumns[c], pValues + c * static_cast<size_t>(n));
        }
    }
    return py::make_tuple(vLines, py::none(), columns.vUsers, counts, values);
}

// The table's rows as columns: the users in key order with their row counts, and the values.
py::tuple f_table_rows(const UserTable& table)
{
    size_t n = 0;
    for (const auto& [userId, vSel] : table.f_users()) {
        n += vSel.size();
    }
    std::vector<std::string> vUsers;
    py::array_t<long long> counts(static_cast<py::ssize_t>(table.f_user_count()));
    std::array<py::array_t<double>, 4> vColumns
        = { py::array_t<double>(static_cast<py::ssize_t>(n)), py::array_t<double>(static_cast<py::ssize_t>(n)),
              py::array_t<double>(static_cast<py::ssize_t>(n)), py::array_t<double>(static_cast<py::ssize_t>(n)) };
    long long* pCounts = counts.mutable_data();
    std::array<double*, 4> vOut = { vColumns[0].mutable_data(), vColumns[1].mutable_data(), vColumns[2].mutable_data(),
        vColumns[3].mutable_data() };
    size_t i = 0;
    size_t u = 0;
    for (const auto& [userId, vSel] : table.f_users()) {
        vUsers.push_back(userId);
        pCounts[u++] = static_cast<long long>(vSel.size());
        for (const Selection& sel : vSel) {
            vOut[0][i] = sel.hold;
            vOut[1][i] = sel.pass;
            vOut[2][i] = sel.maxHold;
            vOut[3][i] = sel.maxPass;
            ++i;
        }
    }
    return py::make_tuple(vUsers, counts, vColumns[0], vColumns[1], vColumns[2], vColumns[3]);
}

AnalyzerMode f_mode(const std::string& sMode)
{
    const auto mode = f_mode_from_name(sMode);
    if (!mode) {
        throw py::value_error("mode: must be sarp, garp or warp, not '" + sMode + "'");
    }
    return *mode;
}

// The text an argument stands for under the tool's rules (core/OptionRules): an integer
// (Python's or numpy's) as its digits, a float as f_number_text writes it, anything else (a
// text, a complex number, a bool) as no number at all, so that the tool's message refuses it.
std::string f_argument_text(const py::handle& value)
{
    PyObject* p = value.ptr();
    if (PyBool_Check(p)) {
        return {};
    }
    if (PyFloat_Check(p)) {
        return f_number_text(PyFloat_AsDouble(p));
    }
    if (PyIndex_Check(p)) {
        return py::str(py::reinterpret_steal<py::object>(PyNumber_Index(p)));
    }
    if (py::hasattr(value, "dtype") && py::str(value.attr("dtype").attr("kind")).cast<std::string>() == "f") {
        return f_number_text(value.cast<double>()); // numpy's other floats
    }
    return {};
}

// The argument pName (the tool's option of that name, _ for -) under its rule; a bad value raises
// ValueError with the tool's message: "jobs: must be at least 1".
OptionValue f_argument(const char* pName, const py::handle& value)
{
    OptionValue read = f_read_option(f_rule(pName), f_argument_text(value));
    if (!read.sProblem.empty()) {
        throw py::value_error(f_option_message(pName, read.sProblem));
    }
    return read;
}

double f_decimal(const char* pName, const py::handle& value)
{
    return f_argument(pName, value).dValue;
}

uint64_t f_count(const char* pName, const py::handle& value)
{
    return f_argument(pName, value).iValue;
}

// jobs: None is 0 (the run's own choice), else a count of at least 1.
unsigned f_jobs(const py::object& jobs)
{
    return jobs.is_none() ? 0u : static_cast<unsigned>(f_count("jobs", jobs));
}

// The memory budget of max_memory GB (None: the default), with what to do about a user beyond it.
MemoryBudget f_budget(const py::object& maxMemoryGb)
{
    MemoryBudget budget;
    if (!maxMemoryGb.is_none()) {
        budget.iBytes = f_gigabytes_to_bytes(f_decimal("max_memory", maxMemoryGb));
    }
    budget.pRemedy = "raise max_memory or split the user";
    return budget;
}

// The extra measures by the tool's names ("v", "ccei", "mpi", "cycle", "all"), and the seconds
// exact V may take per user (None: the tool's default).
// The relation asked of data of either form (bGoods: prices and quantities), by the rules every
// front end shares; ValueError in the tool's words otherwise.
struct RelationAsked
{
    RelationKind relation = RelationKind::Line;
    double dEfficiency = 1.0;
    bool bNamed = false; // given, so the tidy table has its column
};

RelationAsked f_relation(const std::optional<std::string>& relation, std::optional<double> efficiency, bool bGoods)
{
    std::optional<RelationKind> named;
    if (relation) {
        named = f_relation_from_name(*relation);
        if (!named) {
            throw py::value_error("relation: must be line or expenditure, not '" + *relation + "'");
        }
    }
    if (efficiency && !f_efficiency_fits(*efficiency)) {
        throw py::value_error("efficiency: must be a number above 0 and at most 1");
    }
    const RelationRefusal refusal = f_relation_refusal(named, efficiency.has_value(), bGoods);
    if (!refusal.sOption.empty()) {
        throw py::value_error(std::string(refusal.sOption) + ": " + std::string(refusal.sWhy));
    }
    return {bGoods ? RelationKind::Expenditure : named.value_or(RelationKind::Line), efficiency.value_or(1.0),
            named.has_value()};
}

// The replacing draw of a mix by its name; ValueError for another.
ChooserKind f_replace(const std::optional<std::string>& replace)
{
    const auto kind = f_replace_from_name(replace.value_or("line"));
    if (!kind) {
        throw py::value_error("replace: must be line or undominated, not '" + *replace + "'");
    }
    return *kind;
}

// The tool's refusal of measures the relation does not define, as a ValueError.
void f_check_extras(const ExtraRequest& extras)
{
    if (const ExtrasRefusal refusal = f_extras_refusal(extras); !refusal.sWhere.empty()) {
        throw py::value_error(refusal.sWhere + ": " + refusal.sWhy + ": add relation=\"expenditure\"");
    }
}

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

// Raises MemoryError with sMessage: a user the budget cannot hold.
[[noreturn]] void f_raise_memory(const std::string& sMessage)
{
    PyErr_SetString(PyExc_MemoryError, sMessage.c_str());
    throw py::error_already_set();
}

// The tidy table of the tables (each with its source name when bSource), every user in key
// order with one row per mode in the modes' order, as the tool's --format tidy writes them: a
// dict of columns under the tidy table's names. fnProgress(done, total) is called from time to
// time while the run goes on.
py::dict f_analyze(const std::vector<const UserTable*>& vTables,
    const std::vector<std::string>& vSources,
    const std::vector<std::string>& vModeNames,
    const py::object& confidence,
    const py::object& jobs,
    const py::object& maxMemoryGb,
    const std::vector<std::string>& vMeasures,
    const py::object& vSeconds,
    const py::object& fnProgress,
    const std::optional<std::string>& relation,
    std::optional<double> efficiency)
{
    const double dConfidence = f_decimal("confidence", confidence);
    const unsigned iJobs = f_jobs(jobs);
    std::vector<AnalyzerMode> vModes;
    for (const std::string& sMode : vModeNames) {
        vModes.push_back(f_mode(sMode));
    }
    const MemoryBudget budget = f_budget(maxMemoryGb);
    ExtraRequest extras = f_extras(vMeasures, vSeconds);
    const RelationAsked asked = f_relation(relation, efficiency,
        std::any_of(vTables.begin(), vTables.end(), [](const UserTable* pTable) { return pTable->f_goods() > 0; }));
    extras.relation = asked.relation;
    extras.dEfficiency = asked.dEfficiency;
    f_check_extras(extras);
    const bool bSource = !vSources.empty();
    size_t iTotal = 0;
    for (const UserTable* pTable : vTables) {
        iTotal += pTable->f_user_count() * vModes.size();
    }
    std::atomic<size_t> iDone { 0 };
    std::vector<TidyRow> vRows;
    std::string sFailed;
    std::vector<TidySource> vParts;
    for (size_t t = 0; t < vTables.size(); ++t) {
        vParts.push_back({ bSource ? vSources[t] : std::string(), vTables[t] });
    }
    auto fnWork = [&](std::stop_token stop) {
        vRows = f_tidy_run(vParts, vModes, dConfidence, [&](size_t t, AnalyzerMode iMode, ModeRows& rows) {
            if (stop.stop_requested()) {
                return false;
            }
            rows = f_collect_mode_run(*vTables[t], iMode, dConfidence,
                AnalyzeOptions { .iJobs = f_run_threads(iJobs, *vTables[t]),
                    .bDetails = false,
                    .budget = budget,
                    .extras = extras },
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
                texts.append(
                    cell.kind == ExtraCell::Kind::Text ? py::object(py::str(cell.sText)) : py::object(py::none()));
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
    return columns;
}

const std::vector<Selection>& f_user_choices(const UserTable& table, const std::string& sUser)
{
    const std::vector<Selection>* pSel = table.f_find(sUser);
    if (!pSel) {
        throw py::value_error("user: no user " + sUser + " in the input");
    }
    return *pSel;
}

// One user's details text, as the tool writes it into the user's details file.
std::string f_details(const UserTable& table,
    const std::string& sUser,
    const std::string& sMode,
    const py::object& confidence,
    const py::object& maxMemoryGb,
    const std::vector<std::string>& vMeasures,
    const py::object& vSeconds,
    const std::optional<std::string>& relation,
    std::optional<double> efficiency)
{
    const double dConfidence = f_decimal("confidence", confidence);
    ExtraRequest extras = f_extras(vMeasures, vSeconds);
    const RelationAsked asked = f_relation(relation, efficiency, table.f_goods() > 0);
    extras.relation = asked.relation;
    extras.dEfficiency = asked.dEfficiency;
    f_check_extras(extras);
    const std::vector<Selection>& vSel = f_user_choices(table, sUser);
    const AnalyzerMode iMode = f_mode(sMode);
    if (const std::string sRefusal = f_budget(maxMemoryGb).f_refusal(vSel.size(), iMode, true); !sRefusal.empty()) {
        f_raise_memory("user " + sUser + ": " + sRefusal);
    }
    std::string sDetails;
    f_run_watched(
        [&](std::stop_token stop) {
            Analyzer analyzer;
            // The table's own form: a user of prices and quantities is examined on them.
            UserResult result = table.f_goods() > 0
                                    ? f_examine_table_user(analyzer, sUser, table, iMode, dConfidence, true, stop, extras)
                                    : f_examine_user(analyzer, sUser, vSel, iMode, dConfidence, true, stop, extras);
            sDetails = std::move(result.sDetails);
        },
        {});
    return sDetails;
}

// The JSON of the tool's recover command for one user.
std::string f_recover(const UserTable& table,
    const std::string& sUser,
    const std::string& sMode,
    const py::object& confidence,
    const std::vector<std::pair<double, double>>& vSets,
    const std::vector<std::pair<double, double>>& vAt,
    const py::object& maxMemoryGb)
{
    RecoverRequest req;
    req.sUser = sUser;
    req.iMode = f_mode(sMode);
    req.dConfidence = f_decimal("confidence", confidence);
    req.vSets = vSets;
    req.vAt = vAt;
    f_check_two_goods(table, "Recover");
    const std::vector<Selection>& vSel = f_user_choices(table, sUser);
    const MemoryBudget budget = f_budget(maxMemoryGb);
    if (const std::string sRefusal = f_recovery_refusal(vSel.size(), req.iMode, budget); !sRefusal.empty()) {
        f_raise_memory("user " + sUser + ": " + sRefusal);
    }
    py::gil_scoped_release release;
    return f_recover_json(vSel, req, budget);
}

// The tool's random-stats run with its option texts; the JSON report, or the tool's message.
std::string f_random_stats(const py::dict& texts,
    bool bCalcEV,
    const py::object& seed,
    const py::object& rounds,
    const py::object& jobs)
{
    RandomStatsOptions options;
    const std::vector<std::pair<const char*, std::string*>> vFields = {{"confidence", &options.sConfidence},
                                                                       {"selections", &options.sSelections},
                                                                       {"last_rounds", &options.sLastRounds},
                                                                       {"e_delta", &options.sEDelta},
                                                                       {"resolution", &options.sResolution},
                                                                       {"rho", &options.sRho},
                                                                       {"lambda", &options.sLambda},
                                                                       {"alpha", &options.sAlpha}};
    if (texts.contains("mode")) {
        options.mode = f_mode(py::cast<std::string>(texts["mode"]));
    }
    for (const auto& [pName, pText] : vFields) {
        if (texts.contains(pName)) {
            *pText = py::cast<std::string>(texts[pName]);
        }
    }
    options.bCalcEV = bCalcEV;
    options.seed = seed.is_none() ? std::nullopt : std::optional<uint64_t>(f_count("seed", seed));
    options.rounds = rounds.is_none() ? std::nullopt : std::optional<uint64_t>(f_count("rounds", rounds));
    options.iJobs = f_jobs(jobs);
    options.bJson = true;
    RandomStatsCallOutcome call;
    f_run_watched([&](std::stop_token stop) { call = f_call_random_stats(options, {}, std::move(stop)); }, {});
    if (call.status != RandomStatsStatus::Done) {
        std::string sText;
        for (const std::string& sLine : call.vMessages) {
            sText += (sText.empty() ? "" : "\n") + sLine;
        }
        throw py::value_error(sText.empty() ? "random stats failed" : sText);
    }
    return call.sReport;
}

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
    std::atomic<size_t> iDone { 0 };
    std::atomic<size_t> iUnits { 0 };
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

// The summary of a tidy table's text (core/StudySummary.h) as columns: the group, the mode and
// the relation as lists of str, every other column float64 with NaN where it has no value;
// ValueError naming a missing column.
py::dict f_summary(const std::string& sTidy, const std::string& sGroup)
{
    const TextTableOutcome tidy = f_read_text_table(sTidy);
    if (!tidy.sError.empty()) {
        throw py::value_error(tidy.sError);
    }
    const SummaryOutcome summary = f_study_summary(tidy.table, sGroup);
    if (!summary.sError.empty()) {
        throw py::value_error(summary.sError);
    }
    py::dict columns;
    const auto n = static_cast<py::ssize_t>(summary.table.vRows.size());
    for (size_t c = 0; c < summary.table.vColumns.size(); ++c) {
        const std::string& sName = summary.table.vColumns[c];
        if (sName == "source" || sName == "mode" || sName == "relation" || sName == "symmetric") {
            py::list texts;
            for (const std::vector<TableCell>& vRow : summary.table.vRows) {
                texts.append(vRow[c].sText);
            }
            columns[sName.c_str()] = texts;
            continue;
        }
        py::array_t<double> values(n);
        auto pValues = values.mutable_unchecked<1>();
        for (py::ssize_t i = 0; i < n; ++i) {
            const TableCell& cell = summary.table.vRows[static_cast<size_t>(i)][c];
            pValues(i) = cell.bNumber ? cell.d : std::numeric_limits<double>::quiet_NaN();
        }
        columns[sName.c_str()] = values;
    }
    return columns;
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
py::dict f_power(const UserTable& table,
    const py::object& draws,
    const std::string& sKind,
    const py::object& mu,
    const std::vector<std::string>& vMeasures,
    const std::vector<std::string>& vModeNames,
    const py::object& confidence,
    const py::object& seed,
    const py::object& jobs,
    const py::object& maxMemoryGb,
    const py::object& fnProgress,
    const std::optional<std::string>& relation,
    std::optional<double> efficiency,
    const std::optional<std::string>& replace)
{
    f_check_two_goods(table, "power");
    PowerParams params;
    const RelationAsked asked = f_relation(relation, efficiency, table.f_goods() > 0);
    params.relation = asked.relation;
    params.dEfficiency = asked.dEfficiency;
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
    params.dMu = mu.is_none() ? 0.0 : f_decimal("mu", mu);
    params.iDraws = f_count("draws", draws);
    for (const std::string& sMeasure : vMeasures) {
        if (sMeasure != "v") {
            throw py::value_error("measures: unknown measure '" + sMeasure + "' (v only)");
        }
        params.bExactV = true;
    }
    params.vModes.clear();
    for (const std::string& sMode : vModeNames) {
        params.vModes.push_back(f_mode(sMode));
    }
    params.dConfidence = f_decimal("confidence", confidence);
    params.iSeed = f_count("seed", seed);
    params.budget = f_budget(maxMemoryGb);
    if (const std::string sRefusal = f_power_refusal(table, params); !sRefusal.empty()) {
        f_raise_memory(sRefusal);
    }
    const unsigned iThreads = f_power_threads(jobs);
    std::vector<PowerResult> vResults;
    f_run_counted(
        [&](std::stop_token stop, const PowerProgress& fnCount) {
            vResults = f_power_run(table, params, iThreads, stop, fnCount);
        },
        fnProgress);
    return f_cell_columns(f_power_table(vResults, params.bExactV));
}

// The tool's baseline table over the table's budgets, every subject's in key order.
py::dict f_baseline(const UserTable& table,
    const py::object& sets,
    const py::object& budgetsPerSet,
    const std::string& sMode,
    const py::object& confidence,
    const py::object& seed,
    const py::object& jobs,
    const py::object& maxMemoryGb,
    const py::object& fnProgress,
    const std::optional<std::string>& relation,
    std::optional<double> efficiency)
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
    const BaselineBudgets budgets = f_baseline_budgets({ &table });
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
py::tuple f_compare(const UserTable& first,
    const UserTable& second,
    const std::string& sFirst,
    const std::string& sSecond,
    const py::object& draws,
    const py::object& mu,
    const py::object& epsilon,
    const std::string& sMode,
    const py::object& confidence,
    const py::object& seed,
    const py::object& jobs,
    const py::object& maxMemoryGb,
    const py::object& fnProgress,
    const std::optional<std::string>& relation,
    std::optional<double> efficiency,
    const std::optional<std::string>& replace)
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

// The module's own file, whose folder holds the reader program once installed.
std::string f_module_path()
{
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void*>(&f_module_path), &info) == 0 || !info.dli_fname) {
        return {};
    }
    return info.dli_fname;
}

} // namespace

} // namespace varnexa

PYBIND11_MODULE(_varnexa, m)
{
    using namespace varnexa;
    m.doc() = "The native engine of varnexa; use the functions of the varnexa package.";
    if (const std::string sSelf = f_module_path(); !sSelf.empty()) {
        f_set_companion_folder(std::filesystem::path(sSelf).parent_path());
    }

    py::class_<UserTable>(m, "Table", "Choices grouped by user, in the engine's key order.")
        .def_static("from_columns", &f_py_table_from_columns, py::arg("codes"), py::arg("names"), py::arg("hold"),
            py::arg("pass_"), py::arg("max_hold"), py::arg("max_pass"))
        .def_static("from_file", &f_table_from_file, py::arg("path"), py::arg("jobs") = py::none())
        .def_static("read_columns", &f_read_columns, py::arg("path"), py::arg("jobs") = py::none())
        .def_static("from_goods", &f_py_table_from_goods, py::arg("codes"), py::arg("names"), py::arg("header"),
            py::arg("columns"))
        .def("user_count", &UserTable::f_user_count)
        .def("goods", &UserTable::f_goods)
        .def("goods_rows", &f_goods_rows)
        .def("rows", &f_table_rows);

    py::list columns;
    for (const std::string_view sColumn : kTidyColumns) {
        columns.append(std::string(sColumn));
    }
    m.attr("tidy_columns") = columns;
    m.def("user_id_texts", &f_user_id_texts);
    m.def("is_goods_header", [](const std::vector<std::string>& vHeader) {
        return f_read_goods_names(std::vector<std::string_view>(vHeader.begin(), vHeader.end())).bGoods;
    });
    m.def("usable_cores", &f_usable_cores);
    m.def("analyze", &f_analyze, py::arg("tables"), py::arg("sources"), py::arg("modes"), py::arg("confidence"),
        py::arg("jobs"), py::arg("max_memory"), py::arg("measures"), py::arg("v_budget"), py::arg("progress"),
        py::arg("relation") = py::none(), py::arg("efficiency") = py::none());
    m.def("details", &f_details, py::arg("table"), py::arg("user"), py::arg("mode"), py::arg("confidence"),
        py::arg("max_memory"), py::arg("measures"), py::arg("v_budget"), py::arg("relation") = py::none(),
        py::arg("efficiency") = py::none());
    m.def("recover", &f_recover, py::arg("table"), py::arg("user"), py::arg("mode"), py::arg("confidence"),
        py::arg("sets"), py::arg("at"), py::arg("max_memory"));
    m.def("random_stats", &f_random_stats, py::arg("texts"), py::arg("calc_ev"), py::arg("seed"), py::arg("rounds"),
        py::arg("jobs"));
    m.def("power", &f_power, py::arg("table"), py::arg("draws"), py::arg("kind"), py::arg("mu"), py::arg("measures"),
        py::arg("modes"), py::arg("confidence"), py::arg("seed"), py::arg("jobs"), py::arg("max_memory"), py::arg("progress"),
        py::arg("relation") = py::none(), py::arg("efficiency") = py::none(), py::arg("replace") = py::none());
    m.def("baseline", &f_baseline, py::arg("table"), py::arg("sets"), py::arg("budgets_per_set"), py::arg("mode"),
        py::arg("confidence"), py::arg("seed"), py::arg("jobs"), py::arg("max_memory"), py::arg("progress"), py::arg("relation") = py::none(),
        py::arg("efficiency") = py::none());
    m.def("summary", &f_summary, py::arg("tidy"), py::arg("group"));
    m.def("compare", &f_compare, py::arg("first"), py::arg("second"), py::arg("first_name"), py::arg("second_name"),
        py::arg("draws"), py::arg("mu"), py::arg("epsilon"), py::arg("mode"), py::arg("confidence"), py::arg("seed"),
        py::arg("jobs"), py::arg("max_memory"), py::arg("progress"), py::arg("relation") = py::none(), py::arg("efficiency") = py::none(),
        py::arg("replace") = py::none());
}
