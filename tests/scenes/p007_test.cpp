// The lizard hunt, played through the scene harness on the sample assets with seeded draws:
// the first visit's tutorial bug, the game against the computer to the finish dialog and
// home, two players with both tongues out at "00", a second visit straight to the mode
// panel, the end's looks at a tie, the tongue's step and aim line, the lizard's colours, the
// computer's band and aim, and a layout without its nodes; then the scene's tables: bug
// kinds and intervals by the time left, the computer's marks, the aiming angles and reach,
// the aim line's points and the flight paths by spawn edges.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/host/kq_host_text.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_interval.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/event/input.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/animation_state.h"
#include "play/dialog/pop_finish.h"
#include "play/utils/versus.h"
#include "scenes/p007/p007.h"
#include "support/scene_harness.h"
#include "support/test_support.h"
#include "support/scene_probe.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation_ex.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_image_view.h"
#include "toolkit/utils/kq_utils.h"

using engine::Vec2;
using kqtest::SceneHarness;

namespace {

constexpr int kScene = 9;

using kqtest::worldOf;

using kqtest::findIn;

P007* runningLizardHunt() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene ? findIn<P007>(scene) : nullptr;
}


// The bugs flying in the scene layout: visible and not caught.
std::vector<KQSkeletonAnimationEx*> flyingBugs(P007* scene) {
    std::vector<KQSkeletonAnimationEx*> out;
    for (engine::Node* child : scene->getSceneJson()->getChildren()) {
        auto* bug = dynamic_cast<KQSkeletonAnimationEx*>(child);
        if (bug && bug->isVisible() && !bug->getUserData() && bug != scene->getTutorialBug()) out.push_back(bug);
    }
    return out;
}

class LizardHuntTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sound controller's first play re-seeds the 48-bit draws from the date: a fixed
        // date keeps the seeded run's draws the same from run to run.
        engine::DateSource::setEpoch(1798761600);
        ASSERT_TRUE(h.launch());
        ASSERT_TRUE(h.runToHome());
    }

    // Into the scene, through the greeting, to the tutorial bug in place or the open panel.
    P007* enter() {
        if (!h.enterScene(kScene)) return nullptr;
        P007* p = runningLizardHunt();
        if (!p) return nullptr;
        h.runUntil([p] { return (p->getTutorialBug() && p->lizard(1).area->isEnabled()) || panelOpen(p); }, 10,
                   "the tutorial bug or the mode panel");
        return p;
    }
    static bool panelOpen(P007* p) {
        KQLayer* panel = p->getSceneJson()->getSubLayer("layer_select");
        return panel->getNumberOfRunningActions() == 0 &&
               std::fabs(panel->getPositionY() - p->getVisibleRect().getMidY()) < 0.5f;
    }
    // The first visit's tutorial, caught by a drag onto the bug.
    void playTutorial(P007* p) {
        const Vec2 bug = worldOf(p->getTutorialBug());
        h.runScript("drag 400,380 to " + std::to_string(bug.x) + "," + std::to_string(bug.y) + " 12\n");
        h.step();
        h.runUntil([p] { return panelOpen(p); }, 5, "the mode panel after the tutorial");
    }
    // Picks a mode on the open panel and runs to the end of the count-down.
    void choose(P007* p, const char* mode) {
        h.tap(mode);
        h.runUntil([p] { return p->getTimeLeft() < 60; }, 10, std::string("the clock after choosing ") + mode);
    }

    // Touch injection with a finger id of its own.
    static void down(int id, const Vec2& at) { engine::Input::touchBegan(id, at); }
    static void move(int id, const Vec2& at) { engine::Input::touchMoved(id, at); }
    static void up(int id, const Vec2& at) { engine::Input::touchEnded(id, at); }

    // A bug taken off its path hovers on the spot: a still bug is never tested for a catch,
    // as the test runs when a bug moves.
    static void hover(engine::Node* bug, const Vec2& at) {
        bug->stopAllActions();
        bug->setPosition(at);
        bug->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
            engine::MoveBy::create(0.05f, Vec2(1, 0)), engine::MoveBy::create(0.05f, Vec2(-1, 0)))));
    }

    SceneHarness h;
};

// ---- playthroughs ----

