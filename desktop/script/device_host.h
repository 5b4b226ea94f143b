#pragma once
// The desktop host answering as a device would, for the runner and the scene tests: a real
// temporary folder under the writable folder (action 40), a store name (78) and a device
// type (33), and prompts (yes/no 3, three buttons 27) answered with their first button.
#include <map>
#include <string>

#include "engine/host/host.h"

namespace engine {
class DesktopHost;
}

namespace kqdesktop {

constexpr const char* kDeviceStoreName = "GooglePlay";
constexpr const char* kDeviceType = "Android";

// Installs a desktop host with those answers, then the overrides (string answers by action).
engine::DesktopHost* installDeviceHost(const std::map<int, std::string>& overrides = {});
// The host's channel name, for the summaries.
const char* hostChannelName(engine::HostChannel channel);

}  // namespace kqdesktop
