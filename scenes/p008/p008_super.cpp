// The super mode: at the 50th star the sky changes, the stars and obstacles fade, music
// starts and figures made of stars sweep past the fairy while the bar drains; when the
// super time runs out the scene finishes.
#include <cstdio>
#include <cstdlib>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/host/kq_utils_host.h"
#include "app/sound/kq_audio.h"
#include "app/sound/sound_template.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "play/utils/game_utils.h"
#include "play/utils/kq_layer_ex.h"
#include "play/utils/progress_default.h"
#include "scenes/p008/p008.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;

namespace {

// The possible lengths of the super mode in seconds; ShiftToSuperMode draws one of them.
constexpr float kSuperTimes[] = {15, 25, 35};
constexpr float kFade = 0.5f;
constexpr float kParkSeconds = 0.5f;
constexpr float kFigureFlight = 1900;
// 550 units a second.
constexpr float kFigureFlightSeconds = kFigureFlight / 550;

}  // namespace

// Figures absent from the layout are left out. If none is found, MakeSuperStarLogic returns at
// once and the mode runs without figures.
void P008::initFigures() {
    KQLayerJson* json = getSceneJson();
    for (const char* name : {"starLove", "starSmile", "starTree", "starStar"})
        if (KQLayer* figure = json->getSubLayer(name)) m_figures.push_back(figure);
}

// ---- the switch ----

void P008::ShiftToSuperMode() {
    parkFairy();
    stopWarning();
    if (m_warning) m_warning->setVisible(false);
    // Cancels a pending recoverFromHit or next obstacle, either of which would otherwise break
    // into the switch. It has to come before the delayed startSuperMode is added to this same
    // node.
    stopActionByTag(kActionTag);

    m_bNormalMode = false;
    unschedule(kMainLogicKey);
    // The old scroll and things are stopped before switchSceneryToSuperMode replaces the layers;
    // startSuperMode starts them again.
    StopBgMove();
    switchSceneryToSuperMode();

    if (m_starLayer) {
        // A star caught inside its own move comes here too: stopping that move is safe, the
        // engine keeps a removed action until its pass is over.
        const engine::Vector<Node> stars = m_starLayer->getChildren();
        for (Node* star : stars) {
            star->stopAllActions();
            star->runAction(
                engine::Sequence::create(engine::FadeOut::create(kFade), engine::RemoveSelf::create(), nullptr));
        }
    }
    for (KQLayerEx* area : m_obstacles) {
        if (!area) continue;
        // With onPass false, the jump back to the saved place is ignored by CheckHitObstacle.
        static_cast<SObstacleData*>(area->getUserData())->onPass = false;
        // Ends the pass as well as the wait for the next obstacle, which runs on the layer itself,
        // so the chain of obstacles stops here.
        area->stopAllActions();
        area->runAction(engine::Sequence::create(engine::FadeOut::create(kFade), engine::CallFunc::create([area] {
                                                     area->restoreSavedPosition(0);
                                                     area->setOpacity(255);
                                                 }),
                                                 nullptr));
    }
    m_fSuperTime = kSuperTimes[lrand48() % 3];
    if (m_bg02) {
        // Transparent before visible, so the new sky fades in over 0.5 s while the old one fades
        // out.
        m_bg02->setOpacity(0);
        m_bg02->setVisible(true);
        m_bg02->runAction(engine::FadeIn::create(kFade));
    }
    if (m_bg01) m_bg01->runAction(engine::FadeOut::create(kFade));
    runActionDelay(kSuperStartDelay, [this] { startSuperMode(); });
}

void P008::startSuperMode() {
    // Without a row for the music the mode goes on silently.
    if (const SoundTemplate* row = ConfigDataTemplate<SoundTemplate>::Tem(kSuperMusic))
        KQUtils::playBackgroundMusic(Common::sound.getSoundFilePath(kSuperMusic, row).c_str(), row->volume);
    // ZERO means no target to makeBgMoveLogic, so the fairy stays put until a finger sets a new
    // one, and does not head for a target left from before the switch.
    m_fingerTarget = Vec2::ZERO;
    // The bar drains to 0 over the drawn time, so a draw of 25 empties it in 25 s.
    if (m_progressBar) m_progressBar->setPercentage(0, true, m_fSuperTime);
    schedule([this](float dt) { MainLogicDt(dt); }, kMainLogicKey);
    StartBgMove();
    MakeSuperStarLogic();
    if (m_touchNpcLayer) m_touchNpcLayer->setEnabled(true, true);
}

