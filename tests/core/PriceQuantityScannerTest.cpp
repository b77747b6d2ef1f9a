// The general form's scanner: every malformed row ends in its message with the rows before it
// kept, headers of both forms, and the same table from pieces on threads.
#include "core/PriceQuantityScanner.h"
#include "Printers.h"
#include "core/MatrixScanner.h"
#include "core/UserTable.h"

#include <gtest/gtest.h>

#include <string>

namespace varnexa {
namespace {

// Two good rows before the bad one, so that keeping them is seen.
const std::string kHead = "id,p1,p2,x1,x2\nA,1,2,3,4\nB,2,1,0,5\n";

struct BadRow
{
    const char* sRow;
    size_t iGoods; // 0: under kHead's header; else headerless rows under --goods
    const char* sMessage;
    int iColumn;
};

void PrintTo(const BadRow& c, std::ostream* os)
{
    *os << testing::f_visible(c.sRow);
}

class GoodsBadRowTest : public ::testing::TestWithParam<BadRow>
{
};

TEST_P(GoodsBadRowTest, EndsInItsMessageWithTheRowsBeforeKept)
{
    const BadRow& bad = GetParam();
    std::string sText = bad.iGoods ? std::string("A 1 2 3 4\nB 2 1 0 5\n") : kHead;
    sText += bad.sRow;
    sText += "\nC,1,1,1,1\n";
    UserTable table;
    const GoodsScanOutcome outcome = f_scan_goods_into(sText, bad.iGoods, table, 1);
    ASSERT_TRUE(outcome.bError);
    EXPECT_EQ(outcome.sMessage, bad.sMessage);
    EXPECT_EQ(outcome.iColumn, bad.iColumn);
    EXPECT_EQ(table.f_user_count(), 2U);
    ASSERT_TRUE(table.f_find_goods("A") && table.f_find_goods("B"));
    EXPECT_EQ(table.f_find_goods("B")->vQuantities, (std::vector<double>{0, 5}));
    EXPECT_EQ(table.f_find("B")->f_count(), 1U);
    EXPECT_EQ(table.f_find_goods("C"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, GoodsBadRowTest,
                         ::testing::Values(BadRow{"D,0,1,1,1", 0, "Price not positive in line 4, column 2", 2},
                                           BadRow{"D,1,-2,1,1", 0, "Price not positive in line 4, column 3", 3},
                                           BadRow{"D,1,1,-1,1", 0, "Negative quantity in line 4, column 4", 4},
                                           BadRow{"D,1,1,1,-0.5", 0, "Negative quantity in line 4, column 5", 5},
                                           BadRow{"D,1,1,0,0", 0, "Bundle of zero cost in line 4", 0},
                                           BadRow{"D,1e300,1,1e300,0", 0, "Bundle cost out of range in line 4", 0},
                                           BadRow{"D,1,1,1", 0, "Too few fields in line 4: 4 of 5", 0},
                                           BadRow{"D", 0, "Too few fields in line 4: 1 of 5", 0},
                                           BadRow{"D,1,1,1,1,1,1", 0, "Too many fields in line 4: 7 of 5", 6},
                                           BadRow{"D,1,abc,1,1", 0, "Not a number in line 4, column 3", 3},
                                           BadRow{"D,1,1,1,1x", 0, "Not a number in line 4, column 5", 5},
                                           BadRow{"D,1,1E+400,1,1", 0, "Number out of range in line 4, column 3", 3},
                                           BadRow{"1E+400,1,1,1,1", 0, "Number out of range in line 4, column 1", 1},
                                           BadRow{"D 1 1 0 0", 2, "Bundle of zero cost in line 3", 0},
                                           BadRow{"D 1 1 1", 2, "Too few fields in line 3: 4 of 5", 0},
                                           BadRow{"D 1 1 1 1 1", 2, "Too many fields in line 3: 6 of 5", 6}));

struct HeaderCase
{
    const char* sHeader;
    bool bGoods;
    const char* sError; // empty: read
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << testing::f_visible(c.sHeader);
}

class GoodsHeaderTest : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(GoodsHeaderTest, ReadsOrRefusesNamingTheColumns)
{
    const HeaderCase& c = GetParam();
    const GoodsHeader header = f_read_goods_header(c.sHeader);
    EXPECT_EQ(header.bGoods, c.bGoods);
    EXPECT_EQ(header.sError, c.sError);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, GoodsHeaderTest,
    ::testing::Values(
        HeaderCase{"id,p1,p2,x1,x2", true, ""}, HeaderCase{"ID\tX2\tP1\tx1\tP2", true, ""},
        HeaderCase{"\"id\",\"p1\",\"p2\",\"x1\",\"x2\"", true, ""},
        HeaderCase{"id,q1,q2,x1,x2", true,
                   "Header not read: column 2 (q1) is neither a price nor a quantity (p1..pK and x1..xK, or "
                   "price_<good> and quantity_<good>)"},
        HeaderCase{"id,x1,x2", true, "Header not read: column 2 (x1) has no price column (p1)"},
        HeaderCase{"user price_tea price_rice quantity_rice quantity_tea", true, ""},
        HeaderCase{"id,hold,pass,maxhold,maxpass", false, ""}, HeaderCase{"id,h1,p1,m1,m2", false, ""},
        HeaderCase{"1,2,3,4,5", false, ""},
        HeaderCase{"id,p1,p2,x1,y2", true,
                   "Header not read: column 5 (y2) is neither a price nor a quantity (p1..pK and x1..xK, or "
                   "price_<good> and quantity_<good>)"},
        HeaderCase{"id,p1,price_b,x1,quantity_b", true,
                   "Header not read: column 3 (price_b) mixes price_/quantity_ names with p1..pK/x1..xK names"},
        HeaderCase{"id,p1,p1,x1,x2", true, "Header not read: column 3 (p1) names the same price as column 2 (p1)"},
        HeaderCase{"id,p1,p2,x1,x3", true, "Header not read: column 3 (p2) has no quantity column (x2)"},
        HeaderCase{"id,price_a,quantity_a,quantity_b", true,
                   "Header not read: column 4 (quantity_b) has no price column (price_b)"}));

TEST(GoodsScannerTest, NamedColumnsInAnyOrder)
{
    UserTable table;
    const GoodsScanOutcome outcome =
        f_scan_goods_into("id;quantity_b;price_a;quantity_a;price_b\r\n7;4;1;3;2\r\n", 0, table, 1);
    ASSERT_FALSE(outcome.bError) << outcome.sMessage;
    EXPECT_TRUE(outcome.bHeaderSkipped);
    EXPECT_EQ(table.f_goods(), 2U);
    const GoodsChoices* pGoods = table.f_find_goods("7");
    ASSERT_TRUE(pGoods);
    EXPECT_EQ(pGoods->vPrices, (std::vector<double>{1, 2}));
    EXPECT_EQ(pGoods->vQuantities, (std::vector<double>{3, 4}));
    // Two goods: the line form's view is the observation's own budget line.
    std::vector<Selection> vMade;
    EXPECT_EQ(table.f_find("7")->f_as_lines(vMade), (std::vector<Selection>{{3, 4, 11, 5.5}}));
}

TEST(GoodsScannerTest, GoodsGivenSkipsANamedFirstLineAndRefusesAnotherCount)
{
    UserTable table;
    GoodsScanOutcome outcome = f_scan_goods_into("id a b c d e f\n1 1 1 1 1 1 1\n", 3, table, 1);
    ASSERT_FALSE(outcome.bError) << outcome.sMessage;
    EXPECT_TRUE(outcome.bHeaderSkipped);
    EXPECT_EQ(table.f_find_goods("1")->vPrices.size(), 3U);
    table.f_clear();
    outcome = f_scan_goods_into("id,p1,p2,x1,x2\n1,1,1,1,1\n", 3, table, 1);
    EXPECT_TRUE(outcome.bError);
    EXPECT_EQ(outcome.sMessage, "Header not read: it names 2 goods, --goods 3 in line 1");
    outcome = f_scan_goods_into("1 1 1\n", kMaxGoods + 1, table, 1);
    EXPECT_EQ(outcome.sMessage, "Too many goods: 1001 (at most 1000)");
    outcome = f_scan_goods_into("1 1 1\n", 0, table, 1);
    EXPECT_EQ(outcome.sMessage, "No header of prices and quantities in line 1 (id, p1..pK, x1..xK)");
}

TEST(GoodsScannerTest, IdsAsInTheFiveColumnForm)
{
    UserTable table;
    ASSERT_FALSE(f_scan_goods_into("007 1 1\n7.0 1 2\ns-01 1 3\n", 1, table, 1).bError);
    EXPECT_EQ(table.f_user_count(), 2U);
    EXPECT_EQ(table.f_find("7")->f_count(), 2U);
    EXPECT_TRUE(table.f_find("s-01"));
}

TEST(GoodsScannerTest, PiecesOnThreadsGiveTheSerialTableAndError)
{
    std::string sText = "id,p1,p2,p3,x1,x2,x3\n";
    for (int i = 0; i < 3000; ++i) {
        sText += 'u';
        sText += std::to_string(i / 7);
        sText += ',';
        sText += std::to_string(1 + i % 3);
        sText += ",2,3,";
        sText += std::to_string(i % 5);
        sText += ",1,";
        sText += std::to_string(i % 2);
        sText += '\n';
    }
    UserTable serial, pieces;
    const GoodsScanOutcome a = f_scan_goods_into(sText, 0, serial, 1);
    const GoodsScanOutcome b = f_scan_goods_into(sText, 0, pieces, 4, 1000);
    ASSERT_FALSE(a.bError || b.bError);
    EXPECT_EQ(serial.f_users(), pieces.f_users());
    sText += "bad,1,1,1,-1,1,1\n";
    for (int i = 0; i < 500; ++i) {
        sText += "z,1,1,1,1,1,1\n";
    }
    UserTable serialBad, piecesBad;
    const GoodsScanOutcome c = f_scan_goods_into(sText, 0, serialBad, 1);
    const GoodsScanOutcome d = f_scan_goods_into(sText, 0, piecesBad, 4, 1000);
    EXPECT_EQ(c.sMessage, "Negative quantity in line 3002, column 5");
    EXPECT_EQ(d.sMessage, c.sMessage);
    EXPECT_EQ(serialBad.f_users(), piecesBad.f_users());
}

TEST(FiveColumnHeaderTest, ANamedFirstLineIsSkippedAndSaid)
{
    for (const char* sText : {"id,h1,p1,m1,m2\n1 2 3 4 5\n", "id hold pass maxhold maxpass\n1 2 3 4 5\n"}) {
        UserTable table;
        const ScanOutcome outcome = f_scan_matrix_into(sText, table);
        EXPECT_FALSE(outcome.bSyntaxError);
        EXPECT_TRUE(outcome.bHeaderSkipped);
        ASSERT_EQ(table.f_user_count(), 1U);
        EXPECT_EQ(table.f_find("1")->f_lines()->front(), (Selection{2, 3, 4, 5}));
        UserTable streamed;
        MatrixStreamScanner scanner([&](const std::string& id, const Selection& sel) { streamed.f_append(id, sel); });
        scanner.f_feed(sText);
        EXPECT_TRUE(scanner.f_finish().bHeaderSkipped);
        EXPECT_EQ(streamed.f_users(), table.f_users());
    }
    UserTable table;
    const ScanOutcome outcome = f_scan_matrix_into("1 2 3 4 5\nA1 2 3\n", table);
    EXPECT_FALSE(outcome.bHeaderSkipped);
    EXPECT_EQ(outcome.iLine, 2);
    const ScanOutcome after = f_scan_matrix_into("id,a,b,c,d\n1 2 3 4 5\n1 2 3\n", table);
    EXPECT_TRUE(after.bSyntaxError);
    EXPECT_EQ(after.iLine, 3);
}

} // namespace
} // namespace varnexa
