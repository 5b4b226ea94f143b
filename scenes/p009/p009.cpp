// The cloud catch: registration, set-up, the rising balloons, the tutorial's frame, the
// mode panel, the count-down, the clock, the scrolling sky and the end with its result.
#include "scenes/p009/p009.h"

#include <cstdio>
#include <new>
#include <utility>

#include "app/common/common.h"
#include "app/host/kq_host_text.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "engine/nodes/label.h"
#include "engine/nodes/particle_system.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/rh_ani_types.h"
#include "play/utils/versus_panel.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_touch_event.h"

using engine::Vec2;

namespace {

constexpr const char* kTag = "KQUtils";
constexpr const char* kFinger = "game/skeleton/common/finger/finger";
constexpr const char* kWishPicture = "game/p009_cloudcatch/cloud/%02d.png";
// In the layout the fingers have to lie over the clouds, and the hint finger over the computer's:
// 9999 for the clouds, then 999999, then 9999999.
constexpr int kFingerZ = 999999;
constexpr int kHintFingerZ = 9999999;
constexpr int kCloudLayerZ = 9999;
// The vertical distance between the two sky copies; initSky and updateSky must use the same value
// or a gap or overlap would show.
constexpr float kSkyHeight = 768;
constexpr float kHintBlinkWait = 3;

// Built during static initialization, it hands over the game number with the functions that create
// the scene and preload its layout.
PLoader s_loader(P009::kGameNumber, &P009::createSceneNode, &P009::asyncLoadSceneResource);

engine::CallFunc* call(const std::function<void()>& f) { return engine::CallFunc::create(f); }

void missing(const char* name) { engine::logf(engine::LogLevel::Debug, kTag, "P009::initData: no node %s", name); }

}  // namespace

// ---- registry ----

engine::Node* P009::createSceneNode(void* data) {
    return createScene<P009>(data, true);
}

void P009::asyncLoadSceneResource() { KQLayerJsonPreload::getInstance()->asyncPreload(kLayout, nullptr, nullptr); }

bool P009::init() {
    if (!PBase::init()) return false;
    initSceneJson(kLayout);
    return true;
}

// The set-up looks nodes up by name, so it has to wait until the base class has loaded the layout.
void P009::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    initData();
}

// ---- set-up ----

void P009::initData() {
    // Runs once. findNodes comes first because initFingers already uses the second player's area.
    // If either fails, _ready stays false, and the entry and the end of the count-down do nothing;
    // the steps below use the nodes without checking them.
    if (_ready || !findNodes() || !initFingers()) return;
    // Its layout place stays saved as the target of the rise.
    _ballonLayer->setPositionY(-kBallonDrop);
    initBubbles();
    initBoat();
    initSelectPanel();
    // Every cloud lives in this layer, above the balloons.
    _cloudLayer = engine::Node::create();
    _cloudLayer->setName("cloudLayer");
    _takenMark = engine::Node::create();
    getSceneJson()->addChild(_cloudLayer, kCloudLayerZ);
    initSky();
    _iconTip->setVisible(false);
    initWinners();
    _ready = true;
}

