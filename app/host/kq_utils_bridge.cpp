// KQUtils: the host channel, the native entry with its dispatch, and the bridge's start.
#include <string>
#include <utility>
#include <vector>

#include "app/host/kq_host_volume.h"
#include "app/host/kq_utils_timer.h"
#include "app/sound/kq_audio.h"
#include "engine/base/log.h"
#include "engine/event/event_dispatcher.h"
#include "engine/host/host.h"
#include "engine/image/texture_cache.h"
#include "engine/io/value.h"
#include "engine/io/user_default.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/utils/kq_utils_capture.h"
#include "engine/scene/director.h"
#include "app/host/kq_utils_host.h"
#include "toolkit/utils/kq_utils_capture.h"

namespace {

// The one pending callback and the action it waits for.
KQUtils::ActionCallback s_pendingCallback;
int s_lastCallbackAction = 0;

// The last host answer that was not handled at once.
int s_storedValue = 0;
int s_storedAction = 0;
std::string s_storedText;

// An answer matched to the pending callback, waiting for the timer's tick. It carries its
// own copy of the text, so a later answer can neither change nor free it, and the callback
// that was pending when it came.
struct Delivery {
    int value = 0;
    std::string text;
    KQUtils::ActionCallback callback;
};
std::vector<Delivery> s_deliveries;  // in the order the answers came
unsigned s_clears = 0;               // counts clearActionCallback, which drops what waits

bool s_started = false;

// Every host callback comes in through KQUtils::onNativeCallback.
const bool s_receiverRegistered = [] {
    engine::Host::setReceiver(&KQUtils::onNativeCallback);
    return true;
}();

std::string textOf(const char* text) { return text ? text : ""; }

// Host events carry their data twice: as the event's text value and as an engine value
// (the user data), which stays valid while the listeners run.
void postValueEvent(const std::string& name, engine::Value value) {
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(name, value.asString(), &value);
}

// The more-games events: posted 0.1 s after the host's answer, as the host expects.
void postMoreGameEventLater(const char* what) {
    std::string text = what;
    KQUtils::delayExecute(0.1f, [text](float) { postValueEvent("rhMoreGameEvent", engine::Value(text)); });
}

}  // namespace

void KQUtils::callaction_void(int action, const char* text) {
    engine::Host* host = engine::Host::current();
    if (!host || !host->callVoid(action, textOf(text)))
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: action %d not sent (no host method)", __func__, action);
}

void KQUtils::callaction_void_callback(int action, int value, const char* text, const ActionCallback& callback) {
    s_lastCallbackAction = action;
    s_pendingCallback = callback;
    engine::Host* host = engine::Host::current();
    if (!host || !host->callWithCallback(action, value, textOf(text)))
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: action %d not sent (no host method)", __func__, action);
}

std::string KQUtils::callaction_retstr(int action, const char* text) {
    engine::Host* host = engine::Host::current();
    std::optional<std::string> answer;
    if (host) answer = host->callString(action, textOf(text));
    if (!answer) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: action %d has no host method", __func__, action);
        return std::string();
    }
    return *answer;
}

void KQUtils::onNativeCallback(int value, const char* text, int action) {
    // 15 asks us to free memory; nothing else of the call counts.
    if (value == 15) {
        engine::TextureCache::getInstance()->removeUnusedTextures();
        return;
    }
    std::string body = textOf(text);
    if (action == 56) {
        size_t comma = body.find(',');
        if (comma != std::string::npos && comma > 0)
            postValueEvent(body.substr(0, comma), engine::Value(body.substr(comma + 1)));
        return;
    }
    s_storedValue = value;
    s_storedAction = action;
    s_storedText = std::move(body);
    if (handleActionCallback()) {
        s_storedText.clear();
        return;
    }
    // Every answer to the action the pending callback asked for reaches it (recordings and
    // videos answer more than once), each on the next tick; answers of other actions do not.
    // The callback stays pending until a new request replaces it.
    if (!s_pendingCallback || action != s_lastCallbackAction) return;
    s_deliveries.push_back({value, s_storedText, s_pendingCallback});
    KQUtilsTimer::getInstance()->start();
}

void KQUtils::deliverPendingAnswer() {
    // Answers that come while these run wait for a later tick.
    std::vector<Delivery> due;
    due.swap(s_deliveries);
    const unsigned clears = s_clears;
    for (Delivery& delivery : due) {
        if (clears != s_clears) return;
        delivery.callback(delivery.value, delivery.text.c_str());
    }
}

bool KQUtils::handleActionCallback() {
    switch (s_storedAction) {
        case 16:
            engine::Director::getInstance()->end();
            return true;
        case 68: postMoreGameEventLater("show"); return true;
        case 69: postMoreGameEventLater("close"); return true;
        case 70: postMoreGameEventLater("selected"); return true;
        case 91: {
            // The value of this answer, even when another answer comes within the 0.1 s.
            int value = s_storedValue;
            delayExecute(0.1f, [value](float) { postValueEvent("rhOfferwallNotifi", engine::Value(value)); });
            return true;
        }
        case 76:
        case 95:
            KQHostVolume::restore();
            return true;
        case 94:
            KQHostVolume::silence();
            return true;
        default:
            return false;
    }
}

// Also drops the answers already matched and waiting for the tick: nothing runs after a clear.
void KQUtils::clearActionCallback() {
    s_pendingCallback = nullptr;
    s_deliveries.clear();
    ++s_clears;
}

int KQUtils::getLastActionCallbackType() { return s_lastCallbackAction; }

void KQUtils::delayExecute(float delay, const std::function<void(float)>& fn) { KQUtilsTimer::delayExecute(delay, fn); }

void KQUtils::start() {
    if (s_started) return;
    s_started = true;
    // A timer object made earlier by a timer request is kept: its schedules are still due.
    KQUtilsTimer::getInstance();
    // The toolkit reaches the host's folders and album through these hooks.
    s_getTemporaryFolderPath = [] { return getTemporaryFolderPath(); };
    s_callactionRetstr = [](int action, const char* text) { return callaction_retstr(action, text); };
    s_callactionVoid = [](int action, const char* text) { callaction_void(action, text); };
    KQButton::setClickSoundPlayer(
        [](const std::string& file, bool loop, float volume) { return playEffect(file.c_str(), loop, volume); });
    engine::UserDefault* store = engine::UserDefault::getInstance();
    if (store->getBoolForKey("isFirstRunAfterInstall2", true))
        store->setBoolForKey("isFirstRunAfterInstall2", false);
    else
        store->setBoolForKey("isFirstRunAfterInstall", false);
    store->flush();
}

bool KQUtils::isFirstRunAfterInstall() {
    return engine::UserDefault::getInstance()->getBoolForKey("isFirstRunAfterInstall", true);
}

void KQUtils::onAppResume(bool /*newSession*/) {}
