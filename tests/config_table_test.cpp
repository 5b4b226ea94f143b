/*
 * Checks that a keyed table of rows is built on the first lookup, rebuilt only once the language
 * name differs from the one it was loaded under, and searched by exact key or by section. A static
 * counter on the row type records the builds that go ahead. The table and the counter are both
 * static and SetUp resets neither, so the expected totals count from the start of the process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "app/config/config_language_setting.h"
#include "engine/io/user_default.h"

namespace {

// A record type of the test's own, so that builds can be counted.
struct CountedRow {
    std::string key;
    int value = 0;
    static int builds;
    // No test calls this directly: a lookup sets it off, and beginLoad() decides whether a build
    // is due. The count rises only past that check, so a refused call leaves it alone.
    static void InitData() {
        using Table = ConfigDataTemplate<CountedRow>;
        if (!Table::beginLoad()) return;
        ++builds;
        const CountedRow rows[] = {
            {"Common:button", 1}, {"Common:x", 2}, {"Common", 3},      {"CommonX:y", 4},
            {"Com:z", 5},         {"Commo", 6},    {"Common:button", 7},  // a repeated key keeps the first row
        };
        Table::addRows(rows);
    }
};
int CountedRow::builds = 0;

using Table = ConfigDataTemplate<CountedRow>;

// A null pointer becomes visible text, so a stray null row fails the comparison instead of
// crashing the test.
std::vector<std::string> keysOf(const std::vector<CountedRow*>& rows) {
    std::vector<std::string> keys;
    for (const CountedRow* row : rows) keys.push_back(row ? row->key : "(null)");
    return keys;
}

class ConfigTableTest : public ::testing::Test {
protected:
    // Starting from language 1 makes a later switch to 13 a real change of name. The store path is
    // set before the language setting is touched.
    void SetUp() override {
        engine::UserDefault::setStorePath(":memory:");
        ConfigLanguageSetting::instance()->setCurLanguage(1);
    }
};

TEST_F(ConfigTableTest, BuildsOnceAndAgainOnlyWhenTheNameChanges) {
    EXPECT_EQ(CountedRow::builds, 0);
    ASSERT_NE(Table::Tem("Common:x"), nullptr);
    EXPECT_EQ(CountedRow::builds, 1);
    EXPECT_EQ(Table::lastLoadLanguage, "Chinese");
    Table::Tem("Common:x");
    Table::Lis("Common");
    EXPECT_EQ(CountedRow::builds, 1);

    ConfigLanguageSetting::instance()->setCurLanguage(13);
    EXPECT_EQ(CountedRow::builds, 1);  // a change takes effect at the next access
    EXPECT_EQ(Table::Tem("Common:x")->value, 2);
    EXPECT_EQ(CountedRow::builds, 2);
    EXPECT_EQ(Table::lastLoadLanguage, "Default");

    // 6 after 13: both are "Default", so the rows stay.
    ConfigLanguageSetting::instance()->setCurLanguage(6);
    Table::Tem("Common:x");
    EXPECT_EQ(CountedRow::builds, 2);

    ConfigLanguageSetting::instance()->setCurLanguage(1);
    Table::Lis("Common");
    EXPECT_EQ(CountedRow::builds, 3);
    // Seven rows go in and one key repeats, so six entries remain, even after three builds.
    EXPECT_EQ(Table::mapdata.size(), 6u);
}

TEST_F(ConfigTableTest, RepeatedKeyKeepsTheFirstRow) {
    ASSERT_NE(Table::Tem("Common:button"), nullptr);
    EXPECT_EQ(Table::Tem("Common:button")->value, 1);
    EXPECT_EQ(Table::Tem("Common:button")->key, "Common:button");
}

TEST_F(ConfigTableTest, AbsentKeyIsNullAndLeavesNoEntry) {
    EXPECT_EQ(Table::Tem("Common:missing"), nullptr);
    EXPECT_EQ(Table::Tem("Common:missing"), nullptr);
    EXPECT_EQ(CountedRow::builds, 1);
    EXPECT_EQ(Table::mapdata.count("Common:missing"), 0u);
    // A failed lookup never shows up as a null row in a listing.
    EXPECT_EQ(keysOf(Table::Lis("Common")), (std::vector<std::string>{"Common", "Common:button", "Common:x"}));
}

TEST_F(ConfigTableTest, LisMatchesWholeSections) {
    const std::vector<std::string> common = {"Common", "Common:button", "Common:x"};
    EXPECT_EQ(keysOf(Table::Lis("Common")), common);
    EXPECT_EQ(keysOf(Table::Lis("Common:")), common);
    // A plain prefix match would also return Commo and the Common rows here.
    EXPECT_EQ(keysOf(Table::Lis("Com")), (std::vector<std::string>{"Com:z"}));
    EXPECT_EQ(keysOf(Table::Lis("CommonX")), (std::vector<std::string>{"CommonX:y"}));
    EXPECT_TRUE(Table::Lis("Nothing").empty());
    // The list is the table's one result area, replaced by each listing.
    std::vector<CountedRow*>& first = Table::Lis("Common");
    Table::Lis("Com");
    // A caller that needs a listing beyond the next Lis call has to copy it.
    EXPECT_EQ(&first, &Table::arr);
    EXPECT_EQ(first.size(), 1u);
}

}  // namespace
