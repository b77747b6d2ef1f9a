// The measures beyond the results row through the command-line tool: the published CCEI figures of
// the budget data, the columns and details lines they add, and what refuses them.
#include "CliRun.h"
#include "Printers.h"
#include "RandomUsers.h"
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

using testing::CliRun;
using testing::f_run;
using testing::f_table;

std::string f_data(const char* sFile)
{
    return std::string(VARNEXA_DATA_DIR) + "/" + sFile + ".txt";
}

// Published tables of this data report the CCEI under GARP (three decimals); so must the tool.
TEST(MeasuresCli, ReproducesThePublishedCceiOfTheBudgetData)
{
    struct Case
    {
        const char* sFile;
        double dMean;
        double dShareAbove;
    };
    for (const Case& c : {Case{"dictator", 0.952, 0.859}, Case{"risk", 0.959, 0.899}, Case{"moral", 0.902, 0.699}}) {
        SCOPED_TRACE(c.sFile);
        const CliRun run =
            f_run({"analyze", "--mode", "garp", "--measures", "ccei", "--format", "tidy", f_data(c.sFile)});
        ASSERT_EQ(run.iCode, 0) << run.sErr;
        const auto vRows = f_table(run.sOut);
        ASSERT_EQ(vRows.size(), 276U);
        double dSum = 0.0;
        int iAbove = 0;
        for (const auto& row : vRows) {
            const double d = std::stod(row.at("ccei"));
            dSum += d;
            iAbove += d > 0.9 ? 1 : 0;
        }
        EXPECT_NEAR(dSum / 276.0, c.dMean, 0.0005);
        EXPECT_NEAR(iAbove / 276.0, c.dShareAbove, 0.0005);
    }
    struct Subject
    {
        const char* sFile;
        const char* sUser;
        double dCcei;
    };
    for (const Subject& s :
         {Subject{"risk", "317", 0.987}, Subject{"risk", "635", 0.997}, Subject{"moral", "645", 0.956}}) {
        const CliRun run =
            f_run({"analyze", "--mode", "garp", "--measures", "ccei", "--format", "tidy", f_data(s.sFile)});
        bool bFound = false;
        for (const auto& row : f_table(run.sOut)) {
            if (row.at("user_id") == s.sUser) {
                EXPECT_NEAR(std::stod(row.at("ccei")), s.dCcei, 0.0005) << s.sUser;
                bFound = true;
            }
        }
        EXPECT_TRUE(bFound) << s.sUser;
    }
}

// Each measure adds its columns after today's, which keep their bytes; all adds every one.
TEST(MeasuresCli, ColumnsFollowTodaysAndLeaveThemAlone)
{
    const std::string sFile = f_data("dictator");
    const CliRun plain = f_run({"analyze", "--mode", "all", "--format", "tidy", sFile});
    ASSERT_EQ(plain.iCode, 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"v", ",v,v_lower"},
        {"ccei", ",ccei"},
        {"mpi", ",mpi_min,mpi_min_upper,mpi_max"},
        {"cycle", ",e_cycle"},
        {"cycle,v", ",v,v_lower,e_cycle"},
        {"all", ",v,v_lower,ccei,mpi_min,mpi_min_upper,mpi_max,e_cycle"},
    };
    for (const auto& [sList, sColumns] : cases) {
        SCOPED_TRACE(sList);
        const CliRun run = f_run({"analyze", "--mode", "all", "--format", "tidy", "--measures", sList, sFile});
        ASSERT_EQ(run.iCode, 0) << run.sErr;
        std::istringstream want(plain.sOut), got(run.sOut);
        std::string sWant, sGot;
        std::getline(want, sWant);
        std::getline(got, sGot);
        EXPECT_EQ(sGot, sWant + sColumns);
        const size_t iExtra = static_cast<size_t>(std::count(sColumns.begin(), sColumns.end(), ','));
        while (std::getline(want, sWant) && std::getline(got, sGot)) {
            ASSERT_EQ(sGot.substr(0, sWant.size()), sWant);
            ASSERT_EQ(static_cast<size_t>(
                          std::count(sGot.begin() + static_cast<std::ptrdiff_t>(sWant.size()), sGot.end(), ',')),
                      iExtra);
        }
    }
    // Bounds in order on every user: a proven value is its own lower bound, and never above the
    // greedy estimate; the money pump's least never above its largest.
    const CliRun all = f_run({"analyze", "--mode", "all", "--format", "tidy", "--measures", "all", sFile});
    for (const auto& row : f_table(all.sOut)) {
        SCOPED_TRACE(row.at("user_id") + " " + row.at("mode"));
        const int iLower = std::stoi(row.at("v_lower"));
        ASSERT_LE(iLower, std::stoi(row.at("estimated_v")));
        if (!row.at("v").empty()) {
            ASSERT_EQ(std::stoi(row.at("v")), iLower);
        }
        ASSERT_EQ(row.at("violations") == "0", iLower == 0);
        // The least money pump is proven on every user of the budget data, so never a bound alone.
        ASSERT_EQ(row.at("mpi_min"), row.at("mpi_min_upper"));
        if (!row.at("mpi_min").empty()) {
            ASSERT_LE(std::stod(row.at("mpi_min")), std::stod(row.at("mpi_max")));
        }
        ASSERT_EQ(row.at("violations") == "0", row.at("e_cycle").empty()); // E may be 1 with violations
    }
}

