// The native half of the Python package: the tool's own loading, run and models over tables
// built from numpy columns, so that every number is the double the command-line tool prints.
// Long calls run on a thread of their own while the calling thread, the only one that touches
// Python, watches for Ctrl+C and draws the progress.
#include "analyzer/Analyzer.h"
#include "analyzer/MemoryBudget.h"
#include "cli/InputLoading.h"
#include "cli/RandomStatsCommand.h"
#include "cli/RecoverJson.h"
#include "core/ExtraMeasures.h"
#include "core/MatrixScanner.h"
#include "core/NumberText.h"
#include "core/PriceQuantityScanner.h"
#include "core/ProgramPlace.h"
#include "core/ResultsFile.h"
#include "core/UsableCores.h"
#include "core/UserTable.h"
#include "power/BaselineRun.h"
#include "power/CompareRun.h"
#include "power/PowerRun.h"
#include "power/PowerTables.h"
#include "recover/RecoveryModel.h"
#include "run/AnalyzeRun.h"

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

// The lines the loading wrote on its error stream, without the tool's name in front.
std::vector<std::string> f_message_lines(const std::string& sText)
{
    constexpr std::string_view kLead = "varnexa-cli: ";
    std::vector<std::string> vLines;
    std::istringstream in(sText);
    for (std::string sLine; std::getline(in, sLine);) {
        vLines.push_back(sLine.rfind(kLead, 0) == 0 ? sLine.substr(kLead.size()) : sLine);
    }
    return vLines;
}

std::string f_joined(const std::vector<std::string>& vLines)
{
    std::string s;
    for (const std::string& sLine : vLines) {
        s += (s.empty() ? "" : "\n") + sLine;
    }
    return s;
}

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

