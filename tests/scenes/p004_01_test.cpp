// The lost gopher's first stage on the sample pack, played through the harness: the intro
// and its locked touches, digging through the maze to the hat box (its dialog, taps, new
// hat and maze hat), the keys and the door, the hand-over to stage 2 through the loading
// screen and the road home; then the pieces one at a time: the soil dug along the path, the
// walls, the body angle, the step, the maze choice, the thought bubble, the bug, the hat
// draw and the dialog's nodes after an early close.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/loading/loading.h"
#include "app/state/game_save_data.h"
#include "engine/event/input.h"
#include "engine/event/touch.h"
#include "engine/base/random.h"
#include "engine/image/image.h"
#include "engine/nodes/render_texture.h"
#include "engine/scene/director.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skin.h"
#include "play/dialog/rh_modal_dialog_ex.h"
#include "play/physics/simple_box2d.h"
#include "scenes/p004_01/p004_01.h"
#include "scenes/p004_02/p004_02.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"
#include "support/test_support.h"
#include "toolkit/canvas/kq_canvas.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_utils.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/skeleton/kq_skeleton_animation_ex.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;
using kqtest::SceneHarness;
using kqtest::worldOf;

namespace {

constexpr int kTouch = 7;
constexpr float kHalfTurn = 3.14159265f;

// The sample mazes' grid (tools/assets/p004_01.py): 6 x 3 cells from (40, 40).
constexpr int kCols = 6, kRows = 3;
constexpr float kGridX = 40, kGridY = 40, kCellW = 214, kCellH = 229;

struct Cell {
    int c = 0, r = 0;
    bool operator==(const Cell& o) const { return c == o.c && r == o.r; }
    bool operator<(const Cell& o) const { return c != o.c ? c < o.c : r < o.r; }
};

Vec2 centreOf(const Cell& cell) { return Vec2(kGridX + kCellW * (cell.c + 0.5f), kGridY + kCellH * (cell.r + 0.5f)); }

Cell cellOf(const Vec2& p) {
    Cell cell{static_cast<int>((p.x - kGridX) / kCellW), static_cast<int>((p.y - kGridY) / kCellH)};
    cell.c = std::clamp(cell.c, 0, kCols - 1);
    cell.r = std::clamp(cell.r, 0, kRows - 1);
    return cell;
}

// Whether any wall of the ground lies on the straight line between two world points.
class WallHit : public b2RayCastCallback {
public:
    explicit WallHit(b2Body* ground) : _ground(ground) {}
    float ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float) override {
        if (fixture->GetBody() != _ground) return -1;
        hit = true;
        return 0;
    }
    bool hit = false;

private:
    b2Body* _ground;
};

bool wallBetween(SimpleBox2d* box, const Vec2& a, const Vec2& b) {
    WallHit probe(box->getBodyGround());
    const float m = SimpleBox2d::kPixelsPerMetre;
    box->getWorld()->RayCast(&probe, b2Vec2(a.x / m, a.y / m), b2Vec2(b.x / m, b.y / m));
    return probe.hit;
}

class P004_01Test : public ::testing::Test {
protected:
    void SetUp() override { kqtest::registerHomeWhereFree(); }

    // Enters scene 5 with the maze and hat the game state holds.
    bool enter(long seed = 1, int storedMaze = -1, int hat = -1, bool gl = false, const std::string& front = "") {
        kqtest::HarnessOptions options;
        options.seed = seed;
        options.gl = gl;
        harness = std::make_unique<SceneHarness>(options);
        if (!harness->launch() || !harness->runToHome()) return false;
        if (!front.empty()) kqtest::searchFirst(front);
        GameSaveData::getInstance()->setP004GraphIndex(storedMaze);
        GameSaveData::getInstance()->setP004HatIndex(hat);
        GameSaveData::getInstance()->setIsP004OpenBox(true);
        if (!harness->enterScene(P004_01::kSceneNumber)) return false;
        scene = kqtest::playedSceneLayer<P004_01>();
        return scene != nullptr;
    }
    bool waitIntro() {
        return harness->runUntil([this] { return scene->getSceneJson()->isEnabled(); }, 3, "the walk-in");
    }

    Vec2 dady() { return worldOf(scene->getDady()); }
    Vec2 probe(const char* name) { return worldOf(scene->getDady()->getChildByName(name)); }
    b2Body* body() { return static_cast<b2Body*>(scene->getDady()->getUserData()); }
    KQLayer* item(int i) { return scene->getItems()[static_cast<size_t>(i)]; }
    Node* door() { return scene->getMaze()->getChildByName("door"); }
    std::string skin(KQSkeletonAnimation* s) { return s->getSkeleton()->getSkin()->getName(); }

    void press(const Vec2& at) {
        finger = at;
        Input::touchBegan(kTouch, at);
        harness->step();
        pressed = true;
    }
    void moveFinger(const Vec2& to) {
        finger = to;
        Input::touchMoved(kTouch, to);
        harness->step();
    }
    void release() {
        Input::touchEnded(kTouch, finger);
        harness->step();
        pressed = false;
    }