// Fills the node members and returns false if a required one is missing. The search goes on after
// a failure, so one run logs the other missing names too. Children are looked up only when their
// parent was found.
bool P009::findNodes() {
    KQLayerJson* json = getSceneJson();
    if (!json) return false;
    bool ok = true;
    // Returns the pointer unchanged, with its type, so a lookup can be checked and assigned in one
    // expression.
    auto need = [&ok](auto* node, const char* name) {
        if (!node) {
            missing(name);
            ok = false;
        }
        return node;
    };
    _ballonLayer = need(json->getSubLayer("layer_ballon"), "layer_ballon");
    _boat = need(json->getSubSkeleton("ani_boat"), "ani_boat");
    _timeBack = need(json->getSubNode("time_back"), "time_back");
    if (_timeBack) _timeLabel = need(dynamic_cast<engine::Label*>(_timeBack->getChildByName("time")), "time");
    _select = need(json->getSubLayer("layer_select"), "layer_select");
    if (_select) {
        for (const char* child : {"frame_back", "pve", "pvp"}) need(_select->getChildByName(child), child);
    }
    _skyFront = need(json->getSubNode("layer_bg"), "layer_bg");
    _iconTip = need(json->getSubNode("icon_tip"), "icon_tip");
    _winerLayer = need(json->getSubNode("layer_winer"), "layer_winer");
    _cloudPos1 = need(json->getSubNode("cloud_pos01"), "cloud_pos01");
    _cloudPos2 = need(json->getSubNode("cloud_pos02"), "cloud_pos02");

    struct Names {
        const char* rider;
        const char* horn;
        const char* bubble;
        const char* area;
        const char* score;
        const char* wrong;
        const char* winner;
    };
    // Index 0 is _player1 and index 1 is _player2, the same numbering that playerOf and the score
    // comparison use.
    const Names names[2] = {
        {"Nela", "ani_balloon_horn01", "ani_want01", "touch_player01", "player_score_01", "wrong01", "winer01"},
        {"Toibn", "ani_balloon_horn02", "ani_want02", "touch_player02", "player_score_02", "wrong02", "winer02"}};
    for (int i = 0; i < 2; ++i) {
        Player& p = playerOf(i);
        const Names& n = names[i];
        p.rider = need(json->getSubSkeleton(n.rider), n.rider);
        p.horn = need(json->getSubSkeleton(n.horn), n.horn);
        p.bubble = need(json->getSubSkeleton(n.bubble), n.bubble);
        p.area = need(json->getSubNode(n.area), n.area);
        p.scoreLabel = need(json->getSubLabel(n.score), n.score);
        p.wrong = need(json->getSubNode(n.wrong), n.wrong);
        if (_winerLayer) p.winner = need(_winerLayer->getChildByName(n.winner), n.winner);
    }
    return ok;
}

void P009::initBubbles() {
    for (int i = 0; i < 2; ++i) {
        Player& p = playerOf(i);
        char file[64];
        std::snprintf(file, sizeof(file), kWishPicture, 1);
        KQSprite* picture = KQSprite::create(file, true);
        // An empty sprite stands in when the picture file cannot be loaded, since the calls below
        // need an object.
        if (!picture) picture = KQSprite::create();
        // Bubble 2 is mirrored: its picture mirrors back.
        picture->setScale(i == 0 ? 0.4f : -0.4f, 0.4f);
        picture->setVisible(false);
        // Saves the signed scale, so the -0.4 mirroring of bubble 2 is part of what a later
        // restore brings back.
        picture->saveCurrentScale();
        p.bubble->update(0);
        p.bubble->setVisible(false);
        p.bubble->addChild(picture);
        p.bubble->bindNodeToBone(picture, "guadian", Vec2::ZERO, false, 0, false, 1);
        p.wishPicture = picture;
    }
}

void P009::initBoat() {
    // Bound to bones, the scores and the clock follow the boat's animation. The bones are not in
    // player order: player 1 takes time03, player 2 time01, and the clock sits on time02.
    _boat->bindNodeToBone(_player1.scoreLabel, "time03");
    _boat->bindNodeToBone(_player2.scoreLabel, "time01");
    _boat->bindNodeToBone(_timeBack, "time02");
    _player1.scoreLabel->setString("00");
    _player2.scoreLabel->setString("00");
    _timeLabel->setString(KQHostText::format("%02d", getTimeLeft()));
}

void P009::initSelectPanel() {
    VersusPanel::initModePanel(_select, getVisibleRect(),
                          [this](engine::Node* n, KQTouchEvent* e) { onSelectVSClick(n, e); });
}