// Under a count of search nodes a user's bounds depend on its data alone: the same with one thread
// or several and from run to run, proven or not.
TEST(MeasuresCli, SearchNodesMakeExactVReproducible)
{
    const fs::path dir = fs::temp_directory_path() / ("varnexa-nodes-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string sData = (dir / "tangled.txt").string();
    {
        std::mt19937_64 rng(250);
        std::ofstream out(sData);
        out << std::setprecision(17);
        for (int iUser = 1; iUser <= 4; ++iUser) {
            for (const Selection& sel : testing::f_random_user(rng, 120, testing::UserKind::OnLine)) {
                out << iUser << ' ' << sel.hold << ' ' << sel.pass << ' ' << sel.maxHold << ' ' << sel.maxPass << '\n';
            }
        }
    }
    for (const char* sNodes : {"5", "2000000"}) {
        SCOPED_TRACE(sNodes);
        std::string sFirst;
        for (const char* sJobs : {"1", "4", "1", "3"}) {
            const CliRun run = f_run(
                {"analyze", "--format", "tidy", "--measures", "v", "--search-nodes", sNodes, "--jobs", sJobs, sData});
            ASSERT_EQ(run.iCode, 0) << run.sErr;
            if (sFirst.empty()) {
                sFirst = run.sOut;
                const auto vRows = f_table(run.sOut);
                ASSERT_EQ(vRows.size(), 4U);
                // A handful of nodes leaves a tangled user unproven, the default proves it.
                EXPECT_EQ(vRows[0].at("v").empty(), std::string(sNodes) == "5");
            }
            EXPECT_EQ(run.sOut, sFirst);
        }
    }
    fs::remove_all(dir);
}

// The panel of Choi, Kariv, Müller and Silverman (2014): the subjects' means as published for
// the expenditure relation at confidence 0, every subject proven.
TEST(MeasuresCli, ReproducesThePanelsPublishedMeans)
{
    struct MeanCase
    {
        const char* sDegree;
        const char* sColumn;
        double dMean;
    };
    const std::vector<MeanCase> vCases = {
        {"1", "varian", 0.0128}, {"1", "inverse_varian", 0.0121}, {"1", "nmci", 0.0236},
        {"1", "swaps", 0.2735},  {"0.5", "varian", 0.0336},       {"sym", "varian", 0.0411},
    };
    std::map<std::string, std::vector<std::map<std::string, std::string>>> runs;
    for (const char* sDegree : {"1", "0.5", "sym"}) {
        const std::string sList = std::string(sDegree) == "1" ? "ccei,varian,inverse_varian,nmci,swaps" : "varian";
        std::vector<std::string> vArgs = {"analyze",     "--mode",     "garp", "--format",
                                          "tidy",        "--jobs",     "4",    "--relation",
                                          "expenditure", "--measures", sList,  std::string(VARNEXA_CKMS_FILE)};
        if (std::string(sDegree) == "sym") {
            vArgs.insert(vArgs.begin() + 1, "--symmetric"); // each bundle also compared through its mirror
        } else {
            vArgs.insert(vArgs.begin() + 1, {"--degree", sDegree});
        }
        const CliRun run = f_run(vArgs);
        ASSERT_EQ(run.iCode, 0) << run.sErr;
        runs[sDegree] = f_table(run.sOut);
        ASSERT_EQ(runs[sDegree].size(), 1182U);
    }
    for (const MeanCase& c : vCases) {
        SCOPED_TRACE(std::string(c.sColumn) + " degree " + c.sDegree);
        double dSum = 0.0;
        for (const auto& row : runs[c.sDegree]) {
            ASSERT_FALSE(row.at(c.sColumn).empty()) << row.at("user_id");
            ASSERT_EQ(row.at(c.sColumn), row.at(std::string(c.sColumn) + "_lower"));
            ASSERT_EQ(row.at(c.sColumn), row.at(std::string(c.sColumn) + "_upper"));
            dSum += std::stod(row.at(c.sColumn));
        }
        EXPECT_NEAR(dSum / 1182.0, c.dMean, 5e-5);
    }
    double dCcei = 0.0;
    for (const auto& row : runs["1"]) {
        dCcei += 1.0 - std::stod(row.at("ccei"));
    }
    EXPECT_NEAR(dCcei / 1182.0, 0.1192, 5e-5);
}

// Exact V under the published relation is the Houtman-Maks index as published for the panel.
TEST(MeasuresCli, ExactVUnderThePublishedRelationIsThePanelsHoutmanMaks)
{
    const CliRun run = f_run({"analyze", "--mode", "garp", "--format", "tidy", "--relation", "expenditure",
                              "--measures", "v", std::string(VARNEXA_CKMS_FILE)});
    ASSERT_EQ(run.iCode, 0) << run.sErr;
    double dSum = 0.0;
    const auto vRows = f_table(run.sOut);
    ASSERT_EQ(vRows.size(), 1182U);
    for (const auto& row : vRows) {
        ASSERT_FALSE(row.at("v").empty()) << row.at("user_id");
        dSum += std::stod(row.at("v")) / 25.0;
    }
    EXPECT_NEAR(dSum / 1182.0, 0.1117, 5e-5);
}

// The measures beyond "all"'s four are the expenditure relation's: refused under the budget line,
// with the column of each, after today's, under the published relation.
TEST(MeasuresCli, ExpenditureMeasuresNeedTheExpenditureRelation)
{
    const std::string sFile = f_data("dictator");
    for (const char* sList : {"harp", "cm,all", "varian", "swaps,v"}) {
        const CliRun run = f_run({"analyze", "--format", "tidy", "--measures", sList, sFile});
        EXPECT_EQ(run.iCode, 2) << sList;
        EXPECT_NE(run.sErr.find("is defined on the expenditure relation: add --relation expenditure"),
                  std::string::npos)
            << run.sErr;
    }
    const CliRun symmetric = f_run({"analyze", "--format", "tidy", "--symmetric", "--measures", "ccei", sFile});
    EXPECT_EQ(symmetric.iCode, 2);
    const CliRun run =
        f_run({"analyze", "--format", "tidy", "--relation", "expenditure", "--measures", "cm,all,harp", sFile});
    ASSERT_EQ(run.iCode, 0) << run.sErr;
    EXPECT_EQ(run.sOut.substr(0, run.sOut.find('\n')),
              "user_id,mode,confidence,relation,e,ev,estimated_v,violations,data_size,v,v_lower,ccei,mpi_min,"
              "mpi_min_upper,mpi_max,e_cycle,harp,cm");
}

// --symmetric adds its column after confidence, 1 in every row, and its shards merge into the whole.
TEST(MeasuresCli, SymmetricColumnAfterConfidence)
{
    const std::string sFile = f_data("risk");
    const std::vector<std::string> vWhole = {"analyze",     "--format",    "tidy",       "--mode",  "all", "--relation",
                                             "expenditure", "--symmetric", "--measures", "harp,cm", sFile};
    const CliRun whole = f_run(vWhole);
    ASSERT_EQ(whole.iCode, 0) << whole.sErr;
    EXPECT_EQ(whole.sOut.substr(0, whole.sOut.find('\n')),
              "user_id,mode,confidence,relation,symmetric,e,ev,estimated_v,violations,data_size,harp,cm");
    const auto vRows = f_table(whole.sOut);
    ASSERT_EQ(vRows.size(), 276U * 3U);
    for (const auto& row : vRows) {
        ASSERT_EQ(row.at("symmetric"), "1");
    }
    const fs::path dir = fs::temp_directory_path() / ("varnexa-symmetric-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> vMerge = {"merge"};
    for (const char* sShard : {"1/2", "2/2"}) {
        std::vector<std::string> vArgs = vWhole;
        vArgs.insert(vArgs.end() - 1, {"--shard", sShard, "-o", (dir / (std::string("s") + sShard[0])).string()});
        ASSERT_EQ(f_run(vArgs).iCode, 0);
        vMerge.push_back((dir / (std::string("s") + sShard[0])).string());
    }
    const CliRun merged = f_run(vMerge);
    EXPECT_EQ(merged.iCode, 0) << merged.sErr;
    EXPECT_EQ(merged.sOut, whole.sOut);
    fs::remove_all(dir);
}

// A --v-budget beyond what the clock can count searches without end, as a normal one does: copies
// of two crossing bundles, whose search reads the clock at every node below its root.
TEST(MeasuresCli, HugeVBudgetGivesTheVOfANormalOne)
{
    std::string sIn;
    for (int k = 0; k < 300; ++k) {
        sIn += k % 2 == 0 ? "u 8 4 10 20\n" : "u 4 8 20 10\n";
    }
    const std::string sWant = "user_id,mode,confidence,e,ev,estimated_v,violations,data_size,v,v_lower\n"
                              "u,sarp,0,0.8,0.8,150,45000,300,150,150\n";
    for (const char* sBudget : {"3", "9.3e9", "1e12", "1e300"}) {
        SCOPED_TRACE(sBudget);
        const CliRun run = f_run({"analyze", "--format", "tidy", "--measures", "v", "--v-budget", sBudget, "-"}, sIn);
        EXPECT_EQ(run.iCode, 0) << run.sErr;
        EXPECT_EQ(run.sOut, sWant);
    }
}

TEST(MeasuresCli, RefusedWhereNoColumnHoldsThem)
{
    const std::string sFile = f_data("dictator");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"analyze", "--measures", "v", sFile}, "--measures: needs --format tidy, xlsx or dta"},
        {{"analyze", "--format", "tidy", "--measures", "v,foo", sFile}, "unknown measure 'foo'"},
        {{"analyze", "--format", "tidy", "--measures", "", sFile}, "unknown measure ''"},
        {{"analyze", "--format", "tidy", "--measures", "v", "--v-budget", "0", sFile}, "--v-budget"},
        {{"analyze", "--format", "tidy", "--measures", "v", "--search-nodes", "0", sFile}, "--search-nodes"},
        {{"analyze", "--format", "tidy", "--measures", "varian", "--degree", "0", sFile}, "--degree"},
        {{"analyze", "--format", "tidy", "--measures", "varian", "--degree", "nan", sFile}, "--degree"},
        {{"analyze", "--format", "tidy", "--symmetric", "--measures", "varian,v", sFile},
         "--symmetric: v has no symmetric"},
        {{"analyze", "--format", "tidy", "--symmetric", sFile}, "--symmetric: needs --measures"},
        {{"analyze", "--format", "tidy", "--symmetric", "--measures", "harp", "--goods", "5", sFile},
         "at most 4 goods"},
    };
    for (const auto& [args, sMessage] : cases) {
        SCOPED_TRACE(sMessage);
        const CliRun run = f_run(args);
        EXPECT_EQ(run.iCode, CLI_USAGE_ERROR);
        EXPECT_NE(run.sErr.find(sMessage), std::string::npos) << run.sErr;
        EXPECT_TRUE(run.sOut.empty());
    }
}

