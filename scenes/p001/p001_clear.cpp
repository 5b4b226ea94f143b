// The tea party's end: tea stains wiped with a tissue, the table cleared into a dish tub
// and the finish.
#include <algorithm>
#include <string>

#include "app/common/common.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "scenes/p001/p001.h"
#include "scenes/p001/p001_nodes.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_touch_event.h"

using engine::Node;
using engine::Vec2;
using p001::dropFollower;
using p001::fingerIn;
using p001::followerOf;
using p001::makeFollower;
using p001::mixIn;

namespace {

constexpr const char* kLogTag = "KQUtils";
constexpr const char* kVisible = "Visible";
// A stain's state lives in its user string: this value means free to be laid again, kVisible means
// on the table and wipeable. The sprite itself is kept between spills.
constexpr const char* kWiped = "inVisible";
// Marks a dish whose home position has already been saved, so a second touch doesn't save it
// again.
constexpr const char* kCleanStep = "cleanStep";
// Set on the tub once it starts to leave, which keeps the finish from being started twice.
constexpr const char* kMoveOut = "moveout";
constexpr float kStainScale = 0.7f;
const Vec2 kStainOffset(-70, -15);
// A rub counts when the finger moved further than this since the last event.
constexpr float kRubDistance = 5;
constexpr int kDirtyAt = 20;  // rubs left when the tissue turns dirty
// Opacity lost per rub: a fresh stain at 255 goes to 247, then 239, and is fully clear after 32
// rubs.
constexpr int kRubFade = 8;
constexpr float kTissueSeconds = 0.1f;
constexpr float kDirtySeconds = 0.2f;
constexpr float kStandUpDelay = 0.2f;
constexpr float kStandUpSeconds = 0.5f;
constexpr float kTipDelay = 3.0f;
constexpr float kTipInterval = 3.0f;
constexpr float kTubDelay = 1.5f;
constexpr int kDishNodes = 6;
const Vec2 kGuestsLeave(0, -400);
constexpr float kLeaveSeconds = 0.5f;
constexpr float kAway = 1000;
constexpr float kCandleAwayDelay = 1.0f;
constexpr float kTubMoveDelay = 0.5f;
constexpr float kTubSeconds = 0.5f;
constexpr float kTubEase = 2.5f;
const Vec2 kCupDropOffset(0, 15);
constexpr float kBackSeconds = 0.1f;
const Vec2 kTapLift(0, 120);
constexpr float kTapLiftSeconds = 0.2f;
constexpr float kTapFlySeconds = 0.5f;
constexpr float kFinishDelay = 1.5f;
constexpr int kExpWithEgg = 80;
constexpr int kExp = 75;

// The sprite shows file, and its copies take it too.
void setPicture(KQSprite* sprite, const std::string& file) {
    sprite->setTexture(file);
    sprite->setSpriteFileName(file);
}

// The tissue's image, with the dirty tissue over it, goes; the tissue is shown.
void dropTissueImages(KQBase* tissue) {
    // The overlay hangs on the image, not on the tissue, so it has to go first, while the tissue
    // still leads to the image.
    dropFollower(mixIn(followerOf(tissue)));
    dropFollower(tissue);
}

}  // namespace

// ---- stains ----

