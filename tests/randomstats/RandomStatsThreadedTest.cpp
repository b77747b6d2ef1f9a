// Runs on worker threads: the same report, round by round, as on one thread.
#include "cli/RandomStatsCommand.h"
#include "randomstats/RandomStatsRun.h"

#include "RandomStatsTestSupport.h"
#include "RefusedStarts.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace varnexa {
namespace {

using testing::f_params;
using testing::f_run;
using testing::RecordingSink;
using testing::RunRecord;

TEST(RandomStatsThreads, EightJobsGiveTheSerialRun)
{
    struct Case
    {
        const char* sName;
        RandomStatsParams params;
    };
    std::vector<Case> vCases = {
        {"Defaults", f_params(50, 10, 0.05, 1717171717)},
        {"SmallDeltaLongRun", f_params(10, 10, 0.002, 4)},
        {"SpanOne", f_params(50, 1, 0.0, 5)},
    };
    {
        Case c{"GarpWithEV", f_params(30, 5, 0.01, 6)};
        c.params.mode = AnalyzerMode::Garp;
        c.params.calcEV = true;
        vCases.push_back(c);
    }
    {
        Case c{"WarpWithEV", f_params(20, 5, 0.01, 7)};
        c.params.mode = AnalyzerMode::Warp;
        c.params.calcEV = true;
        vCases.push_back(c);
    }
    {
        Case c{"FixedRounds", f_params(25, 3, 1.0, 8)};
        c.params.rounds = 150;
        c.params.lambda = 3.0;
        c.params.rho = 0.7;
        vCases.push_back(c);
    }
    {
        // The exponential overflows on rare lines: the error must come at the serial run's round.
        Case c{"MathErrorAtALaterRound", f_params(2, 1000, 0.0, 0)};
        c.params.lambda = 14.4;
        c.params.rho = 1.0;
        vCases.push_back(c);
    }
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        RunRecord serial;
        f_run(serial, c.params, 1);
        for (const unsigned iJobs : {2U, 8U}) {
            SCOPED_TRACE(iJobs);
            RunRecord parallel;
            f_run(parallel, c.params, iJobs);
            EXPECT_EQ(parallel.outcome.iRounds, serial.outcome.iRounds);
            EXPECT_EQ(parallel.outcome.vAverages, serial.outcome.vAverages);
            EXPECT_EQ(parallel.outcome.vHistogramE, serial.outcome.vHistogramE);
            EXPECT_EQ(parallel.outcome.vHistogramEV, serial.outcome.vHistogramEV);
            EXPECT_EQ(parallel.outcome.dAverageEV, serial.outcome.dAverageEV);
            EXPECT_EQ(parallel.outcome.iPassCount, serial.outcome.iPassCount);
            EXPECT_EQ(parallel.outcome.sMathError, serial.outcome.sMathError);
            EXPECT_EQ(parallel.sink.vEvents, serial.sink.vEvents);
            ASSERT_EQ(parallel.sink.vTexts.size(), serial.sink.vTexts.size());
            for (size_t i = 0; i < serial.sink.vTexts.size(); ++i) {
                ASSERT_EQ(testing::f_without_elapsed(parallel.sink.vTexts[i]),
                          testing::f_without_elapsed(serial.sink.vTexts[i]))
                    << "round " << i + 1;
            }
        }
    }
}

TEST(RandomStatsThreads, ErrorRoundIsTheSerialOne)
{
    // A seed whose error comes after a few rounds, so the workers have run ahead past it.
    for (uint64_t iSeed = 1; iSeed < 200; ++iSeed) {
        RandomStatsParams params = f_params(2, 1000, 0.0, iSeed);
        params.lambda = 14.4;
        params.rho = 1.0;
        RunRecord serial;
        f_run(serial, params, 1);
        if (serial.outcome.iRounds < 5) {
            continue;
        }
        RunRecord parallel;
        f_run(parallel, params, 8);
        EXPECT_EQ(parallel.outcome.iRounds, serial.outcome.iRounds);
        EXPECT_EQ(parallel.sink.vEvents, serial.sink.vEvents);
        EXPECT_EQ(testing::f_without_elapsed(parallel.report.f_copy()),
                  testing::f_without_elapsed(serial.report.f_copy()));
        return;
    }
    FAIL() << "no seed with a later error";
}

