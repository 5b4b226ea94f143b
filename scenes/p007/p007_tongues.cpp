// The lizard hunt's tongues: aiming by touch and drag with the aim line, the release, the
// tongue step every 0.01 s, the catch, and what a caught bug brings home: points, the
// lizard's colour, and the end of the tutorial.
#include <algorithm>
#include <cstdio>

#include "app/common/common.h"
#include "app/host/kq_host_text.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_interval.h"
#include "engine/event/touch.h"
#include "engine/nodes/label.h"
#include "engine/nodes/sprite.h"
#include "engine/skeleton/skeleton.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/rh_ani_types.h"
#include "scenes/p007/p007.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation_ex.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_image_view.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_utils.h"

using engine::Vec2;

namespace {

constexpr const char* kScoreFont = "fonts/praise.ttf";
// Also the shortest line that is cut up. With the first six points skipped, a line shows its first
// dot from a length of 120 on: 120 / 20 gives points 0 to 6, and point 6 is drawn.
constexpr float kLineStep = 20;
// The dots nearest the mouth stay undrawn.
constexpr size_t kFirstDot = 6;
// Serves three times: the wait before a pressed aim appears, the length of its fade-in, and the
// length of the fade-out on release.
constexpr float kIndicatorDelay = 0.2f;

Vec2 touchPoint(KQTouchEvent* event) { return event && event->touch ? event->touch->getLocation() : Vec2::ZERO; }

}  // namespace

// ---- angles and reach ----

bool P007::isLizard1Angle(float degrees) { return degrees <= 60 || degrees >= 295; }
// The press range starts 20 degrees lower than the drag range below: a press at 120 is taken,
// while a drag to 120 leaves the head and the line as they were.
bool P007::isLizard2TouchAngle(float degrees) { return degrees >= 115 && degrees <= 255; }
bool P007::isLizard2AimAngle(float degrees) { return degrees >= 135 && degrees <= 255; }

// The result is the tongue width at which updateTongue() turns it back, so a far touch still sends
// it no further than kMaxReach.
float P007::reachTo(const Vec2& base, const Vec2& touch) { return std::min(base.distance(touch), kMaxReach); }

// The mouth's position is in its parent's space, so the parent does the conversion, not the mouth
// itself.
Vec2 P007::mouthWorld(const SLizard& lizard) const {
    return lizard.mouth->getParent()->convertToWorldSpace(lizard.mouth->getPosition());
}

// Adding the parent's rotation expresses the angle relative to the lizard as it is placed in the
// scene, so the same range tests hold however that parent is turned.
float P007::touchAngle(const SLizard& lizard, const Vec2& touch) const {
    return KQUtils::twoPointDegreeNormal(touch, mouthWorld(lizard)) + lizard.back->getParent()->getRotation();
}

// Both skeletons get the same head rotation so that front and back stay in line. The tongue is a
// separate node, and the callers give it the opposite sign of the bone's angle.
void P007::turnHead(SLizard& lizard, float boneRotation, float tongueRotation) {
    for (KQSkeletonAnimation* s : {lizard.front, lizard.back})
        if (engine::skel::Bone* head = s->findBone("bone2")) head->rotation = boneRotation;
    lizard.tongue->setRotation(tongueRotation);
}

// Stores the reach before the caller has tested the angle, so a touch whose angle is then refused
// has still changed lizard.reach.
P007::Aim P007::aimAt(SLizard& lizard, KQTouchEvent* event) {
    Aim aim;
    aim.touch = touchPoint(event);
    aim.base = mouthWorld(lizard);
    aim.angle = touchAngle(lizard, aim.touch);
    lizard.reach = reachTo(aim.base, aim.touch);
    return aim;
}

void P007::showAim(SLizard& lizard, float arrowRotation, const Aim& aim) {
    // Cancels a wait or fade-in left by showAimLater(), which would otherwise draw the older line
    // over this one.
    lizard.indicator->stopAllActions();
    lizard.indicator->setVisible(true);
    lizard.indicator->setOpacity(255);
    lizard.indicatorArrow->setRotation(arrowRotation);
    drawLine(lizard, aim.base, aim.touch);
}

