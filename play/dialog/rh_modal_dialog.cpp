// The modal dialog: the window-wide touch catcher with its mask, the show and close steps,
// the back key and the outside click, and the two animation kinds of the base.
#include "play/dialog/rh_modal_dialog.h"

#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "play/dialog/rh_toolbar.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

using engine::CallFunc;
using engine::Node;
using engine::RefPtr;
using engine::ScaleTo;
using engine::Sequence;
using engine::Vec2;

RHModalDialog::RHModalDialog() = default;

RHModalDialog::~RHModalDialog() {
    // The content may outlive the dialog (its creator may hold it); its animations call
    // back into the dialog.
    if (_contentNode) _contentNode->stopAllActions();
}

RHModalDialog* RHModalDialog::create(Node* content, bool autoRemove) {
    return engine::createWithInit<RHModalDialog>(content, autoRemove);
}

// The content is not changed until the checks, the framework layer's step and the mask have all
// succeeded, so a caller whose content is refused gets it back with its scale, enabled state and
// parent as they were.
bool RHModalDialog::init(Node* content, bool autoRemove) {
    KQBase* base = content ? KQBase::convertToKQBase(content) : nullptr;
    if (!base) {
        KQUtils::logWarning(__func__, content ? "the content has no touch mix-in" : "no content");
        return false;
    }
    if (content->getParent()) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: the content already has a parent", __func__);
        return false;
    }
    if (!KQLayer::init()) return false;

    _maskOpacity = kDefaultMaskOpacity;
    _maskDuration = kDefaultMaskDuration;
    _autoRemove = autoRemove;
    _shown = false;
    _onClose = nullptr;
    _onShown = nullptr;

    setVisible(false);
    setClickAble(true);
    setTouchSwallowsTouches(true);
    noClickMoveEffect();
    setCustomizeTouchRect(windowRect(), false);

    // Alpha starts at 0 so that the first show fades in from fully transparent. The size is left
    // to fitMaskToWindow(), which runs at each show.
    _mask = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    if (!_mask) return false;
    addChild(_mask, kMaskZOrder);

    // Two views of one object: _contentNode holds the reference, and the plain _content pointer
    // stays valid only as long as that reference does.
    _content = base;
    _contentNode = content;
    // This saved scale is the s of the animations, so a content passed in at scale 0.8 settles at
    // 0.8 and not at 1. A later change of scale counts only once it is saved again.
    base->saveCurrentScale();
    base->saveCurrentPosition();
    base->saveCurrentRotation();
    base->setClickAble(true);
    base->noClickMoveEffect();
    base->setTouchSwallowsTouches(true);
    // The save must come before the disabling. Swapped, the disabled state would be the saved one,
    // show() would restore it, and close() would then return at its first test.
    base->saveCurrentEnabled(true);
    base->setEnabled(false, true);
    addChild(content, kContentZOrder);

    setKeyEscapeClose(true);
    return true;
}

void RHModalDialog::onEnterTransitionDidFinish() { KQLayer::onEnterTransitionDidFinish(); }

// ---- settings ----

void RHModalDialog::setKeyEscapeClose(bool on) {
    if (!on) {
        if (_escapeKeyBar) _escapeKeyBar->removeFromParent();
        _escapeKeyBar.reset();
        return;
    }
    // Turning it on twice keeps the one bar; a second would run invokeOrClose() twice for one key
    // press.
    if (_escapeKeyBar) return;
    // The callback captures a plain this. A counted reference would form a cycle, the dialog
    // holding the bar and the bar's callback holding the dialog.
    RHToolbar* bar = RHToolbar::createBackKey([this] { invokeOrClose(); });
    if (!bar) return;
    _escapeKeyBar = bar;
    addChild(bar, kEscapeKeyBarZOrder);
}

void RHModalDialog::setClickOutsideClose(bool on) {
    if (on)
        setOnClickOutside([this](Node*, KQTouchEvent*) { invokeOrClose(); });
    else
        setOnClickOutside(nullptr);
}

