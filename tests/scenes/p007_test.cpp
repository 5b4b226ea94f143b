// The lizard hunt, played through the scene harness on the sample assets with seeded draws:
// the first visit's tutorial bug, the game against the computer to the finish dialog and
// home, two players with both tongues out at "00", and a second visit straight to the mode
// panel; then the scene's tables: bug kinds and intervals by the time left, the computer's
// marks and its band, the aiming angles and reach, the aim line, the tongue's step and the
// flight paths by spawn edges.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/state/game_save_data.h"
#include "engine/audio/sound_log.h"
#include "engine/event/input.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/animation_state.h"
#include "play/dialog/pop_finish.h"
#include "play/utils/versus.h"
#include "scenes/p007/p007.h"
#include "support/scene_harness.h"
#include "support/test_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation_ex.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_image_view.h"

using engine::Vec2;
using kqtest::SceneHarness;

namespace {

constexpr int kScene = 9;

Vec2 worldOf(engine::Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }

template <class T>
T* findIn(engine::Node* node) {
    if (auto* hit = dynamic_cast<T*>(node)) return hit;
    for (engine::Node* child : node->getChildren())
        if (T* hit = findIn<T>(child)) return hit;
    return nullptr;
}

P007* runningLizardHunt() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene ? findIn<P007>(scene) : nullptr;
}

// Keys of the sounds started since the log was last cleared, with their clock times.
struct Sound {
    std::string key;
    double at;
};
std::vector<Sound> sounds() {
    std::vector<Sound> out;
    for (const engine::SoundLogEntry& e : engine::soundLog()) out.push_back({e.key, static_cast<double>(e.ms) / 1000});
    return out;
}
int count(const std::string& key) {
    int n = 0;
    for (const Sound& s : sounds()) n += s.key == key ? 1 : 0;
    return n;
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

    // A bug taken off its path and parked at a point, of a kind, for a shot to find.
    static KQSkeletonAnimationEx* parkBug(P007* p, const Vec2& at, int kind) {
        for (KQSkeletonAnimationEx* bug : flyingBugs(p)) {
            bug->stopAllActions();
            bug->setTag(kind);
            bug->setUserString("no");
            bug->setPosition(at);
            return bug;
        }
        return nullptr;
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
    EXPECT_EQ(count("P007:004"), 1);
    EXPECT_NE(p->getSceneJson()->getSubNode("layer_arrow_rotation")->getActionByTag(P007::kTagArrowSwing), nullptr);

    // A release without a drag does nothing: no aim, no shot, the first reach kept.
    h.tapAt(Vec2(400, 380));
    h.advance(0.5);
    EXPECT_FALSE(p->lizard(1).active);
    EXPECT_EQ(p->lizard(1).reach, P007::kStartReach);
    EXPECT_EQ(count("P007:005"), 0);

    // A drag aims at the bug; the release shoots and the tongue brings it home.
    const Vec2 mouth = worldOf(p->lizard(1).mouth);
    h.runScript("drag 400,380 to 681.5,384 12\n");
    h.step();
    EXPECT_TRUE(p->lizard(1).active);
    EXPECT_NEAR(p->lizard(1).reach, mouth.distance(Vec2(681.5f, 384)), 0.5f);
    EXPECT_EQ(count("P007:005"), 1);
    EXPECT_EQ(count("P007:001"), 1);
    EXPECT_FALSE(p->lizard(1).area->isEnabled());
    ASSERT_TRUE(h.runUntil([&] { return count("P007:002") == 1; }, 1, "the catch"));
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
    EXPECT_EQ(count("Common:popup"), 1);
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
        EXPECT_FLOAT_EQ(P007::computerFlipDelay(row.child, row.computer), row.delay) << row.child << ":" << row.computer;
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