void P001::MakeOneCleanPuble(KQSkeletonAnimation* cup) {
    // Lays the stain for a spilled cup. A cup gets one stain sprite, made at its first spill and
    // kept in its record; later spills show the same sprite again with the picture of the new
    // drink.
    CupRecord* record = cup ? cupRecordOf(cup) : nullptr;
    if (!record || !maxClothZOrderNode) return;
    if (!record->stain) {
        KQSprite* stain = KQSprite::create();
        stain->setScale(kStainScale);
        maxClothZOrderNode->addChild(stain, 0);
        // Above the cloth on the table, whichever was spread.
        if (currentCloth) maxClothZOrderNode->setLocalZOrder(currentCloth->getLocalZOrder() + 1);
        // A new sprite starts as wiped so that the check below lets it through, and it is placed
        // and shown in this same call.
        stain->setUserString(kWiped);
        // The tag is the stain's index in stains, read before the push, so the first stain gets 0.
        stain->setTag(static_cast<int>(stains.size()));
        stains.push_back(Stain{stain, cup});
        record->stain = stain;
    }
    KQSprite* stain = record->stain;
    // A stain still on the table keeps its place, picture and the opacity it has been rubbed down
    // to.
    if (stain->getUserString() != kWiped) return;
    // The cup and the stain have different parents, so the cup's place goes through world space.
    // The offset is added there, before the conversion.
    stain->setPosition(stain->getParent()->convertToNodeSpace(GameUtils::worldPositionOf(cup) + kStainOffset));
    // Drinks count from 0 and the pictures from 1: drink 0 takes stainsdesk01.png.
    setPicture(stain, numbered("game/p001_teaparty/p001_teaparty/stainsdesk0%d.png", record->drink + 1));
    // Rubbing faded the sprite, so a reused stain has to be made opaque again.
    stain->setOpacity(255);
    stain->setUserString(kVisible);
}

// Gives the index of the first visible stain whose position lies inside rect, or -1. Wiped stains
// are passed over, though they stay in the list, so the index stays valid for finding the stain's
// cup.
int P001::IsInTeaCrudArea(const engine::Rect& rect) const {
    for (size_t i = 0; i < stains.size(); ++i) {
        KQSprite* stain = stains[i].sprite;
        if (stain->getUserString() == kVisible && rect.containsPoint(GameUtils::worldPositionOf(stain))) return static_cast<int>(i);
    }
    return -1;
}

// ---- the tissue ----

bool P001::onTrayPaperTouchAble(Node* node, KQTouchEvent* event) {
    KQBase* tissue = mixIn(node);
    if (!tissue || !event->touch) return false;
    Common::sound.play("P001:046");
    if (currentTissueBox) Interaction::stopTip(currentTissueBox);
    // The tissue glides under the finger instead of jumping. The tag lets the first move event
    // stop the glide.
    engine::Action* under = engine::MoveTo::create(kTissueSeconds, fingerIn(node, event->touch));
    under->setTag(kTagHint);
    node->runAction(under);
    // A user object here means the drag image already exists, so a repeated touch doesn't make a
    // second one.
    if (!tissue->getUserRef()) {
        Node* image = makeFollower(tissue, getSceneJson(), kZDragImage)->nodeInstance();
        image->setOpacity(0);
        image->runAction(engine::FadeIn::create(kTissueSeconds));
    }
    return true;
}