    // The cells the father can walk to from a cell: no wall between their middles.
    std::vector<Cell> neighbours(const Cell& cell) {
        std::vector<Cell> out;
        const Cell steps[] = {{cell.c + 1, cell.r}, {cell.c - 1, cell.r}, {cell.c, cell.r + 1}, {cell.c, cell.r - 1}};
        for (const Cell& n : steps)
            if (n.c >= 0 && n.c < kCols && n.r >= 0 && n.r < kRows &&
                !wallBetween(scene->getBox2d(), centreOf(cell), centreOf(n)))
                out.push_back(n);
        return out;
    }
    std::vector<Cell> path(const Cell& from, const Cell& to) {
        std::map<Cell, Cell> came;
        std::deque<Cell> open{from};
        came[from] = from;
        while (!open.empty()) {
            const Cell at = open.front();
            open.pop_front();
            if (at == to) break;
            for (const Cell& n : neighbours(at))
                if (!came.count(n)) {
                    came[n] = at;
                    open.push_back(n);
                }
        }
        std::vector<Cell> out;
        if (!came.count(to)) return out;
        for (Cell at = to; !(at == from); at = came[at]) out.push_back(at);
        std::reverse(out.begin(), out.end());
        return out;
    }
    // Holds the finger on point until the father's origin is within reach of it, or stop()
    // holds, or the bound passes; answers whether he got there.
    bool follow(const Vec2& point, float reach, const std::function<bool()>& stop, double bound = 12) {
        moveFinger(point);
        for (int i = 0; i < static_cast<int>(bound * 60); ++i) {
            if (dady().distance(point) <= reach) return true;
            if (stop && stop()) return false;
            harness->step();
        }
        return false;
    }
    // Drags the father along the maze's corridors to the middle of the cell; false when
    // stop() ended the walk first or he did not get there.
    bool walkTo(const Cell& target, const std::function<bool()>& stop = nullptr) {
        if (!pressed) press(dady() + Vec2(1, 0));
        const std::vector<Cell> route = path(cellOf(dady()), target);
        for (const Cell& cell : route)
            if (!follow(centreOf(cell), 30, stop)) return false;
        return follow(centreOf(target), 6, stop);
    }

    int mazeIndex() { return scene->getMaze()->getTag(); }
    Cell itemCell(int i) { return cellOf(worldOf(item(i))); }

    std::unique_ptr<SceneHarness> harness;
    P004_01* scene = nullptr;
    Vec2 finger;
    bool pressed = false;
};

}  // namespace

