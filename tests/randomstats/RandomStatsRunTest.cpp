#include "randomstats/RandomStatsRun.h"
#include "core/NumberText.h"
#include "randomstats/RandomChooser.h"
#include "randomstats/ValueHistogram.h"

#include "Printers.h"
#include "RandomStatsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace varnexa {
namespace {

using testing::f_params;
using testing::f_run;
using testing::RecordingSink;
using testing::RunRecord;
using testing::SteppingClock;

std::vector<std::string> f_events(size_t iRounds, bool bEnded)
{
    std::vector<std::string> v(iRounds, "round");
    if (bEnded) {
        v.push_back("ended");
    }
    return v;
}

// The first round n > L at which the newest average and the one after round n - L + 1 differ by
// at most eDelta, worked out from the averages of every round.
size_t f_expected_stop(const std::vector<double>& vAverages, unsigned L, double dEDelta)
{
    for (size_t n = L + 1; n <= vAverages.size(); ++n) {
        if (std::fabs(vAverages[n - L] - vAverages[n - 1]) <= dEDelta) {
            return n;
        }
    }
    return 0;
}

TEST(RandomStatsEnd, StopsWhenTheAverageSettles)
{
    struct Case
    {
        const char* sName;
        RandomStatsParams params;
        size_t iRounds; // 0: decided by the averages
    };
    const Case vCases[] = {
        {"SpanOneComparesTheAverageWithItself", f_params(50, 1, 0.0), 2},
        {"DeltaOneStopsAtTheFirstTest", f_params(50, 10, 1.0), 11},
        {"DeltaOneSpanThree", f_params(20, 3, 1.0), 4},
        {"SpanTenComparesRoundsElevenAndTwo", f_params(50, 10, 0.001, 3), 0},
        {"SpanFour", f_params(50, 4, 0.002, 8), 0},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        RunRecord run;
        f_run(run, c.params);
        const size_t iExpected =
            c.iRounds ? c.iRounds : f_expected_stop(run.outcome.vAverages, c.params.lastRounds, c.params.eDelta);
        ASSERT_GT(iExpected, c.params.lastRounds);
        EXPECT_EQ(run.outcome.iRounds, iExpected);
        EXPECT_EQ(run.outcome.vAverages.size(), iExpected);
        EXPECT_EQ(run.sink.vEvents, f_events(iExpected, true));
        if (c.iRounds == 0) {
            // The test must be one that an off-by-one in the span would decide otherwise.
            EXPECT_GT(iExpected, c.params.lastRounds + 1);
        }
    }
}

TEST(RandomStatsEnd, SpanTenFirstTestUsesRoundTwo)
{
    // With L = 10, round 11 stops exactly when its average is within eDelta of round 2's.
    for (uint64_t iSeed = 1; iSeed <= 40; ++iSeed) {
        RandomStatsParams params = f_params(10, 10, 0.01, iSeed);
        params.rounds = 11;
        RunRecord probe;
        f_run(probe, params);
        ASSERT_EQ(probe.outcome.vAverages.size(), 11U);
        const double dDiff = std::fabs(probe.outcome.vAverages[1] - probe.outcome.vAverages[10]);
        params.rounds = 0;
        RunRecord run;
        f_run(run, params);
        EXPECT_EQ(run.outcome.iRounds == 11, dDiff <= 0.01) << iSeed;
    }
}

TEST(RandomStatsEnd, FixedRoundCountIgnoresTheEndCondition)
{
    struct Case
    {
        const char* sName;
        RandomStatsParams params;
        uint64_t iRounds;
    };
    Case vCases[] = {
        {"BeyondTheStop", f_params(5, 1, 1.0), 7},
        {"BeforeTheStop", f_params(5, 10, 1.0), 3},
        {"NeverSettling", f_params(5, 2, 0.0), 30},
    };
    for (Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        c.params.rounds = c.iRounds;
        RunRecord run;
        f_run(run, c.params);
        EXPECT_EQ(run.outcome.iRounds, c.iRounds);
        EXPECT_EQ(run.sink.vEvents, f_events(c.iRounds, true));
    }
}

TEST(RandomStatsRound, OneSelectionAlwaysPasses)
{
    RunRecord run;
    f_run(run, f_params(1, 10, 0.05));
    EXPECT_EQ(run.outcome.iRounds, 11U);
    EXPECT_EQ(run.outcome.iPassCount, 11U);
    const RandomStatsTexts texts = run.report.f_copy();
    EXPECT_EQ(texts.averageE, "1");
    std::string sZeros;
    for (int i = 0; i < 20; ++i) {
        sZeros += '[';
        sZeros += f_format_g(i / 20.0);
        sZeros += "..";
        sZeros += f_format_g((i + 1) / 20.0);
        sZeros += "):  \t0 / 11  (0%)\r\n";
    }
    EXPECT_EQ(texts.histogramE, sZeros);
    EXPECT_EQ(run.outcome.vHistogramE, std::vector<uint64_t>(20, 0));
    // The window's line of the rounds of E = 1 holds them all, and so does the pass share.
    EXPECT_EQ(texts.onesE, "[1..1]:  \t11 / 11  (100%)\r\n");
    EXPECT_EQ(texts.passShare, "1");
}

TEST(RandomStatsRound, WarpGivesMinusOneForEV)
{
    RandomStatsParams params = f_params(20, 5, 0.05);
    params.mode = AnalyzerMode::Warp;
    params.calcEV = true;
    params.resolution = 4;
    RunRecord run;
    f_run(run, params);
    ASSERT_GT(run.outcome.iRounds, 5U);
    for (const RandomStatsTexts& texts : run.sink.vTexts) {
        EXPECT_EQ(texts.averageEV, "-1");
    }
    const std::string n = f_format_int(static_cast<long long>(run.outcome.iRounds));
    EXPECT_EQ(run.report.f_copy().histogramEV,
              "[0..0.25):  \t0 / " + n + "  (0%)\r\n[0.25..0.5):  \t0 / " + n + "  (0%)\r\n[0.5..0.75):  \t0 / " + n
                  + "  (0%)\r\n[0.75..1):  \t0 / " + n + "  (0%)\r\n");
}

TEST(RandomStatsRound, WithoutEVTheEVTextsAreNotTouched)
{
    RunRecord run;
    run.report.f_update([](RandomStatsTexts& texts) {
        texts.averageEV = "old";
        texts.histogramEV = "old";
    });
    f_run(run, f_params(10, 3, 1.0));
    const RandomStatsTexts texts = run.report.f_copy();
    EXPECT_EQ(texts.averageEV, "old");
    EXPECT_EQ(texts.histogramEV, "old");
    EXPECT_FALSE(texts.averageE.empty());
}

TEST(RandomStatsRound, TextsOfEveryRoundFollowTheCounts)
{
    RandomStatsParams params = f_params(10, 3, 0.0);
    params.rounds = 40;
    params.calcEV = true;
    params.mode = AnalyzerMode::Garp;
    RunRecord run;
    f_run(run, params);
    ASSERT_EQ(run.sink.vTexts.size(), 40U);
    // Counted values plus the uncounted E = 1 make up every round.
    uint64_t iCounted = 0;
    for (const uint64_t c : run.outcome.vHistogramE) {
        iCounted += c;
    }
    EXPECT_EQ(iCounted + run.outcome.iPassCount, 40U);
    // The window's own line counts the rest, and the pass share is the tool's number.
    EXPECT_EQ(run.sink.vTexts.back().onesE,
              "[1..1]:  \t" + f_format_int(static_cast<long long>(run.outcome.iPassCount)) + " / 40  ("
                  + f_format_g(static_cast<double>(run.outcome.iPassCount) * 100.0 / 40.0) + "%)\r\n");
    EXPECT_EQ(run.sink.vTexts.back().passShare, f_format_g(static_cast<double>(run.outcome.iPassCount) / 40.0));
    EXPECT_EQ(run.sink.vTexts.back().averageE, f_format_g(run.outcome.dAverageE));
    EXPECT_EQ(run.sink.vTexts.back().averageEV, f_format_g(run.outcome.dAverageEV));
    for (size_t i = 0; i < run.sink.vTexts.size(); ++i) {
        EXPECT_EQ(run.sink.vTexts[i].averageE, f_format_g(run.outcome.vAverages[i]));
    }
    ValueHistogram expected(20);
    for (size_t b = 0; b < 20; ++b) {
        for (uint64_t k = 0; k < run.outcome.vHistogramE[b]; ++k) {
            expected.f_count((static_cast<double>(b) + 0.5) / 20.0);
        }
    }
    EXPECT_EQ(run.sink.vTexts.back().histogramE, expected.f_text(40));
}

TEST(RandomStatsRound, SameSeedSameRun)
{
    RunRecord a, b, c;
    f_run(a, f_params(30, 5, 0.01, 77));
    f_run(b, f_params(30, 5, 0.01, 77));
    f_run(c, f_params(30, 5, 0.01, 78));
    EXPECT_EQ(a.outcome.vAverages, b.outcome.vAverages);
    EXPECT_NE(a.outcome.vAverages, c.outcome.vAverages);
}

TEST(RandomStatsRound, ReusedAnalyzerEqualsFreshOnes)
{
    RandomGenerator generator(5);
    RandomChooser chooser(0.5, 0.5, 0.5);
    Analyzer reused;
    std::vector<Selection> vUser;
    for (int i = 0; i < 200; ++i) {
        chooser.f_make_random_user(generator, 1 + i % 60, vUser);
        const auto iMode = static_cast<AnalyzerMode>(i % 3);
        const AnalysisRequest request{iMode, 0.0, Measures{Measure::E, Measure::EV}};
        Analyzer fresh;
        ASSERT_EQ(fresh.f_examine(vUser, request).measures, reused.f_examine(vUser, request).measures) << i;
    }
}

TEST(RandomStatsElapsed, WholeHoursBeyondADay)
{
    struct Case
    {
        int64_t iStep;
        const char* sAfterRoundOne;
        const char* sAfterRoundTwo;
    };
    const Case vCases[] = {
        {90000, "25:00:00", "50:00:00"},
        {3661, "01:01:01", "02:02:02"},
        {0, "00:00:00", "00:00:00"},
    };
    for (const Case& c : vCases) {
        SteppingClock clock(1000, c.iStep);
        RunRecord run;
        f_run(run, f_params(5, 1, 1.0), 1, &clock);
        ASSERT_EQ(run.sink.vTexts.size(), 2U);
        EXPECT_EQ(run.sink.vTexts[0].elapsed, c.sAfterRoundOne);
        EXPECT_EQ(run.sink.vTexts[1].elapsed, c.sAfterRoundTwo);
    }
}

// Parameters under which the exponential overflows on some budget lines only: lambda * U / rho
// passes 709.78 only when x comes close to a larger limit near 100.
RandomStatsParams f_rare_error_params(uint64_t iSeed)
{
    RandomStatsParams params = f_params(2, 1000, 0.0, iSeed);
    params.lambda = 14.4;
    params.rho = 1.0;
    params.alpha = 0.5;
    return params;
}

TEST(RandomStatsMathError, EndsTheRunAndKeepsThePreviousRound)
{
    bool bFound = false;
    for (uint64_t iSeed = 1; iSeed < 200 && !bFound; ++iSeed) {
        RunRecord run;
        f_run(run, f_rare_error_params(iSeed));
        if (run.outcome.sMathError.empty()) {
            ADD_FAILURE() << "the run ended without an error";
            return;
        }
        if (run.outcome.iRounds < 2) {
            continue;
        }
        bFound = true;
        const size_t n = run.outcome.iRounds;
        EXPECT_EQ(run.outcome.sMathError, "math error: exp overflow");
        std::vector<std::string> vExpected = f_events(n, true);
        vExpected.push_back("error: math error: exp overflow");
        EXPECT_EQ(run.sink.vEvents, vExpected);
        EXPECT_EQ(run.report.f_copy(), run.sink.vTexts.back());
        EXPECT_EQ(run.outcome.vAverages.size(), n);
    }
    EXPECT_TRUE(bFound);
}

TEST(RandomStatsMathError, InTheFirstRoundLeavesTheReportAsItWas)
{
    RandomStatsParams params = f_params(50, 10, 0.05);
    params.rho = 200.0;
    RunRecord run;
    run.report.f_update([](RandomStatsTexts& texts) { texts.elapsed = "00:00:07"; });
    f_run(run, params);
    EXPECT_EQ(run.outcome.iRounds, 0U);
    EXPECT_EQ(run.sink.vEvents, (std::vector<std::string>{"ended", "error: math error: pow overflow"}));
    EXPECT_EQ(run.report.f_copy().elapsed, "00:00:07");
}

TEST(RandomStatsStop, NoNotificationAfterAStopRequest)
{
    {
        std::stop_source source;
        source.request_stop();
        RandomStatsReport report;
        RecordingSink sink(report);
        const RandomStatsOutcome outcome = RandomStatsRun(f_params(5, 1, 1.0), report, sink, source.get_token());
        EXPECT_TRUE(outcome.bStopped);
        EXPECT_TRUE(sink.vEvents.empty());
    }
    {
        std::stop_source source;
        RandomStatsReport report;
        RecordingSink sink(report);
        sink.fnOnRound = [&](size_t n) {
            if (n == 3) {
                source.request_stop();
            }
        };
        const RandomStatsOutcome outcome = RandomStatsRun(f_params(50, 2, 0.0), report, sink, source.get_token());
        EXPECT_TRUE(outcome.bStopped);
        EXPECT_EQ(sink.vEvents, f_events(3, false));
    }
}

TEST(RandomStatsParamsCheck, DialogMessages)
{
    struct Case
    {
        double dAlpha, dRho;
        const char* sMessage;
    };
    const Case vCases[] = {
        {0.5, 0.5, ""},
        {0.0, 0.5, "Alpha range must be (0,1)"},
        {1.0, 0.5, "Alpha range must be (0,1)"},
        {0.0, 0.0, "Alpha range must be (0,1)"},
        {0.5, 0.0, "Rho must be greater than 0"},
        {0.999, 1e-300, ""},
    };
    for (const Case& c : vCases) {
        RandomStatsParams params;
        params.alpha = c.dAlpha;
        params.rho = c.dRho;
        EXPECT_EQ(f_check_params(params), c.sMessage) << c.dAlpha << " " << c.dRho;
    }
}

TEST(RandomStatsReportLock, ClearKeepsTheElapsedTime)
{
    RandomStatsReport report;
    report.f_update([](RandomStatsTexts& texts) { texts = {"a", "b", "c", "d", "00:00:05", "e", "f", "g"}; });
    report.f_clear_results();
    EXPECT_EQ(report.f_copy(), (RandomStatsTexts{"", "", "", "", "00:00:05", "", "", ""}));
}

} // namespace
} // namespace varnexa
