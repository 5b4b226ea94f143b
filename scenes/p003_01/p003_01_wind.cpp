// The windmill workshop's last stages: a stick and a pin put on the painted windmill
// (step 6), wind dropped onto the four marks (step 7), the picture for the home scene and
// the hand-over of the live windmill to the flight.
#include <cstdio>
#include <string>

#include "app/common/common.h"
#include "app/host/kq_utils_host.h"
#include "app/loading/loading.h"
#include "app/state/game_manager.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/io/user_default.h"
#include "engine/nodes/particle_system.h"
#include "play/colouring/draw_layer.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/particle_system_quad_ex.h"
#include "play/utils/rh_ani_types.h"
#include "play/utils/tip_arrow_sprite.h"
#include "scenes/p003_01/p003_01.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_utils.h"
#include "toolkit/utils/kq_utils_capture.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kTag = "KQUtils";
constexpr const char* kRingImage = "game/p003_windmill/tips.png";
constexpr const char* kWindSound = "P003:023";
constexpr const char* kStickKey = "P003WindMillStickIndex";
constexpr const char* kPinKey = "P003WindMillPinIndex";
constexpr const char* kPictureName = "p003_windmill.png";
constexpr int kRingZ = 900;
constexpr int kRingOpacity = 200;
constexpr int kMarkZ = 9999999;
constexpr int kPlaceParticleZ = 999999;
constexpr int kStickCloneZ = 99999;
constexpr int kWindCloneZ = 99999999;
// Seconds shared by the short moves of a drag: the pick-up growth, the first glide to the finger,
// the stick copy's glide to its place and the fade of a dropped copy.
constexpr float kLift = 0.1f;
constexpr float kHandOverDelay = 2.0f;

// Events can come without a touch object, and then the position held by the event is used instead.
// The result is in the space of the node's parent, so it can be handed straight to setPosition or
// MoveTo on that node.
Vec2 touchInParent(Node* node, const KQTouchEvent* event) {
    return GameUtils::parentSpaceOf(node, event->touch ? event->touch->getLocation() : event->position);
}

KQBase* base(Node* node) { return KQBase::convertToKQBase(node); }

// What a mark holds while its wind blows; a system that ended and left the tree is none.
engine::ParticleSystemQuad* windOf(Node* mark) {
    auto* system = dynamic_cast<engine::ParticleSystemQuad*>(mark->getUserObject());
    // Asking also tidies up: a system that has left the tree is released here, so callers can
    // treat a non-null result as wind that is still blowing.
    if (system && !system->getParent()) {
        mark->setUserObject(nullptr);
        return nullptr;
    }
    return system;
}

// An item back in its place in the box, as it was before it was taken.
void backInBox(KQSprite* item, bool enabled) {
    item->setEnabled(enabled, true);
    item->setVisible(true);
    item->restoreSavedScale(0);
    item->restoreSavedRotation(0);
    // Dropping the reference to the drag copy matters beyond memory: moveItem takes a non-null
    // user object as a drag in progress, so a leftover one would make the next drag skip its
    // first-move work.
    item->setUserObject(nullptr);
    item->setPosition(item->getSavedPosition());
}

}  // namespace

// ---- set-up ----

