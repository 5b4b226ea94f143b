// The sky mirror on the sample pack, played through the harness with a seeded run: the
// tutorial star, the count-down, the fairy chasing stars and dodging obstacles up to 50,
// the switch to the super mode, figures caught and missed, the finish and the way home;
// then the tables of the fairy's step, the scroll, the drifting things and the obstacles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/loading/loading.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/event/input.h"
#include "engine/nodes/particle_system.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/dialog/pop_finish.h"
#include "play/utils/kq_layer_ex.h"
#include "play/utils/progress_default.h"
#include "scenes/p008/p008.h"
#include "support/gestures.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Director;
using engine::Input;
using engine::Node;
using engine::Rect;
using engine::Vec2;
using kqtest::SceneHarness;
using kqtest::findIn;
using kqtest::registerHomeWhereFree;
using kqtest::soundsSince;

namespace {

constexpr int kFinger = 7;
constexpr double kFrame = 1.0 / 60;
// Where the fairy's catching area waits clear of the stars' lane (stars fly at 140 to 640).
constexpr float kParkY = 735;
constexpr float kLaneX = 420;
// 2026-12-27 00:00 UTC.
constexpr std::time_t kEpoch = 1798329600;

using kqtest::worldOf;

P008* runningSkyMirror() { return kqtest::playedSceneLayer<P008>(); }

class SkyMirror : public ::testing::Test {
protected:
    void SetUp() override {
        registerHomeWhereFree();
        // The sound controller's first play re-seeds the 48-bit draws from the date: a fixed
        // date makes them repeat too.
        engine::DateSource::setEpoch(kEpoch);
        ASSERT_TRUE(h.launch());
        ASSERT_TRUE(h.runToHome());
        ASSERT_NO_FATAL_FAILURE(enter());
    }

    void enter() {
        ASSERT_TRUE(h.enterScene(P008::kGameNumber));
        scene = runningSkyMirror();
        ASSERT_NE(scene, nullptr);
        fairy = dynamic_cast<KQLayer*>(h.node("touchNpcLayer"));
        area = dynamic_cast<KQLayer*>(h.node("starArea"));
        ASSERT_NE(fairy, nullptr);
        ASSERT_NE(area, nullptr);
        down = false;
    }

    unsigned frame() const { return Director::getInstance()->getTotalFrames(); }
    Vec2 areaCentre() const {
        const Rect r = area->getContentRectInWorld();
        return Vec2(r.getMidX(), r.getMidY());
    }

    // ---- the finger on the fairy ----
    void press() {
        const Vec2 at = kqdesktop::touchPoint(fairy);
        Input::touchBegan(kFinger, at);
        grab = at - fairy->getPositionWorld();
        finger = at;
        down = true;
    }
    void lift() {
        Input::touchEnded(kFinger, finger);
        down = false;
    }
    // Moves the finger so that the catching area's centre heads for p.
    void aim(const Vec2& p) {
        finger = p - (areaCentre() - fairy->getPositionWorld()) + grab;
        Input::touchMoved(kFinger, finger);
    }
    // One frame of flying towards where() (the area's centre), the finger taken up again
    // when a hit ended its touch.
    void fly(const std::function<Vec2()>& where) {
        if (down && !fairy->isTouching() && pressedFrames > 1) lift();
        if (!down && fairy->isEnabled()) {
            press();
            pressedFrames = 0;
        } else if (down) {
            aim(where());
        }
        ++pressedFrames;
        h.step();
    }
    bool flyUntil(const std::function<Vec2()>& where, const std::function<bool()>& done, double bound,
                  const std::string& what) {
        for (int i = 0, n = static_cast<int>(bound * 60); i < n; ++i) {
            fly(where);
            if (done()) return true;
        }
        ADD_FAILURE() << h.dump("flew " + std::to_string(bound) + " s without " + what);
        return false;
    }