TEST_F(LizardHuntTest, FirstVisitTheTutorialBugIsCaughtByADragAndThePanelFollowsASecondLater) {
    P007* p = enter();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->isTutorial());
    engine::Node* bug = p->getTutorialBug();
    ASSERT_NE(bug, nullptr);
    // It flew to the middle of the window, buzzing, and the hint arrow swings.
    EXPECT_NEAR(worldOf(bug).x, 681.5f, 1);
    EXPECT_NEAR(worldOf(bug).y, 384, 1);
    EXPECT_EQ(kqtest::soundCount("P007:004"), 1);
    EXPECT_NE(p->getSceneJson()->getSubNode("layer_arrow_rotation")->getActionByTag(P007::kTagArrowSwing), nullptr);

    // A release without a drag does nothing: no aim, no shot, the first reach kept.
    h.tapAt(Vec2(400, 380));
    h.advance(0.5);
    EXPECT_FALSE(p->lizard(1).active);
    EXPECT_EQ(p->lizard(1).reach, P007::kStartReach);
    EXPECT_EQ(kqtest::soundCount("P007:005"), 0);

    // A drag aims at the bug; the release shoots and the tongue brings it home.
    const Vec2 mouth = worldOf(p->lizard(1).mouth);
    h.runScript("drag 400,380 to 681.5,384 12\n");
    h.step();
    EXPECT_TRUE(p->lizard(1).active);
    EXPECT_NEAR(p->lizard(1).reach, mouth.distance(Vec2(681.5f, 384)), 0.5f);
    EXPECT_EQ(kqtest::soundCount("P007:005"), 1);
    EXPECT_EQ(kqtest::soundCount("P007:001"), 1);
    EXPECT_FALSE(p->lizard(1).area->isEnabled());
    ASSERT_TRUE(h.runUntil([&] { return kqtest::soundCount("P007:002") == 1; }, 1, "the catch"));
    EXPECT_EQ(p->lizard(1).tongue->getUserData(), bug);
    EXPECT_EQ(bug->getParent(), p->lizard(1).tip);
    ASSERT_TRUE(h.runUntil([&] { return !p->lizard(1).active; }, 1, "the tongue home"));
    const double home = h.seconds();
    EXPECT_FALSE(GameSaveData::getInstance()->getIsP007FirstIn());
    EXPECT_EQ(p->getTutorialBug(), nullptr);  // brought home and gone
    EXPECT_EQ(p->lizard(1).score, 0);         // the tutorial scores nothing
    EXPECT_FALSE(p->isTutorial());
    EXPECT_FALSE(p->lizard(1).area->isEnabled());

    // The mode panel starts in 1.0 s and comes down with its sound half a second after that.
    KQLayer* panel = p->getSceneJson()->getSubLayer("layer_select");
    const float parked = panel->getPositionY();
    ASSERT_TRUE(h.runUntil([&] { return panel->getPositionY() != parked; }, 2, "the panel moving"));
    // (a moving action shows its first step a frame after it starts)
    EXPECT_GE(h.seconds() - home, 1.0);
    EXPECT_LE(h.seconds() - home, 1.0 + 4.0 / 60);
    ASSERT_TRUE(h.runUntil([&] { return panelOpen(p); }, 1, "the panel open"));
    EXPECT_EQ(kqtest::soundCount("Common:popup"), 1);
}

TEST_F(LizardHuntTest, AgainstTheComputerToTheFinishDialogAndHomeThenASecondVisitGoesStraightToThePanel) {
    P007* p = enter();
    ASSERT_NE(p, nullptr);
    playTutorial(p);
    engine::clearSoundLog();
    h.host()->clearCalls();

    // The arrow above lizard 1 bounces before the count-down.
    engine::Node* tip = p->getSceneJson()->getSubNode("icon_tip");
    h.tap("pve");
    ASSERT_TRUE(h.runUntil([tip] { return tip->isVisible(); }, 2, "the arrow tip"));
    ASSERT_TRUE(h.runUntil([p] { return p->getTimeLeft() < 60; }, 10, "the clock"));
    ASSERT_EQ(p->getMode(), P007::kModePve);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(p->lizard(1).area, p->getSceneJson()->getSubLayer("player03"));
    EXPECT_TRUE(p->lizard(1).area->isEnabled());
    EXPECT_FALSE(p->getSceneJson()->getSubLayer("player02")->isEnabled());

    // The child shoots at the nearest bug in reach whenever the tongue is home; the computer
    // plays by itself. The clock turns red from "10" and ends one tick after "00".
    engine::Label* clock = p->getSceneJson()->getSubLabel("time");
    double nilAt = -1, endAt = -1;
    std::string shown = clock->getString();
    const Vec2 mouth = worldOf(p->lizard(1).mouth);
    while (endAt < 0 && h.seconds() < 200) {
        h.step();
        if (clock->getString() != shown) {
            shown = clock->getString();
            const bool red = clock->getColor() == engine::Color3B(255, 0, 0);
            EXPECT_EQ(red, std::stoi(shown) <= 10) << shown;
            if (shown == "00") {
                nilAt = h.seconds();
                EXPECT_TRUE(p->isGameOver());
            }
        }
        if (p->isEndAnimationPlayed()) endAt = h.seconds();
        if (p->isGameOver() || p->lizard(1).active || !p->lizard(1).area->isEnabled()) continue;
        for (KQSkeletonAnimationEx* bug : flyingBugs(p)) {
            const Vec2 at = worldOf(bug);
            if (at.x < 300 || at.x > 1100 || at.y < 60 || at.y > 700 || mouth.distance(at) > 800) continue;
            if (!P007::isLizard1Angle(KQUtils::twoPointDegreeNormal(at, mouth))) continue;
            h.tapAt(at);
            break;
        }
    }
    ASSERT_GT(endAt, 0);
    EXPECT_NEAR(endAt - nilAt, 1.0, 2.0 / 60);
    EXPECT_EQ(kqtest::soundCount("Common:003"), 10);
    EXPECT_EQ(kqtest::soundCount("Common:timeup"), 1);
    EXPECT_EQ(kqtest::soundCount("Common:002"), 1);

    // The result from the final scores, stored and sent once.
    const int s1 = p->lizard(1).score, s2 = p->lizard(2).score;
    EXPECT_GT(s1 + s2, 0);
    EXPECT_EQ(p->lizard(1).scoreLabel->getString(), KQHostText::format("%02d", s1));
    const Versus::Result expected = Versus::result(true, s1, s2);
    EXPECT_EQ(GameSaveData::getInstance()->getScore(), expected.stars) << s1 << ":" << s2;
    EXPECT_EQ(GameSaveData::getInstance()->getGotExp(), expected.exp) << s1 << ":" << s2;
    std::vector<std::string> events;
    for (const engine::HostCall& c : h.host()->callsFor(43))
        if (c.text.rfind("p007,", 0) == 0) events.push_back(c.text);
    EXPECT_EQ(events, std::vector<std::string>{"p007," + expected.event});
    // The winner shown agrees with it (its mark pops up after a moment).
    h.advance(1.5);
    EXPECT_EQ(p->lizard(1).winner->isVisible(), s1 >= s2 && s1 > 0);
    EXPECT_EQ(p->lizard(2).winner->isVisible(), s2 > s1);
    EXPECT_EQ(p->lizard(2).front->getPlayingAnimationName(0), s2 >= s1 ? "aniHappy" : "aniUnhappy");

    // 4.5 s later the finish dialog; closing it goes home.
    ASSERT_TRUE(h.runUntil([] { return findIn<PopFinish>(engine::Director::getInstance()->getRunningScene()); },
                           5, "the finish dialog"));
    EXPECT_NEAR(h.seconds() - endAt, P007::kEndDelay, 2.0 / 60);
    h.advance(4);
    kqtest::LogCapture log;
    h.key(6);
    ASSERT_TRUE(h.runUntil([&] { return h.sceneNumber() == 20 || log.contains("no scene registered for game 20"); },
                           SceneHarness::kSceneBoundSeconds, "the way home"));

    // The tutorial flag lives on in memory: the next visit goes straight to the panel.
    P007* again = enter();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isTutorial());
    EXPECT_EQ(again->getTutorialBug(), nullptr);
    EXPECT_TRUE(panelOpen(again));
}

