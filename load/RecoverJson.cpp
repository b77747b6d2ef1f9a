#include "load/RecoverJson.h"

#include "core/NumberText.h"
#include "recover/RecoveryModel.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace varnexa {

namespace {

// nlohmann writes 100.0 for 100 and its shortest form is not guaranteed for every double, so
// numbers are written here; the library only escapes the user id.
void f_append_number(std::string& s, double d)
{
    s += std::isfinite(d) ? f_format_shortest(d) : std::string("null");
}

void f_append_pair(std::string& s, double a, double b)
{
    s += '[';
    f_append_number(s, a);
    s += ", ";
    f_append_number(s, b);
    s += ']';
}

void f_append_string(std::string& s, const std::string& sValue)
{
    s += nlohmann::json(sValue).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string f_recover_json(const std::vector<Selection>& vSel, const RecoverRequest& req, const MemoryBudget& budget)
{
    RecoveryModel model(vSel, req.iMode, req.dConfidence);
    model.f_set_memory_budget(budget);
    model.f_compute_baseline(); // as the dialog does when it opens
    for (const auto& [dMaxHold, dMaxPass] : req.vSets) {
        model.f_add_set(dMaxHold, dMaxPass);
    }
    for (const auto& [dPass, dHold] : req.vAt) {
        model.f_recover_at(dPass, dHold);
    }

    std::string s = "{\"user\": ";
    f_append_string(s, req.sUser);
    s += ", \"mode\": ";
    f_append_string(s, std::string(f_mode_name(req.iMode)));
    s += ", \"confidence\": ";
    f_append_number(s, req.dConfidence);
    s += ", \"baselineViolations\": ";
    f_append_int(s, model.f_get_baseline_violations());
    s += ", \"test\": ";
    const ValuePoint test = model.f_get_test_point();
    if (test.first < 0.0) {
        s += "null";
    } else {
        f_append_pair(s, test.first, test.second);
    }

    s += ", \"regions\": [";
    bool bFirst = true;
    for (const Region& region : model.f_get_regions()) {
        s += bFirst ? "" : ", ";
        bFirst = false;
        s += region.kind == RegionKind::Preferred ? "{\"kind\": \"preferred\", \"points\": ["
                                                  : "{\"kind\": \"worse\", \"points\": [";
        for (size_t i = 0; i < region.points.size(); ++i) {
            s += i == 0 ? "" : ", ";
            f_append_pair(s, region.points[i].first, region.points[i].second);
        }
        s += "]}";
    }

    s += "], \"sets\": [";
    bFirst = true;
    for (const HypotheticalSet& set : model.f_get_sets()) {
        s += bFirst ? "{\"maxHold\": " : ", {\"maxHold\": ";
        bFirst = false;
        f_append_number(s, set.maxHold);
        s += ", \"maxPass\": ";
        f_append_number(s, set.maxPass);
        s += ", \"vertices\": [";
        for (size_t i = 0; i < set.vertices.size(); ++i) {
            const LinePoint& p = set.vertices[i];
            s += i == 0 ? "{\"x\": " : ", {\"x\": ";
            f_append_number(s, p.x);
            s += ", \"y\": ";
            f_append_number(s, p.y);
            if (i + 1 < set.vertices.size()) {
                s += p.consistent ? ", \"consistent\": true" : ", \"consistent\": false";
            }
            s += '}';
        }
        s += "]}";
    }
    s += "]}";
    return s;
}

} // namespace varnexa
