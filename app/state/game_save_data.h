#pragma once
// The game state: properties the scenes share for the life of the process, plus the
// outfits, the clothes won and the first play day, which live in the key-value store.
//
// Stored keys:
//   "girlEquip", "boyEquip": "clothes:hat:shoes:addition", one digit each, default "0:0:0:0"
//   "girlNewCloths", "boyNewCloths": "0" then ":" and each clothes id won, default "0"
//   "firstGameDay": year * 10000 + month * 100 + day of the local calendar, 0 for none
// Main thread only.
#include <ctime>
#include <string>
#include <vector>

// A virtual get and set pair over a member that starts at its in-class value.
#define KQ_GAME_STATE_PROPERTY(Type, member, Name, start)      \
protected:                                                     \
    Type member = start;                                       \
                                                               \
public:                                                        \
    virtual Type get##Name() const { return member; }          \
    virtual void set##Name(Type value) { member = value; }

class GameSaveData {
public:
    // The first call makes the state and runs initNewCloths() and saveFirstDay().
    static GameSaveData* getInstance();
    static void destroy();
    GameSaveData(const GameSaveData&) = delete;
    GameSaveData& operator=(const GameSaveData&) = delete;

    // The properties, in slot order (each pair is a getter then a setter).
    KQ_GAME_STATE_PROPERTY(int, _score, Score, 0)
    KQ_GAME_STATE_PROPERTY(int, _gotExp, GotExp, 0)
    KQ_GAME_STATE_PROPERTY(bool, _isLaunchGame, IsLaunchGame, true)
    KQ_GAME_STATE_PROPERTY(bool, _haveNewMission, HaveNewMission, false)
    KQ_GAME_STATE_PROPERTY(int, _gameLoading, GameLoading, -1)
    KQ_GAME_STATE_PROPERTY(int, _p003PaperIndex, P003PaperIndex, 0)
    KQ_GAME_STATE_PROPERTY(int, _p004GraphIndex, P004GraphIndex, -1)
    KQ_GAME_STATE_PROPERTY(int, _p004HatIndex, P004HatIndex, -1)
    KQ_GAME_STATE_PROPERTY(bool, _isP004OpenBox, IsP004OpenBox, false)
    KQ_GAME_STATE_PROPERTY(bool, _isP007FirstIn, IsP007FirstIn, true)
    KQ_GAME_STATE_PROPERTY(bool, _isP009FirstIn, IsP009FirstIn, true)
    KQ_GAME_STATE_PROPERTY(int, _playGameCount, PlayGameCount, 0)
    KQ_GAME_STATE_PROPERTY(std::vector<int>, _npcMissionState, NpcMissionState, std::vector<int>(10, 0))
    KQ_GAME_STATE_PROPERTY(int, _missionGameIndex, MissionGameIndex, 0)
    KQ_GAME_STATE_PROPERTY(bool, _isMissionComplete, IsMissionComplete, false)
    KQ_GAME_STATE_PROPERTY(std::vector<std::string>, _girlNewCloths, GirlNewCloths, {})
    KQ_GAME_STATE_PROPERTY(std::vector<std::string>, _boyNewCloths, BoyNewCloths, {})
    KQ_GAME_STATE_PROPERTY(int, _charBoostGameCount, CharBoostGameCount, 0)
    KQ_GAME_STATE_PROPERTY(bool, _isBackGame, IsBackGame, false)

public:
    // Declared after the properties so that they take the first virtual slots.
    virtual ~GameSaveData() = default;

    void addScore(int n);

    // The outfit: index is the outfit page 0 to 9 of the part; anything else is refused
    // (logged, nothing stored). girl true for "girlEquip", false for "boyEquip".
    void saveCloth(int index, bool girl);
    void saveHat(int index, bool girl);
    void saveShoes(int index, bool girl);
    void saveAddtion(int index, bool girl);
    // The stored page of the part; 0 for a field that cannot be read.
    int getSavedCloth(bool girl) const;
    int getSavedHat(bool girl) const;
    int getSavedShoes(bool girl) const;
    int getSavedAddtion(bool girl) const;

    // Appends the id to the in-memory list and to the stored text.
    void addNewCloths(int id, bool girl);
    // Refills both in-memory lists from the stored texts.
    void initNewCloths();

    // Appends to out every piece between separators and the rest after the last one; an
    // empty text gives one empty piece, an empty separator the whole text.
    static void split(const std::string& text, const std::string& separator, std::vector<std::string>& out);

    // Today as year * 10000 + month * 100 + day; stores it as the first day when none is.
    int getCurDayInt();
    void saveFirstDay();
    // Calendar days between the first play day and today; 0 without a first day.
    int getTimeGap();
    // The local time of 00:00:01 on such a day number.
    static std::time_t intToTime(int day);

protected:
    GameSaveData() = default;

private:
    void saveOutfitField(int field, int index, bool girl);
    int getOutfitField(int field, bool girl) const;

    static GameSaveData* s_instance;
};

#undef KQ_GAME_STATE_PROPERTY