    // ---- where to fly ----
    // Obstacles that are coming or crossing: placed at their start and not yet past the screen.
    bool live(KQLayerEx* o) const {
        const auto* data = static_cast<const P008::SObstacleData*>(o->getUserData());
        if (o->getPosition() == o->getSavedPosition() || o->getOpacity() < 255) return false;
        const Rect r = o->getContentRectInWorld();
        return data->horizontal ? r.getMinX() < 1400 : r.getMinY() < 800;
    }
    // p moved out of the band every live obstacle sweeps (except when a hit is wanted).
    Vec2 dodge(Vec2 p) const {
        for (KQLayerEx* o : scene->getObstacles()) {
            if (!o || !live(o)) continue;
            const auto* data = static_cast<const P008::SObstacleData*>(o->getUserData());
            const Rect r = o->getContentRectInWorld();
            if (wantHit && data->onPass) return Vec2(r.getMidX(), r.getMidY());
            // Kept on the side of the band the fairy is on (unless that side has no room),
            // so she never crosses its path.
            const Vec2 now = areaCentre();
            if (data->horizontal) {
                const float low = r.getMinY() - 75, high = r.getMaxY() + 75;
                const bool above = (now.y > (low + high) / 2 && high < 745) || low < 120;
                p.y = above ? std::max(p.y, high) : std::min(p.y, low);
            } else {
                const float low = r.getMinX() - 65, high = r.getMaxX() + 65;
                const bool right = (now.x > (low + high) / 2 && high < 1300) || low < 60;
                p.x = right ? std::max(p.x, high) : std::min(p.x, low);
            }
        }
        return p;
    }
    // The star that reaches the lane next, or the park above the lane.
    Vec2 nextStar() const {
        Node* layer = h.find("starLayer");
        float bestX = -1e9f;
        Vec2 best(kLaneX, kParkY);
        for (Node* star : layer->getChildren()) {
            const Vec2 at = worldOf(star);
            if (star->isVisible() && at.x < areaCentre().x + 20 && at.x > bestX) {
                bestX = at.x;
                best = Vec2(kLaneX, at.y);
            }
        }
        return dodge(best);
    }
    Vec2 park() const { return dodge(Vec2(kLaneX, kParkY)); }
    // The uncaught star of the current figure that leaves the screen first, a little ahead.
    Vec2 nextFigureStar() const {
        KQLayer* figure = scene->getCurrentFigure();
        Vec2 best(kLaneX, kParkY);
        float bestX = -1e9f;
        if (!figure) return best;
        for (Node* star : figure->getChildren()) {
            const Vec2 at = worldOf(star);
            if (star->isVisible() && at.x > 20 && at.x < 1300 && at.x > bestX) {
                bestX = at.x;
                best = at + Vec2(20, 0);
            }
        }
        return best;
    }

    // ---- stages ----
    // The tutorial: the fairy flies in, the finger shows, the star is caught.
    void catchTutorialStar() {
        ASSERT_TRUE(h.runUntil([&] { return fairy->isEnabled(); }, 3, "the fairy to fly in"));
        flyUntil([&] { return worldOf(h.node("noviceStar")); }, [&] { return scene->getStarCount() == 1; }, 5,
                 "the tutorial star");
        tutorialCaughtAt = frame();
    }
    void waitForPlay() {
        ASSERT_TRUE(h.runUntil([&] { return scene->isScheduled(P008::kMainLogicKey); }, 8, "the count-down to end"));
        playFrom = frame();
    }
    void catchStarsUpTo(int count) {
        flyUntil([&] { return nextStar(); }, [&] { return scene->getStarCount() >= count; }, 240,
                 std::to_string(count) + " stars");
    }

