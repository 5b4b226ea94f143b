/*
 * Runs the star-catching round: finds the layout's nodes, plays the one-star tutorial if it is
 * still due, moves the fairy after the finger, and sends and counts stars until super mode takes
 * over. Touch callbacks record a target and a grab offset, which MakeFairyMove() turns into
 * motion. Normal stars test themselves against the catch area through their position callbacks,
 * and eatStar() feeds the shared count and the bar. The layout has to be loaded before InitGame(),
 * and the step scheduled after the count-down serves both modes, chosen by m_bNormalMode.
 */
#include "scenes/p008/p008.h"

#include <cstdlib>

#include "app/common/common.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/event/touch.h"
#include "engine/nodes/particle_system.h"
#include "play/utils/game_utils.h"
#include "play/utils/progress_default.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_ex.h"

using engine::Node;
using engine::Vec2;

bool P008::m_bDoneNoviceGuide = false;

namespace {

PLoader s_loader(P008::kGameNumber, &P008::createSceneNode, &P008::asyncLoadSceneResource);

constexpr const char* kStarFile = "game/p008_skymirror/star0%d.png";
constexpr float kStarStartX = -90;
constexpr float kStarScale = 0.8f;
// Distance to the right over kStarFlightSeconds: 1500 in 3 seconds is 500 units a second, from x =
// -90 to 1410.
constexpr float kStarFlight = 1500;
constexpr float kStarFlightSeconds = 3;
constexpr float kNoviceMoveSeconds = 0.5f;
constexpr float kCountDownAfterNovice = 1.0f;
constexpr float kFingerInterval = 3;
constexpr float kFingerRestartDelay = 3;
constexpr float kFingerSpeed = 500;
constexpr float kReminderInterval = 10;
constexpr int kEffectZ = 999999;
constexpr const char* kVoices[] = {"Voice:boy_p008_01", "Voice:boy_p008_02"};

}  // namespace

float P008::randomUnit() { return static_cast<float>(static_cast<double>(lrand48()) / 2147483648.0); }

// ---- registration ----

Node* P008::createSceneNode(void* data) {
    return createScene<P008>(data, true);
}

void P008::asyncLoadSceneResource() { KQLayerJsonPreload::getInstance()->asyncPreload(kLayoutFile, nullptr, nullptr); }

// ---- set-up ----

bool P008::init() {
    if (!PBase::init()) return false;
    initSceneJson(kLayoutFile);
    return true;
}

void P008::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    // Has to follow the base call, since InitGame() looks its nodes up in the layout loaded there.
    InitGame();
}

void P008::InitGame() {
    KQLayerJson* json = getSceneJson();
    // Without a layout the node pointers stay null; the later steps test the ones they need.
    if (!json) return;
    m_voices.assign(std::begin(kVoices), std::end(kVoices));
    m_waringNodeY = json->getSubNode("waringNodeY");
    m_waringNodeX = json->getSubNode("waringNodeX");
    m_warning = json->getSubSprite("warning");
    m_noviceStar = json->getSubSprite("noviceStar");
    m_fairy = json->getSubParticle("fairy");
    m_npcAni = json->getSubSkeleton("npcAni");
    m_starArea = json->getSubLayer("starArea");
    m_beginPos = json->getSubNode("beginPos");
    m_touchNpcLayer = json->getSubLayer("touchNpcLayer");
    m_noviceNpcNode = json->getSubNode("noviceNpcNode");
    m_starLayer = json->getSubLayer("starLayer");
    m_normalStarY1 = json->getSubNode("normalStarY1");
    m_normalStarY2 = json->getSubNode("normalStarY2");
    if (m_warning) m_warning->setVisible(false);

    if (m_touchNpcLayer) {
        m_touchNpcLayer->noClickMoveEffect();
        m_touchNpcLayer->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onNpcTouchAble(n, e); });
        m_touchNpcLayer->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onNpcTouchMove(n, e); });
        m_touchNpcLayer->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onNpcTouchEnd(n, e); });
        // She cannot be grabbed until the tutorial has brought her in or the count-down has
        // finished.
        m_touchNpcLayer->setEnabled(false, true);
        // With the tutorial done there is no glide-in, so she is put straight at the x where it
        // would have ended.
        if (m_bDoneNoviceGuide && m_noviceNpcNode) m_touchNpcLayer->setPositionX(m_noviceNpcNode->getPositionX());
    }
    initScenery();
    initObstacles();
    initFigures();

    m_progressBar = ProgressDefault::create(json);
    Node* barPos = json->getSubNode("progressBar_pos");
    if (m_progressBar) {
        if (barPos) m_progressBar->setPosition(barPos->getPosition());
        // A full bar triggers nothing by itself; the switch to super mode comes from the star
        // count in CheckStarHitArea().
        m_progressBar->setOnProgressComplete([] {});
        json->addChild(m_progressBar, barPos ? barPos->getLocalZOrder() : 0);
    }
}

