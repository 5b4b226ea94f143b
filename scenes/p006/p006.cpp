/*
 * Builds the scene from its layout and runs the flashlight from intro to finish. InitGame picks
 * the character and hooks up the listeners, and InitClipThings replaces the layout's light with a
 * sprite whose move and scale callbacks trigger the drawing. From then on animation ends drive the
 * flow: a finished smile calls ScaleTheLight(true), which grows the light, opens the touch layer
 * and starts the check for lit animals. Touches then move the light and turn the eyes together.
 * ScaleTheLight(false) undoes this, and the next smile either relights the scene or, with no
 * animal waiting, ends the game.
 */
#include "scenes/p006/p006.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/common/common.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/event/touch.h"
#include "engine/nodes/draw_node.h"
#include "engine/nodes/render_texture.h"
#include "play/utils/game_utils.h"
#include "play/utils/voice_wait.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite_ex.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_log.h"

using namespace engine;

namespace {

// A file-scope object, so its constructor runs at start-up and passes on the scene's number,
// factory and preloader without an explicit call.
PLoader s_loader(P006::kNumber, P006::createSceneNode, P006::asyncLoadSceneResource);

constexpr const char* kShiningCheck = "UpdateCheckAniShining";
const Color4F kEyeCircleColour(0, 1, 0, 1);

// Measures in world space, so the nodes may have different parents and the layout's scaling is
// included. A missing node or parent gives 0, which the callers below then keep as a radius of 0.
float distance(Node* a, Node* b) {
    if (!a || !b || !a->getParent() || !b->getParent()) return 0;
    return a->getParent()->convertToWorldSpace(a->getPosition())
        .distance(b->getParent()->convertToWorldSpace(b->getPosition()));
}

}  // namespace

// ---- registration ----

Node* P006::createSceneNode(void* data) {
    return createScene<P006>(data, false);
}

void P006::asyncLoadSceneResource() { KQLayerJsonPreload::getInstance()->asyncPreload(kLayout, nullptr, nullptr); }

bool P006::init() {
    if (!PBase::init()) return false;
    initSceneJson(kLayout);
    return true;
}

void P006::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    if (_sceneJson) InitGame();
}

// ---- set-up ----

void P006::InitGame() {
    KQSkeletonAnimation* girl = _sceneJson->getSubSkeleton("nela");
    KQSkeletonAnimation* boy = _sceneJson->getSubSkeleton("tobin");
    Node* girlScore = _sceneJson->getSubNode("girlScoreNode");
    Node* boyScore = _sceneJson->getSubNode("boyScoreNode");
    if (girl) girl->setVisible(false);
    if (boy) boy->setVisible(false);
    // An even draw takes the girl and an odd one the boy. Both were hidden first, so only the
    // chosen one is seen, and the score node follows the same draw.
    const long k = lrand48() % 2;
    _npc = k != 0 ? boy : girl;
    _scoreNode = k != 0 ? boyScore : girlScore;
    if (!_npc) {
        KQUtils::logDebug("P006::InitGame", "the layout has no character");
        return;
    }
    _npc->setVisible(true);
    _npc->setCompleteListener([this](int track, int loopCount) { onNpcAniComplete(track, loopCount); });
    for (const char* name : {"eyel", "eyer"}) {
        if (skel::Bone* bone = _npc->findBone(name)) {
            // Bones and rest positions are pushed together, so one index serves both lists even
            // when an eye is missing.
            _eyes.push_back(bone);
            _eyeRest.emplace_back(bone->x, bone->y);
        }
    }
    _shadowLayer = _sceneJson->getSubLayer("layer_shadowpos");
    _touchLayer = _sceneJson->getSubLayer("touchlayer");
    if (_touchLayer) {
        _touchLayer->noClickMoveEffect();
        _touchLayer->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onLayerTouchAble(n, e); });
        _touchLayer->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onLayerMove(n, e); });
        _touchLayer->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onLayerEnd(n, e); });
    }
    // Needs the character and the touch layer set above: the eye light is chosen by the
    // character's name, and the closing ScaleTheLight(false) switches the touch layer off.
    InitClipThings();
    InitSomeTouchThings();
}