TEST_F(P004_01Test, PlaythroughFromTheIntroThroughTheBoxKeysAndDoorToStageTwoAndHome) {
    ASSERT_TRUE(enter(1, -1, -1));
    EXPECT_EQ(kqtest::soundCount("Voice:boy_p004_01"), 1);
    EXPECT_FALSE(GameSaveData::getInstance()->getIsP004OpenBox()) << "cleared on entry";
    EXPECT_EQ(skin(scene->getDady()), "mz0") << "no hat yet";
    const Vec2 start = dady();

    // The walk-in: touches are refused for 1.0 s while he digs in by (0, -80).
    harness->tapAt(dady());
    EXPECT_EQ(body(), nullptr);
    EXPECT_FALSE(scene->isMoving());
    harness->advance(0.85);
    EXPECT_FALSE(scene->getSceneJson()->isEnabled());
    ASSERT_TRUE(waitIntro());
    EXPECT_NEAR(dady().distance(start + Vec2(0, -80)), 0, 1);
    EXPECT_FALSE(scene->isDigLoop());

    // To the hat box: the dialog opens as he reaches it and stops him.
    ASSERT_FALSE(walkTo(itemCell(0), [this] { return scene->getBoxDialog() != nullptr; }));
    ASSERT_NE(scene->getBoxDialog(), nullptr);
    EXPECT_FALSE(scene->isMoving());
    EXPECT_FALSE(item(0)->isVisible());
    EXPECT_TRUE(scene->isBugStarted()) << "the first drag step starts the bug";
    release();
    ASSERT_TRUE(harness->runUntil([this] { return scene->getBoxDialog()->isShown(); }, 2, "the box dialog"));
    EXPECT_EQ(skin(scene->getBoxDady()), "mz0");

    // Three accepted taps; a tap while the box is animating is swallowed.
    const Vec2 box = worldOf(scene->getBoxLayer()->getSubNode("particles_pos"));
    harness->tapAt(box);
    EXPECT_EQ(scene->getBoxTapCount(), 1);
    harness->tapAt(box);
    EXPECT_EQ(scene->getBoxTapCount(), 1) << "swallowed while the hammer swings";
    for (int tap = 2; tap <= 3; ++tap) {
        ASSERT_TRUE(harness->runUntil([this] { return scene->isBoxTappable(); }, 2, "the box to take a tap"));
        harness->tapAt(box);
        EXPECT_EQ(scene->getBoxTapCount(), tap);
    }
    ASSERT_TRUE(harness->runUntil([] { return GameSaveData::getInstance()->getIsP004OpenBox(); }, 3, "the opening"));
    const double opened = harness->seconds();
    const int hat = GameSaveData::getInstance()->getP004HatIndex();
    EXPECT_GE(hat, 0);
    EXPECT_LE(hat, 2);
    EXPECT_TRUE(scene->getHatLayer()->isVisible());
    harness->tapAt(box);
    EXPECT_EQ(scene->getBoxTapCount(), 3) << "a broken box takes no more taps";

    ASSERT_TRUE(harness->runUntil([this] { return scene->getBoxDialog() == nullptr; }, 5, "the dialog's close"));
    EXPECT_NEAR(harness->seconds() - opened, 3.9, 0.05);
    EXPECT_TRUE(scene->isMoving()) << "the close lets him move again";
    EXPECT_EQ(skin(scene->getDady()), "mz0") << "the maze hat comes 0.5 s later";
    harness->advance(0.45);
    EXPECT_EQ(skin(scene->getDady()), "mz0");
    harness->advance(0.1);
    EXPECT_EQ(skin(scene->getDady()), "mz" + std::to_string(hat + 1));

    // The three keys, then the door (once the closed dialog has left the scene).
    harness->advance(0.2);
    EXPECT_EQ(kqtest::countIn<RHModalDialogEx>(scene), 0);
    for (int key = 1; key <= 3; ++key) {
        if (item(key)->getUserData()) continue;
        ASSERT_TRUE(walkTo(itemCell(key), [this, key] { return item(key)->getUserData() != nullptr; }) ||
                    item(key)->getUserData())
            << "key " << key;
    }
    for (int key = 1; key <= 3; ++key) EXPECT_FALSE(item(key)->isVisible()) << key;
    EXPECT_TRUE(scene->isGetAllKey());
    EXPECT_GE(kqtest::soundCount("P004:003"), 3);

    ASSERT_TRUE(walkTo(cellOf(worldOf(door()->getChildByName("touchLayer")))) || scene->isExiting());
    const Vec2 opening = worldOf(door()->getChildByName("touchLayer_open"));
    follow(opening, 0, [this] { return scene->isExiting(); }, 8);
    ASSERT_TRUE(scene->isExiting());
    const double exited = harness->seconds();
    EXPECT_FALSE(scene->isMoving());
    EXPECT_FALSE(scene->getSceneJson()->isEnabled());
    EXPECT_FALSE(scene->getBubble()->isVisible() && scene->isBubbleShown()) << "no bubble with every key";
    EXPECT_EQ(GameSaveData::getInstance()->getP004GraphIndex(), mazeIndex());
    EXPECT_EQ(GameSaveData::getInstance()->getP004HatIndex(), hat);
    EXPECT_TRUE(GameSaveData::getInstance()->getIsP004OpenBox());
    release();

    // The loading screen takes over after the door's sparkles (0.3 s) and 0.5 s more.
    ASSERT_TRUE(harness->runUntil([] { return Loading::isSceneChangeUnderWay(); }, 3, "the hand-over"));
    EXPECT_NEAR(harness->seconds() - exited, 0.8, 0.05);
    Loading* loading = nullptr;
    ASSERT_TRUE(harness->runUntil(
        [&loading] { return (loading = kqtest::findIn<Loading>(Director::getInstance()->getRunningScene())); }, 3,
        "the loading screen"));
    EXPECT_EQ(loading->getGameNumber(), P004_01::kStageTwo);
    ASSERT_TRUE(harness->runUntil([] { return kqtest::playedSceneLayer<P004_02>() != nullptr; },
                                  SceneHarness::kSceneBoundSeconds, "stage 2"));
    EXPECT_FALSE(kqtest::findIn<P004_01>(Director::getInstance()->getRunningScene()));
    P004_02* stage2 = kqtest::playedSceneLayer<P004_02>();
    ASSERT_TRUE(harness->runUntil([this] { return harness->sceneNumber() == P004_02::kSceneNumber; }, 5, "stage 2 in"));
    EXPECT_EQ(skin(stage2->getDady()), "mz" + std::to_string(hat + 1)) << "stage 2 wears the new hat";
    bool reported = false;
    for (const HostCall& call : harness->hostCalls()) reported |= call.text == "p004_box,box_get";
    EXPECT_TRUE(reported);
    EXPECT_FALSE(stage2->isGameFinished()) << "no finish dialog on the way";

    // Home by the back button.
    harness->advance(1);
    harness->tap("backButton");
    ASSERT_TRUE(harness->runUntil(
        [this] { return harness->sceneNumber() == PBase::kHomeScene || harness->find("homeStandIn"); },
        SceneHarness::kSceneBoundSeconds, "home"));
}

namespace {

// The father's probes stand still relative to him while he has no body: placing him by
// hand puts a probe where a test wants it.
void placeDadyProbe(P004_01* scene, const char* probe, const Vec2& world) {
    KQSkeletonAnimation* dady = scene->getDady();
    const Vec2 offset = worldOf(dady->getChildByName(probe)) - worldOf(dady);
    dady->setPosition(dady->getParent()->convertToNodeSpace(world - offset));
}

}  // namespace