    SceneHarness h;
    P008* scene = nullptr;
    KQLayer* fairy = nullptr;
    KQLayer* area = nullptr;
    bool down = false;
    bool wantHit = false;
    int pressedFrames = 0;
    Vec2 grab;
    Vec2 finger;
    unsigned tutorialCaughtAt = 0;
    unsigned playFrom = 0;
};

// ---- the playthrough ----

TEST_F(SkyMirror, PlaysFromTheTutorialThroughTheSuperModeToTheFinishAndHome) {
    // First visit: the star and the fairy fly in, then the hint finger slides to the star.
    Node* novice = h.node("noviceStar");
    ASSERT_TRUE(h.runUntil([&] { return fairy->isEnabled(); }, 3, "the fairy to fly in"));
    EXPECT_FLOAT_EQ(worldOf(novice).x, 1363.0f / 2);
    EXPECT_FLOAT_EQ(fairy->getPositionX(), h.node("noviceNpcNode")->getPositionX());
    EXPECT_EQ(scene->getFingerTarget(), Vec2::ZERO);
    h.advance(0.5);
    KQSprite* hint = scene->getFingerTip();
    ASSERT_NE(hint, nullptr);
    EXPECT_GT(hint->getNumberOfRunningActions(), 0u);

    // Touching the fairy stops the finger; lifting starts it again (3 s later).
    press();
    h.step(2);
    EXPECT_EQ(hint->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(hint->getOpacity(), 0);
    lift();
    h.step(2);
    EXPECT_GT(hint->getNumberOfRunningActions(), 0u);

    // The tutorial star is the first star; the count-down starts 1.0 s after its catch.
    ASSERT_NO_FATAL_FAILURE(catchTutorialStar());
    EXPECT_TRUE(P008::m_bDoneNoviceGuide);
    EXPECT_FALSE(novice->isVisible());
    EXPECT_FALSE(fairy->isEnabled());
    ASSERT_TRUE(h.runUntil([&] { return scene->getCountDownSprite() != nullptr; }, 2, "the count-down"));
    EXPECT_NEAR((frame() - tutorialCaughtAt) * kFrame, 1.0, 3 * kFrame);
    h.step(10);
    EXPECT_FLOAT_EQ(scene->getProgressBar()->getPercentage(), 2);

    // After the count-down the first star comes at once, then one every 0.5 s.
    const size_t soundsAtPlay = engine::soundLog().size();
    ASSERT_NO_FATAL_FAILURE(waitForPlay());
    EXPECT_TRUE(fairy->isEnabled());
    h.step(2);
    EXPECT_EQ(h.node("starLayer")->getChildrenCount(), 1u);

    // Chasing stars, with one obstacle taken on purpose: 1.5 s dizzy, the next warning 2 s on.
    wantHit = true;
    flyUntil([&] { return nextStar(); }, [&] { return scene->getObstacleHits() == 1; }, 60, "an obstacle hit");
    wantHit = false;
    const unsigned hitAt = frame();
    EXPECT_FALSE(fairy->isEnabled());
    Node* warning = h.node("warning");
    flyUntil([&] { return park(); }, [&] { return fairy->isEnabled(); }, 3, "the recovery");
    EXPECT_NEAR((frame() - hitAt) * kFrame, 1.5, 3 * kFrame);
    flyUntil([&] { return park(); }, [&] { return warning->getNumberOfRunningActions() > 0; }, 3, "the next warning");
    EXPECT_NEAR((frame() - hitAt) * kFrame, 2.0, 4 * kFrame);

    // Each star adds 2 % up to the 50th, which switches to the super mode at once.
    catchStarsUpTo(30);
    h.step(10);
    EXPECT_FLOAT_EQ(scene->getProgressBar()->getPercentage(), 60);
    catchStarsUpTo(P008::kStarsForSuperMode);
    const unsigned switchAt = frame();
    const size_t soundsAtSwitch = engine::soundLog().size();
    EXPECT_FALSE(scene->isNormalMode());
    EXPECT_FALSE(fairy->isEnabled());
    EXPECT_EQ(soundsSince(soundsAtSwitch - 3, "P008:002").size(), 1u);
    const float superTime = scene->getSuperTime();
    EXPECT_TRUE(superTime == 15 || superTime == 25 || superTime == 35) << superTime;

    // Stars and obstacles fade away, the obstacles back where they wait.
    h.advance(0.55);
    EXPECT_EQ(h.node("starLayer")->getChildrenCount(), 0u);
    for (KQLayerEx* o : scene->getObstacles()) {
        EXPECT_EQ(o->getPosition(), o->getSavedPosition());
        EXPECT_EQ(o->getOpacity(), 255);
    }
    EXPECT_TRUE(h.node("bg02")->isVisible());

    // 1.6 s after the 50th star: the music, the fairy free again, the bar draining.
    ASSERT_TRUE(h.runUntil([&] { return scene->isScheduled(P008::kMainLogicKey); }, 2, "the super mode"));
    const unsigned superFrom = frame();
    EXPECT_NEAR((superFrom - switchAt) * kFrame, 1.6, 3 * kFrame);
    const auto music = soundsSince(soundsAtSwitch, "sound/p008_skymirror1.mp3");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_TRUE(music[0].music);
    EXPECT_EQ(scene->getFingerTarget(), Vec2::ZERO);
    EXPECT_TRUE(fairy->isEnabled());

    // A figure missed: it leaves, and the next comes 0.2 s later.
    ASSERT_NE(scene->getCurrentFigure(), nullptr);
    ASSERT_TRUE(flyUntil([&] { return park(); }, [&] { return scene->getCurrentFigure() == nullptr; }, 5,
                         "a figure to leave"));
    const unsigned leftAt = frame();
    flyUntil([&] { return park(); }, [&] { return scene->getCurrentFigure() != nullptr; }, 1, "the next figure");
    EXPECT_NEAR((frame() - leftAt) * kFrame, 0.2, 3 * kFrame);
    EXPECT_GT(scene->getProgressBar()->getPercentage(), 0);
    EXPECT_LT(scene->getProgressBar()->getPercentage(), 100);

    // A figure caught whole: the next comes 0.1 s later; caught figure stars leave the count alone.
    KQLayer* whole = nullptr;
    flyUntil([&] { return nextFigureStar(); },
             [&] {
                 KQLayer* f = scene->getCurrentFigure();
                 if (f && f->getTag() == static_cast<int>(f->getChildrenCount())) whole = f;
                 return whole != nullptr;
             },
             superTime - 6, "a figure caught whole");
    ASSERT_NE(whole, nullptr);
    const unsigned caughtAt = frame();
    EXPECT_EQ(whole->getActionByTag(P008::kActionTag), nullptr);
    flyUntil([&] { return park(); },
             [&] {
                 KQLayer* f = scene->getCurrentFigure();
                 return f && f->getActionByTag(P008::kActionTag);
             },
             1, "the figure after the whole one");
    EXPECT_NEAR((frame() - caughtAt) * kFrame, 0.1, 3 * kFrame);
    EXPECT_EQ(scene->getStarCount(), P008::kStarsForSuperMode);

    // The super time runs out on its frame; the bar is empty; 1.0 s later the event and the dialog.
    flyUntil([&] { return park(); }, [&] { return scene->isFinished(); }, superTime, "the finish");
    EXPECT_NEAR((frame() - superFrom) * kFrame, superTime, 2 * kFrame);
    EXPECT_FALSE(fairy->isEnabled());
    h.advance(0.3);
    EXPECT_NEAR(scene->getProgressBar()->getPercentage(), 0, 0.01);
    const unsigned finishedAt = frame();
    ASSERT_TRUE(h.runUntil(
        [&] { return !h.host()->callsFor(43).empty() && findIn<PopFinish>(kqdesktop::playedScene()); }, 2,
        "the finish event and dialog"));
    EXPECT_NEAR((frame() - finishedAt) * kFrame, 0.7, 3 * kFrame);
    bool reported = false;
    for (const engine::HostCall& call : h.host()->callsFor(43))
        reported = reported || call.text == "p008_skymirror,obstacle_1";
    EXPECT_TRUE(reported) << scene->getObstacleHits();

    // The reminder came every 10 s of play, the super mode too.
    const auto reminders = soundsSince(soundsAtPlay, "P008:010");
    ASSERT_FALSE(reminders.empty());
    EXPECT_GT(reminders.back().frame, switchAt);
    for (const auto& r : reminders) {
        const double since = (r.frame - playFrom) * kFrame;
        EXPECT_NEAR(since / 10, std::round(since / 10), 4 * kFrame / 10) << since;
    }

    // The dialog's close leads home.
    ASSERT_TRUE(h.runUntil(
        [&] {
            auto* b = dynamic_cast<KQSprite*>(h.find("closeBtn"));
            return b && b->isVisible() && b->isEnabled();
        },
        10, "the OK button"));
    h.tap("closeBtn");
    ASSERT_TRUE(h.runUntil(
        [&] {
            auto* loading = kqtest::loadingScreen();
            return loading && loading->getGameNumber() == Loading::kHomeGameNumber;
        },
        2, "the loading screen towards home"));
    // The loading screen waits for the home scene's files as long as a scene change may take.
    ASSERT_TRUE(h.runUntil([&] { return kqdesktop::sceneStands() && !runningSkyMirror(); },
                           SceneHarness::kSceneBoundSeconds, "the way home"));

    // A second visit starts with the count-down, the fairy already in place.
    ASSERT_NO_FATAL_FAILURE(enter());
    EXPECT_FLOAT_EQ(fairy->getPositionX(), h.node("noviceNpcNode")->getPositionX());
    EXPECT_NE(scene->getCountDownSprite(), nullptr);
    EXPECT_FALSE(fairy->isEnabled());
    ASSERT_NO_FATAL_FAILURE(waitForPlay());
    EXPECT_EQ(scene->getStarCount(), 0);
}

// ---- edge cases of the super mode ----

// Super time that ends exactly at 0 while a figure waits to follow sends no figure after the
// finish; the figure on its way stops.
TEST_F(SkyMirror, SuperTimeEndingExactlyAtZeroSendsNoFigureAfterTheFinish) {
    ASSERT_NO_FATAL_FAILURE(catchTutorialStar());
    ASSERT_NO_FATAL_FAILURE(waitForPlay());
    catchStarsUpTo(P008::kStarsForSuperMode);
    ASSERT_TRUE(h.runUntil([&] { return scene->isScheduled(P008::kMainLogicKey); }, 2, "the super mode"));
    // Wait, away from the figures, for one to leave with less than a pass of time left.
    ASSERT_TRUE(flyUntil([&] { return park(); },
                         [&] { return scene->getCurrentFigure() == nullptr && scene->getSuperTime() < 3.8f; }, 40,
                         "a figure leaving near the end"));
    const float left = scene->getSuperTime();
    ASSERT_GT(left, 0);
    // One frame of exactly the time left: the clock reaches 0, not below.
    kqtest::step(1, left);
    EXPECT_EQ(scene->getSuperTime(), 0.0f);
    EXPECT_TRUE(scene->isFinished());
    h.advance(1);
    EXPECT_EQ(scene->getCurrentFigure(), nullptr);
    for (KQLayer* figure : scene->getFigures()) EXPECT_EQ(figure->getActionByTag(P008::kActionTag), nullptr);
}

// The switch while an obstacle's warning blinks: no beep and no crossing sound after it.
TEST_F(SkyMirror, TheSwitchDuringAWarningSilencesIt) {
    ASSERT_NO_FATAL_FAILURE(catchTutorialStar());
    ASSERT_NO_FATAL_FAILURE(waitForPlay());
    catchStarsUpTo(P008::kStarsForSuperMode - 1);
    Node* warning = h.node("warning");
    // A warning for an obstacle from below, which a parked position would sound at.
    auto fromBelowWarned = [&] {
        if (!warning->getNumberOfRunningActions()) return false;
        for (KQLayerEx* o : scene->getObstacles())
            if (live(o) && !static_cast<P008::SObstacleData*>(o->getUserData())->horizontal &&
                o->getContentRectInWorld().getMaxY() < 0)
                return true;
        return false;
    };
    // Parked above the stars' lane with the finger lifted, the fairy catches nothing meanwhile.
    flyUntil([&] { return Vec2(kLaneX, kParkY); }, [&] { return areaCentre().y > 700; }, 3, "the park");
    lift();
    ASSERT_TRUE(h.runUntil(fromBelowWarned, 90, "a warning from below"));
    flyUntil([&] { return nextStar(); }, [&] { return !scene->isNormalMode(); }, 3, "the 50th star");
    const size_t atSwitch = engine::soundLog().size();
    EXPECT_FALSE(warning->isVisible());
    h.advance(4);
    EXPECT_TRUE(soundsSince(atSwitch, "P008:011").empty());
    for (const char* key : {"P008:003", "P008:004", "P008:006", "P008:007"})
        EXPECT_TRUE(soundsSince(atSwitch, key).empty()) << key;
}

// ---- the fairy ----

// The fairy does not move before the first touch; then the grabbed point closes a quarter
// of its distance to the clamped finger each frame, and goes on to where the finger lifted.
TEST_F(SkyMirror, TheFairyClosesAQuarterOfTheWayToTheClampedFinger) {
    ASSERT_TRUE(h.runUntil([&] { return fairy->isEnabled(); }, 3, "the fairy to fly in"));
    const Vec2 before = fairy->getPositionWorld();
    h.step(5);
    EXPECT_EQ(fairy->getPositionWorld(), before);

    const float ads = scene->GetAdsH();
    struct Case {
        Vec2 finger;
        Vec2 target;
    };
    const Case cases[] = {
        {{600, 400}, {600, 400}},        // inside: as it stands
        {{600, 767}, {600, 758}},        // held 10 below the top
        {{600, ads - 5}, {600, ads}},    // held at the banner height
        {{3, 400}, {10, 400}},           // 10 from the left
        {{1362, 400}, {1353, 400}},      // 10 from the right
        {{-50, 900}, {10, 758}},         // a corner: both
    };
    press();
    h.step();
    for (const Case& c : cases) {
        Input::touchMoved(kFinger, c.finger);
        finger = c.finger;
        const Vec2 from = fairy->getPositionWorld();
        h.step();
        EXPECT_EQ(scene->getFingerTarget(), c.target) << c.finger.x << "," << c.finger.y;
        const Vec2 expected = from + (c.target - (from + grab)) * P008::kFollowShare;
        EXPECT_NEAR(fairy->getPositionWorld().x, expected.x, 0.01f);
        EXPECT_NEAR(fairy->getPositionWorld().y, expected.y, 0.01f);
    }
    // Lifted at (500, 300): she goes on there.
    Input::touchMoved(kFinger, Vec2(500, 300));
    h.step();
    Input::touchEnded(kFinger, Vec2(500, 300));
    h.step(60);
    EXPECT_EQ(scene->getFingerTarget(), Vec2(500, 300));
    EXPECT_NEAR((fairy->getPositionWorld() + grab).x, 500, 0.5f);
    EXPECT_NEAR((fairy->getPositionWorld() + grab).y, 300, 0.5f);
}

// ---- the scenery ----

TEST_F(SkyMirror, TheSceneryScrollsRightAndWraps) {
    Node* bg01 = h.node("bg01");
    Node* back[] = {bg01->getChildByName("bg01_back"), bg01->getChildByName("bg01_back_1")};
    Node* cloud = h.node("cloud01N");
    const float cloudWidth = cloud->getContentSize().width;
    struct Case {
        Node* node;
        float from;
        float to;  // after one step of 0.02 s
    };
    const Case cases[] = {
        {back[0], 0, 4},                             // 200 a second
        {back[1], 1362, -1360},                      // past 1363: back by 2726
        {bg01->getChildByName("bg_mid1"), 0, 5},     // 250 a second
        {bg01->getChildByName("bg_mid4"), 1534, -509},  // past 1536: back by 2048
        {cloud, 0, 4},
        {cloud, cloudWidth - 1, -cloudWidth + 3},    // past its width: back by twice it
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr);
        c.node->setPositionX(c.from);
        scene->makeBgMoveLogic(0.02f);
        EXPECT_NEAR(c.node->getPositionX(), c.to, 1e-3f) << c.node->getName() << " from " << c.from;
    }
}

// Which things are fixed (a loop or the pop-up) and which drift one at a time, for every
// number and kind; the sample layout makes thing 1 a skeleton and 2 to 7 sprites.
TEST_F(SkyMirror, ThingsSplitByKindAndNumber) {
    struct Case {
        int number;
        bool fixedAsSprite;
        bool fixedAsSkeleton;
    };
    const Case cases[] = {{1, true, true},   {2, true, false},  {3, false, true}, {4, false, true},
                          {5, false, true},  {6, false, true},  {7, false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(P008::IsFixedThing(c.number, false), c.fixedAsSprite) << c.number;
        EXPECT_EQ(P008::IsFixedThing(c.number, true), c.fixedAsSkeleton) << c.number;
    }
    std::vector<int> fixed, similar;
    for (Node* n : scene->getFixedThings()) fixed.push_back(n->getTag());
    for (Node* n : scene->getSimilarThings()) similar.push_back(n->getTag());
    EXPECT_EQ(fixed, (std::vector<int>{1, 2}));
    EXPECT_EQ(similar, (std::vector<int>{3, 4, 5, 6, 7}));
    // The scenery runs from the entry: one similar thing on its way, the pop-up thing shows.
    EXPECT_GE(scene->getLastSimilarIndex(), 0);
    h.advance(5.1);
    EXPECT_TRUE(h.node("things01")->isVisible());
}

// The next drifting thing: never the last one again while there is another; the one
// thing again; none without any.
TEST_F(SkyMirror, SimilarThingsNeverDriftTwiceInARow) {
    // Counts of 0 and 1: nothing, or the one thing again, without a draw.
    EXPECT_EQ(P008::DrawSimilarIndex(0, -1), -1);
    EXPECT_EQ(P008::DrawSimilarIndex(0, 3), -1);
    EXPECT_EQ(P008::DrawSimilarIndex(1, -1), 0);
    EXPECT_EQ(P008::DrawSimilarIndex(1, 0), 0);
    // Counts of 2 and 5: each draw differs from the last, and every thing comes.
    srand48(5);
    for (int count : {2, 5}) {
        std::map<int, int> seen;
        int last = -1;
        for (int i = 0; i < 100; ++i) {
            const int next = P008::DrawSimilarIndex(count, last);
            ASSERT_GE(next, 0);
            ASSERT_LT(next, count);
            EXPECT_NE(next, last) << count;
            ++seen[next];
            last = next;
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(count));
    }
}

// ---- obstacles ----

// Launches from both sides: start, warning place, the 3 s wait and the move's length, and the
// obstacle's own sound once, on the frame it crosses 0.
TEST_F(SkyMirror, ObstaclesLaunchFromBothSidesAndSoundWhenTheyCrossZero) {
    ASSERT_NO_FATAL_FAILURE(catchTutorialStar());
    ASSERT_NO_FATAL_FAILURE(waitForPlay());
    const char* sounds[] = {"P008:007", "P008:004", "P008:003", "P008:006"};
    Node* warning = h.node("warning");
    const Vec2 signX = worldOf(h.node("waringNodeX"));
    const Vec2 signY = worldOf(h.node("waringNodeY"));
    std::map<bool, int> launches;
    while (launches[true] < 2 || launches[false] < 2) {
        KQLayerEx* o = nullptr;
        ASSERT_TRUE(flyUntil([&] { return park(); },
                             [&] {
                                 for (KQLayerEx* a : scene->getObstacles())
                                     if (live(a)) o = a;
                                 return o != nullptr;
                             },
                             15, "a launch"));
        const auto* data = static_cast<const P008::SObstacleData*>(o->getUserData());
        const Vec2 start = o->getPositionWorld();
        const engine::Size size = o->getContentSize();
        EXPECT_GT(warning->getNumberOfRunningActions(), 0u);
        if (data->horizontal) {
            EXPECT_EQ(start.x, -300);
            EXPECT_EQ(worldOf(warning), Vec2(signX.x, start.y + size.height / 2));
        } else {
            EXPECT_EQ(start.y, -300);
            EXPECT_EQ(worldOf(warning), Vec2(start.x + size.width / 2, signY.y));
        }
        const unsigned launchedAt = frame();
        const size_t soundsAt = engine::soundLog().size();
        unsigned crossedAt = 0;
        flyUntil([&] { return park(); },
                 [&] {
                     const Vec2 at = o->getPositionWorld();
                     if (!crossedAt && (data->horizontal ? at.x : at.y) > 0) crossedAt = frame();
                     return !data->onPass && crossedAt;
                 },
                 12, "the pass");
        const double seconds = (frame() - launchedAt) * kFrame;
        EXPECT_NEAR(seconds, 3 + (data->horizontal ? 1800.0 : 1200.0) / 250, 3 * kFrame);
        const auto crossing = soundsSince(soundsAt, sounds[data->index]);
        ASSERT_EQ(crossing.size(), 1u) << data->index;
        EXPECT_EQ(crossing[0].frame + 1, crossedAt);
        ++launches[data->horizontal];
        ASSERT_EQ(scene->getObstacleHits(), 0) << h.dump("the fairy was hit while parked");
    }
}

}  // namespace
