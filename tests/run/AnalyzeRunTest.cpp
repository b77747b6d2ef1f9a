#include "run/AnalyzeRun.h"
#include "Printers.h"
#include "RefusedStarts.h"
#include "core/MatrixScanner.h"
#include "core/ResultsFile.h"
#include "core/UsableCores.h"

#include "ReplacedAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

// While armed, any single allocation of at least this many bytes fails as a real shortage would,
// so that one large user runs out of memory deterministically and the small ones around it do not.
namespace {
std::atomic<std::size_t> g_iFailFrom{0}; // 0: disarmed

void* f_allocate(std::size_t iSize)
{
    const std::size_t iFrom = g_iFailFrom.load(std::memory_order_relaxed);
    if (iFrom != 0 && iSize >= iFrom) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(iSize == 0 ? 1 : iSize)) {
        return p;
    }
    throw std::bad_alloc();
}
} // namespace

void* f_test_allocate(std::size_t iSize)
{
    return f_allocate(iSize);
}
void f_test_free(void* p) noexcept
{
    std::free(p);
}

namespace varnexa {
namespace {

class RecordingSink : public AnalyzeSink
{
public:
    std::vector<std::string> vEvents;
    std::vector<ResultRow> vRows;
    std::string sLastDetails;
    size_t iWithDetails = 0; // results that came with a details text

