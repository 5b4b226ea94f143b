// The tea party, laying the table: the cloth from the chooser, then plates, cups, cakes and
// the guests' cards dragged onto their places, with the hint outlines and shadows.
#include <cstdio>
#include <string>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/nodes/clipping_node.h"
#include "play/utils/game_utils.h"
#include "scenes/p001/p001.h"
#include "scenes/p001/p001_nodes.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_touch_event.h"

using engine::Node;
using engine::Vec2;
using p001::fingerIn;
using p001::mixIn;

namespace {

// Each piece goes through a lift, move and release callback: the cloth has its own trio, while
// plates, cups, cakes and cards share one that branches on step. The lift copies stepSerial into
// dragSerial, and a release that finds them different sends the piece back. A lifted common thing
// keeps a hidden home copy as its user object and a visible drag image as its user data, and the
// release sequences use up both. A filled place is marked with kHasOne in its user string and
// counted in filledTargets, which decides when the next button or the bell appears.
constexpr const char* kTag = "KQUtils";
constexpr float kLift = 1.1f;
constexpr float kLiftSeconds = 0.1f;
constexpr float kUnderFingerSeconds = 0.2f;
constexpr float kBackSeconds = 0.1f;
constexpr float kFlyBackSeconds = 0.3f;
constexpr float kLandSeconds = 0.1f;
constexpr float kClothFadeSeconds = 0.5f;
constexpr float kHintSeconds = 0.2f;
constexpr float kCakeOnPlate = 0.7f;
// These offsets are added to the finger's position in the node's parent space: with the finger at
// (200, 100) a plate heads for (150, 130). Cards use no offset.
const Vec2 kOffsetPlate(-50, 30);
const Vec2 kOffsetCup(-30, -20);
const Vec2 kOffsetCake(-30, -10);

// The stack position: the name's last digit.
int stackPosition(Node* thing) {
    const std::string& name = thing->getName();
    // A name ending in '3' gives 3. The empty test comes first because back() on an empty string
    // is undefined.
    return name.empty() ? 0 : name.back() - '0';
}

// Whether any child of parent of that name is shown: a lifted thing and its home copy
// share their name.
bool shownChildNamed(Node* parent, const std::string& name) {
    // A hidden child with the right name does not end the search, since a shown one of the same
    // name may follow it.
    for (Node* child : parent->getChildren())
        if (child->getName() == name && child->isVisible()) return true;
    return false;
}

bool overlaps(Node* a, Node* b) {
    // The rectangles are compared in world space, so the two nodes may have different parents. A
    // null node, or one without the mix-in, counts as not overlapping.
    KQBase* one = mixIn(a);
    KQBase* two = mixIn(b);
    return one && two && one->getContentRectInWorld().intersectsRect(two->getContentRectInWorld());
}

}  // namespace

// ---- the cloth ----

bool P001::onTableClothTouchAble(Node* node, KQTouchEvent* event) {
    KQBase* cloth = mixIn(node);
    if (!cloth || !event->touch) return false;
    Common::sound.play("P001:003");
    // Remembered so that the release can tell whether the step changed while the cloth was held.
    dragSerial = stepSerial;
    node->setLocalZOrder(kZFlying);
    // The target is worked out from the saved scale, not the current one, so lifting again in
    // mid-animation does not pile one enlargement on another.
    node->runAction(engine::ScaleTo::create(kLiftSeconds, cloth->getSavedScale() * kLift));
    engine::Action* under = engine::MoveTo::create(kUnderFingerSeconds, fingerIn(node, event->touch));
    // The tag lets the first move stop this glide alone, while the scaling beside it runs on.
    under->setTag(kTagUnderFinger);
    node->runAction(under);
    return true;
}

bool P001::onTableClothTouchMove(Node* node, KQTouchEvent* event) {
    // Without this the glide would go on pulling the cloth towards the point where the touch
    // began.
    node->stopActionByTag(kTagUnderFinger);
    if (event->touch) node->setPosition(fingerIn(node, event->touch));
    return false;
}