// Follows the finger and rubs out the stain under the tissue. Each event deals with at most one
// stain, the first that IsInTeaCrudArea finds, and counts at most one rub however long the step
// was.
bool P001::onTrayPaperMove(Node* node, KQTouchEvent* event) {
    KQBase* tissue = mixIn(node);
    if (!tissue || !event->touch) return false;
    // A glide still running would pull the tissue back towards the point first touched.
    node->stopActionByTag(kTagHint);
    node->setPosition(fingerIn(node, event->touch));
    const bool rub = event->deltaInWorld.length() > kRubDistance;
    const int i = IsInTeaCrudArea(tissue->getContentRectInWorld());
    if (i < 0) return false;
    KQSkeletonAnimation* cup = stains[i].cup;
    CupRecord* record = cupRecordOf(cup);
    // Rubbing works while the cup lies tipped. Once it is set to stand up, further events for it
    // end here.
    if (!record || record->state != kCupTipped) return false;
    KQSprite* stain = stains[i].sprite;
    Node* image = followerOf(tissue);
    KQBase* imageBase = mixIn(image);
    // The dirty picture is prepared while the count is above kDirtyAt, so it is in place, still
    // transparent, when the fade needs it. The image's user object shows that it was made.
    if (imageBase && !imageBase->getUserRef() && record->rubs > kDirtyAt) {
        // Over the clean image, which stays shown until the tissue turns dirty.
        KQBase* overlay = imageBase->cloneToNode(getSceneJson(), kZDragImage, false, true);
        overlay->followNode(image, Vec2::ZERO, true, true);
        Node* overlayNode = overlay->nodeInstance();
        if (auto* picture = dynamic_cast<KQSprite*>(overlayNode))
            setPicture(picture, numbered("game/p001_teaparty/p001_teaparty/stains0%d.png", record->drink + 1));
        overlayNode->setLocalZOrder(image->getLocalZOrder() + 10);
        overlayNode->setOpacity(0);
        imageBase->setUserRef(overlayNode);
    }
    // Resting the tissue on the stain gets as far as preparing the overlay; the sound and the
    // count need a real movement.
    if (!rub) return false;
    Common::sound.play("P001:016");
    if (record->rubs > 0) {
        --record->rubs;
        // The floor of 0 matters because of the cast: at opacity 7 a rub gives -1, which would
        // wrap to 255 and show the stain at full strength.
        stain->setOpacity(static_cast<uint8_t>(std::max(0, stain->getOpacity() - kRubFade)));
    }
    // The count passes this value once on its way down, so the clean image and the dirty one
    // cross-fade a single time.
    if (record->rubs == kDirtyAt && imageBase) {
        image->runAction(engine::FadeOut::create(kDirtySeconds));
        if (Node* overlay = followerOf(imageBase)) overlay->runAction(engine::FadeIn::create(kDirtySeconds));
    }
    // The last rub frees the stain for the next spill and puts the cup back to its unfilled state
    // with no sips. The state changes at once, while the cup takes 0.7 seconds to stand up.
    if (record->rubs == 0) {
        stain->setUserString(kWiped);
        record->state = kCupNeverFilled;
        record->sips = 0;
        KQBase* standing = mixIn(cup);
        cup->runAction(engine::Sequence::create(
            engine::DelayTime::create(kStandUpDelay), engine::CallFunc::create([] { Common::sound.play("P001:004"); }),
            engine::RotateTo::create(kStandUpSeconds, standing->getSavedRotation()), engine::CallFunc::create([cup] {
                // The shadow is a sibling of the cup, found by name, and comes back when the cup
                // is upright again.
                if (Node* shadow = cup->getParent() ? cup->getParent()->getChildByName("teaCupShadows") : nullptr)
                    shadow->setVisible(true);
            }),
            nullptr));
        // Ends the drag although the finger may still be down, since the wiping is done.
        tissue->endThisTouch(event->touch);
    }
    return false;
}

void P001::onTrayPaperEnd(Node* node, KQTouchEvent*) {
    KQBase* tissue = mixIn(node);
    if (!tissue) return;
    // The glide from the touch has to stop before the position is set, or it would carry the
    // tissue away from its place again.
    node->stopAllActions();
    node->setPosition(tissue->getSavedPosition());
    dropTissueImages(tissue);
    // The tissue can be picked up while hidden, because startMeal made it touchable when
    // invisible.
    node->setVisible(false);
    if (currentTissueBox) Interaction::tip(currentTissueBox, 0, kTipDelay, 0, true, kTipInterval, 1.0f, nullptr, nullptr);
}

// ---- the clearing ----

void P001::StepToCleanTable() {
    // Switches the party from the meal to the clearing. The step is set at once and checked first,
    // so a second call does nothing and the score is shown a single time.
    if (step == kClearing) return;
    step = kClearing;
    for (KQBase* off : std::initializer_list<KQBase*>{teapot2, teapot1, candle, tissueboxLayer})
        if (off) off->setEnabled(false, true);
    // The tissue may be in the child's hand at this moment. It is put back as at the end of a
    // normal drag, then disabled and its touch cancelled, so that it can't wander on over the
    // clearing.
    if (KQBase* tissue = currentTissueBox ? mixIn(currentTissueBox->getChildByName("tissue")) : nullptr) {
        dropTissueImages(tissue);
        Node* tissueNode = tissue->nodeInstance();
        tissueNode->stopAllActions();
        tissueNode->setPosition(tissue->getSavedPosition());
        tissue->setEnabled(false, true);
        tissue->cancelThisTouch(nullptr);
        tissueNode->setVisible(false);
    }
    for (KQSkeletonAnimation* cup : guestCups)
        if (cup) cup->setEnabled(false, true);
    // What follows waits for the score's callback: the leftovers are cleaned up first, then the
    // tub comes after 1.5 seconds.
    showScore(Vec2(getVisibleRect().getMidX(), getVisibleRect().getMidY()), [this] {
        CleanPuble();
        dishesplateLayer = getSceneJson()->getSubLayer("dishesplateLayer");
        if (dishesplateLayer) {
            dishesplateLayer->runActionDelay(kTubDelay, [this] { showDishTub(); });
            return;
        }
        // Without a tub there is nothing to clear into: the party ends here.
        engine::logf(engine::LogLevel::Warn, kLogTag, "%s: %s lacks dishesplateLayer", __func__, kLayoutFile);
        finishParty();
    }, 1.0f);
}