void P003_01::initStickPinWind() {
    KQLayerJson* json = getSceneJson();
    if (!json) return;
    if (!m_layerStick) m_layerStick = json->getSubLayer("layer_stick");
    m_stickPos = json->getSubSprite("stick_pos");
    m_pinPos = json->getSubSprite("pin_pos");
    m_stickZone = json->getSubNode("layer_touch_stick");
    m_pinZone = json->getSubNode("layer_touch_pin");
    // Hiding the two places is more than looks: showNext reads their visibility as the sign that a
    // stick and a pin have been put on.
    for (Node* hidden : {static_cast<Node*>(m_layerStick), static_cast<Node*>(m_stickPos),
                         static_cast<Node*>(m_pinPos), m_stickZone, m_pinZone})
        if (hidden) hidden->setVisible(false);
    if (!m_stickPos || !m_pinPos || !m_aniWindmill) {
        engine::logf(engine::LogLevel::Warn, kTag, "%s: %s lacks the stick and pin places", __func__, kLayoutFile);
        return;
    }

    using Able = bool (P003_01::*)(Node*, KQTouchEvent*);
    using Ended = void (P003_01::*)(Node*, KQTouchEvent*);
    // Gives one item its tag and its three handlers, and returns false when the node is absent or
    // not a sprite. The properties saved here are what liftItem scales from and what a later
    // return to the box restores. The tag carries the item's identity from here on: the stick
    // number, the pin group or the wind number.
    auto take = [this](Node* node, int tag, Able able, Able move, Ended ended, std::vector<KQSprite*>& list) {
        auto* item = dynamic_cast<KQSprite*>(node);
        if (!item) return false;
        item->setTag(tag);
        item->noClickMoveEffect();
        item->setOnTouchAble([this, able](Node* n, KQTouchEvent* e) { return (this->*able)(n, e); });
        item->setOnWillMoveTo([this, move](Node* n, KQTouchEvent* e) { return (this->*move)(n, e); });
        item->setOnTouchEnded([this, ended](Node* n, KQTouchEvent* e) { (this->*ended)(n, e); });
        item->saveCurrentProperties();
        list.push_back(item);
        return true;
    };
    char name[16];
    m_sticks.clear();
    // Names count from 1 and tags from 0, so stick_03 gets tag 2. The tag comes from the name and
    // not from the place in the list, so a stick absent from the layout does not shift the tags of
    // those after it.
    for (int i = 0; i < kSticks && m_layerStick; ++i) {
        std::snprintf(name, sizeof name, "stick_%02d", i + 1);
        take(m_layerStick->getChildByName(name), i, &P003_01::onStickTouchAble, &P003_01::onStickWillMoveTo,
             &P003_01::onStickTouchEnded, m_sticks);
    }
    // Six groups of pins, each pin tagged with its group.
    m_pins.clear();
    KQLayer* pins = pinPanel();
    for (int g = 0; g < kSticks && pins; ++g) {
        std::snprintf(name, sizeof name, "pin_%02d", g + 1);
        Node* group = pins->getChildByName(name);
        // The pins of a group have no fixed count: the loop asks for 01, 02 and so on until take
        // fails. Their numbers must therefore run without gaps, as with 01, 02 and 04 the last one
        // would get no handlers. Reusing the name buffer is fine because the group has already
        // been looked up.
        for (int i = 1; group; ++i) {
            std::snprintf(name, sizeof name, "%02d", i);
            if (!take(group->getChildByName(name), g, &P003_01::onPinTouchAble, &P003_01::onPinWillMoveTo,
                      &P003_01::onPinTouchEnded, m_pins))
                break;
        }
    }
    m_windItems.clear();
    m_windBox = json->getSubLayer("layer_box2");
    Node* windPanel = m_windBox ? m_windBox->getChildByName("layer_boxLeft") : nullptr;
    for (int i = 0; i < kWindItems && windPanel; ++i) {
        std::snprintf(name, sizeof name, "particle_%02d", i + 1);
        take(windPanel->getChildByName(name), i, &P003_01::onParticleTouchAble, &P003_01::onParticleWillMoveTo,
             &P003_01::onParticleTouchEnded, m_windItems);
    }
    // The wind items wait off screen until the wind set-up lets them be taken.
    if (m_windBox) m_windBox->setEnabled(false, true);

    // Blinking copies of the places show where a stick and a pin belong.
    Node* places = m_stickPos->getParent();
    // The stick hint lies one step below the windmill, the same order dropDecoration gives a stick
    // that is put on, so the hint previews the real result.
    if (KQBase* copy = m_stickPos->cloneToNode(places, m_aniWindmill->getLocalZOrder() - 1, false, false))
        m_stickHint = dynamic_cast<KQSprite*>(copy->nodeInstance());
    if (KQBase* copy = m_pinPos->cloneToNode(m_pinPos->getParent(), m_pinPos->getLocalZOrder() - 1, false, false))
        m_pinHint = dynamic_cast<KQSprite*>(copy->nodeInstance());
    for (KQSprite* hint : {m_stickHint, m_pinHint}) {
        if (!hint) continue;
        // The hints stay visible at opacity 0 because the blink tip works on their opacity;
        // stopStickOrPinTip brings them back to this same resting state.
        hint->setOpacity(0);
        hint->setVisible(true);
    }
    if (!m_stickArrow) m_stickArrow = makeArrow(m_stickPos);
    if (!m_pinArrow) m_pinArrow = makeArrow(m_pinPos);
}

// Prefers the stored panel and otherwise searches the box on each call without storing the result.
// Callers must expect null when neither is there.
KQLayer* P003_01::pinPanel() const {
    if (m_pinPanel) return m_pinPanel;
    return m_layerBox ? dynamic_cast<KQLayer*>(m_layerBox->getChildByName("layer_boxLeft_02")) : nullptr;
}