void P006::InitClipThings() {
    KQSprite* target = _sceneJson->getSubSprite("targetlight");
    if (!target || !target->getParent()) {
        KQUtils::logDebug("P006::InitClipThings", "the layout has no targetlight");
        return;
    }
    // The radius is the distance from the sprite to its child marker. It must be measured while
    // the sprite still has a parent, because distance returns 0 without one.
    _rL = distance(target->getChildByName("pos"), target);
    _light = KQSpriteEx::create(target->getSpriteFileName(), true);
    if (!_light) return;
    _light->setScale(target->getScaleX(), target->getScaleY());
    _light->setPosition(target->getPosition());
    _light->setName("flashlight");
    target->getParent()->addChild(_light, target->getLocalZOrder());
    _light->saveCurrentPosition();
    target->removeFromParent();
    // The callbacks go in after the first scale and position are set, so those calls trigger no
    // drawing while the render textures do not exist yet.
    _light->SetScaleChangeCallBack([this](Node* n) { LightScaleToDraw(n); });
    _light->SetPositionChangeCallBack([this](Node* n) { LightHolePositionChange(n); });
    _light->setVisible(false);
    // The light adds no colour of its own and multiplies what is already there by one minus its
    // alpha: alpha 1 wipes a pixel out, alpha 0.25 leaves three quarters of it.
    _light->setBlendFunc(BlendFunc{GL_ZERO, GL_ONE_MINUS_SRC_ALPHA});

    KQSprite* boyEye = _sceneJson->getSubSprite("eyelight_boy");
    KQSprite* girlEye = _sceneJson->getSubSprite("eeylight_gril");
    if (boyEye) boyEye->setVisible(false);
    if (girlEye) girlEye->setVisible(false);
    _eyeLight = _npc && _npc->getName() == "tobin" ? boyEye : girlEye;
    if (_eyeLight) {
        _rE = distance(_eyeLight->getChildByName("pos"), _eyeLight);
        _eyeCircle = CreateDrawCircleNode(_eyeLight, "EyeDrawNode");
        if (_eyeCircle) _eyeCircle->drawSolidCircle(_eyeLight->getPosition(), _rE, 360, 64, kEyeCircleColour);
        _eyeLight->setVisible(false);
    }

    _blackMask = _sceneJson->getSubNode("layer_blackbg_mask");
    if (_blackMask) _blackMask->setVisible(false);
    _darkness = CreateOneRender();
    if (_darkness) {
        _darkness->setName("darkness");
        _sceneJson->addChild(_darkness, _blackMask ? _blackMask->getLocalZOrder() : 0);
    }
    _beam = DrawNode::create();
    _beam->setName("beam");
    _sceneJson->addChild(_beam);
    _beam->setVisible(false);
    if (_eyeCircle) _eyeCircle->setVisible(false);
    _wholeLight = _sceneJson->getSubSprite("wholelight");
    if (_wholeLight) {
        _wholeLight->setVisible(false);
        // The picture replaces what is there, weighted by the alpha already in the target: it
        // shows fully where that is 1 and not at all where it is 0.
        _wholeLight->setBlendFunc(BlendFunc{GL_DST_ALPHA, GL_ZERO});
    }
    _wholeLightTexture = CreateOneRender();
    if (_wholeLightTexture) {
        _wholeLightTexture->setName("wholeLightTexture");
        _sceneJson->addChild(_wholeLightTexture);
        _wholeLightTexture->setVisible(false);
    }
    // Comes last because it changes the light's scale, whose callback draws with the nodes created
    // above.
    ScaleTheLight(false);
}

RenderTexture* P006::CreateOneRender() {
    RenderTexture* render = RenderTexture::create(1363, 768);
    if (!render) return nullptr;
    render->setAnchorPoint(Vec2(0.5f, 0.5f));
    render->setPosition(Vec2(_winSize.width / 2, _winSize.height / 2));
    render->setCascadeOpacityEnabled(true);
    render->setCascadeColorEnabled(true);
    // Tells the sprite that its colours are already multiplied by alpha, so fading has to scale
    // the colour as well as the opacity.
    if (render->getSprite()) render->getSprite()->setOpacityModifyRGB(true);
    return render;
}