// ---- figures ----

void P008::MakeSuperStarLogic() {
    // The figure chain ends here: both delayed calls come back through this method, and returning
    // without a new sweep lets no other follow.
    if (m_bFinished || m_fSuperTime < 0 || m_figures.empty()) return;
    GameUtils::MakeRandomVector(m_figures);
    KQLayer* figure = m_figures.front();
    m_currentFigure = figure;
    // Figures are reused, so the stars hidden when they were caught have to be shown again.
    for (Node* star : figure->getChildren()) {
        star->setVisible(true);
        star->setOpacity(255);
    }
    figure->restoreSavedPosition(0);
    // The figure's node tag counts its caught stars; CheckHitOneSuperStar reads and raises it.
    figure->setTag(0);
    auto* sweep = engine::Sequence::create(engine::MoveBy::create(kFigureFlightSeconds, Vec2(kFigureFlight, 0)),
                                           engine::CallFunc::create([this, figure] {
                                               // The figure has left, so FinshGame has no sweep to
                                               // stop during the wait for the next one.
                                               m_currentFigure = nullptr;
                                               figure->runActionDelay(kFigureLeftDelay,
                                                                      [this] { MakeSuperStarLogic(); });
                                           }),
                                           nullptr);
    sweep->setTag(kActionTag);
    figure->runAction(sweep);
}

// Tests one star's position against the fairy's star area. A caught star is hidden and so fails
// the visibility test next time, which counts it once. A disabled fairy catches nothing.
void P008::CheckHitOneSuperStar(Node* star) {
    if (!m_touchNpcLayer || !m_touchNpcLayer->isEnabled() || !star->isVisible() || !m_starArea) return;
    // The star's position is relative to its figure, so it goes through the parent before being
    // compared with a world rectangle.
    const Vec2 at = star->getParent()->convertToWorldSpace(star->getPosition());
    if (!m_starArea->getContentRectInWorld().containsPoint(at)) return;
    Node* figure = star->getParent();
    const int caught = figure->getTag();
    const int count = static_cast<int>(figure->getChildrenCount());
    if (caught >= count) return;
    Common::sound.play("P008:001");
    PlayEatParticle(star);
    figure->setTag(caught + 1);
    star->setVisible(false);
    // In a figure of 8 stars, the catch that raises the tag from 7 to 8 gets here. Stopping the
    // sweep drops its own callback, so a single call for the next figure remains.
    if (caught + 1 >= count) {
        figure->stopAllActions();
        if (KQBase* base = KQBase::convertToKQBase(figure))
            base->runActionDelay(kFigureCaughtDelay, [this] { MakeSuperStarLogic(); });
    }
}

// ---- the finish ----

void P008::FinshGame() {
    // Set first, so a delayed MakeSuperStarLogic still waiting on a figure finds it and returns.
    m_bFinished = true;
    unschedule(kMainLogicKey);
    StopBgMove();
    // Must come before the finishing delay below, which runs on this same node and would be
    // cancelled too.
    stopAllActions();
    if (m_currentFigure) {
        m_currentFigure->stopAllActions();
        m_currentFigure->runAction(engine::FadeOut::create(kFade));
    }
    parkFairy();
    runActionDelay(kFinishDelay, [this] {
        char text[32];
        // Three hits give the text "obstacle_3"; the count comes from CheckHitObstacle.
        std::snprintf(text, sizeof text, "obstacle_%d", m_iObstacleHits);
        KQUtils::umengEvent1(getGameIdForUmeng().c_str(), text);
        pGameFinish();
    });
}

void P008::parkFairy() {
    if (!m_touchNpcLayer) return;
    // Touch is switched off for the glide to the centre. startSuperMode switches it on again;
    // after FinshGame it stays off.
    m_touchNpcLayer->setEnabled(false, true);
    m_touchNpcLayer->cancelThisTouch(nullptr);
    m_touchNpcLayer->runAction(engine::MoveTo::create(kParkSeconds, fairyCentre()));
}

// The caller must have checked m_touchNpcLayer. Half the layer's size is taken off so that its
// middle, not its corner, lands in the centre: with a visible middle at x 512 and a width of 200,
// x is 412.
Vec2 P008::fairyCentre() const {
    const engine::Rect& visible = getVisibleRect();
    const engine::Size size = m_touchNpcLayer->getContentSize();
    return Vec2(visible.getMidX() - size.width / 2, visible.getMidY() - size.height / 2);
}