TEST_F(LizardHuntTest, TwoPlayersWithBothTonguesOutAtNilGetOneWinnerFromTheFinalScores) {
    P007* p = enter();
    ASSERT_NE(p, nullptr);
    playTutorial(p);
    choose(p, "pvp");
    ASSERT_EQ(p->getMode(), P007::kModePvp);
    EXPECT_TRUE(p->getSceneJson()->getSubLayer("player01")->isEnabled());
    EXPECT_TRUE(p->getSceneJson()->getSubLayer("player02")->isEnabled());

    // Find the tick length and the moment of "00" from the ticks before it.
    engine::Label* clock = p->getSceneJson()->getSubLabel("time");
    ASSERT_TRUE(h.runUntil([clock] { return clock->getString() == "02"; }, 70, "the clock at 02"));
    const double twoAt = h.seconds();
    ASSERT_TRUE(h.runUntil([clock] { return clock->getString() == "01"; }, 2, "the clock at 01"));
    const double nilAt = h.seconds() + (h.seconds() - twoAt);

    // Child 1 leads 1:0 at "00"; child 2's tongue has a two-point bug on its way home then.
    const int before1 = p->lizard(1).score, before2 = p->lizard(2).score;
    p->addPlayerScore(0, before2 - before1 + 1);
    for (KQSkeletonAnimationEx* bug : flyingBugs(p)) bug->setVisible(false);
    engine::Node* far = nullptr;
    for (engine::Node* child : p->getSceneJson()->getChildren()) {
        auto* bug = dynamic_cast<KQSkeletonAnimationEx*>(child);
        if (!bug || bug->getUserData()) continue;
        far = bug;
        break;
    }
    ASSERT_NE(far, nullptr);
    const Vec2 mouth2 = worldOf(p->lizard(2).mouth);
    far->setTag(1);
    far->setVisible(true);
    // The tongue goes on 100 past it: at 35 or 70 units a frame its tip passes close by.
    hover(far, mouth2 - Vec2(700, 0));

    auto until = [&](double t) {
        while (h.seconds() + 1e-6 < t) h.step();
    };
    until(nilAt - 0.6);
    down(1, mouth2 - Vec2(250, 0));  // lizard 2, finger 1, aims along its left
    h.step();
    move(1, mouth2 - Vec2(800, 0));
    h.step();
    const Vec2 mouth1 = worldOf(p->lizard(1).mouth);
    const Vec2 up1 = mouth1 + Vec2(212, 212);  // lizard 1, finger 0, aims up and away
    down(0, up1);
    h.step();
    until(nilAt - 0.3);
    EXPECT_NEAR(p->lizard(2).reach, 800, 1e-3);
    up(1, mouth2 - Vec2(800, 0));
    h.step();
    EXPECT_TRUE(p->lizard(2).active);
    until(nilAt - 0.1);
    up(0, up1);
    h.step();
    until(nilAt + 0.5 / 60);
    ASSERT_EQ(clock->getString(), "00");
    EXPECT_TRUE(p->isGameOver());
    EXPECT_TRUE(p->lizard(1).active);
    EXPECT_TRUE(p->lizard(2).active);
    EXPECT_EQ(p->lizard(2).tongue->getUserData(), far);
    EXPECT_TRUE(flyingBugs(p).empty()) << "a bug spawned after 01";

    // Both come home after "00", lizard 1 first; nothing shows a winner before the end.
    ASSERT_TRUE(h.runUntil([&] { return !p->lizard(1).active; }, 1, "tongue 1 home"));
    EXPECT_TRUE(p->lizard(2).active);
    EXPECT_FALSE(p->isEndAnimationPlayed());
    ASSERT_TRUE(h.runUntil([&] { return !p->lizard(2).active; }, 1, "tongue 2 home"));
    EXPECT_FALSE(p->isEndAnimationPlayed());
    const int s1 = p->lizard(1).score, s2 = p->lizard(2).score;
    EXPECT_EQ(s2, s1 + 1);

    ASSERT_TRUE(h.runUntil([&] { return p->isEndAnimationPlayed(); }, 1.5, "the end"));
    h.advance(1.5);
    EXPECT_FALSE(p->lizard(1).winner->isVisible());
    EXPECT_TRUE(p->lizard(2).winner->isVisible());
    EXPECT_EQ(p->lizard(1).front->getPlayingAnimationName(0), "aniUnhappy");
    EXPECT_EQ(p->lizard(2).front->getPlayingAnimationName(0), "aniHappy");
    const int stars = GameSaveData::getInstance()->getScore();
    EXPECT_TRUE(stars >= 2 && stars <= 4) << stars;
    for (const engine::HostCall& c : h.host()->callsFor(43)) EXPECT_NE(c.text.rfind("p007,", 0), 0u) << c.text;
}

