/*
 * Drives the scene from one counter, m_iStep, which nextStep moves on and the touch handlers read
 * to choose between folding and painting. init loads the layout, initData collects its layers,
 * derives the corner points and installs the handlers, and the end of the enter transition starts
 * the counter. Where a step plays a layout animation, a callback timed to its length opens the
 * next part. During painting, a repeating check compares painted with paintable pixels and offers
 * the next button. m_aniWindmill doubles as the ready mark: it is null after a failed set-up, and
 * nextStep then does nothing.
 */
#include "scenes/p003_01/p003_01.h"

#include <cstdio>

#include "app/common/common.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/base/log.h"
#include "play/colouring/draw_layer.h"
#include "play/utils/game_utils.h"
#include "play/utils/tip_arrow_sprite.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::Node;
using engine::Sequence;
using engine::Vec2;

// Counterclockwise from the positive x axis, in the order of kCornerOffsets: corner 0 lies at
// (+200, +200) from the centre, so its way back to the centre points at 225 degrees.
const float P003_01::g_pointDegree[kCorners] = {225, 135, 45, 315};
const float P003_01::kScissorsArrowDegree[kCorners] = {-45, 45, 135, -135};

namespace {

// Constructed during static initialization, so the scene number and its two functions are handed
// over without a call from elsewhere.
PLoader s_loader(P003_01::kGameNumber, &P003_01::createSceneNode, &P003_01::asyncLoadSceneResource);

constexpr const char* kTag = "KQUtils";
constexpr const char* kCheckKey = "updateCheckPixel";
// The corner points' offsets from the windmill centre, corner 0 to 3.
const Vec2 kCornerOffsets[P003_01::kCorners] = {
    {P003_01::kCornerOffset, P003_01::kCornerOffset},
    {P003_01::kCornerOffset, -P003_01::kCornerOffset},
    {-P003_01::kCornerOffset, -P003_01::kCornerOffset},
    {-P003_01::kCornerOffset, P003_01::kCornerOffset}};

}  // namespace

P003_01::~P003_01() = default;

// snprintf cuts the result at 95 characters. A format with a single placeholder ignores b.
std::string P003_01::named(const char* format, int a, int b) {
    char name[96];
    std::snprintf(name, sizeof name, format, a, b);
    return name;
}

// ---- registration ----

Node* P003_01::createSceneNode(void* data) { return createScene<P003_01>(data, true); }

// Preloads the same file that init passes to initSceneJson. Both callbacks are null, so nothing
// here waits for the result.
void P003_01::asyncLoadSceneResource() {
    KQLayerJsonPreload::getInstance()->asyncPreload(kLayoutFile, nullptr, nullptr);
}

// ---- set-up ----

bool P003_01::init() {
    // Only a failing base stops the scene. A missing layout still returns true and leaves a scene
    // whose nextStep does nothing.
    if (!PBase::init()) return false;
    initSceneJson(kLayoutFile);
    return true;
}

// The base must run first, because initData reads the layout through getSceneJson.
void P003_01::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    initData();
}

void P003_01::initData() {
    KQLayerJson* json = getSceneJson();
    if (!json) {
        engine::logf(engine::LogLevel::Warn, kTag, "%s: no layout %s", __func__, kLayoutFile);
        return;
    }
    m_layerBook = json->getSubLayer("layer_book");
    m_layerBox = json->getSubLayer("layer_box");
    m_layerWood = json->getSubLayer("layer_wood");
    m_aniWindmill = json->getSubLayer("layer_aniWindmill");
    if (!m_layerBook || !m_layerBox || !m_layerWood || !m_aniWindmill) {
        engine::logf(engine::LogLevel::Warn, kTag, "%s: %s lacks the book, box, palette or windmill", __func__,
                     kLayoutFile);
        // Cleared even when only another layer is missing, since nextStep and playStepPraise test
        // this pointer alone.
        m_aniWindmill = nullptr;
        return;
    }
    for (const char* name : {"test", "test2"})
        if (Node* node = json->getSubNode(name)) node->setVisible(false);
    m_aniWindmill->setLocalZOrder(m_layerBook->getLocalZOrder() - 1);
    // The corner points are fixed from this position once and do not follow the windmill later. A
    // centre of (500, 400) gives corner 0 at (700, 600) and corner 2 at (300, 200).
    m_centre = m_aniWindmill->getPosition();
    for (int i = 0; i < kCorners; ++i) m_cornerPoints[i] = m_centre + kCornerOffsets[i];
    m_aniWindmill->setVisible(false);
    char name[32];
    // Hides the skins from "01_down_01" to "04_up_03", four corners by three sheets by two sides.
    // Names the layout lacks are skipped.
    for (int k = 1; k <= kCorners; ++k) {
        for (int n = 1; n <= 3; ++n) {
            for (const char* form : {"%02d_down_%02d", "%02d_up_%02d"}) {
                std::snprintf(name, sizeof name, form, k, n);
                if (Node* skin = m_aniWindmill->getChildByName(name)) skin->setVisible(false);
            }
        }
    }
    m_layerStick = json->getSubLayer("layer_stick");
    if (m_layerStick) m_layerStick->setVisible(false);

    initClippingNode();
    initPaperNodes();
    initScissors();
    initPaintNodes();
    initStickPinWind();

    json->noClickMoveEffect();
    json->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onScenceTouchAble(n, e); });
    json->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onScenceWillMoveTo(n, e); });
    json->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onScenceTouchEnded(n, e); });
    // Touches on the layout stay off until nextStep enables them for folding and again for
    // painting.
    json->setEnabled(false, false);
    showPaper(0, -1);
}