void RHModalDialog::setOnClickOutside(const KQBase::TouchCallback& callback) {
    setOnClick(callback);
    // Without a callback the dialog still takes, and swallows, every touch outside.
    setClickAble(true);
}

// ---- geometry ----

engine::Rect RHModalDialog::windowRect() {
    return engine::Rect(Vec2::ZERO, engine::Director::getInstance()->getWinSize());
}

float RHModalDialog::savedScale() const { return _content ? _content->getSavedScale() : 1.0f; }

void RHModalDialog::fitMaskToWindow() {
    // The mask lives in the dialog's space; the window is the world's.
    const engine::Rect window = windowRect();
    // Both corners are converted, not just the size, so a moved or scaled dialog still gets a
    // window-wide mask. With the dialog at (100, 50) in an 800 x 600 window, the corners become
    // (-100, -50) and (700, 550), giving a size of 800 x 600.
    const Vec2 origin = convertToNodeSpace(window.origin);
    const Vec2 corner = convertToNodeSpace(Vec2(window.getMaxX(), window.getMaxY()));
    _mask->setPosition(origin);
    _mask->setContentSize(engine::Size(corner.x - origin.x, corner.y - origin.y));
}

void RHModalDialog::fadeContentIn(float seconds) { _content->runActionFadeInSavedOpacity(seconds, 0, false, 0, false); }

void RHModalDialog::fadeContentOut(float seconds, float delay) {
    _content->runActionFadeOut(seconds, delay, false, 0, false);
}

// ---- touches ----

bool RHModalDialog::touchBegan(engine::Touch* touch, engine::Event* event) {
    // A dialog without auto-remove stays in the scene after its close; this test keeps it from
    // swallowing the scene's touches while it is hidden.
    if (!isVisible() || !isEnabled()) return false;
    // A hidden content (before its show step, after its close) is no hole in the dialog.
    if (_content && _contentNode->isVisible() && _content->containsTouchLocation(touch)) return false;
    return KQLayer::touchBegan(touch, event);
}

void RHModalDialog::invokeOrClose() {
    RefPtr<RHModalDialog> self(this);
    Node* button = KQUtils::findChildByTag(_contentNode.get(), kTagClose);
    if (!button) button = KQUtils::findChildByTag(_contentNode.get(), kTagSecondClose);
    KQBase* base = button ? KQBase::convertToKQBase(button) : nullptr;
    // A copy: the click may replace the callback or free the button.
    const KQBase::TouchCallback click = base ? base->getOnClick() : nullptr;
    if (!click) {
        close(-1);
        return;
    }
    // A non-empty click can only come from a non-null base, and that only from a non-null button,
    // so neither needs a null test here.
    if (!base->isEnabled() || !KQUtils::isVisibleInParent(button)) return;
    RefPtr<Node> hold(button);
    // No touch lies behind this press, so a close button's click callback must cope with a null
    // touch event.
    click(button, nullptr);
}

// ---- show ----

void RHModalDialog::show(RHModalDialogAnimationType type) { show(static_cast<int>(type)); }

void RHModalDialog::show(int kind) {
    if (isVisible() || !_content) return;
    _showKind = kind;
    _shown = false;
    // Hidden until the Show step of the animation, so the content is not drawn at its old scale or
    // place before the kind has set its start values.
    _contentNode->setVisible(false);
    // Besides waking the buttons, this re-arms close(), which takes an enabled content as the sign
    // that the dialog is open.
    _content->restoreSavedEnabled(true);
    setVisible(true);
    fitMaskToWindow();
    // The mask fade starts before the show kind runs, so a mask duration set by a kind does not
    // affect this fade.
    doShowMaskLayer();
    doShowAnimation(kind);
}

void RHModalDialog::doShowMaskLayer() {
    // A show soon after a close may find the fade-out still running; two fades at once would fight
    // over the opacity.
    _mask->stopAllActions();
    _mask->runAction(engine::FadeTo::create(_maskDuration, _maskOpacity));
}