void P001::onTableClothTouchEnd(Node* node, KQTouchEvent*) {
    KQBase* cloth = mixIn(node);
    auto* sprite = dynamic_cast<KQSprite*>(node);
    if (!cloth || !sprite) return;
    // A lift or glide still running would fight the return animation or the resting pose set in
    // SpreadCloth.
    node->stopAllActions();
    const bool stale = dragSerial != stepSerial;  // held across the praise
    // Touching the table is not enough: a cloth that still overlaps the chooser board goes back as
    // well.
    if (stale || overlaps(node, tableclothBoard) || !overlaps(node, circleTable)) {
        Common::sound.play("Common:008");
        // Position and scale return together, and the z order is restored last, so the cloth stays
        // on top during the flight.
        node->runAction(engine::Sequence::create(
            engine::Spawn::createWithTwoActions(engine::MoveTo::create(kBackSeconds, cloth->getSavedPosition()),
                                                engine::ScaleTo::create(kBackSeconds, cloth->getSavedScale())),
            engine::CallFunc::create([cloth] { cloth->restoreSavedZOrder(); }), nullptr));
        return;
    }
    // Assigned on each successful drop, so choosing another cloth later clears the flag again.
    eggFlags[kEggCloth] = node->getName() == "tablecloth05";
    // Off before the spread: without a glow to wait for, the spread enables it again at once.
    tableclothBoard->setEnabled(false, true);
    SpreadCloth(sprite);
}

void P001::SpreadCloth(KQSprite* chooser) {
    // The chooser's tag is its index in cloths, where first is the small chooser and second the
    // large cloth on the table.
    const int index = chooser->getTag();
    if (index < 0 || index >= static_cast<int>(cloths.size())) return;
    Common::sound.play("P001:001");
    // The new cloth fades in at top while the old one fades out just below it at top - 1, so the
    // change is a cross-fade.
    const int top = maxClothZOrderNode->getLocalZOrder();
    // clothIndex is -1 until the first cloth has arrived, so the first spread has nothing to fade
    // out.
    if (clothIndex >= 0 && clothIndex < static_cast<int>(cloths.size())) {
        KQSprite* oldChooser = cloths[clothIndex].first;
        KQSprite* oldLarge = cloths[clothIndex].second;
        oldLarge->runAction(engine::FadeOut::create(kClothFadeSeconds));
        oldLarge->setLocalZOrder(top - 1);
        // The old chooser was made fully transparent when it was picked; now it fades back in on
        // the board.
        oldChooser->runAction(engine::FadeTo::create(kLiftSeconds, oldChooser->getSavedOpacity()));
    }
    KQSprite* large = cloths[index].second;
    large->runAction(engine::FadeIn::create(kClothFadeSeconds));
    large->setLocalZOrder(top);
    currentCloth = large;

    // The chooser takes up its resting pose at once and turns transparent there, ready to fade in
    // when another cloth replaces it.
    chooser->setScale(chooser->getSavedScaleX(), chooser->getSavedScaleY());
    chooser->setPosition(chooser->getSavedPosition());
    chooser->restoreSavedZOrder();
    chooser->setOpacity(0);
    chooser->setEnabled(false, false);

    // Taken before arrived runs, because arrived overwrites clothIndex. The next button is asked
    // for only with the first cloth.
    const bool first = clothIndex == -1;
    const int serial = stepSerial;
    // Runs after the glow's sweep, or directly when there is no glow to show. It captures serial
    // by value to compare it with stepSerial at that later moment.
    auto arrived = [this, chooser, index, first, serial] {
        if (first) showNextButton();
        clothIndex = index;
        if (glow) {
            glow->setVisible(false);
            glow->setPosition(glow->getSavedPosition());
        }
        // Once the praise has begun the chooser stays off, with the rest of its step.
        if (serial != stepSerial) return;
        // The board is enabled first and the chosen chooser switched off after it; in the other
        // order the board's call could enable the cloth already on the table.
        tableclothBoard->setEnabled(true, true);
        chooser->setEnabled(false, false);
    };
    if (!clothClip || !glow || !glowEndNode) {
        arrived();
        return;
    }
    // The stencil has the large cloth's texture and position, so the clip takes the outline of the
    // cloth being spread.
    auto* stencil = KQSprite::createWithTexture(large->getTexture(), large->getSpriteFileName());
    stencil->setPosition(large->getPosition());
    clothClip->setStencil(stencil);
    // Drops a sweep still under way together with its closing callback, so an older arrived cannot
    // run in the middle of this one.
    glow->stopAllActions();
    glow->setVisible(true);
    const Vec2 end = placeOver(glow, glowEndNode);
    glow->runAction(engine::Sequence::create(engine::MoveTo::create(kGlowSeconds, end), engine::CallFunc::create(arrived),
                                             nullptr));
}

