// The hat box dialog: the box in close-up, three taps to break it, the new hat that jumps
// onto the father and, once the dialog has closed, onto the father in the maze.
//
// Every step that works on the dialog's nodes runs on the dialog's content, so a close
// stops it; the members that point into the content are cleared when the dialog closes.
#include <string>

#include "app/common/common.h"
#include "app/host/kq_host_text.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "play/dialog/rh_modal_dialog_ex.h"
#include "play/utils/game_utils.h"
#include "scenes/p004_01/p004_01.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/utils/kq_utils.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::Node;
using engine::Sequence;
using engine::Vec2;

namespace {

constexpr int kShowKind = 4;
constexpr int kCloseKind = 1;
constexpr float kFingerFirstDelay = 4;
constexpr float kFingerAgainDelay = 3;
constexpr float kFingerShown = 3;
constexpr float kFingerFade = 0.2f;
constexpr float kHitLead = 0.2f;
constexpr float kHatRise = 0.2f;
constexpr float kHatWait = 1.0f;
constexpr float kHatJump = 0.8f;
// Counted from the start of the jump, so it has to outlast the 0.8 s of kHatJump and the fade
// after it. From opening to close it takes 0.2 + 1.0 + 2.7 = 3.9 s.
constexpr float kHatStay = 2.7f;
constexpr float kMazeHatDelay = 0.5f;

// Gives null when the box, its layer or the half is absent or of another type; n is 1 or 2.
KQSkeletonAnimation* boxHalf(KQLayerJson* box, int n) {
    Node* layer = box ? box->getSubNode("layer_box") : nullptr;
    return layer ? dynamic_cast<KQSkeletonAnimation*>(layer->getChildByName(KQHostText::format("ani_box%02d", n))) : nullptr;
}

}  // namespace

int P004_01::drawNewHat(int current) {
    if (current < 0 || current > 2) return KQUtils::randomInt(3);
    // One draw among the two others.
    const int other = KQUtils::randomInt(2);
    // With hat 1 on, a draw of 0 gives 0 and a draw of 1 gives 2: stepping over the current hat
    // needs no second draw.
    return other < current ? other : other + 1;
}

void P004_01::showBoxDialog() {
    // forgetBoxDialog() leaves this flag set, so closing the dialog doesn't make the box ready to
    // open again.
    if (_boxDialogBuilt) return;
    // Halts updateMoveDady() while the dialog is up; onBoxClose() lets it run again.
    _isMoving = false;
    _boxLayer = KQLayerJson::create(kBoxLayoutFile);
    if (!_boxLayer) return;
    _boxDialogBuilt = true;
    _boxLayer->setIgnoreAnchorPointForPosition(false);
    _boxLayer->setAnchorPoint(Vec2(0.5f, 0.5f));
    _boxLayer->setPosition(Vec2(getWinSize().width / 2, getWinSize().height / 2));

    _boxDialog = RHModalDialogEx::create(_boxLayer, true);
    if (!_boxDialog) {
        _boxLayer = nullptr;
        _isMoving = true;
        return;
    }
    addChild(_boxDialog, kDialogZ);
    _boxDialog->setKeyEscapeClose(false);
    _boxDialog->setOnDialogClose([this](RHModalDialog*) { forgetBoxDialog(); });
    _boxDialog->show(kShowKind);

    Node* box = _boxLayer->getSubNode("layer_box");
    _hatLayer = box ? dynamic_cast<KQLayer*>(box->getChildByName("layer_hat")) : nullptr;
    if (_hatLayer) {
        _hatLayer->setVisible(false);
        _hatLight = _hatLayer->getChildByName("layer_light");
        if (_hatLight) _hatLight->setScale(0.1f);
    }
    _boxLayer->noClickMoveEffect();
    _boxLayer->setOnTouchAble([this](Node* node, KQTouchEvent* event) { return onPopScenceTouchAble(node, event); });
    _boxLayer->setOnWillMoveTo([this](Node* node, KQTouchEvent* event) { return onPopScenceWillMoveTo(node, event); });
    _boxLayer->setOnTouchEnded([this](Node* node, KQTouchEvent* event) { onPopScenceTouchEnded(node, event); });

    _boxDady = box ? dynamic_cast<KQSkeletonAnimation*>(box->getChildByName("ani_dady")) : nullptr;
    if (_boxDady) {
        _boxDady->setSkin(KQHostText::format("mz%d", _hatIndex + 1));
        _boxDady->playAnimation("aniIdle2", true, 0);
    }
    _finger = _boxLayer->getSubSkeleton("ani_finger");
    if (_finger) {
        _finger->setVisible(true);
        // Visible but fully transparent, because the hint shows and hides the finger through its
        // opacity alone.
        _finger->setOpacity(0);
        _finger->playAnimation("aniClick", true, 0);
    }
    playHintFingerTipAni(kFingerFirstDelay);
}

