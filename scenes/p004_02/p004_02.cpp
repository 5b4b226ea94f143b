/*
 * Runs a drag-and-match game: initData checks the layout, shuffles the holes and hooks up the
 * touches, and a short intro then unlocks the keys. A touch lifts one key off the father, the move
 * handler carries it and raises the hole under it, and the release either fits the key or sends it
 * back. Touches on the layout are off from the lift until the key is fitted or home, so _dragKey
 * names the one key in play. Hole and key tags hold the same 0-based number, and a key's user data
 * marks it as fitted. The last fitted key leaves touches off and starts the ending.
 */
#include "scenes/p004_02/p004_02.h"

#include <cstdio>
#include <string>

#include "app/common/common.h"
#include "app/host/kq_utils_host.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/event/touch.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/qd_clipping_node.h"
#include "play/utils/rh_ani_types.h"
#include "play/utils/tip_arrow_sprite.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::Node;
using engine::Sequence;
using engine::Vec2;

namespace {

// The angle each key hangs at on the father; a returning key turns to minus it.
constexpr float kKeyRestAngles[P004_02::kKeyCount] = {339, 360, 20};
constexpr float kHoleScaleTime = 0.2f;
constexpr float kKeySlide = -40;
constexpr float kReturnTime = 0.3f;
constexpr float kFinishPause = 0.5f;

std::string numbered(const char* format, int n) {
    // snprintf cuts the result at 31 characters, which the short node, slot and bone names used
    // here stay well below; "hole%02d" with 1 gives "hole01".
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// Plays name once, then loops "aniIdle".
void playOnceThenIdle(KQSkeletonAnimation* skeleton, const char* name) {
    skeleton->playAnimation(name, false, 0);
    skeleton->addAnimation("aniIdle", true, 0, 0);
}

}  // namespace

// ---- registration ----

Node* P004_02::createSceneNode(void* data) {
    return createScene<P004_02>(data, false);
}

void P004_02::asyncLoadSceneResource() { KQLayerJsonPreload::getInstance()->asyncPreload(kLayoutFile, nullptr, {}); }

namespace {
// Constructed during static initialisation, it gives PLoader the scene number with the factory and
// the preloader; nothing else in this file refers to those two functions.
PLoader s_p004_02Loader(P004_02::kSceneNumber, P004_02::createSceneNode, P004_02::asyncLoadSceneResource);
}  // namespace

P004_02::~P004_02() = default;

// ---- set-up ----

bool P004_02::init() {
    if (!PBase::init()) return false;
    initSceneJson(kLayoutFile);
    // True even if the layout turned out incomplete: that result is kept in _ready, and
    // onEnterTransitionDidFinish acts on it.
    return true;
}

void P004_02::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    _ready = getSceneJson() && initData();
}

