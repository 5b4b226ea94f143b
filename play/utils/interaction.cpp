// Interaction: change, idle, show and hide.
#include "play/utils/interaction.h"

#include "play/utils/preset_actions.h"
#include "toolkit/touch/kq_base.h"

using engine::CallFunc;
using engine::EaseIn;
using engine::EaseOut;
using engine::FiniteTimeAction;
using engine::Node;
using engine::ScaleTo;
using engine::Vec2;
using presets::call;
using presets::sequence;

namespace {

// The mix-in of a node the presets act on; null for a null node or a plain engine node.
KQBase* presetBase(Node* node) { return node ? KQBase::convertToKQBase(node) : nullptr; }

// Runs the action under the tag and gives back its whole duration.
float runTagged(Node* node, engine::FiniteTimeAction* action, int tag) {
    // The tag is what the is... queries and the stop calls look for, so every action started here
    // needs its own kind's tag. The returned duration includes any delay built into the sequence.
    action->setTag(tag);
    node->runAction(action);
    return action->getDuration();
}

// Scale to a multiple of the saved scale.
ScaleTo* scaleToSaved(float duration, const KQBase* base, float fx, float fy) {
    // Based on the saved scale and not the current one, so steps don't build on each other and
    // repeated runs don't drift.
    return ScaleTo::create(duration, fx * base->getSavedScaleX(), fy * base->getSavedScaleY());
}

void restoreSavedScale(Node* node, const KQBase* base) {
    node->setScaleX(base->getSavedScaleX());
    node->setScaleY(base->getSavedScaleY());
}

// Waiting counts as running when the delay is part of the tagged sequence, as in change, show and
// hide.
bool hasAction(const Node* node, int tag) { return node && node->getActionByTag(tag) != nullptr; }

}  // namespace

// ---- change ----

float Interaction::change(Node* node, int kind, float delay, float factor, CallFunc* end) {
    KQBase* base = presetBase(node);
    // The kind is used as an index into kSteps, so this range check also guards the array.
    if (!base || kind < RHAniTypeChangeSqueeze || kind > RHAniTypeChangeRebound) return 0;
    // A change cut short leaves the node at an in-between size. The saved scale must be back
    // before a squeeze saves again, or that in-between size would become the new rest size.
    if (isChange(node)) {
        node->stopAllActionsByTag(kTagChange);
        restoreSavedScale(node, base);
    }
    // A squeeze keeps the size it starts from; the rebound returns to that size.
    static const float kSteps[2][4] = {{0.85f, 0.95f, 0.87f, 0.9f}, {1.05f, 0.95f, 1.03f, 1.0f}};
    // With a saved scale of 2, the squeeze ends at 1.8 and the rebound runs through 2.1, 1.9 and
    // 2.06 back to 2. Saving on the rebound would make 1.8 the base and shrink the node with each
    // press.
    if (kind == RHAniTypeChangeSqueeze) base->saveCurrentScale();
    const float* k = kSteps[kind];
    // The factor stretches time, not size: the four steps take 0.37 seconds in all at 1 and 0.74
    // at 2. The delay isn't stretched.
    const float f = factor;
    return runTagged(node,
                     sequence({engine::DelayTime::create(delay), scaleToSaved(0.15f * f, base, k[0], k[0]),
                               scaleToSaved(0.1f * f, base, k[1], k[1]), scaleToSaved(0.07f * f, base, k[2], k[2]),
                               scaleToSaved(0.05f * f, base, k[3], k[3]), call(end)}),
                     kTagChange);
}

float Interaction::changeDefault(Node* node, int kind, UnionData* delay, UnionData* factor, UnionData* end) {
    return change(node, kind, presets::floatOr(delay, 0), presets::floatOr(factor, 1), presets::callbackOf(end));
}

bool Interaction::isChange(Node* node) { return hasAction(node, kTagChange); }

// ---- idle ----

