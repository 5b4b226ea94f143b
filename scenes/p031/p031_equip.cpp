// The dressing room's equipping: a tap puts a free item on, a lifted copy can be dropped on
// the front child, a sideways drag hands the touch to the carousel, a locked item explains
// the level it needs.
#include <string>

#include "app/common/common.h"
#include "app/config/message_template.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/event/touch.h"
#include "play/characters/chef.h"
#include "play/dialog/pop_dialog.h"
#include "play/utils/game_utils.h"
#include "scenes/p031/p031.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kLockMessage = "cloth:p031";
constexpr float kPressScale = 1.1f;
constexpr float kPressSeconds = 0.1f;
constexpr float kLiftScale = 1.3f;
constexpr float kLiftSeconds = 0.2f;
constexpr float kBackSeconds = 0.3f;
constexpr float kPutOnFadeSeconds = 0.5f;
const engine::Size kWholeBox(1, 1);

// Runs a scale action under the picture's scale tag, stopping the one before it.
void scalePicture(Node* node, float duration, float sx, float sy) {
    // Two ScaleTo actions on one node would both write its scale every frame. With one shared tag
    // the latest call wins, so a quick tap shrinks from wherever the growth had got to.
    node->stopActionByTag(P031::kTagScale);
    engine::Action* action = engine::ScaleTo::create(duration, sx, sy);
    action->setTag(P031::kTagScale);
    node->runAction(action);
}

}  // namespace

// ---- touch began ----

bool P031::onClothItemTouchAble(Node* node, KQTouchEvent* event) {
    // The null test comes first because the position test needs the touch. A press outside the
    // carousel window is refused even if part of an item lies there, and so is any press while
    // _busy holds.
    if (!event->touch || !GameUtils::isTouchInsideNode(event->touch, _touchArea, kWholeBox) || _busy) return false;
    auto* item = static_cast<KQLayer*>(node);
    // Both readings of the touch start open: a sideways drag closes the tap, and a lift closes the
    // carousel's drag.
    _tapAllowed = true;
    _dragging = true;
    // Passing true also takes the id out of the saved list of new items, so the light goes out for
    // good at the first press.
    if (checkIsNew(itemId(item->getTag()), true)) lightOf(item)->setVisible(false);
    KQSprite* picture = pictureOf(item);
    // The target is worked out from the saved scale, not the current one, so repeated presses
    // don't add up: a saved 0.5 grows to 0.55 each time.
    scalePicture(picture, kPressSeconds, picture->getSavedScaleX() * kPressScale,
                 picture->getSavedScaleY() * kPressScale);
    // A worn item's picture is hidden, so pressing its empty hanger makes no sound.
    if (picture->isVisible()) Common::sound.play("P031:007");
    return true;
}

// ---- moving ----

bool P031::onClothItemWillMoveTo(Node* node, KQTouchEvent* event) {
    auto* item = static_cast<KQLayer*>(node);
    KQSprite* picture = pictureOf(item);
    // Once a copy is lifted _dragging is false, so later sideways movement can't end the touch and
    // strand the copy.
    if (event->isDragOutLeftRight(20, 50, 10) && _tapAllowed && _dragging) {
        // Sideways: the carousel keeps the drag, the item lets go.
        _tapAllowed = false;
        item->endThisTouch(event->touch);
    } else if (event->isDragOutUpDown(30, 50, 10) && !item->getUserRef()) {
        // A locked item needs the tap left open: its ended handler then shows the lock message
        // even though the finger moved.
        _tapAllowed = true;
        // The carousel gets the same touch. Clearing this stops onScrollLayerWillMoveTo from
        // moving the strip while the copy follows the finger.
        _dragging = false;
        if (item->getUserString() == kLocked) {
            item->endThisTouch(event->touch);
        } else {
            picture->stopActionByTag(kTagScale);
            KQBase* copy = picture->cloneToNode(getSceneJson(), kCopyZ, false, false);
            if (copy) {
                // This reference marks the item as lifted. It blocks a second lift, selects the
                // copy branch on release and is what isCopyFlying looks for. If cloning fails it
                // stays empty and the picture stays visible.
                item->setUserRef(copy->nodeInstance());
                picture->setVisible(false);
                // Saved before the copy first jumps to the finger below, since flyCopyBack uses it
                // as the place to return to.
                copy->saveCurrentPosition();
                scalePicture(copy->nodeInstance(), kLiftSeconds, picture->getSavedScaleX() * kLiftScale,
                             picture->getSavedScaleY() * kLiftScale);
                if (auto* hanger = dynamic_cast<KQSkeletonAnimation*>(picture->getUserRef())) {
                    Common::sound.play("P031:005");
                    hanger->playAnimation("aniTurn", false, 0);
                }
            }
        }
    }
    if (auto* copy = dynamic_cast<Node*>(item->getUserRef()); copy && event->touch)
        copy->setPosition(getSceneJson()->convertToNodeSpace(event->touch->getLocation()));
    return false;
}

// ---- touch ended ----

