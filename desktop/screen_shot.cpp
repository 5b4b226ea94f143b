#include "screen_shot.h"

namespace kqdesktop {

bool writeScreenShot(const std::string&, std::string& why) {
    // The headless GL context and the screen read-back come with the rendering back-end.
    why = "unavailable: this build has no rendering back-end yet";
    return false;
}

}  // namespace kqdesktop
