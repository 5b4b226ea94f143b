// The lizard hunt: registration, set-up, the entry with its greeting and drifting cloud,
// the tutorial bug and hint arrow, the mode panel, the count-down, the clock and the end
// with its result and winner.
#include "scenes/p007/p007.h"

#include "app/common/common.h"
#include "app/config/message_template.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "engine/nodes/label.h"
#include "engine/nodes/particle_system.h"
#include "engine/nodes/sprite.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/rh_ani_types.h"
#include "play/utils/versus_panel.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_animation_ex.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_image_view.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_utils.h"

using engine::Vec2;

namespace {

// Runs a timed game for two lizards, the second played by a person or by the computer. Loading the
// layout leads to initData, which sets _ready only if the needed nodes exist; the entry and the
// count-down's end do nothing without it. After the greeting comes the tutorial bug or the mode
// panel, and the chosen mode leads through the count-down to onCountDownActionFinish, which starts
// bugs, clock and touch. The clock ends in overP007Game. Each lizard's nodes, touch area and score
// sit in one SLizard record, which the steps share.
constexpr const char* kTag = "KQUtils";
constexpr const char* kEntryVoice = "Voice:boy_p007_01";
// The order matches the edge nodes 01 to 04 in findNodes: 01 becomes bottom, 02 left, 03 up and 04
// right.
constexpr const char* kEdgeNames[] = {"bottom", "left", "up", "right"};
const engine::Color3B kDotColour(238, 233, 36);

// Built when the program's statics are set up, so the game's number is tied to its scene and
// preload functions before any scene is asked for.
PLoader s_loader(P007::kGameNumber, &P007::createSceneNode, &P007::asyncLoadSceneResource);

engine::CallFunc* call(const std::function<void()>& f) { return engine::CallFunc::create(f); }

void missing(const char* name) { engine::logf(engine::LogLevel::Debug, kTag, "P007::initData: no node %s", name); }

}  // namespace

// ---- registry ----

engine::Node* P007::createSceneNode(void* data) {
    return createScene<P007>(data, true);
}

// Preloads the same layout that init reads afterwards.
void P007::asyncLoadSceneResource() { KQLayerJsonPreload::getInstance()->asyncPreload(kLayout, nullptr, nullptr); }

// An incomplete layout does not make this fail: the scene is still created, but _ready stays false
// and the game does not start.
bool P007::init() {
    if (!PBase::init()) return false;
    initSceneJson(kLayout);
    return true;
}

void P007::initSceneJson(const std::string& file) {
    // The base has to load the layout first, because initData looks its nodes up through
    // getSceneJson.
    PBase::initSceneJson(file);
    initData();
}

// ---- set-up ----

void P007::initData() {
    // A second call does nothing once set-up has succeeded. The steps below use the nodes
    // untested, so they run only if findNodes found them all. Their order counts too: initDots
    // reads the depth that initLizards gives the lizards' layer.
    if (_ready || !findNodes()) return;
    initTouchAreas();
    initLizards();
    if (!initTongues()) return;
    initDots();
    initSelectPanel();
    initWinners();
    _ready = true;
}