// A table from columns: user codes (positions in vNames, in the rows' order) and the four values.
// Every value must be a finite number of at least 0; the first that is not is refused with its
// row (from 1) as the line and its column (2 to 5) as the scanner names a negative value.
UserTable f_table_from_columns(const Codes& codes,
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
    const long long* pCodes = codes.data();
    const std::array<const double*, 4> vColumns = { hold.data(), pass.data(), maxHold.data(), maxPass.data() };
    std::string sError;
    UserTable table;
    {
        py::gil_scoped_release release; // the arrays stay alive: the caller holds them
        auto f_line
            = [](size_t i) { return static_cast<int>(std::min<size_t>(i + 1, std::numeric_limits<int>::max())); };
        // The first bad value in row order, each column checked in one tight pass.
        size_t iBadRow = n;
        size_t iBadColumn = 0;
        for (size_t c = 0; c < vColumns.size(); ++c) {
            const double* p = vColumns[c];
            for (size_t j = 0; j < iBadRow; ++j) {
                if (!(p[j] >= 0.0) || p[j] == std::numeric_limits<double>::infinity()) {
                    iBadRow = j; // a later column wins only in an earlier row
                    iBadColumn = c;
                    break;
                }
            }
        }
        size_t iBadCode = n;
        for (size_t j = 0; j < n; ++j) {
            if (pCodes[j] < 0 || static_cast<size_t>(pCodes[j]) >= vNames.size()) {
                iBadCode = j;
                break;
            }
        }
        if (iBadCode < n && iBadCode <= iBadRow) {
            sError = "Missing user id in line " + f_format_int(f_line(iBadCode));
        } else if (iBadRow < n) {
            const double d = vColumns[iBadColumn][iBadRow];
            sError = d < 0.0 ? f_scan_error_message({ true, f_line(iBadRow), static_cast<int>(iBadColumn + 2) })
                             : "Not a finite number in line " + f_format_int(f_line(iBadRow)) + ", column "
                    + f_format_int(static_cast<long long>(iBadColumn + 2));
        }
        std::vector<Selection> vRun;
        auto itHint = table.f_end();
        for (size_t i = 0; i < n && sError.empty();) {
            const long long iCode = pCodes[i];
            size_t j = i;
            vRun.clear();
            for (; j < n && pCodes[j] == iCode; ++j) {
                vRun.push_back({ vColumns[0][j], vColumns[1][j], vColumns[2][j], vColumns[3][j] });
            }
            itHint = table.f_append_run(itHint, vNames[static_cast<size_t>(iCode)], vRun.data(), vRun.size());
            ++itHint;
            i = j;
        }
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
py::object f_table_from_goods(const Codes& codes,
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
    const long long* pCodes = codes.data();
    const size_t K = header.layout.iGoods;
    std::string sError;
    UserTable table;
    {
        py::gil_scoped_release release; // the arrays stay alive: the caller holds them
        const GoodsRowReader reader(header.layout);
        std::vector<double> vPrices, vQuantities;
        UserTable::GoodsHint hint = table.f_goods_end();
        for (size_t i = 0; i < n && sError.empty();) {
            const long long iCode = pCodes[i];
            vPrices.clear();
            vQuantities.clear();
            size_t j = i;
            for (; j < n && pCodes[j] == iCode; ++j) {
                vPrices.resize(vPrices.size() + K);
                vQuantities.resize(vQuantities.size() + K);
                sError = reader.f_read(vFields, j, vPrices.data() + (j - i) * K, vQuantities.data() + (j - i) * K);
                if (sError.empty() && (iCode < 0 || static_cast<size_t>(iCode) >= vNames.size())) {
                    sError = "Missing user id in line "
                        + f_format_int(static_cast<long long>(std::min<size_t>(j + 1, std::numeric_limits<int>::max())));
                }
                if (!sError.empty()) {
                    break;
                }
            }
            if (sError.empty()) {
                hint = table.f_append_goods_run(hint, vNames[static_cast<size_t>(iCode)], vPrices.data(),
                    vQuantities.data(), j - i, K);
            }
            i = j;
        }
    }
    if (!sError.empty()) {
        throw py::value_error(sError);
    }
    return py::cast(std::move(table));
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

// A file through the tool's loading (a text matrix, or a workbook through the reader process),
// and the warnings it gave; a failure is refused with the tool's message.
std::pair<UserTable, std::vector<std::string>> f_table_from_file(const std::string& sPath, unsigned iJobs)
{
    UserTable table;
    std::ostringstream err;
    int iCode = CLI_OK;
    {
        py::gil_scoped_release release;
        std::istringstream in;
        std::ostringstream out;
        CliStreams streams { in, out, err };
        iCode = f_load_file(sPath, streams, table, iJobs);
    }
    const std::vector<std::string> vLines = f_message_lines(err.str());
    if (iCode != CLI_OK) {
        throw py::value_error(vLines.empty() ? "cannot read " + sPath : f_joined(vLines));
    }
    return { std::move(table), vLines };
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

void f_check_confidence(double dConfidence)
{
    if (!(dConfidence >= 0.0) || !std::isfinite(dConfidence)) {
        throw py::value_error(
            std::isfinite(dConfidence) ? "confidence: must not be negative" : "confidence: must be a finite number");
    }
}

void f_check_jobs(std::optional<unsigned> jobs)
{
    if (jobs && *jobs == 0) {
        throw py::value_error("jobs: must be at least 1");
    }
}

// The memory budget of max_memory GB (None: the default), with what to do about a user beyond it.
MemoryBudget f_budget(std::optional<double> dMaxMemoryGb)
{
    MemoryBudget budget;
    if (dMaxMemoryGb) {
        if (!(*dMaxMemoryGb > 0.0)) {
            throw py::value_error("max_memory: must be above 0");
        }
        budget.iBytes = *dMaxMemoryGb >= 1.8e10 ? UINT64_MAX : static_cast<uint64_t>(*dMaxMemoryGb * 1e9);
    }
    budget.pRemedy = "raise max_memory or split the user";
    return budget;
}

// The extra measures by the tool's names ("v", "ccei", "mpi", "cycle", "all"), and the seconds
// exact V may take per user (None: the tool's default).
ExtraRequest f_extras(const std::vector<std::string>& vNames, std::optional<double> dVSeconds)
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
    if (dVSeconds) {
        if (!(*dVSeconds > 0.0) || !std::isfinite(*dVSeconds)) {
            throw py::value_error("v_budget: must be a finite number above 0");
        }
        extras.exactVBudget.dSeconds = *dVSeconds;
    }
    return extras;
}

// Raises MemoryError with sMessage: a user the budget cannot hold.
[[noreturn]] void f_raise_memory(const std::string& sMessage)
{
    PyErr_SetString(PyExc_MemoryError, sMessage.c_str());
    throw py::error_already_set();
}

// Collects one run's measures in key order and counts the users done for the progress.
class CollectingSink : public AnalyzeSink
{
public:
    explicit CollectingSink(std::atomic<size_t>& iDoneCount)
        : iDone(iDoneCount)
    {
    }

    std::vector<std::string> vUsers;
    std::vector<UserMeasures> vMeasures;
    std::string sFailed; // the first user that could not be examined, with the reason

    void f_run_started() override { }
    void f_user_started(const std::string&) override { }
    void f_user_done(const UserResult& result, const std::string&) override
    {
        vUsers.push_back(result.row[COL_USER]);
        vMeasures.push_back(result.measures);
        iDone.fetch_add(1, std::memory_order_relaxed);
    }
    void f_run_done(const std::string&) override { }
    void f_user_failed(const std::string& userId, const std::string& sMessage) override
    {
        if (sFailed.empty()) {
            sFailed = "user " + userId + ": " + sMessage;
        }
        iDone.fetch_add(1, std::memory_order_relaxed);
    }

private:
    std::atomic<size_t>& iDone;
};

// The tidy table of the tables (each with its source name when bSource), every user in key
// order with one row per mode in the modes' order, as the tool's --format tidy writes them: a
// dict of columns under the tidy table's names. fnProgress(done, total) is called from time to
// time while the run goes on.
py::dict f_analyze(const std::vector<const UserTable*>& vTables,
    const std::vector<std::string>& vSources,
    const std::vector<std::string>& vModeNames,
    double dConfidence,
    std::optional<unsigned> jobs,
    std::optional<double> dMaxMemoryGb,
    const std::vector<std::string>& vMeasures,
    std::optional<double> dVSeconds,
    const py::object& fnProgress)
{
    f_check_confidence(dConfidence);
    f_check_jobs(jobs);
    std::vector<AnalyzerMode> vModes;
    for (const std::string& sMode : vModeNames) {
        vModes.push_back(f_mode(sMode));
    }
    const MemoryBudget budget = f_budget(dMaxMemoryGb);
    const ExtraRequest extras = f_extras(vMeasures, dVSeconds);
    const bool bSource = !vSources.empty();
    size_t iTotal = 0;
    for (const UserTable* pTable : vTables) {
        iTotal += pTable->f_user_count() * vModes.size();
    }
    std::atomic<size_t> iDone { 0 };
    std::vector<TidyRow> vRows;
    std::string sFailed;
    auto fnWork = [&](std::stop_token stop) {
        for (size_t t = 0; t < vTables.size() && !stop.stop_requested(); ++t) {
            const UserTable& table = *vTables[t];
            std::vector<CollectingSink> vRuns;
            vRuns.reserve(vModes.size());
            for (const AnalyzerMode iMode : vModes) {
                Analyzer analyzer;
                vRuns.emplace_back(iDone);
                AnalyzeRun(table, iMode, dConfidence, analyzer, vRuns.back(), stop,
                    AnalyzeOptions { .iJobs = f_run_threads(jobs.value_or(0), table),
                        .bDetails = false,
                        .budget = budget,
                        .extras = extras });
                if (sFailed.empty()) {
                    sFailed = vRuns.back().sFailed;
                }
            }
            if (stop.stop_requested()) {
                return;
            }
            std::vector<size_t> vAt(vRuns.size(), 0);
            for (const auto& [userId, vSel] : table.f_users()) {
                for (size_t m = 0; m < vRuns.size(); ++m) {
                    const CollectingSink& run = vRuns[m];
                    if (vAt[m] < run.vUsers.size() && run.vUsers[vAt[m]] == userId) {
                        vRows.push_back({ bSource ? vSources[t] : std::string(), userId,
                            std::string(f_mode_name(vModes[m])), dConfidence, run.vMeasures[vAt[m]] });
                        ++vAt[m];
                    }
                }
            }
        }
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
    py::array_t<double> confidence(n), e(n), ev(n);
    py::array_t<long long> estimatedV(n), violations(n), dataSize(n);
    auto pConfidence = confidence.mutable_unchecked<1>();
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
    columns["confidence"] = confidence;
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
    double dConfidence,
    std::optional<double> dMaxMemoryGb,
    const std::vector<std::string>& vMeasures,
    std::optional<double> dVSeconds)
{
    const ExtraRequest extras = f_extras(vMeasures, dVSeconds);
    const std::vector<Selection>& vSel = f_user_choices(table, sUser);
    const AnalyzerMode iMode = f_mode(sMode);
    if (const std::string sRefusal = f_budget(dMaxMemoryGb).f_refusal(vSel.size(), iMode, true); !sRefusal.empty()) {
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
    double dConfidence,
    const std::vector<std::pair<double, double>>& vSets,
    const std::vector<std::pair<double, double>>& vAt,
    std::optional<double> dMaxMemoryGb)
{
    RecoverRequest req;
    req.sUser = sUser;
    req.iMode = f_mode(sMode);
    req.dConfidence = dConfidence;
    req.vSets = vSets;
    req.vAt = vAt;
    f_check_two_goods(table, "Recover");
    const std::vector<Selection>& vSel = f_user_choices(table, sUser);
    const MemoryBudget budget = f_budget(dMaxMemoryGb);
    if (const std::string sRefusal = f_recovery_refusal(vSel.size(), req.iMode, budget); !sRefusal.empty()) {
        f_raise_memory("user " + sUser + ": " + sRefusal);
    }
    py::gil_scoped_release release;
    return f_recover_json(vSel, req, budget);
}

// The tool's random-stats run with its option texts; the JSON report, or the tool's message.
std::string f_random_stats(const py::dict& texts,
    bool bCalcEV,
    std::optional<uint64_t> seed,
    std::optional<uint64_t> rounds,
    std::optional<unsigned> jobs)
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
    options.seed = seed;
    options.rounds = rounds;
    options.iJobs = jobs.value_or(0);
    options.bJson = true;
    std::ostringstream out, err;
    int iCode = CLI_OK;
    f_run_watched(
        [&](std::stop_token stop) { iCode = f_run_random_stats(options, out, err, false, std::move(stop)); }, {});
    if (iCode != CLI_OK) {
        const std::vector<std::string> vLines = f_message_lines(err.str());
        throw py::value_error(vLines.empty() ? "random stats failed" : f_joined(vLines));
    }
    return out.str();
}

// The threads of a power, baseline or compare run: jobs, or every usable core, as the tool's
// --jobs (at most four per core: more would only exhaust the system's threads).
unsigned f_power_threads(std::optional<unsigned> jobs)
{
    f_check_jobs(jobs);
    const unsigned iCores = f_usable_cores();
    return jobs ? std::min(*jobs, 4 * iCores) : iCores;
}

// A share given as an option (mu, epsilon): from 0 to 1, as the tool's range.
double f_share(double d, const char* pName)
{
    if (!(d >= 0.0 && d <= 1.0)) {
        throw py::value_error(std::string(pName) + ": must be between 0 and 1");
    }
    return d;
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
    uint64_t iDraws,
    const std::string& sKind,
    std::optional<double> mu,
    const std::vector<std::string>& vMeasures,
    const std::vector<std::string>& vModeNames,
    double dConfidence,
    uint64_t iSeed,
    std::optional<unsigned> jobs,
    std::optional<double> dMaxMemoryGb,
    const py::object& fnProgress)
{
    f_check_two_goods(table, "power");
    PowerParams params;
    const auto kind = f_chooser_kind_from_name(sKind);
    if (!kind) {
        throw py::value_error("kind: must be uniform, undominated or mix, not '" + sKind + "'");
    }
    params.kind = *kind;
    if (params.kind == ChooserKind::Mix && !mu) {
        throw py::value_error("kind mix: needs mu (the share of choices replaced)");
    }
    if (params.kind != ChooserKind::Mix && mu) {
        throw py::value_error("mu: only with kind mix");
    }
    params.dMu = f_share(mu.value_or(0.0), "mu");
    if (iDraws == 0) {
        throw py::value_error("draws: must be at least 1");
    }
    params.iDraws = iDraws;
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
    f_check_confidence(dConfidence);
    params.dConfidence = dConfidence + 0.0; // -0 is 0, as the tool reads it
    params.iSeed = iSeed;
    params.budget = f_budget(dMaxMemoryGb);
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
    uint64_t iSets,
    std::optional<size_t> budgetsPerSet,
    const std::string& sMode,
    double dConfidence,
    uint64_t iSeed,
    std::optional<unsigned> jobs,
    std::optional<double> dMaxMemoryGb,
    const py::object& fnProgress)
{
    f_check_two_goods(table, "baseline");
    BaselineParams params;
    if (iSets == 0) {
        throw py::value_error("sets: must be at least 1");
    }
    params.iSets = iSets;
    params.mode = f_mode(sMode);
    f_check_confidence(dConfidence);
    params.dConfidence = dConfidence + 0.0;
    params.iSeed = iSeed;
    std::vector<Selection> vBudgets;
    size_t iPerSubject = 0;
    bool bEqual = true;
    for (const auto& [userId, vSel] : table.f_users()) {
        bEqual = bEqual && (iPerSubject == 0 || vSel.size() == iPerSubject);
        iPerSubject = vSel.size();
        vBudgets.insert(vBudgets.end(), vSel.begin(), vSel.end());
    }
    if (vBudgets.empty()) {
        throw py::value_error("no budgets in the input");
    }
    if (budgetsPerSet) {
        if (*budgetsPerSet < 1 || *budgetsPerSet > 1'000'000) {
            throw py::value_error("budgets_per_set: must be from 1 to 1000000");
        }
        params.iBudgetsPerSet = *budgetsPerSet;
    } else if (bEqual) {
        params.iBudgetsPerSet = iPerSubject;
    } else {
        throw py::value_error("budgets_per_set: needed, since the subjects face different numbers of budgets");
    }
    params.budget = f_budget(dMaxMemoryGb);
    params.budget.pRemedy = "raise max_memory or lower budgets_per_set";
    if (const std::string sRefusal = f_baseline_refusal(params); !sRefusal.empty()) {
        f_raise_memory(sRefusal);
    }
    const unsigned iThreads = f_power_threads(jobs);
    BaselineResult result;
    f_run_counted(
        [&](std::stop_token stop, const PowerProgress& fnCount) {
            result = f_baseline_run(vBudgets, params, iThreads, stop, fnCount);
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
    uint64_t iDraws,
    double dMu,
    double dEpsilon,
    const std::string& sMode,
    double dConfidence,
    uint64_t iSeed,
    std::optional<unsigned> jobs,
    std::optional<double> dMaxMemoryGb,
    const py::object& fnProgress)
{
    f_check_two_goods(first, "compare");
    f_check_two_goods(second, "compare");
    CompareParams params;
    if (iDraws == 0) {
        throw py::value_error("draws: must be at least 1");
    }
    params.iDraws = iDraws;
    params.dMu = f_share(dMu, "mu");
    params.dEpsilon = f_share(dEpsilon, "epsilon");
    params.mode = f_mode(sMode);
    f_check_confidence(dConfidence);
    params.dConfidence = dConfidence + 0.0;
    params.iSeed = iSeed;
    const unsigned iThreads = f_power_threads(jobs);
    CompareUnmatched unmatched;
    const std::vector<ComparePair> vPairs = f_match_subjects(first, second, unmatched);
    params.budget = f_budget(dMaxMemoryGb);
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
        .def_static("from_columns", &f_table_from_columns, py::arg("codes"), py::arg("names"), py::arg("hold"),
            py::arg("pass_"), py::arg("max_hold"), py::arg("max_pass"))
        .def_static("from_file", &f_table_from_file, py::arg("path"), py::arg("jobs") = 0)
        .def_static("from_goods", &f_table_from_goods, py::arg("codes"), py::arg("names"), py::arg("header"),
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
    m.def("user_id_texts", [](const Column& ids) {
        std::vector<std::string> v;
        const double* p = ids.data();
        for (py::ssize_t i = 0; i < ids.size(); ++i) {
            v.push_back(f_user_id_text(p[i]));
        }
        return v;
    });
    m.def("is_goods_header", [](const std::vector<std::string>& vHeader) {
        return f_read_goods_names(std::vector<std::string_view>(vHeader.begin(), vHeader.end())).bGoods;
    });
    m.def("usable_cores", &f_usable_cores);
    m.def("analyze", &f_analyze, py::arg("tables"), py::arg("sources"), py::arg("modes"), py::arg("confidence"),
        py::arg("jobs"), py::arg("max_memory"), py::arg("measures"), py::arg("v_budget"), py::arg("progress"));
    m.def("details", &f_details, py::arg("table"), py::arg("user"), py::arg("mode"), py::arg("confidence"),
        py::arg("max_memory"), py::arg("measures"), py::arg("v_budget"));
    m.def("recover", &f_recover, py::arg("table"), py::arg("user"), py::arg("mode"), py::arg("confidence"),
        py::arg("sets"), py::arg("at"), py::arg("max_memory"));
    m.def("random_stats", &f_random_stats, py::arg("texts"), py::arg("calc_ev"), py::arg("seed"), py::arg("rounds"),
        py::arg("jobs"));
    m.def("power", &f_power, py::arg("table"), py::arg("draws"), py::arg("kind"), py::arg("mu"), py::arg("measures"),
        py::arg("modes"), py::arg("confidence"), py::arg("seed"), py::arg("jobs"), py::arg("max_memory"),
        py::arg("progress"));
    m.def("baseline", &f_baseline, py::arg("table"), py::arg("sets"), py::arg("budgets_per_set"), py::arg("mode"),
        py::arg("confidence"), py::arg("seed"), py::arg("jobs"), py::arg("max_memory"), py::arg("progress"));
    m.def("compare", &f_compare, py::arg("first"), py::arg("second"), py::arg("first_name"), py::arg("second_name"),
        py::arg("draws"), py::arg("mu"), py::arg("epsilon"), py::arg("mode"), py::arg("confidence"), py::arg("seed"),
        py::arg("jobs"), py::arg("max_memory"), py::arg("progress"));
}
