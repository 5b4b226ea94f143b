// The windmill flight: registration, set-up, the entry with the wind, the start of play,
// the blinking arrows and the end with the rainbow and the result.
#include "scenes/p003_02/p003_02.h"

#include <cstdio>

#include "app/common/common.h"
#include "app/state/game_manager.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/nodes/label.h"
#include "engine/nodes/particle_system.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/particle_system_quad_ex.h"
#include "play/utils/rh_ani_types.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/touch/kq_base.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::Node;
using engine::Sequence;
using engine::Vec2;

namespace {

constexpr const char* kTag = "KQUtils";
constexpr const char* kRotorName = "layer_aniWindmill";
constexpr const char* kArrowNames[2] = {"arrow_rotation01", "arrow_rotation02"};
constexpr const char* kWindSound = "P003:023";
constexpr int kMarks = 4;
constexpr float kIntroDelay = 0.5f;
constexpr float kItemInDelay = 0.6f;
constexpr float kCountDownDelay = 1.0f;
constexpr float kHandFade = 0.5f;
constexpr float kBackHome = 2.0f;
constexpr float kArrowInterval = 3.0f;
constexpr float kArrowBlink = 1.0f;
constexpr float kTimeRightInset = 75;
const engine::Color3B kTimeColour(70, 174, 255);

// A static object, so the scene number, the factory and the preload function are registered during
// static initialisation, with no call from elsewhere here.
PLoader s_loader(P003_02::kSceneNumber, &P003_02::createSceneNode, &P003_02::asyncLoadSceneResource);

// The paper index counts from 0 and the mark from 1, while both count from 1 in the node name:
// paper 0 with mark 3 gives "particle_01_03".
std::string markName(int paper, int mark) {
    char name[32];
    std::snprintf(name, sizeof name, "particle_%02d_%02d", paper + 1, mark);
    return name;
}

// Returns false whatever the name, so a failed lookup can log and refuse the layout in one return
// statement.
bool missing(const char* name) {
    engine::logf(engine::LogLevel::Debug, kTag, "%s: no node %s", "P003_02::initData", name);
    return false;
}

// Takes the wind system a mark holds off the stage: the one it retains, or a raw one that
// is still the rotor's child (a raw pointer that is not may point at a freed system).
void dropWindOf(Node* mark, Node* rotor) {
    // The cast gives null both for an empty user object and for one that is no node. The system
    // leaves its parent before the mark lets go of it, so the mark's own reference keeps it alive
    // during the removal.
    if (auto* held = dynamic_cast<Node*>(mark->getUserObject())) {
        held->removeFromParent();
        mark->setUserObject(nullptr);
    }
    if (void* raw = mark->getUserData()) {
        // The raw pointer is only compared with the live children and is never followed itself.
        // The loop ends on the match, so it does not walk on over a list that the removal has
        // changed.
        for (Node* child : rotor->getChildren())
            if (child == raw) {
                child->removeFromParent();
                break;
            }
        mark->setUserData(nullptr);
    }
}

}  // namespace

// ---- registry ----

engine::Node* P003_02::createSceneNode(void* data) { return createScene<P003_02>(data, true); }

void P003_02::asyncLoadSceneResource() { KQLayerJsonPreload::getInstance()->asyncPreload(kLayoutFile, nullptr, {}); }

// The bounds are checked from the lowest up, so each test needs only its upper end: 0 clouds give
// 1 star and 70 experience, 9 give 2 and 70, 10 give 3 and 75, and 20 or more give 4 and 80.
P003_02::Score P003_02::scoreFor(int whiteClouds) {
    if (whiteClouds <= 0) return {1, 70};
    if (whiteClouds < 10) return {2, 70};
    if (whiteClouds < 20) return {3, 75};
    return {4, 80};
}

// ---- set-up ----

bool P003_02::init() {
    if (!PBase::init()) return false;
    initSceneJson(kLayoutFile);
    return _ready;
}

