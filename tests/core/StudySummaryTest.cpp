#include "core/StudySummary.h"

#include <gtest/gtest.h>

#include <optional>

namespace varnexa {
namespace {

TextTable f_table(std::string_view sText)
{
    const TextTableOutcome outcome = f_read_text_table(sText);
    EXPECT_EQ(outcome.sError, "");
    return outcome.table;
}

// The summary's cell of a column in row r: a number or nothing.
std::optional<double> f_number_at(const CellTable& table, size_t r, std::string_view sColumn)
{
    for (size_t c = 0; c < table.vColumns.size(); ++c) {
        if (table.vColumns[c] == sColumn) {
            const TableCell& cell = table.vRows.at(r).at(c);
            return cell.bNumber ? std::optional<double>(cell.d) : std::nullopt;
        }
    }
    ADD_FAILURE() << "no column " << sColumn;
    return std::nullopt;
}

TEST(TextTable, ReadsQuotedCellsAndLineEnds)
{
    const TextTable table = f_table("a,b\r\n\"x,\"\"y\"\"\",\"two\nlines\"\n3,\n");
    ASSERT_EQ(table.vRows.size(), 2u);
    EXPECT_EQ(table.vRows[0][0], "x,\"y\"");
    EXPECT_EQ(table.vRows[0][1], "two\nlines");
    EXPECT_EQ(table.vRows[1][1], "");
}

TEST(TextTable, NamesTheFaultyLine)
{
    EXPECT_EQ(f_read_text_table("a,b\n1,2\n3\n").sError, "row 2: 1 cells where the header names 2");
    EXPECT_EQ(f_read_text_table("a,b\n\"1,2\n").sError, "line 2: a quoted cell is not closed");
    EXPECT_EQ(f_read_text_table("").sError, "line 1: no header");
}

// Two sources of three and two subjects under GARP, a bounded v and a money pump missing for the
// consistent subjects.
constexpr std::string_view kTidy =
    "source,user_id,mode,confidence,e,ev,estimated_v,violations,data_size,v,v_lower,ccei,"
    "mpi_min\n"
    "a,1,garp,0,1,1,0,0,5,0,0,1,\n"
    "a,2,garp,0,0.8,0.7,1,4,5,1,1,0.85,0.02\n"
    "a,3,garp,0,0.9,0.9,2,2,5,,1,0.95,0.04\n"
    "b,4,garp,0,1,1,0,0,5,0,0,1,\n"
    "b,5,garp,0,0.5,0.5,1,6,5,2,2,0.6,0.1\n";

TEST(StudySummary, SummarisesEachSourceAndMode)
{
    const SummaryOutcome outcome = f_study_summary(f_table(kTidy), "source");
    ASSERT_EQ(outcome.sError, "");
    const CellTable& t = outcome.table;
    const std::vector<std::string> vExpected{"source",     "mode",        "subjects",
                                             "pass_share", "e_mean",      "e_median",
                                             "ccei_mean",  "ccei_median", "ccei_share_above_0_9",
                                             "v_mean",     "mpi_min_mean"};
    EXPECT_EQ(t.vColumns, vExpected);
    ASSERT_EQ(t.vRows.size(), 2u);
    EXPECT_EQ(t.vRows[0][0].sText, "a");
    EXPECT_EQ(t.vRows[0][1].sText, "garp");
    struct Case
    {
        size_t iRow;
        std::string_view sColumn;
        std::optional<double> value;
    };
    const Case vCases[] = {
        {0, "subjects", 3.0},
        {0, "pass_share", 1.0 / 3.0},
        {0, "e_mean", (1.0 + 0.8 + 0.9) / 3.0},
        {0, "e_median", 0.9},
        {0, "ccei_mean", (1.0 + 0.85 + 0.95) / 3.0},
        {0, "ccei_median", 0.95},
        {0, "ccei_share_above_0_9", 2.0 / 3.0},
        {0, "v_mean", std::nullopt},              // subject 3's v is only bounded
        {0, "mpi_min_mean", (0.02 + 0.04) / 2.0}, // none for a consistent subject
        {1, "subjects", 2.0},
        {1, "pass_share", 0.5},
        {1, "e_median", 0.75}, // the mean of the two middle values
        {1, "ccei_share_above_0_9", 0.5},
        {1, "v_mean", 1.0},
    };
    for (const Case& c : vCases) {
        EXPECT_EQ(f_number_at(t, c.iRow, c.sColumn), c.value) << "row " << c.iRow << " " << c.sColumn;
    }
}

TEST(StudySummary, GroupsByAnyColumnAndKeepsTheRelation)
{
    const TextTable tidy = f_table("user_id,mode,confidence,relation,e,ev,estimated_v,violations,data_size,treatment\n"
                                   "1,sarp,0,expenditure,1,1,0,0,5,x\n"
                                   "1,garp,0,expenditure,1,1,0,0,5,x\n"
                                   "2,sarp,0,expenditure,0.5,0.5,1,2,5,y\n"
                                   "3,sarp,0,expenditure,0.7,0.5,1,2,5,x\n");
    const SummaryOutcome outcome = f_study_summary(tidy, "treatment");
    ASSERT_EQ(outcome.sError, "");
    ASSERT_EQ(outcome.table.vRows.size(), 3u); // x sarp, x garp, y sarp: in order of first appearance
    EXPECT_EQ(outcome.table.vColumns[2], "relation");
    EXPECT_EQ(outcome.table.vRows[0][0].sText, "x");
    EXPECT_EQ(outcome.table.vRows[1][1].sText, "garp");
    EXPECT_EQ(outcome.table.vRows[2][0].sText, "y");
    EXPECT_EQ(f_number_at(outcome.table, 0, "e_mean"), 0.85);
    EXPECT_EQ(f_number_at(outcome.table, 0, "ccei_mean"), std::nullopt); // no ccei column
}

TEST(StudySummary, NamesAMissingColumn)
{
    EXPECT_EQ(f_study_summary(f_table(kTidy), "treatment").sError, "the table has no column treatment");
    EXPECT_EQ(f_study_summary(f_table("source,user_id,e\na,1,1\n"), "source").sError, "the table has no column mode");
}

} // namespace
} // namespace varnexa
