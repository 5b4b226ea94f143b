/*
 * Runs the mission cycle on one packed integer in the key-value store. createOneMission() returns
 * the stored mission or has checkOneGame() draw one, which it then stores and announces through
 * GameSaveData. missionComplete() adds the number to the done list and resets the state to 0;
 * addMissionStateCount() raises it again until a new mission may be picked.
 */
#include "app/state/mission_manager.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/state/game_save_data.h"
#include "engine/base/log.h"
#include "engine/io/user_default.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

namespace {

constexpr int kMissionCount = 30;
constexpr int kGameCount = 9;
constexpr int kStateMissionOpen = 2;
constexpr int kFreshMissionData = 2000000;  // state 2, no mission, level 0

// "missionData", or def when it is missing or negative (never written so by this service).
int readMissionData(int def) {
    int a = engine::UserDefault::getInstance()->getIntegerForKey("missionData", def);
    if (a >= 0) return a;
    engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: stored missionData %d is unreadable", __func__, a);
    return def;
}

const MissionTemplate* missionRow(int mission) {
    // Stored numbers come through here unchecked, so the range test also bounds the key: 7 becomes
    // "mission07".
    if (mission < 1 || mission > kMissionCount) return nullptr;
    char key[16];
    std::snprintf(key, sizeof key, "mission%02d", mission);
    return ConfigDataTemplate<MissionTemplate>::Tem(key);
}

}  // namespace

MissionStruct MissionManager::createOneMission(bool refresh) {
    int a = readMissionData(kFreshMissionData);
    auto* store = engine::UserDefault::getInstance();
    // Level 30 was the last one to reach, so nothing more is handed out, even on a refresh.
    if (store->getIntegerForKey("giftLevel", 0) > kMissionCount - 1) return MissionStruct{};
    int level = a % 100;
    // Sets state 2 as well, so a refresh also ends a cool-down: 2070205 becomes 2000005.
    if (refresh) a = kFreshMissionData + level;
    if (a / 1000000 != kStateMissionOpen) return MissionStruct{};

    MissionStruct result;
    // 2070205 reads as state 2, mission 7, asker 2, level 5.
    int mission = a % 1000000 / 10000;
    int asker = a % 10000 / 100;
    const MissionTemplate* row = missionRow(mission);
    if (row) {
        result = MissionStruct{row->game, mission, asker, level};
    } else {
        // A mission number without a row (0 with an asker, above 30) counts as none.
        if (mission != 0 || asker != 0)
            engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: stored mission %d, asker %d is unreadable; picking anew", __func__,
                         mission, asker);
        result = checkOneGame();
        if (result.mission == 0) return MissionStruct{};
        // A normal pick moves one level up, so fresh data starts at level 1; a refresh swaps the
        // mission without raising the level.
        result.level = refresh ? level : level + 1;
        GameSaveData::getInstance()->setHaveNewMission(true);
        store->setIntegerForKey("missionData",
                                kFreshMissionData + result.mission * 10000 + result.asker * 100 + result.level);
    }
    GameSaveData* state = GameSaveData::getInstance();
    // Index 0 stands for no mission game while the current one is flagged complete.
    state->setMissionGameIndex(state->getIsMissionComplete() ? 0 : result.game);
    return result;
}

MissionStruct MissionManager::checkOneGame() {
    // The first undone mission of each game; a draw among these always finds one.
    MissionStruct firstUndone[kGameCount + 1];
    for (int mission = 1; mission <= kMissionCount; ++mission) {
        if (checkMissionIsDone(mission)) continue;
        const MissionTemplate* row = missionRow(mission);
        if (!row || row->game < 1 || row->game > kGameCount) continue;
        // Missions are walked in ascending order, so the slot keeps the lowest undone number of
        // its game.
        if (firstUndone[row->game].mission == 0) firstUndone[row->game] = MissionStruct{row->game, mission, row->asker, 0};
    }
    // Listing each open game once gives the draw one entry per game, however many missions it has
    // left.
    std::vector<int> games;
    for (int g = 1; g <= kGameCount; ++g)
        if (firstUndone[g].mission != 0) games.push_back(g);
    if (games.empty()) {
        KQUtils::logWarning(__func__, "every mission is done");
        return MissionStruct{};
    }
    return firstUndone[games[KQUtils::randomInt(static_cast<int>(games.size()))]];
}

bool MissionManager::checkMissionIsDone(int mission) {
    std::vector<std::string> done;
    GameSaveData::split(engine::UserDefault::getInstance()->getStringForKey("doneMissions", ""), ":", done);
    // Whole pieces are compared, so mission 1 is not found in "0:12".
    std::string number = std::to_string(mission);
    for (const std::string& piece : done)
        if (piece == number) return true;
    return false;
}

void MissionManager::addMissionStateCount() {
    int a = readMissionData(0);
    int state = a / 1000000;
    // At state 2 the value may hold a picked mission, which the write below would erase.
    if (state >= kStateMissionOpen) return;
    // With level 5 the value goes from 5 to 1000005 and then 2000005, so two finished games end
    // the cool-down.
    engine::UserDefault::getInstance()->setIntegerForKey("missionData", (state + 1) * 1000000 + a % 100);
}

void MissionManager::missionComplete() {
    // Mission and level are taken out before missionData is overwritten. 2070205 leaves
    // missionData 5, giftLevel 5 and ":7" added to the done list; the bare level means state 0
    // with no mission.
    int a = readMissionData(0);
    int mission = a % 1000000 / 10000;
    int level = a % 100;
    auto* store = engine::UserDefault::getInstance();
    store->setIntegerForKey("missionData", level);
    store->setStringForKey("doneMissions", store->getStringForKey("doneMissions", "0") + ":" + std::to_string(mission));
    store->setIntegerForKey("giftLevel", level);
}
