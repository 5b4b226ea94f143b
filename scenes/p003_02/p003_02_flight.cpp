// The windmill flight in play: the windmill steered after the finger, the rotor and the sky
// on their shared ramp, the clock, the cloud spawner and the hit test.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/common/common.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/nodes/label.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/rh_ani_types.h"
#include "scenes/p003_02/p003_02.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/touch/kq_base.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_utils.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::Node;
using engine::Sequence;
using engine::Vec2;

namespace {

constexpr const char* kTag = "KQUtils";
// The value 1 is exact in a float, so comparing it with == in isCloudHit is sound.
constexpr float kHitMark = 1;
constexpr float kSkewBackTouching = 0.7f;
constexpr float kSkewBackReleased = 0.5f;
constexpr float kCloudMargin = 200;
constexpr float kDriftExtra = 400;
constexpr float kFallExtra = 600;
constexpr float kShakeRotor = 45;
constexpr float kShakeRotorTime = 2.0f;
constexpr float kPraiseScale = 0.75f;
constexpr int kBlackFrom = 90;
constexpr int kTopEntryBelow = 4;
constexpr int kLowerTileZ = 10;
constexpr int kUpperTileZ = 9;
const engine::Color3B kWarnColour(255, 0, 0);

// Where the finger is, in the space the windmill moves in.
Vec2 fingerIn(Node* windmill, KQTouchEvent* event) {
    return GameUtils::parentSpaceOf(windmill, event && event->touch ? event->touch->getLocation() : Vec2::ZERO);
}

}  // namespace

// ---- steering ----

bool P003_02::onWindmillTouchAble(Node*, KQTouchEvent* event) {
    // Touches are refused before the start, during the stop after a black cloud and after the end.
    if (!_playing) return false;
    _target = fingerIn(_windmill, event);
    _touching = true;
    return true;
}

bool P003_02::onWindmillWillMoveTo(Node*, KQTouchEvent* event) {
    if (_playing) {
        _touching = true;
        _target = fingerIn(_windmill, event);
        stopArrowTip();
    }
    // The windmill glides after the target on its own; the framework never moves it.
    return false;
}

void P003_02::onWindmillTouchEnded(Node*, KQTouchEvent*) {
    _touching = false;
    _windmill->runAction(engine::SkewTo::create(kSkewBackReleased, 0, 0));
}

void P003_02::moveWindmill() {
    if (_gameOver) return;
    const float floor = GetAdsH();
    // The limit is put on the target and not on the windmill, so the windmill slows down towards
    // the edge instead of halting there. A target set through setTarget is limited as well.
    if (_target.y < floor) _target.y = floor;
    const Vec2 current = _windmill->getPosition();
    // Each step covers 5% of the distance left: a target 100 away gives a step of 5, then 4.75.
    // The windmill closes in without overshooting.
    const Vec2 next = current + (_target - current) * kFollow;
    _previous = current;
    _windmill->setPosition(next);

    // The lean grows with sideways speed: a target 400 to the right gives a step of 20 and adds 1
    // to the skew. The sum builds up over the steps until the limit is met or a SkewTo brings it
    // back.
    float skew = _windmill->getSkewY() + kFollow * (next.x - _previous.x);
    if (skew >= kSkewLimit || skew <= -kSkewLimit) {
        if (_touching) {
            // _touching is false while the skew runs back, so the steps in between do not start a
            // second action at the limit. The last call sets it again.
            auto* back = Sequence::create(CallFunc::create([this] { _touching = false; }),
                                          engine::SkewTo::create(kSkewBackTouching, 0, 0),
                                          CallFunc::create([this] { _touching = true; }), nullptr);
            back->setTag(kTagSkewBack);
            _windmill->runAction(back);
        }
        skew = skew > 0 ? kSkewLimit : -kSkewLimit;
    }
    _windmill->setSkewY(skew);
}

// ---- spinning and scrolling ----

void P003_02::updateWindmill(float dt) {
    if (!_spinning) return;
    // updateSky adds to the same _rampTime, so while both ramps run it grows at twice real time.
    // The sky reaches its top speed of 1 at a ramp time of 2, the rotor its 3 at a ramp time of 6,
    // which takes about 5 s in all.
    if (_rotorSpeed < kRotorTopSpeed) {
        _rampTime += dt;
        _rotorSpeed = 0.5f * _rampTime;
    }
    // The speed is in degrees per call, not per second, so dt plays no part here.
    _rotor->setRotation(_rotor->getRotation() + _rotorSpeed);
}