bool P009::initFingers() {
    KQLayerJson* json = getSceneJson();
    _machineFinger = KQSkeletonAnimation::createWithFile(kFinger, 1);
    _hintFinger = KQSkeletonAnimation::createWithFile(kFinger, 1);
    // Returning false makes initData stop before the scene is marked ready.
    if (!_machineFinger || !_hintFinger) {
        missing(kFinger);
        return false;
    }
    _machineFinger->setName("computerFinger");
    _machineFinger->setVisible(false);
    _machineFinger->playAnimation("aniIdle", true, 0);
    json->addChild(_machineFinger, kFingerZ);
    // The finger is added to the layout first, because inParentOf needs a parent to convert into.
    // This place is provisional: afterRising sets it again once the balloons are up.
    _machineFinger->setPosition(inParentOf(_machineFinger, GameUtils::worldPositionOf(_player2.area)));

    _hintFinger->setName("hintFinger");
    // Kept far outside and transparent until a hint is wanted; playHintFingerTipAni then works
    // through the opacity.
    _hintFinger->setPosition(Vec2(-999, -999));
    _hintFinger->setOpacity(0);
    _hintFinger->playAnimation("aniClick", true, 0);
    json->addChild(_hintFinger, kHintFingerZ);
    return true;
}

void P009::initSky() {
    auto* front = dynamic_cast<KQBase*>(_skyFront);
    _skyZ = _skyFront->getLocalZOrder();
    // The second sky is a clone one z step behind the first. If the layer cannot be cloned,
    // _skyBack gets no copy here and updateSky leaves the sky still.
    KQBase* copy = front ? front->cloneToNode(getSceneJson(), _skyZ - 1, false, true) : nullptr;
    if (!copy) {
        missing("a copy of layer_bg");
        return;
    }
    _skyBack = copy->nodeInstance();
    _skyBack->setName("layer_bg_copy");
    _skyBack->setPosition(Vec2(_skyFront->getPositionX(), _skyFront->getPositionY() + kSkyHeight));
}

void P009::initWinners() {
    // The layer itself is shown, while both signs in it are hidden and their particles stopped, so
    // the end has to reveal only the winner's sign.
    _winerLayer->setVisible(true);
    for (Player* p : {&_player1, &_player2}) {
        p->winner->setVisible(false);
        if (auto* particle = dynamic_cast<engine::ParticleSystemQuad*>(p->winner->getChildByName("Particle")))
            particle->stopSystem();
    }
}

// ---- entry ----

void P009::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    if (!ready()) return;
    Common::sound.play("Voice:girl_p009_01");
    moveLayerBallon();
}

void P009::onExit() { PBase::onExit(); }

void P009::moveLayerBallon() {
    _skyRunning = true;
    schedule([this](float dt) { updateSky(dt); }, "updateSky");
    // Measured on player 1's horn and used for both, so the two horn animations should be equally
    // long.
    const float action = GameUtils::getAnimationDuration(_player1.horn, "aniAction");
    auto* rise = engine::EaseSineOut::create(engine::MoveTo::create(4, _ballonLayer->getSavedPosition()));
    _ballonLayer->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f), call([] { Common::sound.play("P009:001"); }), rise,
        engine::DelayTime::create(0.3f), call([this] {
            Common::sound.play("P009:002");
            for (Player* p : {&_player1, &_player2}) {
                p->horn->playAnimation("aniAction", false, 0);
                // Queued behind aniAction, so the working loop begins when the opening blast is
                // over.
                p->horn->addAnimation("aniWork", true, 0);
            }
        }),
        engine::DelayTime::create(action + 0.5f), call([this] { afterRising(); }), nullptr));
}

void P009::afterRising() {
    const engine::Size half = _player2.area->getContentSize() / 2;
    // The area's position plus half its size gives the middle, so an area of 300 by 200 puts the
    // finger 150 right and 100 up from that position. It is saved as the finger's resting place.
    _machineFinger->setPosition(inParentOf(_machineFinger, GameUtils::worldPositionOf(_player2.area) + Vec2(half.width, half.height)));
    _machineFinger->saveCurrentPosition();
    _tutorial = isFirstInThisGame();
    _firstHintPending = _tutorial;
    if (_tutorial)
        newPlayerTech();
    else
        moveInTwoRole();
}

bool P009::isFirstInThisGame() { return GameSaveData::getInstance()->getIsP009FirstIn(); }

// ---- tutorial ----

void P009::newPlayerTech() {
    // The three calls take index 0, so the tutorial opens with a wish, a bubble and one cloud for
    // player 1 alone.
    setCloudToBubble(0);
    playBubbleAppAni(0);
    addOneCloudToScreen(0);
}

