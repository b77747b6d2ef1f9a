// The loading floor's outcome: what each input gives, as structure (the kind, the line and the
// column of a message) rather than as a front end's words.
#include "load/ChoiceColumns.h"
#include "load/InputLoading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace varnexa {
namespace {

struct LoadCase
{
    const char* name;
    std::string sName; // the input, "-" for sIn
    std::string sIn;
    bool bOk;
    LoadMessage::Kind kind; // of the last message
    std::string sText;
    int iLine;
    int iColumn;
    size_t iUsers;
};

class LoadOutcomeTest : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(LoadOutcomeTest, SaysWhatAndWhere)
{
    const LoadCase& c = GetParam();
    std::istringstream in(c.sIn);
    UserTable table;
    const LoadOutcome load = f_load_file(c.sName, in, table, 1);
    EXPECT_EQ(load.f_ok(), c.bOk);
    ASSERT_FALSE(load.vMessages.empty());
    const LoadMessage& last = load.vMessages.back();
    EXPECT_EQ(last.kind, c.kind);
    EXPECT_EQ(last.sText, c.sText);
    EXPECT_EQ(last.iLine, c.iLine);
    EXPECT_EQ(last.iColumn, c.iColumn);
    EXPECT_EQ(load.f_error() != nullptr, !c.bOk);
    EXPECT_EQ(table.f_user_count(), c.iUsers);
}

using Kind = LoadMessage::Kind;

INSTANTIATE_TEST_SUITE_P(
    Inputs, LoadOutcomeTest,
    ::testing::Values(
        LoadCase{"SyntaxError", "-", "1 2 3 4 5\n1 2\n", false, Kind::Error, "-:2: Syntax error in line 2", 2, 0, 1},
        LoadCase{"NegativeValue", "-", "1 2 3 4 5\n2 1 1 -1 1\n", false, Kind::Error,
                 "-:2: Negative value in line 2, column 4", 2, 4, 1},
        LoadCase{"HeaderNote", "-", "id hold pass max_hold max_pass\n1 2 3 4 5\n", true, Kind::Note,
                 "-: line 1 skipped as a header", 0, 0, 1},
        LoadCase{"GoodsPrice", "-", "id,p1,p2,x1,x2\n1,1,1,1,1\n2,0,1,1,1\n", false, Kind::Error,
                 "-:3: Price not positive in line 3, column 2", 3, 2, 1},
        LoadCase{"QuotedGoodsHeader", "-", "\"id\",\"p1\",\"p2\",\"x1\"\n1,1,1,1\n", false, Kind::Error,
                 "-:1: Header not read: column 3 (\"p2\") has no quantity column (x2) in line 1", 1, 0, 0},
        LoadCase{"Folder", "/", "", false, Kind::Error, "cannot read /: Is a directory", 0, 0, 0},
        LoadCase{"Missing", "/no/such/file.txt", "", false, Kind::Error,
                 "cannot read /no/such/file.txt: No such file or directory", 0, 0, 0}),
    [](const ::testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

// The columns of a file, as the packages' frames take them, hold what the table f_load_file fills
// holds: the users in key order, each user's rows in input order, and the same outcome.
TEST(LoadColumns, HoldTheTablesUsersInKeyOrder)
{
    std::string sLarge; // several pieces, ids out of key order, a user's rows parted
    for (int k = 0; k < 120000; ++k) {
        sLarge += std::to_string(k / 7 % 3000) + "\t" + std::to_string(k % 97) + ".5\t1\t100\t76.3\n";
    }
    const struct
    {
        const char* name;
        std::string sText;
    } kCases[] = {{"InKeyOrder", "a 1 2 3 4\nb 5 6 7 8\nb 1 1 2 2\n"},
                  {"OutOfOrderAndParted", "10 1 2 3 4\n9 5 6 7 8\n10 1 1 2 2\n2 3 3 4 4\n9 0 0 1 1\n"},
                  {"Header", "id hold pass max_hold max_pass\n3 1 2 3 4\n1 1 2 3 4\n"},
                  {"ErrorKeepsTheRowsBefore", "3 1 2 3 4\n1 1 2 3 4\n2 1 2\n"},
                  {"Empty", ""},
                  {"Large", sLarge}};
    const std::string sPath = ::testing::TempDir() + "/varnexa-columns-" + std::to_string(::getpid()) + ".txt";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::ofstream(sPath, std::ios::binary) << c.sText;
        UserTable want;
        std::istringstream none;
        const LoadOutcome wantLoad = f_load_file(sPath, none, want, 3);
        ChoiceColumns columns;
        UserTable table;
        const LoadOutcome load = f_load_columns(sPath, columns, table, 3);
        EXPECT_EQ(load.f_ok(), wantLoad.f_ok());
        ASSERT_EQ(load.vMessages.size(), wantLoad.vMessages.size());
        for (size_t i = 0; i < load.vMessages.size(); ++i) {
            EXPECT_EQ(load.vMessages[i].sText, wantLoad.vMessages[i].sText);
        }
        EXPECT_EQ(table.f_user_count(), 0U);
        std::vector<std::string> vUsers;
        std::vector<size_t> vCounts;
        std::vector<Selection> vRows;
        for (const auto& [userId, record] : want.f_users()) {
            const std::vector<Selection>& vSel = *record.f_lines();
            vUsers.push_back(userId);
            vCounts.push_back(vSel.size());
            vRows.insert(vRows.end(), vSel.begin(), vSel.end());
        }
        EXPECT_EQ(columns.vUsers, vUsers);
        EXPECT_EQ(columns.vCounts, vCounts);
        ASSERT_EQ(columns.f_rows(), vRows.size());
        std::vector<double> vHold(vRows.size()), vPass(vRows.size()), vMaxHold(vRows.size()), vMaxPass(vRows.size());
        columns.f_copy_in_key_order(columns.vHold, vHold.data());
        columns.f_copy_in_key_order(columns.vPass, vPass.data());
        columns.f_copy_in_key_order(columns.vMaxHold, vMaxHold.data());
        columns.f_copy_in_key_order(columns.vMaxPass, vMaxPass.data());
        for (size_t i = 0; i < vRows.size(); ++i) {
            ASSERT_EQ((Selection{vHold[i], vPass[i], vMaxHold[i], vMaxPass[i]}), vRows[i]) << "row " << i;
        }
    }
    // Prices and quantities fill the table, as they have no five columns.
    std::ofstream(sPath, std::ios::binary) << "id,p1,p2,x1,x2\n1,1,2,3,4\n";
    ChoiceColumns columns;
    UserTable table;
    EXPECT_TRUE(f_load_columns(sPath, columns, table, 1).f_ok());
    EXPECT_EQ(table.f_goods(), 2U);
    EXPECT_EQ(columns.f_rows(), 0U);
    std::filesystem::remove(sPath);
}

// Pooling takes the first file's goods in order by name; files of other goods are refused.
TEST(Pooling, GoodsByNameAndRefusalOfOtherGoods)
{
    auto f_loaded = [](const std::string& sName, const std::string& sText) {
        LoadedFile file{sName, {}};
        std::istringstream in(sText);
        EXPECT_TRUE(f_load_file("-", in, file.table, 1).f_ok());
        return file;
    };
    const std::vector<LoadedFile> vSame = {
        f_loaded("a", "id,price_bread,price_milk,quantity_bread,quantity_milk\n1,1,2,3,4\n"),
        f_loaded("b", "id,price_milk,price_bread,quantity_milk,quantity_bread\n1,2,1,4,3\n")};
    std::string sRefusal;
    const UserTable pooled = f_pooled(vSame, sRefusal);
    EXPECT_EQ(sRefusal, "");
    EXPECT_EQ(pooled.f_good_names(), (std::vector<std::string>{"bread", "milk"}));
    const GoodsChoices* pGoods = pooled.f_find_goods("1");
    ASSERT_NE(pGoods, nullptr);
    EXPECT_EQ(pGoods->vPrices, (std::vector<double>{1, 2, 1, 2}));
    EXPECT_EQ(pGoods->vQuantities, (std::vector<double>{3, 4, 3, 4}));
    const std::vector<LoadedFile> vOther = {vSame[0], f_loaded("c", "id,p1,p2,x1,x2\n1,1,2,3,4\n")};
    EXPECT_TRUE(f_pooled(vOther, sRefusal).f_users().empty());
    EXPECT_EQ(sRefusal,
              "inputs a (goods bread, milk) and c (goods 1, 2) hold different goods and cannot be pooled "
              "(--by-file keeps them apart)");
}

} // namespace
} // namespace varnexa