    void f_run_started() override { vEvents.push_back("started"); }
    void f_user_started(const std::string& s) override { vEvents.push_back(s); }
    void f_user_done(const UserResult& result, const std::string& s) override
    {
        vRows.push_back(result.row);
        sLastDetails = result.sDetails;
        iWithDetails += result.sDetails.empty() ? 0 : 1;
        vEvents.push_back(s);
    }
    void f_run_done(const std::string& s) override { vEvents.push_back(s); }
    void f_user_failed(const std::string& userId, const std::string& sMessage) override
    {
        vEvents.push_back("failed " + userId + ": " + sMessage);
    }
};

UserTable f_table(std::string_view sText)
{
    UserTable table;
    f_scan_matrix(sText, [&](const std::string& id, const Selection& sel) { table.f_append(id, sel); });
    return table;
}

TEST(AnalyzeRun, ReportsUsersInKeyOrderWithStatusTexts)
{
    const UserTable table = f_table("2 30 70 100 100\n10 5 5 10 10\n2 48 30 60 150\n");
    Analyzer analyzer;
    RecordingSink sink;
    AnalyzeRun(table, AnalyzerMode::Sarp, 0.0, analyzer, sink, {});
    EXPECT_EQ(sink.vEvents,
              (std::vector<std::string>{"started", "Now Analyzing 10", "Analyzed 1 from 2", "Now Analyzing 2",
                                        "Analyzed 2 from 2", "Analysis done"}));
    EXPECT_EQ(sink.vRows,
              (std::vector<ResultRow>{{"10", "1", "1", "<=0", "0", "1"}, {"2", "0.966667", "0.78", "<=1", "2", "2"}}));
    Analyzer one;
    EXPECT_EQ(sink.sLastDetails,
              f_examine_user(one, "2", *table.f_users().rbegin()->second.f_lines(), AnalyzerMode::Sarp, 0.0).sDetails);
}

TEST(AnalyzeRun, LastDetailsAloneComeWithTheLastUserOnAnyThreadCount)
{
    const UserTable table = f_table("2 30 70 100 100\n10 5 5 10 10\n2 48 30 60 150\n7 1 1 2 2\n7 2 0 2 2\n");
    Analyzer analyzer;
    const UserResult last =
        f_examine_user(analyzer, "7", *table.f_users().rbegin()->second.f_lines(), AnalyzerMode::Sarp, 0.0);
    ASSERT_FALSE(last.sDetails.empty());
    for (unsigned iJobs : {1U, 3U}) {
        RecordingSink sink;
        AnalyzeOptions options{iJobs, false};
        options.bLastDetails = true;
        AnalyzeRun(table, AnalyzerMode::Sarp, 0.0, analyzer, sink, {}, options);
        EXPECT_EQ(sink.iWithDetails, 1U) << iJobs << " jobs";
        EXPECT_EQ(sink.sLastDetails, last.sDetails) << iJobs << " jobs";
    }
}

TEST(AnalyzeRun, EmptyTableAndEmptyUser)
{
    UserTable table;
    Analyzer analyzer;
    RecordingSink sink;
    AnalyzeRun(table, AnalyzerMode::Warp, 0.0, analyzer, sink, {});
    EXPECT_EQ(sink.vEvents, (std::vector<std::string>{"started", "Analysis done"}));

    const UserResult sarp = f_examine_user(analyzer, "9", {}, AnalyzerMode::Sarp, 0.0);
    EXPECT_EQ(sarp.row, (ResultRow{"9", "1", "1", "<=0", "0", "0"}));
    const UserResult warp = f_examine_user(analyzer, "9", {}, AnalyzerMode::Warp, 0.0);
    EXPECT_EQ(warp.row, (ResultRow{"9", "1", "-1", "<=0", "0", "0"}));
}

TEST(AnalyzeRun, StopRequestEndsBetweenUsersWithoutDone)
{
    const UserTable table = f_table("1 1 1 2 2\n2 1 1 2 2\n3 1 1 2 2\n");
    std::stop_source source;
    class StoppingSink : public RecordingSink
    {
    public:
        std::stop_source* pSource = nullptr;
        void f_user_done(const UserResult& result, const std::string& s) override
        {
            RecordingSink::f_user_done(result, s);
            pSource->request_stop();
        }
    } sink;
    sink.pSource = &source;
    Analyzer analyzer;
    for (unsigned iJobs : {1U, 3U}) {
        sink.vEvents.clear();
        source = std::stop_source{};
        AnalyzeRun(table, AnalyzerMode::Sarp, 0.0, analyzer, sink, source.get_token(), iJobs);
        EXPECT_EQ(sink.vEvents, (std::vector<std::string>{"started", "Now Analyzing 1", "Analyzed 1 from 3"}));
    }
}

TEST(AnalyzeRun, StopRequestInsideAUserReportsNoResult)
{
    // A stop requested before the run: the engine's own checks end the first user mid-way, and
    // no result of it is reported.
    std::stop_source source;
    source.request_stop();
    Analyzer analyzer;
    const UserTable table = f_table("1 30 70 100 100\n1 48 30 60 150\n");
    const UserResult result = f_examine_user(analyzer, "1", *table.f_users().begin()->second.f_lines(),
                                             AnalyzerMode::Sarp, 0.0, true, source.get_token());
    EXPECT_TRUE(result.bStopped);
    EXPECT_EQ(result.row, ResultRow{});
}

TEST(AnalyzeRun, ManyUsersInBatchesKeepKeyOrderWithoutDetailsWhenNotAsked)
{
    std::string sText;
    for (int u = 0; u < 3000; ++u) {
        sText += std::to_string(u) + " 30 70 100 100\n" + std::to_string(u) + " 48 30 60 150\n";
    }
    const UserTable table = f_table(sText);
    Analyzer analyzer;
    RecordingSink serial, parallel;
    AnalyzeRun(table, AnalyzerMode::Garp, 0.0, analyzer, serial, {}, 1);
    AnalyzeRun(table, AnalyzerMode::Garp, 0.0, analyzer, parallel, {}, AnalyzeOptions{5, false});
    EXPECT_EQ(serial.vEvents, parallel.vEvents);
    EXPECT_EQ(serial.vRows, parallel.vRows);
    EXPECT_FALSE(serial.sLastDetails.empty());
    EXPECT_TRUE(parallel.sLastDetails.empty());
}

// Worker threads the system refuses: the calling thread examines what no worker took, and the
// run reports what the serial run reports.
TEST(AnalyzeRun, RefusedWorkersGiveTheSerialRun)
{
    std::string sText;
    for (int u = 0; u < 3000; ++u) {
        sText += std::to_string(u) + " 30 70 100 100\n" + std::to_string(u) + " 48 30 60 150\n";
    }
    const UserTable table = f_table(sText);
    Analyzer analyzer;
    RecordingSink serial;
    AnalyzeRun(table, AnalyzerMode::Garp, 0.0, analyzer, serial, {}, 1);
    for (const unsigned iFirstRefused : {0U, 1U}) {
        const testing::RefusedStarts refused(testing::f_refuse_from(iFirstRefused));
        RecordingSink parallel;
        AnalyzeRun(table, AnalyzerMode::Garp, 0.0, analyzer, parallel, {}, 4);
        EXPECT_EQ(parallel.vEvents, serial.vEvents) << "refused from " << iFirstRefused;
        EXPECT_EQ(parallel.vRows, serial.vRows) << "refused from " << iFirstRefused;
    }
}

TEST(AnalyzeRunData, ParallelRunEqualsSerialRunOnRealData)
{
    const std::string sText = testing::f_read_file(VARNEXA_DATA_DIR "/risk.txt");
    ASSERT_FALSE(sText.empty());
    const UserTable table = f_table(sText);
    ASSERT_EQ(table.f_user_count(), 276U);
    for (AnalyzerMode iMode : {AnalyzerMode::Sarp, AnalyzerMode::Garp, AnalyzerMode::Warp}) {
        Analyzer analyzer;
        RecordingSink serial, parallel;
        AnalyzeRun(table, iMode, 0.0, analyzer, serial, {}, 1);
        AnalyzeRun(table, iMode, 0.0, analyzer, parallel, {}, 4);
        EXPECT_EQ(serial.vEvents, parallel.vEvents);
        EXPECT_EQ(f_results_text(serial.vRows), f_results_text(parallel.vRows));
    }
}

// Large details texts go to the writer from the threads that made them, one at a time under a
// tight bound, each exactly once with the text a serial run makes; a failure stays with its user.
TEST(AnalyzeRunData, LargeDetailsAreWrittenWhereMadeWithinTheBound)
{
    const UserTable table = f_table(testing::f_read_file(VARNEXA_DATA_DIR "/risk.txt"));
    class DetailsRecorder : public AnalyzeSink, public DetailsWriter
    {
    public:
        std::map<std::string, std::string> mapTexts; // every user's details, however they came
        std::map<std::string, std::string> mapFailures;
        size_t iDirect = 0;
        int iMostAtOnce = 0;

        void f_run_started() override { }
        void f_user_started(const std::string&) override { }
        void f_run_done(const std::string&) override { }
        void f_user_done(const UserResult& result, const std::string&) override
        {
            std::lock_guard lock(mutex); // the writer is called from the other threads meanwhile
            if (result.bDetailsWritten) {
                EXPECT_TRUE(result.sDetails.empty());
                mapFailures[result.row[COL_USER]] = result.sDetailsFailure;
            } else {
                mapTexts[result.row[COL_USER]] = result.sDetails;
            }
        }
        std::string f_write_now(const std::string& userId, std::string_view sText) override
        {
            const int iNow = ++iWriting;
            std::lock_guard lock(mutex);
            iMostAtOnce = std::max(iMostAtOnce, iNow);
            ++iDirect;
            EXPECT_TRUE(mapTexts.emplace(userId, std::string(sText)).second) << userId << " written twice";
            --iWriting;
            return userId == "1" ? "no room for 1" : "";
        }

    private:
        std::mutex mutex;
        std::atomic<int> iWriting{0};
    };
    for (const unsigned iJobs : {1U, 4U}) {
        SCOPED_TRACE(iJobs);
        DetailsRecorder recorder;
        Analyzer analyzer;
        AnalyzeRun(table, AnalyzerMode::Sarp, 0.0, analyzer, recorder, {},
                   AnalyzeOptions{
                       .iJobs = iJobs, .bDetails = true, .pWriter = &recorder, .iDirectBytes = 1500, .iHeldBytes = 1});
        EXPECT_GT(recorder.iDirect, 0U);
        EXPECT_LT(recorder.iDirect, table.f_user_count()) << "small texts still come with their results";
        EXPECT_EQ(recorder.iMostAtOnce, 1);
        ASSERT_EQ(recorder.mapTexts.size(), table.f_user_count());
        for (const auto& [userId, record] : table.f_users()) {
            const std::vector<Selection>& vSel = *record.f_lines();
            Analyzer one;
            EXPECT_EQ(recorder.mapTexts[userId], f_examine_user(one, userId, vSel, AnalyzerMode::Sarp, 0.0).sDetails)
                << userId;
        }
        if (recorder.mapFailures.count("1")) {
            EXPECT_EQ(recorder.mapFailures["1"], "no room for 1");
        }
    }
}

TEST(AnalyzeRun, UserOutOfMemoryIsReportedAndTheRunGoesOn)
{
    // User 2 has 3,000 choices: its relation's bit rows alone are one block of over a megabyte,
    // which the armed allocator refuses; users 1 and 3 need only small blocks.
    std::string sText = "1 30 70 100 100\n1 48 30 60 150\n3 30 70 100 100\n3 48 30 60 150\n";
    for (int k = 0; k < 3000; ++k) {
        sText += "2 " + std::to_string(k % 50) + " 10 100 " + std::to_string(100 + k) + "\n";
    }
    const UserTable table = f_table(sText);
    const std::vector<std::string> vExpected{
        "started",         "Now Analyzing 1",   "Analyzed 1 from 3", "Now Analyzing 2", "failed 2: Out of memory.",
        "Now Analyzing 3", "Analyzed 3 from 3", "Analysis done"};
    const ResultRow rowTangled{"1", "0.966667", "0.78", "<=1", "2", "2"};
    for (unsigned iJobs : {1U, 3U}) {
        for (bool bDetails : {true, false}) {
            Analyzer analyzer;
            RecordingSink sink;
            g_iFailFrom = size_t{1} << 20;
            AnalyzeRun(table, AnalyzerMode::Sarp, 0.0, analyzer, sink, {}, AnalyzeOptions{iJobs, bDetails});
            g_iFailFrom = 0;
            EXPECT_EQ(sink.vEvents, vExpected) << iJobs << " jobs";
            ResultRow row3 = rowTangled;
            row3[0] = "3";
            ResultRow row1 = rowTangled;
            EXPECT_EQ(sink.vRows, (std::vector<ResultRow>{row1, row3})) << iJobs << " jobs";
        }
    }
}

TEST(AnalyzeRun, UserBeyondTheMemoryBudgetIsRefusedAndTheOthersAnalysed)
{
    // Users a and c fit a budget of exactly what a user of 100 choices needs; b has one more.
    std::string sText = "c 30 70 100 100\nc 48 30 60 150\n";
    for (int k = 0; k < 101; ++k) {
        const std::string sRow = std::to_string(k % 50) + " 10 100 " + std::to_string(100 + k) + "\n";
        sText += (k < 100 ? "a " + sRow : "") + "b " + sRow;
    }
    const UserTable table = f_table(sText);
    for (unsigned iJobs : {1U, 3U}) {
        for (bool bDetails : {true, false}) {
            SCOPED_TRACE(std::to_string(iJobs) + " jobs, details " + (bDetails ? "on" : "off"));
            AnalyzeOptions options{iJobs, bDetails};
            options.budget.iBytes = f_user_peak_bytes(100, AnalyzerMode::Garp, bDetails);
            Analyzer analyzer;
            RecordingSink sink;
            AnalyzeRun(table, AnalyzerMode::Garp, 0.0, analyzer, sink, {}, options);
            const std::string sNeed = f_format_gigabytes(f_user_peak_bytes(101, AnalyzerMode::Garp, bDetails));
            const std::string sLimit = f_format_gigabytes(options.budget.iBytes);
            EXPECT_EQ(sink.vEvents,
                      (std::vector<std::string>{"started", "Now Analyzing a", "Analyzed 1 from 3", "Now Analyzing b",
                                                "failed b: 101 choices need about " + sNeed + "; the limit is " + sLimit
                                                    + ": split the user",
                                                "Now Analyzing c", "Analyzed 3 from 3", "Analysis done"}));
            ASSERT_EQ(sink.vRows.size(), 2U);
            EXPECT_EQ(sink.vRows[0][COL_USER], "a");
            EXPECT_EQ(sink.vRows[0][5], "100");
            EXPECT_EQ(sink.vRows[1], (ResultRow{"c", "0.966667", "0.78", "<=1", "2", "2"}));
        }
    }
}

// A user the plain run fits but the expenditure measures' matrices do not is refused before its
// examination starts, with the need counted for what was asked; the plain run takes it.
TEST(AnalyzeRun, UserBeyondTheBudgetWithTheExpenditureMeasuresIsRefused)
{
    std::string sText;
    for (int k = 0; k < 300; ++k) {
        sText += "u " + std::to_string(k % 50) + " 10 100 " + std::to_string(100 + k) + "\n";
    }
    const UserTable table = f_table(sText);
    ExtraRequest extras;
    extras.measures = *f_read_extra_measures("varian,swaps,harp");
    extras.relation = RelationKind::Expenditure;
    const Measures plain = kResultsMeasures;
    const Measures asked = kResultsMeasures.f_with(extras.measures.f_needs());
    ASSERT_GT(f_user_peak_bytes(300, 0, AnalyzerMode::Garp, asked),
              f_user_peak_bytes(300, 0, AnalyzerMode::Garp, plain));
    for (unsigned iJobs : {1U, 3U}) {
        for (const bool bAsk : {false, true}) {
            SCOPED_TRACE(std::to_string(iJobs) + " jobs" + (bAsk ? ", with the measures" : ""));
            AnalyzeOptions options{iJobs, false};
            options.budget.iBytes = f_user_peak_bytes(300, 0, AnalyzerMode::Garp, plain);
            options.extras.relation = RelationKind::Expenditure;
            if (bAsk) {
                options.extras = extras;
            }
            Analyzer analyzer;
            RecordingSink sink;
            AnalyzeRun(table, AnalyzerMode::Garp, 0.0, analyzer, sink, {}, options);
            if (bAsk) {
                const std::string sNeed = f_format_gigabytes(f_user_peak_bytes(300, 0, AnalyzerMode::Garp, asked));
                EXPECT_EQ(
                    sink.vEvents,
                    (std::vector<std::string>{"started", "Now Analyzing u",
                                              "failed u: 300 choices need about " + sNeed + "; the limit is "
                                                  + f_format_gigabytes(options.budget.iBytes) + ": split the user",
                                              "Analysis done"}));
                EXPECT_TRUE(sink.vRows.empty());
            } else {
                EXPECT_EQ(sink.vRows.size(), 1U);
            }
        }
    }
}

TEST(AnalyzeRun, ThreadsShareTheBudgetAndStillReportEveryUser)
{
    // Each user needs more than half the budget, so no two are examined at once; all of them are.
    std::string sText;
    for (int u = 0; u < 6; ++u) {
        for (int k = 0; k < 80; ++k) {
            sText +=
                std::to_string(u) + " " + std::to_string((k * 7 + u) % 60) + " 20 100 " + std::to_string(90 + k) + "\n";
        }
    }
    const UserTable table = f_table(sText);
    Analyzer analyzer;
    RecordingSink serial, parallel;
    AnalyzeRun(table, AnalyzerMode::Sarp, 0.0, analyzer, serial, {}, 1);
    AnalyzeOptions options{4, true};
    options.budget.iBytes = f_user_peak_bytes(80, AnalyzerMode::Sarp, true) * 3 / 2;
    AnalyzeRun(table, AnalyzerMode::Sarp, 0.0, analyzer, parallel, {}, options);
    EXPECT_EQ(parallel.vEvents, serial.vEvents);
    EXPECT_EQ(parallel.vRows, serial.vRows);
}

TEST(AnalyzeRun, MoreJobsThanUsers)
{
    const UserTable table = f_table("2 30 70 100 100\n10 5 5 10 10\n2 48 30 60 150\n7 1 1 2 2\n7 2 0 2 2\n");
    Analyzer analyzer;
    RecordingSink serial;
    AnalyzeRun(table, AnalyzerMode::Garp, 0.0, analyzer, serial, {}, 1);
    ASSERT_EQ(serial.vRows.size(), 3U);
    for (unsigned iJobs : {2U, 3U, 4U, 64U}) {
        for (bool bDetails : {true, false}) {
            RecordingSink parallel;
            AnalyzeRun(table, AnalyzerMode::Garp, 0.0, analyzer, parallel, {}, AnalyzeOptions{iJobs, bDetails});
            EXPECT_EQ(parallel.vEvents, serial.vEvents) << iJobs << " jobs";
            EXPECT_EQ(parallel.vRows, serial.vRows) << iJobs << " jobs";
            EXPECT_EQ(parallel.sLastDetails.empty(), !bDetails) << iJobs << " jobs";
        }
    }
}

} // namespace
// The automatic thread count weighs the work: 1,000 users of 50 choices on nested lines pay for
// one thread, the same users tangled (two crossing lines, each choice below the other line) and
// the same consistent users with every measure asked pay for more.
TEST(AnalyzeRunThreads, AutomaticCountWeighsTangleAndMeasures)
{
    std::vector<Selection> vNested, vTangled;
    for (int k = 0; k < 50; ++k) {
        vNested.push_back({5.0 + k, 5.0 + k, 10.0 + 2 * k, 10.0 + 2 * k});
        vTangled.push_back(k % 2 == 0 ? Selection{10, 45, 100, 50} : Selection{45, 10, 50, 100});
    }
    UserTable nested, tangled;
    for (int i = 0; i < 1000; ++i) {
        for (const Selection& sel : vNested) {
            nested.f_append(std::to_string(i), sel);
        }
        for (const Selection& sel : vTangled) {
            tangled.f_append(std::to_string(i), sel);
        }
    }
    ExtraRequest all;
    all.measures = ExtraMeasures::f_all();
    const unsigned iCores = f_usable_cores();
    struct Case
    {
        const char* sName;
        const UserTable* pTable;
        ExtraRequest extras;
        unsigned iExpected; // work / 2e6 cells per thread, at most the cores
    };
    // 1000 (50^2 + 100); 1000 (50^2 (1 + log2 50^2) + 100); 1000 (50^2 (1 + 4 + 1 + 1 + 1) + 100).
    const Case vCases[] = {
        {"Nested", &nested, {}, 1},
        {"Tangled", &tangled, {}, std::min(iCores, 15U)},
        {"NestedWithEveryMeasure", &nested, all, std::min(iCores, 10U)},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        EXPECT_EQ(f_auto_jobs(*c.pTable, c.extras), std::max(1U, c.iExpected));
        EXPECT_EQ(f_run_threads(0, *c.pTable, c.extras), std::max(1U, c.iExpected));
        EXPECT_EQ(f_run_threads(3, *c.pTable, c.extras), 3U); // asked, not weighed
    }
}

} // namespace varnexa
