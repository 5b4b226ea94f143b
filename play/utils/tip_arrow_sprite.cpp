/*
 * Plays hint animations on one sprite around a saved rest state. Both create forms save that state
 * last, and playTipAni first returns to it through stopTipAni, then builds the action from its
 * values. Relative moves and turns are undone within the animation, so each round starts where the
 * one before it did. A position, rotation or scale set without saving it is lost at the next play
 * or stop, unless the arrow enters the stage in between.
 */
#include "play/utils/tip_arrow_sprite.h"

#include <cmath>
#include <string>

#include "play/utils/preset_actions.h"
#include "toolkit/utils/kq_log.h"

using engine::DelayTime;
using engine::FadeTo;
using engine::FiniteTimeAction;
using engine::MoveBy;
using engine::Vec2;
using presets::sequence;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Fades in over 0.15 s, waits 0.7 s and fades out over 0.15 s: the slide's and the
// rotate kind's light.
FiniteTimeAction* glow() { return sequence({FadeTo::create(0.15f, 255), DelayTime::create(0.7f), FadeTo::create(0.15f, 0)}); }

void logCannotLoad(const std::string& file) {
    KQUtils::logDebug("TipArrowSprite::create", "cannot load " + file);
}

}  // namespace

TipArrowSprite* TipArrowSprite::create(const char* file, const Vec2& position, float rotation, float scale) {
    const std::string image = file ? file : kDefaultFile;
    auto* arrow = new TipArrowSprite();
    if (!arrow->initWithFile(image, true)) {
        logCannotLoad(image);
        delete arrow;
        return nullptr;
    }
    arrow->autorelease();
    arrow->setVisible(false);
    arrow->setOpacity(0);
    arrow->setPosition(position);
    arrow->setRotation(rotation);
    arrow->setScale(scale);
    arrow->saveCurrentProperties();
    return arrow;
}

TipArrowSprite* TipArrowSprite::create(KQSprite* placeholder) {
    if (!placeholder) return nullptr;
    // Everything is taken before the placeholder leaves its parent, which may free it.
    const std::string image = placeholder->getSpriteFileName();
    auto* arrow = new TipArrowSprite();
    const bool loaded = placeholder->isFrameMode() ? arrow->initWithSpriteFrameName(image)
                                                   : arrow->initWithFile(image, true);
    if (!loaded) {
        logCannotLoad(image);
        delete arrow;
        return nullptr;
    }
    arrow->autorelease();
    KQBase::copyProperties(placeholder, arrow, false);
    arrow->setLocalZOrder(placeholder->getLocalZOrder());
    arrow->setVisible(false);
    arrow->setOpacity(0);
    arrow->saveCurrentProperties();
    placeholder->removeFromParent();
    return arrow;
}

void TipArrowSprite::updateRotation(float rotation) {
    setRotation(rotation);
    saveCurrentRotation();
}

void TipArrowSprite::updatePosition(const Vec2& position) {
    setPosition(position);
    saveCurrentPosition();
}

void TipArrowSprite::updateScale(float scale) {
    setScale(scale);
    saveCurrentScale();
}

void TipArrowSprite::resetMoveDistance(float distance) { _moveDistance = -std::fabs(distance); }

void TipArrowSprite::stopTipAni() {
    stopAllActions();
    setScaleX(getSavedScaleX());
    setScaleY(getSavedScaleY());
    setPosition(getSavedPosition());
    setRotation(getSavedRotation());
    setVisible(false);
    setOpacity(0);
}

