// The tests of each dig step: keys and the hat box, the thought bubble at the door, the exit
// to stage 2, and the bug that walks across the maze.
#include <string>

#include "app/common/common.h"
#include "app/host/kq_host_text.h"
#include "app/loading/loading.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/event/touch.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/particle_system_quad_ex.h"
#include "scenes/p004_01/p004_01.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/skeleton/kq_skeleton_animation_ex.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::Node;
using engine::Sequence;
using engine::Vec2;

// ---- keys and the hat box ----

void P004_01::checkCollisionTool() {
    // Every item that is still visible and unmarked is tested against the touchLayer of _dady. The
    // loop does not stop at the first hit, so two items lying close together can both be taken in
    // one call.
    Node* body = _dady->getChildByName("touchLayer");
    for (KQLayer* item : _items) {
        // User data serves as the taken mark: an item points at itself once it is picked up, and
        // here only null or non-null matters.
        if (!item->isVisible() || item->getUserData()) continue;
        if (!GameUtils::isNodeInsideOtherNode(body, item, engine::Size(1, 1))) continue;
        if (item->getUserString() == "box") {
            Common::sound.stop(kDigSound);
            Common::sound.stop(kCrawlSound);
            // Marked before the dialog opens, so a later check passes over the box and cannot open
            // it a second time.
            item->setUserData(item);
            item->setVisible(false);
            showBoxDialog();
        } else {
            collectKey(item);
        }
    }
}

void P004_01::collectKey(KQLayer* item) {
    // The same mark that checkCollisionTool sets on the box; isGetAllKey counts on it, so it has
    // to be set for every key picked up.
    item->setUserData(item);
    item->setVisible(false);
    KQLayer* keyLayer = getSceneJson()->getSubLayer("layer_key");
    // Tags count from 0 and the animation names from 1, so the item with tag 0 plays ani_key01.
    auto* found = dynamic_cast<KQSkeletonAnimation*>(keyLayer->getChildByName(KQHostText::format("ani_key%02d", item->getTag() + 1)));
    // Going through world space puts the animation exactly where the key lay, whichever parent the
    // item has.
    found->setPosition(keyLayer->convertToNodeSpace(GameUtils::worldPositionOf(item)));
    found->playAnimation("aniAction", false, 0);
    GameUtils::playParticle(found, "particles/star.plist", Vec2::ZERO, kItemParticleZ, false);
    Common::sound.play("P004:003");
}

bool P004_01::isGetAllKey() const {
    // Only items whose user string is "key" count, so an unopened hat box does not hold up the
    // exit. With no key items at all the answer is true.
    for (KQLayer* item : _items)
        if (item->getUserString() == "key" && !item->getUserData()) return false;
    return true;
}

// ---- the door and its thought bubble ----

void P004_01::checkCollisionDoor() {
    Node* door = _maze->getChildByName("door");
    // Two zones are in play: this wider test on touchLayer governs the bubble, while the later one
    // needs the mouth's touchLayer_eat inside the door's opening before the exit starts.
    const bool near = GameUtils::isPointInsideCircle(GameUtils::worldPositionOf(_dady->getChildByName("touchLayer")),
                                                     door->getChildByName("touchLayer"), kDoorZone);
    if (!near) {
        // _isBubbleShown turns true only when the appearing animation has ended. If he leaves
        // before that, this does nothing yet, and a later check made outside the zone hides the
        // bubble.
        if (_isBubbleShown) hideBubble();
        return;
    }
    if (!isGetAllKey()) {
        // _isBubbleReady stays false from the start of showBubble until hideBubble's animation is
        // over, so repeated checks near the door do not restart the bubble.
        if (_isBubbleReady) showBubble(door);
        return;
    }
    if (GameUtils::isPointInsideCircle(GameUtils::worldPositionOf(_dady->getChildByName("touchLayer_eat")),
                                       door->getChildByName("touchLayer_open"), kDoorOpening))
        beginExit(door);
}

