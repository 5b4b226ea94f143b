// The extended modal dialog: show and close kinds 3 to 10, the pop-up and close sounds, the
// close-done step, the mask restart and the staggered pop-in of registered sprites.
#include "play/dialog/rh_modal_dialog_ex.h"

#include "app/common/common.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::CallFunc;
using engine::EaseIn;
using engine::EaseOut;
using engine::EaseSineIn;
using engine::EaseSineOut;
using engine::MoveBy;
using engine::MoveTo;
using engine::Node;
using engine::RefPtr;
using engine::ScaleTo;
using engine::Sequence;
using engine::Vec2;

namespace {
// How far beyond the window edge kinds 6 and 7 park the content, and their overshoot.
constexpr float kOutsideMargin = 10.0f;
constexpr float kOvershoot = 50.0f;
}  // namespace

RHModalDialogEx::RHModalDialogEx() = default;

RHModalDialogEx::~RHModalDialogEx() = default;

RHModalDialogEx* RHModalDialogEx::create(Node* content, bool autoRemove) {
    RHModalDialogEx* dialog = engine::createWithInit<RHModalDialogEx>(content, autoRemove);
    if (dialog) dialog->setAddButtonInterval(kDefaultButtonInterval);
    return dialog;
}

bool RHModalDialogEx::init(Node* content, bool autoRemove) {
    if (!RHModalDialog::init(content, autoRemove)) return false;
    _onCloseDone = nullptr;
    _soundOn = true;
    return true;
}

// ---- show ----

void RHModalDialogEx::show(int kind) {
    // A repeated show must not restart the mask either.
    if (isVisible()) return;
    // The base's show has to run first: it calls doShowAnimation(), where a kind may change the
    // mask duration read below.
    RHModalDialog::show(kind);
    // Still hidden means the base refused the show for lack of a content, so there is no mask fade
    // to restart.
    if (!isVisible()) return;
    engine::LayerColor* mask = getMaskLayer();
    // Drops the fade that doShowMaskLayer() has just begun. With kind 3 the mask then waits 0.3 s
    // and reaches its opacity 1.3 s after the show; with a duration of 0.5 s it takes 1.5 s.
    mask->stopAllActions();
    mask->runAction(Sequence::create(engine::DelayTime::create(getMaskDuration()),
                                     engine::FadeTo::create(kMaskRestartFade, getMaskOpacity()), nullptr));
}

void RHModalDialogEx::doShowAnimation(int kind) {
    // The sound must start before the kind runs, because kind 10 silences it by stopping it again.
    if (_soundOn) Common::sound.play(kSoundPopup);
    getContentNode()->stopAllActions();
    if (kind == 1 || kind == 2)
        RHModalDialog::doShowAnimation(kind);
    else
        runShowKind(kind);
    popInButtons();
}