// The arrow becomes a sibling of the place, so the place's position can be used directly, shifted
// by 50 on both axes. It starts hidden and is shown by the arrow tip methods; a failed creation
// gives null, which those methods check for.
TipArrowSprite* P003_01::makeArrow(KQSprite* place) {
    TipArrowSprite* arrow = TipArrowSprite::create(kArrowImage, place->getPosition() + Vec2(50, 50), 0, 1);
    if (!arrow) return nullptr;
    place->getParent()->addChild(arrow, place->getLocalZOrder() + 1);
    arrow->setVisible(false);
    arrow->updateRotation(-45);
    return arrow;
}

// Settles the drop marks for the chosen paper. The paper type must be final by now, because the
// marks of the other types are taken out of the windmill for good. m_windMarks and m_markDrops are
// filled side by side, one entry each per mark found.
void P003_01::initDropVec() {
    GameSaveData::getInstance()->setP003PaperIndex(m_iPaperType);
    m_windMarks.clear();
    m_markDrops.clear();
    if (!m_aniWindmill) return;
    char name[32];
    for (int type = 0; type < kPaperTypes; ++type) {
        for (int i = 1; i <= kCorners; ++i) {
            // Both numbers count from 1: type 1 with corner 3 gives particle_02_03. The name is
            // also kept in the drop, as the ring methods find their mark through it.
            std::snprintf(name, sizeof name, "particle_%02d_%02d", type + 1, i);
            Node* mark = m_aniWindmill->getChildByName(name);
            if (type != m_iPaperType) {
                // Only the chosen paper's marks travel with the windmill.
                if (mark) mark->removeFromParentAndCleanup(true);
                continue;
            }
            if (!mark) {
                engine::logf(engine::LogLevel::Warn, kTag, "%s: %s lacks %s", __func__, kLayoutFile, name);
                continue;
            }
            MarkDrop drop;
            drop.name = name;
            drop.ring1 = makeRing(mark, kRingZ);
            drop.ring2 = makeRing(mark, kRingZ + 1);
            m_windMarks.push_back(mark);
            m_markDrops.push_back(drop);
        }
    }
}

// Builds one hidden pulse ring and hands it to the mark, which owns it as a child. Opacity has to
// be set before the properties are saved, since runCircleScaleAction computes its fades from the
// saved value.
KQSprite* P003_01::makeRing(Node* mark, int z) {
    KQSprite* ring = KQSprite::create(kRingImage, true);
    if (!ring) return nullptr;
    ring->setOpacity(kRingOpacity);
    ring->setVisible(false);
    ring->saveCurrentProperties();
    mark->addChild(ring, z);
    return ring;
}

// ---- step 6: stick and pin ----

void P003_01::startDecorating() {
    Node* stamps = m_stampPanel;
    if (!stamps && m_layerBox) stamps = m_layerBox->getChildByName("layer_boxLeft_01");
    KQLayer* pins = pinPanel();
    if (stamps) stamps->setVisible(false);
    if (pins) pins->setVisible(true);
    if (m_layerStick) {
        m_layerStick->setVisible(true);
        // The sticks can be seen during the move but not taken; the callback enables them together
        // with the box once the paper has arrived.
        m_layerStick->setEnabled(false, true);
    }
    Common::sound.play("P003:017");
    playPaperMoveAni("aniIn3", 0.1f, 0, [this] {
        if (m_layerBox) m_layerBox->setEnabled(true, true);
        if (m_layerStick) m_layerStick->setEnabled(true, true);
        // Saved a second time after the animation, so that a returned stick goes to where it lies
        // now and not to where it was at set-up.
        for (KQSprite* stick : m_sticks) stick->saveCurrentProperties();
    });
}

// Restarts the blinking hints for whatever is still to be put on. Each hint borrows the picture of
// a randomly picked item, so a different stick or pin may be suggested each time. A kind that has
// been placed gets no more hints.
void P003_01::playRandomStickOrPinTip(float delay) {
    stopStickOrPinTip();
    auto blink = [delay](KQSprite* hint, const std::vector<KQSprite*>& items) {
        // The empty check also keeps randomInt from being asked for an index into a list with no
        // entries.
        if (!hint || items.empty()) return;
        Interaction::stopTip(hint);
        hint->setOpacity(0);
        KQSprite* model = items[static_cast<size_t>(KQUtils::randomInt(static_cast<int>(items.size())))];
        hint->loadSpriteTexture(model->getSpriteFileName(), false, true);
        Interaction::tip(hint, RHAniTypeTipFadeBlink, delay, 0, true, 3, 1, nullptr, nullptr);
    };
    if (!m_bStickPlaced) blink(m_stickHint, m_sticks);
    if (!m_bPinPlaced) blink(m_pinHint, m_pins);
}

