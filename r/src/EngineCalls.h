// What the calls of the R functions share: the run of the engine on R's data with the engine's
// reports gathered for R's warnings, and the modes by name.
#pragma once

#include "analyzer/AnalyzerMode.h"
#include "analyzer/RelationKind.h"

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace varnexa {

// The mode of a name ("sarp", "garp", "warp", any case); an R error for any other.
AnalyzerMode f_r_mode(const std::string& sMode);

// The relation asked of data of either form (bGoods: prices and quantities), by the rules every
// front end shares: sRelation "" when not given, dEfficiency NaN when not given; an R error in
// the tool's words otherwise. bNamed: given, so the tidy table has its column.
struct RelationAsked
{
    RelationKind relation = RelationKind::Line;
    double dEfficiency = 1.0;
    bool bNamed = false;
};
RelationAsked f_r_relation(const std::string& sRelation, double dEfficiency, bool bGoods);

// Runs fnWork as f_run_interruptible does, with the engine's error texts gathered and given to
// R as warnings once the work is done (R may not be called from the work's threads).
void f_run_engine(const std::function<void(std::stop_token, std::vector<std::string>&)>& fnWork);

} // namespace varnexa