// Sends guests, teapots, candle and stands away and brings in the tub. The dishes can't be dragged
// into it until tubArrived runs at the end of its slide.
void P001::showDishTub() {
    KQLayerJson* layout = getSceneJson();
    dishPositions.clear();
    // The places are kept in the tub's own space, so they can be turned into world points after
    // the tub has moved. A missing dish node just leaves one place fewer.
    for (int n = 1; n <= kDishNodes; ++n)
        if (Node* dish = layout->getSubNode(numbered("dishNode%d", n)))
            dishPositions.push_back(dishesplateLayer->convertToNodeSpace(GameUtils::worldPositionOf(dish)));
    Common::sound.play("P001:021");

    for (KQSkeletonAnimation* guest : guests)
        if (guest)
            guest->runAction(engine::Sequence::create(
                engine::EaseBounceIn::create(engine::MoveBy::create(kLeaveSeconds, kGuestsLeave)), engine::Hide::create(),
                nullptr));
    // A teapot's own layer slides; one standing straight in the layout slides alone.
    auto holder = [layout](Node* teapot) -> Node* {
        return teapot->getParent() == layout ? teapot : teapot->getParent();
    };
    // Moves are relative to where the node stands now: a negative dx sends it left, a positive one
    // right.
    auto away = [](Node* node, float dx, float delay) {
        GameUtils::moveOutSlaverLayer(node, node->getPosition() + Vec2(dx, 0), delay, kSlideSeconds, nullptr);
    };
    away(holder(teapot2), -kAway, 0);
    away(holder(teapot1), kAway, 0);
    away(candle, -kAway, kCandleAwayDelay);
    away(raidosLayer, -kAway, 0);
    away(tissueboxLayer, kAway, 0);
    GameUtils::moveOutSlaverLayer(cakeplateLayer, cakeplateLayer->getSavedPosition(), 0, kSlideSeconds,
                                  engine::CallFunc::create([] { Common::sound.play("P001:022"); }));

    Node* note = layout->getSubNode("dishesplateLayer_note");
    // The note node marks where the tub should stop. Without it the target is the tub's present
    // position, so it stays put and the sequence still reaches tubArrived.
    const Vec2 in = note ? placeOver(dishesplateLayer, note) : dishesplateLayer->getPosition();
    dishesplateLayer->runAction(engine::Sequence::create(
        engine::DelayTime::create(kTubMoveDelay), engine::CallFunc::create([] { Common::sound.play("Common:move"); }),
        engine::EaseOut::create(engine::MoveTo::create(kTubSeconds, in), kTubEase),
        engine::CallFunc::create([this] { tubArrived(); }), nullptr));
}