// The layout is tested first because initData uses it without a check of its own. The result stays
// in _ready, which init returns and which the entry and the start of play test before they touch
// any node.
void P003_02::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    _ready = getSceneJson() && initData();
}

// Gathers every node the flight uses before anything is changed. Later code relies on these checks
// and uses the nodes without testing them again.
bool P003_02::findNodes() {
    KQLayerJson* layout = getSceneJson();
    _hand = layout->getSubLayer("layer_hand");
    if (!_hand) return missing("layer_hand");
    _windmill = _hand->getChildByName(kRotorName);
    // A dynamic_cast of null is null, so this one test refuses both an absent node and one that
    // cannot take touches.
    if (!dynamic_cast<KQBase*>(_windmill)) return missing("layer_hand/layer_aniWindmill");
    // Checked here because takeHandedWindmill reads this node's z order without a test.
    if (!_hand->getChildByName("handneedleA")) return missing("layer_hand/handneedleA");
    _skyLower = layout->getSubNode("layer_bg");
    if (!dynamic_cast<KQBase*>(_skyLower)) return missing("layer_bg");
    _timeLabel = layout->getSubLabel("text_time");
    _countLabel = layout->getSubLabel("text");
    _timeBack = layout->getSubNode("time_back");
    _rainbow = layout->getSubSkeleton("ani_rainbow");
    if (!_timeLabel || !_countLabel || !_timeBack || !_rainbow)
        return missing("text_time, text, time_back or ani_rainbow");
    // The arrows are only a hint: a layout without them flies all the same.
    for (int i = 0; i < 2; ++i) _arrows[i] = _windmill->getChildByName(kArrowNames[i]);
    return true;
}

bool P003_02::initData() {
    if (!findNodes()) return false;
    KQLayerJson* layout = getSceneJson();
    _hand->setOpacity(0);
    // The layout's own windmill is steered and spun as one node. With a handed one the two differ:
    // _windmill is the layer that is steered, _rotor its child that turns.
    _rotor = _windmill;

    // What the workshop hands over (through the game manager, tag 20161111): a framework
    // layer whose child "layer_aniWindmill" is the painted rotor, carrying the wind marks
    // "particle_%02d_%02d" of the paper type in the game state, each holding its wind
    // system. Without one, or without a rotor in it, the layout's own windmill flies.
    GameManager* manager = GameManager::getInstance();
    // The manager gives up its hold only after the take, when an accepted windmill is already a
    // child of the hand. This must also come before the touch handlers are set, so that they land
    // on the windmill that flies.
    if (Node* handed = manager->getReplaceNode()) {
        _handed = takeHandedWindmill(handed);
        manager->releaseReplace();
    }
    for (Node* arrow : _arrows) {
        if (!arrow) continue;
        arrow->setOpacity(0);
        // The arrows were found under the layout's windmill, which is now hidden, so they have to
        // move to the handed one to be seen.
        if (_handed) GameUtils::layerChange(arrow, _windmill, 0);
    }

    // The sky: the layout's tile and a copy of it one tile higher.
    KQBase* copy = dynamic_cast<KQBase*>(_skyLower)->cloneToNode(layout, _skyLower->getLocalZOrder() - 1, false, true);
    if (!copy) return missing("a copy of layer_bg");
    _skyUpper = copy->nodeInstance();
    _skyUpper->setName("layer_bg_copy");
    _skyUpper->setPosition(_skyLower->getPositionX(), _skyLower->getPositionY() + kTileHeight);

    // Both possible windmills have passed a KQBase check by now, the layout's in findNodes and the
    // handed one in takeHandedWindmill.
    KQBase* touches = KQBase::convertToKQBase(_windmill);
    touches->setEnabled(true, true);
    touches->noClickMoveEffect();
    touches->setOnTouchAble([this](Node* node, KQTouchEvent* event) { return onWindmillTouchAble(node, event); });
    // This handler refuses the framework's own move and only records the finger as the target;
    // moveWindmill does the moving, step by step.
    touches->setOnWillMoveTo([this](Node* node, KQTouchEvent* event) { return onWindmillWillMoveTo(node, event); });
    touches->setOnTouchEnded([this](Node* node, KQTouchEvent* event) { onWindmillTouchEnded(node, event); });

    _timeLabel->setColor(kTimeColour);
    showTime();
    showCount();
    _cloudLayer = Node::create();
    _cloudLayer->setName("cloudLayer");
    // So that its fade at the end takes the clouds with it.
    _cloudLayer->setCascadeOpacityEnabled(true);
    layout->addChild(_cloudLayer, kCloudLayerZ);
    _rainbow->setVisible(false);
    // The clock and its backing share one x, measured from the visible right edge so that they
    // keep to it on any screen width: an edge at 1024 puts both at 949.
    const float right = getVisibleRect().getMaxX() - kTimeRightInset;
    _timeBack->setPositionX(right);
    _timeLabel->setPositionX(right);
    return true;
}

