// The dialog kit's button bar: clicks to one callback, the music toggle, and the back and
// menu keys with their shared debounce.
#include "play/dialog/rh_toolbar.h"

#include <limits>

#include "app/host/kq_utils_host.h"
#include "app/sound/kq_audio.h"
#include "engine/event/event_dispatcher.h"
#include "engine/event/event_listener.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

namespace {
// No key accepted yet: the engine clock starts at 0, so a stored 0 would swallow every key
// of the first 800 ms of the process.
constexpr int64_t kNoKeyYet = std::numeric_limits<int64_t>::min();

// The sentinel is tested first because subtracting it from now would overflow. The limit itself
// still counts as too soon: after a key at 1000 ms, one at 1800 is swallowed and one at 1801
// passes.
bool tooSoon(int64_t last, int64_t now) { return last != kNoKeyYet && now - last <= RHToolbar::kKeyIntervalMs; }
}  // namespace

// Static, so the bars share it: once one bar has taken a back key, another bar that gets the same
// key finds it too soon. The menu key has its own time and is not held up by a back key.
int64_t RHToolbar::s_keyBackClickedTime = kNoKeyYet;
int64_t RHToolbar::s_keyMenuClickedTime = kNoKeyYet;

RHToolbar* RHToolbar::create(const MenuCallback& callback) { return engine::createWithInit<RHToolbar>(callback); }

// A bar without buttons of its own; onBackKey accepts the key on the strength of the callback
// alone.
RHToolbar* RHToolbar::createBackKey(const BackKeyCallback& callback) {
    RHToolbar* bar = create(nullptr);
    if (bar) bar->setOnBackKey(callback);
    return bar;
}

bool RHToolbar::init(const MenuCallback& callback) {
    if (!KQLayer::init()) return false;
    auto* listener = engine::EventListenerKeyboard::create();
    listener->onKeyReleased = [this](engine::EventKeyboard::KeyCode code, engine::Event* event) {
        onKeyReleased(code, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    _menuCallback = callback;
    return true;
}

// The mute state may have changed while the bar was off screen, so the music button's picture is
// refreshed at each entry.
void RHToolbar::onEnter() {
    KQLayer::onEnter();
    musicButtonStatus();
}

// ---- buttons ----

KQButton* RHToolbar::addButton(const std::string& image, float x, float y, int tag, float scale,
                               const std::string& pressedSuffix, const std::string& secondSuffix, int z,
                               int touchPriority) {
    KQButton* button = KQButton::create(image);
    if (!button) {
        KQUtils::logDebug(__func__, "cannot load " + image);
        return nullptr;
    }
    button->setPosition(x, y);
    button->setScale(scale);
    button->setTag(tag);
    button->setSelectedSpriteSuffix(pressedSuffix, secondSuffix, false);
    button->setTouchSwallowsTouches(true);
    button->setTouchPriority(touchPriority);
    // Through the object, so a derived bar's override sees every click.
    button->setOnClick([this](engine::Node* node, KQTouchEvent* event) { onMenuButtonClick(node, event); });
    addChild(button, z);
    return button;
}

// Null also when the child with that tag is not a KQButton.
KQButton* RHToolbar::getButtonByTag(int tag) const {
    return dynamic_cast<KQButton*>(getChildByTag(tag));
}

// ---- music ----

void RHToolbar::setMusicButtonFile(const std::string& onFile, const std::string& offFile) {
    _musicOnFile = onFile;
    _musicOffFile = offFile;
}

// Picks the picture from the mute state, with the default file standing in for a name that was not
// set. Does nothing on a bar without a music button.
void RHToolbar::musicButtonStatus() {
    KQButton* button = getButtonByTag(kTagMusic);
    if (!button) return;
    std::string file;
    if (KQUtils::getIsBGMusicMute())
        file = _musicOffFile.empty() ? kDefaultMusicOffFile : _musicOffFile;
    else
        file = _musicOnFile.empty() ? kDefaultMusicOnFile : _musicOnFile;
    button->loadSpriteTexture(file, false, true);
}

// The toggle comes before the callback, so the owner already sees the new mute state. The event is
// null when the back key is the source.
void RHToolbar::onMenuButtonClick(engine::Node* node, KQTouchEvent* event) {
    if (node && node->getTag() == kTagMusic) {
        // Music and effects are switched together.
        const bool mute = !KQUtils::getIsBGMusicMute();
        KQUtils::setIsBGMusicMute(mute);
        KQUtils::setIsEffectMute(mute);
        musicButtonStatus();
    }
    if (_menuCallback) _menuCallback(node, event);
}

// ---- keys ----

void RHToolbar::onKeyReleased(engine::EventKeyboard::KeyCode code, engine::Event*) {
    if (!KQUtils::isVisibleInParent(this)) return;
    const int key = static_cast<int>(code);
    if (key == kKeyBack)
        onBackKey();
    else if (key == kKeyMenu)
        onMenuKey();
}

// Looks for the close button, then home, then the second close; the first one found is used even
// if it is disabled, with no fallback to the next.
void RHToolbar::onBackKey() {
    KQButton* button = getButtonByTag(kTagClose);
    if (!button) button = getButtonByTag(kTagHome);
    if (!button) button = getButtonByTag(kTagSecondClose);
    // Checked before the time is touched, so a bar that has no use for the key does not use up the
    // interval for the others.
    if (!isBackKeyEnabled() || (!button && !_onBackKey)) return;
    const int64_t now = KQUtils::millisecond();
    if (tooSoon(s_keyBackClickedTime, now)) return;
    s_keyBackClickedTime = now;

    // The click may close the dialog that holds this bar.
    engine::RefPtr<RHToolbar> self(this);
    // Calls the bar's click method directly, with no touch event. A disabled button is skipped,
    // and so is a hidden one unless _invisibleBackKey is set, but the time stays taken and the
    // back callback below still runs.
    if (button && button->isEnabled() && (_invisibleBackKey || KQUtils::isVisibleInParent(button)))
        onMenuButtonClick(button, nullptr);
    // A copy: the callback may replace itself.
    if (BackKeyCallback onBack = _onBackKey) onBack();
}

// Needs no button or callback: an accepted key goes straight to the host as a quit prompt request.
void RHToolbar::onMenuKey() {
    const int64_t now = KQUtils::millisecond();
    if (tooSoon(s_keyMenuClickedTime, now)) return;
    s_keyMenuClickedTime = now;
    KQUtils::callaction_void(kHostActionQuitPrompt, "");
}
