#pragma once
// The runner's stand-ins for the scenes that are not built yet: a home scene (the splash
// shows it after its 3 s, and it is registered under 91) and one play scene (90). A tap on
// the home stand-in goes to the play stand-in through the loading screen; the back key there
// goes home again. Both print the input they receive.
namespace kqdesktop {

constexpr int kStandInPlayScene = 90;
constexpr int kStandInHomeScene = 91;

// Makes the splash build the home stand-in.
void installStandInScenes();
// Input the stand-ins received.
int standInTouches();
int standInKeys();

}  // namespace kqdesktop