void P009::playHintFingerTipAni(float delay) {
    // Clears an earlier hint first, or two loops would work on the opacity together.
    _hintFinger->stopAllActions();
    _hintFinger->setOpacity(0);
    // The delay is part of the loop and returns before every blink. With a delay of 1 s, one round
    // lasts 1 + 0.2 + 3 + 0.2 = 4.4 s.
    _hintFinger->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(delay), engine::Show::create(), engine::FadeIn::create(0.2f),
        engine::DelayTime::create(kHintBlinkWait), engine::FadeOut::create(0.2f), nullptr)));
}

// Stopping the loop in the middle of a blink would leave the finger visible, so the opacity is
// reset as well.
void P009::stopHintFingerTipAni() {
    _hintFinger->stopAllActions();
    _hintFinger->setOpacity(0);
}

// ---- mode panel ----

void P009::showSeletedModeDialog() {
    _select->setVisible(true);
    // Clicks are ignored while the panel waits 0.5 s and slides in for another 0.5 s; the last
    // callback opens it for a choice.
    _panelBusy = true;
    Common::sound.play("Common:popup", 0, 0.5f, false, nullptr, 1);
    const engine::Rect visible = getVisibleRect();
    _select->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f),
        engine::EaseBackOut::create(engine::MoveTo::create(0.5f, Vec2(visible.getMidX(), visible.getMidY()))),
        call([this] { _panelBusy = false; }), nullptr));
}

void P009::onSelectVSClick(engine::Node* node, KQTouchEvent*) {
    if (_panelBusy || !node) return;
    Common::sound.play("Common:button");
    // The clicked button's tag decides: any value but 0 means playing against the computer, 0
    // means two players.
    _mode = node->getTag() != 0 ? kModePve : kModePvp;
    // Stays busy: one pick per visit.
    _panelBusy = true;
    auto* away = engine::EaseBackIn::create(engine::MoveTo::create(0.5f, _select->getSavedPosition()));
    _select->runAction(engine::Sequence::create(away, engine::DelayTime::create(0.5f), call([this] {
                                                    // Against the computer the arrow tip comes first and
                                                    // starts the count-down through its callback; with
                                                    // two players the count-down starts directly.
                                                    if (_mode == kModePve)
                                                        playArrowTip(_iconTip, [this] { showCountdownDialog(); });
                                                    else
                                                        showCountdownDialog();
                                                }),
                                                nullptr));
}

void P009::playArrowTip(engine::Node* sprite, const std::function<void()>& callback) {
    Versus::playArrowTip(sprite, callback);
}

void P009::stopArrawTip(engine::Node* sprite) {
    if (sprite) sprite->stopAllActions();
}

// ---- count-down and clock ----

void P009::showCountdownDialog() { countDownAction(Vec2::ZERO); }

// Starts the round proper: clock, clouds and both bubbles, and the computer's timer when it is the
// opponent. overP009Game takes these down again, so anything added here needs its counterpart
// there.
void P009::onCountDownActionFinish() {
    if (!ready()) return;
    startGameTime();
    startAddCloud();
    showTwoRoleBubble();
    playBubbleAppAni();
    if (_mode == kModePve) schedule([this](float dt) { updateMachine(dt); }, kMachineInterval, "updateMachine");
}

void P009::startGameTime() {
    // The clock runs under kTagClock, by which overP009Game stops it. Its callbacks mark the game
    // over, end it, and animate the time label.
    _clock.start(this, kTagClock, _timeLabel,
                 {[this] { _gameOver = true; }, [this] { overP009Game(); },
                  [this](engine::Node* label) { playLabelTip(label); }});
}

// ---- the sky ----

void P009::SkyRamp::step(float dt) {
    // The speed is half the elapsed seconds, so after 4 s it is 2. Once the top speed is reached,
    // time and speed stay fixed; the last step may pass the top slightly.
    if (speed < kSkyTopSpeed) {
        time += dt;
        speed = time / 2;
    }
}

