// The scene base's per-number tables (analytics id, game group, first scene, music), its
// analytics steps, the finish operation and the debug buttons.
#include <cstdio>
#include <string>

#include "app/common/common.h"
#include "app/host/kq_utils_host.h"
#include "app/loading/loading.h"
#include "app/sound/kq_audio.h"
#include "app/state/game_save_data.h"
#include "app/state/mission_manager.h"
#include "engine/base/log.h"
#include "engine/io/user_default.h"
#include "play/base/p_base.h"
#include "play/dialog/pop_finish.h"
#include "play/dialog/test_game_menu.h"
#include "toolkit/button/kq_button.h"

namespace {
// Answers questions about a scene's game number from one constant table and runs the steps that
// close a game. The small getters search the table afresh on each call, so getGameNumber alone
// decides their results and nothing is cached. The analytics methods hand the row's type and id to
// sendGroupEvent, which picks the event name. pGameFinish joins these with the saved state in a
// fixed order: score and experience, dialog, silence, mission, then events and play counts. The
// _gameFinished flag guards that whole run.
constexpr const char* kTag = "KQUtils";

// One row per game number. Numbers 3 and 4 share an id and a track and differ only in miniGame,
// and so do 5 and 6, so an id alone does not identify a scene.
struct GameRow {
    GameNumber number;
    const char* umengId;
    int type;
    bool miniGame;
    const char* music;
};

// clang-format off
constexpr GameRow kGames[] = {
    { 1, "p001_teaparty",   1, true,  "BGM:p001_teaparty03"},
    { 2, "p002_musicHouse", 1, true,  ""},
    { 3, "p003_windmill",   1, true,  "BGM:p003_windmill"},
    { 4, "p003_windmill",   1, false, "BGM:p003_windmill"},
    { 5, "p004_gopherlost", 2, true,  "BGM:p004_gopherlost"},
    { 6, "p004_gopherlost", 2, false, "BGM:p004_gopherlost"},
    { 7, "p005_monkeyeat",  2, true,  "BGM:p005_monkeyeat"},
    { 8, "p006_treehole",   2, true,  "BGM:p006_treehole"},
    { 9, "p007_anolehunt",  1, true,  "BGM:p007_anolehunt"},
    {10, "p008_skymirror",  2, true,  "BGM:p008_skymirror"},
    {11, "p009_cloudcatch", 2, true,  "BGM:p009_cloudcatch"},
    {16, "",                0, false, "BGM:p031_cloth"},
    {20, "",                0, false, "BGM:p031_cloth"},
};
// clang-format on
constexpr GameRow kOtherGame = {0, "", 0, false, ""};

// Returns a reference to a constant with static storage, so callers may keep it and need no null
// check. An unlisted number such as 12 gets kOtherGame: empty id, type 0, no mini game, no music.
const GameRow& gameRow(GameNumber number) {
    for (const GameRow& row : kGames)
        if (row.number == number) return row;
    return kOtherGame;
}

// Sends "<stem>_free" or "<stem>_pay" by the game group with the id; nothing for group 0
// or an empty id.
void sendGroupEvent(const char* stem, int type, const std::string& id) {
    // With other types stopped here, the choice below only has to tell 1 from 2: stem "gameIn"
    // with type 2 becomes "gameIn_pay".
    if (id.empty() || (type != 1 && type != 2)) return;
    std::string name = std::string(stem) + (type == 1 ? "_free" : "_pay");
    KQUtils::umengEvent1(name.c_str(), id.c_str());
}

// Scenes that set their own stars and experience before the finish.
bool keepsStars(GameNumber n) { return n == 4 || n == 9 || n == 11; }
// Builds on keepsStars, so a number added there keeps its experience too. Number 1 keeps its
// experience but still gets random stars.
bool keepsExp(GameNumber n) { return n == 1 || keepsStars(n); }

// The format must take exactly one int. Text beyond 31 characters is cut off, not written past the
// buffer; "time%d" with 12 gives "time12".
std::string numbered(const char* format, int n) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return text;
}
}  // namespace

std::string PBase::getGameIdForUmeng() { return gameRow(getGameNumber()).umengId; }

int PBase::getGameType() { return gameRow(getGameNumber()).type; }

bool PBase::isMiniGame() { return gameRow(getGameNumber()).miniGame; }

std::string PBase::getGameName() { return Common::getGameName(getGameNumber()); }

void PBase::playGameBgMusic() {
    const char* music = gameRow(getGameNumber()).music;
    // An empty track, as for number 2, skips the call and leaves the background music as it is.
    if (*music) Common::sound.playBackgroundMusic(music, -1);
}

int64_t PBase::getCostMillisecond() const { return KQUtils::millisecond() - _startTime; }

// Integer division drops the remainder here and in the minutes: 119999 ms gives 119 s and 1 min.
int64_t PBase::getCostSecond() const { return getCostMillisecond() / 1000; }