// A tap without a drag step makes the father's body and takes it away again; it starts
// no bug. The first drag step does.
TEST_F(P004_01Test, ATapMakesAndDropsTheBodyAndOnlyADragStartsTheBug) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    press(dady() + Vec2(200, 0));
    ASSERT_NE(body(), nullptr);
    EXPECT_TRUE(scene->isMoving());
    EXPECT_TRUE(scene->isDigLoop());
    EXPECT_EQ(scene->getDady()->getPlayingAnimationName(0), "aniAction");
    release();
    EXPECT_EQ(body(), nullptr);
    EXPECT_FALSE(scene->isMoving());
    EXPECT_FALSE(scene->isBugStarted());
    EXPECT_EQ(scene->getBox2d()->getWorld()->GetBodyCount(), 1) << "only the ground is left";
    press(dady() + Vec2(200, 0));
    moveFinger(finger + Vec2(0, 5));
    EXPECT_TRUE(scene->isBugStarted());
    release();
}

// The soil render holds the soil with the tunnel cut out: clear wherever the father's
// middle went, whole a tunnel's width (96 units) away from it.
TEST_F(P004_01Test, TheSoilIsClearAlongTheDugPathOnly) {
    ASSERT_TRUE(enter(1, -1, -1, true));
    ASSERT_TRUE(waitIntro());
    std::vector<Vec2> dug;
    press(dady() + Vec2(1, 0));
    const Cell start = cellOf(dady());
    Cell target = start;
    for (const Cell& n : neighbours(start)) target = n;
    ASSERT_FALSE(target == start);
    moveFinger(centreOf(target));
    for (int i = 0; i < 180; ++i) {
        dug.push_back(dady());
        harness->step();
    }
    release();
    ASSERT_GT(dug.front().distance(dug.back()), 150) << "he dug a way";

    Image* image = scene->getSoilRender()->newImage(true);
    ASSERT_NE(image, nullptr);
    const Rect& soil = scene->getSoilRect();
    auto alphaAt = [&](const Vec2& world) {
        const int x = static_cast<int>(world.x - soil.getMinX());
        const int y = image->getHeight() - 1 - static_cast<int>(world.y - soil.getMinY());
        return image->getData()[(static_cast<size_t>(y) * image->getWidth() + x) * 4 + 3];
    };
    // His middle leaves the tunnel behind it, from his first step to the last.
    for (size_t i = 2; i + 1 < dug.size(); i += 10) EXPECT_EQ(alphaAt(dug[i]), 0) << dug[i].x << "," << dug[i].y;
    int checked = 0;
    for (float x = 60; x < soil.getMaxX() - 20; x += 37) {
        for (float y = 60; y < soil.getMaxY() - 20; y += 41) {
            float nearest = 1e9f;
            for (const Vec2& p : dug) nearest = std::min(nearest, p.distance(Vec2(x, y)));
            if (nearest < 60) continue;
            ++checked;
            EXPECT_EQ(alphaAt(Vec2(x, y)), 255) << x << "," << y;
        }
    }
    EXPECT_GT(checked, 400);
    image->release();
    EXPECT_FALSE(scene->getDigCanvas()->isVisible());
    EXPECT_FALSE(harness->node("bg_soil")->isVisible()) << "the render shows the soil";
}

// A finger beyond a wall: the father presses against the wall and stays on his side of it,
// however long the finger waits there, also after a rest under a still finger.
TEST_F(P004_01Test, AFingerBeyondAWallLeavesTheFatherAgainstIt) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    const Vec2 home = dady();
    const Cell cell = cellOf(home);
    struct Case {
        const char* name;
        Vec2 finger;
        // The wall's face on his side: along x (vertical wall) or y.
        bool alongX;
        float face;
        float sign;  // +1: the finger lies beyond a face above or right of him
    };
    std::vector<Case> cases;
    const Cell up{cell.c, cell.r + 1};
    ASSERT_TRUE(wallBetween(scene->getBox2d(), centreOf(cell), centreOf(up))) << "the sample maze has a wall above";
    cases.push_back({"the wall above, 150 beyond it", Vec2(home.x, kGridY + kCellH * up.r + 150), false,
                     kGridY + kCellH * up.r - 12, 1});
    cases.push_back({"the frame on the left, 300 beyond it", Vec2(kGridX - 300, home.y), true, kGridX, -1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->getDady()->setPosition(scene->getDady()->getParent()->convertToNodeSpace(home));
        press(dady() + Vec2(1, 0));
        // Held still first, long enough for a resting body to fall asleep.
        harness->advance(1.5);
        moveFinger(c.finger);
        float closest = 1e9f;
        for (int i = 0; i < 6 * 60; ++i) {
            harness->step();
            const float gap = c.sign * (c.face - (c.alongX ? dady().x : dady().y));
            closest = std::min(closest, gap);
            ASSERT_GT(gap, 0) << "through the wall after " << i << " frames";
        }
        EXPECT_LT(closest, 40) << "pressed against it";
        release();
    }
}