// ---- entry ----

void P008::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    StartBgMove();
    if (m_progressBar) m_progressBar->showProgress(true);
    // On the tutorial path the count-down comes later, from CheckNoviceStar().
    if (m_bDoneNoviceGuide)
        countDownAction(Vec2::ZERO);
    else
        DoNoviceGuide();
}

void P008::onNextButtonClick() { hideNextButton(); }

// ---- tutorial ----

void P008::DoNoviceGuide() {
    if (!m_noviceStar || !m_touchNpcLayer || !m_noviceNpcNode) return;
    const Vec2 starTarget(getVisibleRect().getMidX(), m_noviceStar->getPositionY());
    const Vec2 fairyTarget(m_noviceNpcNode->getPositionX(), m_touchNpcLayer->getPositionY());
    // The sequence runs on the star, so this wrapper is what lets one of its steps move the
    // fairy's layer. The star arrives first, then the fairy, and touch opens after 2 x 0.5 = 1
    // second.
    auto* fairyIn =
        engine::TargetedAction::create(m_touchNpcLayer, engine::MoveTo::create(kNoviceMoveSeconds, fairyTarget));
    m_noviceStar->runAction(engine::Sequence::create(
        engine::MoveTo::create(kNoviceMoveSeconds, starTarget), fairyIn, engine::CallFunc::create([this] {
            m_touchNpcLayer->setEnabled(true, true);
            if (m_beginPos)
                playFingerTip(m_beginPos->getParent()->convertToWorldSpace(m_beginPos->getPosition()),
                              m_noviceStar->getPosition(), 0, kFingerInterval, true, 0, kFingerSpeed);
        }),
        nullptr));
}

void P008::CheckNoviceStar() {
    // The done flag set below makes this return from then on, so the count-down is requested only
    // once although the test is repeated.
    if (m_bDoneNoviceGuide || !m_noviceStar || !m_noviceStar->isVisible() || !m_starArea) return;
    const Vec2 star = m_noviceStar->getParent()->convertToWorldSpace(m_noviceStar->getPosition());
    if (!m_starArea->getContentRectInWorld().containsPoint(star)) return;
    m_starArea->runActionDelay(kCountDownAfterNovice, [this] { countDownAction(Vec2::ZERO); });
    m_bDoneNoviceGuide = true;
    m_touchNpcLayer->setEnabled(false, true);
    m_noviceStar->setVisible(false);
    // The tutorial star counts like any other: with the count at 0, the round begins with 1 star
    // and the bar at 2.
    if (m_iStarCount < kStarsForSuperMode) eatStar(m_noviceStar);
}

// ---- the fairy ----

bool P008::onNpcTouchAble(Node*, KQTouchEvent* event) {
    if (!m_bDoneNoviceGuide) stopFingerTip();
    const Vec2 at = event->touch->getLocation();
    m_fingerTarget = at;
    // Keeps the gap between the finger and the layer's origin, so she does not jump to centre on
    // the finger when grabbed.
    m_grabOffset = at - m_touchNpcLayer->getPositionWorld();
    return true;
}

bool P008::onNpcTouchMove(Node*, KQTouchEvent* event) {
    // The layer can be disabled in the middle of a drag; the touch is then ended here instead of
    // holding on to her.
    if (!m_touchNpcLayer->isEnabled()) m_touchNpcLayer->endThisTouch(event->touch);
    m_fingerTarget = event->touch->getLocation();
    return false;
}