// The aim is captured by value because the drawing happens after the touch callback has returned.
// A drag or a release within the delay stops the indicator's actions, and then neither the line
// nor the first callback comes.
void P007::showAimLater(SLizard& lizard, float arrowRotation, const Aim& aim, const std::function<void()>& first) {
    lizard.indicator->stopAllActions();
    lizard.indicator->setOpacity(0);
    lizard.indicator->setVisible(true);
    SLizard* l = &lizard;
    lizard.indicator->runActionDelay(kIndicatorDelay, [this, l, arrowRotation, aim, first] {
        if (first) first();
        l->indicator->runAction(engine::FadeIn::create(kIndicatorDelay));
        l->indicatorArrow->setRotation(arrowRotation);
        drawLine(*l, aim.base, aim.touch);
    });
}

// ---- lizard 1 ----

bool P007::onPlayer01TouchAble(engine::Node*, KQTouchEvent* event) {
    if (_gameOver) return false;
    if (_tutorial) {
        // In the tutorial a press only clears the flag; a drag to a valid angle sets it. A plain
        // tap therefore ends in onPlayer01TouchEnded() without a shot.
        _aimed = false;
        return true;
    }
    SLizard& l = _lizard1;
    // Halts the tongue step while the player aims; release() sets it going again.
    l.active = false;
    const Aim aim = aimAt(l, event);
    if (!isLizard1Angle(aim.angle)) return false;
    showAimLater(l, aim.angle - l.indicator->getSavedRotation(), aim, [this] {
        stopArrowRotationAni();
        _aimed = true;
    });
    // Angles on the far side of zero become negative: 300 gives -60, so the bone turns to -60 and
    // the tongue to 60. An angle of 60 stays 60.
    const float a = aim.angle >= 295 ? aim.angle - 360 : aim.angle;
    turnHead(l, a, -a);
    return true;
}

bool P007::onPlayer01WillMoveTo(engine::Node*, KQTouchEvent* event) {
    if (_gameOver) return false;
    SLizard& l = _lizard1;
    const Aim aim = aimAt(l, event);
    if (!isLizard1Angle(aim.angle)) return false;
    stopArrowRotationAni();
    showAim(l, aim.angle - l.indicator->getSavedRotation(), aim);
    _aimed = true;
    const float a = aim.angle >= 295 ? aim.angle - 360 : aim.angle;
    turnHead(l, a, -a);
    // False is returned on every path: the drag serves the aim and is not accepted as a move.
    return false;
}

void P007::onPlayer01TouchEnded(engine::Node*, KQTouchEvent*) {
    if (_gameOver || (_tutorial && !_aimed)) return;
    release(_lizard1, 1);
}

// ---- lizard 2 (mirrored: its head turns by 180 - a) ----

bool P007::onPlayer02TouchAble(engine::Node*, KQTouchEvent* event) {
    if (_gameOver) return false;
    SLizard& l = _lizard2;
    l.active = false;
    const Aim aim = aimAt(l, event);
    if (!isLizard2TouchAngle(aim.angle)) return false;
    showAimLater(l, 270 - (aim.angle + l.indicator->getSavedRotation()), aim, nullptr);
    // Mirrors the angle: 135 gives the bone 45 and the tongue -45, while 225 gives -45 and 45. No
    // wrap is needed, as the accepted range does not cross zero.
    turnHead(l, 180 - aim.angle, -(180 - aim.angle));
    return true;
}

bool P007::onPlayer02WillMoveTo(engine::Node*, KQTouchEvent* event) {
    if (_gameOver) return false;
    SLizard& l = _lizard2;
    const Aim aim = aimAt(l, event);
    if (!isLizard2AimAngle(aim.angle)) return false;
    showAim(l, 270 - (aim.angle + l.indicator->getSavedRotation()), aim);
    turnHead(l, 180 - aim.angle, -(180 - aim.angle));
    return false;
}

void P007::onPlayer02TouchEnded(engine::Node*, KQTouchEvent*) {
    if (_gameOver) return;
    release(_lizard2, 2);
}

// Shoots with the rotation and reach that the last aim stored. The touch area is disabled for the
// whole flight, so no new press can disturb it; settleShot() decides whether it opens again.
void P007::release(SLizard& l, int k) {
    l.active = true;
    l.area->setEnabled(false, true);
    if (k == 1) Common::sound.play("P007:005");
    for (KQSkeletonAnimation* s : {l.front, l.back}) s->playAnimation("aniOpen", true, 0);
    Common::sound.play("P007:001");
    l.indicator->stopAllActions();
    l.indicator->runAction(engine::FadeOut::create(kIndicatorDelay));
    hideDots(l);
}