bool P003_02::takeHandedWindmill(Node* handed) {
    Node* rotor = handed->getChildByName(kRotorName);
    // Both conditions are tested before anything is changed, so a refusal leaves the layout's
    // windmill visible and in use.
    if (!rotor || !dynamic_cast<KQBase*>(handed)) {
        KQUtils::logDebug("P003_02::initData", "the handed windmill has no layer_aniWindmill: the layout's own flies");
        return false;
    }
    Node* own = _windmill;
    own->setVisible(false);
    // A node can have one parent at a time, so it leaves the old one before it joins the hand.
    handed->removeFromParent();
    handed->setPosition(own->getPosition());
    // One z step below the needle, so the needle is drawn in front of the windmill.
    _hand->addChild(handed, _hand->getChildByName("handneedleA")->getLocalZOrder() - 1);
    handed->setVisible(false);
    _windmill = handed;
    _rotor = rotor;
    const int paper = GameSaveData::getInstance()->getP003PaperIndex();
    // Clears the wind systems that came along with the marks, since playWindParticles starts new
    // ones on the same marks later. A mark that is absent is skipped.
    for (int i = 1; i <= kMarks; ++i)
        if (Node* mark = rotor->getChildByName(markName(paper, i))) dropWindOf(mark, rotor);
    return true;
}

// ---- the engine's steps ----

void P003_02::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    if (!_ready) return;
    Interaction::show(_windmill, RHAniTypeShowFadeIn, 0, 1.0f, 0.5f, nullptr, nullptr);
    Common::sound.play("Common:itemIn", 0, kItemInDelay, false, nullptr, 1.0f);
    playPaperMoveAni("aniIn", kIntroDelay, 0, [this] {
        playWindParticles();
        runAction(Sequence::create(DelayTime::create(kCountDownDelay),
                                   CallFunc::create([this] { countDownAction(Vec2::ZERO); }), nullptr));
    });
}

void P003_02::playPaperMoveAni(const char* name, float delay, float extra, const std::function<void()>& callback) {
    KQLayerJson* layout = getSceneJson();
    // The name is copied because the action reads it after the delay, when the caller's pointer
    // may no longer be valid.
    const std::string animation = name;
    runAction(Sequence::create(
        DelayTime::create(delay),
        CallFunc::create([layout, animation] { layout->playAnimation(animation.c_str(), true, false, nullptr, nullptr); }),
        DelayTime::create(layout->getAnimationDuration(name) + extra), CallFunc::create([callback] {
            if (callback) callback();
        }),
        nullptr));
}