bool P004_02::initData() {
    KQLayerJson* layout = getSceneJson();
    // Logs the absent node and yields false, so each check can report and leave initData in one
    // statement.
    auto missing = [](const std::string& name) {
        KQUtils::logDebug("P004_02::initData", "no node " + name);
        return false;
    };
    KQLayer* soil = layout->getSubLayer("layer_soil");
    KQLayer* holeLayer = layout->getSubLayer("layer_hole");
    KQLayer* keyLayer = layout->getSubLayer("layer_key");
    _dady = soil ? dynamic_cast<KQSkeletonAnimation*>(soil->getChildByName("ani_dady")) : nullptr;
    if (!_dady) return missing("layer_soil/ani_dady");
    if (!holeLayer || !keyLayer) return missing(!holeLayer ? "layer_hole" : "layer_key");
    // Hidden until his skin is set near the end; a failed check further down leaves him hidden.
    _dady->setVisible(false);

    // Every entry puts the holes in a new order; each keeps its own number.
    std::vector<Vec2> places;
    for (int i = 0; i < kKeyCount; ++i) {
        auto* hole = dynamic_cast<KQSprite*>(holeLayer->getChildByName(numbered("hole%02d", i + 1)));
        if (!hole) return missing(numbered("hole%02d", i + 1));
        // Checked once here because initClippingNode and the drop code use the mask and ani_key
        // without testing for null.
        if (!dynamic_cast<KQSprite*>(hole->getChildByName(numbered("mask%02d", i + 1))) ||
            !hole->getChildByName("ani_key"))
            return missing(numbered("hole%02d", i + 1) + "/mask or ani_key");
        // The tag is what a drop compares with the key's own tag, so it stays tied to the hole's
        // number and not to its place on screen.
        hole->setTag(i);
        _holes.push_back(hole);
        places.push_back(hole->getPosition());
    }
    GameUtils::MakeRandomVector(places);
    // Only positions are dealt out again. If places A, B, C come back as C, A, B, hole01 stands at
    // C but is still _holes[0] with tag 0.
    for (int i = 0; i < kKeyCount; ++i) _holes[static_cast<size_t>(i)]->setPosition(places[static_cast<size_t>(i)]);

    KQBase* touches = KQBase::convertToKQBase(layout);
    touches->noClickMoveEffect();
    // The handlers are attached before the keys are checked. Should a key be missing,
    // _isKeyTouchEnabled never becomes true and onScenceTouchAble turns every touch down.
    touches->setOnTouchAble([this](Node* node, KQTouchEvent* event) { return onScenceTouchAble(node, event); });
    touches->setOnWillMoveTo([this](Node* node, KQTouchEvent* event) { return onScenceWillMoveTo(node, event); });
    touches->setOnTouchEnded([this](Node* node, KQTouchEvent* event) { onScenceTouchEnded(node, event); });

    for (int i = 0; i < kKeyCount; ++i) {
        auto* key = dynamic_cast<KQSkeletonAnimation*>(keyLayer->getChildByName(numbered("ani_key%02d", i + 1)));
        if (!key) return missing(numbered("ani_key%02d", i + 1));
        if (!key->getChildByName("touchlayer")) return missing(numbered("ani_key%02d", i + 1) + "/touchlayer");
        // The key leaves layer_key for the layout itself, and its very high z order keeps it drawn
        // above the layout's other children while it is dragged.
        GameUtils::layerChange(key, layout, 0);
        key->setLocalZOrder(999999);
        key->setTag(i);
        key->setVisible(false);
        key->setScale(kKeyScale);
        // Must come after setScale: the saved 1.2 is the base for the lift, which grows the key to
        // 1.1 * 1.2 = 1.32, and the scale it returns to.
        key->saveCurrentScale();
        _keys.push_back(key);
    }

    initClippingNode();

    // His hat from stage 1; skin 0 is bare-headed.
    _dady->setSkin(numbered("mz%d", GameSaveData::getInstance()->getP004HatIndex() + 1));
    _dady->addAnimation("aniIdle", true, 0, 0);
    _dady->setVisible(true);

    _arrowTip = TipArrowSprite::create("game/common/arrowSmall.png", _dady->getPosition() + Vec2(25, 60), 0, 1.0f);
    // The arrow is only a hint. Without it set-up still succeeds, and the two arrow methods do
    // nothing.
    if (_arrowTip) {
        _dady->getParent()->addChild(_arrowTip, _dady->getLocalZOrder() + 1);
        _arrowTip->setVisible(false);
        _arrowTip->updateRotation(-45);
    }
    return true;
}

void P004_02::initClippingNode() {
    for (KQSprite* hole : _holes) {
        auto* mask = dynamic_cast<KQSprite*>(hole->getChildByName(numbered("mask%02d", hole->getTag() + 1)));
        // The sprite serves as the stencil for the clip and is not meant to be drawn itself.
        mask->setVisible(false);
        QDClippingNode* clip = QDClippingNode::create(mask, false);
        // Stored by tag so that a drop can look it up by hole number. It may be null, in which
        // case the key later slides without being cut.
        _holeClips[static_cast<size_t>(hole->getTag())] = clip;
        if (clip) {
            clip->setPosition(mask->getPosition());
            hole->addChild(clip, mask->getLocalZOrder() + 1);
        }
        // ani_key stays invisible and only marks the point a fitting key flies to.
        hole->getChildByName("ani_key")->setVisible(false);
    }
}

// ---- the engine's steps ----

void P004_02::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    KQUtils::umengEvent1("p004_box", GameSaveData::getInstance()->getIsP004OpenBox() ? "box_get" : "box_none");
    Common::sound.play("Voice:boy_p004_02");
    // The event and the voice go out in any case; only the intro, and with it the unlocking of the
    // keys, depends on a complete layout.
    if (!_ready) return;
    // onIntroOver runs once aniHappy has played through, so no key can be picked up during the
    // greeting.
    runAction(Sequence::create(DelayTime::create(0), CallFunc::create([this] { playOnceThenIdle(_dady, "aniHappy"); }),
                               DelayTime::create(GameUtils::getAnimationDuration(_dady, "aniHappy")),
                               CallFunc::create([this] { onIntroOver(); }), nullptr));
}

void P004_02::onIntroOver() {
    playButtonArrowTip(kArrowDelay);
    _isKeyTouchEnabled = true;
}