// Workers the system refuses (the second and later, or all), and job counts far beyond what the
// system allows: the run ends, never waits for a worker that does not exist, and equals the
// serial run.
TEST(RandomStatsThreads, RefusedOrHugeJobCountsGiveTheSerialRun)
{
    struct Case
    {
        const char* sName;
        unsigned iJobs;
        unsigned iFirstRefused; // UINT_MAX: none refused
    };
    const RandomStatsParams params = f_params(20, 5, 0.01, 3);
    RunRecord serial;
    f_run(serial, params, 1);
    for (const Case& c :
         {Case{"SecondRefused", 4, 1}, Case{"AllRefused", 4, 0}, Case{"HundredThousandJobs", 100000, UINT_MAX},
          Case{"LargestJobCount", 4294967295U, UINT_MAX}}) {
        SCOPED_TRACE(c.sName);
        const testing::RefusedStarts refused(testing::f_refuse_from(c.iFirstRefused));
        RunRecord parallel;
        f_run(parallel, params, c.iJobs);
        EXPECT_EQ(parallel.outcome.iRounds, serial.outcome.iRounds);
        EXPECT_EQ(parallel.outcome.vAverages, serial.outcome.vAverages);
        EXPECT_EQ(parallel.sink.vEvents, serial.sink.vEvents);
    }
}

TEST(RandomStatsThreads, StopFromAnotherThread)
{
    std::stop_source source;
    RandomStatsReport report;
    RecordingSink sink(report);
    sink.fnOnRound = [&](size_t n) {
        if (n == 20) {
            std::jthread([&] { source.request_stop(); }).join();
        }
    };
    // eDelta = 0 with many selections never settles: only the stop ends the run.
    const RandomStatsOutcome outcome = RandomStatsRun(f_params(50, 3, 0.0, 9), report, sink, source.get_token(), 8);
    EXPECT_TRUE(outcome.bStopped);
    EXPECT_EQ(sink.vEvents, std::vector<std::string>(20, "round"));
}

TEST(RandomStatsThreads, ReportCopiedWhileTheRunWrites)
{
    RandomStatsParams params = f_params(20, 3, 0.0, 10);
    params.rounds = 300;
    params.calcEV = true;
    RandomStatsReport report;
    class Sink : public RandomStatsSink
    {
    public:
        void f_round_done() override { }
        void f_run_ended() override { }
        void f_math_error(const std::string&) override { }
    } sink;
    std::jthread runner([&] { RandomStatsRun(params, report, sink, std::stop_token(), 4); });
    // A reader on another thread sees whole texts of one round: the two averages' histograms have
    // the same number of rounds in every copy.
    for (int i = 0; i < 2000; ++i) {
        const RandomStatsTexts texts = report.f_copy();
        if (texts.histogramE.empty()) {
            continue;
        }
        const auto f_rounds = [](const std::string& s) {
            return s.substr(s.find(" / "), s.find("  (") - s.find(" / "));
        };
        ASSERT_EQ(f_rounds(texts.histogramE), f_rounds(texts.histogramEV));
    }
}

std::string f_cli(unsigned iJobs, bool bJson)
{
    RandomStatsOptions options;
    options.seed = 31;
    options.rounds = 200;
    options.iJobs = iJobs;
    options.bCalcEV = true;
    options.bJson = bJson;
    std::ostringstream out, err;
    EXPECT_EQ(f_run_random_stats(options, out, err, false), CLI_OK);
    return testing::f_mask_elapsed(out.str());
}

TEST(RandomStatsThreads, CommandPrintsTheSameBytes)
{
    EXPECT_EQ(f_cli(1, false), f_cli(8, false));
    EXPECT_EQ(f_cli(1, true), f_cli(8, true));
}

} // namespace
} // namespace varnexa
