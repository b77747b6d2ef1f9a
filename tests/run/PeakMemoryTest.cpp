// What an examination really allocates at its peak stays within the estimate the memory budget
// refuses users by, and the threaded runs of power, baseline and compare within their budget:
// counted by a replaced allocator, on users whose relation is as full as it gets (every choice on
// one budget line, all costs equal) and on random ones.
#include "power/BaselineRun.h"
#include "power/CompareRun.h"
#include "power/PowerRun.h"
#include "run/AnalyzeRun.h"

#include "ReplacedAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> g_iLive{0};
std::atomic<std::size_t> g_iPeak{0};

void* f_allocate(std::size_t iSize)
{
    void* p = std::malloc(iSize == 0 ? 1 : iSize);
    if (!p) {
        throw std::bad_alloc();
    }
    const std::size_t iNow = g_iLive.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    for (std::size_t iPeak = g_iPeak.load(); iNow > iPeak && !g_iPeak.compare_exchange_weak(iPeak, iNow);) { }
    return p;
}

void f_free(void* p)
{
    if (p) {
        g_iLive.fetch_sub(malloc_usable_size(p));
        std::free(p);
    }
}

} // namespace

void* f_test_allocate(std::size_t iSize)
{
    return f_allocate(iSize);
}
void f_test_free(void* p) noexcept
{
    f_free(p);
}

