// compare --replace undominated against the published robustness table of the budget data: moral
// against risk for the subjects who kept more than 95% on average in the dictator game.
#include "CliRun.h"
#include "Printers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

std::string f_data(const char* sFile)
{
    return std::string(VARNEXA_DATA_DIR) + "/" + sFile + ".txt";
}

// The replication's "selfish95": the mean over a subject's dictator choices of hold / (hold + pass)
// above 0.95; a choice of nothing makes the mean undefined, and the subject no member.
std::set<std::string> f_selfish95()
{
    std::map<std::string, std::pair<double, int>> mapShare;
    std::set<std::string> setUndefined;
    std::istringstream in(testing::f_read_file(f_data("dictator")));
    for (std::string sLine; std::getline(in, sLine);) {
        std::istringstream fields(sLine);
        std::string sId;
        double hold = 0.0, pass = 0.0;
        fields >> sId >> hold >> pass;
        if (hold + pass == 0.0) {
            setUndefined.insert(sId);
        }
        auto& [dSum, iCount] = mapShare[sId];
        dSum += hold + pass > 0.0 ? hold / (hold + pass) : 0.0;
        ++iCount;
    }
    std::set<std::string> setIds;
    for (const auto& [sId, share] : mapShare) {
        if (!setUndefined.contains(sId) && share.first / share.second > 0.95) {
            setIds.insert(sId);
        }
    }
    return setIds;
}

// The rows of the treatment file whose subject is in setIds, into a file of its own.
std::string f_subset(const char* sFile, const std::set<std::string>& setIds, const fs::path& dir)
{
    const std::string sOut = (dir / (std::string(sFile) + ".txt")).string();
    std::ofstream out(sOut);
    std::istringstream in(testing::f_read_file(f_data(sFile)));
    for (std::string sLine; std::getline(in, sLine);) {
        if (setIds.contains(sLine.substr(0, sLine.find('\t')))) {
            out << sLine << "\n";
        }
    }
    return sOut;
}

// The published shares of subjects with p < 5% at mu = .05, .10, .15, .20 come from one Monte-Carlo
// run, as ours do: over seeds the share moves by a standard error of about 0.014 at 2,000 draws, so
// the two differ by a standard error of about 0.02, and 0.05 is two and a half of them. A draw on
// the whole line instead gives .76 and .90 at mu = .10 and .15, far outside.
TEST(CompareReplace, UndominatedDrawsGiveThePublishedRobustnessTable)
{
    const std::set<std::string> setIds = f_selfish95();
    ASSERT_EQ(setIds.size(), 103U);
    const fs::path dir = fs::temp_directory_path() / ("varnexa-replace-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string sMoral = f_subset("moral", setIds, dir), sRisk = f_subset("risk", setIds, dir);
    const std::vector<std::pair<const char*, double>> vPublished = {
        {"0.05", 0.233}, {"0.1", 0.592}, {"0.15", 0.786}, {"0.2", 0.845}};
    for (const auto& [sMu, dPublished] : vPublished) {
        SCOPED_TRACE(sMu);
        const testing::CliRun run = testing::f_run(
            {"compare", "--draws", "2000", "--seed", "1", "--mu", sMu, "--replace", "undominated", sMoral, sRisk});
        ASSERT_EQ(run.iCode, 0) << run.sErr;
        std::istringstream in(run.sOut);
        std::string sLine;
        std::getline(in, sLine); // user_id,t1,t2,p_min,p_max,p
        int iSubjects = 0, iBelow = 0;
        while (std::getline(in, sLine)) {
            ++iSubjects;
            iBelow += std::stod(sLine.substr(sLine.rfind(',') + 1)) < 0.05 ? 1 : 0;
        }
        EXPECT_EQ(iSubjects, 103);
        EXPECT_NEAR(static_cast<double>(iBelow) / iSubjects, dPublished, 0.05);
    }
    fs::remove_all(dir);
}

TEST(CompareReplace, LineIsTodaysDraw)
{
    const std::string sA = f_data("moral"), sB = f_data("risk");
    const std::vector<std::string> vArgs = {"compare", "--draws", "50", "--mu", "0.2", sA, sB};
    std::vector<std::string> vLine = vArgs;
    vLine.insert(vLine.begin() + 1, {"--replace", "line"});
    EXPECT_EQ(testing::f_run(vLine).sOut, testing::f_run(vArgs).sOut);
    const testing::CliRun power = testing::f_run({"power", "--replace", "undominated", sA});
    EXPECT_EQ(power.iCode, 2);
    EXPECT_NE(power.sErr.find("--replace: only with --kind mix"), std::string::npos) << power.sErr;
}

} // namespace
} // namespace varnexa