// A blink can be cut off halfway, so the hints are put back to opacity 0 by hand. The real places
// keep their opacity, because they may already show a chosen stick or pin.
void P003_01::stopStickOrPinTip() {
    for (KQSprite* hint : {m_stickHint, m_pinHint}) {
        if (!hint) continue;
        Interaction::stopTip(hint);
        hint->setOpacity(0);
    }
    if (m_stickPos) Interaction::stopTip(m_stickPos);
    if (m_pinPos) Interaction::stopTip(m_pinPos);
}

// The arrow helps with the first placement; dragging a replacement for a stick that is already on
// shows none.
void P003_01::playsStickArrowTip(float delay) {
    if (m_bStickPlaced || !m_stickArrow) return;
    m_stickArrow->setVisible(true);
    m_stickArrow->playTipAni(RHAniTypeArrowNudge, true, delay, 3, 1);
}

void P003_01::stopStickArrowTip() {
    if (m_stickArrow) m_stickArrow->stopTipAni();
}

void P003_01::playPinArrowTip(float delay) {
    if (m_bPinPlaced || !m_pinArrow) return;
    m_pinArrow->setVisible(true);
    m_pinArrow->playTipAni(RHAniTypeArrowNudge, true, delay, 3, 1);
}

void P003_01::stopPinArrowTip() {
    if (m_pinArrow) m_pinArrow->stopTipAni();
}

// Common to sticks, pins and wind items: the pick-up, the first move (a copy on the scene
// layout follows the hidden item, which the finger moves), later moves, the copy's end.

void P003_01::liftItem(Node* node, const char* sound) {
    Common::sound.play(sound);
    KQBase* item = base(node);
    item->setEnabled(false, true);
    node->setUserData(nullptr);
    node->stopAllActions();
    node->runAction(engine::ScaleTo::create(kLift, item->getSavedScaleX() * 1.1f, item->getSavedScaleY() * 1.1f));
}

// Returns true for the first move of a drag and false for later ones, told apart by whether the
// item already holds its copy. The item itself turns invisible but keeps following the finger,
// which makes its position the true drag position, while the copy on the scene layout is what the
// player sees.
bool P003_01::moveItem(Node* node, KQTouchEvent* event, bool turnUpright, int cloneZ) {
    const Vec2 to = touchInParent(node, event);
    if (node->getUserObject()) {
        // The glide begun by the first move may still be running and would pull the item away from
        // the finger. Stopping it by tag leaves the scaling and turning to finish.
        node->stopActionByTag(kTagToFinger);
        node->setPosition(to);
        return false;
    }
    // This is what makes the touch-ended handlers take the drag path; a touch with no move keeps
    // its click state.
    event->setIsClick(false);
    Common::sound.play("Common:take");
    node->stopAllActions();
    node->runAction(engine::ScaleTo::create(kLift, 1));
    engine::Action* move = node->runAction(engine::MoveTo::create(kLift, to));
    move->setTag(kTagToFinger);
    if (turnUpright) node->runAction(engine::RotateTo::create(kLift, 0));
    if (KQBase* copy = base(node)->cloneToNode(getSceneJson(), cloneZ, false, true)) {
        copy->followNode(node, Vec2::ZERO, true, true);
        node->setUserObject(copy->nodeInstance());
    }
    node->setVisible(false);
    return true;
}

// Lets the copy go from the item before fading it, so it stays where it was dropped while the item
// goes home. Without a copy, as after a tap, nothing happens. The item's own reference is left
// alone and has to be cleared by the caller's return path.
void P003_01::fadeCopy(Node* node) {
    Node* copy = dynamic_cast<Node*>(node->getUserObject());
    if (!copy) return;
    base(copy)->followNode(nullptr, Vec2::ZERO, false, false);
    copy->stopAllActions();
    // The faded copy leaves the layout; every drag would otherwise leave one behind.
    copy->runAction(engine::Sequence::create(engine::FadeOut::create(kLift), engine::RemoveSelf::create(true), nullptr));
}

