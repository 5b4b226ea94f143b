// The guided first throw: the girl's fruit to the second monkey stops at "noviceline" under
// two spotlights drawn into a full-screen mask, a finger and a pulsing text ask the child to
// hold the monkey, and the fruit goes on once its mouth is open and the finger has been
// down for half a second. The eaten fruit starts the count-down.
#include "app/common/common.h"
#include "app/config/message_template.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/base/log.h"
#include "engine/nodes/label.h"
#include "engine/nodes/render_texture.h"
#include "engine/nodes/sprite.h"
#include "engine/render/renderer.h"
#include "scenes/p005/p005.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_ex.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kTag = "KQUtils";
constexpr const char* kMaskStepKey = "UpdateNoviceMaskLogic";
constexpr int kMaskWidth = 1363;
constexpr int kMaskHeight = 768;
constexpr float kSpotlightSeconds = 0.5f;
// Should not be shorter than kSpotlightSeconds: redrawing stops when it runs out, and the mask
// would freeze with the spotlights half grown.
constexpr float kMaskSeconds = 0.5f;
constexpr float kPulseSeconds = 0.5f;
constexpr float kFingerFade = 0.2f;

}  // namespace

void P005::initNovicePieces() {
    KQLayerJson* json = getSceneJson();
    m_holdOnText = json->getSubLabel("text_holdOn");
    if (m_holdOnText) {
        m_holdOnText->setVisible(true);
        // Visible but fully transparent: FingerTipAniIn brings the text in through opacity alone.
        m_holdOnText->setOpacity(0);
        m_holdOnText->setString(MessageTemplate::getText("commontips:holdon"));
    }
    m_blackMask = json->getSubLayer("blackbg_mask");
    m_fruitMask = json->getSubSprite("fruitMask");
    m_monkeyMask = json->getSubSprite("monkeyMask");
    // Kept hidden from the normal drawing of the scene; drawNoviceMask shows each one just long
    // enough to draw it into the texture.
    for (Node* node : {static_cast<Node*>(m_blackMask), static_cast<Node*>(m_fruitMask),
                       static_cast<Node*>(m_monkeyMask)})
        if (node) node->setVisible(false);
    m_maskTexture = engine::RenderTexture::create(kMaskWidth, kMaskHeight);
    if (!m_maskTexture) return;
    m_maskTexture->setAnchorPoint(Vec2(0.5f, 0.5f));
    m_maskTexture->setPosition(Vec2(getWinSize().width / 2, getWinSize().height / 2));
    m_maskTexture->setCascadeOpacityEnabled(true);
    m_maskTexture->setCascadeColorEnabled(true);
    if (engine::Sprite* sprite = m_maskTexture->getSprite()) sprite->setOpacityModifyRGB(true);
    // Nothing is drawn into it before the guided stop shows it.
    m_maskTexture->setVisible(false);
    json->addChild(m_maskTexture, m_fruitMask ? m_fruitMask->getLocalZOrder() : 0);
}

// ---- the stop ----