DrawNode* P006::CreateDrawCircleNode(Node* node, const std::string& name) {
    Node* parent = node ? node->getParent() : nullptr;
    if (!parent) return nullptr;
    // A circle of that name under the same parent is reused, so repeated calls do not stack up
    // nodes. Sharing the parent also lets the caller draw at the node's local position.
    if (auto* found = dynamic_cast<DrawNode*>(parent->getChildByName(name))) return found;
    DrawNode* circle = DrawNode::create();
    parent->addChild(circle, node->getLocalZOrder());
    circle->setName(name);
    return circle;
}

// ---- the intro ----

void P006::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    Common::sound.play("P006:015");
    if (_npc) _npc->runActionDelay(0.5f, [this] { onIntroWalkIn(); });
}

void P006::onIntroWalkIn() {
    const float d = GameUtils::getAnimationDuration(_npc, "aniIn");
    // The cheer is timed to the end of the walk-in, the moment the queued aniSmile01 begins. When
    // that smile completes, onNpcAniComplete turns the light on.
    runActionDelay(d, [this] { onIntroCheer(); });
    const char* voice = isGirl() ? "Voice:girl_p006_01" : "Voice:boy_p006_02";
    VoiceWait::start(this, {"P006:011", "P006:012"}, d + VoiceWait::kInterval, [voice] { Common::sound.play(voice); });
    Common::sound.play("Common:move");
    _npc->playAnimation("aniIn", false, 0);
    _npc->addAnimation("aniSmile01", false, 0);
    _npc->addAnimation("aniIdle", true, 0);
}

void P006::onIntroCheer() { Common::sound.play(isGirl() ? "P006:011" : "P006:012"); }

bool P006::isGirl() const { return _npc && _npc->getName() == "nela"; }

void P006::onNpcAniComplete(int track, int) {
    // The track's last started animation: the queued one starts only after this call.
    const std::string name = _npc ? _npc->getAnimationName(track) : "";
    if (name == "aniSmile01") {
        ScaleTheLight(true);
    } else if (name == "aniSmile02") {
        // The second smile ends the game only when no animal is left waiting; otherwise it starts
        // another round of light.
        if (_waiting.empty())
            pGameFinish();
        else
            ScaleTheLight(true);
    }
}

// ---- the light on and off ----

void P006::ScaleTheLight(bool on) {
    if (!_light) return;
    if (!on) {
        unschedule(kShiningCheck);
        // In the dark nothing stays lit, so nothing can be picked until the light is back.
        for (SAnimalData& record : _records) record.lit = false;
        // The dark mark is set and the beam cleared before the scale changes, so the scale
        // callback already finds the scene in its dark state.
        _light->setUserString(kNoLight);
        if (_touchLayer) _touchLayer->setEnabled(false, true);
        if (_beam) _beam->clear();
        _light->setScale(0.1f);
        return;
    }
    Common::sound.play("P006:013");
    _light->restoreSavedPosition(0);
    _light->setUserString("");
    // The easing overshoots, so the light is briefly larger than full size before it settles at 1.
    // Touches open only after these 0.3 seconds, while the check for lit animals starts at once.
    _light->runAction(Sequence::create(EaseBackOut::create(ScaleTo::create(0.3f, 1.0f)), CallFunc::create([this] {
                                           if (_touchLayer) _touchLayer->setEnabled(true, true);
                                       }),
                                       nullptr));
    schedule([this](float dt) { UpdateCheckAniShining(dt); }, kShiningCheck);
}

// ---- touches on the touch layer ----

float P006::lowestLightY() const { return GetAdsH() + _rL * 0.5f; }

// Only y is limited. With a banner 100 high and a light radius of 80, a touch at y 20 is raised to
// 140, so the spot may dip 40 into the banner but no further.
Vec2 P006::clampTouch(const Vec2& p) const { return Vec2(p.x, std::max(p.y, lowestLightY())); }