void P001::tubArrived() {
    // The two idle animations run on separate tracks, 0 and 1, so they play at the same time.
    if (bubbles) {
        bubbles->playAnimation("aniIdle01", true, 0);
        bubbles->playAnimation("aniIdle02", true, 1);
    }
    Common::sound.play("Voice:girl_p001_06");
    cleanThings = 0;
    thingsInTub = 0;
    // Turns a plate or cup into something to clear and counts it. The count decides when the tub
    // is full, so a missing thing must not raise it.
    auto offer = [this](KQBase* thing, bool plate) {
        if (!thing) return;
        thing->noClickMoveEffect();
        thing->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onCleanThingTouchAble(n, e); });
        thing->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onCleanThingMove(n, e); });
        thing->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onCleanThingEnd(n, e); });
        thing->setEnabled(true, true);
        // Overwrites any earlier mark, so the first touch of the clearing saves the home position
        // anew.
        thing->setUserString(plate ? "dishplate" : "dishCup");
        // A plate's user object was its home copy in the stack; from here on it is the
        // clearing's drag image.
        if (plate) thing->setUserRef(nullptr);
        ++cleanThings;
    };
    for (int seat = 0; seat < kSeats; ++seat) {
        offer(seat < static_cast<int>(eatingPlates.size()) ? eatingPlates[seat] : nullptr, true);
        offer(seat < static_cast<int>(guestCups.size()) ? guestCups[seat] : nullptr, false);
    }
    // Nothing to clear: the tub has nothing to wait for.
    if (cleanThings == 0) leaveTubWhenFull();
}

// Hands out the places in the tub in order, each one once, in the tub's space.
Vec2 P001::takeDishPosition() {
    if (dishPositions.empty()) {
        // More things than places: the tub's middle.
        const engine::Size size = dishesplateLayer->getContentSize();
        return Vec2(size.width / 2, size.height / 2);
    }
    const Vec2 at = dishPositions.front();
    dishPositions.erase(dishPositions.begin());
    return at;
}

bool P001::onCleanThingTouchAble(Node* node, KQTouchEvent* event) {
    KQBase* thing = mixIn(node);
    if (!thing || !event->touch) return false;
    // A drag image may be left from a drag that is still flying home. Dropping it makes this touch
    // start as a possible tap.
    dropFollower(thing);
    // Home is saved on the first touch alone. A later touch could catch the thing away from its
    // place and would save the wrong spot.
    if (thing->getUserString() != kCleanStep) {
        thing->setUserString(kCleanStep);
        thing->saveCurrentPosition();
    }
    // No new touch is taken while the thing is held, in flight or in the tub; it is enabled again
    // when it has gone back home.
    thing->setEnabled(false, true);
    Common::sound.play("P001:003");
    return true;
}

bool P001::onCleanThingMove(Node* node, KQTouchEvent* event) {
    KQBase* thing = mixIn(node);
    if (!thing || !event->touch) return false;
    // The image is made at the first move, not at the touch. onCleanThingEnd relies on this: no
    // image means the child just tapped.
    if (!thing->getUserRef()) {
        KQBase* image = makeFollower(thing, getSceneJson(), kZDragImage);
        auto* cupImage = dynamic_cast<KQSkeletonAnimation*>(image->nodeInstance());
        // The copy has to look like the cup it stands for, so the record is looked up by the
        // original. The skin follows the drink, and the animation is set to the cup's fill and
        // frozen there.
        if (CupRecord* record = cupImage ? cupRecordOf(node) : nullptr) {
            cupImage->setSkin(record->drink != 0 ? "B" : "A");
            engine::skel::TrackEntry* entry = cupImage->playAnimation("aniUp", false);
            cupImage->seekAnimation(entry, record->fill);
            cupImage->update(0);
            cupImage->pauseAnimation(entry);
        }
    }
    SetTableCleanThingsShadowVisible(node, false);
    node->setPosition(fingerIn(node, event->touch));
    return false;
}

