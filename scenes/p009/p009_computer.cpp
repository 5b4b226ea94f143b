// The cloud catch's computer player: once a second its finger may fetch the first cloud of
// player 2's wish that drifts in view, with a chance that grows as the child leads.
#include "app/common/common.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/ref.h"
#include "play/utils/game_utils.h"
#include "play/utils/versus.h"
#include "scenes/p009/p009.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"

using engine::Vec2;

namespace {

// Runs one fetch at a time as a chain of finger actions: updateMachine takes a cloud and starts
// the chain, pickUp hangs the cloud on the finger, and onMachineDelivered scores it and clears the
// wish. _machineBusy spans the time from taking the cloud to its delivery and blocks a second
// fetch. The user ref set on a taken cloud keeps later searches from choosing it again. A pending
// end of the game is finished by the delivery.
constexpr float kFingerFade = 0.3f;
constexpr int kCarriedZ = -9999;
constexpr int kDeliveredZ = 9999;

}  // namespace

bool P009::isAIEatBug() { return Versus::computerSucceeds(_score1, _score2); }

// Returns the first match in child order, not the nearest one. A cloud with a user ref counts as
// taken, and a position exactly on the screen's edge counts as outside.
KQSkeletonAnimation* P009::firstEligibleCloud() {
    if (!_cloudLayer) return nullptr;
    const engine::Rect visible = getVisibleRect();
    for (engine::Node* child : _cloudLayer->getChildren()) {
        auto* cloud = dynamic_cast<KQSkeletonAnimation*>(child);
        if (!cloud || cloud->getUserRef()) continue;
        const Vec2 at = GameUtils::worldPositionOf(cloud);
        const bool inside = at.x > visible.getMinX() && at.x < visible.getMaxX() && at.y > visible.getMinY() &&
                            at.y < visible.getMaxY();
        if (inside && cloud->getTag() == _wish2 && cloud->isEnabled() && cloud->isVisible()) return cloud;
    }
    return nullptr;
}

// The chance is drawn only when a cloud qualifies.
KQSkeletonAnimation* P009::getRightCloudObject() {
    KQSkeletonAnimation* cloud = firstEligibleCloud();
    // One try a second: a failed chance tries no other cloud.
    return cloud && isAIEatBug() ? cloud : nullptr;
}

void P009::updateMachine(float) {
    if (_gameOver || _machineBusy) return;
    KQSkeletonAnimation* cloud = getRightCloudObject();
    if (!cloud) return;
    _machineBusy = true;
    // Marked before the finger sets off, so the cloud is already taken while it still drifts.
    cloud->setUserRef(_takenMark.get());
    cloud->setEnabled(false, true);
    KQSkeletonAnimation* finger = _machineFinger;
    // The last delivery clears _machineBusy before its fade-out has run, so that fade may still be
    // going and would fight the new fade-in.
    finger->stopAllActions();
    finger->setOpacity(0);
    finger->setVisible(true);
    const Vec2 target = GameUtils::worldPositionOf(cloud);
    const float t = GameUtils::worldPositionOf(finger).distance(target) / kMachineSpeed;
    // Held until the delivery, whatever else lets go of it.
    engine::RefPtr<KQSkeletonAnimation> held(cloud);
    auto pickUp = [finger, held] {
        // The drift has to stop first, or it would go on moving the cloud inside the finger, where
        // zero is the new origin.
        held->stopAllActions();
        GameUtils::layerChange(held.get(), finger, 0);
        held->setPosition(Vec2::ZERO);
        held->setLocalZOrder(kCarriedZ);
    };
    finger->runAction(engine::Sequence::create(
        engine::FadeIn::create(kFingerFade), engine::MoveTo::create(t, inParentOf(finger, target)),
        engine::CallFunc::create(pickUp), engine::MoveTo::create(t, inParentOf(finger, GameUtils::worldPositionOf(_player2.area))),
        engine::CallFunc::create([this, held] { onMachineDelivered(held.get()); }),
        engine::FadeOut::create(kFingerFade), nullptr));
}

void P009::onMachineDelivered(KQSkeletonAnimation* cloud) {
    // Cleared even after the game is over; only the rider's cheer and the later bubble animation
    // depend on _gameOver.
    _machineBusy = false;
    if (!_gameOver) playRider(1, "aniHappy");
    GameUtils::layerChange(cloud, getSceneJson(), 0);
    cloud->setLocalZOrder(kDeliveredZ);
    addPlayerScore(1, cloud);
    _wish2 = kNoWish;
    cloud->playAnimation("aniSuction", false, 0);
    _player2.horn->playAnimation("aniSuction", false, 0);
    _player2.horn->addAnimation("aniWork", true, 0);
    // _gameOver is read again here because the game can end while the suction plays.
    runActionDelay(GameUtils::getAnimationDuration(cloud, "aniSuction"), [this] {
        if (!_gameOver) playBubbleDelAni(1);
        changeHotBallScale();
    });
    // The end waited for this cloud.
    if (_endPending) finishEnd();
}
