#include "power/CompareRun.h"

#include "core/NumberText.h"
#include "power/ChoiceDraws.h"
#include "power/UnitPool.h"

#include <algorithm>

namespace varnexa {

std::vector<ComparePair> f_match_subjects(const UserTable& first, const UserTable& second, CompareUnmatched& unmatched)
{
    std::vector<ComparePair> vPairs;
    for (const auto& [userId, record] : second.f_users()) {
        if (!first.f_find(userId)) {
            unmatched.vOnlySecond.push_back(userId);
        }
    }
    for (const auto& [userId, record] : first.f_users()) {
        const UserRecord* pSecondRecord = second.f_find(userId);
        if (!pSecondRecord) {
            unmatched.vOnlyFirst.push_back(userId);
            continue;
        }
        // Budgets are matched by their lines (two goods' records give exactly theirs).
        std::vector<Selection> vFirstMade, vSecondMade;
        const std::vector<Selection>& vFirst = record.f_as_lines(vFirstMade);
        const std::vector<Selection>* pSecond = &pSecondRecord->f_as_lines(vSecondMade);
        ComparePair pair{userId, {}, {}};
        CompareUnmatched::Budgets left{userId, {}, {}};
        std::vector<bool> vTaken(pSecond->size(), false);
        for (const Selection& sel : vFirst) {
            size_t j = 0;
            while (j < pSecond->size()
                   && (vTaken[j] || (*pSecond)[j].maxHold != sel.maxHold || (*pSecond)[j].maxPass != sel.maxPass)) {
                ++j;
            }
            if (j == pSecond->size()) {
                left.vFirst.push_back(sel);
                continue;
            }
            vTaken[j] = true;
            pair.vFirst.push_back(sel);
            pair.vSecond.push_back((*pSecond)[j]);
        }
        for (size_t j = 0; j < pSecond->size(); ++j) {
            if (!vTaken[j]) {
                left.vSecond.push_back((*pSecond)[j]);
            }
        }
        if (!left.vFirst.empty() || !left.vSecond.empty()) {
            unmatched.vBudgets.push_back(std::move(left));
        }
        if (!pair.vFirst.empty()) {
            vPairs.push_back(std::move(pair));
        }
    }
    return vPairs;
}

namespace {

// The budgets of one subject that found no partner, as "(maxHold, maxPass)" limits.
std::string f_limits_text(const std::vector<Selection>& vSel)
{
    std::string s;
    for (const Selection& sel : vSel) {
        if (!s.empty()) {
            s += ' ';
        }
        s += f_format_shortest(sel.maxHold);
        s += '/';
        s += f_format_shortest(sel.maxPass);
    }
    return s;
}

} // namespace

std::vector<std::string> f_unmatched_notes(const CompareUnmatched& unmatched, const std::string& sFirst,
                                           const std::string& sSecond)
{
    std::vector<std::string> vNotes;
    for (const std::string& sUser : unmatched.vOnlyFirst) {
        vNotes.push_back("warning: user " + sUser + " is only in " + sFirst + "; left out");
    }
    for (const std::string& sUser : unmatched.vOnlySecond) {
        vNotes.push_back("warning: user " + sUser + " is only in " + sSecond + "; left out");
    }
    for (const CompareUnmatched::Budgets& left : unmatched.vBudgets) {
        if (!left.vFirst.empty()) {
            vNotes.push_back("warning: user " + left.sUser + ": budgets of " + sFirst + " not in " + sSecond
                             + " left out (max hold/max pass): " + f_limits_text(left.vFirst));
        }
        if (!left.vSecond.empty()) {
            vNotes.push_back("warning: user " + left.sUser + ": budgets of " + sSecond + " not in " + sFirst
                             + " left out (max hold/max pass): " + f_limits_text(left.vSecond));
        }
    }
    return vNotes;
}

void f_compare_p_values(CompareResult& result)
{
    const double n = static_cast<double>(result.iDraws);
    const double dFMin = result.iDraws == 0 ? 0.0 : static_cast<double>(result.iBelowMin) / n;
    const double dFMax = result.iDraws == 0 ? 0.0 : static_cast<double>(result.iBelowMax) / n;
    result.p_min = (1.0 - dFMin) * (1.0 - dFMin);
    result.p_max = 1.0 - dFMax * dFMax;
    result.p = std::min(1.0, 2.0 * std::min(result.p_min, result.p_max));
}

namespace {

struct StreamCounts
{
    uint64_t iBelowMin = 0;
    uint64_t iBelowMax = 0;
};

const Measures kCompareMeasures{Measure::Ccei};

// The choices of the pair's largest examination: a mixed set has as many as the first treatment.
size_t f_pair_choices(const ComparePair& pair)
{
    return std::max(pair.vFirst.size(), pair.vSecond.size());
}

} // namespace

std::vector<CompareResult> f_compare_run(const std::vector<ComparePair>& vPairs, const CompareParams& params,
                                         unsigned iJobs, const std::stop_token& stop,
                                         const std::function<void(size_t, size_t)>& fnProgress)
{
    const Measures measures = kCompareMeasures;
    const size_t iPairs = vPairs.size();
    std::vector<uint64_t> vNeed(iPairs);
    for (size_t s = 0; s < iPairs; ++s) {
        vNeed[s] = f_user_peak_bytes(f_pair_choices(vPairs[s]), 0, params.mode, measures);
    }
    const size_t iUnits = iPairs + iPairs * kStreamsPerSubject;
    std::vector<CompareResult> vResults(iPairs);
    size_t iDoneBefore = 0;
    f_run_units(
        iPairs, iJobs, stop,
        [&](size_t s, Analyzer& analyzer, const std::stop_token& st) {
            const AnalysisRequest request{params.mode, params.dConfidence, measures, params.relation,
                                          params.dEfficiency};
            CompareResult& result = vResults[s];
            result.sUser = vPairs[s].sUser;
            result.iDraws = params.iDraws;
            result.t1 = analyzer.f_examine(vPairs[s].vFirst, request, st).dCcei.value_or(1.0);
            result.t2 = analyzer.f_examine(vPairs[s].vSecond, request, st).dCcei.value_or(1.0);
        },
        [&](size_t iDone) {
            iDoneBefore = iDone;
            if (fnProgress) {
                fnProgress(iDone, iUnits);
            }
        },
        {params.budget.iBytes, [&](size_t s) { return vNeed[s]; }});
    if (stop.stop_requested()) {
        return {};
    }
    std::vector<StreamCounts> vCounts(iPairs * kStreamsPerSubject);
    f_run_units(
        iPairs * kStreamsPerSubject, iJobs, stop,
        [&](size_t iUnit, Analyzer& analyzer, const std::stop_token& st) {
            const size_t s = iUnit / kStreamsPerSubject;
            const uint64_t k = iUnit % kStreamsPerSubject;
            const ComparePair& pair = vPairs[s];
            const double dMin = std::min(vResults[s].t1, vResults[s].t2) - params.dEpsilon;
            const double dMax = std::max(vResults[s].t1, vResults[s].t2) - params.dEpsilon;
            RandomGenerator generator(f_stream_seed(params.iSeed, pair.sUser, k));
            std::vector<Selection> vSet(pair.vFirst.size());
            const uint64_t iSets = f_stream_draws(params.iDraws, k, kStreamsPerSubject);
            for (uint64_t d = 0; d < iSets && !st.stop_requested(); ++d) {
                for (size_t i = 0; i < vSet.size(); ++i) {
                    vSet[i] = (generator.f_draw() >> 63) == 0 ? pair.vFirst[i] : pair.vSecond[i];
                    if (params.dMu > 0.0) {
                        const bool bReplace = RandomGenerator::f_map_unit(generator.f_draw()) < params.dMu;
                        const uint64_t r = generator.f_draw();
                        if (bReplace) {
                            vSet[i] = f_bundle_on_line(vSet[i], f_pass_interval(vSet[i], params.replace), r);
                        }
                    }
                }
                const double dCcei =
                    analyzer
                        .f_examine(vSet,
                                   {params.mode, params.dConfidence, measures, params.relation, params.dEfficiency}, st)
                        .dCcei.value_or(1.0);
                vCounts[iUnit].iBelowMin += dCcei <= dMin ? 1 : 0;
                vCounts[iUnit].iBelowMax += dCcei <= dMax ? 1 : 0;
            }
        },
        [&](size_t iDone) {
            if (fnProgress) {
                fnProgress(iDoneBefore + iDone, iUnits);
            }
        },
        {params.budget.iBytes, [&](size_t iUnit) { return vNeed[iUnit / kStreamsPerSubject]; }});
    if (stop.stop_requested()) {
        return {};
    }
    for (size_t s = 0; s < iPairs; ++s) {
        for (uint64_t k = 0; k < kStreamsPerSubject; ++k) {
            vResults[s].iBelowMin += vCounts[s * kStreamsPerSubject + k].iBelowMin;
            vResults[s].iBelowMax += vCounts[s * kStreamsPerSubject + k].iBelowMax;
        }
        f_compare_p_values(vResults[s]);
    }
    return vResults;
}

std::string f_compare_refusal(const std::vector<ComparePair>& vPairs, const CompareParams& params)
{
    for (const ComparePair& pair : vPairs) {
        const size_t n = f_pair_choices(pair);
        if (const uint64_t iNeed = f_user_peak_bytes(n, 0, params.mode, kCompareMeasures);
            !params.budget.f_fits(iNeed)) {
            return "user " + pair.sUser + ": " + params.budget.f_refusal_text(n, iNeed);
        }
    }
    return std::string();
}

} // namespace varnexa
