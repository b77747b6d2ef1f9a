// The module's functions by subject: each file of bindings adds its own to the module.
#pragma once

#include <pybind11/pybind11.h>

namespace varnexa {

void f_bind_load(pybind11::module_& m);         // the Table class: columns, files, rows
void f_bind_analyze(pybind11::module_& m);      // analyze and details
void f_bind_recover(pybind11::module_& m);      // recover
void f_bind_random_stats(pybind11::module_& m); // random_stats
void f_bind_power(pybind11::module_& m);        // power, baseline and compare
void f_bind_summary(pybind11::module_& m);      // summary of a tidy table
void f_bind_utility(pybind11::module_& m);      // utility: Afriat's numbers

} // namespace varnexa