// ---- the common things: plates, cups, cakes and cards ----

void P001::_registerToCommonEvent(KQBase* thing) {
    // A null thing is ignored, so the result of a failed lookup may be passed in.
    if (!thing) return;
    thing->noClickMoveEffect();
    // The three callbacks hold a plain this pointer, so the scene must outlive any thing that can
    // still receive touches.
    thing->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onCommonThingTouchAble(n, e); });
    thing->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onCommonThingTouchMove(n, e); });
    thing->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onCommonThingTouchEnd(n, e); });
}

bool P001::IsTheRightPlateTouchOrder(Node* plate) {
    // Plates leave the stack from the highest digit down. With 1, 2 and 3 shown, plate 1 is
    // refused because 2 is found; plate 3 passes because the loop has no turn.
    const int position = stackPosition(plate);
    std::string name = plate->getName();
    if (name.empty() || !plate->getParent()) return false;
    for (int i = position + 1; i <= 3; ++i) {
        name.back() = static_cast<char>('0' + i);
        if (shownChildNamed(plate->getParent(), name)) return false;
    }
    return true;
}

bool P001::IsTakeOffAllPlates(Node* plate) {
    std::string name = plate->getName();
    if (name.empty() || !plate->getParent()) return false;
    // Unlike the order check this starts at 1 and so includes the plate's own digit. The caller
    // must have hidden the lifted plate and its home copy first, or the plate would find itself.
    for (int i = 1; i <= 3; ++i) {
        name.back() = static_cast<char>('0' + i);
        if (shownChildNamed(plate->getParent(), name)) return false;
    }
    return true;
}

