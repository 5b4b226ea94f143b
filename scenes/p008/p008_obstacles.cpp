// The obstacles: one at a time crosses the sky after a blinking warning, from the left or
// from below; one that touches the fairy makes her dizzy for a moment.
#include <cstdlib>
#include <string>

#include "app/common/common.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "play/utils/game_utils.h"
#include "play/utils/kq_layer_ex.h"
#include "scenes/p008/p008.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;

namespace {

// Indexed by SObstacleData::index, which initObstacles sets from 0 to 3, so the order here has to
// match obstaclearea1 to obstaclearea4.
constexpr const char* kObstacleSounds[] = {"P008:007", "P008:004", "P008:003", "P008:006"};
constexpr float kNormalSpeed = 250;
constexpr float kSuperSpeed = 200;
constexpr float kStartOffScreen = -300;
constexpr float kRiseDistance = 1200;
constexpr float kCrossDistance = 1800;
constexpr float kMargin = 100;
constexpr float kWarningSeconds = 3;
constexpr float kFirstBeep = 0.4f;
constexpr float kLaterBeeps = 1.4f;
constexpr int kBlinks = 3;
constexpr float kHitFade = 0.5f;

}  // namespace

// A slot whose replacement fails stays null, and the later loops over m_obstacles skip it. The
// user data is a raw pointer into m_obstacleData, so those elements must keep their addresses for
// as long as the layers are in use.
void P008::initObstacles() {
    KQLayerJson* json = getSceneJson();
    for (int i = 0; i < 4; ++i) {
        const std::string name = "obstaclearea" + std::to_string(i + 1);
        KQLayerEx* area = KQLayerEx::replaceAniEx(json->getSubLayer(name), true);
        m_obstacles[i] = area;
        if (!area) continue;
        // Lookups by name find the layer that moves, not the one it replaced.
        json->setSubNode(name, area);
        m_obstacleData[i].index = i;
        area->setUserData(&m_obstacleData[i]);
        area->SetPositionChangeCallBack([this](Node* n) { CheckHitObstacle(n); });
    }
}

// Picks a layer and a direction, runs the warning, then starts the move. The next call comes from
// the end of the pass or, after a hit, from recoverFromHit, so one obstacle is under way at a
// time.
void P008::MakeOneObstacleMove() {
    std::vector<KQLayerEx*> order;
    for (KQLayerEx* area : m_obstacles)
        if (area) order.push_back(area);
    if (order.empty()) return;
    const float u1 = randomUnit();
    GameUtils::MakeRandomVector(order);
    KQLayerEx* area = order.front();
    auto* data = static_cast<SObstacleData*>(area->getUserData());
    // Reset for each pass, or a layer chosen a second time would cross in silence.
    data->soundPlayed = false;
    const engine::Size size = area->getContentSize();
    const float u2 = randomUnit();
    const engine::Rect& visible = getVisibleRect();
    const float ads = GetAdsH();
    const float speed = m_bNormalMode ? kNormalSpeed : kSuperSpeed;

    // Leaves one obstacle height plus GetAdsH at the bottom, and one height plus the margin at the
    // top. With a visible height of 768, an obstacle 200 high, ads 0 and u2 0.5, y is (768 - 400 -
    // 100) * 0.5 + 200 = 334.
    const float y = ads + (visible.size.height - 2 * size.height - ads - kMargin) * u2 + size.height;
    Vec2 start;
    Vec2 sign;
    Vec2 move;
    if (u1 > 0.5f) {
        const float x = visible.getMinX() + (visible.size.width - 2 * size.width - kMargin) * u2 + size.width;
        start = Vec2(x, kStartOffScreen);
        move = Vec2(0, kRiseDistance);
        sign = Vec2(x + size.width / 2, m_waringNodeY ? m_waringNodeY->getPositionY() : 0);
        data->horizontal = false;
    } else {
        start = Vec2(kStartOffScreen, y);
        move = Vec2(kCrossDistance, 0);
        sign = Vec2(m_waringNodeX ? m_waringNodeX->getPositionX() : 0, y + size.height / 2);
        data->horizontal = true;
    }
    if (data->index == 0 || data->index == 3) Common::sound.play("Voice:girl_p008_01");
    area->setPositionWorld(start);

    if (m_warning) {
        // Clears the previous blink and beep timer, whose leftover Hide could otherwise switch
        // this warning off early.
        stopWarning();
        m_warning->setVisible(true);
        m_warning->setPosition(sign);
        m_warning->runAction(engine::Sequence::create(
            engine::DelayTime::create(kFirstBeep), engine::CallFunc::create([] { Common::sound.play("P008:011"); }),
            nullptr));
        // After the single beep at 0.4 s, the first run at 1.4 s and its one repeat at 2.4 s make
        // three beeps within the 3 s of blinking.
        m_warning->schedule([](float) { Common::sound.play("P008:011"); }, 1.0f, 1, kLaterBeeps, kWarningSoundKey);
        m_warning->runAction(engine::Sequence::create(engine::Blink::create(kWarningSeconds, kBlinks),
                                                      engine::Hide::create(), nullptr));
    }

    // The obstacle waits out the warning before onPass turns true. At normal speed the crossing
    // then takes 1800 / 250 = 7.2 s, the rise 1200 / 250 = 4.8 s.
    auto* pass = engine::Sequence::create(
        engine::DelayTime::create(kWarningSeconds), engine::CallFunc::create([data] { data->onPass = true; }),
        engine::MoveBy::create(move.length() / speed, move), engine::CallFunc::create([this, area, data] {
            data->onPass = false;
            area->runActionDelay(kNextObstacleDelay, [this] { MakeOneObstacleMove(); });
        }),
        nullptr);
    pass->setTag(kActionTag);
    area->runAction(pass);
}