// Settles a released dish in one of three ways: a tap flies it to the next free place, a drop in
// the dish area puts it in the tub where it is, and a drop elsewhere sends it home.
void P001::onCleanThingEnd(Node* node, KQTouchEvent* event) {
    KQBase* thing = mixIn(node);
    if (!thing || !event->touch) return;
    node->setPosition(fingerIn(node, event->touch));
    const bool cup = dynamic_cast<KQSkeletonAnimation*>(node) != nullptr;
    if (!followerOf(thing)) {
        // A tap: it flies into the tub by itself.
        SetTableCleanThingsShadowVisible(node, false);
        KQLayerJson* layout = getSceneJson();
        GameUtils::layerChange(node, layout, 0);
        node->setLocalZOrder(kZDragImage);
        // MoveTo works in the parent's space, which is now the layout, so the tub's place is
        // converted by way of the world.
        const Vec2 to = layout->convertToNodeSpace(dishesplateLayer->convertToWorldSpace(takeDishPosition()));
        node->runAction(engine::Sequence::create(
            engine::EaseBackOut::create(engine::MoveBy::create(kTapLiftSeconds, kTapLift)),
            engine::MoveTo::create(kTapFlySeconds, to),
            engine::CallFunc::create([this, thing] { PlaceOneThingIntoDishPool(thing); }), nullptr));
        return;
    }
    KQBase* area = mixIn(getSceneJson()->getSubNode("dishArea"));
    const Vec2 finger = event->touch->getLocation() + (cup ? kCupDropOffset : Vec2::ZERO);
    if (area && area->getContentRectInWorld().containsPoint(finger)) {
        dropFollower(thing);
        // A dropped dish stays where it was let go, but it still uses up a place, so a later tap
        // doesn't count on that one.
        takeDishPosition();
        PlaceOneThingIntoDishPool(thing);
        return;
    }
    Common::sound.play("Common:008");
    node->runAction(engine::Sequence::create(
        engine::MoveTo::create(kBackSeconds, thing->getSavedPosition()), engine::CallFunc::create([node, thing] {
            SetTableCleanThingsShadowVisible(node, true);
            thing->setEnabled(true, true);
            dropFollower(thing);
        }),
        nullptr));
}

// The shadow is a sibling of the dish. The plate's name is tried first, then the cup's, so one
// function serves both.
void P001::SetTableCleanThingsShadowVisible(Node* thing, bool show) {
    Node* place = thing ? thing->getParent() : nullptr;
    if (!place) return;
    Node* shadow = place->getChildByName("plateShadows");
    if (!shadow) shadow = place->getChildByName("teaCupShadows");
    if (shadow) shadow->setVisible(show);
}

void P001::PlaceOneThingIntoDishPool(KQBase* thing) {
    if (!thing) return;
    Node* node = thing->nodeInstance();
    KQLayerJson* layout = getSceneJson();
    GameUtils::playParticleToNode(layout, "particles/waterdrop.plist", GameUtils::worldPositionOf(node), true, kZParticles);
    // Into the tub itself, over its picture and under its soap: the layout layer's z 0
    // lies below the background, and the tub leaves with what it holds.
    int z = 0;
    // Finds the highest layer in the tub apart from the soap. With children at 0 and 3 the new
    // dish goes to 4 and the next one to 5, so later dishes lie on top.
    for (Node* child : dishesplateLayer->getChildren())
        if (child != bubbles) z = std::max(z, child->getLocalZOrder());
    GameUtils::layerChange(node, dishesplateLayer, 0);
    node->setLocalZOrder(z + 1);
    Common::sound.play("P001:023");
    ++thingsInTub;
    // Dropped and tapped dishes both end here, so the last to land sends the tub off, in whatever
    // order they come.
    if (thingsInTub >= cleanThings) leaveTubWhenFull();
}

void P001::leaveTubWhenFull() {
    if (dishesplateLayer->getUserString() == kMoveOut) return;
    // Marked before the action starts, so another call during the delay or the slide returns
    // above.
    dishesplateLayer->setUserString(kMoveOut);
    dishesplateLayer->runAction(engine::Sequence::create(
        engine::DelayTime::create(kTubMoveDelay),
        engine::EaseIn::create(engine::MoveTo::create(kTubSeconds, dishesplateLayer->getSavedPosition()), kTubEase),
        engine::CallFunc::create([this] { finishParty(); }), nullptr));
}

// ---- the finish ----

void P001::finishParty() {
    // The score gets an empty callback here; the finish runs on its own timer, 1.5 seconds later.
    // The points are booked before the game is ended, 80 with the egg found and 75 without.
    showScore(Vec2(getVisibleRect().getMidX(), getVisibleRect().getMidY()), Callback(), 1.0f);
    runActionDelay(kFinishDelay, [this] {
        GameSaveData::getInstance()->setGotExp(eggFound ? kExpWithEgg : kExp);
        pGameFinish();
    });
}
