// The per-choice table of analyze: its rows on a small fixture, its agreement with the tidy
// table, its format by name, and what refuses it.
#include "CliRun.h"
#include "RandomUsers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

using testing::CliRun;
using testing::f_run;
using testing::f_table;

// The three users of examples/three-users.txt: a tie cycle, a consistent user, and a user whose
// two choices 5 and 6 form the cycle behind E.
constexpr const char* kThreeUsers = "1 40 60 100 100\n1 20 30 50 50\n1 75 25 100 100\n1 30 90 60 180\n"
                                    "1 45 30 90 60\n1 10 70 20 140\n2 50 50 100 100\n2 40 20 80 40\n"
                                    "2 20 40 40 80\n2 60 30 120 60\n2 30 60 60 120\n2 25 25 50 50\n"
                                    "3 80 20 100 100\n3 30 60 60 120\n3 10 35 40 50\n3 70 5 80 40\n"
                                    "3 45 20 50 200\n3 20 80 100 100\n";

struct TempDir
{
    fs::path path = fs::temp_directory_path() / ("varnexa-per-choice-" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    std::string f_file(const std::string& sName) const { return (path / sName).string(); }
};

std::string f_read(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same table whichever the main output: the results file or the tidy table, one file or by file.
TEST(PerChoiceCli, RowsOfASmallFixture)
{
    const TempDir dir;
    const std::string sWant = "user_id,choice,dropped,varian_e,on_e_cycle\n"
                              "1,1,0,1,0\n1,2,0,1,0\n1,3,1,1,0\n1,4,0,1,0\n1,5,0,1,0\n1,6,0,1,0\n"
                              "2,1,0,1,0\n2,2,0,1,0\n2,3,0,1,0\n2,4,0,1,0\n2,5,0,1,0\n2,6,0,1,0\n"
                              "3,1,0,1,0\n3,2,0,1,0\n3,3,0,1,0\n3,4,0,1,0\n3,5,1,0.8,1\n3,6,1,1,1\n";
    for (const char* sFormat : {"results", "tidy"}) {
        SCOPED_TRACE(sFormat);
        const std::string sTable = dir.f_file(std::string(sFormat) + ".csv");
        const CliRun run = f_run(
            {"analyze", "--relation", "expenditure", "--format", sFormat, "--per-choice", sTable, "-"}, kThreeUsers);
        ASSERT_EQ(run.iCode, 0) << run.sErr;
        EXPECT_EQ(f_read(sTable), sWant);
    }
    // By file, each row starts with its file, as the tidy table's rows do.
    const std::string sData = dir.f_file("three.txt");
    std::ofstream(sData) << kThreeUsers;
    const std::string sTable = dir.f_file("by-file.csv");
    const CliRun run = f_run({"analyze", "--relation", "expenditure", "--by-file", "--per-choice", sTable, sData});
    ASSERT_EQ(run.iCode, 0) << run.sErr;
    const std::string sByFile = f_read(sTable);
    EXPECT_EQ(sByFile.substr(0, sByFile.find('\n', sByFile.find('\n') + 1) + 1),
              "source,user_id,choice,dropped,varian_e,on_e_cycle\n" + sData + ",1,1,0,1,0\n");
}

// Each user's rows say what its tidy row says: as many rows as choices, exact V's count of
// dropped choices, Varian's index the mean of 1 - varian_e (degree 1), at most the CCEI's uniform
// adjustment, a varian_e below 1 exactly where the index is above 0, and E's cycle's choices; a
// search out of its nodes leaves its cells empty.
TEST(PerChoiceCli, AgreesWithTheTidyTable)
{
    const TempDir dir;
    const std::string sData = dir.f_file("random.txt");
    {
        std::mt19937_64 rng(29);
        std::ofstream out(sData);
        out << std::setprecision(17);
        for (int iUser = 1; iUser <= 40; ++iUser) {
            const size_t n = 3 + static_cast<size_t>(iUser % 10);
            const auto kind = iUser % 3 == 0 ? testing::UserKind::Grid : testing::UserKind::OnLine;
            for (const Selection& sel : testing::f_random_user(rng, n, kind)) {
                out << iUser << ' ' << sel.hold << ' ' << sel.pass << ' ' << sel.maxHold << ' ' << sel.maxPass << '\n';
            }
        }
        out << "tangled";
        std::mt19937_64 big(250);
        bool bFirst = true;
        for (const Selection& sel : testing::f_random_user(big, 30, testing::UserKind::OnLine)) {
            out << (bFirst ? " " : "tangled ") << sel.hold << ' ' << sel.pass << ' ' << sel.maxHold << ' '
                << sel.maxPass << '\n';
            bFirst = false;
        }
    }
    for (const char* sNodes : {"2000000", "1"}) {
        SCOPED_TRACE(sNodes);
        const std::string sTable = dir.f_file("per-choice.csv");
        const CliRun run = f_run({"analyze", "--relation", "expenditure", "--mode", "garp", "--format", "tidy",
                                  "--measures", "ccei", "--search-nodes", sNodes, "--per-choice", sTable, sData});
        ASSERT_EQ(run.iCode, 0) << run.sErr;
        const auto vTidy = f_table(run.sOut);
        const auto vChoices = f_table(f_read(sTable));
        ASSERT_EQ(vTidy.size(), 41U);
        size_t iRow = 0;
        size_t iUnproven = 0;
        for (const auto& user : vTidy) {
            SCOPED_TRACE(user.at("user_id"));
            const size_t n = std::stoul(user.at("data_size"));
            size_t iDropped = 0;
            double dAdjust = 0.0;
            double dLeast = 1.0;
            std::set<std::string> setCycle;
            bool bEmptyDropped = false, bEmptyVarian = false;
            for (size_t t = 1; t <= n; ++t, ++iRow) {
                ASSERT_LT(iRow, vChoices.size());
                const auto& row = vChoices[iRow];
                ASSERT_EQ(row.at("user_id"), user.at("user_id"));
                ASSERT_EQ(row.at("choice"), std::to_string(t));
                bEmptyDropped = bEmptyDropped || row.at("dropped").empty();
                bEmptyVarian = bEmptyVarian || row.at("varian_e").empty();
                iDropped += row.at("dropped") == "1";
                if (!row.at("varian_e").empty()) {
                    const double e = std::stod(row.at("varian_e"));
                    dAdjust += 1.0 - e;
                    dLeast = std::min(dLeast, e);
                }
                if (row.at("on_e_cycle") == "1") {
                    setCycle.insert(std::to_string(t));
                }
            }
            // Never a bound as a value: the cells are empty exactly where the tidy value is.
            EXPECT_EQ(bEmptyDropped, user.at("v").empty());
            EXPECT_EQ(bEmptyVarian, user.at("varian").empty());
            iUnproven += bEmptyDropped || bEmptyVarian;
            if (!user.at("v").empty()) {
                EXPECT_EQ(std::to_string(iDropped), user.at("v"));
            }
            if (!user.at("varian").empty()) {
                const double dVarian = std::stod(user.at("varian"));
                EXPECT_NEAR(dAdjust / static_cast<double>(n), dVarian, 1e-12);
                EXPECT_LE(dVarian, 1.0 - std::stod(user.at("ccei")) + 1e-12);
                EXPECT_EQ(dLeast<1.0, dVarian> 0.0);
            }
            std::set<std::string> setWant;
            std::istringstream cycle(user.at("e_cycle"));
            for (std::string s; std::getline(cycle, s, '>');) {
                setWant.insert(s);
            }
            EXPECT_EQ(setCycle, setWant);
        }
        EXPECT_EQ(iRow, vChoices.size());
        EXPECT_EQ(iUnproven > 0, std::string(sNodes) == "1");
    }
}

// A name ending in .dta or .xlsx writes a Stata file or a workbook, as the tidy table's output does.
TEST(PerChoiceCli, FormatByName)
{
    const TempDir dir;
    struct Case
    {
        const char* sName;
        std::string sStart;
    };
    for (const Case& c : {Case{"t.dta", "<stata_dta>"}, Case{"t.XLSX", "PK"}, Case{"t.tsv", "user_id,choice,"}}) {
        SCOPED_TRACE(c.sName);
        const CliRun run =
            f_run({"analyze", "--relation", "expenditure", "--per-choice", dir.f_file(c.sName), "-"}, kThreeUsers);
        ASSERT_EQ(run.iCode, 0) << run.sErr;
        EXPECT_EQ(f_read(dir.f_file(c.sName)).substr(0, c.sStart.size()), c.sStart);
    }
}

TEST(PerChoiceCli, Refusals)
{
    const TempDir dir;
    const std::string sData = dir.f_file("three.txt");
    std::ofstream(sData) << kThreeUsers;
    const std::string sTable = dir.f_file("t.csv");
    struct Case
    {
        std::vector<std::string> vArgs;
        std::string sMessage;
    };
    const std::vector<Case> vCases = {
        {{"--per-choice", sTable},
         "--per-choice: varian_e is Varian's index, defined on the expenditure relation: add --relation expenditure"},
        {{"--relation", "expenditure", "--format", "tidy", "--mode", "all", "--per-choice", sTable},
         "--per-choice: one axiom at a time"},
        {{"--relation", "expenditure", "--format", "tidy", "--symmetric", "--measures", "varian", "--per-choice",
          sTable},
         "--per-choice: exact V's set and the cycle behind E have no symmetric version"},
        {{"--relation", "expenditure", "--per-choice", "-"}, "--per-choice: needs a file name"},
        {{"--relation", "expenditure", "-o", sTable, "--per-choice", sTable},
         "--per-choice: " + sTable + " is the --output"},
        {{"--relation", "expenditure", "--per-choice", sData}, "--per-choice: " + sData + " is the input file"},
    };
    for (const Case& c : vCases) {
        std::vector<std::string> vArgs = {"analyze"};
        vArgs.insert(vArgs.end(), c.vArgs.begin(), c.vArgs.end());
        vArgs.push_back(sData);
        SCOPED_TRACE(c.sMessage);
        const CliRun run = f_run(vArgs);
        EXPECT_EQ(run.iCode, 2);
        EXPECT_NE(run.sErr.find(c.sMessage), std::string::npos) << run.sErr;
        EXPECT_FALSE(fs::exists(sTable));
    }
}

} // namespace
} // namespace varnexa
