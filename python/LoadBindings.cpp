// The package's tables: built from numpy columns or a data frame's, or loaded from a file through
// the loading floor, and handed back as arrays.
#include "Arguments.h"
#include "Bindings.h"

#include "core/ColumnTable.h"
#include "core/MatrixScanner.h"
#include "core/NumberText.h"
#include "core/PriceQuantityScanner.h"
#include "core/UserTable.h"
#include "load/ChoiceColumns.h"
#include "load/InputLoading.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace py = pybind11;

namespace varnexa {

namespace {

// A column of numbers as numpy holds it: C-contiguous float64 arrays come without a copy, any
// other array or sequence is converted once.
using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Codes = py::array_t<long long, py::array::c_style | py::array::forcecast>;

// The rows' users as core/ColumnTable takes them: codes, positions in vNames in the rows' order.
ColumnIds f_column_ids(const Codes& codes, const std::vector<std::string>& vNames)
{
    return {static_cast<size_t>(codes.size()), codes.data(), &vNames};
}

// A table from columns: user codes and the four values, read by core/ColumnTable; a bad value
// raises ValueError with its message, the row (from 1) as the line and the column (2 to 5).
UserTable f_py_table_from_columns(const Codes& codes, const std::vector<std::string>& vNames, const Column& hold,
                                  const Column& pass, const Column& maxHold, const Column& maxPass)
{
    const auto n = static_cast<size_t>(codes.size());
    for (const Column* pColumn : {&hold, &pass, &maxHold, &maxPass}) {
        if (pColumn->ndim() != 1 || static_cast<size_t>(pColumn->size()) != n) {
            throw py::value_error("the five columns must be one-dimensional and of one length");
        }
    }
    std::string sError;
    UserTable table;
    {
        py::gil_scoped_release release; // the arrays stay alive: the caller holds them
        sError = f_table_from_columns(f_column_ids(codes, vNames),
                                      {hold.data(), pass.data(), maxHold.data(), maxPass.data()}, table);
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
py::object f_py_table_from_goods(const Codes& codes, const std::vector<std::string>& vNames,
                                 const std::vector<std::string>& vHeader, const std::vector<Column>& vColumns)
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
        const auto unsignedValues =
            py::array_t<unsigned long long, py::array::c_style | py::array::forcecast>::ensure(ids);
        for (py::ssize_t i = 0; i < ids.size(); ++i) {
            const std::string sDigits =
                cKind == 'u' ? std::to_string(unsignedValues.data()[i]) : std::to_string(values.data()[i]);
            vTexts.push_back(f_user_id_text(sDigits,
                                            cKind == 'u' ? static_cast<double>(unsignedValues.data()[i])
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
    for (const auto& [userId, record] : table.f_users()) {
        n += record.f_count();
    }
    std::vector<std::string> vUsers;
    py::array_t<long long> counts(static_cast<py::ssize_t>(table.f_user_count()));
    const std::vector<py::ssize_t> vShape = {static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(K)};
    py::array_t<double> prices(vShape), quantities(vShape);
    long long* pCounts = counts.mutable_data();
    double* pPrices = prices.mutable_data();
    double* pQuantities = quantities.mutable_data();
    size_t u = 0;
    for (const auto& [userId, record] : table.f_users()) {
        const GoodsChoices& goods = *record.f_goods();
        vUsers.push_back(userId);
        pCounts[u++] = static_cast<long long>(goods.f_count());
        pPrices = std::copy(goods.vPrices.begin(), goods.vPrices.end(), pPrices);
        pQuantities = std::copy(goods.vQuantities.begin(), goods.vQuantities.end(), pQuantities);
    }
    return py::make_tuple(vUsers, counts, prices, quantities);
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
    return {std::move(table), f_checked_lines(load, sPath)};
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
    py::array_t<double> values(std::vector<py::ssize_t>{4, n});
    py::array_t<long long> counts(static_cast<py::ssize_t>(columns.vCounts.size()));
    std::copy(columns.vCounts.begin(), columns.vCounts.end(), counts.mutable_data());
    double* pValues = values.mutable_data();
    {
        py::gil_scoped_release release;
        const std::array<const std::vector<double>*, 4> vColumns = {&columns.vHold, &columns.vPass, &columns.vMaxHold,
                                                                    &columns.vMaxPass};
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
    for (const auto& [userId, record] : table.f_users()) {
        n += record.f_count();
    }
    std::vector<std::string> vUsers;
    py::array_t<long long> counts(static_cast<py::ssize_t>(table.f_user_count()));
    std::array<py::array_t<double>, 4> vColumns = {
        py::array_t<double>(static_cast<py::ssize_t>(n)), py::array_t<double>(static_cast<py::ssize_t>(n)),
        py::array_t<double>(static_cast<py::ssize_t>(n)), py::array_t<double>(static_cast<py::ssize_t>(n))};
    long long* pCounts = counts.mutable_data();
    std::array<double*, 4> vOut = {vColumns[0].mutable_data(), vColumns[1].mutable_data(), vColumns[2].mutable_data(),
                                   vColumns[3].mutable_data()};
    size_t i = 0;
    size_t u = 0;
    std::vector<Selection> vMade;
    for (const auto& [userId, record] : table.f_users()) {
        const std::vector<Selection>& vSel = record.f_as_lines(vMade);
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

} // namespace

void f_bind_load(py::module_& m)
{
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
    m.def("user_id_texts", &f_user_id_texts);
    m.def("is_goods_header", [](const std::vector<std::string>& vHeader) {
        return f_read_goods_names(std::vector<std::string_view>(vHeader.begin(), vHeader.end())).bGoods;
    });
}

} // namespace varnexa
