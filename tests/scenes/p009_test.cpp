// The cloud catch, played through the scene harness on the sample assets with seeded draws:
// the first visit's tutorial (the first touch refused and the cloud turned into the wished
// kind, drops away from player 1's balloon returned to rest, the delivery and the panel),
// the game against the computer to the finish dialog and home, a computer carry that
// outlasts the clock, two children holding two clouds at once, the end's looks and two
// players' stars, the drops of each mode, taps and holds, the spawner's sides, the
// computer's pick, the sky and the big balloon, a layout without its nodes; then the
// scene's rules as tables: the sky's ramp, spawn intervals, the wish coincidences, a tapped
// cloud's kind and a cloud's facing.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/config/message_template.h"
#include "app/host/kq_host_text.h"
#include "app/state/game_save_data.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/base/ref.h"
#include "engine/base/random.h"
#include "engine/event/input.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton.h"
#include "play/dialog/pop_finish.h"
#include "play/utils/versus.h"
#include "scenes/p009/p009.h"
#include "support/scene_harness.h"
#include "support/test_support.h"
#include "support/scene_probe.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils.h"

using engine::Vec2;
using kqtest::SceneHarness;

namespace {

constexpr int kScene = 11;

using kqtest::worldOf;

using kqtest::findIn;

P009* runningCloudCatch() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene ? findIn<P009>(scene) : nullptr;
}


std::vector<KQSkeletonAnimation*> clouds(P009* p) {
    std::vector<KQSkeletonAnimation*> out;
    for (engine::Node* child : p->getCloudLayer()->getChildren())
        if (auto* cloud = dynamic_cast<KQSkeletonAnimation*>(child)) out.push_back(cloud);
    return out;
}

// Scripted draws: each call answers the next value.
std::function<int()> draws(std::vector<int> values) {
    auto at = std::make_shared<size_t>(0);
    return [values, at] { return values.at((*at)++); };
}

class CloudCatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sound controller's first play re-seeds the 48-bit draws from the date.
        engine::DateSource::setEpoch(1798761600);
        ASSERT_TRUE(h.launch());
        GameSaveData::getInstance()->setScore(0);
        ASSERT_TRUE(h.runToHome());
    }

    // Into the scene, past the rising balloons, to the tutorial's cloud or the open panel.
    P009* enter(bool firstVisit) {
        GameSaveData::getInstance()->setIsP009FirstIn(firstVisit);
        if (!h.enterScene(kScene)) return nullptr;
        P009* p = runningCloudCatch();
        if (!p) return nullptr;
        h.runUntil([p] { return (p->getTutorialCloud() && p->getTutorialCloud()->isEnabled()) || panelOpen(p); },
                   15, "the tutorial's cloud or the mode panel");
        return p;
    }
    static bool panelOpen(P009* p) {
        KQLayer* panel = p->getSceneJson()->getSubLayer("layer_select");
        return !p->isPanelBusy() && std::fabs(panel->getPositionY() - p->getVisibleRect().getMidY()) < 0.5f;
    }
    // Picks a mode and runs to the first tick of the clock.
    void choose(P009* p, const char* mode) {
        h.tap(mode);
        h.runUntil([p] { return p->getTimeLeft() < 60; }, 10, std::string("the clock after ") + mode);
    }
    // A quiet sky: no spawner, no computer, no cloud but those a test makes.
    void quiet(P009* p) {
        p->stopActionByTag(P009::kTagSpawner);
        p->unschedule("updateMachine");
        for (KQSkeletonAnimation* cloud : clouds(p)) cloud->removeFromParent();
    }
    // Both bubbles open with different wishes.
    void openWishes(P009* p) {
        h.runUntil([p] { return p->getWish(0) >= 0 && p->getWish(1) >= 0; }, 3, "both wishes");
        while (p->getWish(0) == p->getWish(1)) p->setCloudToBubble(1);
    }
    // A finger down at from, moved over frames to to, lifted there.
    void carry(int id, const Vec2& from, const Vec2& to, int frames = 20) {
        engine::Input::touchBegan(id, from);
        h.step();
        for (int i = 1; i <= frames; ++i) {
            engine::Input::touchMoved(id, from + (to - from) * (static_cast<float>(i) / frames));
            h.step();
        }
        engine::Input::touchEnded(id, to);
        h.step(2);
    }
    Vec2 area(P009* p, int player) {
        return worldOf(p->getSceneJson()->getSubNode(player == 0 ? "touch_player01" : "touch_player02"));
    }
    engine::Node* wrongMark(P009* p, int player) {
        return p->getSceneJson()->getSubNode(player == 0 ? "wrong01" : "wrong02");
    }

    SceneHarness h;
};

// ---- playthroughs ----