bool P003_01::onStickTouchAble(Node* node, KQTouchEvent*) {
    liftItem(node, "P003:018");
    stopStickOrPinTip();
    return true;
}

bool P003_01::onStickWillMoveTo(Node* node, KQTouchEvent* event) { return moveDecoration(node, event, true); }

void P003_01::onStickTouchEnded(Node* node, KQTouchEvent* event) { dropDecoration(node, event, true); }

// The first move shows the arrow and does no zone test. Later moves note in the item's user data
// whether the touch is over the zone: the item itself means inside, null means outside.
// dropDecoration reads that note, so the last move decides where the item lands, not the release.
bool P003_01::moveDecoration(Node* node, KQTouchEvent* event, bool stick) {
    if (moveItem(node, event, stick, kStickCloneZ)) {
        if (stick)
            playsStickArrowTip(0);
        else
            playPinArrowTip(0);
        return false;
    }
    Node* zone = stick ? m_stickZone : m_pinZone;
    const bool inZone = event->touch && GameUtils::isTouchInsideNode(event->touch, zone, engine::Size(1, 1));
    node->setUserData(inZone ? node : nullptr);
    return false;
}

// Ends a touch in one of three ways: a tap puts the item on at once, a drag that ended over the
// zone lets the copy glide to the place first, and any other drag fades the copy and returns the
// item.
void P003_01::dropDecoration(Node* node, KQTouchEvent* event, bool stick) {
    auto* item = dynamic_cast<KQSprite*>(node);
    KQSprite* place = stick ? m_stickPos : m_pinPos;
    node->stopAllActions();
    if (stick)
        stopStickArrowTip();
    else
        stopPinArrowTip();
    if (!item || !place || !m_aniWindmill) return;
    // Captures by value because settleCopy may run it after this method has returned.
    auto show = [this, item, stick](bool back) {
        if (stick)
            showStickToPaper(item, back);
        else
            showPinToPaper(item, back);
    };
    // The stick goes behind the windmill, the pin in front of it.
    const int z = m_aniWindmill->getLocalZOrder() + (stick ? -1 : 1);
    if (event->isClick()) {
        node->setUserData(node);
        // A tapped item was never hidden by moveItem, so it has to fade out of the box here.
        item->runActionFadeOut(kLift, 0, false, 0, false);
        place->setLocalZOrder(z);
        show(false);
    } else if (node->getUserData() == node) {
        // Must come before settleCopy, which gives the copy the order it reads from the place.
        place->setLocalZOrder(z);
        settleCopy(item, place, stick ? kLift : 0.2f, [show] { show(false); });
    } else {
        fadeCopy(node);
        show(true);
    }
}

// Moves the drag copy onto the place and then calls placed; without a copy placed runs at once, so
// the item is put on either way.
void P003_01::settleCopy(KQSprite* item, KQSprite* place, float duration, const std::function<void()>& placed) {
    Node* copy = dynamic_cast<Node*>(item->getUserObject());
    if (!copy) {
        placed();
        return;
    }
    base(copy)->followNode(nullptr, Vec2::ZERO, false, false);
    copy->stopAllActions();
    copy->setLocalZOrder(place->getLocalZOrder());
    copy->setScale(1);
    Node* parent = copy->getParent();
    // Copy and place may have different parents, so the place's position goes through world space
    // into the space of the copy's parent.
    const Vec2 target = parent ? parent->convertToNodeSpace(place->getParent()->convertToWorldSpace(place->getPosition()))
                               : place->getPosition();
    // Once the place shows the item the copy has served; the item's reference keeps it
    // until the item is put back.
    copy->runAction(engine::Sequence::create(engine::MoveTo::create(duration, target), engine::CallFunc::create(placed),
                                             engine::Hide::create(), engine::RemoveSelf::create(true), nullptr));
}

// The place sprite takes on the item's picture instead of the item moving there. Stopping its
// actions ends the fade of an earlier choice, and making it visible is what showNext looks for.
void P003_01::putOnPlace(KQSprite* place, KQSprite* item, const char* particle, const Vec2& offset, const char* sound) {
    place->stopAllActions();
    place->setOpacity(0);
    place->setVisible(true);
    place->loadSpriteTexture(item->getSpriteFileName(), false, true);
    GameUtils::playParticle(place, particle, offset, kPlaceParticleZ, true);
    place->runActionFadeIn(0.5f, 0, false, 0, false);
    Common::sound.play(sound);
}