void P004_01::hideBubble() {
    // Cleared at once, so the next check does not start the hiding again while aniTap is still
    // playing.
    _isBubbleShown = false;
    _bubble->stopAllAnimation();
    _bubble->playAnimation("aniTap", false, 0);
    for (KQSprite* shadow : _keyShadows)
        Interaction::hide(shadow, 0, 0, 0.8f, Vec2(Interaction::kHideInPlace, Interaction::kHideInPlace), false,
                          nullptr, nullptr);
    // Only after aniTap has run its length may the bubble appear again. In between both flags are
    // false, and neither showBubble nor hideBubble can start from checkCollisionDoor.
    _bubble->runActionDelay(GameUtils::getAnimationDuration(_bubble, "aniTap"), [this] { _isBubbleReady = true; });
}

void P004_01::showBubble(Node* door) {
    // The first half of the handshake with checkCollisionDoor: ready drops here, shown rises when
    // aniApp ends.
    _isBubbleReady = false;
    _bubble->setPosition(_bubble->getParent()->convertToNodeSpace(GameUtils::worldPositionOf(door)));
    _bubble->stopAllAnimation();
    // A shadow keeps its key's icon for the rest of the scene.
    for (KQLayer* item : _items)
        if (item->getUserString() == "key" && item->getUserData())
            _keyShadows[static_cast<size_t>(item->getTag())]->loadSpriteTexture(
                KQHostText::format("game/p004_gopherlos/key/key_key%02d_icon.png", item->getTag() + 1), false, true);
    for (KQSprite* shadow : _keyShadows) Interaction::show(shadow, 0, 0.2f, 1.0f, 0.5f, nullptr, nullptr);
    // The appearing animation plays once, with the looping idle queued behind it.
    _bubble->playAnimation("aniApp", false, 0);
    _bubble->addAnimation("aniIdle", true, 0, 0);
    Common::sound.play("Common:want", 0, 0.2f, false, nullptr, 1.0f);
    _bubble->runActionDelay(GameUtils::getAnimationDuration(_bubble, "aniApp"), [this] { _isBubbleShown = true; });
}

// ---- the exit to stage 2 ----

void P004_01::beginExit(Node* door) {
    // Set first because a meal may still be running: onBugEaten looks at this flag and then leaves
    // touches and movement locked.
    _isExiting = true;
    _isMoving = false;
    _isDigLoop = false;
    unscheduleUpdate();
    unschedule(kDigStepKey);
    getSceneJson()->setEnabled(false, true);
    ParticleSystemQuadEx* sparkle = GameUtils::playParticle(door, "particles/correct02.plist", Vec2::ZERO, kParticleZ, true);
    showScore(GameUtils::worldPositionOf(door), nullptr, 1.0f);
    // The change of scene waits for the sparkle to play out. If no particle system came back,
    // kNoParticleWait stands in for its duration.
    const float wait = (sparkle ? sparkle->getDuration() : kNoParticleWait) + kHandOverPause;
    runActionDelay(wait, [] { Loading::gotoScene(kStageTwo, nullptr); });
}

// ---- the bug ----