// The details gain a line per measure asked; shards with the columns merge into a whole run.
TEST(MeasuresCli, DetailsLinesAndShards)
{
    const fs::path dir = fs::temp_directory_path() / ("varnexa-measures-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string sData = (dir / "data.txt").string();
    fs::create_directories(dir);
    {
        std::ofstream out(sData);
        out << "1 30 70 100 100\n1 48 30 60 150\n2 5 5 10 10\n";
    }
    const CliRun run =
        f_run({"analyze", "--format", "tidy", "--measures", "all", "--details", (dir / "d").string(), sData});
    ASSERT_EQ(run.iCode, 0) << run.sErr;
    const std::string sOne = testing::f_read_file((dir / "d" / "1.txt").string());
    EXPECT_NE(sOne.find("\r\nExact V: 1 (drop choices 2)\r\nCCEI: 0.966667\r\n"), std::string::npos) << sOne;
    EXPECT_NE(sOne.find("\r\nMoney pump index: "), std::string::npos) << sOne;
    EXPECT_NE(sOne.find("\r\nCycle behind E: 2>1>2\r\n"), std::string::npos) << sOne;
    const std::string sTwo = testing::f_read_file((dir / "d" / "2.txt").string());
    EXPECT_NE(sTwo.find("Exact V: 0\r\nCCEI: 1\r\nMoney pump index: no violating cycle\r\nCycle behind E: none\r\n"),
              std::string::npos)
        << sTwo;

    const std::string sFile = f_data("risk");
    const std::vector<std::string> vWhole = {"analyze", "--format",   "tidy",    "--mode",
                                             "all",     "--measures", "v,cycle", sFile};
    const CliRun whole = f_run(vWhole);
    std::vector<std::string> vMerge = testing::f_run_shards(vWhole, 3, dir.string());
    ASSERT_EQ(vMerge.size(), 3U);
    vMerge.insert(vMerge.begin(), "merge");
    const CliRun merged = f_run(vMerge);
    EXPECT_EQ(merged.iCode, 0) << merged.sErr;
    EXPECT_EQ(merged.sOut, whole.sOut);
    fs::remove_all(dir);
}

} // namespace
} // namespace varnexa