TEST_F(LizardHuntTest, ATieAboveNilMakesBothLizardsHappyUnderTheFirstMarkAndNilAllBothSad) {
    struct Game {
        int tie;
        const char* look;
        bool mark1;
        int endSounds;
    };
    bool first = true;
    for (const Game& g : {Game{0, "aniUnhappy", false, 0}, Game{3, "aniHappy", true, 1}}) {
        P007* p = enter();
        ASSERT_NE(p, nullptr);
        if (first) playTutorial(p);
        first = false;
        choose(p, "pvp");
        engine::Label* clock = p->getSceneJson()->getSubLabel("time");
        ASSERT_TRUE(h.runUntil([clock] { return clock->getString() == "01"; }, 70, "the clock at 01"));
        // Nobody shot; the tie is set by hand.
        p->addPlayerScore(0, g.tie - p->lizard(1).score);
        p->addPlayerScore(1, g.tie - p->lizard(2).score);
        engine::clearSoundLog();
        ASSERT_TRUE(h.runUntil([p] { return p->isEndAnimationPlayed(); }, 3, "the end"));
        h.advance(1.5);
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ(p->lizard(k).front->getPlayingAnimationName(0), g.look) << "tie " << g.tie << " lizard " << k;
            EXPECT_EQ(p->lizard(k).back->getPlayingAnimationName(0), g.look) << "tie " << g.tie << " lizard " << k;
        }
        EXPECT_EQ(p->lizard(1).winner->isVisible(), g.mark1) << "tie " << g.tie;
        EXPECT_FALSE(p->lizard(2).winner->isVisible()) << "tie " << g.tie;
        EXPECT_EQ(kqtest::soundCount("P007:006"), g.endSounds) << "tie " << g.tie;
        if (g.tie == 0) {
            EXPECT_EQ(GameSaveData::getInstance()->getScore(), 1);
        }
        // To the finish dialog and away from it.
        ASSERT_TRUE(h.runUntil([] { return findIn<PopFinish>(engine::Director::getInstance()->getRunningScene()); },
                               5, "the finish dialog"));
        h.advance(4);
        h.key(6);
        h.advance(2);
        GameSaveData::getInstance()->setScore(0);
    }
}

