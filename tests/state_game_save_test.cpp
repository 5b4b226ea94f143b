/*
 * Checks the saved game state and the hand-over of a node between scenes. The GameSaveData tests
 * compare two views of the same values, the key-value store and the singleton in memory, and
 * destroy the singleton to act out a new launch. They fix both the clock and the time zone, since
 * the day counts depend on local midnight. The GameManager tests follow reference counts and a
 * deletion flag to see who keeps a node alive. Several tests expect their keys to be absent at the
 * start, so they need a store without values from another test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/state/game_manager.h"
#include "app/state/game_save_data.h"
#include "engine/base/clock.h"
#include "engine/base/ref.h"
#include "engine/scene/node.h"
#include "engine/io/user_default.h"
#include "support/test_support.h"

using engine::DateSource;
using engine::UserDefault;
using Strings = std::vector<std::string>;

namespace {

UserDefault* store() { return UserDefault::getInstance(); }

// Paris time, with its daylight-saving rule even where the zone files are missing.
void useParisTime() {
    setenv("TZ", "Europe/Paris", 1);
    // The C library takes up a changed TZ here; without this call localtime_r may go on using the
    // former zone.
    tzset();
    std::tm winter{}, summer{};
    std::time_t jan = 1736000000, jul = 1752000000;  // January and July 2025
    localtime_r(&jan, &winter);
    localtime_r(&jul, &summer);
    // With working zone data January has the flag 0 and July 1. Equal flags mean the zone was not
    // found, so the rule is spelled out: one hour ahead of UTC, summer time from the last Sunday
    // in March to the last Sunday in October.
    if (winter.tm_isdst == summer.tm_isdst) {
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
}

// Epoch seconds of a local wall-clock time.
std::time_t localEpoch(int year, int month, int day, int hour = 12, int minute = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // A negative flag lets mktime decide whether summer time applies on that date. A fixed 0 would
    // put summer times one hour off.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

class GameSaveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The zone comes first because localEpoch on the next line converts through it.
        useParisTime();
        DateSource::setEpoch(localEpoch(2025, 3, 10));
    }
    void TearDown() override {
        // The singleton outlives a test, so it is dropped here to keep scores, flags and lists out
        // of the next one.
        GameSaveData::destroy();
        DateSource::clear();
    }
};

TEST_F(GameSaveDataTest, StartsWithTheStartValues) {
    GameSaveData* s = GameSaveData::getInstance();
    EXPECT_EQ(s->getScore(), 0);
    EXPECT_EQ(s->getGotExp(), 0);
    EXPECT_TRUE(s->getIsLaunchGame());
    EXPECT_FALSE(s->getHaveNewMission());
    EXPECT_EQ(s->getGameLoading(), -1);
    EXPECT_EQ(s->getP003PaperIndex(), 0);
    EXPECT_EQ(s->getP004GraphIndex(), -1);
    EXPECT_EQ(s->getP004HatIndex(), -1);
    EXPECT_FALSE(s->getIsP004OpenBox());
    EXPECT_TRUE(s->getIsP007FirstIn());
    EXPECT_TRUE(s->getIsP009FirstIn());
    EXPECT_EQ(s->getPlayGameCount(), 0);
    EXPECT_EQ(s->getNpcMissionState(), std::vector<int>(10, 0));
    EXPECT_EQ(s->getMissionGameIndex(), 0);
    EXPECT_FALSE(s->getIsMissionComplete());
    EXPECT_EQ(s->getGirlNewCloths(), Strings{"0"});
    EXPECT_EQ(s->getBoyNewCloths(), Strings{"0"});
    EXPECT_EQ(s->getCharBoostGameCount(), 0);
    EXPECT_FALSE(s->getIsBackGame());

    s->addScore(3);
    s->addScore(2);
    EXPECT_EQ(s->getScore(), 5);
    GameSaveData::destroy();
    EXPECT_EQ(GameSaveData::getInstance()->getScore(), 0);  // memory starts over
}

TEST_F(GameSaveDataTest, SplitKeepsEveryPiece) {
    struct Case {
        std::string text, separator;
        Strings pieces;
    };
    // A separator counts as a whole, so the single bar in "b|c" does not split. Separators at an
    // end or side by side give empty pieces, and an empty separator gives the text back in one
    // piece.
    const Case cases[] = {
        {"", ":", {""}},
        {"0", ":", {"0"}},
        {"0:12:3", ":", {"0", "12", "3"}},
        {":", ":", {"", ""}},
        {"a::b:", ":", {"a", "", "b", ""}},
        {"a||b|c", "||", {"a", "b|c"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        // The piece already in the list shows that split appends to its output and does not clear
        // it first.
        Strings out{"kept"};
        GameSaveData::split(c.text, c.separator, out);
        Strings expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << '"' << c.text << "\" by \"" << c.separator << '"';
    }
}

TEST_F(GameSaveDataTest, OutfitPartsAreSavedAndReadPerCharacter) {
    GameSaveData* s = GameSaveData::getInstance();
    s->saveHat(7, true);
    // The four fields stand in the order cloth, hat, shoes, addition. Saving one field of an
    // absent outfit fills the other three with 0.
    EXPECT_EQ(store()->getStringForKey("girlEquip"), "0:7:0:0");
    EXPECT_EQ(s->getSavedHat(true), 7);
    EXPECT_EQ(store()->getStringForKey("boyEquip", "none"), "none");

    s->saveCloth(3, false);
    s->saveHat(9, false);
    s->saveShoes(0, false);
    s->saveAddtion(5, false);
    EXPECT_EQ(store()->getStringForKey("boyEquip"), "3:9:0:5");
    EXPECT_EQ(s->getSavedCloth(false), 3);
    EXPECT_EQ(s->getSavedHat(false), 9);
    EXPECT_EQ(s->getSavedShoes(false), 0);
    EXPECT_EQ(s->getSavedAddtion(false), 5);
    EXPECT_EQ(s->getSavedCloth(true), 0);  // the girl's outfit is her own
    EXPECT_EQ(s->getSavedShoes(true), 0);
}

TEST_F(GameSaveDataTest, OutfitRefusesIndexesOutsideOneDigit) {
    GameSaveData* s = GameSaveData::getInstance();
    store()->setStringForKey("girlEquip", "1:2:3:4");
    kqtest::LogCapture log;
    // These lie just above the range, just below it and well beyond it. Each of the four setters
    // must leave the stored text as it was.
    for (int bad : {10, -1, 123}) {
        s->saveCloth(bad, true);
        s->saveHat(bad, true);
        s->saveShoes(bad, true);
        s->saveAddtion(bad, true);
    }
    EXPECT_EQ(store()->getStringForKey("girlEquip"), "1:2:3:4");
    EXPECT_TRUE(log.contains("not 0 to 9", "KQUtils"));
}

TEST_F(GameSaveDataTest, UnreadableOutfitFieldsReadAsZeroAndAreRepairedOnSave) {
    GameSaveData* s = GameSaveData::getInstance();
    struct Case {
        std::string stored;
        int cloth, hat, shoes, addition;
        std::string afterSavingShoes6;
    };
    // Each row gives the stored text, the four values read from it and the text after shoes 6 is
    // saved. In "x:12:3:4" the x is no number and 12 has two digits, so both read as 0 and the
    // save writes them back as 0. Missing fields are filled up to four, and a fifth is dropped.
    const Case cases[] = {
        {"", 0, 0, 0, 0, "0:0:6:0"},
        {"4:5", 4, 5, 0, 0, "4:5:6:0"},
        {"x:12:3:4", 0, 0, 3, 4, "0:0:6:4"},
        {"1:2:3:4:5", 1, 2, 3, 4, "1:2:6:4"},
    };
    for (const Case& c : cases) {
        store()->setStringForKey("boyEquip", c.stored);
        kqtest::LogCapture log;
        EXPECT_EQ(s->getSavedCloth(false), c.cloth) << c.stored;
        EXPECT_EQ(s->getSavedHat(false), c.hat) << c.stored;
        EXPECT_EQ(s->getSavedShoes(false), c.shoes) << c.stored;
        EXPECT_EQ(s->getSavedAddtion(false), c.addition) << c.stored;
        s->saveShoes(6, false);
        EXPECT_EQ(store()->getStringForKey("boyEquip"), c.afterSavingShoes6) << c.stored;
        // Even the row whose first four fields are all readable must log something, because its
        // fifth field is out of place.
        EXPECT_FALSE(log.lines().empty()) << c.stored;
    }
}

TEST_F(GameSaveDataTest, NewClothsAreAppendedInMemoryAndInTheStore) {
    GameSaveData* s = GameSaveData::getInstance();
    s->addNewCloths(12, false);
    // The list starts from "0" although the key was absent, so the first win gives "0:12" and not
    // "12".
    EXPECT_EQ(store()->getStringForKey("boyNewCloths"), "0:12");
    EXPECT_EQ(s->getBoyNewCloths(), (Strings{"0", "12"}));
    EXPECT_EQ(s->getGirlNewCloths(), Strings{"0"});
    EXPECT_EQ(store()->getStringForKey("girlNewCloths", "none"), "none");

    s->addNewCloths(3, true);
    s->addNewCloths(30, true);
    EXPECT_EQ(store()->getStringForKey("girlNewCloths"), "0:3:30");
    EXPECT_EQ(s->getGirlNewCloths(), (Strings{"0", "3", "30"}));

    // The next launch loads what was won.
    GameSaveData::destroy();
    s = GameSaveData::getInstance();
    EXPECT_EQ(s->getGirlNewCloths(), (Strings{"0", "3", "30"}));
    EXPECT_EQ(s->getBoyNewCloths(), (Strings{"0", "12"}));
}

TEST_F(GameSaveDataTest, InitNewClothsReplacesTheListsWithTheStoredTexts) {
    GameSaveData* s = GameSaveData::getInstance();
    s->setGirlNewCloths({"stale"});
    s->setBoyNewCloths({"stale", "too"});
    store()->setStringForKey("girlNewCloths", "0:7:8");
    // The girl's list comes from the text just stored. The boy's key is absent, so his list falls
    // back to the single "0" and does not keep the stale entries.
    s->initNewCloths();
    EXPECT_EQ(s->getGirlNewCloths(), (Strings{"0", "7", "8"}));
    EXPECT_EQ(s->getBoyNewCloths(), Strings{"0"});
}

TEST_F(GameSaveDataTest, FirstDayIsWrittenOnceOnTheFirstCreation) {
    // The default of -1 comes back only while the key is absent, which proves that the creation on
    // the next line writes the day.
    EXPECT_EQ(store()->getIntegerForKey("firstGameDay", -1), -1);
    GameSaveData* s = GameSaveData::getInstance();
    EXPECT_EQ(store()->getIntegerForKey("firstGameDay"), 20250310);
    EXPECT_EQ(s->getTimeGap(), 0);

    DateSource::setEpoch(localEpoch(2025, 3, 12));
    EXPECT_EQ(s->getCurDayInt(), 20250312);
    // Neither this call nor the new instance below may move the first day to the 12th. The gap
    // then reads 2, from the 10th to the 12th.
    s->saveFirstDay();
    GameSaveData::destroy();
    s = GameSaveData::getInstance();
    EXPECT_EQ(store()->getIntegerForKey("firstGameDay"), 20250310);
    EXPECT_EQ(s->getTimeGap(), 2);

    // A store without a first day gets today, and the gap is 0 that day.
    store()->setIntegerForKey("firstGameDay", 0);
    // A stored 0 counts as no first day, so the getter itself writes today's date before it
    // answers.
    EXPECT_EQ(s->getTimeGap(), 0);
    EXPECT_EQ(store()->getIntegerForKey("firstGameDay"), 20250312);
}

TEST_F(GameSaveDataTest, TimeGapCountsCalendarDays) {
    GameSaveData* s = GameSaveData::getInstance();
    struct Case {
        int first;
        int year, month, day, hour, minute;
        int gap;
    };
    // Dividing elapsed seconds by 86400 and cutting off the rest would fail here. From the start
    // of 29 March to 00:30 on 31 March only 47.5 hours pass, which would give 1 day, yet two
    // midnights were crossed. The last row shows that the gap is a distance and does not turn
    // negative.
    const Case cases[] = {
        {20250310, 2025, 3, 10, 23, 59, 0},
        {20250310, 2025, 3, 11, 0, 0, 1},
        {20250310, 2025, 4, 9, 12, 0, 30},
        {20241231, 2025, 1, 1, 0, 5, 1},
        {20240228, 2024, 3, 1, 9, 0, 2},     // leap day between
        {20240101, 2025, 1, 1, 9, 0, 366},
        {20250329, 2025, 3, 31, 0, 30, 2},   // clocks go forward on the 30th: a 23-hour day
        {20250328, 2025, 3, 30, 0, 0, 2},
        {20251025, 2025, 10, 27, 0, 0, 2},   // clocks go back on the 26th: a 25-hour day
        {20250301, 2025, 11, 1, 0, 0, 245},  // a span holding both changes
        {20250320, 2025, 3, 10, 12, 0, 10},  // a first day after today (clock set back)
    };
    for (const Case& c : cases) {
        store()->setIntegerForKey("firstGameDay", c.first);
        DateSource::setEpoch(localEpoch(c.year, c.month, c.day, c.hour, c.minute));
        EXPECT_EQ(s->getTimeGap(), c.gap) << c.first << " to " << c.year << "-" << c.month << "-" << c.day;
        // Asking for the gap must not rewrite a first day that can be read.
        EXPECT_EQ(store()->getIntegerForKey("firstGameDay"), c.first);
    }
}

TEST_F(GameSaveDataTest, TimeGapOfAnUnreadableFirstDayIsZero) {
    GameSaveData* s = GameSaveData::getInstance();
    // These are month 13, 30 February, a number too short to hold a month, and a negative date.
    // mktime would turn 30 February into 2 March without complaint, so an answer of 0 needs a
    // check of the date itself.
    for (int bad : {20251301, 20250230, 5, -20250101}) {
        store()->setIntegerForKey("firstGameDay", bad);
        kqtest::LogCapture log;
        EXPECT_EQ(s->getTimeGap(), 0) << bad;
        EXPECT_TRUE(log.contains("not a calendar day", "KQUtils")) << bad;
    }
}

TEST_F(GameSaveDataTest, IntToTimeIsOneSecondAfterLocalMidnight) {
    // 30 March and 26 October are the days on which the clocks change, when an offset taken at
    // another hour of the day would be one hour off.
    for (int day : {20250310, 20250330, 20250715, 20251026}) {
        std::time_t t = GameSaveData::intToTime(day);
        std::tm tm{};
        localtime_r(&t, &tm);
        EXPECT_EQ((tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday, day);
        EXPECT_EQ(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec, 1) << day;
    }
    // The zone really shifts: a spring day one week after the change is 7 days less an hour on.
    EXPECT_EQ(GameSaveData::intToTime(20250404) - GameSaveData::intToTime(20250328), 7 * 86400 - 3600);
}

// A node that reports its deletion.
class TrackedNode : public engine::Node {
public:
    explicit TrackedNode(bool* deleted) : _deleted(deleted) {}
    ~TrackedNode() override { *_deleted = true; }

private:
    // Points to a local of the test, so the node has to be deleted before that test returns.
    bool* _deleted;
};

class GameManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        GameManager::destroy();
        engine::AutoreleasePool::getInstance()->clear();
    }
};

TEST_F(GameManagerTest, HandOverRetainsTheNodeUntilReleased) {
    GameManager* gm = GameManager::getInstance();
    bool deleted = false;
    engine::Node* parent = engine::Node::create();
    // The count is 1 after new, 2 once the parent holds the node and 1 after the release below.
    // The hand-over then brings it back to 2.
    auto* windmill = new TrackedNode(&deleted);
    parent->addChild(windmill);
    windmill->release();  // the parent holds it alone, as a scene's child

    gm->setReplaceNode(windmill, GameManager::kWindmillTag);
    EXPECT_EQ(windmill->getTag(), 20161111);
    EXPECT_EQ(windmill->getReferenceCount(), 2u);
    // The old scene goes away; the next one takes the node.
    parent->removeAllChildren();
    engine::AutoreleasePool::getInstance()->clear();
    // Only the manager's reference is left now, so a hand-over that did not retain would have lost
    // the node here.
    ASSERT_FALSE(deleted);
    EXPECT_EQ(gm->getReplaceNode(), windmill);
    EXPECT_EQ(windmill->getParent(), nullptr);

    kqtest::LogCapture log;
    gm->releaseReplace();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(gm->getReplaceNode(), nullptr);
    // The logged count is the one before the release: the manager holds the last reference, and
    // giving it up deletes the node.
    EXPECT_TRUE(log.contains("!!!!!!!!!!!!!!!!!!!GameSaveData::releaseReplace count = 1", "engine"));
    log.clear();
    gm->releaseReplace();  // nothing held: nothing logged, nothing released
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(GameManagerTest, SettingANodeReleasesTheHeldOne) {
    GameManager* gm = GameManager::getInstance();
    bool firstDeleted = false, secondDeleted = false;
    auto* first = new TrackedNode(&firstDeleted);
    auto* second = new TrackedNode(&secondDeleted);
    gm->setReplaceNode(first, 1);
    // The manager is now the only holder of the first node, so replacing it must delete it.
    first->release();
    gm->setReplaceNode(second, 2);
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(gm->getReplaceNode(), second);
    EXPECT_EQ(second->getReferenceCount(), 2u);

    // Handing over the node already held keeps it alive and held once.
    second->release();
    // The manager is the sole owner at this point. Releasing the held node before retaining the
    // new one would delete the very node being handed over; the count has to end at 1 again, with
    // the tag updated.
    gm->setReplaceNode(second, 3);
    ASSERT_FALSE(secondDeleted);
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_EQ(second->getTag(), 3);

    // Null is a valid argument: it releases the held node and puts nothing in its place.
    gm->setReplaceNode(nullptr, GameManager::kWindmillTag);
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(gm->getReplaceNode(), nullptr);
}

TEST_F(GameManagerTest, NamesAndOpacitiesEndWithTheHandOver) {
    GameManager* gm = GameManager::getInstance();
    bool deleted = false;
    auto* node = new TrackedNode(&deleted);
    gm->setReplaceNode(node, 5);
    node->release();
    gm->setReplaceNodeOpacitys({0.5f, 1.0f});
    // Setting the names clears both the node and the opacities set one line earlier. A caller who
    // needs names and opacities together therefore has to set the names first, as the lines below
    // do.
    gm->setReplaceNodeNames({"blade", "stick"});
    EXPECT_TRUE(deleted);  // setting names ends the node's hand-over
    EXPECT_EQ(gm->getReplaceNode(), nullptr);
    EXPECT_EQ(gm->getReplaceNodeNames(), (Strings{"blade", "stick"}));
    EXPECT_TRUE(gm->getReplaceNodeOpacitys().empty());
    gm->setReplaceNodeOpacitys({0.25f});
    EXPECT_EQ(gm->getReplaceNodeOpacitys(), std::vector<float>{0.25f});

    gm->releaseReplace();
    EXPECT_TRUE(gm->getReplaceNodeNames().empty());
    EXPECT_TRUE(gm->getReplaceNodeOpacitys().empty());
}

}  // namespace