void P008::CheckHitObstacle(Node* node) {
    auto* area = static_cast<KQLayerEx*>(node);
    auto* data = static_cast<SObstacleData*>(area->getUserData());
    // Parked or waiting behind its warning, an obstacle neither sounds nor hits.
    if (!data || !data->onPass) return;
    const Vec2 world = area->getPositionWorld();
    // The moving coordinate starts at -300, so the sound comes as it passes 0, about 300 / 250 =
    // 1.2 s into a move at normal speed.
    if (!data->soundPlayed && (data->horizontal ? world.x : world.y) > 0) {
        data->soundPlayed = true;
        Common::sound.play(kObstacleSounds[data->index]);
    }
    if (!m_starArea || !area->getContentRectInWorld().intersectsRect(m_starArea->getContentRectInWorld())) return;
    // Cleared at once, so further position changes of this pass, including the return to the saved
    // place, cannot count a second hit.
    data->onPass = false;
    ++m_iObstacleHits;
    // Stopping the pass also drops its last callback; otherwise both that callback and
    // recoverFromHit would start a next obstacle.
    area->stopActionByTag(kActionTag);
    area->runAction(engine::FadeOut::create(kHitFade));
    m_touchNpcLayer->setEnabled(false, true);
    Common::sound.play("P008:009");
    if (m_npcAni) {
        m_npcAni->playAnimation("aniActiondizzy1", false, 0);
        m_npcAni->addAnimation("aniActiondizzy2", false, 0, 0);
        m_npcAni->addAnimation("aniActiondizzy3", false, 0, 0);
        m_npcAni->addAnimation("aniIdle", true, 0, 0);
    }
    // Tagged on the scene so that ShiftToSuperMode can cancel the recovery, which would enable the
    // fairy again during the switch.
    runActionDelay(kDizzySeconds, [this, area] { recoverFromHit(area); })->setTag(kActionTag);
}

void P008::recoverFromHit(KQLayerEx* area) {
    // Moves back while still transparent; with the opacity restored first, the obstacle would show
    // again where it hit.
    area->restoreSavedPosition(0);
    area->setOpacity(255);
    m_touchNpcLayer->setEnabled(true, true);
    runActionDelay(kNextObstacleDelay, [this] { MakeOneObstacleMove(); })->setTag(kActionTag);
}

void P008::stopWarning() {
    if (!m_warning) return;
    m_warning->stopAllActions();
    m_warning->unschedule(kWarningSoundKey);
}