bool P007::findNodes() {
    KQLayerJson* json = getSceneJson();
    if (!json) return false;
    bool ok = true;
    // Logs a missing node and lowers ok, yet hands the node back as it came, so the search goes on
    // and one run reports all the gaps.
    auto need = [&ok](engine::Node* node, const char* name) {
        if (!node) {
            missing(name);
            ok = false;
        }
        return node;
    };

    // Spawn edges, named by the side each lies beyond.
    if (engine::Node* edges = need(json->getSubNode("layer_burnpos"), "layer_burnpos")) {
        const char* names[] = {"01", "02", "03", "04"};
        for (int i = 0; i < 4; ++i) {
            auto* edge = dynamic_cast<KQLayer*>(edges->getChildByName(names[i]));
            // A missing edge is skipped, so _edges holds no null pointers.
            if (!need(edge, names[i])) continue;
            edge->setUserString(kEdgeNames[i]);
            _edges.push_back(edge);
        }
    }

    // Clock and scores.
    _timeLabel = json->getSubLabel("time");
    _lizard1.scoreLabel = json->getSubLabel("player_score_01");
    _lizard2.scoreLabel = json->getSubLabel("player_score_02");
    // Only its presence is checked here; initLizards fetches it again and reads its depth without
    // a test.
    need(json->getSubNode("layer_time"), "layer_time");
    need(_timeLabel, "time");
    need(_lizard1.scoreLabel, "player_score_01");
    need(_lizard2.scoreLabel, "player_score_02");

    // Touch areas.
    _touchArea01 = dynamic_cast<KQLayer*>(need(json->getSubLayer("player01"), "player01"));
    _touchArea02 = dynamic_cast<KQLayer*>(need(json->getSubLayer("player02"), "player02"));
    _touchArea03 = dynamic_cast<KQLayer*>(need(json->getSubLayer("player03"), "player03"));
    // The first lizard starts with area 01, which the tutorial uses; against the computer, area 03
    // takes its place after the count-down.
    _lizard1.area = _touchArea01;
    _lizard2.area = _touchArea02;

    // Lizards.
    for (int k = 1; k <= 2; ++k) {
        SLizard& l = lizardOf(k);
        const std::string n = k == 1 ? "01" : "02";
        l.layer = need(json->getSubNode("layer_anidragon" + n), k == 1 ? "layer_anidragon01" : "layer_anidragon02");
        l.front = json->getSubSkeleton("anidragon" + n);
        l.back = json->getSubSkeleton("anidragon" + n + "_back");
        need(l.front, "anidragon front");
        need(l.back, "anidragon back");
        // Looked up only if the back half exists; otherwise set-up has already failed with that
        // node.
        if (l.back) l.mouth = need(l.back->getChildByName("shetou_pos"), "shetou_pos");
        l.indicator = json->getSubLayer("layer_indicator" + n);
        if (need(l.indicator, "layer_indicator")) {
            l.indicatorArrow = need(l.indicator->getChildByName("indicator_arrow"), "indicator_arrow");
        }
    }

    // Panel, hints, cloud and marks.
    _select = json->getSubLayer("layer_select");
    need(_select, "layer_select");
    if (_select) {
        need(_select->getChildByName("frame_back"), "frame_back");
        // The two buttons are not kept, only checked for.
        need(json->getSubButton("pve"), "pve");
        need(json->getSubButton("pvp"), "pvp");
    }
    _arrowRotation = need(json->getSubNode("layer_arrow_rotation"), "layer_arrow_rotation");
    if (engine::Node* bg = need(json->getSubNode("layer_bg"), "layer_bg"))
        _cloud = need(bg->getChildByName("cloud"), "cloud");
    _iconTip = need(json->getSubNode("icon_tip"), "icon_tip");
    _winerLayer = need(json->getSubNode("layer_winer"), "layer_winer");
    if (_winerLayer) {
        _lizard1.winner = need(_winerLayer->getChildByName("winer01"), "winer01");
        _lizard2.winner = need(_winerLayer->getChildByName("winer02"), "winer02");
    }
    return ok;
}

void P007::initTouchAreas() {
    _timeLabel->setString("60");
    _lizard1.scoreLabel->setString("00");
    _lizard2.scoreLabel->setString("00");

    // Areas 01 and 03 get the same handlers because both steer the first lizard, whichever of them
    // the mode switches on.
    auto lizard1 = [this](KQLayer* area) {
        area->setOnTouchAble([this](engine::Node* n, KQTouchEvent* e) { return onPlayer01TouchAble(n, e); });
        area->setOnWillMoveTo([this](engine::Node* n, KQTouchEvent* e) { return onPlayer01WillMoveTo(n, e); });
        area->setOnTouchEnded([this](engine::Node* n, KQTouchEvent* e) { onPlayer01TouchEnded(n, e); });
    };
    lizard1(_touchArea01);
    lizard1(_touchArea03);
    _touchArea02->setOnTouchAble([this](engine::Node* n, KQTouchEvent* e) { return onPlayer02TouchAble(n, e); });
    _touchArea02->setOnWillMoveTo([this](engine::Node* n, KQTouchEvent* e) { return onPlayer02WillMoveTo(n, e); });
    _touchArea02->setOnTouchEnded([this](engine::Node* n, KQTouchEvent* e) { onPlayer02TouchEnded(n, e); });
    for (KQLayer* area : {_touchArea01, _touchArea02, _touchArea03}) {
        area->setTouchOneNodeOnce(false);
        area->noClickMoveEffect();
        // All three stay off until the tutorial or the end of the count-down switches on the ones
        // in play.
        area->setEnabled(false, true);
    }
}