// Either returns the stick or makes it the choice. The chosen stick stays out of the box, and the
// others are sent back, which also brings home the one it replaces. The back flag and the frozen
// state lead to the same return, but a frozen stick stays disabled.
void P003_01::showStickToPaper(KQSprite* stick, bool back) {
    if (!stick || !m_stickPos) return;
    // Once the capture has stored the choice, a stick still in a finger goes back.
    const bool frozen = m_iStep > 6;
    if (back || frozen) {
        stick->setOpacity(0);
        backInBox(stick, !frozen);
        stick->runActionFadeIn(kLift, 0, false, 0, false);
    } else {
        putOnPlace(m_stickPos, stick, "particles/step02.plist", Vec2(0, -200), "P003:020");
        m_bStickPlaced = true;
        m_iChosenStick = stick->getTag();
        showNext();
        for (KQSprite* other : m_sticks) {
            if (other == stick) continue;
            other->stopAllActions();
            backInBox(other, true);
            // A stick put on by a tap had faded to opacity 0, so a replaced one has to be brought
            // up to full opacity again.
            other->runActionFadeTo(kLift, 255, 0, false, 0, false);
        }
    }
    if (!frozen) playRandomStickOrPinTip(3);
}

bool P003_01::onPinTouchAble(Node* node, KQTouchEvent*) {
    liftItem(node, "P003:019");
    stopStickOrPinTip();
    return true;
}

bool P003_01::onPinWillMoveTo(Node* node, KQTouchEvent* event) { return moveDecoration(node, event, false); }

void P003_01::onPinTouchEnded(Node* node, KQTouchEvent* event) { dropDecoration(node, event, false); }

// Works like showStickToPaper, with a bounce in place of the fade and with the pins that still lie
// in the box left untouched.
void P003_01::showPinToPaper(KQSprite* pin, bool back) {
    if (!pin || !m_pinPos) return;
    const bool frozen = m_iStep > 6;
    auto bounceHome = [frozen](KQSprite* p) {
        p->setEnabled(!frozen, true);
        Interaction::show(p, RHAniTypeShowBounce, 0, 1, 0.1f, nullptr, nullptr);
        p->setUserObject(nullptr);
        p->setPosition(p->getSavedPosition());
    };
    if (back || frozen) {
        bounceHome(pin);
    } else {
        putOnPlace(m_pinPos, pin, "particles/star02.plist", Vec2::ZERO, "P003:021");
        m_bPinPlaced = true;
        m_iChosenPin = pin->getTag();
        showNext();
        for (KQSprite* other : m_pins) {
            // A visible pin of opacity 2 or more counts as lying in its box. One that was dragged
            // is hidden and one that was tapped has faded to 0, so these are the ones that bounce
            // home.
            if (other == pin || (other->isVisible() && other->getOpacity() >= 2)) continue;
            other->stopAllActions();
            bounceHome(other);
        }
    }
    if (!frozen) playRandomStickOrPinTip(3);
}

// Needs both places visible, so it has to be called after putOnPlace. The order in which stick and
// pin are put on does not matter.
void P003_01::showNext() {
    if (m_pinPos && m_stickPos && m_pinPos->isVisible() && m_stickPos->isVisible()) showNextButton();
}

// ---- step 6 ends: the picture ----

void P003_01::captureGameScreen() {
    // From here the stored choice holds: no stick or pin can be taken any more.
    if (m_layerStick) m_layerStick->setEnabled(false, true);
    if (KQLayer* pins = pinPanel()) pins->setEnabled(false, true);
    stopStickArrowTip();
    stopPinArrowTip();

    engine::UserDefault* store = engine::UserDefault::getInstance();
    // Both values are the tags from set-up, counted from 0: stick_03 is stored as 2, and for the
    // pin it is the group. They are stored even if there is no windmill to capture.
    store->setIntegerForKey(kStickKey, m_iChosenStick);
    store->setIntegerForKey(kPinKey, m_iChosenPin);
    if (!m_aniWindmill) return;
    const engine::Size size = m_aniWindmill->getContentSize();
    KQUtils::captureScreen(m_aniWindmill, engine::Rect(0, 0, size.width, size.height), false);
    m_strPicturePath = KQUtils::getTemporaryFolderPath() + kPictureName;
    // Saves the capture taken just above, so no other capture may come in between. A failed write
    // is logged and the scene goes on, with m_strPicturePath still set.
    if (!KQUtils::saveLastScreenShot(m_strPicturePath, false, true))
        engine::logf(engine::LogLevel::Warn, kTag, "%s: %s not written", __func__, m_strPicturePath.c_str());
}

