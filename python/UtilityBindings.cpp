// The recovered utility for the Python module: recover/UtilityTable's table as columns, with the
// notes on the users left out.
#include "core/UserTable.h"
#include "recover/UtilityTable.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace varnexa {

namespace {

// The table's columns (user_id a list of str, choice int64, the numbers float64) and the notes
// naming the users without numbers; ValueError for a user not in the data or a bundle of
// other length than the goods.
py::tuple f_utility(const UserTable& table, const std::optional<std::string>& sUser, const std::vector<double>& vAt,
                    bool bDropV)
{
    UtilityTableRequest request;
    request.sUser = sUser;
    request.vAt = vAt;
    request.bDropV = bDropV;
    UtilityTableOutcome outcome;
    {
        py::gil_scoped_release release;
        outcome = f_utility_table(table, request);
    }
    if (!outcome.sError.empty()) {
        throw py::value_error(outcome.sError);
    }
    const CellTable& cells = outcome.table;
    const auto n = static_cast<py::ssize_t>(cells.vRows.size());
    py::dict columns;
    py::list ids;
    py::array_t<long long> choices(n);
    auto pChoices = choices.mutable_unchecked<1>();
    for (py::ssize_t i = 0; i < n; ++i) {
        const std::vector<TableCell>& vRow = cells.vRows[static_cast<size_t>(i)];
        ids.append(vRow[0].sText);
        pChoices(i) = static_cast<long long>(vRow[1].d);
    }
    columns["user_id"] = ids;
    columns["choice"] = choices;
    for (size_t c = 2; c < cells.vColumns.size(); ++c) {
        py::array_t<double> values(n);
        auto pValues = values.mutable_unchecked<1>();
        for (py::ssize_t i = 0; i < n; ++i) {
            pValues(i) = cells.vRows[static_cast<size_t>(i)][c].d;
        }
        columns[cells.vColumns[c].c_str()] = values;
    }
    return py::make_tuple(columns, f_utility_notes(outcome, bDropV, "drop_v"));
}

} // namespace

void f_add_utility_bindings(py::module_& m)
{
    m.def("utility", &f_utility, py::arg("table"), py::arg("user"), py::arg("at"), py::arg("drop_v"));
}

} // namespace varnexa
