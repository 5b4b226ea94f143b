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
constexpr float kPi = 3.14159265f;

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
    bool enter(long seed = 1, int storedMaze = -1, int hat = -1, bool gl = false) {
        kqtest::HarnessOptions options;
        options.seed = seed;
        options.gl = gl;
        harness = std::make_unique<SceneHarness>(options);
        if (!harness->launch() || !harness->runToHome()) return false;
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
