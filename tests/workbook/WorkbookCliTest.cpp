// varnexa-cli over damaged, hostile and partly readable workbooks: the exit status and what it
// says on stderr, for each file made by scripts/make-workbooks.py.
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace varnexa {
namespace {

TEST(WorkbookCli, ExitStatusAndMessageOfEachFile)
{
    const std::string dir = VARNEXA_WORKBOOKS;
    if (!std::filesystem::exists(dir + "/header.xlsx")) {
        GTEST_SKIP() << "the workbook fixtures were not made (ctest runs scripts/make-workbooks.py first)";
    }
    struct Case
    {
        std::string sFile;
        int iExit;
        std::string sErr; // the whole of stderr, with @ for the file's path
    };
    const std::vector<Case> cases = {
        {"header.xlsx", 0, ""},
        {"repeat-rows.ods", 0, ""},
        {"repeat-columns.ods", 0, ""}, // a billion repeated cells, read in a moment
        {"gap.xlsx", 0,
         "varnexa-cli: warning: @: Read 1 rows; reading stopped at the empty cell C2 though the sheet holds more data "
         "below\n"},
        {"header-only.xlsx", 1, "varnexa-cli: warning: No rows were read from @\n"},
        {"nested.xlsx", 1, "varnexa-cli: warning: No rows were read from @\n"},
        {"negative.xlsx", 1, "varnexa-cli: Could not read @\nNegative value in row 2, column 4\n"},
        {"formulas.ods", 1,
         "varnexa-cli: Could not read @\nCell E2 holds a formula with no stored value; open and save the file in a "
         "spreadsheet program first\n"},
        {"truncated.xlsx", 1,
         "varnexa-cli: cannot read @: the file is damaged (a zip archive without its directory)\n"},
        {"bomb.xlsx", 1,
         "varnexa-cli: cannot read @: a part of the workbook (xl/worksheets/sheet1.xml) is packed too densely to be "
         "data\n"},
        {"huge-declared.xlsx", 1,
         "varnexa-cli: cannot read @: a part of the workbook ([Content_Types].xml) unpacks to more than 512 MB\n"},
        {"huge-compressed.xlsx", 1,
         "varnexa-cli: cannot read @: the file is damaged (a part of the workbook lies outside the file)\n"},
        {"not-a-workbook.xls", 1, "varnexa-cli: Could not read @\nthe file is damaged\n"},
        {"bad-reference.ods", 1, "varnexa-cli: Could not read @\nthe file is damaged (stoi)\n"},
        {"cut-cdata.xlsx", 1, "varnexa-cli: Could not read @\nthe file is damaged (a part of it ends early)\n"},
        {"nested-cdata.xlsx", 1,
         "varnexa-cli: Could not read @\nthe file is damaged (malformed_xml_error: malformed CDATA section. "
         "(offset=17))\n"},
        {VARNEXA_DATA_DIR "/../workbooks/orcus-attribute-past-end.ods", 1,
         "varnexa-cli: Could not read @\nthe file is damaged (a part of it holds a NUL byte)\n"},
        {VARNEXA_DATA_DIR "/../workbooks/orcus-name-past-nul.xlsx", 1,
         "varnexa-cli: Could not read @\nthe file is damaged (a part of it holds a NUL byte)\n"},
        {VARNEXA_DATA_DIR "/../workbooks/orcus-reference-in-declaration.xlsx", 1,
         "varnexa-cli: Could not read @\nthe file is damaged (a processing instruction is malformed)\n"},
        {VARNEXA_DATA_DIR "/../workbooks/freexl-iconv-underflow.xls", 1, "varnexa-cli: Could not read @\n"},
        {VARNEXA_DATA_DIR "/../workbooks/freexl-heap-overflow.xls", 1, "varnexa-cli: Could not read @\n"},
        {VARNEXA_DATA_DIR "/../workbooks/freexl-memcpy-overlap.xls", 1, "varnexa-cli: Could not read @\n"},
        {VARNEXA_DATA_DIR "/../workbooks/freexl-segv.xls", 1, "varnexa-cli: Could not read @\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sFile);
        const std::string sPath = c.sFile[0] == '/' ? c.sFile : dir + "/" + c.sFile;
        std::istringstream in;
        std::ostringstream out, err;
        const int iExit = f_run_cli({"varnexa-cli", "analyze", sPath}, {in, out, err, false});
        std::string sWant = c.sErr;
        if (const size_t at = sWant.find('@'); at != std::string::npos) {
            sWant.replace(at, 1, sPath);
        }
        EXPECT_EQ(iExit, c.iExit);
        // FreeXL's reading of the damaged file differs with the build (it reads outside a buffer);
        // the message always names the file.
        if (c.sFile.find("freexl") != std::string::npos) {
            EXPECT_EQ(err.str().rfind(sWant, 0), 0U) << err.str();
        } else {
            EXPECT_EQ(err.str(), sWant);
        }
        EXPECT_EQ(out.str().empty(), iExit != 0) << out.str();
    }
}

TEST(WorkbookCli, AHugeUserOfRepeatedRowsIsRefusedAndTheOthersAnalysed)
{
    const std::string sPath = std::string(VARNEXA_WORKBOOKS) + "/huge-user.ods";
    if (!std::filesystem::exists(sPath)) {
        GTEST_SKIP() << "the workbook fixtures were not made (ctest runs scripts/make-workbooks.py first)";
    }
    std::istringstream in;
    std::ostringstream out, err;
    const int iExit = f_run_cli({"varnexa-cli", "analyze", "--max-memory", "4", sPath}, {in, out, err, false});
    EXPECT_EQ(iExit, 1);
    const std::string sErr = err.str();
    EXPECT_EQ(sErr.rfind("varnexa-cli: user 1: 150000 choices need about ", 0), 0U) << sErr;
    const std::string sEnd = " GB; the limit is 4 GB: raise --max-memory or split the user\n";
    EXPECT_TRUE(sErr.size() > sEnd.size() && sErr.compare(sErr.size() - sEnd.size(), sEnd.size(), sEnd) == 0) << sErr;
    EXPECT_EQ(out.str(), "User ID,E,E+V,Estimated V,Violations,Data size\r\n2,1,1,<=0,0,1\r\n");
}

} // namespace
} // namespace varnexa