// The other steps test these pointers for null before using them. _hatIndex is kept, as
// onMazeHat() still needs it after the close.
void P004_01::forgetBoxDialog() {
    _boxLayer = nullptr;
    _boxDialog = nullptr;
    _hatLayer = nullptr;
    _hatLight = nullptr;
    _boxDady = nullptr;
    _finger = nullptr;
}

// ---- the hint finger ----

void P004_01::playHintFingerTipAni(float delay) {
    if (!_finger) return;
    // Ends a loop already running, or two would fade the same finger against each other. The delay
    // belongs to the loop: with 4 s, a round lasts 4 + 0.2 + 3 + 0.2 = 7.4 s and repeats until it
    // is stopped.
    stopHintFingerTipAni();
    _finger->runAction(engine::RepeatForever::create(Sequence::create(
        DelayTime::create(delay), engine::FadeIn::create(kFingerFade), DelayTime::create(kFingerShown),
        engine::FadeOut::create(kFingerFade), nullptr)));
}

void P004_01::stopHintFingerTipAni() {
    if (!_finger) return;
    _finger->stopAllActions();
    _finger->setOpacity(0);
}

// ---- taps ----

bool P004_01::onPopScenceTouchAble(Node*, KQTouchEvent*) {
    // Touches during a swing are swallowed and not counted, so _boxTapCount still holds this tap's
    // number when onBoxHit() reads it later.
    if (!_isBoxTappable || !_boxLayer) return true;
    _isBoxTappable = false;
    stopHintFingerTipAni();
    ++_boxTapCount;
    float a = 0;
    if (_boxDady) {
        _boxDady->playAnimation("aniAction", false, 0);
        a = GameUtils::getAnimationDuration(_boxDady, "aniAction");
    }
    if (_boxTapCount < 3) {
        // With a swing of a = 1 s, the blow falls after 0.7 s and the next tap is accepted after
        // 1.2 s.
        _boxLayer->runAction(Sequence::create(
            DelayTime::create(a * 0.5f + kHitLead), CallFunc::create([this] { onBoxHit(false); }),
            DelayTime::create(a * 0.5f), CallFunc::create([this] {
                _isBoxTappable = true;
                if (_boxDady) _boxDady->playAnimation("aniIdle2", true, 0);
                playHintFingerTipAni(kFingerAgainDelay);
            }),
            nullptr));
        return true;
    }
    stopHintFingerTipAni();
    // This chain doesn't set _isBoxTappable again, so further taps change nothing. With a = 1 s
    // and a breaking animation of 2 s, the blow falls at 0.7 s, idling starts at 1.2 s and the box
    // opens at 3.2 s.
    _boxLayer->runAction(Sequence::create(
        DelayTime::create(a * 0.5f + kHitLead), CallFunc::create([this] { onBoxHit(true); }),
        DelayTime::create(a * 0.5f), CallFunc::create([this] {
            if (_boxDady) _boxDady->playAnimation("aniIdle2", true, 0);
        }),
        DelayTime::create(GameUtils::getAnimationDuration(boxHalf(_boxLayer, 1), "aniAction03")),
        CallFunc::create([this] { onBoxOpening(); }), nullptr));
    return true;
}

// A tap counts on touch down, so moving and lifting have nothing to do.
bool P004_01::onPopScenceWillMoveTo(Node*, KQTouchEvent*) { return false; }

void P004_01::onPopScenceTouchEnded(Node*, KQTouchEvent*) {}

void P004_01::onBoxHit(bool breaking) {
    if (!_boxLayer) return;
    if (Node* at = _boxLayer->getSubNode("particles_pos"))
        GameUtils::playParticle(at, "particles/hammer.plist", Vec2::ZERO, kParticleZ, true);
    _boxLayer->playAnimation("aniAction", false, false, nullptr, nullptr);
    // Tap 1 plays aniAction01, tap 2 aniAction02 and the breaking tap aniAction03; both halves get
    // the same name so that they move together.
    const std::string name = breaking ? "aniAction03" : KQHostText::format("aniAction%02d", _boxTapCount);
    for (int n = 1; n <= 2; ++n)
        if (KQSkeletonAnimation* half = boxHalf(_boxLayer, n)) half->playAnimation(name, false, 0);
    if (breaking) {
        Common::sound.play("P004:005");
        Common::sound.play("P004:006", 0, 0.6f, false, nullptr, 1.0f);
    } else {
        Common::sound.play("P004:004");
    }
}