bool P001::onCommonThingTouchAble(Node* node, KQTouchEvent* event) {
    KQBase* thing = mixIn(node);
    // Outside the steps from kPlates to kPlaces the shared handlers refuse the touch before
    // anything is changed.
    if (!thing || !event->touch || step < kPlates || step > kPlaces) return false;
    if (step == kPlates && !IsTheRightPlateTouchOrder(node)) return false;
    Common::sound.play(step == kCakes ? "P001:006" : "P001:003");
    // Set again by the first move, so a plain tap returns without the sound of a failed drop.
    moved = false;
    dragOffset = step == kCups ? kOffsetCup : step == kCakes ? kOffsetCake : step == kPlaces ? Vec2::ZERO : kOffsetPlate;
    dragSerial = stepSerial;

    if (!thing->getUserRef()) {
        // The home copy takes the thing's place in the stack or tray. It is cloned with its touch
        // callbacks, unlike the drag image below, because it becomes the next piece to drag.
        KQBase* home = thing->cloneToNode(node->getParent(), KQBase::kCloneKeepZOrder, true, true);
        Node* homeNode = home->nodeInstance();
        // Name and tag must match the original: the stack order, the shadow lookups and the place
        // outlines are all found through them.
        homeNode->setName(node->getName());
        homeNode->setTag(node->getTag());
        homeNode->setPosition(thing->getSavedPosition());
        homeNode->setScale(thing->getSavedScaleX(), thing->getSavedScaleY());
        // The copy saves its own resting position and scale, as a later drag of it will return to
        // these.
        home->saveCurrentPosition();
        home->saveCurrentScale();
        if (KQBase* shadow = mixIn(homeNode->getChildByName("shadow"))) shadow->saveCurrentScale();
        // Hidden while the drag is undecided, so the spot looks empty and shownChildNamed passes
        // over the copy.
        homeNode->setVisible(false);
        thing->setUserRef(homeNode);
    }
    // The user object already holds the home copy, so the drag image goes into the user data. The
    // thing itself is hidden but still moves and scales, and the image follows it.
    if (!node->getUserData()) {
        KQBase* image = thing->cloneToNode(getSceneJson(), kZDragImage, false, true);
        image->followNode(node, Vec2::ZERO, true, true);
        node->setUserData(image->nodeInstance());
        node->setVisible(false);
    }
    node->runAction(engine::ScaleTo::create(kLiftSeconds, thing->getSavedScale() * kLift));
    engine::Action* under = engine::MoveTo::create(kUnderFingerSeconds, fingerIn(node, event->touch) + dragOffset);
    under->setTag(kTagUnderFinger);
    node->runAction(under);

    switch (step) {
        case kPlates:
            ShowPlateShadowVisible(node, true);
            // The floor shadow goes only with the last plate of its stack; while another is shown,
            // the shadow stays under it.
            if (IsTakeOffAllPlates(node))
                if (Node* floor = node->getParent()->getChildByName(numbered("shadow0%d", node->getTag())))
                    floor->setVisible(false);
            break;
        case kCups:
            ShowScaleShadowVisible(targets, true);
            SetCupShadowVisibleByCup(node, false);
            break;
        case kCakes:
            ShowScaleOnPlateShadow(chosenPlateShadows, true);
            if (auto* cake = dynamic_cast<KQSprite*>(node)) CakeShadowVisible(cake, false);
            break;
        default:
            ShowShadowVisible(targets, true);
            break;
    }
    return true;
}

bool P001::onCommonThingTouchMove(Node* node, KQTouchEvent* event) {
    // Tells a real drag from a tap when the touch ends.
    moved = true;
    node->stopActionByTag(kTagUnderFinger);
    if (event->touch) node->setPosition(fingerIn(node, event->touch) + dragOffset);
    return false;
}

