// The JSON of `varnexa-cli recover`: the Recover view's model for one user, driven by the command
// line, and its state as one JSON object.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "analyzer/MemoryBudget.h"
#include "core/Selection.h"

#include <string>
#include <utility>
#include <vector>

namespace varnexa {

struct RecoverRequest
{
    std::string sUser;                       // the user id, written back as "user"
    AnalyzerMode iMode = AnalyzerMode::Sarp; // decides the axiom
    double dConfidence = 0.0;
    std::vector<std::pair<double, double>> vSets; // (maxHold, maxPass), added in this order
    std::vector<std::pair<double, double>> vAt;   // (pass, hold), clicked in this order
};

// The model's state after the baseline, then every set in order, then every click in order (a
// click outside the 0..100 square changes nothing, as on the plot):
//   {"user": "ID", "mode": "sarp", "confidence": 0, "baselineViolations": 3,
//    "test": [pass, hold] or null,
//    "regions": [{"kind": "preferred" or "worse", "points": [[x, y], ...]}, ...],
//    "sets": [{"maxHold": a, "maxPass": b,
//              "vertices": [{"x": .., "y": .., "consistent": true}, ..., {"x": .., "y": ..}]}]}
// on one line, without a line end. Regions and sets in the model's list order; the last vertex of
// a set starts no piece and carries no "consistent". Numbers are the shortest decimal text that
// reads back as the same double; a value that is not finite is null. A user id that is not valid
// UTF-8 has its invalid bytes replaced by U+FFFD, so the output is always valid JSON.
// The model's analyses take at most budget (see f_recovery_refusal).
std::string f_recover_json(const std::vector<Selection>& vSel, const RecoverRequest& req,
                           const MemoryBudget& budget = {});

} // namespace varnexa