bool RHModalDialogEx::runShowKind(int kind) {
    Node* content = getContentNode();
    const float s = savedScale();
    CallFunc* shown = CallFunc::create([this] { onDialogShown(); });
    switch (kind) {
        case 3:
            // The new duration outlives this show: it sets the delay of the mask restart and the
            // length of the fade at close, and stays until something changes it. Kinds that set
            // none use whatever value is there.
            setMaskDuration(0.3f);
            fadeContentIn(0.3f);
            content->runAction(Sequence::create(engine::Show::create(), EaseOut::create(ScaleTo::create(0.15f, 1.1f * s), 1),
                                                EaseOut::create(ScaleTo::create(0.15f, s), 1), shown, nullptr));
            return true;
        case 4:
            // Starting from nothing, this kind needs no fade. With s = 0.8 the scale goes 0, 0.88,
            // 0.8 in half a second.
            content->setScale(0);
            content->runAction(Sequence::create(engine::Show::create(), EaseOut::create(ScaleTo::create(0.25f, 1.1f * s), 1),
                                                EaseOut::create(ScaleTo::create(0.25f, s), 1), shown, nullptr));
            return true;
        case 5:
            setMaskDuration(0.2f);
            content->setScale(1.5f * s);
            fadeContentIn(0.2f);
            content->runAction(Sequence::create(engine::Show::create(), EaseOut::create(ScaleTo::create(0.2f, s), 1),
                                                shown, nullptr));
            return true;
        case 6:
        case 7: {
            // 6 drops in from above the window, 7 rises from below; both overshoot and settle.
            const Vec2 rest = content->getPosition();
            // The sign of the overshoot. With a rest position at y 300, kind 6 falls to 250 and
            // comes back up 50, while kind 7 rises to 350 and comes back down 50.
            const float way = kind == 6 ? -1.0f : 1.0f;
            // The scale has to be set before the start position is worked out, since
            // aboveWindowY() and belowWindowY() measure the content at its current scale.
            content->setScale(s);
            content->setPosition(rest.x, kind == 6 ? aboveWindowY() : belowWindowY());
            content->runAction(Sequence::create(
                engine::Show::create(), EaseSineOut::create(MoveTo::create(0.3f, Vec2(rest.x, rest.y + way * kOvershoot))),
                EaseSineOut::create(MoveBy::create(0.2f, Vec2(0, -way * kOvershoot))), shown, nullptr));
            return true;
        }
        case 8:
            setMaskDuration(0.4f);
            // Width and height are scaled separately: the strip first widens to 0.9 s while
            // staying flat, then opens to full height. The two steps, 0.23 s and 0.17 s, add up to
            // the 0.4 s of the fade.
            content->setScaleX(0.3f * s);
            content->setScaleY(0.05f * s);
            fadeContentIn(0.4f);
            content->runAction(Sequence::create(engine::Show::create(),
                                                EaseSineIn::create(ScaleTo::create(0.23f, 0.9f * s, 0.2f * s)),
                                                EaseSineOut::create(ScaleTo::create(0.17f, s, s)), shown, nullptr));
            return true;
        case 9:
            setMaskDuration(0.5f);
            fadeContentIn(0.5f);
            // The delay matches the fade, which runs as an action of its own, so the shown step
            // comes when the fade ends.
            content->runAction(
                Sequence::create(engine::Show::create(), engine::DelayTime::create(0.5f), shown, nullptr));
            return true;
        case 10:
            Common::sound.stop(kSoundPopup);
            // This kind has no Show step, so the content that show() has hidden is made visible
            // directly.
            content->setVisible(true);
            content->runAction(shown);
            return true;
        default:
            return false;
    }
}

void RHModalDialogEx::onDialogShown() { RHModalDialog::onDialogShown(); }

void RHModalDialogEx::popInButtons() {
    if (_aniButtons.empty()) return;
    // Sprites can be looked up by layout name only on a layout layer, hence the cast before the
    // loop.
    auto* layout = dynamic_cast<KQLayerJson*>(getContentNode());
    if (!layout) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: the content is no layout layer; no sprite pops in",
                     __func__);
        return;
    }
    for (size_t i = 0; i < _aniButtons.size(); ++i) {
        KQSprite* sprite = layout->getSubSprite(_aniButtons[i]);
        if (!sprite) {
            engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: no sprite \"%s\" in the content", __func__,
                         _aniButtons[i].c_str());
            continue;
        }
        // The saved scale is the target because the current one may be anywhere between 0 and 1.1
        // times it if an earlier pop-in was interrupted.
        const float saved = sprite->getSavedScale();
        // A show soon after a close may find the last pop-in still running.
        sprite->stopActionByTag(kPopInActionTag);
        sprite->setScale(0);
        // With the interval at 0.2 s, the third name (i = 2) waits 0.6 s and has settled at 0.9 s.
        engine::Action* popIn = Sequence::create(
            engine::DelayTime::create(static_cast<float>(i) * _buttonInterval + kButtonFirstDelay),
            EaseOut::create(ScaleTo::create(0.15f, 1.1f * saved), 1), EaseOut::create(ScaleTo::create(0.15f, saved), 1),
            nullptr);
        // The tag sits on the whole sequence, so the next show can stop just the pop-in and leave
        // other actions of the sprite running.
        popIn->setTag(kPopInActionTag);
        sprite->runAction(popIn);
    }
}

// ---- close ----

void RHModalDialogEx::close(int kind) { RHModalDialog::close(kind); }

void RHModalDialogEx::doCloseAnimation(int kind) {
    if (_soundOn) Common::sound.play(kSoundClose);
    getContentNode()->stopAllActions();
    // Both branches below get this step as the tail of their sequence. A kind that neither knows
    // leaves it unrun, so the close-done callback must not be relied on for such kinds.
    CallFunc* done = CallFunc::create([this] { onDialogClosedDone(); });
    // Calls the base's helper and not its doCloseAnimation(), which passes no end step and would
    // lose the close-done report.
    if (kind == 1 || kind == 2)
        runBaseCloseAnimation(kind, done);
    else
        runCloseKind(kind, done);
}