// ---- aim line ----

std::vector<Vec2> P007::aimLine(const Vec2& from, const Vec2& to) {
    const float distance = from.distance(to);
    // Returns both ends as they are; going on would make n zero and divide by it below.
    if (distance < kLineStep) return {from, to};
    // Rounding down stretches the spacing so that the last point falls exactly on the target: 130
    // gives n = 6, so seven points about 21.7 apart.
    const int n = static_cast<int>(distance / kLineStep);
    std::vector<Vec2> points;
    points.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) points.push_back(from + (to - from) * (static_cast<float>(i) / static_cast<float>(n)));
    return points;
}

void P007::drawLine(SLizard& l, const Vec2& from, const Vec2& to) {
    l.aimPoints = aimLine(from, to);
    // A new line can be shorter than the previous one, so the old dots are cleared before any are
    // shown.
    hideDots(l);
    KQLayerJson* json = getSceneJson();
    // Dot i belongs to point i. The line ends at whichever runs out first, the points or the dots.
    for (size_t i = kFirstDot; i < l.aimPoints.size() && i < l.dots.size(); ++i) {
        l.dots[i]->setPosition(json->convertToNodeSpace(l.aimPoints[i]));
        l.dots[i]->setVisible(true);
    }
}

void P007::hideDots(SLizard& l) {
    for (engine::Sprite* dot : l.dots) dot->setVisible(false);
}

// ---- the tongue step ----

void P007::updatePlayer01(float) { updateTongue(_lizard1, 1); }
void P007::updatePlayer02(float) { updateTongue(_lizard2, 2); }

// The tongue's width is its whole flight state. It grows by a fixed step per call until it passes
// the reach or catchBug() reverses it, then shrinks to zero, where the shot is settled. The
// elapsed time is ignored, so the speed depends on how often this is called.
void P007::updateTongue(SLizard& l, int k) {
    if (!l.active) return;
    const float w = l.tongue->getContentSize().width;
    const float h = l.tongue->getContentSize().height;
    if (w > l.reach) {
        l.direction = -1;
    } else if (w <= 0 && l.direction == -1) {
        l.active = false;
        l.direction = 1;
        settleShot(l, k);
    }
    l.tongue->setVisible(true);
    const float d = static_cast<float>(l.direction);
    // Going back, a width of 15 or less becomes 0: from 10, 10 - 15 is negative. The next call
    // then sees the tongue as home.
    l.tongue->setContentSize(engine::Size(w + 15 * d <= 0 ? 0 : w + kTongueStep * d, h));
    // Setting the position to itself looks idle but runs the bug's position callback, so the
    // moving tongue is tested against it even while the bug stays in place.
    if (k == 1 && _tutorial && _tutorialBug) _tutorialBug->setPosition(_tutorialBug->getPosition());
    l.tip->setPosition(Vec2(l.direction > 0 ? w : w - 50, h / 2));
}

// Ends a shot, hit or miss. The caught bug, if there is one, comes from the tongue's user data,
// where catchBug() put it.
void P007::settleShot(SLizard& l, int k) {
    auto* bug = static_cast<engine::Node*>(l.tongue->getUserData());
    const bool tutorialShot = k == 1 && _tutorial;
    if (bug) {
        const int kind = bug->getTag();
        // The front skeleton's tag holds the lizard's current colour. Kind 0 and a bug of the same
        // colour change nothing.
        if (kind > 0 && kind != l.front->getTag()) changeColour(l, kind);
        bug->setVisible(false);
        if (tutorialShot) {
            Common::sound.stop(kBugBuzz);
            l.area->setEnabled(false, true);
            // Cleared here on a hit and read again further down: after a miss it is normally still
            // set, so the tutorial shot is offered again, and after a hit the tutorial ends.
            GameSaveData::getInstance()->setIsP007FirstIn(false);
            runActionDelay(1.0f, [this] { showSelect(); });
        } else if (kind >= 0 && kind < 4) {
            addPlayerScore(k - 1, kBugScore[kind]);
        }
        // Brought home: nothing shows it any more.
        if (bug == _tutorialBug) _tutorialBug = nullptr;
        bug->removeFromParent();
    }
    // The bug has been removed by now; a pointer left here would be taken for a catch by the next
    // shot.
    l.tongue->setUserData(nullptr);
    l.tongue->setContentSize(engine::Size(0, l.tongue->getContentSize().height));
    // The end animation waits for the end of the game, when every tongue is home.
    for (KQSkeletonAnimation* s : {l.front, l.back}) {
        s->playAnimation("aniClose", false, 0);
        s->addAnimation("aniIdle", true, 0);
    }
    if (k == 1) {
        if (tutorialShot) {
            if (GameSaveData::getInstance()->getIsP007FirstIn()) {
                l.area->setEnabled(true, true);
                playArrowRotationAni(3, 3);
            } else {
                _tutorial = false;
            }
        } else {
            l.area->setEnabled(true, true);
        }
    } else if (_mode == kModePvp) {
        // Lizard 2 gets its touch area back only in this mode; in the other its area stays
        // disabled here.
        l.area->setEnabled(true, true);
    }
}

