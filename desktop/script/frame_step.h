#pragma once
// One frame of the runner and the scene harness. While a scene change is under way the
// frame first waits until the preloader's workers and the texture loader have finished what
// they hold, so the frame on which a change completes depends on the script alone, not on
// how busy the machine is (the frames run far faster than real time).
namespace kqdesktop {

void stepFrame(float dt);

}  // namespace kqdesktop