TEST_F(CloudCatchTest, FirstVisitTheTutorialTurnsTheCloudReturnsWrongDropsAndEndsOnPlayerOnesBalloon) {
    P009* p = enter(true);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->isTutorial());
    const int wish = p->getWish(0);
    ASSERT_GE(wish, 0);
    EXPECT_EQ(p->getWish(1), P009::kNoWish);
    KQSkeletonAnimation* first = p->getTutorialCloud();
    // Never the wished kind; glided to the middle; the hint finger blinks on it.
    EXPECT_EQ(first->getTag(), wish == 0 ? 5 : wish - 1);
    EXPECT_NEAR(worldOf(first).x, 681.5f, 1);
    h.advance(1);
    EXPECT_GT(p->getHintFinger()->getOpacity(), 0);
    EXPECT_NEAR(worldOf(p->getHintFinger()).x, worldOf(first).x, 1);

    // The first touch is refused: the cloud turns into the wished kind and the hint slides.
    engine::clearSoundLog();
    const Vec2 rest = worldOf(first);
    h.tapAt(rest);
    KQSkeletonAnimation* cloud = p->getTutorialCloud();
    ASSERT_NE(cloud, first);
    EXPECT_EQ(cloud->getTag(), wish);
    EXPECT_FALSE(p->isFirstHintPending());
    EXPECT_EQ(p->getHintFinger()->getOpacity(), 0);
    EXPECT_EQ(kqtest::soundCount("P009:015"), 1);
    ASSERT_NE(p->getFingerTip(), nullptr);
    EXPECT_GT(p->getFingerTip()->getNumberOfRunningActions(), 0u);

    // A tap changes no kind in the tutorial, and drops away from balloon 1 (in the open sky,
    // on balloon 2) bring the cloud back to rest, where it waits.
    struct Drop {
        Vec2 at;
        int frames;
    };
    for (const Drop& d : {Drop{rest, 2}, Drop{Vec2(681, 450), 20}, Drop{area(p, 1), 20}}) {
        const Vec2 drop = d.at;
        carry(0, rest, drop, d.frames);
        EXPECT_EQ(cloud->getTag(), wish);
        h.advance(0.5);
        EXPECT_EQ(p->getTutorialCloud(), cloud);
        EXPECT_NEAR(worldOf(cloud).x, rest.x, 1) << drop.x;
        EXPECT_NEAR(worldOf(cloud).y, rest.y, 1) << drop.x;
        EXPECT_TRUE(cloud->isEnabled());
        EXPECT_TRUE(p->isTutorial());
        EXPECT_FALSE(wrongMark(p, 1)->isVisible());
        h.advance(3);
        EXPECT_NEAR(worldOf(cloud).x, rest.x, 1) << "no drift";
        EXPECT_GT(p->getFingerTip()->getNumberOfRunningActions(), 0u) << "the hint again";
    }
    EXPECT_EQ(p->getScore(0) + p->getScore(1), 0);

    // On balloon 1 it ends: no score, the bubble closes, and after the cloud's suction the
    // sound and the mode panel.
    engine::clearSoundLog();
    carry(0, rest, area(p, 0));
    EXPECT_FALSE(p->isTutorial());
    EXPECT_FALSE(GameSaveData::getInstance()->getIsP009FirstIn());
    EXPECT_EQ(p->getScore(0), 0);
    EXPECT_EQ(p->getWish(0), P009::kNoWish);
    EXPECT_EQ(kqtest::soundCount("P009:005"), 0);
    KQLayer* panel = p->getSceneJson()->getSubLayer("layer_select");
    EXPECT_FALSE(p->isPanelBusy());
    ASSERT_TRUE(h.runUntil([&] { return kqtest::soundCount("P009:005") == 1; }, 1, "the delivery sound"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(p->isPanelBusy());
    ASSERT_TRUE(h.runUntil([p] { return panelOpen(p); }, 2, "the mode panel"));
    EXPECT_EQ(kqtest::soundCount("Common:popup"), 1);
}

TEST_F(CloudCatchTest, AgainstTheComputerToTheFinishDialogAndHome) {
    P009* p = enter(false);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isTutorial());
    ASSERT_TRUE(panelOpen(p));
    for (const char* button : {"pve", "pvp"}) {
        auto* text = dynamic_cast<engine::Label*>(p->getSceneJson()->getSubNode(button)->getChildByName("Text"));
        ASSERT_NE(text, nullptr) << button;
        EXPECT_EQ(text->getString(), MessageTemplate::getText(button[2] == 'e' ? "common:player1" : "common:player2"));
    }
    engine::clearSoundLog();
    h.host()->clearCalls();

    // The arrow over the girl bounces twice before the count-down.
    engine::Node* tip = p->getSceneJson()->getSubNode("icon_tip");
    h.tap("pve");
    h.tap("pvp");  // the panel takes one pick
    ASSERT_TRUE(h.runUntil([tip] { return tip->isVisible(); }, 2, "the arrow"));
    const double arrowAt = h.seconds();
    ASSERT_TRUE(h.runUntil([p] { return p->getTimeLeft() < 60; }, 10, "the clock"));
    EXPECT_EQ(p->getMode(), P009::kModePve);
    EXPECT_GT(h.seconds() - arrowAt, Versus::kArrowTipSeconds);
    EXPECT_FALSE(tip->isVisible());
    const double startAt = h.seconds();

    // The child carries every wished cloud in view to balloon 1; the computer fetches for
    // balloon 2 on whole seconds, taking distance / 1800 each way.
    KQSkeletonAnimation* finger = p->getComputerFinger();
    double busyAt = -1, expectedLeg = 0;
    int fetches = 0;
    while (!p->isEndAnimationShown() && h.seconds() < startAt + 70) {
        const int score2 = p->getScore(1);
        const bool wasBusy = p->isComputerBusy();
        const Vec2 fingerFrom = worldOf(finger);
        h.step();
        if (!wasBusy && p->isComputerBusy()) {
            busyAt = h.seconds();
            const double since = busyAt - startAt;
            EXPECT_NEAR(since - std::round(since), 0, 1.5 / 60) << "a fetch off the second: " << since;
            for (KQSkeletonAnimation* cloud : clouds(p))
                if (cloud->getUserRef()) expectedLeg = fingerFrom.distance(worldOf(cloud)) / 1800;
        }
        if (wasBusy && !p->isComputerBusy()) {
            EXPECT_EQ(p->getScore(1), score2 + 1);
            if (busyAt >= 0) {
                EXPECT_NEAR(h.seconds() - busyAt, 0.3 + 2 * expectedLeg, 1.5 / 60) << "fetch " << fetches;
            }
            ++fetches;
            busyAt = -1;
        }
        // The child carries only while the finger rests, so each fetch is timed whole.
        if (p->isGameOver() || p->getWish(0) < 0 || p->isComputerBusy()) continue;
        for (KQSkeletonAnimation* cloud : clouds(p)) {
            const Vec2 at = worldOf(cloud);
            if (cloud->getTag() != p->getWish(0) || !cloud->isVisible() || !cloud->isEnabled() ||
                cloud->getUserRef() || at.x < 150 || at.x > 1200)
                continue;
            carry(0, at, area(p, 0), 8);
            break;
        }
    }
    ASSERT_TRUE(p->isEndAnimationShown());
    EXPECT_GT(fetches, 0);
    EXPECT_GT(p->getScore(0), 0);
    EXPECT_EQ(kqtest::soundCount("Common:003"), 10);
    EXPECT_EQ(kqtest::soundCount("Common:timeup"), 1);

    // The result of the final scores, stored and sent once.
    const int s1 = p->getScore(0), s2 = p->getScore(1);
    EXPECT_EQ(p->getSceneJson()->getSubLabel("player_score_01")->getString(), KQHostText::format("%02d", s1));
    EXPECT_EQ(p->getSceneJson()->getSubLabel("player_score_02")->getString(), KQHostText::format("%02d", s2));
    const Versus::Result expected = Versus::result(true, s1, s2);
    EXPECT_EQ(GameSaveData::getInstance()->getScore(), expected.stars) << s1 << ":" << s2;
    EXPECT_EQ(GameSaveData::getInstance()->getGotExp(), expected.exp) << s1 << ":" << s2;
    std::vector<std::string> events;
    for (const engine::HostCall& c : h.host()->callsFor(43))
        if (c.text.rfind("p009,", 0) == 0) events.push_back(c.text);
    EXPECT_EQ(events, std::vector<std::string>{"p009," + expected.event});
    KQSkeletonAnimation* girl = p->getSceneJson()->getSubSkeleton("Nela");
    EXPECT_EQ(girl->getPlayingAnimationName(0), s1 >= s2 && s1 > 0 ? "aniWin" : "aniFail");
    const double endAt = h.seconds();

    // The finish dialog 4 s on; closing it leads home.
    ASSERT_TRUE(h.runUntil([] { return findIn<PopFinish>(engine::Director::getInstance()->getRunningScene()); },
                           6, "the finish dialog"));
    EXPECT_NEAR(h.seconds() - endAt, P009::kEndDelay, 2.5 / 60);
    h.advance(4);
    kqtest::LogCapture log;
    h.key(6);
    ASSERT_TRUE(h.runUntil([&] { return h.sceneNumber() == 20 || log.contains("no scene registered for game 20"); },
                           10, "the way home"));
}

