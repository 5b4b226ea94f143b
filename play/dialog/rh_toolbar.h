#pragma once
// RHToolbar: the dialog kit's button bar. A framework layer whose image buttons all report
// their clicks to one callback; it toggles the music itself on the button tagged 3102 and
// listens for the hardware back and menu keys. Without buttons it is a key catcher only
// (createBackKey). The back and menu keys share one 800 ms debounce across every bar, so a
// key that reaches several visible bars acts once, on the front-most.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "app/common/kq_back_key.h"
#include "app/host/kq_host_actions.h"
#include "engine/event/event.h"
#include "toolkit/layers/kq_layer.h"

class KQButton;

class RHToolbar : public KQLayer {
public:
    // Receives every button click: the button and the touch event (null from a key).
    using MenuCallback = KQBase::TouchCallback;
    using BackKeyCallback = std::function<void()>;

    // Button tags shared by the dialog kit, the tool bars and the scene base.
    static constexpr int kTagMenu = 3101;
    static constexpr int kTagMusic = 3102;
    static constexpr int kTagClose = 3103;
    static constexpr int kTagSecondClose = 3104;
    static constexpr int kTagHome = 3105;

    static constexpr int kKeyBack = 6;
    static constexpr int kKeyMenu = 18;
    // A back or menu key this soon (or sooner) after the last accepted one is ignored.
    static constexpr int64_t kKeyIntervalMs = 800;
    // The host's quit prompt, asked for by the menu key.
    static constexpr int kHostActionQuitPrompt = KQHostActionQuitPrompt;

    static constexpr const char* kDefaultMusicOnFile = "button/music_def_on.png";
    static constexpr const char* kDefaultMusicOffFile = "button/music_def_off.png";

    // Auto-released, or null when the set-up fails.
    static RHToolbar* create(const MenuCallback& callback);
    // A bar without buttons whose back key runs callback; it works while it is visible
    // where its creator adds it.
    static RHToolbar* createBackKey(const BackKeyCallback& callback);

    // An image button at (x, y) reporting to onMenuButtonClick, added at z; it swallows
    // its touches at touchPriority (0: scene-graph order). Null when the image does not load.
    KQButton* addButton(const std::string& image, float x, float y, int tag, float scale = 1.0f,
                        const std::string& pressedSuffix = std::string(),
                        const std::string& secondSuffix = std::string(), int z = 0, int touchPriority = 0);
    // The child with the tag when it is a button, else null.
    KQButton* getButtonByTag(int tag) const;

    // Images of the music button (3102) while the music plays and while it is muted;
    // empty names stand for the default images.
    void setMusicButtonFile(const std::string& onFile, const std::string& offFile);
    void resetMusicButtonStatus() { musicButtonStatus(); }

    // The back key may then press a close or home button that is hidden.
    void setInvisibleBackKey(bool on) { _invisibleBackKey = on; }
    bool isInvisibleBackKey() const { return _invisibleBackKey; }
    void setOnBackKey(const BackKeyCallback& callback) { _onBackKey = callback; }

    // Switches the back key of every bar (the loading screen turns it off while it loads).
    static void setBackKeyEnabled(bool enabled) { KQBackKey::setEnabled(enabled); }
    static bool isBackKeyEnabled() { return KQBackKey::isEnabled(); }

    // Every button click: 3102 toggles music and effects together; then the click callback.
    virtual void onMenuButtonClick(engine::Node* node, KQTouchEvent* event);
    using KQLayer::init;
    // The framework layer's set-up, the keyboard listener and the click callback.
    virtual bool init(const MenuCallback& callback);

    void onEnter() override;
    // Back: presses the bar's close (3103), home (3105) or second close (3104) button and
    // runs the back-key callback. Menu: the host's quit prompt. Ignored while the bar is
    // hidden somewhere up its parent chain.
    virtual void onKeyReleased(engine::EventKeyboard::KeyCode code, engine::Event* event);

protected:
    // Loads the music button's image for the current music mute.
    void musicButtonStatus();

    std::string _musicOnFile;
    std::string _musicOffFile;
    MenuCallback _menuCallback;
    BackKeyCallback _onBackKey;
    bool _invisibleBackKey = false;

private:
    void onBackKey();
    void onMenuKey();

    // Engine milliseconds of the last accepted back and menu keys, shared by every bar.
    static int64_t s_keyBackClickedTime;
    static int64_t s_keyMenuClickedTime;
};