engine::Action* Interaction::idle(Node* node, int kind, float delay, float factor, CallFunc* end) {
    KQBase* base = presetBase(node);
    if (!base || kind < RHAniTypeIdleBreathe || kind > RHAniTypeIdleWobble) return nullptr;
    // Comes before the save: a running idle is stopped and the rest scale put back, so the save
    // doesn't record a size from the middle of a cycle.
    stopIdle(node);
    base->saveCurrentScale();
    const float f = factor;
    engine::Sequence* cycle = nullptr;
    // The end callback is part of the cycle and so fires once per round, not once at the end. At
    // factor 1 a round lasts 3 seconds for the breathe, 1.6 for the pulse and 3 for the wobble.
    if (kind == RHAniTypeIdleBreathe) {
        cycle = sequence({scaleToSaved(1.5f * f, base, 1.05f, 1.05f), scaleToSaved(1.5f * f, base, 0.95f, 0.95f),
                          call(end)});
    } else if (kind == RHAniTypeIdlePulse) {
        cycle = sequence({scaleToSaved(0.8f * f, base, 1.1f, 1.1f), scaleToSaved(0.8f * f, base, 1, 1), call(end)});
    } else {
        // Width and height swing against each other in six steps. The last step doesn't return to
        // the rest scale; the next round's first step leads on from there.
        cycle = sequence({scaleToSaved(0.5f * f, base, 1, 1.04f), scaleToSaved(0.5f * f, base, 1.04f, 0.99f),
                          scaleToSaved(0.5f * f, base, 1.05f, 0.95f), scaleToSaved(0.5f * f, base, 1, 0.96f),
                          scaleToSaved(0.5f * f, base, 0.96f, 1.01f), scaleToSaved(0.5f * f, base, 0.95f, 1.05f),
                          call(end)});
    }
    engine::Action* loop = engine::RepeatForever::create(cycle);
    loop->setTag(kTagIdle);
    // The wait has its own tag, apart from the loop's, which is why stopIdle and isIdle look for
    // both.
    if (delay > 0) return presets::runDelayed(node, delay, loop, kTagIdleDelay);
    return node->runAction(loop);
}

engine::Action* Interaction::idleDefault(Node* node, int kind, UnionData* delay, UnionData* factor, UnionData* end) {
    return idle(node, kind, presets::floatOr(delay, 0), presets::floatOr(factor, 1), presets::callbackOf(end));
}

void Interaction::stopIdle(Node* node) {
    KQBase* base = presetBase(node);
    if (!base) return;
    for (int tag : {kTagIdle, kTagIdleDelay}) {
        // The scale is restored only if an idle was found. Without this test, stopping a node that
        // isn't idling would overwrite its current scale with the saved one.
        if (!hasAction(node, tag)) continue;
        node->stopAllActionsByTag(tag);
        restoreSavedScale(node, base);
    }
}

bool Interaction::isIdle(Node* node) { return hasAction(node, kTagIdleDelay) || hasAction(node, kTagIdle); }

// ---- show ----

float Interaction::show(Node* node, int kind, float delay, float factor, float fade, CallFunc* start, CallFunc* end) {
    // Unlike change and idle, show never saves the scale: it animates towards whatever was saved
    // before.
    KQBase* base = presetBase(node);
    if (!base) return 0;
    const float f = factor;
    // Steps of zero duration set the starting look ahead of the wait, so the node isn't seen at
    // full size during the delay.
    auto scaleToZero = [] { return ScaleTo::create(0, 0.0f, 0.0f); };
    auto opacity = [](int value) { return engine::FadeTo::create(0, static_cast<uint8_t>(value)); };
    auto wait = engine::DelayTime::create(delay);
    FiniteTimeAction* action = nullptr;
    switch (kind) {
        // Grows from nothing to 1.1 times the saved scale, then settles on it.
        case RHAniTypeShowPop:
            action = sequence({scaleToZero(), opacity(255), wait, call(start), engine::Show::create(),
                               EaseOut::create(scaleToSaved(0.15f * f, base, 1.1f, 1.1f), 1),
                               EaseOut::create(scaleToSaved(0.15f * f, base, 1, 1), 1), call(end)});
            break;
        // The only kind that uses fade: its length is fade times factor, so 0.3 with factor 2
        // takes 0.6 seconds. The scale isn't touched.
        case RHAniTypeShowFadeIn:
            action = sequence({opacity(0), wait, call(start), engine::Show::create(),
                               engine::FadeTo::create(fade * f, 255), call(end)});
            break;
        // Shrinks from 1.5 times the saved scale while the opacity rises, both over the same 0.2
        // seconds times factor. Zero opacity keeps the node unseen during the wait.
        case RHAniTypeShowDropIn:
            // The start callback comes before the wait here, as the scenes expect.
            action = sequence({scaleToSaved(0, base, 1.5f, 1.5f), opacity(0), call(start), wait, engine::Show::create(),
                               engine::Spawn::createWithTwoActions(EaseIn::create(scaleToSaved(0.2f * f, base, 1, 1), 1),
                                                                   engine::FadeTo::create(0.2f * f, 255)),
                               call(end)});
            break;
        // Width and height overshoot in turn before settling on the saved scale; the four steps
        // take 0.57 seconds at factor 1.
        case RHAniTypeShowBounce:
            action = sequence({scaleToZero(), opacity(255), wait, call(start), engine::Show::create(),
                               engine::EaseSineOut::create(scaleToSaved(0.25f * f, base, 1.2f, 1.1f)),
                               engine::EaseSineOut::create(scaleToSaved(0.1f * f, base, 0.9f, 1.2f)),
                               engine::EaseSineOut::create(scaleToSaved(0.12f * f, base, 1.1f, 0.9f)),
                               engine::EaseSineOut::create(scaleToSaved(0.1f * f, base, 1, 1)), call(end)});
            break;
        // Here factor is the final scale and not a time factor: 0.8 grows to 0.88 and settles at
        // 0.8. The times are fixed, and the saved scale isn't used.
        case RHAniTypeShowPopToScale:
            action = sequence({scaleToZero(), opacity(255), wait, call(start), engine::Show::create(),
                               EaseOut::create(ScaleTo::create(0.15f, 1.1f * f), 1),
                               EaseOut::create(ScaleTo::create(0.15f, f), 1), call(end)});
            break;
        default:
            // Zero tells the caller that nothing was started, so neither callback will run.
            return 0;
    }
    return runTagged(node, action, kTagShow);
}