void P001::onCommonThingTouchEnd(Node* node, KQTouchEvent*) {
    KQBase* thing = mixIn(node);
    if (!thing) return;
    // The callbacks below run after the animations, when step may have changed, so they use this
    // copy.
    const int s = step;
    // The hints must go before filledTargets is raised below: the two list helpers do nothing once
    // each place is filled, so filling the last one first would leave its outline showing.
    switch (s) {
        case kPlates: ShowPlateShadowVisible(nullptr, false); break;
        case kCups: ShowScaleShadowVisible(targets, false); break;
        case kCakes: ShowScaleOnPlateShadow(chosenPlateShadows, false); break;
        default: ShowShadowVisible(targets, false); break;
    }
    node->stopAllActions();
    auto* image = static_cast<Node*>(node->getUserData());

    KQBase* hit = nullptr;
    // A drag held across a step change lands nowhere: its places are gone.
    if (dragSerial == stepSerial)
        for (KQBase* target : targets)
            if (target->getContentRectInWorld().intersectsRect(thing->getContentRectInWorld())) {
                hit = target;
                break;
            }

    if (!hit) {
        if (moved) Common::sound.play("Common:008");
        // After a miss the thing flies to its saved pose, then the home copy is shown in its place
        // and the thing removes itself. The piece lying there afterwards is therefore the copy.
        node->runAction(engine::Sequence::create(
            engine::Spawn::createWithTwoActions(engine::MoveTo::create(kBackSeconds, thing->getSavedPosition()),
                                                engine::ScaleTo::create(kBackSeconds, thing->getSavedScale())),
            engine::CallFunc::create([this, node, thing, image, s] {
                node->setUserData(nullptr);
                if (image) {
                    mixIn(image)->followNode(nullptr, Vec2::ZERO, false, false);
                    image->removeFromParent();
                }
                auto* home = static_cast<Node*>(thing->getUserRef());
                // The retain keeps the copy valid after the thing gives up its reference on the
                // next line; the matching release closes this block.
                if (home) home->retain();
                thing->setUserRef(nullptr);
                if (home) {
                    home->setVisible(true);
                    if (s == kPlates) {
                        if (Node* floor = home->getParent()->getChildByName(numbered("shadow0%d", home->getTag())))
                            floor->setVisible(true);
                    } else if (s == kCups) {
                        SetCupShadowVisibleByCup(home, true);
                    } else if (s == kCakes) {
                        if (auto* cake = dynamic_cast<KQSprite*>(home)) CakeShadowVisible(cake, true);
                    }
                    home->release();
                }
            }),
            engine::RemoveSelf::create(), nullptr));
        return;
    }

    Node* target = hit->nodeInstance();
    // A place counts once. Dropping a second plate on a filled place replaces the first and leaves
    // filledTargets as it was.
    if (hit->getUserString() != kHasOne) {
        ++filledTargets;
        hit->setUserString(kHasOne);
    }
    // A placed thing cannot be lifted again; it leaves its place when another thing is dropped
    // there.
    thing->setEnabled(false, true);

    // A placed cake hangs beside its target under their common parent, while the other things hang
    // under the target itself, hence the two lookups.
    Node* old = s == kCakes ? target->getParent()->getChildByName(kPlacedCake) : target->getChildByName(kPlaced);
    if (old && old != node) {
        KQBase* oldThing = mixIn(old);
        // The old thing stays under the same parent during its flight, so it loses its name at
        // once and lookups find the newcomer instead.
        old->setName("");
        auto* home = static_cast<Node*>(oldThing->getUserRef());
        // This retain lasts through the whole flight back and is released in the closing callback.
        if (home) home->retain();
        oldThing->setUserRef(nullptr);
        old->setVisible(false);
        if (s == kCakes) {
            if (auto* cake = dynamic_cast<KQSprite*>(old)) CakeShadowVisible(cake, false);
        } else if (s == kPlates) {
            if (Node* shadow = target->getChildByName("plateShadows")) shadow->setVisible(false);
        } else if (s == kCups) {
            SetTableCupShadowVisible(old, nullptr, false);
        }
        auto* oldImage = static_cast<Node*>(old->getUserData());
        // The image was only hidden when the old thing landed, so it can be shown again and follow
        // the hidden node home.
        if (oldImage) oldImage->setVisible(true);
        if (s == kPlates) oldThing->restoreSavedScale(kBackSeconds);
        // The old thing still hangs under the table place while its home copy is elsewhere, so the
        // flight needs a position over the copy. Without a copy the saved position serves.
        const Vec2 homeAt = home ? placeOver(old, home) : oldThing->getSavedPosition();
        const float homeScale = home ? mixIn(home)->getSavedScale() : oldThing->getSavedScale();
        old->runAction(engine::Sequence::create(
            engine::Spawn::createWithTwoActions(engine::EaseSineInOut::create(engine::MoveTo::create(kFlyBackSeconds, homeAt)),
                                                engine::ScaleTo::create(kFlyBackSeconds, homeScale)),
            engine::CallFunc::create([this, old, home, oldImage, s] {
                if (home) {
                    home->setVisible(true);
                    if (s == kCakes) {
                        if (auto* cake = dynamic_cast<KQSprite*>(home)) CakeShadowVisible(cake, true);
                    } else if (s == kPlates) {
                        Node* floor = home->getParent()->getChildByName(numbered("shadow0%d", home->getTag()));
                        if (floor && !floor->isVisible()) floor->setVisible(true);
                    } else if (s == kCups) {
                        SetCupShadowVisibleByCup(home, true);
                    }
                    home->release();
                }
                old->setUserData(nullptr);
                if (oldImage) {
                    mixIn(oldImage)->followNode(nullptr, Vec2::ZERO, false, false);
                    oldImage->removeFromParent();
                }
            }),
            engine::RemoveSelf::create(), nullptr));
    }

    Vec2 destination;
    float factor = 1.0f;
    // Starting from the current angles makes the RotateTo below keep them; a plate with an outline
    // takes the outline's angles instead.
    float rotationX = node->getRotationSkewX();
    float rotationY = node->getRotationSkewY();
    if (s == kCakes) {
        Node* place = target->getParent();
        GameUtils::layerChange(node, place, 0);
        node->setName(kPlacedCake);
        // The thing now hangs under place, as the target does, so the target's position plus the
        // offset from the table is already in the right space.
        destination = target->getPosition() + cakeOffset(node->getTag(), target->getTag());
        // A cake with a saved scale of 1.0 shrinks to 0.7 on the plate.
        factor = kCakeOnPlate;
    } else {
        GameUtils::layerChange(node, target, 0);
        node->setName(kPlaced);
        // A plate place has one outline for each kind, so tag 3 looks for "shadow03"; cups and
        // cards use a single "shadow". Without an outline the thing stays where it was dropped.
        Node* mark = target->getChildByName(s == kPlates ? numbered("shadow%02d", node->getTag()) : "shadow");
        destination = mark ? mark->getPosition() : node->getPosition();
        if (s == kPlates && mark) {
            rotationX = mark->getRotationSkewX();
            rotationY = mark->getRotationSkewY();
        }
    }
    node->setLocalZOrder(kZFlying);
    Common::sound.play(s == kCakes ? "P001:003" : s == kPlaces ? "P001:009" : "P001:004");
    Node* homeCopy = static_cast<Node*>(thing->getUserRef());
    node->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::ScaleTo::create(kLandSeconds, thing->getSavedScale() * factor),
                              engine::MoveTo::create(kLandSeconds, destination),
                              engine::RotateTo::create(kLandSeconds, rotationX, rotationY), nullptr),
        engine::CallFunc::create([this, node, image, homeCopy, target, s] {
            // The step is part of the z order, so things from a step with a higher value lie over
            // those from a lower one.
            node->setLocalZOrder(s + kZPlaced);
            // The image is hidden, not removed, because a later replacement uses it for the flight
            // home.
            if (image) image->setVisible(false);
            node->setVisible(true);
            if (s == kCakes) {
                if (auto* cake = dynamic_cast<KQSprite*>(node)) CakeShadowVisible(cake, true);
            } else if (s == kPlates) {
                auto* onTable = dynamic_cast<KQSprite*>(target->getChildByName("plateShadows"));
                auto* source = homeCopy ? dynamic_cast<KQSprite*>(homeCopy->getParent()->getChildByName(
                                              numbered("shadow0%d", homeCopy->getTag())))
                                        : nullptr;
                if (onTable) {
                    // The shadow on the table takes the texture of the floor shadow at the plate's
                    // old stack, so it suits the kind of plate that landed.
                    if (source) onTable->setTexture(source->getTexture());
                    onTable->setVisible(true);
                }
            } else if (s == kCups) {
                SetTableCupShadowVisible(node, homeCopy, true);
            }
        }),
        nullptr));

    KQSprite* next = getNextButton();
    // The button test keeps replacements on a full table from calling showNextButton again while
    // it is already visible.
    if ((!next || !next->isVisible()) && filledTargets == static_cast<int>(targets.size())) {
        if (s == kPlaces)
            ShowBell();
        else if (s >= kPlates && s <= kCakes)
            showNextButton();
    }
}