void P003_02::updateSky(float dt) {
    if (!_skyScrolling) return;
    if (_skySpeed < kSkyTopSpeed) {
        _rampTime += dt;
        _skySpeed = 0.5f * _rampTime;
    }
    // A lower tile that has left the screen goes on top of the other and the pointers swap roles.
    // With a visible height of 768, the lower at -768 and the upper at 0, the lower moves to 768
    // and the tile at 0 becomes the lower one.
    if (_skyLower->getPositionY() <= -getVisibleRect().size.height) {
        _skyLower->setPositionY(_skyUpper->getPositionY() + kTileHeight);
        std::swap(_skyLower, _skyUpper);
        _skyLower->setLocalZOrder(kLowerTileZ);
        _skyUpper->setLocalZOrder(kUpperTileZ);
    }
    _skyLower->setPositionY(_skyLower->getPositionY() - _skySpeed);
    // Placed from the lower tile and not by its own step, so no gap can build up between the two.
    _skyUpper->setPositionY(_skyLower->getPositionY() + kTileHeight);
}

// ---- the clock ----

void P003_02::showTime() { _timeLabel->setString(std::to_string(_timeLeft)); }

void P003_02::showCount() {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", _whiteCount);
    _countLabel->setString(text);
}

void P003_02::startUseTime() {
    // The tick does nothing while a black cloud has stopped play, so the clock stands still for
    // that time. It also means gameOver cannot come in the middle of the stop.
    if (!_playing) return;
    _timeLeft = std::max(0, _timeLeft - 1);
    showTime();
    if (_timeLeft <= kWarnFrom) {
        if (_timeLeft == 0) {
            Common::sound.play("Common:timeup");
            Common::sound.play("Common:002");
        } else {
            Common::sound.play("Common:003");
        }
        _timeLabel->setColor(kWarnColour);
        playLabelTip(_timeLabel);
    }
    // gameOver clears _playing, so later ticks return at the top and the end runs once.
    if (_timeLeft < 1) gameOver();
}

// ---- the clouds ----

int P003_02::CloudSides::next(int draw) {
    // After 0 and 0, a draw of 0 still gives 1. The test for newer >= 0 keeps the starting pair of
    // -1 and -1 from counting as a repeat, which would give side 2.
    const int side = newer >= 0 && older == newer ? 1 - newer : draw;
    older = newer;
    newer = side;
    return side;
}

// Draws of 90 and above out of 100 are black, about one cloud in ten.
int P003_02::randomCloudType() { return KQUtils::randomInt(100) >= kBlackFrom ? kCloudBlack : kCloudWhite; }

std::string P003_02::getCloudPath(int kind) {
    if (kind == kCloudBlack) return "game/skeleton/p003_windmill/cloud/blackcloud";
    if (kind == kCloudStill) return "game/p003_windmill/bg/cloud_03.png";
    char path[64];
    // Each call draws one of cloud01 to cloud03 anew, so addCloud asks once and keeps the path for
    // both loading and logging.
    std::snprintf(path, sizeof path, "game/skeleton/p003_windmill/cloud/cloud%02d", KQUtils::randomInt(3) + 1);
    return path;
}

void P003_02::addCloud() {
    const int side = _sides.next(KQUtils::randomInt(2));
    const engine::Rect visible = getVisibleRect();
    const float minX = visible.getMinX(), maxX = visible.getMaxX(), maxY = visible.getMaxY();
    Vec2 start(side == 0 ? minX - kCloudMargin : maxX + kCloudMargin, maxY);
    // The side is drawn for a cloud from the top as well, where it decides only which way it
    // drifts.
    const float direction = side == 0 ? 1 : -1;
    const bool fromTop = KQUtils::randomInt(10) < kTopEntryBelow;
    if (fromTop) {
        // Keeps top entries 200 clear of both edges: with a visible width of 1024 from x 0, the
        // span is 624 and a draw of 100 starts the cloud at x 300.
        const int span = static_cast<int>((maxX - kCloudMargin) - (minX + kCloudMargin));
        start = Vec2(minX + kCloudMargin + static_cast<float>(KQUtils::randomInt(span)), maxY + kCloudMargin);
    }
    const int kind = randomCloudType();
    const std::string path = getCloudPath(kind);
    KQSkeletonAnimation* cloud = KQSkeletonAnimation::createWithFile(path, 1.0f);
    if (!cloud) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: cannot build %s", "P003_02::addCloud", path.c_str());
        return;
    }
    // hitCloud reads the kind back from this tag.
    cloud->setTag(kind);
    cloud->setPosition(start);
    _cloudLayer->addChild(cloud, kCloudZ);

    const float across = static_cast<float>(KQUtils::randomInt(10) + 10);
    // Gone for good once faded: the hit test never walks it again.
    cloud->runAction(Sequence::create(
        engine::MoveBy::create(across, Vec2(direction * (visible.size.width + kDriftExtra), 0)),
        engine::FadeOut::create(kCloudFade), engine::RemoveSelf::create(), nullptr));
    const float down = static_cast<float>(KQUtils::randomInt(10) + (fromTop ? 10 : 15));
    // A second relative move beside the first, so the two add up to a slanting path. The removal
    // hangs on the sideways move alone, whichever of the two ends first.
    cloud->runAction(engine::MoveBy::create(down, Vec2(0, -visible.size.height - kFallExtra)));
    if (kind == kCloudBlack) cloud->playAnimation("aniIdle", true, 0);
}

