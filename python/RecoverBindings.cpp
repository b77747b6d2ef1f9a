// recover: the tool's recover command for one user, as its JSON.
#include "Arguments.h"
#include "Bindings.h"

#include "load/RecoverJson.h"
#include "recover/RecoveryModel.h"

#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace varnexa {

namespace {

// The JSON of the tool's recover command for one user.
std::string f_recover(const UserTable& table, const std::string& sUser, const std::string& sMode,
                      const py::object& confidence, const std::vector<std::pair<double, double>>& vSets,
                      const std::vector<std::pair<double, double>>& vAt, const py::object& maxMemoryGb)
{
    RecoverRequest req;
    req.sUser = sUser;
    req.iMode = f_mode(sMode);
    req.dConfidence = f_decimal("confidence", confidence);
    req.vSets = vSets;
    req.vAt = vAt;
    f_check_two_goods(table, "Recover");
    std::vector<Selection> vMade;
    const std::vector<Selection>& vSel = f_user_record(table, sUser).f_as_lines(vMade);
    const MemoryBudget budget = f_budget(maxMemoryGb);
    if (const std::string sRefusal = f_recovery_refusal(vSel.size(), req.iMode, budget); !sRefusal.empty()) {
        f_raise_memory("user " + sUser + ": " + sRefusal);
    }
    py::gil_scoped_release release;
    return f_recover_json(vSel, req, budget);
}

} // namespace

void f_bind_recover(py::module_& m)
{
    m.def("recover", &f_recover, py::arg("table"), py::arg("user"), py::arg("mode"), py::arg("confidence"),
          py::arg("sets"), py::arg("at"), py::arg("max_memory"));
}

} // namespace varnexa