void P003_02::playWindParticles() {
    const int paper = GameSaveData::getInstance()->getP003PaperIndex();
    for (int i = 1; i <= kMarks; ++i) {
        Node* mark = _rotor->getChildByName(markName(paper, i));
        if (!mark) continue;
        char file[48];
        // The mark's tag counts from 0 and chooses the wind: tag 0 loads "particles/wind01.plist",
        // tag 2 loads "particles/wind03.plist".
        std::snprintf(file, sizeof file, "particles/wind%02d.plist", mark->getTag() + 1);
        // Retained by the mark, so a system that ends never leaves it a freed pointer.
        mark->setUserObject(GameUtils::playParticle(mark, file, Vec2::ZERO, kParticleZ, true));
    }
    // A wind sound that is already playing is left to run on, so it does not start over.
    if (!Common::sound.isPlaying(kWindSound)) {
        Common::sound.stop(kWindSound);
        Common::sound.play(kWindSound);
    }
}

// ---- the start of play ----

void P003_02::onCountDownActionFinish() {
    if (!_ready) return;
    Common::sound.play("Voice:girl_p003_05");
    // Must run before the target is read below: it moves the windmill from the hand to the layout,
    // and the target has to be in the space the windmill now moves in.
    if (_rotor) playWindmillRotae();
    // With the target on the windmill itself the first steps move it by nothing; it stays in place
    // until a touch sets another target.
    _target = _windmill->getPosition();
    _previous = _target;
    // Hits are tested at the position of the last step, before the windmill moves on. All three
    // scheduled functions run on to the end and check the state flags themselves.
    schedule(
        [this](float) {
            checkCollision();
            moveWindmill();
        },
        "flightStep");
    schedule([this](float dt) { updateWindmill(dt); }, kSpinInterval, "updateWindmill");
    schedule([this](float dt) { updateSky(dt); }, kSpinInterval, "updateSky");
    playArrowTip();
}

void P003_02::playWindmillRotae() {
    KQLayerJson* layout = getSceneJson();
    _skyScrolling = true;
    GameUtils::layerChange(_windmill, layout, 0);
    // The hand no longer scales the windmill as its parent, so the windmill takes over the hand's
    // scale itself.
    _windmill->setScale(_hand->getScaleX(), _hand->getScaleY());
    // The windmill has left the hand by now, so it does not fade along with it.
    _hand->runActionFadeOut(kHandFade, 0, false, 0, false);
    // Saves the place in the layout that windMillBackOri glides back to at the end, so it must
    // follow the change of parent.
    KQBase::convertToKQBase(_windmill)->saveCurrentPosition();
    _spinning = true;
    _playing = true;

    // The call comes before the delay, so the first tick falls at once and the label goes from 45
    // to 44 as play starts. Without penalties the 45th tick, 44 s later, reaches 0.
    auto* clock = engine::RepeatForever::create(Sequence::create(
        CallFunc::create([this] { startUseTime(); }), DelayTime::create(1.0f), nullptr));
    clock->setTag(kTagClock);
    runAction(clock);
    // One pause for the whole game, drawn when the spawner is built.
    _spawnPause = 1.0f + 0.1f * static_cast<float>(KQUtils::randomInt(10));
    auto* spawner = engine::RepeatForever::create(Sequence::create(
        CallFunc::create([this] { addCloud(); }), DelayTime::create(_spawnPause), nullptr));
    spawner->setTag(kTagSpawner);
    runAction(spawner);
}

// ---- the arrows ----

