// summary: the table papers print, from a tidy table's text.
#include "Bindings.h"

#include "core/StudySummary.h"
#include "core/TextTable.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <limits>
#include <string>
#include <vector>

namespace py = pybind11;

namespace varnexa {

namespace {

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

} // namespace

void f_bind_summary(py::module_& m)
{
    m.def("summary", &f_summary, py::arg("tidy"), py::arg("group"));
}

} // namespace varnexa