TEST_F(LizardHuntTest, TheTongueGrowsAndShrinksByThirtyFiveATickAndLeavesAStub) {
    P007* p = enter();
    ASSERT_NE(p, nullptr);
    playTutorial(p);
    choose(p, "pvp");
    p->stopActionByTag(P007::kTagBugSpawner);
    for (KQSkeletonAnimationEx* bug : flyingBugs(p)) bug->setVisible(false);

    const P007::SLizard& l = p->lizard(1);
    const Vec2 mouth = worldOf(l.mouth);
    // The stub the tutorial's shot left.
    EXPECT_FLOAT_EQ(l.tongue->getContentSize().width, P007::kTongueStep);
    for (int shot = 0; shot < 2; ++shot) {
        h.tapAt(mouth + Vec2(480 * std::cos(0.5f), 480 * std::sin(0.5f)));  // a quick tap: no aim line
        EXPECT_TRUE(l.active);
        EXPECT_NEAR(l.reach, 480, 1e-3);
        float widest = 0, last = -1;
        bool turned = false;
        while (l.active) {
            h.step();
            const float w = l.tongue->getContentSize().width;
            EXPECT_EQ(std::fmod(w, P007::kTongueStep), 0) << w;
            if (w < last) turned = true;
            if (turned) {
                EXPECT_LE(w, last) << "it grows again";
            }
            widest = std::max(widest, w);
            last = w;
            for (engine::Sprite* dot : l.dots) EXPECT_FALSE(dot->isVisible());
        }
        EXPECT_TRUE(turned);
        EXPECT_FLOAT_EQ(widest, 490);  // the first step past the reach
        EXPECT_FLOAT_EQ(l.tongue->getContentSize().width, P007::kTongueStep) << "the stub of shot " << shot;
        EXPECT_TRUE(l.tongue->isVisible());
        EXPECT_EQ(l.tip->getPositionX(), 0);
        EXPECT_TRUE(l.area->isEnabled());
    }

    // A drag draws the aim line after the first six points, and the release hides it.
    const Vec2 to = mouth + Vec2(300, 100);
    down(0, mouth + Vec2(200, 0));
    h.step();
    move(0, to);
    h.step();
    const size_t points = P007::aimLine(mouth, to).size();
    size_t shown = 0;
    for (size_t i = 0; i < l.dots.size(); ++i) {
        if (!l.dots[i]->isVisible()) continue;
        ++shown;
        EXPECT_GE(i, 6u);
    }
    EXPECT_EQ(shown, points - 6);
    // A drag out of the range turns nothing.
    const float bone = l.front->findBone("bone2")->rotation;
    move(0, mouth + Vec2(-100, 100));
    h.step();
    EXPECT_FLOAT_EQ(l.front->findBone("bone2")->rotation, bone);
    up(0, to);
    h.step();
    for (engine::Sprite* dot : l.dots) EXPECT_FALSE(dot->isVisible());
    ASSERT_TRUE(h.runUntil([&] { return !l.active; }, 1, "the tongue home"));

    // A touch held still shows the indicator and the line 0.2 s on, fading in.
    const Vec2 held = mouth + Vec2(400, -60);
    down(0, held);
    h.step();
    auto dotsShown = [&] {
        size_t n = 0;
        for (engine::Sprite* dot : l.dots) n += dot->isVisible() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(dotsShown(), 0u);
    EXPECT_EQ(l.indicator->getOpacity(), 0);
    h.advance(0.5);
    EXPECT_EQ(dotsShown(), P007::aimLine(mouth, held).size() - 6);
    EXPECT_TRUE(l.indicator->isVisible());
    EXPECT_EQ(l.indicator->getOpacity(), 255);
    up(0, held);
    h.step();
    EXPECT_TRUE(l.active);
    EXPECT_EQ(dotsShown(), 0u);
}

TEST_F(LizardHuntTest, ABugOfAnotherKindColoursTheLizardOnceAndKindZeroNever) {
    P007* p = enter();
    ASSERT_NE(p, nullptr);
    playTutorial(p);
    choose(p, "pvp");
    ASSERT_TRUE(h.runUntil([p] { return flyingBugs(p).size() >= 5; }, 10, "five bugs"));
    p->stopActionByTag(P007::kTagBugSpawner);
    // Out of the way and kept: one at a time comes back to hover in front of lizard 1.
    std::vector<KQSkeletonAnimationEx*> pool = flyingBugs(p);
    for (KQSkeletonAnimationEx* bug : pool) {
        bug->stopAllActions();
        bug->setVisible(false);
    }

    const P007::SLizard& l = p->lizard(1);
    const Vec2 at = worldOf(l.mouth) + Vec2(300, 0);
    auto catchOne = [&](int kind) {
        if (pool.empty()) return false;
        KQSkeletonAnimationEx* hidden = pool.back();
        pool.pop_back();
        hidden->setTag(kind);
        hidden->setVisible(true);
        hover(hidden, at);
        h.tapAt(at + Vec2(100, 0));  // past it, so the tip passes close by
        return h.runUntil([&] { return !l.active && l.area->isEnabled(); }, 2, "the shot home");
    };
    // Right after each shot: the colour, the colour change playing on track 1 (none: ""),
    // whether it started anew, and the score. The tutorial's bug may have coloured the
    // lizard already: the kinds are picked around the colour it wears.
    const int c0 = l.front->getTag();
    const int ka = c0 == 2 ? 3 : 2, kb = ka == 2 ? 1 : 2;
    auto change = [](int from, int to) { return KQHostText::format("aniColor%02d-%02d", from + 1, to + 1); };
    struct Step {
        int kind;
        int colour;
        std::string track1;
        bool newEntry;
        int score;
    };
    const Step steps[] = {
        {0, c0, "", false, 1},                  // kind 0 never colours
        {ka, ka, change(c0, ka), true, 3},      // a new kind does, once
        {ka, ka, "", false, 5},                 // the same kind again: nothing
        {kb, kb, change(ka, kb), true, 7},
        {0, kb, "", false, 8},
    };
    for (const Step& s : steps) {
        h.advance(1);  // the last colour change is over
        engine::skel::TrackEntry* before = l.front->getCurrent(1);
        ASSERT_TRUE(catchOne(s.kind)) << "kind " << s.kind;
        EXPECT_EQ(l.front->getTag(), s.colour) << "kind " << s.kind;
        EXPECT_EQ(l.front->getPlayingAnimationName(1), s.track1) << "kind " << s.kind;
        EXPECT_EQ(l.back->getPlayingAnimationName(1), s.track1) << "kind " << s.kind;
        EXPECT_EQ(l.front->getCurrent(1) != before, s.newEntry) << "kind " << s.kind;
        EXPECT_EQ(l.score, s.score) << "kind " << s.kind;
        EXPECT_EQ(l.scoreLabel->getString(), KQHostText::format("%02d", s.score));
    }
}

TEST_F(LizardHuntTest, TheComputerTriesBugsInItsBandAndShootsOnlyInFront) {
    P007* p = enter();
    ASSERT_NE(p, nullptr);
    playTutorial(p);
    choose(p, "pve");
    ASSERT_TRUE(h.runUntil([p] { return flyingBugs(p).size() >= 6; }, 10, "six bugs"));
    p->stopActionByTag(P007::kTagBugSpawner);
    std::vector<KQSkeletonAnimationEx*> bugs = flyingBugs(p);
    for (KQSkeletonAnimationEx* bug : bugs) {
        bug->stopAllActions();
        bug->setVisible(false);
        bug->setUserString("no");
    }
    ASSERT_TRUE(h.runUntil([p] { return !p->lizard(2).active; }, 2, "the computer's tongue home"));
    const Vec2 head = p->lizard(2).front->getBoneWorldPosition("bone2");
    ASSERT_FLOAT_EQ(p->lizard(2).reach, P007::kStartReach);

    // Marked "no": a bug in the band only gets its delayed flip.
    struct Band {
        float distance;
        bool tried;
    };
    size_t i = 0;
    for (const Band& b : {Band{449, false}, Band{450, true}, Band{510, true}, Band{511, false}}) {
        KQSkeletonAnimationEx* bug = bugs[i++];
        bug->setVisible(true);
        bug->setPosition(p->getSceneJson()->convertToNodeSpace(head - Vec2(b.distance, 0)));
        EXPECT_EQ(bug->getActionByTag(P007::kTagComputerFlip) != nullptr, b.tried) << b.distance;
        bug->setVisible(false);
    }
    EXPECT_FALSE(p->lizard(2).active);

    // Marked "ok" with the child far ahead, so the draw succeeds: never behind, always in front.
    p->addPlayerScore(0, 100);
    KQSkeletonAnimationEx* behind = bugs[i++];
    behind->setUserString("ok");
    behind->setVisible(true);
    behind->setPosition(p->getSceneJson()->convertToNodeSpace(head + Vec2(0, 480)));  // straight up: 90 degrees
    EXPECT_FALSE(p->lizard(2).active);
    behind->setVisible(false);

    KQSkeletonAnimationEx* front = bugs[i++];
    front->setUserString("ok");
    front->setVisible(true);
    // About 200 degrees, in the band and short of the reach, so the tip passes close by.
    const Vec2 ahead = head + Vec2(-460 * std::cos(0.35f), -460 * std::sin(0.35f));
    hover(front, p->getSceneJson()->convertToNodeSpace(ahead));
    ASSERT_TRUE(p->lizard(2).active);
    const float a = KQUtils::twoPointDegreeNormal(ahead, worldOf(p->lizard(2).mouth));
    EXPECT_NEAR(p->lizard(2).front->findBone("bone2")->rotation, 180 - a, 1e-3);
    EXPECT_NEAR(p->lizard(2).tongue->getRotation(), -(180 - a), 1e-3);
    EXPECT_EQ(p->lizard(2).front->getPlayingAnimationName(0), "aniOpen");
    const int kind = front->getTag();
    ASSERT_TRUE(h.runUntil([&] { return p->lizard(2).tongue->getUserData() == front; }, 1, "the computer's catch"));
    ASSERT_TRUE(h.runUntil([&] { return !p->lizard(2).active; }, 1, "the computer's tongue home"));
    EXPECT_EQ(p->lizard(2).score, kind == 0 ? 1 : 2);
}

TEST_F(LizardHuntTest, ALayoutWithoutItsNodesLeavesTheSceneIdleWithALogLine) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    paths.insert(paths.begin(), kqtest::fixture("scenes/p007") + "/");
    files->setSearchPaths(paths);
    kqtest::LogCapture log;
    ASSERT_TRUE(h.enterScene(kScene));
    P007* p = runningLizardHunt();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(log.contains("P007::initData: no node layer_burnpos", "KQUtils"));
    // Nothing starts, a touch anywhere does nothing, and the back button still leads home.
    h.advance(6);
    h.tapAt(Vec2(400, 380));
    h.advance(1);
    EXPECT_EQ(p->getTutorialBug(), nullptr);
    EXPECT_EQ(p->getBugCount(), 0);
    h.key(6);
    EXPECT_TRUE(h.runUntil([&] { return h.sceneNumber() == 20 || log.contains("no scene registered for game 20"); },
                           SceneHarness::kSceneBoundSeconds, "the way home"));
}