// ---- shadows and hints ----

engine::Vec2 P001::cakeOffset(int cakeKind, int plateKind) {
    char key[32];
    // Cake kind 2 on plate kind 3 looks up the row "2:3".
    std::snprintf(key, sizeof key, "%d:%d", cakeKind, plateKind);
    const cakeforplatepos* row = ConfigDataTemplate<cakeforplatepos>::Tem(key);
    if (!row) {
        engine::logf(engine::LogLevel::Warn, kTag, "%s: no cakeforplatepos row %s: the plate's centre", __func__, key);
        return Vec2::ZERO;
    }
    return Vec2(row->x, row->y);
}

void P001::CreateCakeShadowByState(KQSprite* cake, bool halfEaten) {
    if (!cake || !cake->getParent()) return;
    const int kind = cake->getTag();
    const std::string name = numbered("cakeshadow%d", kind);
    // The shadow is a sibling of the cake, found by a name built from the cake's tag; kind 4 gives
    // "cakeshadow4".
    auto* shadow = dynamic_cast<KQSprite*>(cake->getParent()->getChildByName(name));
    if (!shadow) {
        shadow = KQSprite::spriteWithFile(numbered("game/p001_teaparty/p001_teaparty/cake0%d_s.png", kind));
        if (!shadow) return;
        shadow->setTag(kind);
        shadow->setName(name);
        shadow->setPosition(cake->getPosition());
        // One z step below the cake, so the cake covers its shadow.
        cake->getParent()->addChild(shadow, cake->getLocalZOrder() - 1);
    } else if (halfEaten && (kind == 2 || kind == 5)) {
        shadow->setTexture(numbered("game/p001_teaparty/p001_teaparty/cake0%d_02_s.png", kind));
    }
    shadow->setScale(cake->getScaleX(), cake->getScaleY());
}