void P031::onClothItemTouchEnded(Node* node, KQTouchEvent* event) {
    auto* item = static_cast<KQLayer*>(node);
    const int type = item->getTag();
    KQSprite* picture = pictureOf(item);
    if (auto* copy = dynamic_cast<KQSprite*>(item->getUserRef())) {
        // Refuses new presses until landCopy runs, at once for a worn item or at the end of the
        // fade or the flight back.
        _busy = true;
        Chef* front = _frontChef;
        // A worn item's picture was hidden before the lift and stays so. Its copy is removed
        // without a flight, wherever it is let go.
        if (item->getUserString() == kWorn)
            landCopy(item, picture, copy, false);
        else if (front && event->touch && GameUtils::isTouchInsideNode(event->touch, front->getSkeleton(), kWholeBox))
            dropCopyOnChild(item, picture, copy, type);
        else
            flyCopyBack(item, picture, copy);
        return;
    }
    if (_tapAllowed && item->getUserString() == kLocked) {
        showLockMessage(item, picture);
    } else if (_tapAllowed && item->getUserString().empty()) {
        if (auto* hanger = dynamic_cast<KQSkeletonAnimation*>(picture->getUserRef())) {
            Common::sound.play("P031:005");
            hanger->playAnimation("aniTurn", false, 0);
        }
        picture->runActionFadeOut(kPutOnFadeSeconds, 0, true, 0, false);
        exchangeEquip(type);
        return;
    }
    // Locked items, worn items and items released after a sideways drag end here and shrink back
    // to their saved size.
    scalePicture(picture, kPressSeconds, picture->getSavedScaleX(), picture->getSavedScaleY());
}

// The common end of every lift: it clears the lifted mark, resets the picture and removes the
// copy.
void P031::landCopy(KQLayer* item, KQSprite* picture, KQSprite* copy, bool pictureShown) {
    // Clearing the user reference and leaving the parent can each drop a reference to the copy, so
    // this one keeps it alive until the function returns.
    engine::RefPtr<KQSprite> hold(copy);
    item->setUserRef(nullptr);
    picture->restoreSavedScale(0);
    picture->setVisible(pictureShown);
    // If the carousel is still settling, the room stays busy and the settle's callback frees it
    // later. That callback finds no copy for this item, as the reference is already cleared.
    _busy = isSettling();
    copy->removeFromParent();
}

void P031::dropCopyOnChild(KQLayer* item, KQSprite* picture, KQSprite* copy, int type) {
    // Equipping comes first, so the page already shows the item as worn while the copy fades over
    // the child.
    exchangeEquip(type);
    copy->stopActionByTag(kTagScale);
    copy->runAction(engine::Sequence::createWithTwoActions(
        engine::FadeOut::create(kPutOnFadeSeconds),
        // Worn now: the picture stays hidden.
        engine::CallFunc::create([this, item, picture, copy] { landCopy(item, picture, copy, false); })));
}

void P031::flyCopyBack(KQLayer* item, KQSprite* picture, KQSprite* copy) {
    // The lift's growth may still be running and would fight the ScaleTo below.
    copy->stopActionByTag(kTagScale);
    Common::sound.play("P031:013");
    copy->runAction(engine::Sequence::createWithTwoActions(
        engine::Spawn::createWithTwoActions(
            engine::MoveTo::create(kBackSeconds, copy->getSavedPosition()),
            engine::ScaleTo::create(kBackSeconds, picture->getSavedScaleX(), picture->getSavedScaleY())),
        engine::CallFunc::create([this, item, picture, copy] { landCopy(item, picture, copy, true); })));
}

void P031::showLockMessage(KQLayer* item, KQSprite* picture) {
    if (!_popDialog) return;
    std::string text = MessageTemplate::getText(kLockMessage);
    // updateItemByIndex stored the level as a float. Without the cast, std::to_string would turn
    // level 5 into "5.000000".
    KQUtils::replace(text, "%d", std::to_string(static_cast<int>(item->getUserTag())));
    _popDialog->updateData(PopDialog::BUTTON_CLOSE, text, picture->getSpriteFileName());
    _popDialog->show();
}

// ---- putting an item on ----

void P031::exchangeEquip(int type) {
    // Type selects the kind of item and the current page selects which one. An unknown type
    // returns before any sound, animation or particles.
    Chef* front = _frontChef;
    if (!front) return;
    const int page = _curPage;
    switch (type) {
        case kCloth: front->changeCloth(page); break;
        case kHat: front->changeHat(page); break;
        case kAddition: front->changeAddtions(page); break;
        case kShoes: front->changeShoes(page); break;
        default: return;
    }
    front->sayClothEffect();
    // The returned length is used as the delay, so the idle animation starts when the happy one is
    // over.
    const float happy = front->playAniHappy();
    front->runActionDelay(happy, [front] { front->playAniIdle(); });
    const bool girl = girlInFront();
    GameUtils::playParticle(front, girl ? "particles/changegirl.plist" : "particles/changeboy.plist",
                            girl ? Vec2(0, 150) : Vec2(0, 100), kParticleZ, true);
    // checkIsEquip reads the saved outfit, so the refresh follows the change. The hidden page can
    // wait: the next drag that needs it fills it again.
    updateItemByIndex(_showPage, page);
}