// ---- the opening ----

void P004_01::onBoxOpening() {
    // Stored before the hat layer is tested, so the box counts as opened even without one.
    GameSaveData::getInstance()->setIsP004OpenBox(true);
    if (!_hatLayer) return;
    _hatLayer->setVisible(true);
    if (_hatLight) {
        _hatLight->runAction(engine::ScaleTo::create(0.5f, 1.0f));
        // 5 degrees every 0.1 s makes a full turn in 7.2 s.
        _hatLight->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.1f, 5)));
    }
    for (int n = 1; n <= 3; ++n)
        if (Node* hat = _hatLayer->getChildByName(KQHostText::format("dady_hat_%02d_01", n))) hat->setVisible(false);
    const int hat = drawNewHat(_hatIndex);
    // The save gets the new hat now, while _hatIndex keeps the old one until onHatLanding(), so
    // the father wears his old skin until the hat reaches him.
    GameSaveData::getInstance()->setP004HatIndex(hat);
    if (Node* shown = _hatLayer->getChildByName(KQHostText::format("dady_hat_%02d_01", hat + 1))) shown->setVisible(true);
    Common::sound.play("P004:016");

    _hatLayer->runAction(Sequence::create(engine::MoveBy::create(kHatRise, Vec2(0, 150)), DelayTime::create(kHatWait),
                                          CallFunc::create([this] { onHatJump(); }), DelayTime::create(kHatStay),
                                          CallFunc::create([this] { onBoxClose(); }), nullptr));
}

void P004_01::onHatJump() {
    if (!_hatLayer || !_boxDady) return;
    _hatLayer->setLocalZOrder(_boxDady->getLocalZOrder() + 1);
    Node* pos = _boxDady->getChildByName("pos");
    const Vec2 world = pos ? _boxDady->convertToWorldSpace(pos->getPosition()) : _boxDady->convertToWorldSpace(Vec2::ZERO);
    // JumpTo works in the space of the hat layer's parent, but the spot is given in the father's,
    // so it passes through world coordinates.
    const Vec2 target = _hatLayer->getParent()->convertToNodeSpace(world);
    const int hat = GameSaveData::getInstance()->getP004HatIndex();
    if (Node* shown = _hatLayer->getChildByName(KQHostText::format("dady_hat_%02d_01", hat + 1))) shown->setLocalZOrder(9999);
    // Runs beside the sequence from onBoxOpening(), which is still waiting on the same node. The
    // jump height equals the climb: from y 100 to a target at y 300 it is 200.
    _hatLayer->runAction(Sequence::create(
        engine::JumpTo::create(kHatJump, target, target.y - _hatLayer->getPositionY(), 1),
        CallFunc::create([this] { onHatLanding(); }), engine::FadeOut::create(0.2f), nullptr));
}

void P004_01::onHatLanding() {
    if (!_boxDady || !_hatLayer) return;
    if (Node* pos = _boxDady->getChildByName("pos"))
        GameUtils::playParticle(pos, "particles/correct02.plist", Vec2::ZERO, kParticleZ, true);
    _hatLayer->runActionFadeOut(0.2f, 0, false, 0, false);
    _hatIndex = GameSaveData::getInstance()->getP004HatIndex();
    _boxDady->setSkin(KQHostText::format("mz%d", _hatIndex + 1));
}

void P004_01::onBoxClose() {
    if (_boxDialog) _boxDialog->close(kCloseKind);
    // Once the exit has begun the father must stay halted; without this test, closing the dialog
    // would release him.
    if (!_isExiting) _isMoving = true;
    // The father in the maze belongs to the scene: his new hat comes from there.
    runActionDelay(kMazeHatDelay, [this] { onMazeHat(); });
}

void P004_01::onMazeHat() {
    Node* head = _dady->getChildByName("touchLayer_hat");
    const Vec2 p = _dady->convertToWorldSpace(head ? head->getPosition() : Vec2::ZERO);
    KQLayerJson* layout = getSceneJson();
    // Subtracting the position gives a point in the layout only as long as the layout is merely
    // shifted in the world, not scaled or turned.
    GameUtils::playParticle(layout, "particles/smoke01.plist", p - layout->getPosition(), kParticleZ, true);
    GameUtils::playParticle(layout, "particles/star02.plist", p - layout->getPosition(), kParticleZ + 1, true);
    // Uses the index that onHatLanding() took over, so the father in the maze ends up with the
    // same hat as the one in the dialog.
    _dady->setSkin(KQHostText::format("mz%d", _hatIndex + 1));
}
