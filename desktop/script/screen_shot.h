#pragma once
// Writes a PNG of the screen (the runner's --shot).
#include <string>

namespace kqdesktop {

// False with the reason in why when no picture was written.
bool writeScreenShot(const std::string& file, std::string& why);

}  // namespace kqdesktop
