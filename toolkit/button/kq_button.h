#pragma once
// KQButton: the framework's image button, an image view with an optional centred title,
// a click sound and click and idle animations. Its animations scale from the base scale it
// saves when its enter transition finishes and run under the tags 6387-6391.
//
// The click sound is played through a hook the app installs (the toolkit does not depend
// on the app's sound playback): setClickSoundPlayer.
#include <functional>
#include <string>

#include "engine/math/color.h"
#include "toolkit/sprites/kq_sprite_image_view.h"

namespace engine {
class FiniteTimeAction;
class Label;
}  // namespace engine

class KQButton : public KQSpriteImageView {
public:
    // ClickAniType: 0 none, 1 a scale bounce after a click, 2 a squash that follows the finger.
    using ClickAniType = int;
    // NormalAniType: 0 none, 1 a bounce after every 5 s pause, 2 breathing, 3 squishing.
    using NormalAniType = int;
    // Plays a sound effect by name; the answer is its sound id or -1.
    using ClickSoundPlayer = std::function<int(const std::string& name, bool loop, float volume)>;

    static constexpr int kTagClickBounce = 6387;
    static constexpr int kTagIdle = 6388;
    static constexpr int kTagJump = 6389;
    static constexpr int kTagPress = 6390;
    static constexpr int kTagSpringBack = 6391;

    KQButton();
    // Auto-released, or null when the image does not load.
    static KQButton* create(const std::string& file);
    static KQButton* create();

    // ---- class-wide defaults, read by buttons created afterwards ----
    static void setDefaultClickAniType(ClickAniType kind) { s_defaultClickAniType = kind; }
    static void setDefaultNormalAniType(NormalAniType kind) { s_defaultNormalAniType = kind; }
    static void setDefaultClickSoundName(const std::string& name) { s_defaultClickSoundName = name; }
    // The effect playback the click sound goes through; empty plays nothing.
    static void setClickSoundPlayer(const ClickSoundPlayer& player) { s_clickSoundPlayer = player; }

    // ---- title ----
    // Shown only for a non-empty text; null gives the empty text.
    void setTitle(const char* text);
    void setTitle(const std::string& text) { setTitle(text.c_str()); }
    // Only while the button has no title label yet.
    void setTitle(const std::string& text, const std::string& fontFile, float size, const engine::Color3B& color);
    void setTitleSystemFont(const std::string& text, const std::string& fontName, float size,
                            const engine::Color3B& color);
    void setTitleFont(const std::string& fontFile);
    void setTitleColor(const engine::Color3B& color);
    void setTitleFontSize(float size);
    engine::Label* getTitleControl() const { return _titleLabel; }

    // ---- animations and sound ----
    ClickAniType getClickAniType() const { return _clickAniType; }
    void setClickAniType(ClickAniType kind);
    NormalAniType getNormalAniType() const { return _normalAniType; }
    void setNormalAniType(NormalAniType kind);
    const std::string& getClickSoundName() const { return _clickSoundName; }
    void setClickSoundName(const std::string& name) { _clickSoundName = name; }
    bool isPressed() const { return _pressed; }

    // Restarts the idle animation of the idle kind.
    void playNormalAni();
    void playJumpAni();
    // False while a click bounce runs (nothing else happens then).
    bool playClickAniScale();

    // ---- dispatchers ----
    bool doEventTouchAble(engine::Node* node, KQTouchEvent* event) override;
    bool doEventWillMoveTo(engine::Node* node, KQTouchEvent* event) override;
    void doEventTouchEnded(engine::Node* node, KQTouchEvent* event) override;
    void doEventClick(engine::Node* node, KQTouchEvent* event) override;

    void onEnterTransitionDidFinish() override;
    void onExit() override;
    // A new button with this one's image, settings, animations, sound and title text.
    KQBase* clone(bool withTouch, bool withPlainNodes) override;

private:
    static ClickAniType s_defaultClickAniType;
    static NormalAniType s_defaultNormalAniType;
    static std::string s_defaultClickSoundName;
    static ClickSoundPlayer s_clickSoundPlayer;

    // A label is there (hidden until it gets a text).
    void ensureTitleLabel();
    void addTitleLabel(engine::Label* label);
    // A scale action to (a x base x, b x base y).
    engine::FiniteTimeAction* scaleTo(float duration, float a, float b) const;
    engine::FiniteTimeAction* scaleTo(float duration, float a) const { return scaleTo(duration, a, a); }
    void runPressSquash();
    // The bounce when the finger slides out: 0.1 s steps, no idle restart.
    void runSlideOutBounce();
    // The bounce at the end of a touch, then the idle animation.
    void runReleaseBounce();
    // Back to the base scale once a running spring back ends, then the idle animation.
    void runRestAfterSpringBack();

    engine::Label* _titleLabel = nullptr;  // held by the protected node
    ClickAniType _clickAniType;
    NormalAniType _normalAniType;
    std::string _clickSoundName;
    bool _pressed = false;
    bool _hasBaseScale = false;
};