TEST_F(CloudCatchTest, AComputerCarryThatOutlastsTheClockScoresBeforeTheEndAndNoBubbleReopens) {
    P009* p = enter(false);
    ASSERT_NE(p, nullptr);
    choose(p, "pve");
    engine::Label* clock = p->getSceneJson()->getSubLabel("time");
    ASSERT_TRUE(h.runUntil([clock] { return clock->getString() == "02"; }, 70, "the clock at 02"));
    quiet(p);
    // The child leads far, so the computer's chance is near certain; its cloud waits at the
    // far corner, more than 0.45 s of finger away.
    for (int i = 0; i < 40; ++i) p->addPlayerScore(0, nullptr);
    openWishes(p);
    ASSERT_TRUE(h.runUntil([clock] { return clock->getString() == "01"; }, 2, "the clock at 01"));
    h.advance(0.8);
    KQSkeletonAnimation* cloud = p->addCloudToScreen(Vec2(40, 720), p->getWish(1), 1, false);
    ASSERT_NE(cloud, nullptr);
    while (!p->isComputerBusy()) p->updateMachine(0);
    const int before = p->getScore(1);

    ASSERT_TRUE(h.runUntil([clock] { return clock->getString() == "00"; }, 2, "the clock at 00"));
    EXPECT_TRUE(p->isGameOver());
    h.advance(1.05);
    // The clock's end has come and gone; the result waits for the carry.
    EXPECT_TRUE(p->isComputerBusy());
    EXPECT_FALSE(p->isEndAnimationShown());
    ASSERT_TRUE(h.runUntil([p] { return !p->isComputerBusy(); }, 2, "the delivery"));
    EXPECT_EQ(p->getScore(1), before + 1);
    EXPECT_TRUE(p->isEndAnimationShown());
    const Versus::Result expected = Versus::result(true, p->getScore(0), p->getScore(1));
    EXPECT_EQ(GameSaveData::getInstance()->getScore(), expected.stars);
    EXPECT_EQ(GameSaveData::getInstance()->getGotExp(), expected.exp);

    // After its suction and a bubble's close the bubble stays shut, its picture gone.
    h.advance(2);
    EXPECT_EQ(p->getWish(1), P009::kNoWish);
    KQSprite* picture = findIn<KQSprite>(p->getSceneJson()->getSubSkeleton("ani_want02"));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(!picture->isVisible() || std::fabs(picture->getScaleY()) < 1e-3);
}