void P003_02::QDtip(Node* node, float delay, int count, bool forever, float interval, float duration,
                    const std::function<void()>& start, const std::function<void()>& end) {
    // Null fails the cast too, so an arrow the layout lacks is passed over here.
    if (!dynamic_cast<KQBase*>(node)) return;
    const std::function<void()> none = [] {};
    const std::function<void()> onStart = start ? start : none;
    const std::function<void()> onEnd = end ? end : none;
    Interaction::stopTip(node);
    // One blink fades from 0 to 255 and back, so it lasts twice the duration. A count below 1
    // means 3: playArrowTip passes 0 with 1 s fades, which gives 6 s of blinking and then 3 s of
    // rest in each round.
    auto* blink = Sequence::create(
        engine::FadeTo::create(0, 0), engine::Show::create(),
        engine::Repeat::create(Sequence::create(engine::FadeTo::create(duration, 255),
                                                engine::FadeTo::create(duration, 0), nullptr),
                               static_cast<unsigned>(count < 1 ? 3 : count)),
        nullptr);
    engine::Action* action = nullptr;
    if (forever)
        action = engine::RepeatForever::create(Sequence::create(CallFunc::create(onStart), blink, CallFunc::create(onEnd),
                                                                DelayTime::create(interval), nullptr));
    else
        action = Sequence::create(CallFunc::create(onStart), blink, CallFunc::create(onEnd), nullptr);
    action->setTag(kTagArrowBlink);
    if (delay <= 0) {
        node->runAction(action);
        return;
    }
    // The action is not yet running on any node, so the reference in the callback keeps it alive
    // until the delay is over.
    engine::RefPtr<engine::Action> held(action);
    auto* wrapper = Sequence::create(DelayTime::create(delay), CallFunc::create([node, held] {
                                         node->runAction(held.get());
                                     }),
                                     nullptr);
    // A tag of its own lets stopQDtip cancel a blink that is still waiting to start.
    wrapper->setTag(kTagArrowDelay);
    node->runAction(wrapper);
}

void P003_02::stopQDtip(Node* node) {
    auto* base = dynamic_cast<KQBase*>(node);
    if (!base) return;
    node->stopActionByTag(kTagArrowBlink);
    node->stopActionByTag(kTagArrowDelay);
    // A blink may be cut at any opacity, so a fade of zero length takes the arrow out of sight.
    // This may be repeated freely, as happens on every finger move in play.
    base->runActionFadeOut(0, 0, false, 0, false);
}

void P003_02::playArrowTip() {
    for (Node* arrow : _arrows) QDtip(arrow, 0, 0, true, kArrowInterval, kArrowBlink, nullptr, nullptr);
}

void P003_02::stopArrowTip() {
    for (Node* arrow : _arrows) stopQDtip(arrow);
}

// ---- the end ----

void P003_02::gameOver() {
    stopActionByTag(kTagClock);
    stopActionByTag(kTagSpawner);
    _cloudLayer->runAction(engine::FadeOut::create(kCloudFade));
    // Makes moveWindmill return at once; otherwise it would pull against the glide home started
    // below.
    _gameOver = true;
    _playing = false;
    KQBase::convertToKQBase(getSceneJson())->setEnabled(false, true);
    allCloudDestroy();
    windMillBackOri();
    // The rainbow comes after 2 s and the finish after 5 s, both counted from now, which leaves
    // the rainbow 3 s on screen first.
    runAction(Sequence::create(DelayTime::create(kRainbowDelay), CallFunc::create([this] {
                                   _rainbow->setVisible(true);
                                   Common::sound.play("P003:027");
                                   _rainbow->playAnimation("aniShow", false, 0);
                               }),
                               nullptr));
    // The result is stored at once, well before pGameFinish is called.
    setGameScore();
    runAction(Sequence::create(DelayTime::create(kFinishDelay), CallFunc::create([this] {
                                   Common::sound.stop(kWindSound);
                                   pGameFinish();
                               }),
                               nullptr));
}

void P003_02::setGameScore() {
    const Score score = scoreFor(_whiteCount);
    GameSaveData::getInstance()->setGotExp(score.exp);
    GameSaveData::getInstance()->addScore(score.stars);
}

void P003_02::allCloudDestroy() {
    // A copy: a fade that ends at once takes its cloud out of the list.
    const auto clouds = _cloudLayer->getChildren();
    for (Node* cloud : clouds) fadeAwayCloud(cloud, kCloudFade);
}

void P003_02::windMillBackOri() {
    const Vec2 home = KQBase::convertToKQBase(_windmill)->getSavedPosition();
    // The glide takes 2 s and slows towards its end.
    _windmill->runAction(engine::EaseSineOut::create(engine::MoveTo::create(kBackHome, home)));
}
