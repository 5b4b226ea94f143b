#pragma once
// RHModalDialog: the dialog kit's modal dialog. A full-window framework layer around one
// touch-aware content node (usually a layout layer): a black mask under the content dims
// the scene, and every touch outside the content is swallowed. It shows and closes the
// content with an animation of a numbered kind (1 pop, 2 scale here; RHModalDialogEx adds
// more) and reports when it is shown and when it closes. The back key, and optionally a
// click outside, press the content's close button (tag 3103, else 3104) or close it.
//
// Life: hidden after set-up -> show(kind): visible, content enabled, mask fading in ->
// shown when the show animation ends (shown callback) -> close(kind): content disabled,
// close callback, mask fading out, close animation -> the dialog hides itself 0.6 s after
// the close began and, with auto-remove, removes itself from its parent 0.7 s after it.
// Without auto-remove it can be shown again once hidden. A second show while visible, or a
// second close while closing, does nothing.
//
// Subclasses (every pop-up of the game) override the virtual operations below, which are
// declared in their slot order; a pop-up that declares its own show() should bring these
// back with `using RHModalDialog::show;`. Main thread only.
#include <cstdint>
#include <functional>

#include "engine/base/ref.h"
#include "engine/math/geometry.h"
#include "toolkit/layers/kq_layer.h"

namespace engine {
class Event;
class FiniteTimeAction;
class LayerColor;
class Node;
class Touch;
}  // namespace engine

class RHToolbar;

// The show and close kinds every modal dialog has.
enum class RHModalDialogAnimationType {
    Pop = 1,    // grows past its size and settles; closes by growing and shrinking away
    Scale = 2,  // grows with a back-out ease; closes by fading and shrinking back-in
};

class RHModalDialog : public KQLayer {
public:
    // Every callback gets the dialog; the dialog stays alive while it runs, even when the
    // callback removes it from its parent.
    using DialogCallback = std::function<void(RHModalDialog*)>;

    static constexpr uint8_t kDefaultMaskOpacity = 150;
    static constexpr float kDefaultMaskDuration = 0.5f;
    static constexpr int kMaskZOrder = 1;
    static constexpr int kContentZOrder = 100;
    static constexpr int kEscapeKeyBarZOrder = -1;
    // Seconds after the start of a close.
    static constexpr float kHideDelay = 0.6f;
    static constexpr float kRemoveDelay = 0.7f;
    // The content's buttons that the back key presses, in this order.
    static constexpr int kTagClose = 3103;
    static constexpr int kTagSecondClose = 3104;

    RHModalDialog();
    ~RHModalDialog() override;

    // The dialog around content (a node carrying the touch mix-in, without a parent yet),
    // auto-released; null with a log line when the content is null, has no mix-in or already
    // has a parent, or when the set-up fails. With autoRemove the dialog removes itself from
    // its parent after each close. The creator adds the dialog to a scene.
    static RHModalDialog* create(engine::Node* content, bool autoRemove);

    // Runs the framework layer's step only; subclasses that override it call it.
    void onEnterTransitionDidFinish() override;

