// The native half of the Python package: the tool's own loading, run and models over tables
// built from numpy columns, so that every number is the double the command-line tool prints.
// Each subject's functions live in a file of bindings of its own (Bindings.h); this file makes
// the module and adds them.
#include "Bindings.h"

#include "core/ProgramPlace.h"

#include <pybind11/pybind11.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace py = pybind11;

namespace varnexa {

namespace {

// The module's own file, whose folder holds the reader program once installed.
std::string f_module_path()
{
    Dl_info info{};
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
    f_bind_load(m);
    f_bind_analyze(m);
    f_bind_recover(m);
    f_bind_random_stats(m);
    f_bind_power(m);
    f_bind_summary(m);
    f_bind_utility(m);
}