// The body angle turns his mouth (his -y side) towards the finger: atan2(dx, -dy), and the
// angle he had when the finger is right on him.
TEST_F(P004_01Test, BodyAngleFollowsTheFingerOnEveryAxisAndKeepsItWhenThereIsNone) {
    ASSERT_TRUE(enter());
    const Vec2 p(500, 300);
    const struct {
        Vec2 offset;
        float angle;
    } cases[] = {
        {Vec2(0, -50), 0},        {Vec2(50, 0), kHalfTurn / 2},       {Vec2(0, 50), kHalfTurn},          {Vec2(-50, 0), -kHalfTurn / 2},
        {Vec2(30, -30), kHalfTurn / 4}, {Vec2(30, 30), 3 * kHalfTurn / 4},  {Vec2(-30, 30), -3 * kHalfTurn / 4}, {Vec2(-30, -30), -kHalfTurn / 4},
        {Vec2(0, 0), -kHalfTurn / 4},   {Vec2(10, -20), std::atan2(10.0f, 20.0f)}, {Vec2(0, 0), std::atan2(10.0f, 20.0f)},
    };
    for (const auto& c : cases) {
        const float a = scene->twoPointRadian(p, p + c.offset);
        EXPECT_NEAR(a, c.angle, 1e-5f) << c.offset.x << "," << c.offset.y;
        if (c.offset.x == 0 && c.offset.y == 0) continue;
        // His mouth, (0, -1) turned by the angle, points at the finger.
        const Vec2 mouth(std::sin(a), -std::cos(a));
        EXPECT_NEAR(mouth.distance(c.offset.getNormalized()), 0, 1e-5f);
    }
}

// One dig step moves the body 2 % of the way to the finger, 0.5 % beyond 500 units.
TEST_F(P004_01Test, DigStepFractionAroundFiveHundredUnits) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    press(dady() + Vec2(1, 0));
    ASSERT_NE(body(), nullptr);
    RefPtr<Touch> touch(new Touch());
    touch->release();
    const struct {
        float distance;
        float fraction;
    } cases[] = {{499, 0.02f}, {500, 0.02f}, {501, 0.005f}, {40, 0.02f}, {900, 0.005f}};
    for (const auto& c : cases) {
        const Vec2 p = dady();
        const Vec2 t = p + Vec2(0.6f, 0.8f) * c.distance;
        touch->setTouchInfo(kTouch, t);
        KQTouchEvent event;
        event.touch = touch.get();
        scene->onScenceWillMoveTo(scene->getSceneJson(), &event);
        scene->updateMoveDady(P004_01::kDigInterval);
        const b2Vec2 b = body()->GetPosition();
        const Vec2 moved = Vec2(b.x, b.y) * SimpleBox2d::kPixelsPerMetre - p;
        EXPECT_NEAR(moved.length(), c.distance * c.fraction, 0.02f) << c.distance;
        // Back where he was for the next case.
        body()->SetTransform(b2Vec2(p.x / SimpleBox2d::kPixelsPerMetre, p.y / SimpleBox2d::kPixelsPerMetre), 0);
    }
    release();
}