void P007::initLizards() {
    // Puts both lizards one step above the clock, so they are drawn over it.
    const int z = getSceneJson()->getSubNode("layer_time")->getLocalZOrder() + 1;
    for (SLizard* l : {&_lizard1, &_lizard2}) {
        l->layer->setLocalZOrder(z);
        // The colour goes on track 1, so the movements played later on track 0 do not replace it.
        for (KQSkeletonAnimation* s : {l->front, l->back}) s->playAnimation("aniColor01", false, 1);
        l->front->setTag(0);
    }
}

// Adds a hidden tongue of zero width to each lizard's back half. If the picture is missing it
// returns false, and initData then leaves _ready unset.
bool P007::initTongues() {
    for (SLizard* l : {&_lizard1, &_lizard2}) {
        KQSpriteImageView* tongue = KQSpriteImageView::create("game/p007_anolehunt/shetou.png", true);
        if (!tongue) {
            missing("game/p007_anolehunt/shetou.png");
            return false;
        }
        tongue->setScale9Enabled(true);
        tongue->setCapInsets(engine::Rect(0, 0, 48, 48));
        // Anchored at the middle of its left edge, the tongue grows away from the mouth when its
        // width is raised.
        tongue->setAnchorPoint(Vec2(0, 0.5f));
        tongue->setVisible(false);
        l->back->addChild(tongue, 999999);
        // Only the width goes to zero; the picture's own height is kept.
        tongue->setContentSize(engine::Size(0, tongue->getContentSize().height));
        // The mouth and the tongue are both children of the back half, so the position can be
        // taken over without conversion.
        tongue->setPosition(l->mouth->getPosition());
        KQSprite* tip = KQSprite::create("base/none.png", true);
        // The tip is needed as a node even without its picture, so an empty sprite stands in.
        if (!tip) tip = KQSprite::create();
        tip->setName("collision");
        tongue->addChild(tip);
        l->tongue = tongue;
        l->tip = tip;
    }
    return true;
}

void P007::initDots() {
    KQLayerJson* json = getSceneJson();
    // Read after initLizards has set it. With the clock at depth 10 the lizards are at 11, the
    // first one's dots at 12 and the second one's at 9.
    const int z = _lizard1.layer->getLocalZOrder();
    for (int k = 1; k <= 2; ++k) {
        SLizard& l = lizardOf(k);
        for (int i = 0; i < kDotCount; ++i) {
            engine::Sprite* dot = engine::Sprite::create("pen/solid_8.png");
            // A missing picture ends this row but not the set-up, so dots may hold fewer than
            // kDotCount entries.
            if (!dot) break;
            dot->setVisible(false);
            dot->setColor(kDotColour);
            json->addChild(dot, k == 1 ? z + 1 : z - 2);
            l.dots.push_back(dot);
        }
    }
}

void P007::initSelectPanel() {
    KQLayerJson* json = getSceneJson();
    for (const char* name : {"playcount_01", "playcount_02"}) {
        // The two counters and the finger below are not among the nodes findNodes insists on,
        // hence the tests here.
        if (engine::Label* count = json->getSubLabel(name)) {
            count->setVisible(false);
            count->setString("000");
        }
    }
    for (SLizard* l : {&_lizard1, &_lizard2}) l->indicator->setVisible(false);
    _arrowRotation->setVisible(true);
    // The arrow is visible but fully transparent, because its animation starts with a fade-in and
    // works on the opacity alone.
    _arrowRotation->setOpacity(0);
    if (engine::Node* finger = json->getSubNode("finger_pos")) {
        finger->setVisible(false);
        finger->setOpacity(0);
    }

    // A failure here is only logged, and the rest of the set-up goes on.
    if (!VersusPanel::initModePanel(_select, getVisibleRect(),
                                    [this](engine::Node* n, KQTouchEvent* e) { onSelectVSClick(n, e); }))
        engine::logf(engine::LogLevel::Debug, kTag, "%s: the mode panel lacks its frame or a button", __func__);
    _iconTip->setVisible(false);
}

