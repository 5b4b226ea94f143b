/*
 * Installs the desktop host and loads it with what a run needs: the string answers, the prompt
 * replies and, last, the caller's own answers. The channel helper stands apart and only turns an
 * enum value into a word.
 */
#include "desktop/script/device_host.h"

#include "app/host/kq_host_actions.h"
#include "engine/host/desktop_host.h"
#include "engine/io/file_utils.h"

namespace kqdesktop {

engine::DesktopHost* installDeviceHost(const std::map<int, std::string>& overrides) {
    engine::DesktopHost* host = engine::DesktopHost::install();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // Callers append a file name to the folder directly, so it ends with a slash.
    std::string temporary = files->getWritablePath() + "tmp/";
    // The folder is made before its path is handed out as an answer, so whoever asks can write
    // there at once.
    files->createDirectory(temporary);
    host->setAnswer(KQHostActionTemporaryFolderPath, temporary);
    host->setAnswer(KQHostActionPlatformStoreName, kDeviceStoreName);
    host->setAnswer(KQHostActionDeviceType, kDeviceType);
    host->setCallbackReply(KQHostActionMessageYesNo, 1, "yes");
    host->setCallbackReply(KQHostActionMessage3Button, 1, "1");
    // These go in after the defaults and reach string answers only; the two prompt replies are set
    // through another call.
    for (const auto& [action, answer] : overrides) host->setAnswer(action, answer);
    return host;
}

const char* hostChannelName(engine::HostChannel channel) {
    switch (channel) {
        case engine::HostChannel::Void: return "void";
        case engine::HostChannel::Callback: return "callback";
        default: return "string";
    }
}

}  // namespace kqdesktop