void P001::CakeShadowVisible(KQSprite* cake, bool show) {
    if (!cake || !cake->getParent()) return;
    const std::string name = numbered("cakeshadow%d", cake->getTag());
    Node* shadow = cake->getParent()->getChildByName(name);
    // A missing shadow is created only for showing; hiding one that does not exist does nothing.
    if (!shadow && show) {
        CreateCakeShadowByState(cake, false);
        shadow = cake->getParent()->getChildByName(name);
    }
    if (!shadow) return;
    // As a sibling the shadow does not move with the cake, so position and scale are copied each
    // time.
    shadow->setPosition(cake->getPosition());
    shadow->setScale(cake->getScaleX(), cake->getScaleY());
    // An earlier fade still running would work against the new one. The node is made visible even
    // for hiding, because the fade itself takes it away.
    shadow->stopAllActions();
    shadow->setVisible(true);
    shadow->runAction(show ? static_cast<engine::Action*>(engine::FadeIn::create(kLiftSeconds))
                           : engine::FadeOut::create(kLiftSeconds));
}

void P001::ShowPlateShadowVisible(Node* plate, bool show) {
    for (KQBase* place : plateTargets) {
        Node* node = place->nodeInstance();
        // An occupied place is skipped, as its children include the placed plate and its shadow,
        // which the next loop would hide.
        if (node->getChildByName(kPlaced)) continue;
        for (Node* child : node->getChildren()) child->setVisible(false);
        if (!show || !plate) continue;
        KQBase* outline = mixIn(node->getChildByName(numbered("shadow%02d", plate->getTag())));
        if (!outline) continue;
        Node* o = outline->nodeInstance();
        o->setVisible(true);
        o->stopActionByTag(kTagHint);
        // The outline grows from 0.3 of its saved size to the full size; a saved scale of 0.8
        // starts at 0.24.
        o->setScale(outline->getSavedScaleX() * 0.3f, outline->getSavedScaleY() * 0.3f);
        engine::Action* grow = engine::ScaleTo::create(kHintSeconds, outline->getSavedScaleX(), outline->getSavedScaleY());
        grow->setTag(kTagHint);
        o->runAction(grow);
    }
}

void P001::SetCupShadowVisibleByCup(Node* cup, bool show) {
    if (!cup || !cup->getParent()) return;
    // A cup with tag 2 whose name ends in 3 owns "cupshadow02_3" beside it.
    if (Node* shadow = cup->getParent()->getChildByName(numbered("cupshadow0%d_%d", cup->getTag(), stackPosition(cup))))
        shadow->setVisible(show);
}

