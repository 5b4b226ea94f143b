// Interaction: the hint (tip) and its stop.
#include <initializer_list>

#include "play/utils/interaction.h"
#include "play/utils/preset_actions.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_base.h"

using engine::CallFunc;
using engine::FadeTo;
using engine::FiniteTimeAction;
using engine::Node;
using engine::RotateBy;
using presets::call;
using presets::sequence;

namespace {

// The step repeats of a hint: the given number, or the kind's own when below 1.
unsigned hintTimes(int kind, int times) {
    // The cast comes after the test, so a negative number cannot turn into a huge unsigned count.
    if (times >= 1) return static_cast<unsigned>(times);
    return kind == RHAniTypeTipShake || kind == RHAniTypeTipSwing ? 4u : 3u;
}

FiniteTimeAction* repeat(unsigned times, std::initializer_list<FiniteTimeAction*> steps) {
    return engine::Repeat::create(sequence(steps), times);
}

engine::ActionInterval* sineInOut(engine::ActionInterval* action) { return engine::EaseSineInOut::create(action); }

// The image swaps of kind 2 act on the sprite the hint runs on.
CallFunc* swapImage(bool highlight) {
    // The callback gets its node when it runs, so no sprite pointer is stored in the action.
    // Adding and removing the suffix must use the same separator, here and in stopTip, or the
    // plain image does not come back.
    return engine::CallFuncN::create([highlight](Node* target) {
        auto* sprite = dynamic_cast<KQSprite*>(target);
        if (!sprite) return;
        if (highlight)
            sprite->loadSpriteTextureAddSuffix("_", "blink", false);
        else
            sprite->loadSpriteTextureRemoveSuffix("_", false);
    });
}

// stopTip and isTip search these tags, so a hint kind with a new tag must be added here or it can
// be neither found nor stopped. The delay tag is handled apart, because a waiting hint has changed
// nothing yet.
constexpr int kHintTags[] = {Interaction::kTagTipScale,   Interaction::kTagTipFadeBlink, Interaction::kTagTipImage,
                             Interaction::kTagTipFadeDip, Interaction::kTagTipRotate,    Interaction::kTagTipBlink};

}  // namespace

engine::Action* Interaction::tip(Node* node, int kind, float delay, int times, bool forever, float interval,
                                 float duration, CallFunc* start, CallFunc* end) {
    KQBase* base = node ? KQBase::convertToKQBase(node) : nullptr;
    if (!base || kind < RHAniTypeTipScalePulse || kind > RHAniTypeTipBlink) return nullptr;
    // Refused before stopTip, so that a call which cannot run leaves the present hint alone.
    if (kind == RHAniTypeTipHighlightImage && !dynamic_cast<KQSprite*>(node)) return nullptr;
    stopTip(node);
    // The duration scales the steps and is not the length of the hint: a scale pulse with duration
    // 1 and 3 repeats lasts 3 * (0.15 + 0.15) = 0.9 s.
    const float f = duration;
    const float h = 0.5f * f;
    const unsigned m = hintTimes(kind, times);
    // The saved scale is the base, not the current one, so a hint begun in the middle of another
    // scaling does not build on a passing size.
    const float sx = base->getSavedScaleX(), sy = base->getSavedScaleY();
    FiniteTimeAction* body = nullptr;
    int tag = 0;
    switch (kind) {
        case RHAniTypeTipScalePulse:
            body = repeat(m, {engine::ScaleTo::create(0.15f * f, 1.1f * sx, 1.1f * sy),
                              engine::ScaleTo::create(0.15f * f, sx, sy)});
            tag = kTagTipScale;
            break;
        case RHAniTypeTipFadeBlink:
            // Opacity drops to 0 before the node is shown, so it cannot flash at full strength.
            // The hint ends at 0 again; with duration 1 and 3 repeats it lasts 0.5 + 3 * 2 + 0.5 =
            // 7 s.
            body = sequence({FadeTo::create(0, 0), engine::Show::create(), FadeTo::create(h, 76),
                             repeat(m, {FadeTo::create(f, 204), FadeTo::create(f, 76)}), FadeTo::create(h, 0)});
            tag = kTagTipFadeBlink;
            break;
        case RHAniTypeTipHighlightImage:
            body = repeat(m, {engine::DelayTime::create(h), swapImage(true), engine::DelayTime::create(h),
                              swapImage(false)});
            tag = kTagTipImage;
            break;
        case RHAniTypeTipFadeDip:
            body = sequence({FadeTo::create(0, 255), FadeTo::create(h, 204),
                             repeat(m, {FadeTo::create(f, 76), FadeTo::create(f, 204)}), FadeTo::create(h, 255)});
            tag = kTagTipFadeDip;
            break;
        case RHAniTypeTipShake:
            // The turns are relative and add up to zero: 8, then between -8 and 8 for each repeat,
            // then -8 back to the start. With duration 1 and 4 repeats that is 0.06 + 4 * 0.22 +
            // 0.06 = 1 s.
            body = sequence({RotateBy::create(0.06f * f, 8),
                             repeat(m, {RotateBy::create(0.11f * f, -16), RotateBy::create(0.11f * f, 16)}),
                             RotateBy::create(0.06f * f, -8)});
            tag = kTagTipRotate;
            break;
        case RHAniTypeTipSwing:
            // Same pattern as the shake but wider and slower, between 15 and -15 degrees; with
            // duration 1 and 4 repeats it lasts 0.5 + 4 * 2 + 0.5 = 9 s.
            body = sequence({sineInOut(RotateBy::create(h, 15)),
                             repeat(m, {sineInOut(RotateBy::create(f, -30)), sineInOut(RotateBy::create(f, 30))}),
                             sineInOut(RotateBy::create(h, -15))});
            tag = kTagTipRotate;
            break;
        default:  // RHAniTypeTipBlink
            body = repeat(m, {engine::Show::create(), FadeTo::create(h, 255), FadeTo::create(h, 127)});
            tag = kTagTipBlink;
            break;
    }
    engine::Action* hint = nullptr;
    if (!forever) {
        hint = sequence({call(start), body, call(end)});
    } else {
        // Only the blink is hidden during the pause, and the Show at the head of its body brings
        // it back. For the other kinds the null stands for no step.
        engine::FiniteTimeAction* hideAfter = kind == RHAniTypeTipBlink ? engine::Hide::create() : nullptr;
        // Both callbacks sit inside the loop, so they run in every cycle, the end callback before
        // the pause. A blink with duration 1, 3 repeats and interval 5 starts anew every 8 s.
        hint = engine::RepeatForever::create(
            sequence({call(start), body, hideAfter, call(end), engine::DelayTime::create(interval)}));
    }
    // The tag goes on the outermost action, the one that runs on the node, because tags are looked
    // up among the node's running actions.
    hint->setTag(tag);
    if (delay > 0) return presets::runDelayed(node, delay, hint, kTagTipDelay);
    return node->runAction(hint);
}