    // ---- virtual operations, in slot order ----
    // Runs the close callback (the start of every close).
    virtual void doEventClosed();
    // The back key and, when on, a click outside: runs the click callback of the content's
    // button tagged 3103, else 3104 (searched anywhere below the content) when that button is
    // enabled and visible up its parent chain, and does nothing when it is not; without such
    // a button, or with one that has no click callback, close(-1).
    virtual void invokeOrClose();
    // Hides the dialog kHideDelay after now and, with auto-remove, removes it (with clean-up)
    // from its parent kRemoveDelay after now.
    virtual void doCloseHide();
    // Kinds 1 and 2 animate the content and end with onDialogShown(); every kind first
    // stops the content's actions and sets its scale to half its saved scale, so any other
    // kind leaves the content hidden and the dialog never shown.
    virtual void doShowAnimation(int kind);
    // Kinds 1 and 2 animate the content out and hide it; other kinds leave it as it is. The
    // content's running actions are stopped first.
    virtual void doCloseAnimation(int kind);
    // Marks the dialog shown and runs the shown callback.
    virtual void onDialogShown();
    // The mask fades to the mask opacity over the mask duration.
    virtual void doShowMaskLayer();
    // The mask fades to 0 over the mask duration.
    virtual void doHideMaskLayer();
    using KQLayer::init;
    // The set-up behind create: false (with a log line) for the contents create refuses.
    virtual bool init(engine::Node* content, bool autoRemove);
    // While the dialog is visible and enabled, a touch outside the content goes to the
    // mix-in's touch handling (swallowed; a click there runs the outside-click callback).
    // A touch on the visible content, or any touch while the dialog is hidden or disabled,
    // is not taken: the content's own nodes handle it.
    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    // show(int) through the object.
    virtual void show(RHModalDialogAnimationType type);
    // Nothing while the dialog is visible. Otherwise stores the kind (for close(-1)), hides
    // the content and restores its saved enabled state (recursively), makes the dialog
    // visible, fits the mask to the window, fades the mask in and runs the show animation.
    virtual void show(int kind);
    // Nothing when the content is disabled (before the first show, or while a close is
    // under way). Otherwise disables the content (recursively), stops the dialog's actions,
    // fades the mask out, runs the close callback, then doCloseHide() and the close
    // animation of kind (-1: the kind it was shown with). When the close callback takes the
    // dialog out of the running scene, the rest of the close is left out.
    virtual void close(int kind);

    // ---- settings and state ----
    void setOnDialogShown(const DialogCallback& callback) { _onShown = callback; }
    void setOnDialogClose(const DialogCallback& callback) { _onClose = callback; }
    // On (the default): a back-key catcher (RHToolbar::createBackKey) at z -1 runs
    // invokeOrClose while the dialog is visible; off removes it.
    void setKeyEscapeClose(bool on);
    bool isKeyEscapeClose() const { return _escapeKeyBar.get() != nullptr; }
    // On: a click on the dialog outside the content runs invokeOrClose; off (the default)
    // removes that click callback, and a touch outside is still swallowed.
    void setClickOutsideClose(bool on);
    // Any callback for a click outside the content (null: none); replaces the one above.
    void setOnClickOutside(const KQBase::TouchCallback& callback);
    void setMaskOpacity(uint8_t opacity) { _maskOpacity = opacity; }
    uint8_t getMaskOpacity() const { return _maskOpacity; }
    // Seconds of the mask's fades.
    void setMaskDuration(float seconds) { _maskDuration = seconds; }
    float getMaskDuration() const { return _maskDuration; }
    bool isAutoRemove() const { return _autoRemove; }
    // The dialog is visible.
    bool isShowing() const { return isVisible(); }
    // Visible and its show animation has ended.
    bool isShown() const { return isVisible() && _shown; }
    engine::Node* getContentNode() const { return _contentNode.get(); }
    KQBase* getContent() const { return _content; }
    engine::LayerColor* getMaskLayer() const { return _mask; }
    // The kind of the last show; close(-1) uses it.
    int getShowKind() const { return _showKind; }

protected:
    // The window in world space: (0, 0) to the window size.
    static engine::Rect windowRect();
    // The content's saved scale: the "s" of the animations.
    float savedScale() const;
    // The content's fade to its saved opacity over seconds, at once.
    void fadeContentIn(float seconds);
    // The content's fade-out over seconds after delay seconds.
    void fadeContentOut(float seconds, float delay);
    // Runs the close kind 1 or 2 on the content with end (may be null) after its hide;
    // false for any other kind.
    bool runBaseCloseAnimation(int kind, engine::FiniteTimeAction* end);

private:
    void fitMaskToWindow();

    KQBase* _content = nullptr;
    engine::RefPtr<engine::Node> _contentNode;  // the content's node, held
    uint8_t _maskOpacity = kDefaultMaskOpacity;
    float _maskDuration = kDefaultMaskDuration;
    bool _autoRemove = false;
    bool _shown = false;
    engine::RefPtr<RHToolbar> _escapeKeyBar;
    engine::LayerColor* _mask = nullptr;  // a child
    int _showKind = 0;
    DialogCallback _onClose;
    DialogCallback _onShown;
};