float Interaction::showDefault(Node* node, int kind, UnionData* delay, UnionData* factor, UnionData* fade,
                               UnionData* start, UnionData* end) {
    return show(node, kind, presets::floatOr(delay, 0), presets::floatOr(factor, 1), presets::floatOr(fade, 0.3f),
                presets::callbackOf(start), presets::callbackOf(end));
}

float Interaction::showWithStartFunc(Node* node, int kind, CallFunc* start) {
    return show(node, kind, 0, 1, 0.3f, start, nullptr);
}

float Interaction::showWithEndFunc(Node* node, int kind, CallFunc* end) {
    return show(node, kind, 0, 1, 0.3f, nullptr, end);
}

bool Interaction::isShow(Node* node) { return hasAction(node, kTagShow); }

// ---- hide ----

float Interaction::hide(Node* node, int kind, float delay, float factor, const Vec2& target, bool remove,
                        CallFunc* start, CallFunc* end) {
    KQBase* base = presetBase(node);
    if (!base) return 0;
    const float h = 0.5f * factor;
    FiniteTimeAction* action = nullptr;
    switch (kind) {
        case RHAniTypeHideShrink: {
            // Both coordinates must hold the marker; if only one does, target is taken as a real
            // position.
            const bool inPlace = target.x == kHideInPlace && target.y == kHideInPlace;
            action = engine::Spawn::createWithTwoActions(ScaleTo::create(h, 0),
                                                         engine::MoveTo::create(h, inPlace ? node->getPosition() : target));
            break;
        }
        case RHAniTypeHideFadeOut:
            action = engine::FadeTo::create(h, 0);
            break;
        case RHAniTypeHideGrowFade:
            action = engine::Spawn::createWithTwoActions(EaseOut::create(scaleToSaved(h, base, 1.5f, 1.5f), 1),
                                                         engine::FadeTo::create(h, 0));
            break;
        // As in the pop-to-scale show, factor is a scale here and the two steps last 0.15 seconds
        // each whatever its value.
        case RHAniTypeHidePulse:
            action = sequence({EaseIn::create(ScaleTo::create(0.15f, 1.1f * factor), 1),
                               EaseIn::create(ScaleTo::create(0.15f, factor), 1), engine::Hide::create()});
            break;
        default:
            return 0;
    }
    // The end callback runs before the node is hidden or removed, so it still finds the node in
    // the tree. Removal comes last because its cleanup stops the node's actions, this sequence
    // included. The final scale and opacity aren't put back.
    return runTagged(node,
                     sequence({engine::DelayTime::create(delay), call(start), action, call(end), engine::Hide::create(),
                               remove ? engine::RemoveSelf::create(true) : nullptr}),
                     kTagHide);
}

float Interaction::hideDefault(Node* node, int kind, UnionData* delay, UnionData* factor, UnionData* target,
                               UnionData* remove, UnionData* start, UnionData* end) {
    // Without a target the marker is passed on, so a shrink stays where it is, and without a
    // remove value the node stays in the tree.
    return hide(node, kind, presets::floatOr(delay, 0), presets::floatOr(factor, 1),
                presets::vec2Or(target, Vec2(kHideInPlace, kHideInPlace)), presets::boolOr(remove, false),
                presets::callbackOf(start), presets::callbackOf(end));
}

float Interaction::hideWithStartFunc(Node* node, int kind, CallFunc* start) {
    return hide(node, kind, 0, 1, Vec2(kHideInPlace, kHideInPlace), false, start, nullptr);
}

float Interaction::hideWithEndFunc(Node* node, int kind, CallFunc* end) {
    return hide(node, kind, 0, 1, Vec2(kHideInPlace, kHideInPlace), false, nullptr, end);
}

bool Interaction::isHide(Node* node) { return hasAction(node, kTagHide); }