TEST_F(CloudCatchTest, TwoChildrenHoldTwoCloudsAtOnceAndBothDeliveriesScore) {
    P009* p = enter(false);
    ASSERT_NE(p, nullptr);
    choose(p, "pvp");
    ASSERT_EQ(p->getMode(), P009::kModePvp);
    quiet(p);
    openWishes(p);
    KQSkeletonAnimation* a = p->addCloudToScreen(Vec2(500, 600), p->getWish(0), 1, false);
    KQSkeletonAnimation* b = p->addCloudToScreen(Vec2(860, 600), p->getWish(1), -1, false);
    ASSERT_TRUE(a && b);
    const Vec2 fromA = worldOf(a), fromB = worldOf(b), toA = area(p, 0), toB = area(p, 1);
    engine::Input::touchBegan(0, fromA);
    h.step();
    engine::Input::touchBegan(1, fromB);
    h.step();
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
    for (int i = 1; i <= 20; ++i) {
        const float f = static_cast<float>(i) / 20;
        engine::Input::touchMoved(0, fromA + (toA - fromA) * f);
        engine::Input::touchMoved(1, fromB + (toB - fromB) * f);
        h.step();
    }
    engine::Input::touchEnded(0, toA);
    engine::Input::touchEnded(1, toB);
    h.step(2);
    EXPECT_EQ(p->getScore(0), 1);
    EXPECT_EQ(p->getScore(1), 1);
    EXPECT_EQ(p->getWish(0), P009::kNoWish);
    EXPECT_EQ(p->getWish(1), P009::kNoWish);
    // Both bubbles bring a new wish after the suction and the bubble's close.
    ASSERT_TRUE(h.runUntil([p] { return p->getWish(0) >= 0 && p->getWish(1) >= 0; }, 2, "two new wishes"));
    EXPECT_NEAR(p->getBigBalloonScale(), 1.08f, 1e-4);
}

TEST_F(CloudCatchTest, TheEndShowsTheWinnerOrATieAndTwoPlayersGetTheirStars) {
    struct Game {
        int s1, s2;
        const char* girl;
        const char* boy;
        bool sign1, sign2;
        int sound3, sound4;
    };
    const Game games[] = {
        {2, 1, "aniWin", "aniFail", true, false, 1, 0},
        {1, 3, "aniFail", "aniWin", false, true, 0, 1},
        {2, 2, "aniWin", "aniWin", false, false, 1, 1},
        {0, 0, "aniFail", "aniFail", false, false, 0, 0},
    };
    bool first = true;
    for (const Game& g : games) {
        if (!first) {
            ASSERT_TRUE(h.runUntil([] { return findIn<PopFinish>(engine::Director::getInstance()->getRunningScene()); },
                                   6, "the finish dialog"));
            h.advance(4);
            h.key(6);
            h.advance(2);
        }
        first = false;
        GameSaveData::getInstance()->setScore(0);
        P009* p = enter(false);
        ASSERT_NE(p, nullptr);
        choose(p, "pvp");
        quiet(p);
        engine::Label* clock = p->getSceneJson()->getSubLabel("time");
        ASSERT_TRUE(h.runUntil([clock] { return clock->getString() == "01"; }, 70, "the clock at 01"));
        for (int i = 0; i < g.s1; ++i) p->addPlayerScore(0, nullptr);
        for (int i = 0; i < g.s2; ++i) p->addPlayerScore(1, nullptr);
        engine::clearSoundLog();
        ASSERT_TRUE(h.runUntil([p] { return p->isEndAnimationShown(); }, 3, "the end"));
        h.advance(1.5);
        const std::string what = std::to_string(g.s1) + ":" + std::to_string(g.s2);
        EXPECT_EQ(p->getSceneJson()->getSubSkeleton("Nela")->getPlayingAnimationName(0), g.girl) << what;
        EXPECT_EQ(p->getSceneJson()->getSubSkeleton("Toibn")->getPlayingAnimationName(0), g.boy) << what;
        engine::Node* winners = p->getSceneJson()->getSubNode("layer_winer");
        EXPECT_EQ(winners->getChildByName("winer01")->isVisible(), g.sign1) << what;
        EXPECT_EQ(winners->getChildByName("winer02")->isVisible(), g.sign2) << what;
        EXPECT_EQ(kqtest::soundCount("P009:003"), g.sound3) << what;
        EXPECT_EQ(kqtest::soundCount("P009:004"), g.sound4) << what;
        const int stars = GameSaveData::getInstance()->getScore();
        if (g.s1 + g.s2 == 0) {
            EXPECT_EQ(stars, 1) << what;
        } else {
            EXPECT_TRUE(stars >= 2 && stars <= 4) << what << " " << stars;
        }
        const int exp = GameSaveData::getInstance()->getGotExp();
        EXPECT_TRUE(exp == 75 || exp == 80) << what << " " << exp;
        for (const engine::HostCall& c : h.host()->callsFor(43)) EXPECT_NE(c.text.rfind("p009,", 0), 0u) << c.text;
    }
}