int64_t PBase::getCostMinute() const { return getCostSecond() / 60; }

void PBase::umengGameInEvent() { sendGroupEvent("gameIn", getGameType(), getGameIdForUmeng()); }

void PBase::umengBackButtonEvent() {
    sendGroupEvent("gameBack", getGameType(), getGameIdForUmeng());
    // A second event for numbers 3 to 6, because the shared ids in the group event cannot tell
    // their two stages apart.
    switch (getGameNumber()) {
        case 6: KQUtils::umengEvent1("p004", "back_door"); break;
        case 5: KQUtils::umengEvent1("p004", "back_maze"); break;
        case 3: KQUtils::umengEvent1("p003", "back_deco"); break;
        case 4: KQUtils::umengEvent1("p003", "back_cloud"); break;
        default: break;
    }
}

void PBase::umengGameFinishEvent() { sendGroupEvent("gameFinish", getGameType(), getGameIdForUmeng()); }

// Indexes 3 and 4 cover two scenes each, so from index 5 on the number runs two ahead: 5 gives 7
// and 9 gives 11. secondStage matters for 3 and 4 alone. Index 0 also lands on number 1 through
// the default.
GameNumber PBase::getGameNumberByIndex(int index, bool secondStage) {
    switch (index) {
        case 2: return 2;
        case 3: return secondStage ? 4 : 3;
        case 4: return secondStage ? 6 : 5;
        case 5: return 7;
        case 6: return 8;
        case 7: return 9;
        case 8: return 10;
        case 9: return 11;
        default: return 1;
    }
}

void PBase::pGameFinish() {
    // A scene that finished twice would count its mission, play count and events twice.
    if (_gameFinished) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: scene %d finished already", __func__, getGameNumber());
        return;
    }
    // Set before any work, so a call that arrives while the steps below still run is turned away
    // too.
    _gameFinished = true;

    const GameNumber number = getGameNumber();
    GameSaveData* state = GameSaveData::getInstance();
    // randomInt(n) yields 0 to n - 1, as showScore relies on for its index, so the score is 2, 3
    // or 4. Score and experience are stored before the dialog is built.
    if (!keepsStars(number)) state->setScore(KQUtils::randomInt(3) + 2);
    if (!keepsExp(number)) state->setGotExp(KQUtils::randomInt(2) == 1 ? 80 : 75);

    PopFinish* dialog =
        PopFinish::create(number == 2 ? eFinishTypeMusicHouse : eFinishTypeNormal, std::string());
    if (dialog) {
        addChild(dialog, kFinishZ);
        dialog->show();
    } else {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: no finish dialog", __func__);
    }

    KQUtils::stopBackgroundMusic();
    // Marks every key not paused and done, and stops every effect.
    Common::sound.stopAll();

    const int index = state->getMissionGameIndex();
    // Passing true asks for the last stage: with index 3 only number 4 completes the mission,
    // while number 3 is counted in the other branch. The test for a positive index is needed
    // because index 0 would otherwise match number 1.
    if (index > 0 && number == getGameNumberByIndex(index, true)) {
        state->setMissionGameIndex(0);
        state->setIsMissionComplete(true);
    } else {
        MissionManager::addMissionStateCount();
    }

    umengGameFinishEvent();

    engine::UserDefault* store = engine::UserDefault::getInstance();
    const int count = store->getIntegerForKey("playGameCount", 0) + 1;
    store->setIntegerForKey("playGameCount", count);
    KQUtils::umengEvent1("gameTime", numbered("time%d", count).c_str());

    const int day = state->getTimeGap();
    // Sends gameDay once per stored day value, however many games are finished on it. The default
    // of -1 makes the first finish differ from a day of 0.
    if (store->getIntegerForKey("playGameDay", -1) != day) {
        store->setIntegerForKey("playGameDay", day);
        KQUtils::umengEvent1("gameDay", numbered("day%d", day).c_str());
    }
}

void PBase::initDebugButtons() {
    struct DebugButton {
        const char* title;
        float y;
        std::function<void()> action;
    };
    const DebugButton buttons[] = {
        {"Restart", 40, [this] { Loading::gotoScene(getGameNumber(), nullptr); }},
        {"Show Menu", 100, [] { TestGameMenu::show(); }},
    };
    for (const DebugButton& entry : buttons) {
        KQButton* button = KQButton::create("button/menu.png");
        if (!button) continue;
        button->setTitle(entry.title);
        button->setOpacity(128);
        button->setAnchorPoint(engine::Vec2(1, 0));
        button->setPosition(engine::Vec2(_visibleRect.getMaxX() - 10, _visibleOrigin.y + entry.y));
        // Copied because the click handler outlives both the loop and the array; a reference to
        // entry would dangle.
        std::function<void()> action = entry.action;
        button->setOnClick([action](engine::Node*, KQTouchEvent*) { action(); });
        addChild(button, kFinishZ);
    }
}