engine::Action* TipArrowSprite::playTipAni(int kind, bool forever, float delay, float interval, float rotateDuration) {
    // An animation cut off halfway leaves the arrow displaced, scaled or turned. Without this
    // reset the relative moves below would start from there and the offsets would add up.
    stopTipAni();
    // Read after the reset, so this is the saved rotation. The correction is not in it: it turns
    // the picture but not the direction of the nudge or the slide.
    const float r = getRotation() * kDegreesToRadians;
    const float sx = getSavedScaleX(), sy = getSavedScaleY();
    auto turn = [this] { return engine::RotateTo::create(0, getSavedRotation() + _rotationCorrection); };
    auto three = [](FiniteTimeAction* round) { return engine::Repeat::create(round, 3); };
    FiniteTimeAction* animation = nullptr;
    switch (kind) {
        case RHAniTypeArrowNudge: {
            // A step of 10 against the direction (cos r, -sin r): rotation 0 gives (-10, 0),
            // rotation 90 about (0, 10). One run takes 0.15 + 3 * 0.4 + 0.15 = 1.5 s.
            const Vec2 nudge(-10 * std::cos(r), 10 * std::sin(r));
            animation = sequence({engine::Show::create(), turn(), FadeTo::create(0.15f, 255),
                                  three(sequence({MoveBy::create(0.2f, nudge), MoveBy::create(0.2f, -nudge)})),
                                  FadeTo::create(0.15f, 0), engine::Hide::create()});
            break;
        }
        case RHAniTypeArrowPulse:
            // This kind shows the arrow at 0 degrees, whatever its saved rotation. The scales are
            // multiples of the saved ones: 0.8 swells to 0.88 and returns, and a negative scale
            // keeps its sign.
            animation = sequence({engine::RotateTo::create(0, 0), engine::Show::create(), FadeTo::create(0.15f, 255),
                                  three(sequence({engine::ScaleTo::create(0.2f, 1.1f * sx, 1.1f * sy),
                                                  engine::ScaleTo::create(0.2f, sx, sy)})),
                                  FadeTo::create(0.15f, 0), engine::Hide::create()});
            break;
        case RHAniTypeArrowSlide: {
            const float d = _moveDistance;
            // With the default distance -50, rotation 0 slides by (-50, 0) and rotation 90 by
            // about (0, 50). The slide lasts 1 s, as long as glow; the zero-length move back lets
            // all three rounds start at the same place.
            const Vec2 slide(d * std::cos(r), -d * std::sin(r));
            animation = three(sequence({engine::Show::create(), turn(),
                                        engine::Spawn::createWithTwoActions(MoveBy::create(1, slide), glow()),
                                        MoveBy::create(0, -slide), engine::Hide::create(), DelayTime::create(0.5f)}));
            break;
        }
        case RHAniTypeArrowRotate: {
            // A flipped arrow turns the other way. From a saved 30 degrees an unflipped one turns
            // to 75, then jumps back to 30 for the next round; the correction is not applied here.
            const float angle = isFlippedX() ? -45.0f : 45.0f;
            animation = three(sequence({engine::Show::create(),
                                        engine::Spawn::createWithTwoActions(
                                            engine::RotateBy::create(rotateDuration, angle), glow()),
                                        engine::RotateBy::create(0, -angle), engine::Hide::create(),
                                        DelayTime::create(0.5f)}));
            break;
        }
        case RHAniTypeArrowJump:
            // The two jumps cancel out, 300 to the right and 300 back, whatever the rotation. One
            // run takes 4.5 s.
            animation = sequence({engine::Show::create(), FadeTo::create(0, 255), DelayTime::create(0.5f),
                                  engine::JumpBy::create(1.5f, Vec2(300, 0), 100, 1), DelayTime::create(0.5f),
                                  engine::JumpBy::create(1.5f, Vec2(-300, 0), 100, 1), DelayTime::create(0.5f),
                                  FadeTo::create(0, 0), engine::Hide::create()});
            break;
        default:
            // The reset has already run, so an unknown kind still stops the previous animation and
            // leaves the arrow hidden.
            return nullptr;
    }
    engine::Action* action = animation;
    // The pause follows the run: a nudge of 1.5 s with interval 3 starts again every 4.5 s.
    if (forever) action = engine::RepeatForever::create(sequence({animation, DelayTime::create(interval)}));
    if (delay > 0) return presets::runDelayed(this, delay, action, engine::Action::INVALID_TAG);
    return runAction(action);
}

engine::Action* TipArrowSprite::playTipAniDefault(int kind, UnionData* forever, UnionData* delay, UnionData* interval) {
    return playTipAni(kind, presets::boolOr(forever, true), presets::floatOr(delay, 0), presets::floatOr(interval, 3),
                      1);
}

void TipArrowSprite::onEnter() {
    KQSprite::onEnter();
    saveCurrentProperties();
}
