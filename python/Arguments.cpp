// The shared arguments under the tool's rules.
#include "Arguments.h"

#include "core/NumberText.h"
#include "core/PriceQuantityScanner.h"

namespace varnexa {

namespace {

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

} // namespace

AnalyzerMode f_mode(const std::string& sMode)
{
    const auto mode = f_mode_from_name(sMode);
    if (!mode) {
        throw py::value_error("mode: must be sarp, garp or warp, not '" + sMode + "'");
    }
    return *mode;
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

// Raises MemoryError with sMessage: a user the budget cannot hold.
[[noreturn]] void f_raise_memory(const std::string& sMessage)
{
    PyErr_SetString(PyExc_MemoryError, sMessage.c_str());
    throw py::error_already_set();
}

// What works on budget lines refuses a table of prices and quantities of other than two goods,
// as the tool does: "power needs two goods; this data has 3".
void f_check_two_goods(const UserTable& table, const std::string& sWhat)
{
    if (table.f_goods() != 0 && table.f_goods() != 2) {
        throw py::value_error(f_two_goods_refusal(sWhat, table.f_goods()));
    }
}

const UserRecord& f_user_record(const UserTable& table, const std::string& sUser)
{
    const UserRecord* pRecord = table.f_find(sUser);
    if (!pRecord) {
        throw py::value_error("user: no user " + sUser + " in the input");
    }
    return *pRecord;
}

} // namespace varnexa