void P001::SetTableCupShadowVisible(Node* cup, Node* homeCopy, bool show) {
    Node* place = cup ? cup->getParent() : nullptr;
    if (!place) return;
    Node* shadow = place->getChildByName("teaCupShadows");
    Node* source = homeCopy && homeCopy->getParent()
                       ? homeCopy->getParent()->getChildByName(
                             numbered("cupshadow0%d_%d", homeCopy->getTag(), stackPosition(homeCopy)))
                       : nullptr;
    // The first cup on a place brings a clone of its tray shadow; later cups reuse that clone.
    // With no home copy given there is no source, and an existing shadow is just shown or hidden.
    if (!shadow && source) {
        if (KQBase* copy = mixIn(source)) {
            shadow = copy->cloneToNode(place, 0, true, true)->nodeInstance();
            shadow->setName("teaCupShadows");
        }
    }
    if (!shadow) return;
    if (show && source) {
        // Keeps the gap the shadow had in the tray: a source 5 right of and 5 below its cup, with
        // the new cup at (10, 20), puts the shadow at (15, 15).
        shadow->setPosition(cup->getPosition() + (source->getPosition() - homeCopy->getPosition()));
        shadow->setScale(source->getScaleX(), source->getScaleY());
    }
    shadow->setVisible(show);
}

void P001::ShowScaleOnPlateShadow(const std::vector<Node*>& shadows, bool show) {
    for (Node* shadow : shadows) {
        if (!show) {
            shadow->stopActionByTag(kTagHint);
            shadow->setVisible(false);
            continue;
        }
        // The outline's parent is the plate whose user string tells whether it already holds a
        // cake; such plates get no hint.
        KQBase* plate = mixIn(shadow->getParent());
        KQBase* outline = mixIn(shadow);
        if ((plate && plate->getUserString() == kHasOne) || !outline) continue;
        shadow->setVisible(true);
        // Starts from the full saved size, because the hint shrinks to a fixed scale of 0.25 and
        // an earlier run may have left it small.
        outline->restoreSavedScale(0);
        engine::Action* shrink = engine::ScaleTo::create(kHintSeconds, 0.25f);
        shrink->setTag(kTagHint);
        shadow->runAction(shrink);
    }
}

template <class T>
void P001::ShowScaleShadowVisible(const std::vector<T*>& list, bool show) {
    // With each place filled there is neither a hint to show nor one to hide, provided the caller
    // hides the hints before counting the last place.
    if (filledTargets == static_cast<int>(list.size())) return;
    for (T* target : list) {
        KQBase* outline = mixIn(target->nodeInstance()->getChildByName("shadow"));
        if (!outline) continue;
        Node* shadow = outline->nodeInstance();
        // Hiding comes before the kHasOne test, so outlines of filled places are cleared too.
        if (!show) {
            shadow->stopActionByTag(kTagHint);
            shadow->setVisible(false);
            continue;
        }
        if (target->getUserString() == kHasOne) continue;
        shadow->setVisible(true);
        shadow->setScale(0.1f);
        engine::Action* grow = engine::ScaleTo::create(kHintSeconds, outline->getSavedScaleX(), outline->getSavedScaleY());
        grow->setTag(kTagHint);
        shadow->runAction(grow);
    }
}

template <class T>
void P001::ShowShadowVisible(const std::vector<T*>& list, bool show) {
    if (filledTargets == static_cast<int>(list.size())) return;
    for (T* target : list) {
        Node* shadow = target->nodeInstance()->getChildByName("shadow");
        // Hiding reaches each outline, while showing passes over places that already hold
        // something.
        if (shadow && (!show || target->getUserString() != kHasOne)) shadow->setVisible(show);
    }
}

// The template bodies are in this source file, so other files can link only to the types
// instantiated here.
template void P001::ShowScaleShadowVisible<KQBase>(const std::vector<KQBase*>&, bool);
template void P001::ShowShadowVisible<KQBase>(const std::vector<KQBase*>&, bool);