bool P005::CheckNoviceStop(KQSpriteEx* fruit, SMonkeyData* data) {
    // A mouth that is already open lets the fruit pass without a stop. A fruit marked "resume" is
    // not excluded, so it can be stopped again if the mouth closes while it is still inside the
    // line's area.
    if (m_bDoneNovice || data->mouthOpen || fruit->getUserString() == kPauseMark || !m_noviceLine) return false;
    if (!m_noviceLine->getContentRectInWorld().containsPoint(fruit->getPositionWorld())) return false;
    // The tagged action is the growing spotlight, so a growth still running is not started a
    // second time.
    if (m_monkeyMask && m_fruitMask && m_maskTexture && !m_monkeyMask->getActionByTag(kActionTag)) {
        fruit->setUserString(kPauseMark);
        m_maskTexture->setVisible(true);
        // Empties the texture at once, so a picture left from an earlier stop does not show before
        // the first redraw.
        m_maskTexture->beginWithClear(0, 0, 0, 0);
        m_maskTexture->end();
        engine::Renderer::getInstance()->render();
        // Both spotlights go back to their saved scale, since ScaleTo would show no growth from a
        // scale already at 1.
        m_fruitMask->restoreSavedScale(0);
        m_monkeyMask->restoreSavedScale(0);
        m_fMaskTime = kMaskSeconds;
        schedule([this](float dt) { UpdateNoviceMaskLogic(dt); }, kMaskStepKey);
        m_fruitMask->runAction(engine::EaseSineInOut::create(engine::ScaleTo::create(kSpotlightSeconds, 1.0f)));
        // Only the fruit's spotlight is moved; the monkey's stays where it was placed.
        m_fruitMask->setPositionFromNode(fruit);
        KQSkeletonAnimation* target = data->skeleton;
        auto* grow = engine::Sequence::create(
            engine::EaseSineInOut::create(engine::ScaleTo::create(kSpotlightSeconds, 1.0f)),
            engine::CallFunc::create([this, target] {
                // The guided monkey can be touched only from here on, when the spotlight is fully
                // grown, and the hint starts at the same moment.
                if (!target->isEnabled()) target->setEnabled(true, true);
                DoNoviceGuide(false);
            }),
            nullptr);
        grow->setTag(kActionTag);
        m_monkeyMask->runAction(grow);
    }
    if (Common::sound.isPlaying(kFlightSound)) Common::sound.pause(kFlightSound);
    // Holds the flight where it is; ResumeNoviceFruit lets both the fruit and its sound go on from
    // this point.
    fruit->pause();
    return true;
}

void P005::UpdateNoviceMaskLogic(float dt) {
    // Tested before the subtraction, so the step that crosses zero still draws. With steps of 0.2
    // s the time goes 0.5, 0.3, 0.1, -0.1: three drawings, and the fourth call unschedules.
    if (m_fMaskTime <= 0) {
        unschedule(kMaskStepKey);
        return;
    }
    m_fMaskTime -= dt;
    drawNoviceMask();
}

void P005::drawNoviceMask() {
    // The order matters: the black layer goes first and the spotlights are drawn over it.
    Node* layers[] = {m_blackMask, m_monkeyMask, m_fruitMask};
    engine::Renderer* renderer = engine::Renderer::getInstance();
    m_maskTexture->beginWithClear(0, 0, 0, 0);
    for (Node* node : layers) {
        if (!node || !node->getParent()) continue;
        node->setVisible(true);
        // Visiting with the parent's world transform puts each node in the texture where it would
        // stand on the screen.
        node->visit(renderer, node->getParent()->getNodeToWorldTransform(), Node::FLAGS_TRANSFORM_DIRTY);
        node->setVisible(false);
    }
    m_maskTexture->end();
    renderer->render();
}

// ---- the hint ----

void P005::DoNoviceGuide(bool stop) {
    if (!m_finger) return;
    if (stop) {
        m_finger->runActionFadeOut(kFingerFade, 0, false, 0, false);
        if (m_holdOnText) {
            // The endless pulse has to go first, or it would keep changing the opacity that the
            // fade-out is lowering.
            m_holdOnText->stopActionByTag(kActionTag);
            m_holdOnText->runAction(engine::FadeOut::create(kFingerFade));
        }
        engine::logf(engine::LogLevel::Debug, kTag, "stop finger tip");
        return;
    }
    // The finger's own actions carry no tag, so the hint always starts again.
    if (m_finger->getActionByTag(kActionTag)) return;
    engine::logf(engine::LogLevel::Debug, kTag, "start finger tip");
    FingerTipAniIn();
}