// ---- the hint arrow ----

void P004_02::playButtonArrowTip(float delay) {
    if (!_arrowTip) return;
    // Any tip animation still running is stopped first, so repeated calls do not pile up.
    _arrowTip->stopTipAni();
    _arrowTip->setVisible(true);
    _arrowTip->playTipAni(RHAniTypeArrowNudge, true, delay, 3.0f, 1.0f);
}

void P004_02::stopButtonArrowTip() {
    if (_arrowTip) _arrowTip->stopTipAni();
}

// ---- picking a key off the father ----

int P004_02::getKeyIndex(engine::Touch* touch) {
    // Anything but the full set of three keys yields -1, which keeps the indexing below within
    // bounds.
    if (!_dady || !touch || _keys.size() != kKeyCount) return -1;
    for (int n = 1; n <= kKeyCount; ++n) {
        // A fitted key no longer hangs on him, so its box must not react. Where boxes overlap, the
        // lowest key number wins.
        if (_keys[static_cast<size_t>(n - 1)]->getUserData()) continue;
        if (GameUtils::isTouchInSkeletonBox(_dady, touch->getLocation(), numbered("ys%d_2", n))) return n - 1;
    }
    return -1;
}

void P004_02::showKeyOnDady(int index, bool shown) {
    // Each key is drawn by two slots, such as ys1 and ys1_1 for index 0, and both must change
    // together.
    const uint8_t alpha = shown ? 255 : 0;
    _dady->setSlotOpacity(numbered("ys%d", index + 1), alpha);
    _dady->setSlotOpacity(numbered("ys%d_1", index + 1), alpha);
}

Vec2 P004_02::keyPointForTouch(Node* key, engine::Touch* touch) const {
    // The offset is added before the conversion, in the touch's coordinates: a finger at (400,
    // 300) puts the key at (350, 330), which is then converted to its parent's space.
    return key->getParent()->convertToNodeSpace(touch->getLocation() + Vec2(kFingerOffsetX, kFingerOffsetY));
}

bool P004_02::onScenceTouchAble(Node*, KQTouchEvent* event) {
    _dragKey = nullptr;
    if (!_isKeyTouchEnabled) return false;
    const int index = getKeyIndex(event->touch);
    // A touch that hits no key is still accepted, but _dragKey stays null, so moving and releasing
    // affect no key.
    if (index < 0) return true;

    Common::sound.play("P004:007");
    stopButtonArrowTip();
    // One key travels at a time: no new touch until it is home or in its hole.
    getSceneJson()->setEnabled(false, false);

    KQSkeletonAnimation* key = _keys[static_cast<size_t>(index)];
    _dragKey = key;
    key->stopAllActions();
    key->setVisible(true);
    showKeyOnDady(index, false);
    // Starts at the bone of the picture that has just been hidden, so the key seems to come off
    // him.
    key->setPosition(key->getParent()->convertToNodeSpace(_dady->getBoneWorldPosition(numbered("ys%d", index + 1))));
    _touchStartPoint = event->touch->getLocation();

    engine::Action* lift = engine::MoveTo::create(kLiftTime, keyPointForTouch(key, event->touch));
    // Position has its own tag, apart from turn and growth, so that a moving finger can cancel the
    // flight while the key goes on turning and growing.
    lift->setTag(kTagKeyLift);
    key->runAction(lift);
    engine::Action* turn = engine::Spawn::create(engine::RotateTo::create(kLiftTime, kLiftAngle),
                                                 engine::ScaleTo::create(kLiftTime, kLiftScale * key->getSavedScale()),
                                                 nullptr);
    turn->setTag(kTagKeyTurn);
    key->runAction(turn);
    return true;
}

bool P004_02::onScenceWillMoveTo(Node*, KQTouchEvent* event) {
    if (!_dragKey) return false;
    // The lift heads for the point first touched; left running, it would pull the key away from
    // the finger for the rest of its 0.2 s.
    _dragKey->stopActionByTag(kTagKeyLift);
    _dragKey->setPosition(keyPointForTouch(_dragKey, event->touch));
    // The key's touchlayer is what gets tested, the same node as on release, so the raised hole is
    // the one a drop would choose.
    changeHoleScale(getTouchHoleIndex(_dragKey->getChildByName("touchlayer")));
    return false;
}

// ---- drop targets ----

int P004_02::getTouchHoleIndex(Node* node) {
    if (!node) return -1;
    // When the node meets several holes, the first in _holes wins, which is the lowest number and
    // not the nearest.
    for (KQSprite* hole : _holes)
        if (GameUtils::isNodeIntersectOtherNode(node, hole, engine::Size(1, 1), engine::Size(1, 1))) return hole->getTag();
    return -1;
}