// ---- step 7: wind ----

void P003_01::startWind() {
    if (m_windBox) m_windBox->setEnabled(false, true);
    Common::sound.play("P003:028");
    // The box opens and the rings start once the move has ended, so no wind can be dropped while
    // the windmill is still on its way.
    playPaperMoveAni("aniIn4", 0, 0.5f, [this] {
        if (m_windBox) m_windBox->setEnabled(true, true);
        startplayCircleAni(0);
    });
}

void P003_01::startplayCircleAni(float delay) {
    for (MarkDrop& drop : m_markDrops) _startplayCircleAni(&drop, delay);
}

void P003_01::_startplayCircleAni(MarkDrop* drop, float delay) {
    Node* mark = drop && m_aniWindmill ? m_aniWindmill->getChildByName(drop->name) : nullptr;
    if (!mark) return;
    KQSprite* first = drop->ring1;
    KQSprite* second = drop->ring2;
    auto pulse = [this](KQSprite* ring) { return engine::CallFunc::create([this, ring] { runCircleScaleAction(ring); }); };
    engine::Action* rings = mark->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(delay), pulse(first), engine::DelayTime::create(0.9f), pulse(second),
        engine::DelayTime::create(0.9f), pulse(first), engine::DelayTime::create(3), nullptr)));
    rings->setTag(kTagCircle);
}

// One pulse: the ring shrinks to a hundredth of its saved scale while it fades in and out again.
// With the saved opacity of 200 it rises to 140 in 0.3 seconds and falls to 20 in 0.9. The scale
// is restored first because the previous pulse left the ring tiny.
void P003_01::runCircleScaleAction(KQSprite* ring) {
    if (!ring) return;
    ring->stopAllActions();
    ring->setOpacity(0);
    ring->setVisible(true);
    ring->restoreSavedScale(0);
    const float sx = ring->getSavedScaleX(), sy = ring->getSavedScaleY();
    const int opacity = ring->getSavedOpacity();
    ring->runAction(engine::Spawn::create(
        engine::Sequence::create(engine::DelayTime::create(0.1f), engine::ScaleTo::create(1.2f, sx * 0.01f, sy * 0.01f),
                                 nullptr),
        engine::Sequence::create(engine::DelayTime::create(0.1f),
                                 engine::FadeTo::create(0.3f, static_cast<uint8_t>(opacity * 0.7f)),
                                 engine::FadeTo::create(0.9f, static_cast<uint8_t>(opacity * 0.1f)), nullptr),
        nullptr));
}

void P003_01::stopplayCircleAni(const std::string& name) {
    for (MarkDrop& drop : m_markDrops) {
        if (drop.name != name) continue;
        // The rhythm on the mark goes first, as it would otherwise start the rings again. A pulse
        // ends at a faint opacity and not at 0, so the rings are hidden as well.
        if (Node* mark = m_aniWindmill ? m_aniWindmill->getChildByName(name) : nullptr) mark->stopActionByTag(kTagCircle);
        for (KQSprite* ring : {drop.ring1, drop.ring2}) {
            if (!ring) continue;
            ring->stopAllActions();
            ring->setVisible(false);
        }
    }
}

// Gives the first mark whose circle holds the point, so where circles overlap the lower index
// wins. The -1 for a miss is not an error: showParticlesInNode takes it as a request for a random
// mark.
int P003_01::getTouchParicleNodeIndex(const Vec2& point) {
    for (size_t i = 0; i < m_windMarks.size(); ++i)
        if (GameUtils::isPointInsideCircle(point, m_windMarks[i], kMarkRadius)) return static_cast<int>(i);
    return -1;
}

// Prefers marks without wind: if 0 and 2 of four are blowing, the pick is between 1 and 3. When
// each one blows, any may be picked and gets its wind replaced. Without marks the result is -1,
// which the caller rejects.
int P003_01::randomParticleIndex() {
    if (m_windMarks.empty()) return -1;
    std::vector<int> calm;
    for (size_t i = 0; i < m_windMarks.size(); ++i)
        if (!windOf(m_windMarks[i])) calm.push_back(static_cast<int>(i));
    if (calm.empty())
        for (size_t i = 0; i < m_windMarks.size(); ++i) calm.push_back(static_cast<int>(i));
    return calm[static_cast<size_t>(KQUtils::randomInt(static_cast<int>(calm.size())))];
}