// ---- drops, taps and holds ----

TEST_F(CloudCatchTest, ADropScoresWarnsOrGoesBackByBalloonKindAndMode) {
    enum Target { Balloon1, Balloon2, Sky };
    enum Kind { Wish1, Wish2, Other };
    struct Row {
        Target target;
        Kind kind;
        int delivered;  // the player scored, -1 none
        int wrong;      // the player's wrong mark, -1 none
    };
    struct Mode {
        const char* name;
        std::vector<Row> rows;
    };
    const Mode modes[] = {
        {"pvp",
         {{Balloon1, Wish1, 0, -1}, {Balloon1, Wish2, -1, 0}, {Balloon1, Other, -1, 0}, {Balloon2, Wish2, 1, -1},
          {Balloon2, Wish1, -1, 1}, {Balloon2, Other, -1, 1}, {Sky, Wish1, -1, -1}, {Sky, Wish2, -1, -1}}},
        // Against the computer balloon 2 takes nothing from the child, silently.
        {"pve",
         {{Balloon1, Wish1, 0, -1}, {Balloon1, Other, -1, 0}, {Balloon2, Wish2, -1, -1}, {Balloon2, Other, -1, -1},
          {Sky, Wish1, -1, -1}}},
    };
    bool firstMode = true;
    for (const Mode& mode : modes) {
        if (!firstMode) {
            h.key(6);
            h.advance(2);
        }
        firstMode = false;
        P009* p = enter(false);
        ASSERT_NE(p, nullptr);
        choose(p, mode.name);
        quiet(p);
        for (const Row& row : mode.rows) {
            openWishes(p);
            h.advance(1);  // the wrong marks of the row before have faded
            int kind = row.kind == Wish1 ? p->getWish(0) : row.kind == Wish2 ? p->getWish(1) : 0;
            while (row.kind == Other && (kind == p->getWish(0) || kind == p->getWish(1))) ++kind;
            KQSkeletonAnimation* cloud = p->addCloudToScreen(Vec2(681, 600), kind, 1, false);
            ASSERT_NE(cloud, nullptr);
            const Vec2 to = row.target == Balloon1 ? area(p, 0) : row.target == Balloon2 ? area(p, 1) : Vec2(681, 420);
            const int s1 = p->getScore(0), s2 = p->getScore(1);
            const std::string what = std::string(mode.name) + " target " + std::to_string(row.target) + " kind " +
                                     std::to_string(row.kind);
            carry(0, worldOf(cloud), to);
            EXPECT_EQ(p->getScore(0) - s1, row.delivered == 0 ? 1 : 0) << what;
            EXPECT_EQ(p->getScore(1) - s2, row.delivered == 1 ? 1 : 0) << what;
            h.advance(0.5);
            for (int player = 0; player < 2; ++player)
                EXPECT_EQ(wrongMark(p, player)->isVisible() && wrongMark(p, player)->getOpacity() > 0,
                          row.wrong == player)
                    << what << " wrong mark " << player;
            if (row.delivered < 0) {
                // Back where it was taken, then drifting away.
                EXPECT_TRUE(cloud->isEnabled()) << what;
                const float x = worldOf(cloud).x;
                h.advance(0.5);
                EXPECT_GT(worldOf(cloud).x, x + 10) << what;
                cloud->removeFromParent();
            }
        }
    }
}

TEST_F(CloudCatchTest, BothBalloonsInReachGiveBalloonOne) {
    P009* p = enter(false);
    ASSERT_NE(p, nullptr);
    choose(p, "pvp");
    quiet(p);
    openWishes(p);
    engine::Node* two = p->getSceneJson()->getSubNode("touch_player02");
    two->setPosition(two->getParent()->convertToNodeSpace(area(p, 0) + Vec2(60, 0)));
    // Player 2's wish, held past a tap and let go 30 from each balloon.
    const Vec2 between = area(p, 0) + Vec2(30, 0);
    p->addCloudToScreen(p->getCloudLayer()->convertToNodeSpace(between), p->getWish(1), 1, false);
    engine::Input::touchBegan(0, between);
    h.step(9);
    engine::Input::touchEnded(0, between);
    h.step(2);
    EXPECT_EQ(p->getScore(1), 0);
    h.advance(0.3);
    EXPECT_TRUE(wrongMark(p, 0)->isVisible());
    EXPECT_FALSE(wrongMark(p, 1)->isVisible());
}