void P004_02::lowerHole(KQSprite* hole) {
    // Ends a raise that may still be running, which would otherwise work against the return to the
    // saved scale.
    hole->stopAllActions();
    hole->restoreSavedScale(kHoleScaleTime);
    hole->setUserTag(-1);
}

void P004_02::changeHoleScale(int index) {
    for (KQSprite* hole : _holes) {
        // A user tag of 0 or more means raised. Moving from hole 0 to hole 2 lowers the first,
        // skips the second and raises the third in one pass.
        const bool raised = hole->getUserTag() >= 0;
        if (hole->getTag() == index) {
            // Called on every move, so without this check the growth would restart each time and
            // never settle.
            if (raised) continue;
            hole->stopAllActions();
            hole->runAction(engine::ScaleTo::create(kHoleScaleTime, kHoleRaisedScale));
            hole->setUserTag(1);
        } else if (raised) {
            lowerHole(hole);
        }
    }
}

bool P004_02::isCompeleteAllHole() {
    for (KQSkeletonAnimation* key : _keys)
        if (!key->getUserData()) return false;
    // An empty list counts as unfinished, so a scene without keys cannot win.
    return !_keys.empty();
}

// ---- dropping a key ----

void P004_02::onScenceTouchEnded(Node*, KQTouchEvent* event) {
    // Lowers a raised hole on any release, even one that carried no key.
    changeHoleScale(-1);
    KQSkeletonAnimation* key = _dragKey;
    if (!key) return;
    _touchEndPoint = event->touch->getLocation();
    // A drop inside the lift's 0.2 s ends the lift where it was headed, so it never pulls
    // against what follows.
    key->stopActionByTag(kTagKeyLift);
    if (key->getActionByTag(kTagKeyTurn)) {
        key->stopActionByTag(kTagKeyTurn);
        key->setRotation(kLiftAngle);
        key->setScale(kLiftScale * key->getSavedScale());
    }
    // Looked up after the turn and growth were brought to their end values, since both change the
    // area the key's touchlayer covers.
    const int hole = getTouchHoleIndex(key->getChildByName("touchlayer"));
    if (hole < 0) {
        keyBackSavePosition();
        return;
    }
    // On a wrong hole _dragKey is kept, because keyBackSavePosition reads it once the shake is
    // over.
    if (hole != key->getTag()) {
        Common::sound.play("P004:009");
        playOnceThenIdle(_dady, "aniBad");
        Common::sound.play("P004:015");
        Interaction::tipWithEndFunc(key, RHAniTypeTipShake, CallFunc::create([this] { keyBackSavePosition(); }));
        return;
    }

    Common::sound.play("P004:010");
    Common::sound.play("P004:008", 0, 0.2f, false, nullptr, 1.0f);
    playOnceThenIdle(_dady, "aniGood");
    // Marks the key as fitted: getKeyIndex skips it from now on and isCompeleteAllHole counts it.
    key->setUserData(key);
    KQSprite* target = _holes[0];
    for (KQSprite* h : _holes)
        if (h->getTag() == hole) target = h;
    target->restoreSavedScale(kHoleScaleTime);

    Node* stop = target->getChildByName("ani_key");
    const float turnTime = GameUtils::getAnimationDuration(key, "aniRotation");
    // The order matters: fly to the stop, pause, move into the clip, slide, turn, throw stars,
    // fade. Apart from the turn this takes 0.8 s, and touches stay off until onKeyFitted.
    key->runAction(Sequence::create(
        engine::MoveTo::create(0.2f, key->getParent()->convertToNodeSpace(GameUtils::worldPositionOf(stop))), DelayTime::create(0.2f),
        CallFunc::create([this, key, hole] {
            // The hole's mask cuts the key from here on, so the slide hides its tip.
            if (QDClippingNode* clip = _holeClips[static_cast<size_t>(hole)])
                GameUtils::layerChange(key, clip->getContentLayer(), 0);
        }),
        engine::MoveBy::create(0.2f, Vec2(kKeySlide, 0)),
        CallFunc::create([key] { key->playAnimation("aniRotation", false, 0); }), DelayTime::create(turnTime),
        CallFunc::create([this, key] {
            GameUtils::playParticleToNode(getSceneJson(), "particles/star.plist", GameUtils::worldPositionOf(key), true,
                                          kParticleZ);
        }),
        engine::FadeOut::create(0.2f), CallFunc::create([this, key, hole] { onKeyFitted(key, hole); }), nullptr));
}

