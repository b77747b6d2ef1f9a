// The arguments every binding shares, read by the tool's rules (core/OptionRules and the
// relation's rules): a bad value raises ValueError in the tool's words.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "analyzer/MemoryBudget.h"
#include "analyzer/RelationKind.h"
#include "core/OptionRules.h"
#include "core/Selection.h"
#include "core/UserTable.h"
#include "power/ChoiceDraws.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnexa {

namespace py = pybind11;

// The mode of a name ("sarp", "garp", "warp"); ValueError for another.
AnalyzerMode f_mode(const std::string& sMode);

// The argument pName (the tool's option of that name, _ for -) under its rule; a bad value raises
// ValueError with the tool's message: "jobs: must be at least 1".
OptionValue f_argument(const char* pName, const py::handle& value);
double f_decimal(const char* pName, const py::handle& value);
uint64_t f_count(const char* pName, const py::handle& value);

// jobs: None is 0 (the run's own choice), else a count of at least 1.
unsigned f_jobs(const py::object& jobs);

// The memory budget of max_memory GB (None: the default), with what to do about a user beyond it.
MemoryBudget f_budget(const py::object& maxMemoryGb);

// The relation asked of data of either form (bGoods: prices and quantities), by the rules every
// front end shares; ValueError in the tool's words otherwise.
struct RelationAsked
{
    RelationKind relation = RelationKind::Line;
    double dEfficiency = 1.0;
    bool bNamed = false; // given, so the tidy table has its column
};

RelationAsked f_relation(const std::optional<std::string>& relation, std::optional<double> efficiency, bool bGoods);

// The replacing draw of a mix by its name; ValueError for another.
ChooserKind f_replace(const std::optional<std::string>& replace);

// Raises MemoryError with sMessage: a user the budget cannot hold.
[[noreturn]] void f_raise_memory(const std::string& sMessage);

// What works on budget lines refuses a table of prices and quantities of other than two goods,
// as the tool does: "power needs two goods; this data has 3".
void f_check_two_goods(const UserTable& table, const std::string& sWhat);

// The record of user sUser; ValueError when the table has no such user.
const UserRecord& f_user_record(const UserTable& table, const std::string& sUser);

} // namespace varnexa