bool P006::onLayerTouchAble(Node*, KQTouchEvent* event) {
    const Vec2 p = clampTouch(event->touch->getLocation());
    // Stops the eyes' return before they turn to the finger; otherwise its steps would keep
    // pulling them back to rest.
    unschedule(kEyeBack);
    turnEyesTo(p);
    if (_light) {
        Action* move = MoveTo::create(0.1f, _light->getParent()->convertToNodeSpace(p));
        // The tag lets placeLight find this short glide and end it as soon as the finger moves or
        // lifts.
        move->setTag(kTagMove);
        _light->runAction(move);
    }
    ClearScreenItemStateNone();
    return true;
}

bool P006::onLayerMove(Node*, KQTouchEvent* event) {
    const Vec2 p = clampTouch(event->touch->getLocation());
    turnEyesTo(p);
    placeLight(p);
    return false;
}

void P006::onLayerEnd(Node*, KQTouchEvent* event) { placeLight(clampTouch(event->touch->getLocation())); }

void P006::placeLight(const Vec2& p) {
    if (!_light) return;
    // A glide left running would overwrite the new position on its next step and drag the light
    // back to the first touch.
    if (_light->getActionByTag(kTagMove)) _light->stopActionByTag(kTagMove);
    _light->setPosition(_light->getParent()->convertToNodeSpace(p));
}

// ---- the eyes ----

Vec2 EyeOffsetPosition(const Vec2& rest, float dx, float dy, float rotation) {
    const float dist = std::sqrt(dx * dx + dy * dy);
    // A finger on the bone itself gives no direction: the eye stays at rest.
    if (!(dist > 0) || !std::isfinite(dist)) return rest;
    // The shift length divided by the distance, so it can scale dx and dy directly. The length
    // grows evenly up to a distance of 150 and then holds at 10: 75 away gives 5/75, 300 away
    // gives 10/300. With an unrotated bone, dx 75 and dy 0 lower x by 5 and leave y alone.
    const float k = (std::min(dist, P006::kEyeFullAt) / P006::kEyeFullAt * P006::kEyeReach) / dist;
    const float theta = rotation * 0.017453292f;
    const float c = std::cos(theta), s = std::sin(theta);
    return Vec2(rest.x - k * (dx * c + dy * s), rest.y + k * (dx * s + dy * c));
}

void P006::turnEyesTo(const Vec2& world) {
    if (!_npc) return;
    // The bones' world coordinates are relative to the skeleton, so the finger is brought into the
    // same space. Each new place is worked out from the stored rest position, so shifts do not add
    // up over a drag.
    const Vec2 q = _npc->convertToNodeSpace(world);
    for (size_t i = 0; i < _eyes.size(); ++i) {
        skel::Bone* bone = _eyes[i];
        const Vec2 to = EyeOffsetPosition(_eyeRest[i], q.x - bone->getWorldX(), q.y - bone->getWorldY(), bone->rotation);
        bone->x = to.x;
        bone->y = to.y;
    }
}

void P006::eyeMoveBack(float) {
    bool moving = false;
    for (size_t i = 0; i < _eyes.size(); ++i) {
        skel::Bone* bone = _eyes[i];
        const float ex = bone->x - _eyeRest[i].x, ey = bone->y - _eyeRest[i].y;
        // Each axis returns one unit per call and an eye less than one unit off on both is left
        // alone, so there is no exact snap: an offset of 2.5 goes to 1.5, then 0.5, and stays. The
        // call that finds no eye to move ends the schedule.
        if (std::fabs(ex) < 1 && std::fabs(ey) < 1) continue;
        moving = true;
        if (ex >= 1) bone->x -= 1;
        if (ex <= -1) bone->x += 1;
        if (ey >= 1) bone->y -= 1;
        if (ey <= -1) bone->y += 1;
    }
    if (!moving) unschedule(kEyeBack);
}

// ---- the scene's other steps ----

void P006::onExit() {
    unschedule(kShiningCheck);
    PBase::onExit();
}

void P006::onNextButtonClick() { hideNextButton(); }