// ---- tables ----

TEST(LizardHuntTables, KindRowsByTimeLeftOnBothSidesOfEveryBandEdgeAndClampedOutside) {
    struct Row {
        int t;
        int p0, p1, p2, p3;
    };
    const Row rows[] = {
        {61, 80, 7, 7, 6},    {60, 80, 7, 7, 6},    {50, 80, 7, 7, 6},   {49, 76, 8, 8, 8},
        {40, 76, 8, 8, 8},    {39, 72, 10, 9, 9},   {31, 72, 10, 9, 9},  {30, 68, 11, 11, 10},
        {21, 68, 11, 11, 10}, {20, 64, 12, 12, 12}, {11, 64, 12, 12, 12}, {10, 60, 14, 13, 13},
        {1, 60, 14, 13, 13},  {0, 60, 14, 13, 13},  {-1, 60, 14, 13, 13},
    };
    for (const Row& row : rows) {
        const int* p = P007::kindChances(row.t);
        EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{row.p0, row.p1, row.p2, row.p3})) << "t " << row.t;
        // The draw's cut points follow the row's sums.
        EXPECT_EQ(P007::kindForDraw(row.t, 0), 0) << row.t;
        EXPECT_EQ(P007::kindForDraw(row.t, row.p0 - 1), 0) << row.t;
        EXPECT_EQ(P007::kindForDraw(row.t, row.p0), 1) << row.t;
        EXPECT_EQ(P007::kindForDraw(row.t, row.p0 + row.p1 - 1), 1) << row.t;
        EXPECT_EQ(P007::kindForDraw(row.t, row.p0 + row.p1), 2) << row.t;
        EXPECT_EQ(P007::kindForDraw(row.t, row.p0 + row.p1 + row.p2 - 1), 2) << row.t;
        EXPECT_EQ(P007::kindForDraw(row.t, row.p0 + row.p1 + row.p2), 3) << row.t;
        EXPECT_EQ(P007::kindForDraw(row.t, 99), 3) << row.t;
    }
}