bool RHModalDialogEx::runCloseKind(int kind, engine::FiniteTimeAction* done) {
    Node* content = getContentNode();
    const float s = savedScale();
    switch (kind) {
        case 3:
            fadeContentOut(0.3f, 0);
            // A close may interrupt a show halfway through its scaling; this puts the content at
            // its full size before the closing steps begin. The other animated kinds here do the
            // same.
            content->setScale(s);
            content->runAction(Sequence::create(EaseIn::create(ScaleTo::create(0.15f, 1.1f * s), 1),
                                                EaseIn::create(ScaleTo::create(0.15f, s), 1), engine::Hide::create(),
                                                done, nullptr));
            return true;
        case 4:
            // The scaling takes 0.3 s, less than the fade, so here the shrink to zero makes the
            // content vanish, and the hide and the close-done step follow it at once.
            fadeContentOut(0.5f, 0);
            content->setScale(s);
            content->runAction(Sequence::create(EaseIn::create(ScaleTo::create(0.15f, 1.1f * s), 1),
                                                EaseIn::create(ScaleTo::create(0.15f, 0), 1), engine::Hide::create(),
                                                done, nullptr));
            return true;
        case 5:
            fadeContentOut(0.2f, 0);
            content->setScale(s);
            content->runAction(Sequence::create(EaseIn::create(ScaleTo::create(0.2f, 1.5f * s), 1),
                                                engine::Hide::create(), done, nullptr));
            return true;
        case 6:
        case 7: {
            // 6 dips and leaves through the top of the window, 7 lifts and leaves through the bottom.
            content->setScale(s);
            const float way = kind == 6 ? -1.0f : 1.0f;
            // Worked out after setScale(), as the distance depends on the scaled size. From y 300,
            // kind 6 first dips to 250 and then rises to this height, 0.5 s in all.
            const float outY = kind == 6 ? aboveWindowY() : belowWindowY();
            const float x = content->getPositionX();
            // No Hide ends this kind: the content waits outside the window until the dialog hides
            // itself.
            content->runAction(Sequence::create(engine::Show::create(),
                                                EaseSineOut::create(MoveBy::create(0.2f, Vec2(0, way * kOvershoot))),
                                                EaseSineOut::create(MoveTo::create(0.3f, Vec2(x, outY))), done, nullptr));
            return true;
        }
        case 8:
            fadeContentOut(0.4f, 0);
            content->setScale(s);
            // The show kind played backwards, with its two durations swapped to match: 0.17 s to
            // flatten, then 0.23 s to narrow.
            content->runAction(Sequence::create(engine::Show::create(),
                                                EaseSineIn::create(ScaleTo::create(0.17f, 0.9f * s, 0.2f * s)),
                                                EaseSineOut::create(ScaleTo::create(0.23f, 0.3f * s, 0.05f * s)), done,
                                                nullptr));
            return true;
        case 9:
            content->setScale(s);
            fadeContentOut(0.5f, 0);
            content->runAction(
                Sequence::create(engine::DelayTime::create(0.5f), engine::Hide::create(), done, nullptr));
            return true;
        case 10:
            Common::sound.stop(kSoundClose);
            content->setVisible(false);
            // Run as an action like the tail of the other kinds, although the content is already
            // hidden.
            content->runAction(done);
            return true;
        default:
            return false;
    }
}

void RHModalDialogEx::onDialogClosedDone() {
    // Holds the dialog through the callback, which may drop the last other reference to it.
    RefPtr<RHModalDialogEx> self(this);
    if (DialogCallback callback = _onCloseDone) callback(this);
}

// ---- geometry ----

float RHModalDialogEx::aboveWindowY() const {
    // The content's lower edge, at its current scale, kOutsideMargin above the window's top.
    const Node* content = getContentNode();
    // The distance from the position down to the lower edge, whatever the anchor. For a content at
    // y 300 whose box spans 200 to 400, it is 100; in a window 600 high the result is 710, which
    // puts the lower edge at 610.
    const float below = content->getPositionY() - content->getBoundingBox().getMinY();
    return windowRect().getMaxY() + kOutsideMargin + below;
}

float RHModalDialogEx::belowWindowY() const {
    const Node* content = getContentNode();
    // The mirror case, measured up to the upper edge: the same content gets 0 - 10 - 100 = -110,
    // so its top lies at -10.
    const float above = content->getBoundingBox().getMaxY() - content->getPositionY();
    return windowRect().getMinY() - kOutsideMargin - above;
}

void RHModalDialogEx::centreInWindow(KQLayerJson* layout) {
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // While a node ignores its anchor, setPosition() places its lower-left corner; without this
    // line the layout would sit up and to the right of the centre.
    layout->setIgnoreAnchorPointForPosition(false);
    layout->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    layout->setPosition(window.width / 2, window.height / 2);
    // Must follow setPosition(), or the old position would be the saved one.
    layout->saveCurrentPosition();
}
