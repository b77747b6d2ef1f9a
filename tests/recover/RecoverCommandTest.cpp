#include "Printers.h"
#include "load/RecoverJson.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace varnexa {
namespace {

using testing::f_user;

// X (10, 60) and Y (60, 10) share the budget 70/70, a mutual pair; C (5, 5) is dominated by the
// test bundle (20, 20).
const char* const kRows = "7 60 10 70 70\n7 10 60 70 70\n7 5 5 10 10\n";

TEST(RecoverJson, WritesBaselineSetsAndTheLastClickExactly)
{
    const std::vector<Selection> vSel = f_user(kRows);
    RecoverRequest req;
    req.sUser = "s\"7";
    req.vSets = {{100, 40}, {0, 10}, {33.3333333, 50}}; // a zero limit adds nothing
    req.vAt = {{50, 50}, {20, 20}, {150, 20}};          // the last lies outside and changes nothing
    EXPECT_EQ(f_recover_json(vSel, req),
              "{\"user\": \"s\\\"7\", \"mode\": \"sarp\", \"confidence\": 0, \"baselineViolations\": 2, "
              "\"test\": [20, 20], "
              "\"regions\": [{\"kind\": \"preferred\", \"points\": [[100, 100], [10, 100], [10, 60], [20, 20], "
              "[60, 10], [100, 10]]}, "
              "{\"kind\": \"worse\", \"points\": [[20, 20], [25, 0], [0, 0], [0, 25]]}, "
              "{\"kind\": \"worse\", \"points\": [[0, 0], [0, 10], [10, 0]]}], "
              "\"sets\": [{\"maxHold\": 100, \"maxPass\": 40, \"vertices\": ["
              "{\"x\": 0, \"y\": 100, \"consistent\": true}, {\"x\": 20, \"y\": 50, \"consistent\": false}, "
              "{\"x\": 20, \"y\": 50, \"consistent\": false}, {\"x\": 40, \"y\": 0}]}, "
              "{\"maxHold\": 33.3333333, \"maxPass\": 50, \"vertices\": ["
              "{\"x\": 0, \"y\": 33.3333333, \"consistent\": true}, {\"x\": 50, \"y\": 0}]}]}");
}

TEST(RecoverJson, WritesNullForNoTestPointAndForValuesThatAreNotFinite)
{
    const std::vector<Selection> vSel = f_user(kRows);
    RecoverRequest req;
    req.sUser = "u";
    req.iMode = AnalyzerMode::Garp;
    req.dConfidence = 0.1;
    req.vAt = {{-1, 20}};
    EXPECT_EQ(f_recover_json(vSel, req),
              "{\"user\": \"u\", \"mode\": \"garp\", \"confidence\": 0.1, "
              "\"baselineViolations\": 0, \"test\": null, \"regions\": [], \"sets\": []}");

    req.vSets = {{std::numeric_limits<double>::infinity(), 50}};
    const std::string s = f_recover_json(vSel, req);
    EXPECT_NE(s.find("\"sets\": [{\"maxHold\": null, \"maxPass\": 50, \"vertices\": [{\"x\": 0, \"y\": null, "
                     "\"consistent\": "),
              std::string::npos)
        << s;
}

TEST(RecoverJson, ReplacesBytesThatAreNotUtf8InTheUserId)
{
    RecoverRequest req;
    req.sUser = "M\xfcller";
    EXPECT_EQ(f_recover_json({}, req),
              "{\"user\": \"M\xef\xbf\xbdller\", \"mode\": \"sarp\", \"confidence\": 0, "
              "\"baselineViolations\": 0, \"test\": null, \"regions\": [], \"sets\": []}");
}

} // namespace
} // namespace varnexa