void P007::initWinners() {
    // The layer is shown while both signs in it are hidden, so the end has only one sign to bring
    // out.
    _winerLayer->setVisible(true);
    for (SLizard* l : {&_lizard1, &_lizard2}) {
        l->winner->setVisible(false);
        if (auto* particle = dynamic_cast<engine::ParticleSystemQuad*>(l->winner->getChildByName("Particle")))
            particle->stopSystem();
    }
}

// ---- entry ----

void P007::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    if (!ready()) return;
    Common::sound.play("Common:001");
    Common::sound.play(kEntryVoice);
    // The first lizard's update starts with the scene, as the tutorial already needs it; the
    // second one's waits for the end of the count-down.
    schedule([this](float dt) { updatePlayer01(dt); }, kTongueTick, "updatePlayer01");
    startCloudDrift();
    const float happy = GameUtils::getAnimationDuration(_lizard1.front, "aniHappy");
    // The next step waits for the whole greeting: with an aniHappy of 2 seconds, afterGreeting
    // runs 2.5 seconds after the entry.
    runAction(engine::Sequence::create(engine::DelayTime::create(0.5f), call([this] { playGreeting(); }),
                                       engine::DelayTime::create(happy),
                                       call([this] { afterGreeting(); }), nullptr));
}

void P007::afterGreeting() {
    _tutorial = GameSaveData::getInstance()->getIsP007FirstIn();
    if (_tutorial)
        addTutorialBug();
    else
        showSelect();
}

void P007::onExit() {
    PBase::onExit();
    // The drift starts itself anew after each pass, so it has to be stopped by its tag. The cloud
    // can be null if the layout was incomplete.
    if (_cloud) _cloud->stopActionByTag(kTagCloudDrift);
}

void P007::playGreeting() {
    Common::sound.play("P007:006");
    for (SLizard* l : {&_lizard1, &_lizard2}) {
        // The two halves of a lizard get the same animations together, or they would drift apart.
        for (KQSkeletonAnimation* s : {l->front, l->back}) {
            s->playAnimation("aniHappy", false, 0);
            s->addAnimation("aniIdle", true, 0);
        }
    }
}

// Places the cloud 200 outside one side, chosen at random, lets it wait and cross, and then calls
// itself for the next pass.
void P007::startCloudDrift() {
    const engine::Rect visible = getVisibleRect();
    const bool fromLeft = KQUtils::randomInt(2) == 0;
    const float r = static_cast<float>(KQUtils::randomInt(50)) * (KQUtils::randomInt(2) == 0 ? -1.0f : 1.0f);
    // The shift of less than 50 up or down starts from the present height, so the shifts of
    // successive passes add up.
    const float y = _cloud->getPositionY() + r;
    _cloud->setPosition(Vec2(fromLeft ? visible.getMinX() - 200 : visible.getMaxX() + 200, y));
    const float wait = 3 + 0.1f * static_cast<float>(KQUtils::randomInt(50));
    // The crossing takes 30 seconds for 1363 points, about 45 a second.
    auto* drift = engine::Sequence::create(engine::DelayTime::create(wait),
                                           engine::MoveBy::create(30, Vec2(fromLeft ? 1363 : -1363, 0)),
                                           call([this] { startCloudDrift(); }), nullptr);
    drift->setTag(kTagCloudDrift);
    _cloud->runAction(drift);
}

// ---- tutorial ----