TEST(LizardHuntTables, IntervalRowsByTimeLeftAndOneAndAHalfSecondsOutside) {
    struct Row {
        int t, draw;
        float seconds;
    };
    const Row rows[] = {
        {60, 0, 0.4f},  {60, 9, 0.535f}, {40, 3, 0.445f}, {39, 0, 0.35f}, {21, 9, 0.485f},
        {20, 0, 0.3f},  {1, 9, 0.435f},  {0, 0, 1.5f},    {-1, 5, 1.5f},  {61, 0, 1.5f},
    };
    for (const Row& row : rows) EXPECT_FLOAT_EQ(P007::intervalFor(row.t, row.draw), row.seconds) << "t " << row.t;
}

TEST(LizardHuntTables, TheComputersLeadThinsItsMarksAndDelaysTheirFlips) {
    struct Row {
        int child, computer, spread;
        float delay;
    };
    const Row rows[] = {
        {0, 0, 2, 0.5f}, {6, 2, 2, 0.5f}, {0, 3, 2, 1.4f}, {0, 4, 3, 1.7f}, {2, 9, 4, 2.6f}, {0, 10, 5, 3.5f},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(P007::computerMarkSpread(row.child, row.computer), row.spread) << row.child << ":" << row.computer;
        EXPECT_FLOAT_EQ(P007::computerFlipDelay(row.child, row.computer), row.delay)
            << row.child << ":" << row.computer;
    }
}