void P004_02::onKeyFitted(KQSkeletonAnimation*, int) {
    // On the last key this returns with touches still disabled, so nothing can be dragged during
    // the ending.
    if (isCompeleteAllHole()) {
        gameOver();
        return;
    }
    _dragKey = nullptr;
    getSceneJson()->setEnabled(true, false);
    playButtonArrowTip(kArrowDelay);
}

void P004_02::keyBackSavePosition() {
    KQSkeletonAnimation* key = _dragKey;
    if (!key) return;
    // Clears what is left of the lift, turn or shake, so only the return actions set below drive
    // the key.
    key->stopAllActions();
    key->restoreSavedScale(0.2f);
    const int index = key->getTag();
    // Key 0 turns to -339 degrees, the same heading as 21, and key 1 to -360, the same as 0.
    key->runAction(engine::RotateTo::create(0.2f, -kKeyRestAngles[index]));
    // From (100, 100) to (118, 124) the distance is exactly 30, which already sounds; a mere tap
    // goes back silently.
    if (_touchStartPoint.distance(_touchEndPoint) >= kLongDrag) Common::sound.play("Common:008");
    const Vec2 home = key->getParent()->convertToNodeSpace(_dady->getBoneWorldPosition(numbered("guadian%d", index + 1)));
    Interaction::move(key, RHAniTypeMoveSlow, home, 0, kReturnTime, Vec2::ZERO, 1.0f, nullptr,
                      CallFunc::create([this, key] { onKeyHome(key); }));
}

void P004_02::onKeyHome(KQSkeletonAnimation* key) {
    // The loose key vanishes and its picture on him reappears in the same call, the reverse of the
    // swap made at the lift.
    key->setVisible(false);
    showKeyOnDady(key->getTag(), true);
    _dragKey = nullptr;
    getSceneJson()->setEnabled(true, false);
    playButtonArrowTip(kArrowDelay);
}

// ---- the ending ----

void P004_02::gameOver() {
    KQLayerJson* layout = getSceneJson();
    if (KQLayer* holes = layout->getSubLayer("layer_hole")) holes->runActionFadeOut(0.1f, 0, false, 0, false);
    // Over hole 3 wherever the shuffle put it.
    showScore(GameUtils::worldPositionOf(_holes[2]), nullptr, 1.0f);

    KQLayer* bg = layout->getSubLayer("layer_bg");
    auto* door = bg ? dynamic_cast<KQSkeletonAnimation*>(bg->getChildByName("ani_door")) : nullptr;
    if (door) door->playAnimation("aniOpen", false, 0);
    Common::sound.play("P004:011");
    for (const char* name : {"ani_mom", "ani_baby"})
        if (Node* figure = bg ? bg->getChildByName(name) : nullptr) figure->setVisible(false);

    // The second wait covers the aniHappy that onFamilyOut starts on the father, plus half a
    // second, before the finish.
    runAction(Sequence::create(DelayTime::create(GameUtils::getAnimationDuration(door, "aniOpen")),
                               CallFunc::create([this] { onFamilyOut(); }),
                               DelayTime::create(GameUtils::getAnimationDuration(_dady, "aniHappy") + kFinishPause),
                               CallFunc::create([this] { onFinish(); }), nullptr));
}

void P004_02::onFamilyOut() {
    KQLayer* bg = getSceneJson()->getSubLayer("layer_bg");
    std::vector<KQSkeletonAnimation*> family;
    for (const char* name : {"ani_mom", "ani_baby"})
        if (auto* figure = bg ? dynamic_cast<KQSkeletonAnimation*>(bg->getChildByName(name)) : nullptr)
            family.push_back(figure);
    // All figures are made visible before any of them is animated, and one absent from the layout
    // is simply not in the list.
    for (KQSkeletonAnimation* figure : family) figure->setVisible(true);
    Common::sound.play("Common:move");
    Common::sound.play("P004:018", 0, 0.5f, false, nullptr, 1.0f);
    for (KQSkeletonAnimation* figure : family) playOnceThenIdle(figure, "aniAction");
    playOnceThenIdle(_dady, "aniHappy");
    Common::sound.play("P004:012");
    Common::sound.play("P004:013");
}

void P004_02::onFinish() {
    // A result of 0 stores 75 and anything else 80. It is stored first, so the value is in place
    // when pGameFinish runs.
    GameSaveData::getInstance()->setGotExp(KQUtils::randomInt(2) ? 80 : 75);
    pGameFinish();
}