TEST_F(CloudCatchTest, ATouchShorterThanATenthChangesTheKindEvenOverABalloon) {
    P009* p = enter(false);
    ASSERT_NE(p, nullptr);
    choose(p, "pve");
    quiet(p);
    openWishes(p);
    struct Row {
        int frames;
        bool overBalloon;
        bool changed;
    };
    for (const Row& row : {Row{3, false, true}, Row{3, true, true}, Row{9, false, false}}) {
        const Vec2 at = row.overBalloon ? area(p, 0) : Vec2(681, 600);
        // Not the wish, so a hold over the balloon would only warn.
        const int kind = (p->getWish(0) + 1) % P009::kKinds;
        engine::RefPtr<KQSkeletonAnimation> cloud(
            p->addCloudToScreen(p->getCloudLayer()->convertToNodeSpace(at), kind, 1, false));
        engine::Input::touchBegan(0, at);
        h.step(row.frames);
        engine::Input::touchEnded(0, at);
        h.step(2);
        const std::string what =
            std::to_string(row.frames) + " frames, over balloon " + std::to_string(row.overBalloon);
        // A changed cloud leaves the layer for one of another kind in its place.
        EXPECT_EQ(cloud->getParent() == nullptr, row.changed) << what;
        KQSkeletonAnimation* last = clouds(p).back();
        EXPECT_EQ(last != cloud.get(), row.changed) << what;
        if (row.changed) {
            EXPECT_NE(last->getTag(), kind) << what;
            EXPECT_NEAR(worldOf(last).x, at.x, 4) << what;  // drifting for two frames
        }
        EXPECT_EQ(p->getScore(0), 0) << what;
        for (KQSkeletonAnimation* c : clouds(p)) c->removeFromParent();
    }

    // While player 1's bubble is closed, a tapped cloud can turn into kind 4: find a seed
    // whose first coin says "the wish", and tap with it.
    KQSkeletonAnimation* gift = p->addCloudToScreen(Vec2(500, 600), p->getWish(0), 1, false);
    carry(0, worldOf(gift), area(p, 0));
    ASSERT_EQ(p->getWish(0), P009::kNoWish);
    long seed = 1;
    for (;; ++seed) {
        engine::seedRandom(seed);
        if (KQUtils::randomInt(2) == 1) break;
    }
    const int kind = 7;
    KQSkeletonAnimation* tapped = p->addCloudToScreen(Vec2(681, 600), kind, 1, false);
    const Vec2 at = worldOf(tapped);
    engine::Input::touchBegan(0, at);
    h.step(2);
    engine::seedRandom(seed);
    engine::Input::touchEnded(0, at);
    h.step();
    EXPECT_EQ(clouds(p).back()->getTag(), P009::kFallbackKind);
}

// ---- the spawner, the computer, the sky and the balloon ----

TEST_F(CloudCatchTest, CloudsComeInPairsFromOppositeSidesAndDriftOutOfTheLayer) {
    P009* p = enter(false);
    ASSERT_NE(p, nullptr);
    choose(p, "pvp");
    quiet(p);
    std::vector<int> sides;
    for (int i = 0; i < 12; ++i) {
        p->randomAddCloudToScreen();
        KQSkeletonAnimation* cloud = clouds(p).back();
        sides.push_back(static_cast<int>(cloud->getUserTag()));
        // Its facing by kind and side, and a start beyond the edge it comes from.
        EXPECT_FLOAT_EQ(cloud->getScaleX(), P009::getCloudDir(cloud->getTag(), sides.back()) * 0.95f);
        EXPECT_TRUE(sides.back() == 1 ? worldOf(cloud).x < 0 : worldOf(cloud).x > 1363);
    }
    // The spawner may have left a pair half made: the pairs start at 0 or at 1.
    auto paired = [&sides](size_t from) {
        for (size_t i = from; i + 1 < sides.size(); i += 2)
            if (sides[i + 1] != -sides[i]) return false;
        return true;
    };
    EXPECT_TRUE(paired(0) || paired(1));
    // 10 to 13 s later every one has drifted out and gone.
    h.advance(13.2);
    EXPECT_TRUE(clouds(p).empty());
}

