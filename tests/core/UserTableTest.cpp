#include "core/MatrixScanner.h"
#include "core/UserTable.h"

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
    EXPECT_EQ(*pTwo, (std::vector<Selection>{{1, 1, 1, 1}, {3, 3, 3, 3}}));
    EXPECT_EQ(table.f_find("99"), nullptr);
    EXPECT_EQ(table.f_user_count(), 6U) << "looking up a missing user adds nothing";
    table.f_clear();
    EXPECT_EQ(table.f_user_count(), 0U);
}

} // namespace
} // namespace varnexa