void P003_01::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    nextStep();
}

void P003_01::onNextButtonClick() {
    PBase::onNextButtonClick();
    nextStep();
}

// ---- the step machine ----

void P003_01::playPaperMoveAni(const std::string& name, float delay, float extra,
                               const std::function<void()>& callback) {
    // Without a layout nothing is scheduled, so the callback never runs.
    KQLayerJson* json = getSceneJson();
    if (!json) return;
    const float duration = json->getAnimationDuration(name.c_str());
    std::function<void()> done = callback ? callback : [] {};
    // The callback follows the clock, not the animation's own end: with delay 0.5, a 2 s animation
    // and extra 0.5 it runs after 3 s. The layout is fetched again when the delay is over instead
    // of being kept in the lambda.
    runAction(Sequence::create(DelayTime::create(delay), CallFunc::create([this, name] {
                                   if (KQLayerJson* layout = getSceneJson())
                                       layout->playAnimation(name.c_str(), false, false, nullptr, nullptr);
                               }),
                               DelayTime::create(duration + extra), CallFunc::create(done), nullptr));
}

void P003_01::playPaperMoveAni(const std::string& name, float delay, float extra) {
    playPaperMoveAni(name, delay, extra, nullptr);
}

void P003_01::playStepPraise(bool withScore) {
    if (!m_aniWindmill) return;
    if (withScore)
        showScore(m_aniWindmill->getParent()->convertToWorldSpace(m_aniWindmill->getPosition()), nullptr, 1.0f);
    GameUtils::playParticle(m_aniWindmill, "particles/correct02.plist", Vec2::ZERO, kParticleZ, true);
}