void P003_02::fadeAwayCloud(Node* cloud, float duration) {
    if (auto* base = KQBase::convertToKQBase(cloud)) base->runActionFadeOut(duration, 0, false, 0, false);
    // The removal has a timer of its own equal to the fade, so the cloud leaves the layer even if
    // it is no KQBase and cannot fade.
    cloud->runAction(Sequence::create(DelayTime::create(duration), engine::RemoveSelf::create(), nullptr));
}

bool P003_02::isCloudHit(Node* cloud) {
    KQBase* base = KQBase::convertToKQBase(cloud);
    return base && base->getUserTag() == kHitMark;
}

// ---- the hit test ----

void P003_02::checkCollision() {
    if (!_playing) return;
    // A copy: a hit may fade a cloud out, which takes it off the layer.
    const auto clouds = _cloudLayer->getChildren();
    for (Node* node : clouds) {
        auto* cloud = dynamic_cast<KQSkeletonAnimation*>(node);
        // A cloud that has faded to half or below no longer counts, even though it is still on the
        // layer.
        if (!cloud || isCloudHit(cloud) || cloud->getOpacity() <= 127) continue;
        if (GameUtils::isNodeInsideOtherNode(_windmill, cloud, engine::Size(1, 1))) hitCloud(cloud);
    }
}

void P003_02::hitCloud(KQSkeletonAnimation* cloud) {
    // Marked before the kind is looked at, because a broken cloud stays on the layer and would
    // otherwise score again at the next step.
    cloud->setUserTag(kHitMark);
    switch (cloud->getTag()) {
        case kCloudWhite:
            cloud->playAnimation("aniBoom", false, 0);
            ++_whiteCount;
            showCount();
            Common::sound.play("P003:024");
            // The run goes back to 0 at the fifth, so ten in a row bring two praises.
            if (++_whiteRun == kPraiseRun) {
                _whiteRun = 0;
                showScore(GameUtils::worldPositionOf(_rotor), nullptr, kPraiseScale);
            }
            GameUtils::onPlayParticle(cloud, "cloudbroken", Vec2::ZERO, "cloudbroken", 0);
            break;
        case kCloudBlack: {
            _whiteRun = 0;
            // This alone halts the clock, the hit test and new touches. Clouds keep coming, and
            // the windmill still glides towards its last target, since neither checks the flag.
            _playing = false;
            _spinning = false;
            cloud->playAnimation("aniBoom", false, 0);
            Common::sound.play("P003:025");
            Interaction::stopTip(_windmill);
            KQBase* windmill = KQBase::convertToKQBase(_windmill);
            Interaction::tip(_windmill, RHAniTypeTipShake, 0, 0, false, 1.0f, 1.0f, nullptr,
                             CallFunc::create([windmill] { windmill->restoreSavedRotation(0); }));
            _rotor->runAction(engine::RotateBy::create(kShakeRotorTime, kShakeRotor));
            runAction(Sequence::create(DelayTime::create(kBlackStop), CallFunc::create([this] { onBlackCloudOver(); }),
                                       nullptr));
            break;
        }
        case kCloudStill:
            fadeAwayCloud(cloud, kCloudFade);
            break;
        default:
            break;
    }
}

void P003_02::onBlackCloudOver() {
    // A clock at 1 goes to 0, not below. The end is not started here: the next tick finds 0 and
    // calls gameOver.
    _timeLeft = std::max(0, _timeLeft - kBlackPenalty);
    showTime();
    _playing = true;
    // The ramp time is kept, so the next step takes the speed from it again: a ramp time of 4 puts
    // the rotor straight back at about 2.
    _rotorSpeed = 0;
    _spinning = true;
    KQBase::convertToKQBase(_windmill)->restoreSavedRotation(0);
}