// Which maze shows: the one the shuffle puts first unless it is the one stored as shown
// last; only the chosen maze is visible, tagged and stored, and its walls are the ground.
TEST_F(P004_01Test, MazeChoiceAgainstTheStoredIndex) {
    const int walls[P004_01::kMazeCount] = {12, 13, 13};
    for (int stored : {-1, 0, 1, 2}) {
        std::set<int> shown;
        for (long seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
            ASSERT_TRUE(enter(seed, stored));
            const int index = mazeIndex();
            EXPECT_NE(index, stored) << "seed " << seed;
            shown.insert(index);
            EXPECT_EQ(GameSaveData::getInstance()->getP004GraphIndex(), index);
            for (int m = 0; m < P004_01::kMazeCount; ++m)
                EXPECT_EQ(scene->getMazeLayer(m)->isVisible(), m == index) << m;
            EXPECT_EQ(scene->getMaze(), scene->getMazeLayer(index));
            int fixtures = 0;
            for (b2Fixture* f = scene->getBox2d()->getBodyGround()->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
            EXPECT_EQ(fixtures, walls[index]) << "maze " << index;
            harness.reset();
        }
        EXPECT_EQ(shown.size(), stored < 0 ? 3u : 2u) << "stored " << stored;
    }
}

// Each sample maze as the scene builds it: the four items on four different cells, every
// item and the door reachable from the father through open corridors, and the bug's way
// free of walls.
TEST_F(P004_01Test, EachMazeIsPlayable) {
    const struct {
        int maze;
        Cell door;
    } cases[] = {{0, {5, 1}}, {1, {5, 0}}, {2, {5, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("maze " + std::to_string(c.maze));
        // The stored index rules one maze out; a seed that shows this one.
        bool found = false;
        for (long seed = 1; seed < 40 && !found; ++seed) {
            ASSERT_TRUE(enter(seed, (c.maze + 1) % 3));
            found = mazeIndex() == c.maze;
            if (!found) harness.reset();
        }
        ASSERT_TRUE(found);
        EXPECT_TRUE(cellOf(worldOf(door())) == c.door);
        const Cell start = cellOf(dady());
        std::set<Cell> cells;
        for (int i = 0; i < 4; ++i) {
            cells.insert(itemCell(i));
            EXPECT_EQ(item(i)->getParent(), scene->getMaze());
            EXPECT_EQ(item(i)->getUserString(), i == 0 ? "box" : "key");
            if (i > 0) {
                EXPECT_EQ(item(i)->getTag(), i - 1);
            }
            EXPECT_FALSE(path(start, itemCell(i)).empty()) << "item " << i;
        }
        EXPECT_EQ(cells.size(), 4u);
        EXPECT_FALSE(path(start, c.door).empty());
        EXPECT_FALSE(wallBetween(scene->getBox2d(), scene->getBugEnds()[0], scene->getBugEnds()[1]));
        EXPECT_GT(scene->getBugEnds()[0].distance(scene->getBugEnds()[1]), 100);
        harness.reset();
    }
}

// The bubble at the door shows only once a hide has finished (or at the start) and hides
// only once a show has finished; its shadows wear the icons of the keys he holds.
TEST_F(P004_01Test, ThoughtBubbleAlternatesWithItsAnimations) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    KQSkeletonAnimation* bubble = scene->getBubble();
    // Each flag turns one frame after its animation's length.
    const float app = bubble->getAnimation("aniApp")->getDuration() + 0.05f;
    const float tap = bubble->getAnimation("aniTap")->getDuration() + 0.05f;
    item(2)->setUserData(item(2));  // key 2 (tag 1) found
    const Vec2 zone = worldOf(door()->getChildByName("touchLayer"));
    const struct {
        const char* what;
        Vec2 at;
        double wait;  // before the dig step
        const char* playing;
        bool ready, shown;
    } steps[] = {
        {"near: shows", zone, 0, "aniApp", false, false},
        {"away while it appears: stays", zone + Vec2(-300, 0), 0.1, "aniApp", false, false},
        {"away once it has appeared: hides", zone + Vec2(-300, 0), app, "aniTap", false, false},
        {"near while it hides: stays hidden", zone, 0.1, "aniTap", false, false},
        {"near once hidden: shows", zone, tap, "aniApp", false, false},
        {"near, shown: stays", zone + Vec2(0, 79.5f), app, "aniIdle", false, true},
        {"just beyond the zone: hides", zone + Vec2(0, 80.5f), 0, "aniTap", false, false},
        {"away, hidden: ready again", zone + Vec2(0, 80.5f), tap, "", true, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        harness->advance(s.wait);
        placeDadyProbe(scene, "touchLayer", s.at);
        scene->checkCollisionDoor();
        EXPECT_EQ(bubble->getPlayingAnimationName(0), s.playing);
        EXPECT_EQ(scene->isBubbleReady(), s.ready);
        EXPECT_EQ(scene->isBubbleShown(), s.shown);
    }
    EXPECT_NEAR(worldOf(bubble).distance(worldOf(door())), 0, 0.5f) << "it shows at the door";
    const std::vector<KQSprite*>& shadows = scene->getKeyShadows();
    ASSERT_EQ(shadows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string file = shadows[static_cast<size_t>(i)]->getSpriteFileName();
        EXPECT_NE(file.find(i == 1 ? "_icon" : "_shadow"), std::string::npos) << i << " " << file;
    }
    EXPECT_EQ(kqtest::soundCount("Common:want"), 2) << "once per show, 0.2 s in";
}

// The door takes every key, not the box: with them the mouth must reach the opening (25
// units); short of it nothing happens, no bubble either.
TEST_F(P004_01Test, TheDoorNeedsEveryKeyButNotTheBox) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    for (int i = 1; i <= 3; ++i) item(i)->setUserData(item(i));
    const Vec2 opening = worldOf(door()->getChildByName("touchLayer_open"));
    placeDadyProbe(scene, "touchLayer_eat", opening + Vec2(0, 26));
    scene->checkCollisionDoor();
    EXPECT_FALSE(scene->isExiting());
    EXPECT_TRUE(scene->isBubbleReady()) << "no bubble with every key";
    EXPECT_NE(scene->getBubble()->getPlayingAnimationName(0), "aniApp");
    placeDadyProbe(scene, "touchLayer_eat", opening + Vec2(0, 24));
    scene->checkCollisionDoor();
    ASSERT_TRUE(scene->isExiting());
    EXPECT_FALSE(item(0)->getUserData()) << "the box was never found";
    ASSERT_TRUE(harness->runUntil([] { return kqtest::playedSceneLayer<P004_02>() != nullptr; },
                                  SceneHarness::kSceneBoundSeconds, "stage 2"));
    ASSERT_TRUE(harness->runUntil([this] { return harness->sceneNumber() == P004_02::kSceneNumber; }, 5, "stage 2 in"));
    bool none = false;
    for (const HostCall& call : harness->hostCalls()) none |= call.text == "p004_box,box_none";
    EXPECT_TRUE(none);
}

// The bug walks its way three times, then stays where it arrived, visible and still; a
// still bug is never eaten.
TEST_F(P004_01Test, TheBugCrossesThreeTimesThenStaysStill) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    KQSkeletonAnimationEx* bug = scene->getBug();
    const float startScale = bug->getScaleX();
    press(dady() + Vec2(1, 0));
    moveFinger(finger + Vec2(0, 3));
    release();
    ASSERT_TRUE(scene->isBugStarted());
    EXPECT_EQ(bug->getScaleX(), scene->getBugSide() == 1 ? -startScale : startScale);
    ASSERT_TRUE(harness->runUntil([&] { return scene->getBugCrossings() == 1; }, 20, "the first crossing"));
    const Vec2 arrived = worldOf(bug);
    EXPECT_NEAR(arrived.distance(scene->getBugEnds()[static_cast<size_t>(1 - scene->getBugSide())]), 0, 0.5f);
    ASSERT_TRUE(harness->runUntil([&] { return scene->getBugCrossings() == 3; }, 40, "three crossings"));
    harness->advance(1);
    EXPECT_EQ(scene->getBugCrossings(), 3);
    EXPECT_EQ(bug->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(bug->isVisible());
    EXPECT_GT(bug->getOpacity(), 200) << "at most a frame of the fade-out that followed";
    EXPECT_NEAR(worldOf(bug).distance(arrived), 0, 0.5f) << "it stays at the far end";
    placeDadyProbe(scene, "touchLayer_eat", worldOf(bug));
    harness->advance(2);
    EXPECT_NE(bug->getUserTag(), P004_01::kBugEaten);
    EXPECT_NE(scene->getDady()->getPlayingAnimationName(0), "aniEat");
}

// The bug is eaten when it moves into the mouth while it shows and is not eaten yet.
TEST_F(P004_01Test, TheBugIsEatenOnlyVisibleAndUntagged) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    KQSkeletonAnimationEx* bug = scene->getBug();
    const float eat = scene->getDady()->getAnimation("aniEat")->getDuration();
    const struct {
        uint8_t opacity;
        float tag;
        bool eaten;
    } cases[] = {{255, -1, true}, {0, -1, false}, {255, P004_01::kBugEaten, false}, {1, -1, true}, {0, 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("opacity " + std::to_string(c.opacity) + " tag " + std::to_string(c.tag));
        bug->stopAllActions();
        bug->setScale(1);
        bug->setOpacity(c.opacity);
        bug->setUserTag(c.tag);
        const size_t sounds = engine::soundLog().size();
        bug->setPosition(bug->getParent()->convertToNodeSpace(probe("touchLayer_eat")));
        EXPECT_EQ(bug->getUserTag() == P004_01::kBugEaten && c.tag != P004_01::kBugEaten, c.eaten);
        EXPECT_EQ(kqtest::soundsSince(sounds, "P004:019").size(), c.eaten ? 1u : 0u);
        EXPECT_EQ(scene->getDady()->getPlayingAnimationName(0) == "aniEat", c.eaten);
        harness->advance(2 * eat + 0.1);
    }
}

// Eating locks the touches and the father for twice "aniEat"; the end of the meal lifts
// only that lock: after the exit nothing, and with the box dialog open he stays still.
TEST_F(P004_01Test, TheMealsLockEndsAfterTwiceItsAnimation) {
    enum class When { MidDrag, DialogOpen, AfterExit };
    const struct {
        const char* name;
        When when;
        bool movingAfter, touchesAfter;
    } cases[] = {{"mid-drag", When::MidDrag, true, true},
                 {"with the box dialog open", When::DialogOpen, false, true},
                 {"after the exit began", When::AfterExit, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(enter());
        ASSERT_TRUE(waitIntro());
        const float eat = scene->getDady()->getAnimation("aniEat")->getDuration();
        press(dady() + Vec2(1, 0));
        moveFinger(finger + Vec2(0, 3));
        if (c.when == When::DialogOpen) scene->showBoxDialog();
        KQSkeletonAnimationEx* bug = scene->getBug();
        bug->stopAllActions();
        bug->setOpacity(255);
        bug->setPosition(bug->getParent()->convertToNodeSpace(probe("touchLayer_eat")));
        ASSERT_EQ(bug->getUserTag(), P004_01::kBugEaten);
        EXPECT_FALSE(scene->isMoving());
        EXPECT_FALSE(scene->getSceneJson()->isEnabled());
        harness->step();
        harness->step();
        EXPECT_EQ(body(), nullptr) << "the drag ended as if the finger had lifted";
        pressed = false;
        if (c.when == When::AfterExit) {
            for (int i = 1; i <= 3; ++i) item(i)->setUserData(item(i));
            placeDadyProbe(scene, "touchLayer_eat", worldOf(door()->getChildByName("touchLayer_open")));
            scene->checkCollisionDoor();
            ASSERT_TRUE(scene->isExiting());
        }
        harness->advance(2 * eat - 0.05);
        EXPECT_FALSE(scene->getSceneJson()->isEnabled()) << "still eating";
        harness->advance(0.1);
        EXPECT_EQ(scene->isMoving(), c.movingAfter);
        EXPECT_EQ(scene->getSceneJson()->isEnabled(), c.touchesAfter);
        if (c.when != When::AfterExit) {
            EXPECT_EQ(scene->getDady()->getPlayingAnimationName(0), "aniIdle");
        }
        harness.reset();
    }
}

// The box dialog's hint finger: in 4 s after the opening, shown 3 s, every 7.4 s; after an
// accepted tap it stops, and once the tap is over it comes 3 s later, every 6.4 s.
TEST_F(P004_01Test, HintFingerCycles) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    scene->showBoxDialog();
    KQSkeletonAnimation* hint = scene->getFinger();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->getPlayingAnimationName(0), "aniClick");
    auto cycle = [&](float delay) {
        const double start = harness->seconds();
        const float period = delay + 3.4f;
        const struct {
            float at;
            int opacity;
        } marks[] = {{delay - 0.05f, 0},          {delay + 0.25f, 255},          {delay + 3.15f, 255},
                     {period - 0.02f, -1},         {period + delay - 0.05f, 0},   {period + delay + 0.25f, 255},
                     {2 * period + delay - 0.05f, 0}, {2 * period + delay + 0.25f, 255}};
        for (const auto& m : marks) {
            harness->advance(m.at - (harness->seconds() - start));
            if (m.opacity < 0) {
                EXPECT_LT(hint->getOpacity(), 60) << "fading out at " << m.at;
            } else {
                EXPECT_EQ(hint->getOpacity(), m.opacity) << "at " << m.at << " of a " << period << " s cycle";
            }
        }
    };
    SCOPED_TRACE("after the opening");
    cycle(4);
    harness->tapAt(worldOf(scene->getBoxLayer()));
    ASSERT_EQ(scene->getBoxTapCount(), 1);
    EXPECT_EQ(hint->getOpacity(), 0);
    EXPECT_EQ(hint->getNumberOfRunningActions(), 0u);
    ASSERT_TRUE(harness->runUntil([this] { return scene->isBoxTappable(); }, 2, "the tap to end"));
    SCOPED_TRACE("after a tap");
    cycle(3);
}

// The dialog's steps run on its content: a close while a tap, the breaking or the hat is
// under way stops them, leaves nothing pointing into the dialog and lets him dig on.
TEST_F(P004_01Test, AnEarlyCloseStopsTheDialogsSteps) {
    const struct {
        const char* name;
        int taps;
        bool waitForTheHat;
    } cases[] = {{"during a knock", 1, false}, {"during the breaking", 3, false}, {"as the hat rises", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(enter());
        ASSERT_TRUE(waitIntro());
        scene->showBoxDialog();
        ASSERT_TRUE(harness->runUntil([this] { return scene->getBoxDialog()->isShown(); }, 2, "the dialog"));
        const Vec2 box = worldOf(scene->getBoxLayer());
        for (int t = 0; t < c.taps; ++t) {
            ASSERT_TRUE(harness->runUntil([this] { return scene->isBoxTappable(); }, 2, "a tap"));
            harness->tapAt(box);
        }
        if (c.waitForTheHat) {
            ASSERT_TRUE(harness->runUntil([] { return GameSaveData::getInstance()->getIsP004OpenBox(); }, 3, "the hat"));
        }
        scene->getBoxDialog()->close(1);
        EXPECT_EQ(scene->getBoxDialog(), nullptr);
        EXPECT_EQ(scene->getBoxLayer(), nullptr);
        EXPECT_EQ(scene->getHatLayer(), nullptr);
        EXPECT_EQ(scene->getBoxDady(), nullptr);
        EXPECT_EQ(scene->getFinger(), nullptr);
        harness->advance(6);
        EXPECT_EQ(kqtest::countIn<RHModalDialogEx>(scene), 0);
        EXPECT_EQ(scene->getBoxTapCount(), c.taps);
        scene->showBoxDialog();
        EXPECT_EQ(scene->getBoxDialog(), nullptr) << "the dialog comes once per scene";
        press(dady() + Vec2(60, 0));
        harness->advance(0.5);
        EXPECT_TRUE(scene->isMoving());
        EXPECT_NE(body(), nullptr);
        release();
        harness.reset();
    }
}

// A new hat is one draw: among the other two when he wears one, among all three when not.
TEST(P004_01Hat, NewHatIsOneDrawAmongTheOthers) {
    for (int current : {-1, 0, 1, 2}) {
        std::set<int> seen;
        for (long seed = 1; seed <= 40; ++seed) {
            engine::seedRandom(seed);
            const int hat = P004_01::drawNewHat(current);
            const int after = KQUtils::randomInt(1000);
            engine::seedRandom(seed);
            KQUtils::randomInt(current < 0 ? 3 : 2);
            EXPECT_EQ(after, KQUtils::randomInt(1000)) << "one draw, current " << current << " seed " << seed;
            EXPECT_NE(hat, current);
            EXPECT_GE(hat, 0);
            EXPECT_LE(hat, 2);
            seen.insert(hat);
        }
        EXPECT_EQ(seen.size(), current < 0 ? 3u : 2u) << current;
    }
}

// A pack whose layout lacks the mazes: a log line names what is missing, and the scene
// stands still, taking no touch, without a crash.
TEST_F(P004_01Test, ALayoutWithoutMazesLeavesTheSceneStill) {
    kqtest::LogCapture log;
    ASSERT_TRUE(enter(1, -1, -1, false, std::string(KQ_FIXTURES) + "/scenes/p004_01_nomaze/"));
    EXPECT_TRUE(log.contains("no node layer_01", "KQUtils"));
    harness->advance(2);
    harness->tapAt(Vec2(400, 300));
    Input::touchBegan(kTouch, Vec2(500, 300));
    harness->step();
    Input::touchMoved(kTouch, Vec2(600, 320));
    harness->step();
    Input::touchEnded(kTouch, Vec2(600, 320));
    harness->advance(1);
    EXPECT_FALSE(scene->isMoving());
    EXPECT_FALSE(scene->isBugStarted());
    EXPECT_EQ(scene->getBox2d(), nullptr);
}