TEST_F(CloudCatchTest, TheComputerTakesTheFirstEligibleCloudOnlyAndNoneWhenItsChanceFails) {
    P009* p = enter(false);
    ASSERT_NE(p, nullptr);
    choose(p, "pve");
    quiet(p);
    openWishes(p);
    const int wish = p->getWish(1);
    const int other = (wish + 1) % P009::kKinds;
    // One cloud at a time that the computer passes over; the player's need counts clouds
    // anywhere in the layer.
    struct Cloud {
        const char* what;
        Vec2 at;
        int kind;
        std::function<void(KQSkeletonAnimation*)> spoil;
        bool needed;
    };
    const std::vector<Cloud> spoilt = {
        {"taken", Vec2(300, 500), wish, [](KQSkeletonAnimation* c) { c->setUserRef(engine::Node::create()); }, false},
        {"out of view", Vec2(-30, 500), wish, nullptr, true},
        {"another kind", Vec2(400, 500), other, nullptr, false},
        {"disabled", Vec2(500, 500), wish, [](KQSkeletonAnimation* c) { c->setEnabled(false, true); }, true},
        {"hidden", Vec2(600, 500), wish, [](KQSkeletonAnimation* c) { c->setVisible(false); }, false},
    };
    p->getCloudLayer()->addChild(engine::Node::create(), P009::kCloudZ);  // not a cloud
    for (const Cloud& c : spoilt) {
        KQSkeletonAnimation* cloud = p->addCloudToScreen(c.at, c.kind, 1, false);
        if (c.spoil) c.spoil(cloud);
        EXPECT_EQ(p->firstEligibleCloud(), nullptr) << c.what;
        EXPECT_EQ(p->isHavePlayerNeedCloud(1), c.needed) << c.what;
        if (c.needed) cloud->removeFromParent();
    }
    KQSkeletonAnimation* first = p->addCloudToScreen(Vec2(700, 500), wish, 1, false);
    p->addCloudToScreen(Vec2(800, 500), wish, 1, false);
    EXPECT_EQ(p->firstEligibleCloud(), first);
    EXPECT_TRUE(p->isHavePlayerNeedCloud(1));

    // A draw above the chance: no cloud at all this second.
    long seed = 1;
    int draw = 0;
    for (;; ++seed) {
        engine::seedRandom(seed);
        draw = KQUtils::randomInt(100);
        if (draw > 60) break;
    }
    for (int i = 0; i < 3; ++i) p->addPlayerScore(1, nullptr);  // 0:3, a chance of 20
    ASSERT_LT(Versus::computerThreshold(0, 3), draw);
    engine::seedRandom(seed);
    EXPECT_EQ(p->getRightCloudObject(), nullptr);
    engine::seedRandom(seed);
    p->updateMachine(0);
    EXPECT_FALSE(p->isComputerBusy());
    EXPECT_EQ(first->getUserRef(), nullptr);
}

TEST_F(CloudCatchTest, TheSkyWrapsItsTwoCopiesAndTheBigBalloonStopsAfterTwentySixClouds) {
    P009* p = enter(false);
    ASSERT_NE(p, nullptr);
    // The ramp's last step may pass 0.5 by up to one step.
    ASSERT_GE(p->getSkySpeed(), 0.5f);
    ASSERT_LT(p->getSkySpeed(), 0.5f + 1.0f / 120);
    engine::Node* front = p->getSky(0);
    engine::Node* back = p->getSky(1);
    EXPECT_FLOAT_EQ(back->getPositionY(), front->getPositionY() + 768);
    front->setPositionY(-p->getVisibleSize().height + 0.25f);
    h.step();
    EXPECT_EQ(p->getSky(0), front);
    h.step();
    // The front copy went above and the other took its place in front.
    EXPECT_EQ(p->getSky(0), back);
    EXPECT_GT(back->getLocalZOrder(), front->getLocalZOrder());
    EXPECT_FLOAT_EQ(front->getPositionY(), back->getPositionY() + 768);
    EXPECT_LT(back->getLocalZOrder(), p->getSceneJson()->getSubNode("layer_ballon")->getLocalZOrder() + 1);

    engine::skel::Bone* envelope = p->getSceneJson()->getSubSkeleton("ani_boat")->findBone("qiqiu");
    for (int delivery = 1; delivery <= 30; ++delivery) {
        p->changeHotBallScale();
        const float expected = 1 + 0.04f * static_cast<float>(std::min(delivery, 26));
        EXPECT_NEAR(p->getBigBalloonScale(), expected, 1e-4) << delivery;
        EXPECT_FLOAT_EQ(envelope->scaleX, p->getBigBalloonScale()) << delivery;
    }
}

TEST_F(CloudCatchTest, ALayoutWithoutItsNodesLeavesTheSceneIdleWithALogLine) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    paths.insert(paths.begin(), kqtest::fixture("scenes/p009") + "/");
    files->setSearchPaths(paths);
    kqtest::LogCapture log;
    ASSERT_TRUE(h.enterScene(kScene));
    P009* p = runningCloudCatch();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(log.contains("P009::initData: no node ani_boat", "KQUtils"));
    // Nothing rises or spawns, a touch does nothing, and the back key still leads home.
    engine::Node* balloons = p->getSceneJson()->getSubNode("layer_ballon");
    const Vec2 at = balloons->getPosition();
    h.advance(8);
    h.tapAt(Vec2(681, 500));
    h.advance(1);
    EXPECT_EQ(balloons->getPosition(), at);
    EXPECT_EQ(p->getCloudLayer(), nullptr);
    EXPECT_EQ(p->getTimeLeft(), 60);
    h.key(6);
    EXPECT_TRUE(h.runUntil([&] { return h.sceneNumber() == 20 || log.contains("no scene registered for game 20"); },
                           10, "the way home"));
}