void RHModalDialog::doShowAnimation(int kind) {
    Node* content = _contentNode.get();
    const float s = savedScale();
    content->stopAllActions();
    content->setScale(0.5f * s);
    CallFunc* shown = CallFunc::create([this] { onDialogShown(); });
    switch (kind) {
        case 1:
            // The fade is a separate action beside the scaling, and it must start after the
            // stopAllActions() above. With s = 0.8 the scale goes 0.4, 0.96, 0.64, 0.8 and the
            // shown step comes after 0.4 s.
            fadeContentIn(0.3f);
            content->runAction(Sequence::create(engine::Show::create(), ScaleTo::create(0.2f, 1.2f * s),
                                                ScaleTo::create(0.1f, 0.8f * s), ScaleTo::create(0.1f, s), shown,
                                                nullptr));
            break;
        case 2:
            fadeContentIn(0.3f);
            content->runAction(Sequence::create(engine::Show::create(),
                                                engine::EaseBackOut::create(ScaleTo::create(0.5f, s)), shown, nullptr));
            break;
        default:
            break;
    }
}

void RHModalDialog::onDialogShown() {
    RefPtr<RHModalDialog> self(this);
    // Set before the callback runs, so isShown() is already true inside it.
    _shown = true;
    // The local copy lets the callback install another one without destroying the function being
    // run.
    if (DialogCallback callback = _onShown) callback(this);
}

// ---- close ----

void RHModalDialog::close(int kind) {
    if (!_content || !_content->isEnabled()) return;
    RefPtr<RHModalDialog> self(this);
    // Disabling comes before the close callback, so a close() called from inside that callback
    // returns at the test above.
    _content->setEnabled(false, true);
    stopAllActions();
    doHideMaskLayer();
    // The earlier state is kept so that only a dialog the callback took out of the scene skips the
    // rest; one that was not running to begin with still goes through every step.
    const bool wasRunning = isRunning();
    doEventClosed();
    // Removed by its own callback: hiding, removing or animating it would only pin it in
    // the action manager.
    if (wasRunning && !isRunning()) return;
    doCloseHide();
    // After show(2), close(-1) plays kind 2 while close(1) plays kind 1.
    doCloseAnimation(kind == -1 ? _showKind : kind);
}

void RHModalDialog::doHideMaskLayer() {
    _mask->stopAllActions();
    _mask->runAction(engine::FadeTo::create(_maskDuration, 0));
}

void RHModalDialog::doEventClosed() {
    if (DialogCallback callback = _onClose) callback(this);
}

void RHModalDialog::doCloseHide() {
    // These timers run on the dialog, not the content, so they also finish a close whose kind has
    // no animation. A close animation or mask fade longer than 0.6 s would be cut off by the hide.
    runAction(Sequence::create(engine::DelayTime::create(kHideDelay), engine::Hide::create(), nullptr));
    if (_autoRemove) runActionDelayRemoveSelf(kRemoveDelay);
}

void RHModalDialog::doCloseAnimation(int kind) {
    _contentNode->stopAllActions();
    runBaseCloseAnimation(kind, nullptr);
}

bool RHModalDialog::runBaseCloseAnimation(int kind, engine::FiniteTimeAction* end) {
    Node* content = _contentNode.get();
    const float s = savedScale();
    switch (kind) {
        case 1:
            // Delay and fade add up to the 0.4 s of the scaling, so the content grows at full
            // opacity and fades only while it shrinks. With s = 0.8 the scale goes to 1.04, then
            // to 0.08.
            fadeContentOut(0.2f, 0.2f);
            // A null end simply closes the argument list early, and the sequence then stops after
            // the Hide.
            content->runAction(Sequence::create(ScaleTo::create(0.2f, 1.3f * s), ScaleTo::create(0.2f, 0.1f * s),
                                                engine::Hide::create(), end, nullptr));
            return true;
        case 2:
            fadeContentOut(0.2f, 0.3f);
            content->runAction(Sequence::create(
                engine::Spawn::create(engine::FadeOut::create(0.5f),
                                      engine::EaseBackIn::create(ScaleTo::create(0.5f, 0.5f)), nullptr),
                engine::Hide::create(), end, nullptr));
            return true;
        default:
            return false;
    }
}