void P009::updateSky(float dt) {
    if (!_skyRunning || !_skyBack) return;
    _sky.step(dt);
    // When the front copy has sunk a full visible height, the two copies trade roles. With a
    // height of 768, a front at -770 and a back at -2, the back becomes the front, and the old
    // front goes above it, to 766.
    if (_skyFront->getPositionY() <= -getVisibleSize().height) {
        _skyFront->setPositionY(_skyBack->getPositionY() + kSkyHeight);
        std::swap(_skyFront, _skyBack);
        // The front copy over the back one, both where the layout keeps its sky.
        _skyFront->setLocalZOrder(_skyZ);
        _skyBack->setLocalZOrder(_skyZ - 1);
    }
    // The speed is a distance per call here and is not scaled by dt.
    _skyFront->setPositionY(_skyFront->getPositionY() - _sky.speed);
    // The back is placed from the front rather than moved by itself, so rounding cannot open a gap
    // between them.
    _skyBack->setPositionY(_skyFront->getPositionY() + kSkyHeight);
}

// ---- the end ----

void P009::overP009Game() {
    // Set before the timers are stopped, so the game already counts as over while a last delivery
    // by the computer is awaited.
    _gameOver = true;
    stopActionByTag(kTagClock);
    stopActionByTag(kTagSpawner);
    unschedule("updateMachine");
    // A cloud still under the computer's finger scores first; its delivery ends the game.
    if (_machineBusy) {
        // Leaves the end to the delivery, which has to call finishEnd; until then no result is
        // shown or stored.
        _endPending = true;
        return;
    }
    finishEnd();
}

void P009::finishEnd() {
    _endPending = false;
    playNPCEndAni();
    for (Player* p : {&_player1, &_player2}) {
        p->bubble->playAnimation("aniClose", false, 0);
        // The wish picture shrinks for exactly as long as its bubble takes to close, so the two
        // vanish together.
        const float close = GameUtils::getAnimationDuration(p->bubble, "aniClose");
        Interaction::hide(p->wishPicture, RHAniTypeHideShrink, 0, close,
                          Vec2(Interaction::kHideInPlace, Interaction::kHideInPlace), false, nullptr, nullptr);
    }
    // Stored after the computer's last cloud has been scored and before the delayed finish leaves
    // the scene.
    setGameScore();
    runActionDelay(kEndDelay, [this] { pGameFinish(); });
}

void P009::playNPCEndAni() {
    // Lets the end animation and its sounds run once, even if the method is called again.
    if (_endAniShown) return;
    _endAniShown = true;
    const int s1 = _score1, s2 = _score2;
    auto both = [this](const char* a1, const char* a2) {
        _player1.rider->playAnimation(a1, true, 0);
        _player2.rider->playAnimation(a2, true, 0);
    };
    // Scores of 5 and 3 make player 1 win, with P009:003 and the sign at index 0. The reverse
    // plays P009:004 and shows the sign at index 1.
    if (s1 > s2) {
        Common::sound.play("P009:003");
        both("aniWin", "aniFail");
        playWinerAni(0);
    } else if (s1 < s2) {
        Common::sound.play("P009:004");
        both("aniFail", "aniWin");
        playWinerAni(1);
    } else if (s1 == 0) {
        // At 0 to 0 nobody has scored, so both riders show the failing animation, without a voice
        // or a sign.
        both("aniFail", "aniFail");
    } else {
        // A draw with points, such as 3 to 3, counts as a win for both: both voices and winning
        // animations play, but no winner's sign appears.
        Common::sound.play("P009:004");
        Common::sound.play("P009:003");
        both("aniWin", "aniWin");
    }
}

void P009::playWinerAni(int player) { VersusPanel::playWinnerSign(playerOf(player).winner, RHAniTypeShowDropIn); }

void P009::setGameScore() { Versus::storeResult("p009", _mode == kModePve, _score1, _score2); }

// ---- shared helpers ----

Vec2 P009::inParentOf(engine::Node* node, const Vec2& world) {
    // Turns a world position into the space that setPosition expects. Without a node or a parent
    // the point comes back unchanged, so the node should be attached before this is called.
    engine::Node* parent = node ? node->getParent() : nullptr;
    return parent ? parent->convertToNodeSpace(world) : world;
}