void P008::onNpcTouchEnd(Node*, KQTouchEvent* event) {
    // Letting go before the tutorial star is caught brings the finger hint back after 3 seconds.
    if (!m_bDoneNoviceGuide && m_beginPos && m_noviceStar)
        playFingerTip(m_beginPos->getParent()->convertToWorldSpace(m_beginPos->getPosition()),
                      m_noviceStar->getPosition(), kFingerRestartDelay, kFingerInterval, true, 0, kFingerSpeed);
    m_fingerTarget = event->touch->getLocation();
}

// Moves the fairy by a share of the remaining distance, so she starts fast and slows as she
// arrives. The share is taken per call, not per second, so her speed follows the frame rate.
void P008::MakeFairyMove() {
    if (!m_touchNpcLayer) return;
    const engine::Rect& visible = getVisibleRect();
    Vec2 target = m_fingerTarget;
    // The lower limit is the height from GetAdsH(), without the inset used on the other three
    // sides.
    if (target.y < GetAdsH())
        target.y = GetAdsH();
    else if (target.y > visible.getMaxY() - kEdgeInset)
        target.y = visible.getMaxY() - kEdgeInset;
    if (target.x < visible.getMinX() + kEdgeInset)
        target.x = visible.getMinX() + kEdgeInset;
    else if (target.x > visible.getMaxX() - kEdgeInset)
        target.x = visible.getMaxX() - kEdgeInset;
    // The limited value is stored back, so getFingerTarget() returns a point within the limits
    // after this step.
    m_fingerTarget = target;
    const Vec2 from = m_touchNpcLayer->getPositionWorld();
    // The offset is added to her position so that the grabbed point, not the origin, heads for the
    // finger. With 400 left she moves 100, then 75 of the remaining 300.
    m_touchNpcLayer->setPositionWorld(from + (target - (from + m_grabOffset)) * kFollowShare);
}

// ---- after the count-down ----

void P008::onCountDownActionFinish() {
    PlayNpcSound();
    // No normal star flies before this, because the step that makes them starts only here.
    schedule([this](float dt) { MainLogicDt(dt); }, kMainLogicKey);
    if (m_touchNpcLayer) m_touchNpcLayer->setEnabled(true, true);
    MakeOneObstacleMove();
}

void P008::MainLogicDt(float dt) {
    if (!m_bNormalMode) {
        m_fSuperTime -= dt;
        // Null when no figure is out; the time has already been counted down above either way.
        if (m_currentFigure) {
            // A caught last star stops the figure; the copy keeps the walk safe.
            const engine::Vector<Node> stars = m_currentFigure->getChildren();
            for (Node* star : stars) CheckHitOneSuperStar(star);
        }
        if (m_fSuperTime <= 0) FinshGame();
        return;
    }
    m_fStarTimer += dt;
    // The timer starts at the full interval, so the first star comes on the first step with time
    // in it. Resetting to 0 drops any excess, so later gaps run slightly over 0.5 seconds.
    if (m_fStarTimer > kStarInterval) {
        MakeOneStarLogic();
        m_fStarTimer = 0;
    }
}

// ---- normal stars ----

void P008::MakeOneStarLogic() {
    if (!m_starLayer || !m_normalStarY1 || !m_normalStarY2) return;
    char file[64];
    // The remainder 0 to 4 plus 1 picks one of star01.png to star05.png.
    std::snprintf(file, sizeof file, kStarFile, static_cast<int>(lrand48() % 5 + 1));
    KQSpriteEx* star = KQSpriteEx::create(file, true);
    if (!star) return;
    m_starLayer->addChild(star);
    const float low = m_normalStarY1->getPositionY();
    // A random height between the two marker nodes.
    const float y = low + randomUnit() * (m_normalStarY2->getPositionY() - low);
    star->setPosition(Vec2(kStarStartX, y));
    star->setScale(kStarScale);
    // Set after the star is placed, so the first test comes with the flight; from then on each
    // movement of the star runs the catch test.
    star->SetPositionChangeCallBack([this](Node* n) { CheckStarHitArea(n); });
    // A caught star is only hidden, so this sequence carries it on and removes it at the end of
    // its flight, like a missed one.
    star->runAction(engine::Sequence::create(engine::MoveBy::create(kStarFlightSeconds, Vec2(kStarFlight, 0)),
                                             engine::RemoveSelf::create(), nullptr));
}

