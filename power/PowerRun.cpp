#include "power/PowerRun.h"

#include "analyzer/Analyzer.h"
#include "power/UnitPool.h"

#include <algorithm>
#include <cmath>

namespace varnexa {

size_t f_power_bin(double dE)
{
    if (!(dE > 0.0)) {
        return 0;
    }
    return std::min(kPowerBins - 1, static_cast<size_t>(dE * static_cast<double>(kPowerBins)));
}

double PowerResult::f_power() const
{
    return iDraws == 0 ? 0.0 : static_cast<double>(iViolating) / static_cast<double>(iDraws);
}

double PowerResult::f_power_se() const
{
    const double p = f_power();
    return iDraws == 0 ? 0.0 : std::sqrt(p * (1.0 - p) / static_cast<double>(iDraws));
}

double PowerResult::f_predictive_success() const
{
    return (bPass ? 1.0 : 0.0) - (1.0 - f_power());
}

double PowerResult::f_p_value(uint64_t iCount, uint64_t iDraws)
{
    return static_cast<double>(iCount + 1) / static_cast<double>(iDraws + 1);
}

double PowerResult::f_p_value_se(double p, uint64_t iDraws)
{
    return iDraws == 0 ? 0.0 : std::sqrt(p * (1.0 - p) / static_cast<double>(iDraws));
}

namespace {

Measures f_power_measures(const PowerParams& params)
{
    const Measures measures{Measure::E, Measure::Ccei};
    return params.exactV ? measures.f_with(Measure::ExactV) : measures;
}

// The bytes one examination of n choices takes at most under the mode of params that needs most.
uint64_t f_power_need(size_t n, const PowerParams& params)
{
    uint64_t iNeed = 0;
    for (const AnalyzerMode iMode : params.modes) {
        iNeed = std::max(iNeed, f_user_peak_bytes(n, 0, iMode, f_power_measures(params)));
    }
    return iNeed;
}

// The random sets' side of one subject and mode, summed over one stream.
struct StreamCounts
{
    uint64_t iViolating = 0;
    uint64_t iEAsGood = 0;
    uint64_t iCceiAsGood = 0;
    uint64_t iVAsGood = 0;
    std::array<uint64_t, kPowerBins> vEBins{};
};

} // namespace

std::vector<PowerResult> f_power_run(const UserTable& table, const PowerParams& params, unsigned iJobs,
                                     const std::stop_token& stop, const PowerProgress& fnProgress)
{
    // The subjects' budget lines: two goods' records give exactly theirs, made here once.
    std::vector<std::vector<Selection>> vMade;
    vMade.reserve(table.f_user_count()); // kept in place: vSubjects points into it
    std::vector<std::pair<const std::string*, const std::vector<Selection>*>> vSubjects;
    for (const auto& [userId, record] : table.f_users()) {
        vSubjects.emplace_back(&userId, &record.f_as_lines(vMade.emplace_back()));
    }
    const size_t iModes = params.modes.size();
    const Measures measures = f_power_measures(params);
    const size_t iSubjects = vSubjects.size();
    const size_t iUnits = iSubjects + iSubjects * kStreamsPerSubject;
    auto f_done = [&](size_t iDone) {
        if (fnProgress) {
            fnProgress(iDone, iUnits);
        }
    };
    size_t iDoneBefore = 0;
    std::vector<uint64_t> vNeed(iSubjects);
    for (size_t s = 0; s < iSubjects; ++s) {
        vNeed[s] = f_power_need(vSubjects[s].second->size(), params);
    }

    // The subjects' own values first: every stream compares against them.
    std::vector<PowerResult> vResults(iSubjects * iModes);
    f_run_units(
        iSubjects, iJobs, stop,
        [&](size_t s, Analyzer& analyzer, const std::stop_token& st) {
            for (size_t m = 0; m < iModes; ++m) {
                const AnalysisResult own = analyzer.f_examine(
                    *vSubjects[s].second,
                    {params.modes[m], params.confidence, measures, params.relation, params.efficiency}, st);
                PowerResult& result = vResults[s * iModes + m];
                result.sUser = *vSubjects[s].first;
                result.mode = params.modes[m];
                result.dConfidence = params.confidence;
                result.iDraws = params.draws;
                result.bPass = own.measures.iViolations == 0;
                result.dE = own.measures.dE;
                result.dCcei = own.dCcei.value_or(1.0);
                result.iV = own.exactV ? own.exactV->iLower : 0;
            }
        },
        [&](size_t iDone) {
            iDoneBefore = iDone;
            f_done(iDone);
        },
        {params.budget.iBytes, [&](size_t s) { return vNeed[s]; }});
    if (stop.stop_requested()) {
        return {};
    }

    std::vector<StreamCounts> vCounts(iSubjects * kStreamsPerSubject * iModes);
    f_run_units(
        iSubjects * kStreamsPerSubject, iJobs, stop,
        [&](size_t iUnit, Analyzer& analyzer, const std::stop_token& st) {
            const size_t s = iUnit / kStreamsPerSubject;
            const uint64_t k = iUnit % kStreamsPerSubject;
            const std::vector<Selection>& vOwn = *vSubjects[s].second;
            RandomGenerator generator(f_stream_seed(params.seed, *vSubjects[s].first, k));
            std::vector<Selection> vSet;
            const uint64_t iSets = f_stream_draws(params.draws, k, kStreamsPerSubject);
            for (uint64_t d = 0; d < iSets && !st.stop_requested(); ++d) {
                f_draw_choices(generator, vOwn, params.kind, params.mu, vSet, params.replace);
                for (size_t m = 0; m < iModes; ++m) {
                    const PowerResult& own = vResults[s * iModes + m];
                    const AnalysisResult r = analyzer.f_examine(
                        vSet, {params.modes[m], params.confidence, measures, params.relation, params.efficiency}, st);
                    StreamCounts& c = vCounts[iUnit * iModes + m];
                    c.iViolating += r.measures.iViolations > 0 ? 1 : 0;
                    c.iEAsGood += r.measures.dE >= own.dE ? 1 : 0;
                    c.iCceiAsGood += r.dCcei.value_or(1.0) >= own.dCcei ? 1 : 0;
                    c.iVAsGood += r.exactV && r.exactV->iLower <= own.iV ? 1 : 0;
                    ++c.vEBins[f_power_bin(r.measures.dE)];
                }
            }
        },
        [&](size_t iDone) { f_done(iDoneBefore + iDone); },
        {params.budget.iBytes, [&](size_t iUnit) { return vNeed[iUnit / kStreamsPerSubject]; }});
    if (stop.stop_requested()) {
        return {};
    }
    for (size_t s = 0; s < iSubjects; ++s) {
        for (size_t m = 0; m < iModes; ++m) {
            PowerResult& result = vResults[s * iModes + m];
            for (uint64_t k = 0; k < kStreamsPerSubject; ++k) {
                const StreamCounts& c = vCounts[(s * kStreamsPerSubject + k) * iModes + m];
                result.iViolating += c.iViolating;
                result.iEAsGood += c.iEAsGood;
                result.iCceiAsGood += c.iCceiAsGood;
                result.iVAsGood += c.iVAsGood;
                for (size_t b = 0; b < kPowerBins; ++b) {
                    result.vEBins[b] += c.vEBins[b];
                }
            }
        }
    }
    return vResults;
}

std::string f_power_refusal(const UserTable& table, const PowerParams& params)
{
    for (const auto& [userId, record] : table.f_users()) {
        if (const uint64_t iNeed = f_power_need(record.f_count(), params); !params.budget.f_fits(iNeed)) {
            return "user " + userId + ": " + params.budget.f_refusal_text(record.f_count(), iNeed);
        }
    }
    return std::string();
}

} // namespace varnexa