void P003_01::nextStep() {
    KQLayerJson* json = getSceneJson();
    if (!json || !m_aniWindmill) return;
    // The case label is the step being left. Each case up to 6 stores the new number before its
    // other work, so touch handlers and callbacks already see the new stage.
    switch (m_iStep) {
    case 0:
        m_iStep = 1;
        // Goes straight on to case 1, so one call takes a fresh scene to step 2.
        nextStep();
        break;
    case 1:
        m_iStep = 2;
        Common::sound.play("Common:move", 0, 0.5f, false, nullptr, 1.0f);
        Common::sound.play("Voice:girl_p003_01");
        playPaperMoveAni("aniIn", 0.5f, 0, [this] { startRandomIcon(); });
        break;
    case 2:
        m_iStep = 3;
        stopRandomIcon();
        // The book leaves with "aniOut": a colour or arrow touched on the way must not
        // show the next button again and skip the cutting.
        m_layerBook->setEnabled(false, true);
        for (KQSprite* arrow : m_arrowButtons)
            if (arrow) arrow->setEnabled(false, true);
        setPaperSkin();
        showLayer();
        initDropVec();
        Common::sound.play("Voice:girl_p003_02");
        Common::sound.play("P003:005", 0, 0.5f, false, nullptr, 1.0f);
        playPaperMoveAni("aniOut", 0, 1.0f, [this] { randomShowScissors(true); });
        break;
    case 3:
        m_iStep = 4;
        playStepPraise(true);
        // With m_iStep at 4, the enabled layout sends its touches to the fold handlers.
        json->setEnabled(true, false);
        playFingerMoveTip();
        break;
    case 4:
        m_iStep = 5;
        Common::sound.play("Voice:girl_p003_03");
        playStepPraise(false);
        // The key lets the next step cancel exactly this timer.
        schedule([this](float dt) { updateCheckPixel(dt); }, kCheckInterval, kCheckKey);
        json->setEnabled(true, false);
        m_layerWood->setEnabled(false, true);
        m_layerBox->setEnabled(false, true);
        if (m_stampPanel) m_stampPanel->setVisible(true);
        if (m_pinPanel) m_pinPanel->setVisible(false);
        Common::sound.play("P003:007");
        playPaperMoveAni("aniIn2", 0.5f, 0, [this] { startPainting(); });
        break;
    case 5:
        m_iStep = 6;
        // Set ahead of the rest so that updateCheckPixel can no longer bring the next button back.
        m_bPaintingOver = true;
        unschedule(kCheckKey);
        m_layerWood->setEnabled(false, true);
        m_layerBox->setEnabled(false, true);
        json->setEnabled(false, false);
        if (m_pen) m_pen->setEnabled(false, true);
        playStepPraise(true);
        playRandomStickOrPinTip(3);
        if (m_pen) {
            m_pen->runAction(Sequence::create(engine::FadeOut::create(0.2f), CallFunc::create([this] { endPainting(); }),
                                              nullptr));
        } else {
            // Without a pen there is no fade to wait for, but the stage must still go on.
            endPainting();
        }
        break;
    case 6:
        m_iStep = 7;
        // Called before the praise and "aniOut3" are started.
        captureGameScreen();
        Common::sound.play("P003:017");
        playStepPraise(true);
        playPaperMoveAni("aniOut3", 0, 0.5f, [this] { startWind(); });
        break;
    case 7:
        json->setEnabled(false, true);
        for (int i = 0; i < kCorners; ++i) {
            if (m_scissors[i]) m_scissors[i]->removeFromParentAndCleanup(true);
            // The pointers are dropped together with the nodes, so getScissors cannot return a
            // removed one.
            m_scissors[i] = nullptr;
            m_scissorsSkeletons[i] = nullptr;
        }
        m_scissorsToShow.clear();
        Common::sound.play("P003:028");
        playStepPraise(false);
        Common::sound.play("Voice:girl_p003_04");
        playPaperMoveAni("aniOut4", 0.5f, 0.5f, [this] { handOverWindmill(); });
        break;
    default:
        break;
    }
}

// ---- the painted-share check ----

void P003_01::updateCheckPixel(float /*dt*/) {
    if (m_bPaintingOver) return;
    float painted = 0;
    float picture = 0;
    // The share is taken over all sails together, not per sail: with four equal sails, one fully
    // painted and three blank give 0.25, which is enough. A missing layer adds to neither sum.
    for (DrawLayer* layer : m_drawLayers) {
        if (!layer) continue;
        painted += static_cast<float>(layer->getHasDonePicAlphaCount());
        picture += static_cast<float>(layer->getPicSumAlphaCount());
    }
    // Sails with nothing to count are handled at the end of a stroke.
    if (isPaintedEnough(painted, picture)) showNextButton();
}

bool P003_01::isPaintedEnough(float painted, float picture) {
    // The first test also prevents a division by zero. 250 of 1000 pixels give 0.25 and pass, 150
    // give 0.15 and do not.
    return picture > 0 && painted / picture >= kPaintedShare;
}

// ---- the scene layout's touches ----

bool P003_01::onScenceTouchAble(Node* node, KQTouchEvent* event) {
    // Outside steps 4 and 5 the layout's own touches are refused, even while it is enabled.
    if (m_iStep == 4) return onFoldTouchAble(node, event);
    if (m_iStep == 5) return onFingerTouchAble(node, event);
    return false;
}

bool P003_01::onScenceWillMoveTo(Node* node, KQTouchEvent* event) {
    if (m_iStep == 4) onFoldWillMoveTo(node, event);
    if (m_iStep == 5) onFingerWillMoveTo(node, event);
    return false;
}

void P003_01::onScenceTouchEnded(Node* node, KQTouchEvent* event) {
    // The else keeps a release handled as a fold from also counting as painting if that fold moves
    // m_iStep on to 5.
    if (m_iStep == 4) onFoldTouchEnded(node, event);
    else if (m_iStep == 5) onFingerTouchEnded(node, event);
}
