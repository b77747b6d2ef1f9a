#include "core/UserTable.h"
#include "core/MatrixScanner.h"

#include <gtest/gtest.h>

namespace varnexa {
namespace {

std::vector<std::string> f_keys(const UserTable& table)
{
    std::vector<std::string> v;
    for (const auto& [id, sel] : table.f_users()) {
        v.push_back(id);
    }
    return v;
}

TEST(UserTable, WalksKeysBytewiseAndKeepsLoadOrder)
{
    UserTable table;
    EXPECT_EQ(table.f_user_count(), 0U);
    EXPECT_TRUE(f_keys(table).empty());
    f_scan_matrix("2 1 1 1 1\n10 2 2 2 2\n2 3 3 3 3\n20 0 0 0 0\n3 0 0 0 0\n1.5 0 0 0 0\n",
                  [&](const std::string& id, const Selection& sel) { table.f_append(id, sel); });
    table.f_append("\xC3\xA9", {});
    EXPECT_EQ(f_keys(table), (std::vector<std::string>{"1.5", "10", "2", "20", "3", "\xC3\xA9"}));
    const auto* pTwo = table.f_find("2");
    ASSERT_NE(pTwo, nullptr);
    EXPECT_EQ(*pTwo->f_lines(), (std::vector<Selection>{{1, 1, 1, 1}, {3, 3, 3, 3}}));
    EXPECT_EQ(table.f_find("99"), nullptr);
    EXPECT_EQ(table.f_user_count(), 6U) << "looking up a missing user adds nothing";
    table.f_clear();
    EXPECT_EQ(table.f_user_count(), 0U);
}

// Each user's record holds its table's form only: a general record keeps no made-up lines.
TEST(UserTable, KeepsEachUserInItsTablesForm)
{
    const double vPrices[] = {1, 2, 2, 1};
    const double vQuantities[] = {3, 4, 1, 5};
    UserTable goods;
    goods.f_append_goods("7", vPrices, vQuantities, 2);
    goods.f_append_goods("7", vPrices + 2, vQuantities + 2, 2);
    UserTable lines;
    lines.f_append("7", {3, 4, 11, 5.5});
    for (const UserTable* pTable : {&goods, &lines}) {
        const UserRecord* pRecord = pTable->f_find("7");
        ASSERT_NE(pRecord, nullptr);
        EXPECT_EQ(pRecord->f_lines() == nullptr, pTable == &goods);
        EXPECT_EQ(pRecord->f_goods() == nullptr, pTable == &lines);
        EXPECT_EQ(pTable->f_find_goods("7"), pRecord->f_goods());
        EXPECT_EQ(pRecord->f_count(), pTable == &goods ? 2U : 1U);
        // Copied users keep the form and append to what is there.
        UserTable copy;
        copy.f_copy_user(*pTable, "7");
        copy.f_copy_user(*pTable, "7");
        EXPECT_EQ(copy.f_goods(), pTable->f_goods());
        EXPECT_EQ(copy.f_find("7")->f_count(), 2 * pRecord->f_count());
    }
    EXPECT_EQ(goods.f_find_goods("7")->vQuantities, (std::vector<double>{3, 4, 1, 5}));
    // Two goods as lines: each observation's own budget line.
    std::vector<Selection> vMade;
    EXPECT_EQ(goods.f_find("7")->f_as_lines(vMade), (std::vector<Selection>{{3, 4, 11, 5.5}, {1, 5, 3.5, 7}}));
    EXPECT_EQ(&lines.f_find("7")->f_as_lines(vMade), lines.f_find("7")->f_lines()) << "the line form's own, no copy";
}

// A user pooled from both forms holds lines, in load order, whichever form comes first.
TEST(UserTable, PoolsAUserOfBothFormsAsLines)
{
    const double vPrices[] = {2, 1};
    const double vQuantities[] = {1, 5};
    const std::vector<Selection> vGoodsLine{{1, 5, 3.5, 7}};
    const Selection line{3, 4, 11, 5.5};
    UserTable goods;
    goods.f_append_goods("7", vPrices, vQuantities, 2);
    UserTable lines;
    lines.f_append("7", line);
    const struct
    {
        const UserTable* pFirst;
        const UserTable* pSecond;
        std::vector<Selection> vExpected;
    } kCases[] = {{&lines, &goods, {line, vGoodsLine[0]}}, {&goods, &lines, {vGoodsLine[0], line}}};
    for (const auto& c : kCases) {
        UserTable pooled;
        pooled.f_copy_user(*c.pFirst, "7");
        pooled.f_copy_user(*c.pSecond, "7");
        ASSERT_NE(pooled.f_find("7")->f_lines(), nullptr);
        EXPECT_EQ(*pooled.f_find("7")->f_lines(), c.vExpected);
    }
}

} // namespace
} // namespace varnexa