void P008::CheckStarHitArea(Node* star) {
    // Nothing is caught while the fairy is disabled, and a hidden star has been counted already.
    if (!m_touchNpcLayer || !m_touchNpcLayer->isEnabled() || !m_starArea || !star->isVisible()) return;
    // At 50 stars the rest fly past uncounted, so the switch below is reached only by the star
    // that makes the count 50.
    if (m_iStarCount > kStarsForSuperMode - 1) return;
    const Vec2 at = star->getParent()->convertToWorldSpace(star->getPosition());
    if (!m_starArea->getContentRectInWorld().containsPoint(at)) return;
    eatStar(star);
    if (m_iStarCount == kStarsForSuperMode) {
        Common::sound.play("P008:002");
        ShiftToSuperMode();
    }
}

void P008::eatStar(Node* star) {
    Common::sound.play("P008:001");
    star->setVisible(false);
    ++m_iStarCount;
    PlayEatParticle(star);
    // The count is raised first, so the bar includes this star: the 25th sets it to 50.
    if (m_progressBar) m_progressBar->setPercentage(kPercentPerStar * static_cast<float>(m_iStarCount));
}

// Plays a burst at the fairy and, separately, flies a copy of the star to the progress bar's
// marker. Without a marker or a copyable star only the burst appears.
void P008::PlayEatParticle(Node* star) {
    KQLayerJson* json = getSceneJson();
    if (json && m_fairy)
        GameUtils::playParticleToNode(json, "particles/eatstar.plist",
                                      m_fairy->getParent()->convertToWorldSpace(m_fairy->getPosition()), false,
                                      kEffectZ);
    KQBase* source = KQBase::convertToKQBase(star);
    KQLayer* marker = m_progressBar ? m_progressBar->getProgressStar() : nullptr;
    if (!source || !marker) return;
    Node* flyer = Node::create();
    marker->addChild(flyer);
    // Converted through world space into the marker's space, so the copy sets off from where the
    // star was caught.
    flyer->setPosition(marker->convertToNodeSpace(star->getParent()->convertToWorldSpace(star->getPosition())));
    KQBase* copy = source->cloneToNode(flyer, KQBase::kCloneKeepZOrder, false, true);
    if (copy) {
        Node* clone = copy->nodeInstance();
        // Visibility, scale and opacity are set outright because the source star has just been
        // hidden and normal ones fly at 0.8 scale.
        clone->setVisible(true);
        clone->setScale(1);
        clone->setOpacity(255);
        GameUtils::playParticleToNode(flyer, "particles/follow.plist",
                                      clone->getParent()->convertToWorldSpace(clone->getPosition()), false, kEffectZ);
        // Timed to the flyer: the copy waits out the 0.5 second flight, then fades for 0.5. The
        // flyer is removed at 1.5 seconds, after the fade is over.
        clone->runAction(engine::Sequence::create(engine::DelayTime::create(0.5f), engine::FadeOut::create(0.5f),
                                                  nullptr));
    }
    Node* pos = marker->getChildByName("pos");
    // Without a "pos" child the copy lands on the marker's own origin.
    const Vec2 landing = pos ? pos->getPosition() : Vec2::ZERO;
    flyer->runAction(engine::Sequence::create(engine::MoveTo::create(0.5f, landing), engine::DelayTime::create(1),
                                              engine::RemoveSelf::create(), nullptr));
}

// ---- voices ----

void P008::PlayNpcSound() {
    // Shuffling and taking the front plays one voice at random and keeps the list whole for the
    // next call.
    GameUtils::MakeRandomVector(m_voices);
    if (!m_voices.empty()) Common::sound.play(m_voices.front());
    if (!m_waringNodeX) return;
    auto* reminder = engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(kReminderInterval), engine::CallFunc::create([] {
            // The reminder comes round every 10 seconds, the first after 10, and is skipped for
            // that turn while the other sound is playing.
            if (!Common::sound.isPlaying("P008:009")) Common::sound.play("P008:010");
        }),
        nullptr));
    // The tag lets the endless action be found and stopped later.
    reminder->setTag(kActionTag);
    m_waringNodeX->runAction(reminder);
}