void P004_01::showBug() {
    // Picks the starting end. It must be 0 or 1, as both it and 1 - _bugSide index _bugEnds: side
    // 1 runs from end 1 to end 0.
    _bugSide = KQUtils::randomInt(2);
    _bug->setVisible(true);
    _bug->setOpacity(0);
    // The bug is mirrored for a start from end 1; after that onBugCrossed turns it round on each
    // arrival.
    if (_bugSide == 1) _bug->setScaleX(-_bug->getScaleX());
    const Vec2 from = _maze->convertToNodeSpace(_bugEnds[static_cast<size_t>(_bugSide)]);
    const Vec2 to = _maze->convertToNodeSpace(_bugEnds[static_cast<size_t>(1 - _bugSide)]);
    // Both directions cover the same distance, so one crossing time serves the two moves.
    const float crossing = _bugEnds[0].distance(_bugEnds[1]) / kBugSpeed;
    const float firstWait = static_cast<float>(KQUtils::randomInt(5) + 1);
    const float secondWait = static_cast<float>(KQUtils::randomInt(5) + 1);
    // One round is there and back. The second leg needs no Place, because the bug fades in again
    // where it faded out. The two waits are drawn once, before the loop is built, so every round
    // repeats them.
    _bug->runAction(engine::RepeatForever::create(Sequence::create(
        DelayTime::create(firstWait), engine::Place::create(from), engine::FadeIn::create(0.2f),
        engine::MoveTo::create(crossing, to), CallFunc::create([this] { onBugCrossed(); }), engine::FadeOut::create(0.2f),
        DelayTime::create(secondWait), engine::FadeIn::create(0.2f), engine::MoveTo::create(crossing, from),
        CallFunc::create([this] { onBugCrossed(); }), engine::FadeOut::create(0.2f), nullptr)));
}

void P004_01::onBugCrossed() {
    // Turned on arrival, so it already faces the way back when the next leg begins.
    _bug->setScaleX(-_bug->getScaleX());
    // After its third crossing it stays where it arrived, visible and still.
    if (++_bugCrossings >= kBugCrossings) _bug->stopAllActions();
}

void P004_01::CheckBugHitMosue(Node*) {
    // The bug cannot be eaten while fully faded out between crossings, nor twice: kBugEaten stays
    // on it after the first bite.
    if (!_dady || _bug->getOpacity() == 0 || _bug->getUserTag() == kBugEaten) return;
    Node* mouth = _dady->getChildByName("touchLayer_eat");
    if (!GameUtils::isNodeInsideOtherNode(mouth, _bug, engine::Size(1, 1))) return;

    // The touch kept as the user reference of _dady is ended before the layout is disabled below,
    // so the drag in progress does not outlast the meal.
    if (auto* touch = dynamic_cast<engine::Touch*>(KQBase::convertToKQBase(_dady)->getUserRef()))
        getSceneJson()->endThisTouch(touch);
    const Vec2 eatPoint = _bug->getParent()->convertToNodeSpace(GameUtils::worldPositionOf(mouth));
    Common::sound.play("P004:019");
    Common::sound.play("P004:002");
    // Stops the endless crossing first; otherwise its moves and fades would compete with the
    // flight to the mouth.
    _bug->stopAllActions();
    _isMoving = false;
    _isDigLoop = false;
    _dady->setTimeScale(1);
    _dady->playAnimation("aniEat", false, 0);
    // Queued behind the first aniEat, which makes two bites and is why the delay below is twice
    // the animation's length.
    _dady->addAnimation("aniEat", false, 0, 0);
    _bug->setUserTag(kBugEaten);
    // The move takes 0.2 s and the fade and shrink 0.5 s, all starting together, so the bug
    // reaches the mouth before it has vanished.
    _bug->runAction(engine::Spawn::create(engine::FadeOut::create(0.5f), engine::ScaleTo::create(0.5f, 0),
                                          engine::EaseQuadraticActionIn::create(engine::MoveTo::create(0.2f, eatPoint)),
                                          nullptr));
    getSceneJson()->setEnabled(false, false);
    _dady->runActionDelay(2 * GameUtils::getAnimationDuration(_dady, "aniEat"), [this] { onBugEaten(); });
}

void P004_01::onBugEaten() {
    // The meal locked the touches and the father; an exit since then keeps both, and an open
    // box dialog keeps him still until it closes.
    if (_isExiting) return;
    if (!_boxDialog) _isMoving = true;
    _isDigLoop = true;
    getSceneJson()->setEnabled(true, false);
    _dady->setTimeScale(1);
    _dady->playAnimation("aniIdle", true, 0);
}
