/*
 * Checks the built-in config tables and the translated text files, both row by row and against
 * each other. A table's InitData fills its mapdata, which the tests walk directly, while single
 * rows are fetched by key through Tem. Rows are flattened to strings for comparison, and
 * colon-separated lists are cut up by one shared helper. The current language is shared state: it
 * picks the mail texts among the common values and the file that message texts come from, so the
 * fixture sets it before each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/config/config_language_setting.h"
#include "app/config/config_records.h"
#include "app/config/message_template.h"
#include "app/config/xml_table.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "support/test_support.h"

namespace {

// Cuts a colon-separated list and keeps empty entries, so that parallel lists can be compared by
// length. An empty string gives no entries at all, not one empty entry; a gift without "before"
// images counts as 0 this way.
std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> items;
    if (list.empty()) return items;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ':')) items.push_back(item);
    // getline reports nothing after a final colon, so the empty last entry is added by hand: "a:"
    // gives "a" and "", which is two entries.
    if (list.back() == ':') items.push_back("");
    return items;
}

// %g keeps six significant digits and drops trailing zeros, so 2.0 prints as "2" and a float near
// 2.2 prints as "2.2". Expected values can then be written as plain short text.
std::string num(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", f);
    return buf;
}

// One row of a table as "field|field|...", or "null" when the table has no such row.
template <typename T>
std::string rowText(const std::string& key, std::string (*fields)(const T&)) {
    // T is named by the caller, not deduced, which lets a lambda without captures convert to the
    // plain function pointer. The missing-row check has to come before the row is read.
    const T* row = ConfigDataTemplate<T>::Tem(key);
    if (!row) return "null";
    // The row carries its own copy of the key, and it must match the one it is filed under.
    EXPECT_EQ(row->key, key);
    return fields(*row);
}

// Picks the record type from a short table name, so that rows of different types can share one
// list of cases. The field order in each branch is the order the expected strings in SpotRows use.
std::string rowText(const std::string& table, const std::string& key) {
    if (table == "common") return rowText<CommonTemplate>(key, [](const CommonTemplate& r) { return r.value; });
    if (table == "cloth")
        return rowText<ClothTemplate>(key, [](const ClothTemplate& r) {
            return std::to_string(r.unlockType) + "|" + std::to_string(r.unlockLevel) + "|" + r.part;
        });
    if (table == "level") return rowText<LevelTemplate>(key, [](const LevelTemplate& r) { return std::to_string(r.exp); });
    if (table == "mission")
        return rowText<MissionTemplate>(key, [](const MissionTemplate& r) {
            return std::to_string(r.asker) + "|" + std::to_string(r.game) + "|" + r.messageKey;
        });
    if (table == "gift")
        return rowText<GiftTemplate>(key, [](const GiftTemplate& r) {
            return r.itemTypes + "|" + r.beforeImages + "|" + r.itemImages + "|" + r.itemHolders + "|" + r.beforeHolders + "|" +
                   r.itemNames + "|" + r.slotGifts + "|" + std::to_string(r.extra1) + "|" + std::to_string(r.extra2);
        });
    if (table == "into")
        return rowText<GameIntoTemplate>(key, [](const GameIntoTemplate& r) { return r.nodeName + "|" + r.kind; });
    if (table == "music")
        return rowText<MusicHouseTemplate>(key, [](const MusicHouseTemplate& r) {
            // Melodies are too long to spell out, so a row is reduced to its note count, first and
            // last note, last time and speed. Both lists need at least one entry for front() and
            // back().
            std::vector<std::string> notes = split(r.notes), times = split(r.times);
            return std::to_string(notes.size()) + "|" + notes.front() + "|" + notes.back() + "|" + times.back() + "|" + num(r.speed);
        });
    if (table == "cake")
        return rowText<cakeforplatepos>(key, [](const cakeforplatepos& r) { return num(r.x) + "|" + num(r.y); });
    if (table == "fruit") return rowText<fruitcurve>(key, [](const fruitcurve& r) { return num(r.flightTime); });
    if (table == "sky") return rowText<skynight>(key, [](const skynight& r) { return num(r.speed) + "|" + num(r.pause); });
    if (table == "mutex")
        return rowText<treeholemutex>(key, [](const treeholemutex& r) {
            return std::to_string(r.excluded1) + "|" + std::to_string(r.excluded2);
        });
    // Records a failure without stopping the test, so a mistyped table name is reported as such
    // and the remaining cases still run.
    ADD_FAILURE() << "no table " << table;
    return "";
}

class ConfigRowsTest : public ::testing::Test {
protected:
    // The store path comes first because choosing a language also stores it. Type 1 (Chinese)
    // gives every test the same start, whatever language an earlier one left behind.
    void SetUp() override {
        engine::UserDefault::setStorePath(":memory:");
        ConfigLanguageSetting::instance()->setCurLanguage(1);
    }
};

TEST_F(ConfigRowsTest, EveryTableHoldsItsRows) {
    CommonTemplate::InitData();
    ClothTemplate::InitData();
    LevelTemplate::InitData();
    MissionTemplate::InitData();
    GiftTemplate::InitData();
    GameIntoTemplate::InitData();
    MusicHouseTemplate::InitData();
    cakeforplatepos::InitData();
    fruitcurve::InitData();
    skynight::InitData();
    treeholemutex::InitData();
    // The maps hold one entry per key, so a key used twice in a table shows up here as a count
    // that is too low.
    EXPECT_EQ(ConfigDataTemplate<CommonTemplate>::mapdata.size(), 13u);
    EXPECT_EQ(ConfigDataTemplate<ClothTemplate>::mapdata.size(), 36u);
    EXPECT_EQ(ConfigDataTemplate<LevelTemplate>::mapdata.size(), 15u);
    EXPECT_EQ(ConfigDataTemplate<MissionTemplate>::mapdata.size(), 30u);
    EXPECT_EQ(ConfigDataTemplate<GiftTemplate>::mapdata.size(), 30u);
    EXPECT_EQ(ConfigDataTemplate<GameIntoTemplate>::mapdata.size(), 10u);
    EXPECT_EQ(ConfigDataTemplate<MusicHouseTemplate>::mapdata.size(), 6u);
    EXPECT_EQ(ConfigDataTemplate<cakeforplatepos>::mapdata.size(), 40u);
    EXPECT_EQ(ConfigDataTemplate<fruitcurve>::mapdata.size(), 6u);
    EXPECT_EQ(ConfigDataTemplate<skynight>::mapdata.size(), 18u);
    EXPECT_EQ(ConfigDataTemplate<treeholemutex>::mapdata.size(), 5u);
}

TEST_F(ConfigRowsTest, SpotRows) {
    struct Case {
        const char* table;
        const char* key;
        const char* expected;
    };
    // Each expected string lists the row's fields in rowText's order, and "null" means that the
    // key must be missing. Several cases step just past the end of a table, such as level16 after
    // level15, or cloth01:05 after the fourth item of a page. An empty field leaves its bars in
    // place: "1|0|" is unlock type 1, level 0 and no part.
    const Case cases[] = {
        {"cloth", "cloth01:03", "0|0|"},
        {"cloth", "cloth02:04", "1|0|"},
        {"cloth", "cloth03:01", "2|2|cloth"},
        {"cloth", "cloth05:03", "2|7|item"},
        {"cloth", "cloth09:04", "2|15|shoes"},
        {"cloth", "cloth10:01", "null"},
        {"cloth", "cloth01:05", "null"},
        {"level", "level01", "150"},
        {"level", "level05", "340"},
        {"level", "level14", "1000"},
        {"level", "level15", "-1"},
        {"level", "level16", "null"},
        {"mission", "mission01", "1|1|mission:msg2"},
        {"mission", "mission02", "3|2|mission:msg1"},
        {"mission", "mission13", "3|7|mission:msg13"},
        {"mission", "mission30", "3|8|mission:msg30"},
        {"mission", "mission31", "null"},
        {"gift", "gift01", "1||star|giftStar||giftStarN|1|0|0"},
        {"gift", "gift15", "1:1|treehouse00|treehouse01:starNone|giftTreehouse01:giftStar|giftTreehouse00|giftTreehouseN:giftStarN|15|0|0"},
        {"gift", "gift18",
         "2:1:3|waterfall00|waterfall01:lotus:waterlight|giftWater01:giftLotus:giftWaterlight|giftWater01|"
         "giftWaterN:giftLotusN:giftWaterlightN|18|0|0"},
        {"gift", "gift29", "2||telescope02|giftTelescope01||giftTelescopeN|8:29|0|0"},
        {"gift", "gift31", "null"},
        {"into", "into01", "giftTeapartyN|normal"},
        {"into", "into07", "anoleGame|anoleGame"},
        {"into", "into10", "clothHouse|normal"},
        {"into", "into11", "null"},
        {"music", "music01", "64|3|1|30.75|300"},
        {"music", "music03", "70|1|1|36.0|300"},
        {"music", "music04", "52|2|15|43.5|300"},
        {"music", "music06", "85|1|1|38.0|300"},
        {"music", "music07", "null"},
        {"cake", "1:2", "-4|49"},
        {"cake", "3:2", "3|30"},
        {"cake", "4:1", "-3|6"},
        {"cake", "8:5", "0|4"},
        {"cake", "9:1", "null"},
        {"cake", "1:6", "null"},
        {"fruit", "boy:2", "2"},
        {"fruit", "boy:4", "2.2"},
        {"fruit", "girl:2", "2.1"},
        {"fruit", "boy:1", "null"},
        {"sky", "bg_back", "200|0"},
        {"sky", "cloud2", "320|0"},
        {"sky", "things04_2", "160|11"},
        {"sky", "things05_1", "50|0"},
        {"sky", "things07_2", "130|4"},
        {"sky", "things08_1", "null"},
        {"mutex", "1", "8|0"},
        {"mutex", "2", "3|9"},
        {"mutex", "9", "2|3"},
        {"mutex", "4", "null"},
        {"common", "Google:THIS_APP_ID", "com.kqplay.littlegarden"},
        {"common", "Google:NOTHING", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.key);
        // No InitData call is made in this test, so the lookup itself has to bring in a table that
        // no earlier test has loaded.
        EXPECT_EQ(rowText(c.table, c.key), c.expected);
    }
}

TEST_F(ConfigRowsTest, CommonValuesHaveTheirFormsAndMailVariants) {
    // Switches the language, rebuilds the table and copies the values out. The copy matters
    // because the next call refills the same shared map, and the three results are compared
    // afterwards. InitData must follow the switch, as the mail texts depend on the language.
    auto valuesFor = [](int type) {
        ConfigLanguageSetting::instance()->setCurLanguage(type);
        CommonTemplate::InitData();
        std::map<std::string, std::string> values;
        for (const auto& entry : ConfigDataTemplate<CommonTemplate>::mapdata) values[entry.first] = entry.second->value;
        return values;
    };
    // Declarators are evaluated from left to right, so each snapshot is finished before the next
    // switch, and the language is left at 0 (English).
    const auto chinese = valuesFor(1), french = valuesFor(2), english = valuesFor(0);
    ASSERT_EQ(chinese.size(), 13u);
    for (const auto& entry : chinese) {
        const std::string& key = entry.first;
        SCOPED_TRACE(key);
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(key.rfind("Google:", 0), 0u);
        EXPECT_FALSE(entry.second.empty());
        EXPECT_EQ(entry.second.find("debug_appid"), std::string::npos);
        bool mail = key == "Google:EMAIL_FEEDBACK" || key == "Google:EMAIL_SHARE";
        EXPECT_EQ(french.at(key), english.at(key));
        // Works in both directions: the two mail texts must differ between Chinese and French, and
        // the other values must be the same. French was just found equal to English, so Chinese
        // and English stand for both variants below.
        EXPECT_EQ(chinese.at(key) != french.at(key), mail);
    }
    EXPECT_EQ(chinese.at("Google:THIS_APP_STORE_URL_LONG").rfind("https://", 0), 0u);
    for (const auto* values : {&chinese, &english}) {
        // Feedback: recipient and subject. Share: empty recipient, subject, body with one
        // "%s" for the store link, empty last field.
        const std::string& feedback = values->at("Google:EMAIL_FEEDBACK");
        const std::string& share = values->at("Google:EMAIL_SHARE");
        EXPECT_EQ(std::count(feedback.begin(), feedback.end(), '|'), 1);
        EXPECT_NE(feedback.substr(0, feedback.find('|')).find('@'), std::string::npos);
        EXPECT_EQ(std::count(share.begin(), share.end(), '|'), 3);
        // Three bars, one first and one last, make four fields of which the outer two are empty:
        // "|subject|body|".
        EXPECT_EQ(share.front(), '|');
        EXPECT_EQ(share.back(), '|');
        EXPECT_NE(share.find("%s"), std::string::npos);
        // Equal first and last positions mean a single "%s". The check before it is needed too,
        // since both searches would also agree when nothing is found.
        EXPECT_EQ(share.find("%s"), share.rfind("%s"));
    }
}

TEST_F(ConfigRowsTest, LevelsFromTwoToFifteenGrantTwoClothesEach) {
    ClothTemplate::InitData();
    // Indexed directly by level, so 16 slots are needed to reach level 15; slots 0 and 1 stay
    // unused.
    std::vector<int> granted(16, 0);
    for (const auto& entry : ConfigDataTemplate<ClothTemplate>::mapdata) {
        const ClothTemplate& row = *entry.second;
        int page = 0, item = 0;
        // Checks the form of the key only: "cloth03:01" must yield both numbers, 3 and 1.
        ASSERT_EQ(std::sscanf(row.key.c_str(), "cloth%2d:%2d", &page, &item), 2) << row.key;
        if (row.unlockType == 2) {
            // These two must be ASSERTs, because the level is used as an index right after them
            // and a value outside 2 to 15 has to end the test first.
            ASSERT_GE(row.unlockLevel, 2) << row.key;
            ASSERT_LE(row.unlockLevel, 15) << row.key;
            ++granted[row.unlockLevel];
            EXPECT_FALSE(row.part.empty()) << row.key;
        } else {
            // Types other than 2 have no level condition, so level and part must stay blank, as in
            // cloth01:03 with "0|0|".
            EXPECT_EQ(row.unlockLevel, 0) << row.key;
            EXPECT_TRUE(row.part.empty()) << row.key;
        }
        ClothTemplate copy = row;  // copies hold their own strings
        copy.part += "x";
        EXPECT_NE(copy.part, row.part);
    }
    // Fourteen levels with two clothes each make 28 of the 36 rows, which leaves 8 that are not
    // tied to a level.
    for (int level = 2; level <= 15; ++level) EXPECT_EQ(granted[level], 2) << "level " << level;
}

TEST_F(ConfigRowsTest, GiftListsAgree) {
    GiftTemplate::InitData();
    int number = 0;
    for (const auto& entry : ConfigDataTemplate<GiftTemplate>::mapdata) {
        const GiftTemplate& row = *entry.second;
        SCOPED_TRACE(row.key);
        ++number;
        // The counter follows the map's key order. The zero padding keeps that in step with the
        // numbers, since "gift09" sorts before "gift10" while "gift9" would not. A gap in the
        // numbering fails from the missing gift onwards.
        EXPECT_EQ(row.key, (number < 10 ? "gift0" : "gift") + std::to_string(number));
        // The item lists are parallel: entry i of each describes the same item. In gift15 the
        // types "1:1" give 2, and so do the images "treehouse01:starNone", the holders and the
        // names.
        size_t items = split(row.itemTypes).size();
        EXPECT_GE(items, 1u);
        EXPECT_EQ(split(row.itemImages).size(), items);
        EXPECT_EQ(split(row.itemHolders).size(), items);
        EXPECT_EQ(split(row.itemNames).size(), items);
        for (const std::string& type : split(row.itemTypes)) EXPECT_TRUE(type == "1" || type == "2" || type == "3") << type;
        // The "before" lists pair up with each other and not with the items: gift15 has two items
        // but one "before" image and holder, and gift01 has none of either.
        EXPECT_EQ(split(row.beforeImages).size(), split(row.beforeHolders).size());
        // slotGifts names the gift itself, ascending, and every gift it names names the same places.
        std::vector<int> slot;
        for (const std::string& n : split(row.slotGifts)) slot.push_back(std::stoi(n));
        EXPECT_TRUE(std::is_sorted(slot.begin(), slot.end()));
        EXPECT_NE(std::find(slot.begin(), slot.end(), number), slot.end());
        // A slot is written out again in the row of each gift that shares it, so gift29 with
        // "8:29" needs gift08 to say "8:29" as well. Changing one row means changing its partners.
        for (int other : slot) {
            char key[16];
            // Two digits with a leading zero rebuild the table's key form, so 8 becomes "gift08".
            std::snprintf(key, sizeof key, "gift%02d", other);
            ASSERT_NE(ConfigDataTemplate<GiftTemplate>::Tem(key), nullptr);
            EXPECT_EQ(ConfigDataTemplate<GiftTemplate>::Tem(key)->slotGifts, row.slotGifts);
        }
    }
}

TEST_F(ConfigRowsTest, LatestEarnedGiftOfASlotShows) {
    // The gift of a slot that shows at a gift level: the last number not above the level.
    auto shown = [](const char* giftKey, int giftLevel) {
        // Zero stands for a slot with nothing earned yet, which works because gift numbers start
        // at 1. The loop keeps the last match, so it needs the ascending order that GiftListsAgree
        // checks.
        int last = 0;
        for (const std::string& n : split(ConfigDataTemplate<GiftTemplate>::Tem(giftKey)->slotGifts))
            if (std::stoi(n) <= giftLevel) last = std::stoi(n);
        return last;
    };
    // gift05 and gift20 share a slot: at level 25 both are earned and 20 replaces 5, whichever of
    // the two is asked. At level 19 only 5 is earned.
    EXPECT_EQ(shown("gift05", 25), 20);
    EXPECT_EQ(shown("gift20", 25), 20);
    EXPECT_EQ(shown("gift05", 19), 5);
    EXPECT_EQ(shown("gift08", 10), 8);
    // gift16 can't show at level 10, and its slot has no earlier gift to show instead.
    EXPECT_EQ(shown("gift16", 10), 0);
    EXPECT_EQ(shown("gift29", 30), 29);
}

TEST_F(ConfigRowsTest, MelodyNotesAndTimesAgree) {
    MusicHouseTemplate::InitData();
    for (const auto& entry : ConfigDataTemplate<MusicHouseTemplate>::mapdata) {
        const MusicHouseTemplate& row = *entry.second;
        SCOPED_TRACE(row.key);
        std::vector<std::string> notes = split(row.notes), times = split(row.times);
        // Note i sounds at time i, so the lists must have the same length.
        EXPECT_EQ(notes.size(), times.size());
        for (const std::string& note : notes) {
            int n = std::stoi(note);
            EXPECT_TRUE(n >= 1 && n <= 16) << note;
        }
        // Starts below zero so that the first time, 0.0, passes the strict comparison. Two notes
        // at the same time would fail it.
        double previous = -1;
        for (const std::string& time : times) {
            double t = std::stod(time);
            EXPECT_GT(t, previous) << time;
            previous = t;
        }
        EXPECT_EQ(times.front(), "0.0");
        EXPECT_EQ(row.speed, 300.0f);
    }
}

TEST_F(ConfigRowsTest, MissionsNameAGameAndAText) {
    MissionTemplate::InitData();
    std::set<std::string> messageKeys;
    for (const auto& entry : ConfigDataTemplate<MissionTemplate>::mapdata) {
        const MissionTemplate& row = *entry.second;
        SCOPED_TRACE(row.key);
        EXPECT_GE(row.game, 1);
        EXPECT_LE(row.game, 9);
        EXPECT_GE(row.asker, 1);
        EXPECT_LE(row.asker, 3);
        messageKeys.insert(row.messageKey);
    }
    // The set drops repeats, so 30 entries for 30 missions mean that no two share a text. Text
    // numbers need not follow mission numbers: mission01 uses msg2 and mission02 uses msg1.
    EXPECT_EQ(messageKeys.size(), 30u);
    // Each mission's text is among the keys the text files must hold.
    std::vector<std::string> used = MessageTemplate::usedKeys();
    for (const std::string& key : messageKeys) EXPECT_NE(std::find(used.begin(), used.end(), key), used.end()) << key;
}

TEST_F(ConfigRowsTest, EveryUsedTextKeyIsInEveryTextFile) {
    const std::vector<std::string> used = MessageTemplate::usedKeys();
    // A key listed twice would make the set smaller than the list.
    EXPECT_EQ(std::set<std::string>(used.begin(), used.end()).size(), used.size());
    for (const char* file : {"MessageTemplate.xml", "MessageTemplate_Chinese.xml", "MessageTemplate_French.xml",
                             "MessageTemplate_Korean.xml"}) {
        SCOPED_TRACE(file);
        // A new table for each file keeps a key found in one language from hiding its absence in
        // the next.
        XmlTable table;
        // Parses by full path, without the search paths or the current language, so all four files
        // are checked whichever language is set.
        ASSERT_TRUE(table.parse(std::string(KQ_ASSETS) + "/configXml/" + file));
        for (const std::string& key : used) {
            const XmlTableAttributes* row = table.queryAttribute(key);
            ASSERT_NE(row, nullptr) << key;
            EXPECT_EQ(row->convertToString("Key"), key);
            EXPECT_FALSE(row->convertToString("Text").empty()) << key;
        }
        // The dressing room puts the needed level into the lock text.
        EXPECT_NE(table.queryAttribute("cloth:p031")->convertToString("Text").find("%d"), std::string::npos);
    }
}

TEST_F(ConfigRowsTest, TextsLoadFromTheAssetsByLanguage) {
    // With the assets folder as search path, relative names such as
    // "configXml/MessageTemplate.xml" can be found.
    engine::FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
    std::set<std::string> texts;
    // English, Chinese, French and Korean, the languages whose text files are checked above.
    for (int type : {0, 1, 2, 8}) {
        ConfigLanguageSetting::instance()->setCurLanguage(type);
        for (const std::string& key : MessageTemplate::usedKeys())
            ASSERT_NE(ConfigDataTemplateXml<MessageTemplate>::Tem(key), nullptr) << type << " " << key;
        // Collects the same text once per language; the loop before it has already made sure that
        // the used keys resolve.
        texts.insert(MessageTemplate::getText("mission:giveup"));
    }
    // Four different texts show that each switch of language really changed the rows. If the rows
    // of the previous language stayed loaded, a text would repeat and the set would hold fewer
    // than 4.
    EXPECT_EQ(texts.size(), 4u);
}

}  // namespace
