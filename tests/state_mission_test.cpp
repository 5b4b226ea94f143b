/*
 * Checks how missions are picked, kept, completed and paused between two picks. The state passes
 * through the store as a packed number, a gift level and a list of done missions, while
 * GameSaveData holds the game index and the flags in memory. A table runs single calls from chosen
 * stores, one test plays the whole cycle through all thirty levels, and the rest try the random
 * pick with many seeds. Expected games and askers come from the mission table itself, so the tests
 * stay valid when its rows change but rely on its ids running from 1 to 30.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/state/game_save_data.h"
#include "app/state/mission_manager.h"
#include "engine/base/random.h"
#include "engine/io/user_default.h"
#include "support/test_support.h"

using engine::UserDefault;

namespace {

constexpr int kUnset = -999;  // a key left out of the store
constexpr int kPicked = -1;   // a field drawn at random: checked against the mission table

UserDefault* store() { return UserDefault::getInstance(); }

// Looks up the row by a two-digit key, so mission 5 is found as "mission05".
const MissionTemplate* row(int mission) {
    char key[16];
    std::snprintf(key, sizeof key, "mission%02d", mission);
    return ConfigDataTemplate<MissionTemplate>::Tem(key);
}

// Joins the four fields so that a whole record is compared at once and a failure prints all of it,
// for example "3/5/2/3".
std::string text(const MissionStruct& m) {
    return std::to_string(m.game) + "/" + std::to_string(m.mission) + "/" + std::to_string(m.asker) + "/" +
           std::to_string(m.level);
}

// Builds the list in the stored form, which starts with a 0 that is no mission: 5 and 12 give
// "0:5:12".
std::string doneText(const std::vector<int>& missions) {
    std::string done = "0";
    for (int m : missions) done += ":" + std::to_string(m);
    return done;
}

enum class Call { Create, Refresh, Count, Complete };

// One call with the store and game state before and after it. missionData packs state * 1000000 +
// mission * 10000 + asker * 100 + level, so 2050203 is state 2, mission 5, asker 2, level 3.
// Without a mission the middle digits are 0: 1000003 is state 1 with level 3.
struct Scenario {
    const char* name;
    // Stored before the call (kUnset: absent) and the game state's flags.
    int missionData, giftLevel;
    const char* doneMissions;  // null: absent
    bool missionComplete;
    Call call;
    // The record returned by createOneMission (mission kPicked: a new pick at that level).
    int game, mission, asker, level;
    // Stored after the call (kPicked: the packed pick), and the game state after it.
    int missionDataAfter, giftLevelAfter;
    const char* doneAfter;
    int gameIndexAfter;  // kPicked: the pick's game
    bool newMissionAfter;
};

// The game state's mission game index before every scenario, to see that it is left alone.
constexpr int kIndexBefore = 7;

// States 0 and 1 are the cool-down, in which Create gives an empty record. In state 2 Create
// returns the packed mission, or picks one at gift level + 1 if none is valid: 2000003 with gift
// level 3 gives level 4. Refresh picks in any state and keeps the packed level, so 1000003 gives
// level 3. Both stop at gift level 30, or when each mission is in the done list. Complete turns
// 2050203 into 3, raises the gift level from 2 to 3 and appends mission 5.
const Scenario kScenarios[] = {
    {"fresh install picks level 1", kUnset, kUnset, nullptr, false, Call::Create,
     kPicked, kPicked, kPicked, 1, kPicked, kUnset, nullptr, kPicked, true},
    {"current mission returned unchanged", 2050203, 2, "0:1:2", false, Call::Create,
     3, 5, 2, 3, 2050203, 2, "0:1:2", 3, false},
    {"completed current mission clears the game index", 2050203, 2, "0:1:2", true, Call::Create,
     3, 5, 2, 3, 2050203, 2, "0:1:2", 0, false},
    {"refresh picks another at the same level", 2050203, 2, "0:1:2", false, Call::Refresh,
     kPicked, kPicked, kPicked, 3, kPicked, 2, "0:1:2", kPicked, true},
    {"refresh with a completed mission pending", 2050203, 2, "0:1:2", true, Call::Refresh,
     kPicked, kPicked, kPicked, 3, kPicked, 2, "0:1:2", 0, true},
    {"state 2 without a mission picks the next level", 2000003, 3, "0:1:2:5", false, Call::Create,
     kPicked, kPicked, kPicked, 4, kPicked, 3, "0:1:2:5", kPicked, true},
    {"cool-down state 0 gives nothing", 3, 3, "0:1:2:5", false, Call::Create,
     0, 0, 0, 0, 3, 3, "0:1:2:5", kIndexBefore, false},
    {"cool-down state 1 gives nothing", 1000003, 3, "0:1:2:5", false, Call::Create,
     0, 0, 0, 0, 1000003, 3, "0:1:2:5", kIndexBefore, false},
    {"giving up in the cool-down picks at once", 1000003, 3, "0:1:2:5", false, Call::Refresh,
     kPicked, kPicked, kPicked, 3, kPicked, 3, "0:1:2:5", kPicked, true},
    {"all thirty done gives nothing", 2000030, 30, nullptr, false, Call::Create,
     0, 0, 0, 0, 2000030, 30, nullptr, kIndexBefore, false},
    {"all thirty done gives nothing on refresh too", 2100130, 30, nullptr, false, Call::Refresh,
     0, 0, 0, 0, 2100130, 30, nullptr, kIndexBefore, false},
    {"gift level 29 still picks", 2000029, 29, nullptr, false, Call::Create,
     kPicked, kPicked, kPicked, 30, kPicked, 29, nullptr, kPicked, true},
    {"mission above 30 is no mission", 2990203, 3, nullptr, false, Call::Create,
     kPicked, kPicked, kPicked, 4, kPicked, 3, nullptr, kPicked, true},
    {"mission 0 with an asker is no mission", 2000203, 3, nullptr, false, Call::Create,
     kPicked, kPicked, kPicked, 4, kPicked, 3, nullptr, kPicked, true},
    {"negative mission data reads as a fresh install", -5, kUnset, nullptr, false, Call::Create,
     kPicked, kPicked, kPicked, 1, kPicked, kUnset, nullptr, kPicked, true},
    {"every mission done but gift level behind gives nothing", 2000005, 5,
     "0:1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20:21:22:23:24:25:26:27:28:29:30", false, Call::Create,
     0, 0, 0, 0, 2000005, 5, "0:1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20:21:22:23:24:25:26:27:28:29:30",
     kIndexBefore, false},
    {"complete records the mission", 2050203, 2, "0:1:2", false, Call::Complete,
     0, 0, 0, 0, 3, 3, "0:1:2:5", kIndexBefore, false},
    {"complete on a fresh store", 2050201, kUnset, nullptr, false, Call::Complete,
     0, 0, 0, 0, 1, 1, "0:5", kIndexBefore, false},
    {"count: state 0 to 1", 3, 3, nullptr, false, Call::Count,
     0, 0, 0, 0, 1000003, 3, nullptr, kIndexBefore, false},
    {"count: state 1 to 2", 1000003, 3, nullptr, false, Call::Count,
     0, 0, 0, 0, 2000003, 3, nullptr, kIndexBefore, false},
    {"count: state 2 stays", 2050203, 2, nullptr, false, Call::Count,
     0, 0, 0, 0, 2050203, 2, nullptr, kIndexBefore, false},
    {"count: no data counts from state 0", kUnset, kUnset, nullptr, false, Call::Count,
     0, 0, 0, 0, 1000000, kUnset, nullptr, kIndexBefore, false},
};

void setOrDelete(const char* key, int value) {
    // Absent and zero are different starting points for the code under test, so an unset value
    // removes the key and is not written as a number.
    if (value == kUnset) {
        store()->deleteValueForKey(key);
    } else {
        store()->setIntegerForKey(key, value);
    }
}

class MissionTest : public ::testing::Test {
protected:
    void TearDown() override { GameSaveData::destroy(); }
};

TEST_F(MissionTest, Scenarios) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        // A fixed seed for each row makes its pick independent of the rows run before it.
        engine::seedRandom(42);
        setOrDelete("missionData", s.missionData);
        setOrDelete("giftLevel", s.giftLevel);
        if (s.doneMissions) {
            store()->setStringForKey("doneMissions", s.doneMissions);
        } else {
            store()->deleteValueForKey("doneMissions");
        }
        // The old instance goes away after the store is filled, so the new one starts from this
        // row's values and no flag or index of the row before is left in it.
        GameSaveData::destroy();
        GameSaveData* state = GameSaveData::getInstance();
        state->setIsMissionComplete(s.missionComplete);
        state->setMissionGameIndex(kIndexBefore);

        // Count and Complete return nothing, so the record keeps its default zeros and matches the
        // 0, 0, 0, 0 in their rows.
        MissionStruct got;
        switch (s.call) {
            case Call::Create: got = MissionManager::createOneMission(false); break;
            case Call::Refresh: got = MissionManager::createOneMission(true); break;
            case Call::Count: MissionManager::addMissionStateCount(); break;
            case Call::Complete: MissionManager::missionComplete(); break;
        }

        int expectedData = s.missionDataAfter;
        int expectedIndex = s.gameIndexAfter;
        if (s.mission == kPicked) {
            // A new pick: an undone mission whose row gives the game and the asker.
            ASSERT_GE(got.mission, 1);
            ASSERT_LE(got.mission, 30);
            // The done list can be asked after the call, because picking a mission does not change
            // it.
            EXPECT_FALSE(MissionManager::checkMissionIsDone(got.mission)) << text(got);
            const MissionTemplate* r = row(got.mission);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(got.game, r->game);
            EXPECT_EQ(got.asker, r->asker);
            EXPECT_EQ(got.level, s.level);
            // A new pick is stored in state 2. Mission 12 with asker 3 at level 4, for example, is
            // expected as 2120304.
            expectedData = 2000000 + got.mission * 10000 + got.asker * 100 + got.level;
            // The index follows the new pick except where the row names a value: with a completed
            // mission still pending it becomes 0.
            if (expectedIndex == kPicked) expectedIndex = got.game;
        } else {
            EXPECT_EQ(text(got), text(MissionStruct{s.game, s.mission, s.asker, s.level}));
        }
        // Reading with kUnset as the default lets one comparison cover keys that must stay absent;
        // the done list uses the word "absent" in the same way.
        EXPECT_EQ(store()->getIntegerForKey("missionData", kUnset), expectedData);
        EXPECT_EQ(store()->getIntegerForKey("giftLevel", kUnset), s.giftLevelAfter);
        EXPECT_EQ(store()->getStringForKey("doneMissions", "absent"), s.doneAfter ? s.doneAfter : "absent");
        EXPECT_EQ(state->getMissionGameIndex(), expectedIndex);
        EXPECT_EQ(state->getHaveNewMission(), s.newMissionAfter);
    }
}

// Starts from an empty store and goes through every level in order. At level 1 the packed number
// is 1 after completion, then 1000001 and 2000001 after the two counts, and only then does the
// next Create pick again.
TEST_F(MissionTest, TheCycleRaisesTheLevelByOneMissionAtATime) {
    engine::seedRandom(7);
    std::set<int> done;
    for (int level = 1; level <= 30; ++level) {
        MissionStruct m = MissionManager::createOneMission(false);
        ASSERT_EQ(m.level, level);
        // No mission may come twice, or the thirty levels would run out of missions before the
        // end.
        ASSERT_EQ(done.count(m.mission), 0u) << text(m);
        // The mission stays until it is done, however often it is asked for.
        ASSERT_EQ(text(MissionManager::createOneMission(false)), text(m));
        MissionManager::missionComplete();
        done.insert(m.mission);
        EXPECT_EQ(store()->getIntegerForKey("giftLevel"), level);
        // Two other finished games end the cool-down.
        ASSERT_EQ(MissionManager::createOneMission(false).mission, 0);
        MissionManager::addMissionStateCount();
        ASSERT_EQ(MissionManager::createOneMission(false).mission, 0);
        MissionManager::addMissionStateCount();
    }
    EXPECT_EQ(done.size(), 30u);
    // The last two counts brought the state back to 2, so it is the finished list, and not the
    // cool-down, that ends the picks.
    EXPECT_EQ(MissionManager::createOneMission(false).mission, 0);
    EXPECT_EQ(MissionManager::createOneMission(true).mission, 0);
}

TEST_F(MissionTest, CheckMissionIsDoneMatchesWholeNumbers) {
    for (int m = 1; m <= 30; ++m) EXPECT_FALSE(MissionManager::checkMissionIsDone(m)) << m;
    store()->setStringForKey("doneMissions", "0:5:12");
    EXPECT_TRUE(MissionManager::checkMissionIsDone(5));
    EXPECT_TRUE(MissionManager::checkMissionIsDone(12));
    // 1 and 2 occur as digits inside the stored 12, and 15 and 50 contain the stored 5. A plain
    // text search or a partial match would get some of these wrong.
    EXPECT_FALSE(MissionManager::checkMissionIsDone(1));
    EXPECT_FALSE(MissionManager::checkMissionIsDone(2));
    EXPECT_FALSE(MissionManager::checkMissionIsDone(15));
    EXPECT_FALSE(MissionManager::checkMissionIsDone(50));
}

TEST_F(MissionTest, CheckOneGameWithEightGamesDoneAlwaysPicksTheNinth) {
    for (int open = 1; open <= 9; ++open) {
        std::vector<int> doneMissions, openMissions;
        // Sorts the missions into those of the open game and those of the other eight, which are
        // then stored as done.
        for (int m = 1; m <= 30; ++m) (row(m)->game == open ? openMissions : doneMissions).push_back(m);
        ASSERT_FALSE(openMissions.empty());
        // Also the open game's first mission done: its next one is the pick.
        std::vector<int> alsoFirst = doneMissions;
        alsoFirst.push_back(openMissions[0]);
        for (const auto& done : {doneMissions, alsoFirst}) {
            store()->setStringForKey("doneMissions", doneText(done));
            // The second list is longer by one, so this is 0 or 1: the position of the first
            // undone mission among those of the open game.
            size_t next = done.size() - doneMissions.size();
            // A game with a single mission has nothing left once that one is done, so there is no
            // pick to expect.
            if (next >= openMissions.size()) continue;
            int expected = openMissions[next];
            // Whichever game a seed draws first, the search has to end at the only open one. The
            // level stays 0 because checkOneGame does not set it.
            for (long seed = 1; seed <= 40; ++seed) {
                engine::seedRandom(seed);
                MissionStruct m = MissionManager::checkOneGame();
                ASSERT_EQ(text(m), text(MissionStruct{open, expected, row(expected)->asker, 0}))
                    << "open game " << open << ", seed " << seed;
            }
        }
    }
}

TEST_F(MissionTest, CheckOneGameDrawsEveryGameAndOnlyFirstUndoneMissions) {
    store()->setStringForKey("doneMissions", "0:1:2");
    std::set<int> games;
    for (long seed = 1; seed <= 200; ++seed) {
        engine::seedRandom(seed);
        MissionStruct m = MissionManager::checkOneGame();
        games.insert(m.game);
        // The first undone mission of its game: no lower undone mission has that game.
        for (int lower = 1; lower < m.mission; ++lower)
            EXPECT_TRUE(row(lower)->game != m.game || MissionManager::checkMissionIsDone(lower)) << text(m);
        EXPECT_FALSE(MissionManager::checkMissionIsDone(m.mission));
        EXPECT_EQ(m.level, 0);
    }
    // With only missions 1 and 2 done, the 200 seeds together must reach each of the nine games.
    EXPECT_EQ(games, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// With nothing left to find, a search that draws until it hits an open game would never return. An
// empty record and a log line are expected.
TEST_F(MissionTest, CheckOneGameWithEveryMissionDoneEnds) {
    std::vector<int> all;
    for (int m = 1; m <= 30; ++m) all.push_back(m);
    store()->setStringForKey("doneMissions", doneText(all));
    kqtest::LogCapture log;
    EXPECT_EQ(text(MissionManager::checkOneGame()), text(MissionStruct{}));
    EXPECT_TRUE(log.contains("every mission is done", "KQUtils"));
}

}  // namespace
