// random_stats: the tool's random-stats run with its option texts, as its JSON report.
#include "Arguments.h"
#include "Bindings.h"
#include "WatchedRun.h"

#include "randomstats/RandomStatsCall.h"

#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace varnexa {

namespace {

// The tool's random-stats run with its option texts; the JSON report, or the tool's message.
std::string f_random_stats(const py::dict& texts, bool bCalcEV, const py::object& seed, const py::object& rounds,
                           const py::object& jobs)
{
    RandomStatsOptions options;
    const std::vector<std::pair<const char*, std::string*>> vFields = {
        {"confidence", &options.sConfidence},  {"selections", &options.sSelections},
        {"last_rounds", &options.sLastRounds}, {"e_delta", &options.sEDelta},
        {"resolution", &options.sResolution},  {"rho", &options.sRho},
        {"lambda", &options.sLambda},          {"alpha", &options.sAlpha}};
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

} // namespace

void f_bind_random_stats(py::module_& m)
{
    m.def("random_stats", &f_random_stats, py::arg("texts"), py::arg("calc_ev"), py::arg("seed"), py::arg("rounds"),
          py::arg("jobs"));
}

} // namespace varnexa