namespace varnexa {
namespace {

// Every choice on the line hold + pass = 64 at exactly representable points: each bundle is
// affordable at every other budget, at a cost of exactly 1.
std::vector<Selection> f_one_line(size_t n)
{
    std::vector<Selection> v;
    for (size_t i = 1; i <= n; ++i) {
        const double p = static_cast<double>(i) / 256.0;
        v.push_back({64.0 - p, p, 64.0, 64.0});
    }
    return v;
}

// Random budget lines with a random point on each (a fixed linear congruential sequence).
std::vector<Selection> f_random(size_t n)
{
    uint64_t x = 12345;
    auto f_next = [&x] {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(x >> 11) / 9007199254740992.0;
    };
    std::vector<Selection> v;
    for (size_t i = 0; i < n; ++i) {
        const double H = 20.0 + 80.0 * f_next(), P = 20.0 + 80.0 * f_next(), t = f_next();
        v.push_back({H * t, P * (1.0 - t), H, P});
    }
    return v;
}

// Copies of two crossing bundles, alternating: every copy of one is revealed preferred to every
// copy of the other, so exact V's search goes n / 2 levels deep.
std::vector<Selection> f_crossing(size_t n)
{
    std::vector<Selection> v;
    for (size_t i = 0; i < n; ++i) {
        v.push_back(i % 2 == 0 ? Selection{8.0, 4.0, 10.0, 20.0} : Selection{4.0, 8.0, 20.0, 10.0});
    }
    return v;
}

// The extra measures, each on its own (they run one after another) and all together, within the
// estimate that counts them.
TEST(PeakMemory, TheExtraMeasuresStayWithinTheirEstimate)
{
    struct Kind
    {
        const char* sName;
        std::vector<Selection> (*fnUser)(size_t);
    };
    const Kind kinds[] = {{"crossing", f_crossing}, {"one line", f_one_line}, {"random", f_random}};
    for (const Kind& kind : kinds) {
        for (const size_t n : {size_t{40}, size_t{300}, size_t{1200}}) {
            const std::vector<Selection> vSel = kind.fnUser(n);
            for (const char* sMeasures : {"v", "mpi", "ccei", "all"}) {
                for (const AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Warp}) {
                    SCOPED_TRACE(std::string(kind.sName) + ", " + std::to_string(n) + " choices, " + sMeasures
                                 + ", mode " + std::string(f_mode_name(iMode)));
                    ExtraRequest extras;
                    extras.measures = *f_read_extra_measures(sMeasures);
                    extras.exactVBudget.dSeconds = 1e9;
                    extras.exactVBudget.iSearchNodes = 400; // deep enough for every level the search holds
                    Measures measures = kResultsMeasures;
                    for (const auto& [sName, measure] : {std::pair{"v", Measure::ExactV},
                                                         {"mpi", Measure::MoneyPump},
                                                         {"ccei", Measure::Ccei},
                                                         {"cycle", Measure::ECycle}}) {
                        if (extras.measures.f_has(sName)) {
                            measures = measures.f_with(measure);
                        }
                    }
                    const std::size_t iBefore = g_iLive.load();
                    g_iPeak = iBefore;
                    {
                        Analyzer analyzer;
                        const UserResult result = f_examine_user(analyzer, "u", vSel, iMode, 0.0, false, {}, extras);
                        EXPECT_FALSE(result.bStopped);
                    }
                    const std::size_t iUsed = g_iPeak.load() - iBefore;
                    EXPECT_LE(iUsed, f_user_peak_bytes(n, 0, iMode, measures));
                }
            }
        }
    }
}

// The expenditure relation's measures, each on its own and together, plain and symmetric, within
// the estimate that counts their matrices.
TEST(PeakMemory, TheExpenditureMeasuresStayWithinTheirEstimate)
{
    const std::pair<const char*, std::vector<Selection> (*)(size_t)> kinds[] = {
        {"crossing", f_crossing}, {"one line", f_one_line}, {"random", f_random}};
    for (const auto& [sKind, fnUser] : kinds) {
        for (const size_t n : {size_t{24}, size_t{70}}) {
            const std::vector<Selection> vSel = fnUser(n);
            for (const char* sMeasures :
                 {"varian", "nmci", "swaps", "harp", "cm", "varian,inverse_varian,nmci,swaps,harp,cm"}) {
                for (const bool bSymmetric : {false, true}) {
                    SCOPED_TRACE(std::string(sKind) + ", " + std::to_string(n) + " choices, " + sMeasures
                                 + (bSymmetric ? ", symmetric" : ""));
                    ExtraRequest extras;
                    extras.measures = *f_read_extra_measures(sMeasures);
                    extras.relation = RelationKind::Expenditure;
                    extras.bSymmetric = bSymmetric;
                    extras.exactVBudget.iSearchNodes = 400;
                    const Measures measures = kResultsMeasures.f_with(extras.measures.f_needs());
                    const std::size_t iBefore = g_iLive.load();
                    g_iPeak = iBefore;
                    {
                        Analyzer analyzer;
                        const UserResult result =
                            f_examine_user(analyzer, "u", vSel, AnalyzerMode::Garp, 0.0, false, {}, extras);
                        EXPECT_FALSE(result.bStopped);
                    }
                    const std::size_t iUsed = g_iPeak.load() - iBefore;
                    EXPECT_LE(iUsed, f_user_peak_bytes(n, 0, AnalyzerMode::Garp, measures));
                }
            }
        }
    }
}

// Four threads with room for one examination at a time: together they stay within the budget.
// Choices on one budget line relate every pair under SARP, so each set takes close to its
// estimate, and four at once would take about four times the budget.
TEST(PeakMemory, PowerBaselineAndCompareStayWithinTheirBudget)
{
    constexpr size_t n = 400;
    const std::vector<Selection> vSel = f_one_line(n);
    UserTable table;
    for (const Selection& sel : vSel) {
        table.f_append("u", sel);
    }
    const std::vector<ComparePair> vPairs{{"u", vSel, vSel}};
    const uint64_t iOne = f_user_peak_bytes(n, 0, AnalyzerMode::Sarp, {Measure::E, Measure::Ccei, Measure::ExactV});
    MemoryBudget budget;
    budget.iBytes = iOne + iOne / 2;
    struct Run
    {
        const char* sName;
        std::function<std::string()> fnRun; // the refusal, then the run when there is none
    };
    const Run runs[] = {
        {"power",
         [&] {
             PowerParams params;
             params.modes = {AnalyzerMode::Sarp};
             params.draws = 8;
             params.exactV = true;
             params.budget = budget;
             std::string s = f_power_refusal(table, params);
             if (s.empty()) {
                 EXPECT_EQ(f_power_run(table, params, 4, {}).size(), 1U);
             }
             return s;
         }},
        {"baseline",
         [&] {
             BaselineParams params;
             params.mode = AnalyzerMode::Sarp;
             params.iSets = 8;
             params.iBudgetsPerSet = n;
             params.budget = budget;
             std::string s = f_baseline_refusal(params);
             if (s.empty()) {
                 EXPECT_EQ(f_baseline_run(vSel, params, 4, {}).e.iSets, 8U);
             }
             return s;
         }},
        {"compare",
         [&] {
             CompareParams params;
             params.mode = AnalyzerMode::Sarp;
             params.iDraws = 8;
             params.budget = budget;
             std::string s = f_compare_refusal(vPairs, params);
             if (s.empty()) {
                 EXPECT_EQ(f_compare_run(vPairs, params, 4, {}).size(), 1U);
             }
             return s;
         }},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.sName);
        const std::size_t iBefore = g_iLive.load();
        g_iPeak = iBefore;
        EXPECT_EQ(run.fnRun(), "");
        const std::size_t iUsed = g_iPeak.load() - iBefore;
        EXPECT_LE(iUsed, budget.iBytes);
    }
}

TEST(PeakMemory, AnExaminationStaysWithinItsEstimate)
{
    for (const bool bLine : {true, false}) {
        for (const size_t n : {size_t{40}, size_t{257}, size_t{700}, size_t{1500}}) {
            const std::vector<Selection> vSel = bLine ? f_one_line(n) : f_random(n);
            for (const AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
                for (const bool bDetails : {false, true}) {
                    SCOPED_TRACE((bLine ? "one line, " : "random, ") + std::to_string(n) + " choices, mode "
                                 + std::string(f_mode_name(iMode)) + (bDetails ? ", details" : ""));
                    const std::size_t iBefore = g_iLive.load();
                    g_iPeak = iBefore;
                    {
                        Analyzer analyzer;
                        const UserResult result = f_examine_user(analyzer, "u", vSel, iMode, 0.0, bDetails);
                        const std::string sQueued = result.sDetails; // the copy on its way to a file
                        EXPECT_FALSE(result.bStopped);
                    }
                    const std::size_t iUsed = g_iPeak.load() - iBefore;
                    EXPECT_LE(iUsed, f_user_peak_bytes(n, iMode, bDetails));
                }
            }
        }
    }
}

} // namespace
} // namespace varnexa
