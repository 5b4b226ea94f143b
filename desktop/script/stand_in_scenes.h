#pragma once
// The runner's stand-ins for the scenes that are not built yet: a home scene (the splash
// shows it after its 3 s; also registered under 91) and one play scene (90). A tap on the
// home stand-in goes to the play stand-in through the loading screen; the back key there
// goes home again (to the real home scene once it is registered). Both print the input they
// receive. Each is registered only under a number no scene registered, and the home
// stand-in is built by the splash only while the home scene has not installed its builder.
namespace kqdesktop {

constexpr int kStandInPlayScene = 90;
constexpr int kStandInHomeScene = 91;

// Registers the stand-ins where the numbers are free and, with no home scene builder
// installed, makes the splash build the home stand-in. Call before the launch.
void installStandInScenes();
// Whether the splash builds the home stand-in (false: the real home scene).
bool standInHomeInstalled();
// Input the stand-ins received.
int standInTouches();
int standInKeys();

}  // namespace kqdesktop