void P005::FingerTipAniIn() {
    KQSkeletonAnimation* finger = m_finger;
    engine::skel::TrackEntry* pose = finger->playAnimation("aniActionidle", false, 0);
    finger->setOpacity(0);
    // A zero step applies the first frame of the pose, which is then paused, so the finger fades
    // in standing still and starts to move only after the fade.
    finger->update(0);
    if (pose) finger->pauseAnimation(pose);
    if (m_holdOnText) {
        m_holdOnText->stopActionByTag(kActionTag);
        // One pulse takes 1 s: half a second in and half a second out.
        auto* pulse = engine::RepeatForever::create(engine::Sequence::create(
            engine::EaseQuadraticActionInOut::create(engine::FadeIn::create(kPulseSeconds)),
            engine::EaseQuadraticActionInOut::create(engine::FadeOut::create(kPulseSeconds)), nullptr));
        pulse->setTag(kActionTag);
        m_holdOnText->runAction(pulse);
    }
    finger->runAction(engine::Sequence::create(engine::FadeIn::create(kFingerFade), engine::CallFunc::create([finger] {
                                                   finger->playAnimation("aniAction", false, 0);
                                                   finger->addAnimation("aniActionidle", true, 0);
                                               }),
                                               nullptr));
}

// ---- the hold ----

void P005::onNoviceTouch(KQSkeletonAnimation* monkey) {
    // Drops the check of an earlier touch. With touches at 0 s and 0.4 s, the check due at 0.5 s
    // is removed and the new one runs at 0.9 s.
    monkey->stopActionByTag(kActionTag);
    DoNoviceGuide(true);
    m_bNoviceHeld = true;
    m_bNoviceHoldDone = false;
    // Lifting the finger does not cancel this check, so m_bNoviceHoldDone can become true with the
    // finger up; that is why m_bNoviceHeld is tested as well.
    engine::Action* check = monkey->runActionDelay(kHoldSeconds, [this, monkey] {
        SMonkeyData* data = monkeyData(monkey);
        m_bNoviceHoldDone = true;
        if (!data) return;
        // An open mouth implies that the finger is still down, because onMonkeyEnd clears the flag
        // on every lift.
        if (data->mouthOpen) {
            ResumeNoviceFruit(data);
            return;
        }
        // A finger still down waits for the slow mouth; a lifted one brings the hint back.
        if (!m_bNoviceHeld && m_maskTexture && m_maskTexture->isVisible()) DoNoviceGuide(false);
    });
    if (check) check->setTag(kActionTag);
}

// Handles only a lift after the hold time. After an earlier one the check from onNoviceTouch is
// still running and brings the hint back itself.
void P005::onNoviceRelease(SMonkeyData* data) {
    m_bNoviceHeld = false;
    // Lifted after the hold time but before the mouth opened: the fruit still hangs.
    if (m_bNoviceHoldDone && data->fruit && data->fruit->getUserString() == kPauseMark && m_maskTexture &&
        m_maskTexture->isVisible())
        DoNoviceGuide(false);
}

void P005::ResumeNoviceFruit(SMonkeyData* data) {
    KQSpriteEx* fruit = data->fruit;
    // The pointer is cleared once the fruit is caught or lands, and then there is nothing left to
    // release.
    if (!fruit) return;
    if (Common::sound.isPaused(kFlightSound)) Common::sound.resume(kFlightSound);
    if (m_maskTexture && m_maskTexture->isVisible()) m_maskTexture->setVisible(false);
    // Replacing the pause mark tells onNoviceRelease that the fruit no longer hangs, so a later
    // lift does not bring the hint back.
    fruit->setUserString(kResumeMark);
    fruit->resume();
}

void P005::EndNoviceGuide() {
    if (m_maskTexture) m_maskTexture->setVisible(false);
    // Set before the count-down, so touches from now on are handled as ordinary play.
    m_bDoneNovice = true;
    m_bNoviceHeld = m_bNoviceHoldDone = false;
    if (m_finger) {
        // The layout's registry holds its nodes too: the finger leaves both.
        KQLayerJson* json = getSceneJson();
        if (json && json->getSubSkeleton("ani_finger") == m_finger)
            json->removeSubNode("ani_finger", true);
        else
            m_finger->removeFromParentAndCleanup(true);
        // DoNoviceGuide tests this pointer, so clearing it keeps a late call from using the
        // removed finger.
        m_finger = nullptr;
    }
    // The first visit joins the ordinary course here: the end of the count-down enables the
    // monkeys and binds the next fruit.
    countDownAction(Vec2::ZERO);
}