// ---- rules ----

TEST(CloudCatchRules, TheSkyRampsToHalfAUnitAFrameInItsFirstSecond) {
    P009::SkyRamp ramp;
    const float dt = 1.0f / 60;
    struct Row {
        int frames;
        float speed;
    };
    int done = 0;
    for (const Row& row : {Row{1, 1.0f / 120}, Row{30, 0.25f}, Row{59, 59.0f / 120}}) {
        for (; done < row.frames; ++done) ramp.step(dt);
        EXPECT_NEAR(ramp.speed, row.speed, 1e-4) << row.frames;
    }
    // It grows while below 0.5, so its last step may pass 0.5; from there on it stays.
    while (ramp.speed < 0.5f) ramp.step(dt);
    const float top = ramp.speed;
    EXPECT_LT(top, 0.5f + 1.0f / 120);
    for (int i = 0; i < 600; ++i) ramp.step(dt);
    EXPECT_EQ(ramp.speed, top);
}

TEST(CloudCatchRules, SpawnIntervalsByTimeLeft) {
    struct Row {
        int timeLeft, draw;
        float seconds;
    };
    for (const Row& row : {Row{60, 0, 0.5f}, Row{60, 15, 2.0f}, Row{30, 7, 1.2f}, Row{1, 0, 0.5f}, Row{0, 15, 1.5f},
                           Row{-1, 0, 1.5f}, Row{61, 3, 1.5f}})
        EXPECT_FLOAT_EQ(P009::spawnInterval(row.timeLeft, row.draw), row.seconds) << row.timeLeft << " " << row.draw;
}

TEST(CloudCatchRules, EqualWishesAreFreeUntilTheFirstThenOnlyAfterMoreThanNineDraws) {
    P009::WishDraw rule;
    struct Call {
        int other;
        std::vector<int> draws;
        int wish;
        bool firstAllowed;
        int count;
    };
    const std::vector<Call> calls = {
        {3, {5}, 5, true, 0},           // different: nothing counts yet
        {5, {5}, 5, false, 1},          // the first coincidence is free, and starts the count
        {5, {5, 5, 2}, 2, false, 2},    // later ones are drawn again
        {2, {1}, 1, false, 3},     {1, {4}, 4, false, 4},     {4, {6}, 6, false, 5},
        {6, {0}, 0, false, 6},     {0, {8}, 8, false, 7},     {8, {9}, 9, false, 8},
        {9, {9, 3}, 3, false, 9},       // count 9 is not above 9
        {3, {7}, 7, false, 10},
        {7, {7}, 7, false, 1},          // above 9: accepted, and the count restarts
        {7, {7, 7, 1}, 1, false, 2},
        {P009::kNoWish, {0}, 0, false, 3},
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        EXPECT_EQ(rule.next(c.other, draws(c.draws)), c.wish) << i;
        EXPECT_EQ(rule.firstAllowed, c.firstAllowed) << i;
        EXPECT_EQ(rule.count, c.count) << i;
    }
}

TEST(CloudCatchRules, ATappedCloudsNextKindByModeAndWishes) {
    struct Row {
        const char* what;
        int kind, mode, wish1, wish2;
        std::vector<int> draws;  // answers to draw(n) in order
        int next;
    };
    const int pve = P009::kModePve, pvp = P009::kModePvp, none = P009::kNoWish;
    const Row rows[] = {
        {"pve, the wish: any other", 3, pve, 3, 6, {3, 3, 8}, 8},
        {"pve, coin 1: the wish", 2, pve, 3, 6, {1}, 3},
        {"pve, coin 0: any other", 2, pve, 3, 6, {0, 2, 3}, 3},
        {"pve, coin 1 while closed: none", 2, pve, none, 6, {1}, none},
        {"pvp, wish 2: any other", 6, pvp, 3, 6, {6, 3}, 3},
        {"pvp, wish 1: any other", 3, pvp, 3, 6, {3, 6}, 6},
        {"pvp, 0: wish 1", 2, pvp, 3, 6, {0}, 3},
        {"pvp, 1: wish 2", 2, pvp, 3, 6, {1}, 6},
        {"pvp, 2: none of the three", 2, pvp, 3, 6, {2, 3, 6, 2, 9}, 9},
        {"pvp, 1 while closed: none", 2, pvp, 3, none, {1}, none},
    };
    for (const Row& row : rows) {
        auto next = draws(row.draws);
        EXPECT_EQ(P009::randCloudIndex(row.kind, row.mode, row.wish1, row.wish2, [&next](int) { return next(); }),
                  row.next)
            << row.what;
    }
}

TEST(CloudCatchRules, ACloudFacesByItsKindAndTheSideItComesFrom) {
    struct Row {
        int kind, side, facing;
    };
    for (const Row& r : {Row{0, 1, 1}, Row{1, 1, -1}, Row{4, 1, 1}, Row{4, -1, -1}, Row{9, -1, 1}})
        EXPECT_EQ(P009::getCloudDir(r.kind, r.side), r.facing) << r.kind << " " << r.side;
}

}  // namespace