void P007::addTutorialBug() {
    KQSkeletonAnimationEx* bug = createBug(getRandomAddBugIndex());
    // Nothing below may run without a bug, as it is used untested from here on.
    if (!bug) return;
    _tutorialBug = bug;
    bug->setScale(0.5f);
    const engine::Rect visible = getVisibleRect();
    // Starts 50 to the left of the visible part, at half its height, and flies to the middle of
    // the window.
    bug->setPosition(Vec2(visible.getMinX() - 50, visible.getMidY()));
    // The hit check hangs on the change of position, so it runs as the bug moves.
    bug->SetPositionChangeCallBack([this](engine::Node* node) { CheckBugHitMosue(node); });
    Common::sound.play(kBugBuzz);
    bug->runAction(engine::Sequence::create(
        engine::EaseSineOut::create(engine::MoveTo::create(3, Vec2(getWinSize().width / 2, getWinSize().height / 2))),
        engine::DelayTime::create(0.5f), call([this] {
            // The arrow and the touch area come on only when the bug has arrived and rested for
            // half a second, so the child cannot shoot before there is a still target.
            playArrowRotationAni(0, 3);
            _touchArea01->setEnabled(true, true);
        }),
        nullptr));
}

void P007::playArrowRotationAni(float delay, float pause) {
    // Builds a fresh action at each call, so the delayed branch makes its own only when the delay
    // is over. One swing takes 1.32 seconds; three swings, both fades and a pause of 3 make a
    // round of 7.56.
    auto swing = [pause] {
        auto* each =
            engine::Sequence::create(engine::RotateTo::create(0.33f, -20), engine::RotateTo::create(0.33f, 0),
                                     engine::RotateTo::create(0.33f, 20), engine::RotateTo::create(0.33f, 0), nullptr);
        auto* forever = engine::RepeatForever::create(
            engine::Sequence::create(engine::FadeIn::create(0.3f), engine::Repeat::create(each, 3),
                                     engine::FadeOut::create(0.3f), engine::DelayTime::create(pause), nullptr));
        forever->setTag(kTagArrowSwing);
        return forever;
    };
    if (delay > 0) {
        engine::Node* arrow = _arrowRotation;
        auto* later = engine::Sequence::create(engine::DelayTime::create(delay),
                                               call([arrow, swing] { arrow->runAction(swing()); }), nullptr);
        // The delay has its own tag, so the arrow can be called off before it has begun to swing.
        later->setTag(kTagArrowDelay);
        _arrowRotation->runAction(later);
    } else {
        _arrowRotation->runAction(swing());
    }
}

void P007::stopArrowRotationAni() {
    // Either the delay or the swing may be running, so both tags are stopped. The fade then brings
    // the arrow back to the transparency from which a later fade-in starts.
    _arrowRotation->stopActionByTag(kTagArrowDelay);
    _arrowRotation->stopActionByTag(kTagArrowSwing);
    _arrowRotation->runAction(engine::FadeOut::create(0.2f));
}

// ---- mode panel ----

void P007::showSelect() {
    // Clicks are refused while the panel is still flying in; the flag is raised when it has
    // arrived.
    _selectClickable = false;
    _select->setVisible(true);
    Common::sound.play("Common:popup", 0, 0.5f, false, nullptr, 1);
    const engine::Rect visible = getVisibleRect();
    _select->runAction(engine::Sequence::create(
        engine::EaseBackOut::create(engine::MoveTo::create(0.5f, Vec2(visible.getMidX(), visible.getMidY()))),
        call([this] {
            _selectClickable = true;
            _select->setEnabled(true, true);
        }),
        nullptr));
}

void P007::onSelectVSClick(engine::Node* node, KQTouchEvent*) {
    if (!_selectClickable) return;
    Common::sound.play("Common:button");
    // The button's tag tells the modes apart: zero means two players, any other value a game
    // against the computer.
    _mode = node->getTag() != 0 ? kModePve : kModePvp;
    // Lowered before the start, so a second click cannot start another count-down.
    _selectClickable = false;
    startP007Game();
}

void P007::startP007Game() {
    Common::sound.play("Common:popup", 0, 0.5f, false, nullptr, 1);
    // The saved position is where the panel goes back to; the count-down follows half a second
    // after it gets there, one second after the click.
    auto* away = engine::EaseBackIn::create(engine::MoveTo::create(0.5f, _select->getSavedPosition()));
    _select->runAction(
        engine::Sequence::create(away, engine::DelayTime::create(0.5f), call([this] { startCountDown(); }), nullptr));
}