// Starts the item's wind at the given mark, replacing what blows there. An index of -1, from a tap
// or from a drop beside the marks, picks a mark at random, so a missed drop still makes wind.
void P003_01::showParticlesInNode(Node* item, int index) {
    if (index == -1) index = randomParticleIndex();
    if (!item || index < 0 || index >= static_cast<int>(m_windMarks.size())) return;
    if (!Common::sound.isPlaying(kWindSound)) {
        Common::sound.stop(kWindSound);
        Common::sound.play(kWindSound);
    }
    Node* mark = m_windMarks[static_cast<size_t>(index)];
    if (engine::ParticleSystemQuad* old = windOf(mark)) old->removeFromParentAndCleanup(true);
    mark->setLocalZOrder(kMarkZ);
    char file[40];
    // The item's tag picks the effect: tag 2 loads wind03.plist.
    std::snprintf(file, sizeof file, "particles/wind%02d.plist", item->getTag() + 1);
    // The mark holds its system with a reference, so one that ends never leaves it dangling.
    mark->setUserObject(GameUtils::playParticle(mark, file, Vec2::ZERO, kPlaceParticleZ, true));
    mark->setTag(item->getTag());
    // The button needs wind at each mark at the same moment. A system that has ended in the
    // meantime no longer counts, since windOf reports it as none.
    bool allBlow = true;
    for (Node* m : m_windMarks) allBlow = allBlow && windOf(m);
    if (allBlow) showNextButton();
    stopplayCircleAni(mark->getName());
}

bool P003_01::onParticleTouchAble(Node* node, KQTouchEvent*) {
    liftItem(node, "Common:grab_item");
    return true;
}

bool P003_01::onParticleWillMoveTo(Node* node, KQTouchEvent* event) {
    moveItem(node, event, false, kWindCloneZ);
    return false;
}

// Wind items are not used up: after a tap or a drag they go home enabled and can be taken again.
void P003_01::onParticleTouchEnded(Node* node, KQTouchEvent* event) {
    auto* item = dynamic_cast<KQSprite*>(node);
    node->stopAllActions();
    if (!item) return;
    auto home = [item] {
        item->setEnabled(true, true);
        item->setPosition(item->getSavedPosition());
        Interaction::show(item, RHAniTypeShowBounce, 0, 1, 0.3f, nullptr, nullptr);
    };
    if (event->isClick()) {
        home();
        showParticlesInNode(item, -1);
        return;
    }
    fadeCopy(node);
    // The hidden item still stands where the finger left it, so its world position has to be read
    // before home moves it. The reference is cleared after fadeCopy, which needs it to find the
    // copy.
    showParticlesInNode(item, getTouchParicleNodeIndex(item->getPositionWorld()));
    item->setUserObject(nullptr);
    home();
}

// ---- step 7 ends: the hand-over ----

void P003_01::handOverWindmill() {
    KQLayerJson* json = getSceneJson();
    Node* next = json ? json->getSubNode("nextScenceLayer") : nullptr;
    if (!next) {
        engine::logf(engine::LogLevel::Error, kTag, "%s: %s lacks nextScenceLayer; the flight flies its own windmill",
                     __func__, kLayoutFile);
    } else if (m_aniWindmill) {
        GameUtils::layerChange(m_aniWindmill, next, 0);
        // Read after the move, so that pin and stick are set just above and just below the
        // windmill by the order it has in its new parent.
        const int z = m_aniWindmill->getLocalZOrder();
        if (m_pinPos) {
            GameUtils::layerChange(m_pinPos, next, 0);
            m_pinPos->setLocalZOrder(z + 1);
        }
        if (m_stickPos) {
            GameUtils::layerChange(m_stickPos, next, 0);
            m_stickPos->setLocalZOrder(z - 1);
        }
    }
    // Each colouring layer holds the work area it lies in; painting is over, and the
    // windmill must be free to go once the flight lets it go.
    for (DrawLayer* layer : m_drawLayers)
        if (layer) layer->setJson(nullptr);
    Common::sound.stop(kWindSound);
    // Registered after the windmill, pin and stick have been moved in, and ahead of the delayed
    // scene change.
    if (next) GameManager::getInstance()->setReplaceNode(next, kTagHandedNode);
    runActionDelay(kHandOverDelay, [] { Loading::gotoScene(kFlightScene, nullptr); });
}
