#include "cli/RandomStatsCommand.h"

#include "core/NumberText.h"

#include "RandomStatsTestSupport.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace varnexa {
namespace {

struct Result
{
    int iStatus = -1;
    std::string sOut;
    std::string sErr;
};

Result f_run(const RandomStatsOptions& options)
{
    std::ostringstream out, err;
    Result r;
    r.iStatus = f_run_random_stats(options, out, err, false);
    r.sOut = out.str();
    r.sErr = err.str();
    return r;
}

RandomStatsOptions f_fixed(uint64_t iSeed, uint64_t iRounds)
{
    RandomStatsOptions options;
    options.seed = iSeed;
    options.rounds = iRounds;
    options.iJobs = 1;
    return options;
}

using testing::f_mask_elapsed;

// Each option read by its field's rule, under its own name; the rules: tests/core/FieldTextTest.
TEST(RandomStatsCommandChecks, DialogReadChecks)
{
    struct Case
    {
        const char* sName;
        std::string RandomStatsOptions::*pField;
        const char* sValue;
        const char* sMessage;
    };
    const Case vCases[] = {
        {"NegativeSelections", &RandomStatsOptions::sSelections, "-5",
         "--selections: Please enter a positive integer."},
        {"ZeroSelections", &RandomStatsOptions::sSelections, "0",
         "--selections: Please enter an integer between 1 and 1000000."},
        {"LastRounds", &RandomStatsOptions::sLastRounds, "100000001",
         "--last-rounds: Please enter an integer between 1 and 100000000."},
        {"EDeltaText", &RandomStatsOptions::sEDelta, "abc", "--e-delta: Please enter a number."},
        {"EDeltaAbove", &RandomStatsOptions::sEDelta, "1.5", "--e-delta: Please enter a number between 0 and 1."},
        {"Resolution", &RandomStatsOptions::sResolution, "100001",
         "--resolution: Please enter an integer between 1 and 100000."},
        {"Confidence", &RandomStatsOptions::sConfidence, "", "--confidence: Please enter a number."},
        // The confidence is held to every command's rule after the dialog's read.
        {"InfiniteConfidence", &RandomStatsOptions::sConfidence, "1e400", "--confidence: must be a finite number"},
        {"NegativeConfidence", &RandomStatsOptions::sConfidence, "-0.5", "--confidence: must not be negative"},
        {"NegativeRho", &RandomStatsOptions::sRho, "-1",
         "--rho: Please enter a number between 0 and 1.79769313486232e+308."},
        {"LambdaText", &RandomStatsOptions::sLambda, "e5", "--lambda: Please enter a number."},
        {"AlphaAbove", &RandomStatsOptions::sAlpha, "1.5", "--alpha: Please enter a number between 0 and 1."},
        {"AlphaZero", &RandomStatsOptions::sAlpha, "0", "Alpha range must be (0,1)"},
        {"AlphaOne", &RandomStatsOptions::sAlpha, "1", "Alpha range must be (0,1)"},
        {"RhoZero", &RandomStatsOptions::sRho, "0", "Rho must be greater than 0"},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        RandomStatsOptions options = f_fixed(1, 1);
        options.*c.pField = c.sValue;
        const Result r = f_run(options);
        EXPECT_EQ(r.iStatus, CLI_USAGE_ERROR);
        EXPECT_EQ(r.sErr, std::string("varnexa-cli: ") + c.sMessage + "\n");
        EXPECT_EQ(r.sOut, "");
    }
}

TEST(RandomStatsCommandChecks, FirstFailingFieldInTheDialogsOrder)
{
    RandomStatsOptions options = f_fixed(1, 1);
    options.sAlpha = "2";
    options.sResolution = "0";
    options.sRho = "0";
    EXPECT_EQ(f_run(options).sErr, "varnexa-cli: --resolution: Please enter an integer between 1 and 100000.\n");
    options.sResolution = "20";
    EXPECT_EQ(f_run(options).sErr, "varnexa-cli: --alpha: Please enter a number between 0 and 1.\n");
    options.sAlpha = "0.5";
    EXPECT_EQ(f_run(options).sErr, "varnexa-cli: Rho must be greater than 0\n");
}

TEST(RandomStatsCommandChecks, ReadsFieldsAsTheDialogDoes)
{
    RandomStatsOptions options = f_fixed(1, 2);
    options.sSelections = "  1abc"; // digits after blanks, the rest ignored
    options.sAlpha = "0.5xyz";      // as scanf "%lf"
    options.mode = AnalyzerMode::Warp;
    const Result r = f_run(options);
    EXPECT_EQ(r.iStatus, CLI_OK) << r.sErr;
    EXPECT_NE(r.sOut.find("Average E: 1\n"), std::string::npos);
}

TEST(RandomStatsCommandText, OneSelectionPerUser)
{
    RandomStatsOptions options = f_fixed(7, 3);
    options.sSelections = "1";
    options.sResolution = "2";
    options.bCalcEV = true;
    options.mode = AnalyzerMode::Warp;
    const Result r = f_run(options);
    EXPECT_EQ(r.iStatus, CLI_OK);
    EXPECT_EQ(r.sErr, "");
    EXPECT_EQ(f_mask_elapsed(r.sOut),
              "Seed: 7\n"
              "Rounds: 3\n"
              "Average E: 1\n"
              "Average E+V: -1\n"
              "Pass share: 1\n"
              "Elapsed time: hh:mm:ss\n"
              "E histogram:\n"
              "[0..0.5):  \t0 / 3  (0%)\r\n"
              "[0.5..1):  \t0 / 3  (0%)\r\n"
              "E+V histogram:\n"
              "[0..0.5):  \t0 / 3  (0%)\r\n"
              "[0.5..1):  \t0 / 3  (0%)\r\n");
}

TEST(RandomStatsCommandText, DefaultSeedIsTheTimeAndIsPrinted)
{
    RandomStatsOptions options;
    options.rounds = 1;
    options.iJobs = 1;
    options.sSelections = "1";
    const auto iBefore = static_cast<uint64_t>(std::time(nullptr));
    const Result r = f_run(options);
    const auto iAfter = static_cast<uint64_t>(std::time(nullptr));
    ASSERT_EQ(r.sOut.rfind("Seed: ", 0), 0U);
    const uint64_t iSeed = std::stoull(r.sOut.substr(6));
    EXPECT_GE(iSeed, iBefore);
    EXPECT_LE(iSeed, iAfter);
}

TEST(RandomStatsCommandJson, FieldsAndShortestNumbers)
{
    RandomStatsOptions options = f_fixed(11, 25);
    options.sSelections = "12";
    options.mode = AnalyzerMode::Garp;
    options.bCalcEV = true;
    options.bJson = true;
    const Result r = f_run(options);
    ASSERT_EQ(r.iStatus, CLI_OK) << r.sErr;
    const nlohmann::json j = nlohmann::json::parse(r.sOut);
    EXPECT_EQ(j["seed"], 11);
    EXPECT_EQ(j["rounds"], 25);
    ASSERT_TRUE(j["averageE"].is_number());
    ASSERT_TRUE(j["averageEV"].is_number());
    const double dE = j["averageE"].get<double>();
    // The text is the shortest one for the value it reads back as.
    EXPECT_NE(r.sOut.find("\"averageE\":" + f_format_shortest(dE) + ","), std::string::npos);
    EXPECT_EQ(j["texts"]["averageE"], f_format_g(dE));
    EXPECT_EQ(j["texts"]["averageEV"], f_format_g(j["averageEV"].get<double>()));
    ASSERT_EQ(j["histogramE"].size(), 20U);
    ASSERT_EQ(j["histogramEV"].size(), 20U);
    uint64_t iCounted = 0;
    for (const auto& c : j["histogramE"]) {
        iCounted += c.get<uint64_t>();
    }
    const double dPass = j["passShare"].get<double>();
    EXPECT_EQ(static_cast<double>(25 - iCounted) / 25.0, dPass);
    EXPECT_EQ(j["elapsed"], j["texts"]["elapsed"]);
    EXPECT_EQ(j["texts"]["histogramE"].get<std::string>().substr(0, 11), "[0..0.05): ");
}

TEST(RandomStatsCommandJson, WithoutEVItsValuesAreNull)
{
    RandomStatsOptions options = f_fixed(3, 2);
    options.bJson = true;
    const Result r = f_run(options);
    const nlohmann::json j = nlohmann::json::parse(r.sOut);
    EXPECT_TRUE(j["averageEV"].is_null());
    EXPECT_TRUE(j["histogramEV"].empty());
    EXPECT_EQ(j["texts"]["averageEV"], "");
    EXPECT_EQ(j["texts"]["histogramEV"], "");
}

TEST(RandomStatsCommandCsv, BinsWithBothCounts)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "varnexa-randomstats-test.csv";
    RandomStatsOptions options = f_fixed(5, 30);
    options.sSelections = "10";
    options.sResolution = "4";
    options.bCalcEV = true;
    options.bJson = true;
    options.sHistogramCsv = path.string();
    const Result r = f_run(options);
    ASSERT_EQ(r.iStatus, CLI_OK) << r.sErr;
    const nlohmann::json j = nlohmann::json::parse(r.sOut);
    std::ifstream file(path, std::ios::binary);
    const std::string sCsv((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string sExpected = "lower,upper,count_e,count_ev\n";
    const char* vBounds[] = {"0", "0.25", "0.5", "0.75", "1"};
    for (size_t i = 0; i < 4; ++i) {
        sExpected += std::string(vBounds[i]) + "," + vBounds[i + 1] + ","
            + std::to_string(j["histogramE"][i].get<uint64_t>()) + ","
            + std::to_string(j["histogramEV"][i].get<uint64_t>()) + "\n";
    }
    EXPECT_EQ(sCsv, sExpected);
    std::filesystem::remove(path);
}

TEST(RandomStatsCommandCsv, UnwritableFileFails)
{
    RandomStatsOptions options = f_fixed(5, 2);
    options.sHistogramCsv = "/nonexistent-folder/x.csv";
    const Result r = f_run(options);
    EXPECT_EQ(r.iStatus, CLI_OUTPUT_ERROR);
    EXPECT_EQ(r.sErr.rfind("varnexa-cli: ", 0), 0U);
}

TEST(RandomStatsCommandError, MathErrorText)
{
    RandomStatsOptions options = f_fixed(5, 10);
    options.sRho = "200";
    const Result r = f_run(options);
    EXPECT_EQ(r.iStatus, CLI_COMPUTATION_ERROR);
    EXPECT_EQ(r.sErr, "varnexa-cli: math error: pow overflow\n");
    EXPECT_NE(r.sOut.find("Rounds: 0\n"), std::string::npos);
}

TEST(RandomStatsCommandOptions, ParsedOntoTheSubcommand)
{
    CLI::App app;
    RandomStatsOptions options;
    CLI::App* command = app.add_subcommand("random-stats");
    f_add_random_stats_options(*command, options);
    std::vector<std::string> vArgs = {"random-stats",    "--mode", "WARP",      "--seed",       "9",
                                      "--rounds",        "4",      "--calc-ev", "--selections", "1",
                                      "--json",          "--jobs", "2",         "--alpha",      "0.25",
                                      "--histogram-csv", "h.csv"};
    std::reverse(vArgs.begin(), vArgs.end()); // CLI11 takes them back to front
    app.parse(vArgs);
    EXPECT_EQ(options.mode, AnalyzerMode::Warp);
    EXPECT_EQ(options.seed, 9U);
    EXPECT_EQ(options.rounds, 4U);
    EXPECT_TRUE(options.bCalcEV);
    EXPECT_TRUE(options.bJson);
    EXPECT_EQ(options.sSelections, "1");
    EXPECT_EQ(options.iJobs, 2U);
    EXPECT_EQ(options.sAlpha, "0.25");
    EXPECT_EQ(options.sHistogramCsv, "h.csv");
    EXPECT_EQ(options.sRho, "0.5");
}

TEST(RandomStatsCommandOptions, DefaultsAndRangesAreTheRunsOwn)
{
    CLI::App app;
    RandomStatsOptions options;
    f_add_random_stats_options(*app.add_subcommand("random-stats"), options);
    const std::string sHelp = app.get_subcommand("random-stats")->help();
    for (const char* s : {"--selections N=50", "(1 to 1000000)", "--last-rounds N=10", "(1 to 100000000)",
                          "--e-delta D=0.05", "--resolution N=20", "(1 to 100000)", "--rho R=0.5", "--lambda L=0.5",
                          "--alpha A=0.5", "(0 to 1, open)", "--confidence C=0", "sarp|garp|warp=sarp"}) {
        EXPECT_NE(sHelp.find(s), std::string::npos) << s << " in\n" << sHelp;
    }
    // Read back, the default texts are the run's defaults.
    RandomStatsOptions defaults = f_fixed(1, 1);
    defaults.sSelections = "1";
    RandomStatsOptions spelled = defaults;
    const RandomStatsParams params;
    spelled.sLastRounds = std::to_string(params.lastRounds);
    spelled.sEDelta = "0.05";
    spelled.sResolution = std::to_string(params.resolution);
    spelled.sRho = spelled.sLambda = spelled.sAlpha = "0.5";
    EXPECT_EQ(f_mask_elapsed(f_run(defaults).sOut), f_mask_elapsed(f_run(spelled).sOut));
}

} // namespace
} // namespace varnexa