void P007::startCountDown() {
    auto countDown = [this] {
        // The entry voice may still be running and would talk over the count-down.
        Common::sound.stop(kEntryVoice);
        countDownAction(Vec2::ZERO);
    };
    // Against the computer the arrow shows the child its lizard first.
    if (_mode == kModePve)
        playArrowTip(_iconTip, countDown);
    else
        countDown();
}

void P007::playArrowTip(engine::Node* sprite, const std::function<void()>& callback) {
    Versus::playArrowTip(sprite, callback);
}

// ---- count-down and clock ----

void P007::onCountDownActionFinish() {
    if (!ready()) return;
    // Bugs and clock start together, so the playing time counts from the first chance of a bug.
    startAddBug();
    // The first function only raises _gameOver, the second runs the whole end, and the third
    // animates the label. The tag lets overP007Game stop the clock.
    _clock.start(this, kTagClock, _timeLabel,
                 {[this] { _gameOver = true; }, [this] { overP007Game(); },
                  [this](engine::Node* label) { playLabelTip(label); }});
    if (_mode == kModePve) {
        _touchArea03->setEnabled(true, true);
        // The record must name the area in use, because overP007Game switches off whatever area it
        // holds.
        _lizard1.area = _touchArea03;
        // The computer plays the second lizard, so its area takes no touches.
        _touchArea02->setEnabled(false, true);
    } else {
        _touchArea01->setEnabled(true, true);
        _touchArea02->setEnabled(true, true);
    }
    schedule([this](float dt) { updatePlayer02(dt); }, kTongueTick, "updatePlayer02");
}

// ---- the end ----

void P007::overP007Game() {
    // Input goes first, so no new shot can begin while the result is being worked out.
    for (SLizard* l : {&_lizard1, &_lizard2}) l->area->setEnabled(false, true);
    stopActionByTag(kTagBugSpawner);
    stopActionByTag(kTagClock);
    _gameOver = true;
    // The scores are stored before the delay below, so the result is in place when pGameFinish
    // runs.
    setGameScore();
    playDragonAni();
    for (SLizard* l : {&_lizard1, &_lizard2}) {
        hideDots(*l);
        l->indicator->stopAllActions();
        l->indicator->setVisible(false);
    }
    // The delay leaves time for the lizards' last animation and the winner's sign.
    runActionDelay(kEndDelay, [this] {
        Common::sound.stop(kBugBuzz);
        pGameFinish();
    });
}

void P007::setGameScore() { Versus::storeResult("p007", _mode == kModePve, _lizard1.score, _lizard2.score); }

void P007::playDragonAni() {
    // The flag makes the final animation run once, even if the end is reached again.
    if (_endAniPlayed) return;
    _endAniPlayed = true;
    const int s1 = _lizard1.score, s2 = _lizard2.score;
    // With no points on either side both lizards are unhappy, and there is neither a cheer nor a
    // winner's sign.
    if (s1 == 0 && s2 == 0) {
        playLizards(_lizard1, "aniUnhappy", true);
        playLizards(_lizard2, "aniUnhappy", true);
        return;
    }
    Common::sound.play("P007:006");
    // A lizard is happy if it has at least as many points as the other: at 3 to 5 only the second
    // cheers and gets the sign, at 4 to 4 both cheer.
    playLizards(_lizard1, s1 >= s2 ? "aniHappy" : "aniUnhappy", true);
    playLizards(_lizard2, s2 >= s1 ? "aniHappy" : "aniUnhappy", true);
    playWinerAni(s2 > s1 ? 2 : 1);
}

void P007::playLizards(SLizard& lizard, const char* animation, bool loop) {
    // Played on track 0, so the colour on track 1 stays.
    for (KQSkeletonAnimation* s : {lizard.front, lizard.back}) s->playAnimation(animation, loop, 0);
}

void P007::playWinerAni(int k) { VersusPanel::playWinnerSign(lizardOf(k).winner, RHAniTypeShowBounce); }