void P007::changeColour(SLizard& l, int kind) {
    // Read before the tag is overwritten, because the animation name needs both colours: from 0 to
    // 2 it is "aniColor01-03". It plays on track 1, apart from the mouth animations on track 0.
    const int old = l.front->getTag();
    l.front->setTag(kind);
    l.front->stopAnimation(1);
    char name[32];
    std::snprintf(name, sizeof(name), "aniColor%02d-%02d", old + 1, kind + 1);
    for (KQSkeletonAnimation* s : {l.front, l.back}) s->playAnimation(name, false, 1);
    GameUtils::playParticle(l.layer, "particles/correct02.plist", Vec2::ZERO, 999999, true);
}

void P007::addPlayerScore(int player, int points) {
    SLizard& l = player == 0 ? _lizard1 : _lizard2;
    l.score += points;
    l.scoreLabel->setString(KQHostText::format("%02d", l.score));
}

// ---- the catch ----

void P007::CheckBugHitMosue(engine::Node* bug) {
    if (!bug || _gameOver || !ready()) return;
    for (int k = 1; k <= 2; ++k) {
        // Only an outgoing tongue catches. The bug's user data is checked afresh for each lizard,
        // so when both tips are close lizard 1 takes it and lizard 2 is refused.
        SLizard& l = lizardOf(k);
        if (l.active && l.direction == 1 && bug->isVisible() && !bug->getUserData() &&
            GameUtils::isNodeCloseToOtherNode(l.tip, bug, kCatchRadius))
            catchBug(l, k, bug);
    }
    computerStep(bug);
}

bool P007::catchBug(SLizard& l, int k, engine::Node* bug) {
    l.direction = -1;
    // Marked caught first: the moves below call this bug's position callback again.
    bug->setUserData(l.tongue);
    l.tongue->setUserData(bug);
    if (auto* skeleton = dynamic_cast<KQSkeletonAnimation*>(bug)) skeleton->playAnimation("aniDown", false, 0);
    // Ends the bug's own movement before it is hung on the tip; at position zero it then rides
    // home with the tongue.
    bug->stopAllActions();
    GameUtils::layerChange(bug, l.tip, 0);
    bug->setPosition(Vec2::ZERO);
    if (k == 1 || _mode == kModePvp) Common::sound.play("P007:002");
    // Only the pop-up is shown here; the points are added in settleShot(), once the tongue is
    // home.
    if (k == 2 || !_tutorial) {
        KQLayerJson* json = getSceneJson();
        const Vec2 offset = GameUtils::worldPositionOf(bug) - GameUtils::worldPositionOf(json) + Vec2(0, 20);
        Interaction::score(json, RHAniTypeScorePop, offset, kScoreFont, bug->getTag() == 0 ? 1 : 2, 1, nullptr);
    }
    if (k == 1 && _mode == kModePve && !_tutorial) {
        ++_childCatches;
        // From the fifth counted catch on, each one draws, and a draw of 1 shows the score and
        // restarts the count, so at least five catches lie between two shows.
        if (_childCatches > 4 && KQUtils::randomInt(2) == 1) {
            _childCatches = 0;
            showScore(GameUtils::worldPositionOf(_iconTip), nullptr, 0.5f);
        }
    }
    return true;
}