engine::Action* Interaction::tipDefault(Node* node, int kind, UnionData* delay, UnionData* times, UnionData* forever,
                                        UnionData* interval, UnionData* duration, UnionData* start, UnionData* end) {
    // Missing times become 0, which hintTimes replaces with the kind's own number.
    return tip(node, kind, presets::floatOr(delay, 0), presets::intOr(times, 0), presets::boolOr(forever, true),
               presets::floatOr(interval, 5), presets::floatOr(duration, 1), presets::callbackOf(start),
               presets::callbackOf(end));
}

engine::Action* Interaction::tipNotRepeat(Node* node, int kind, UnionData* delay, UnionData* times,
                                          UnionData* interval, UnionData* duration, UnionData* start, UnionData* end) {
    return tip(node, kind, presets::floatOr(delay, 0), presets::intOr(times, 0), false, presets::floatOr(interval, 5),
               presets::floatOr(duration, 1), presets::callbackOf(start), presets::callbackOf(end));
}

engine::Action* Interaction::tipWithStartFunc(Node* node, int kind, CallFunc* start) {
    return tip(node, kind, 0, 0, true, 5, 1, start, nullptr);
}

engine::Action* Interaction::tipWithEndFunc(Node* node, int kind, CallFunc* end) {
    return tip(node, kind, 0, 0, true, 5, 1, nullptr, end);
}

void Interaction::stopTip(Node* node) {
    KQBase* base = node ? KQBase::convertToKQBase(node) : nullptr;
    if (!base) return;
    // There is nothing to restore for a hint that has not begun, so stopping the delayed start is
    // enough.
    if (node->getActionByTag(kTagTipDelay)) node->stopAllActionsByTag(kTagTipDelay);
    // tip stops the previous hint before it starts one, so the search ends at the first tag found.
    for (int tag : kHintTags) {
        if (!node->getActionByTag(tag)) continue;
        auto* sprite = dynamic_cast<KQSprite*>(node);
        if (tag == kTagTipImage && !sprite) return;
        node->stopAllActionsByTag(tag);
        switch (tag) {
            case kTagTipScale:
                node->setScaleX(base->getSavedScaleX());
                node->setScaleY(base->getSavedScaleY());
                break;
            case kTagTipFadeBlink:
                // A zero-length fade to the state in which this hint ends by itself, opacity 0.
                base->runActionFadeOut(0, 0, false, 0, false);
                break;
            case kTagTipImage:
                sprite->loadSpriteTextureRemoveSuffix("_", false);
                break;
            case kTagTipFadeDip:
                base->runActionFadeIn(0, 0, false, 0, false);
                break;
            case kTagTipRotate:
                // A relative turn cut short leaves the node at some angle in between, so the saved
                // rotation is set outright.
                node->setRotation(base->getSavedRotation());
                break;
            default:  // kTagTipBlink: the blink changed visibility and opacity; the rest state comes back
                node->setVisible(base->getSavedVisible());
                node->setOpacity(base->getSavedOpacity());
                break;
        }
        return;
    }
}

// Also true during the delay and in the pauses of a repeating hint, since the loop keeps running
// through them.
bool Interaction::isTip(Node* node) {
    if (!node) return false;
    if (node->getActionByTag(kTagTipDelay)) return true;
    for (int tag : kHintTags)
        if (node->getActionByTag(tag)) return true;
    return false;
}
