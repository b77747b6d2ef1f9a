// The screen's view of a details account: small accounts as they are, long lines wrapped at a
// blank, long lists cut with what they leave out said, and a summary of the whole.
#include "analyzer/DetailsView.h"

#include <gtest/gtest.h>

#include <string>

namespace varnexa {
namespace {

// A component of n pairs "(k,k+1) " on one line, as f_details_text writes it.
std::string f_component(int iNumber, int n)
{
    std::string s = "Strongly  connected component " + std::to_string(iNumber) + ":\r\n";
    for (int k = 1; k <= n; ++k) {
        s += '(';
        s += std::to_string(k);
        s += ',';
        s += std::to_string(k + 1);
        s += ") ";
    }
    s += "\r\n";
    return s;
}

std::string f_ev_table(int n)
{
    std::string s = "Selection \tE+V Index\r\n";
    for (int k = 1; k <= n; ++k) {
        s += std::to_string(k) + "       \t0.5\r\n";
    }
    return s;
}

TEST(DetailsView, SmallAccountsStayAsTheyAre)
{
    const std::string vTexts[] = {
        "",
        "Selection \tE+V Index\r\n1       \t1\r\nExact V: 0\r\n",
        "Violation 1,2: (1,2) (2,1)\r\n",
        f_component(1, 3) + f_ev_table(3) + "CCEI: 0.9\r\n",
    };
    for (const std::string& s : vTexts) {
        SCOPED_TRACE(s);
        const DetailsView view = f_details_view(s);
        EXPECT_FALSE(view.bShortened);
        EXPECT_EQ(view.sText, s);
    }
}

TEST(DetailsView, LongLinesWrapAtABlankWithinTheWidth)
{
    DetailsViewLimits limits;
    limits.iWidth = 32;
    const DetailsView view = f_details_view(f_component(1, 6), limits);
    EXPECT_FALSE(view.bShortened);
    // Six pairs of five characters and a blank each: five to a line of at most 32, the line's
    // last blank kept as the account writes it.
    EXPECT_EQ(view.sText, "Strongly  connected component 1:\r\n(1,2) (2,3) (3,4) (4,5) (5,6)\r\n(6,7) \r\n");
    // A piece without a blank is cut at the width; a last line without a line end keeps it so.
    limits.iWidth = 20;
    EXPECT_EQ(f_details_view(std::string(45, 'x'), limits).sText,
              std::string(20, 'x') + "\r\n" + std::string(20, 'x') + "\r\n" + std::string(5, 'x'));
}

TEST(DetailsView, LongListsAreCutAndSaySo)
{
    struct Case
    {
        const char* sName;
        std::string sFull;
        std::string sSummary;
        std::string sCut; // the last line of the cut list
    };
    std::string sWarp;
    for (int k = 0; k < 7; ++k) {
        sWarp += "Violation " + std::to_string(2 * k + 1) + "," + std::to_string(2 * k + 2) + ": (1,2) (2,1)\r\n";
    }
    const Case vCases[] = {
        {"mutual pairs", sWarp, "(201 bytes).\r\nIt holds 7 mutual pairs.",
         "... 4 more mutual pairs left out (Save Full Details... writes them)"},
        {"components", f_component(1, 1) + f_component(2, 1) + f_component(3, 1) + f_component(4, 1) + f_ev_table(2),
         "4 components with 4 pairs and the E+V indices of 2 choices",
         "... 1 more components left out (Save Full Details... writes them)"},
        {"E+V rows", f_ev_table(5) + "Exact V: 2\r\n", "0 components with 0 pairs and the E+V indices of 5 choices",
         "... 2 more choices' E+V indices left out (Save Full Details... writes them)"},
        {"pairs of one component", f_component(1, 1000) + f_ev_table(1),
         "1 components with 1,000 pairs and the E+V indices of 1 choices",
         "... 974 more pairs of this component left out (Save Full Details... writes them)"},
    };
    DetailsViewLimits limits;
    limits.iWidth = 40;
    limits.iEntriesPerList = 3;
    limits.iLinesPerEntry = 6;
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sName);
        const DetailsView view = f_details_view(c.sFull, limits);
        EXPECT_TRUE(view.bShortened);
        EXPECT_TRUE(view.sText.starts_with("Shortened for the screen: Save Full Details... writes the whole account ("))
            << view.sText;
        EXPECT_NE(view.sText.find(c.sSummary), std::string::npos) << view.sText;
        std::string sLine = "\r\n";
        sLine += c.sCut;
        sLine += "\r\n";
        EXPECT_NE(view.sText.find(sLine), std::string::npos) << view.sText;
        EXPECT_LT(view.sText.size(), 1200U);
    }
    // What follows a cut list is kept.
    EXPECT_NE(f_details_view(f_ev_table(5) + "Exact V: 2\r\n", limits).sText.find("\r\nExact V: 2\r\n"),
              std::string::npos);
}

// A tangled user's one line of millions of pairs becomes a view of a few kilobytes.
TEST(DetailsView, AHugeAccountGivesASmallView)
{
    const std::string sFull = f_component(1, 2000000) + f_ev_table(6000);
    const DetailsView view = f_details_view(sFull);
    EXPECT_TRUE(view.bShortened);
    EXPECT_LT(view.sText.size(), 64U * 1024);
    size_t iLongest = 0;
    for (size_t iStart = 0; iStart < view.sText.size();) {
        const size_t iEnd = view.sText.find("\r\n", iStart);
        iLongest = std::max(iLongest, iEnd - iStart);
        iStart = iEnd + 2;
    }
    EXPECT_LE(iLongest, 100U);
}

} // namespace
} // namespace varnexa
