#pragma once
// The mission service over the key-value store.
//
// Stored keys:
//   "missionData": state * 1000000 + mission * 10000 + asker * 100 + level. State 2: a
//     mission may be active or picked; 0 and 1: the cool-down after a completed mission.
//     Mission and asker are 0 while none is picked; level is 0 to 30.
//   "doneMissions": "0" then ":" and the number of each completed mission.
//   "giftLevel": the level of the last completed mission, default 0.
// A new mission (state 2) stays until its game is finished or it is given up; completing
// it starts the cool-down at state 0, and every other finished game advances the state by
// one. Main thread only.

// A mission; all four 0 means none.
struct MissionStruct {
    int game = 0;     // game index 1 to 9 (the scene base maps it to a scene number)
    int mission = 0;  // 1 to 30, the row "mission%02d" of the mission table
    int asker = 0;    // 1 to 3, the row's asker
    int level = 0;    // the gift level that completing it leads to
};

class MissionManager {
public:
    // The current mission, or a new one; the empty record when all missions are done or
    // during the cool-down. refresh drops the current mission (the level stays).
    static MissionStruct createOneMission(bool refresh);
    // The first undone mission of a random game among those that still have one (its level
    // is 0); the empty record when every mission is done.
    static MissionStruct checkOneGame();
    static bool checkMissionIsDone(int mission);
    // After a finished game that was not the mission's: one step of the cool-down.
    static void addMissionStateCount();
    // Records the current mission as done and starts the cool-down.
    static void missionComplete();
};