TEST(LizardHuntTables, AimingAnglesAndReach) {
    struct Row {
        float degrees;
        bool lizard1, lizard2Touch, lizard2Aim;
    };
    const Row rows[] = {
        {0, true, false, false},     {60, true, false, false},   {61, false, false, false},
        {114, false, false, false},  {115, false, true, false},  {134, false, true, false},
        {135, false, true, true},    {180, false, true, true},   {255, false, true, true},
        {256, false, false, false},  {294, false, false, false}, {295, true, false, false},
        {359.5f, true, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(P007::isLizard1Angle(row.degrees), row.lizard1) << row.degrees;
        EXPECT_EQ(P007::isLizard2TouchAngle(row.degrees), row.lizard2Touch) << row.degrees;
        EXPECT_EQ(P007::isLizard2AimAngle(row.degrees), row.lizard2Aim) << row.degrees;
    }
    const Vec2 base(220, 370);
    EXPECT_FLOAT_EQ(P007::reachTo(base, Vec2(700, 370)), 480);
    EXPECT_FLOAT_EQ(P007::reachTo(base, Vec2(220 + 1363, 370)), 1363);
    EXPECT_FLOAT_EQ(P007::reachTo(base, Vec2(3000, -900)), 1363);
}

TEST(LizardHuntTables, TheAimLineIsSampledEveryTwentyUnitsFromTheMouth) {
    const Vec2 from(100, 100);
    EXPECT_EQ(P007::aimLine(from, Vec2(119, 100)), (std::vector<Vec2>{from, Vec2(119, 100)}));
    const std::vector<Vec2> even = P007::aimLine(from, Vec2(100, 200));
    ASSERT_EQ(even.size(), 6u);
    for (size_t i = 0; i < even.size(); ++i) EXPECT_NEAR(even[i].y, 100 + 20.0f * static_cast<float>(i), 1e-3) << i;
    const std::vector<Vec2> uneven = P007::aimLine(from, Vec2(210, 100));  // 110: five steps of 22
    ASSERT_EQ(uneven.size(), 6u);
    EXPECT_NEAR(uneven[1].x, 122, 1e-3);
    EXPECT_EQ(uneven.back(), Vec2(210, 100));
}

TEST(LizardHuntTables, FlightPathsBySpawnEdges) {
    // A start rectangle, the visible area, the two ends and the two draws of 0 to 599.
    const engine::Rect a(-90, 180, 40, 460);  // mid (-70, 410), min y 180
    const engine::Rect v(0, 0, 1363, 768);
    const int r1 = 100, r2 = 300;  // 0.1 r - 30: -20 and 0
    const float w = 10;
    struct Row {
        const char *start, *end;
        Vec2 p0, p1, c1, c2, scale;
        float time;
        bool flies;
    };
    const Row rows[] = {
        // left, below the start rectangle's middle, to the top: through the middle height
        {"left", "up", {-80, 300}, {700, 800}, {115, 530}, {505, 550}, {0.5f, 0.5f}, 10, true},
        // left, above its middle, to the bottom: over the top, then down at the end's x
        {"left", "bottom", {-80, 500}, {700, -50}, {115, 748}, {700, 500}, {0.5f, 0.5f}, 10, true},
        // left, any other: a wave over the top and under the bottom
        {"left", "up", {-80, 500}, {700, 800}, {115, 868}, {505, -300}, {0.5f, 0.5f}, 10, true},
        {"left", "right", {-80, 300}, {1400, 300}, {290, 868}, {1030, -300}, {0.5f, 0.5f}, 10, true},
        // right, above its middle, to the bottom or the top
        {"right", "bottom", {1400, 500}, {600, -50}, {1200, 390}, {-270, 410}, {-0.5f, 0.5f}, 10, true},
        {"right", "up", {1400, 500}, {600, 800}, {1200, 160}, {-270, 410}, {-0.5f, 0.5f}, 10, true},
        // right, any other: the wave the other way, taking twice the time
        {"right", "left", {1400, 300}, {-80, 300}, {1030, -100}, {290, 1068}, {-0.5f, 0.5f}, 20, true},
        {"right", "up", {1400, 300}, {600, 800}, {1200, -100}, {800, 1068}, {-0.5f, 0.5f}, 20, true},
        // bottom to a side, over the top, facing the way it flies
        {"bottom", "left", {400, -50}, {-80, 400}, {280, 748}, {40, 768}, {-0.5f, 0.5f}, 10, true},
        {"bottom", "right", {400, -50}, {1400, 400}, {650, 748}, {1150, 768}, {0.5f, 0.5f}, 10, true},
        // top to a side, dipping below the middle
        {"up", "left", {400, 800}, {-80, 400}, {280, 214}, {40, 184}, {-0.5f, 0.5f}, 10, true},
        {"up", "right", {400, 800}, {1400, 400}, {650, 214}, {1150, 184}, {0.5f, 0.5f}, 10, true},
        // bottom and top make no path
        {"bottom", "up", {400, -50}, {600, 800}, {}, {}, {}, 0, false},
        {"up", "bottom", {400, 800}, {600, -50}, {}, {}, {}, 0, false},
    };
    for (const Row& row : rows) {
        const std::string what = std::string(row.start) + " to " + row.end;
        const P007::BugPath path = P007::bugPath(row.start, row.end, row.p0, row.p1, a, v, r1, r2, w);
        EXPECT_EQ(path.flies, row.flies) << what;
        if (!row.flies) continue;
        EXPECT_NEAR(path.control1.x, row.c1.x, 1e-3) << what;
        EXPECT_NEAR(path.control1.y, row.c1.y, 1e-3) << what;
        EXPECT_NEAR(path.control2.x, row.c2.x, 1e-3) << what;
        EXPECT_NEAR(path.control2.y, row.c2.y, 1e-3) << what;
        EXPECT_EQ(path.scale, row.scale) << what;
        EXPECT_FLOAT_EQ(path.duration, row.time) << what;
    }
}

}  // namespace
