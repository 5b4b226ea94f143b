// The game utilities without a GL context: reparenting, hit and overlap tests, pixel
// tests on decoded pictures, particles and their sounds, the shuffle, the stored and bar
// lists, and the skeleton, slot, label, sound and overlay helpers. Steps the engine clock only.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/message_template.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/base/random.h"
#include "engine/base/ref.h"
#include "engine/event/touch.h"
#include "engine/host/desktop_host.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "play/utils/game_utils.h"
#include "play/utils/kq_layer_ex.h"
#include "play/utils/particle_system_quad_ex.h"
#include "support/test_support.h"
#include "support/scene_probe.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// Absolute tolerance for positions that went through float matrices, where an exact compare would
// fail on rounding. Coordinates here stay in the hundreds, so it is far below a difference that
// matters. Checks that go through a longer chain pass their own value, as the reparenting test
// does with 2e-3.
constexpr float kEps = 1e-3f;

// Compares axis by axis with non-fatal checks, so a failure names the axis that is off and a table
// loop goes on to its next case.
void expectNear(const Vec2& actual, const Vec2& expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
}

// Passes eps on to the Vec2 form for the origin, so a caller's wider tolerance holds for all four
// numbers.
void expectNear(const Rect& actual, const Rect& expected, float eps = kEps) {
    expectNear(actual.origin, expected.origin, eps);
    EXPECT_NEAR(actual.size.width, expected.size.width, eps);
    EXPECT_NEAR(actual.size.height, expected.size.height, eps);
}

using kqtest::worldOf;

// Runs whole director frames one after another instead of one long one. The split matters for
// delayed moves: the first frame of a new action takes no time, so n frames of dt bring an action
// to (n - 1) * dt. A dt of 0 still runs a frame, which drains the autorelease pool without moving
// the clock.
void step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Director::getInstance()->step(dt);
}

// A plain node of a size, anchored at its bottom left.
Node* box(float x, float y, float w, float h) {
    // With the anchor at the bottom left, the box covers x..x + w and y..y + h of its parent, so
    // the expected rectangles can be read straight from the arguments. The node belongs to the
    // autorelease pool: a test that steps the director has to add it to a parent or hold it first.
    Node* node = Node::create();
    node->setContentSize(Size(w, h));
    node->setPosition(x, y);
    return node;
}

// The touch goes to the pool, so callers use it as a temporary and never release it. The tests
// give the point in world coordinates; the helper under test has to convert it into the node's or
// its parent's space.
engine::Touch* touchAt(const Vec2& p) {
    auto* touch = new engine::Touch();
    touch->autorelease();
    touch->setTouchInfo(0, p);
    return touch;
}

// Base of all tests here. It puts the process-wide singletons into a known state before each test,
// since clock, store, search paths and random source are shared by the whole test program.
class GameUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::reset(0);
        // Keeps the stored values in memory, so the list tests neither read nor leave a file on
        // disk.
        engine::UserDefault::setStorePath(":memory:");
        // Sets the list anew for each test, so the extra particle folder that ParticleSoundKeys
        // adds does not make bare file names resolve in later tests.
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        // A fixed seed makes the shuffles and the range tests repeat exactly, so the bounds in the
        // distribution test cannot fail now and then by chance.
        engine::seedRandom(7);
    }
    // Gives a fresh running scene with one zero-length frame behind it. The delayed moves need it,
    // because an action advances with the director's frames and its node has to be in the running
    // scene. The reparenting test calls this once per case, replacing the scene of the case
    // before.
    engine::Scene* runScene() {
        engine::Scene* scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        step(0);
        return scene;
    }
};

// ---- layerChange ----

struct ParentPose {
    // Goes into the trace text, so a failure tells which pair of parents it came from.
    const char* name;
    Vec2 position;
    Vec2 scale;
    float rotation;
    float skewX;
};

// Sets all four parts, leaving none at a default by accident. The parents have no content size, so
// their anchor has no influence and the pose alone defines their space.
void pose(Node* node, const ParentPose& p) {
    node->setPosition(p.position);
    node->setScale(p.scale.x, p.scale.y);
    node->setRotation(p.rotation);
    node->setSkewX(p.skewX);
}

// The first four poses lean on one part of the transform each, so a failure points at that part;
// the last mixes all of them. No scale is 0, because a parent that flattens an axis has no inverse
// and the world position could not be expressed in it.
const ParentPose kPoses[] = {
    {"moved", Vec2(120, -40), Vec2(1, 1), 0, 0},
    {"scaled", Vec2(10, 10), Vec2(2.5f, 0.5f), 0, 0},
    {"rotated", Vec2(300, 200), Vec2(1, 1), 35, 0},
    {"skewed", Vec2(-50, 80), Vec2(1.5f, 1), 0, 20},
    {"everything", Vec2(60, 70), Vec2(0.75f, 1.25f), -110, 15},
};

TEST_F(GameUtilsTest, LayerChangeKeepsTheWorldPositionUnderAnyParentPose) {
    for (float delay : {0.0f, 0.5f}) {
        for (const ParentPose& from : kPoses) {
            for (const ParentPose& to : kPoses) {
                SCOPED_TRACE(std::string(from.name) + " -> " + to.name + (delay == 0 ? " at once" : " after 0.5 s"));
                engine::Scene* scene = runScene();
                Node* oldParent = Node::create();
                Node* newParent = Node::create();
                pose(oldParent, from);
                pose(newParent, to);
                // A second transform above the old parent only. A move that looked at the direct
                // parents and not at the whole chain would pass without it.
                Node* grand = Node::create();
                grand->setPosition(5, 7);
                grand->setScale(1.5f);
                grand->addChild(oldParent);
                scene->addChild(grand);
                scene->addChild(newParent);
                Node* node = box(13, -21, 10, 10);
                // The node's own scale and rotation act on its content, not on its position in the
                // parent. Odd values here would show up if they leaked into the conversion.
                node->setScale(3);
                node->setRotation(12);
                // A z-order other than the default, and a tag below, show that the move hands both
                // over when it adds the node to the new parent.
                oldParent->addChild(node, 4);
                node->setTag(77);
                // Has to be read before the move, as the old parent's chain no longer applies to
                // the node afterwards.
                const Vec2 world = worldOf(node);

                GameUtils::layerChange(node, newParent, delay);
                if (delay > 0) {
                    step(0.1f, 5);  // the first step consumes no time: 0.4 s so far
                    EXPECT_EQ(node->getParent(), oldParent);
                    // The sixth frame reaches 0.5 s only up to float rounding; the seventh is
                    // clearly past it.
                    step(0.1f, 2);
                }
                // Fatal, since the world position is meaningless for comparison if the node is
                // still in the old parent or in none.
                ASSERT_EQ(node->getParent(), newParent);
                // Wider than the default because the position passes through the old chain, an
                // inverse and the new parent again.
                expectNear(worldOf(node), world, 2e-3f);
                EXPECT_EQ(node->getLocalZOrder(), 4);
                EXPECT_EQ(node->getTag(), 77);
                EXPECT_FLOAT_EQ(node->getScaleX(), 3);  // scale and rotation stay the node's own
                EXPECT_FLOAT_EQ(node->getRotation(), 12);
            }
        }
    }
}

// Taking the node out of its old parent drops the last reference, so the move has to hold the node
// itself between removal and adding. The count is read without a step in between: a reference left
// over, even one still waiting in the pool, would show as 2.
TEST_F(GameUtilsTest, LayerChangeHoldsTheNodeWhenTheOldParentWasItsOnlyOwner) {
    engine::Scene* scene = runScene();
    Node* oldParent = Node::create();
    Node* newParent = Node::create();
    scene->addChild(oldParent);
    scene->addChild(newParent);
    Node* node = box(1, 2, 3, 4);
    oldParent->addChild(node);
    step(0);  // drains the pool: the old parent holds the only reference
    ASSERT_EQ(node->getReferenceCount(), 1u);

    GameUtils::layerChange(node, newParent, 0);
    EXPECT_EQ(node->getParent(), newParent);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_EQ(oldParent->getChildrenCount(), 0u);
}

// Covers the lifetime of the target in a delayed move. After the caller removes the new parent
// from the scene and a frame drains the pool, the pending action is what still holds it.
TEST_F(GameUtilsTest, DelayedLayerChangeHoldsTheNewParentUntilItRuns) {
    engine::Scene* scene = runScene();
    Node* newParent = Node::create();
    scene->addChild(newParent);
    Node* node = box(0, 0, 1, 1);
    scene->addChild(node);
    // The node ends up inside a parent that is then destroyed. Without this reference it would go
    // with that parent, and the check on getParent would read a dead object.
    engine::RefPtr<Node> keep(node);
    GameUtils::layerChange(node, newParent, 0.2f);
    // The caller lets go of the new parent before the move: the move must still find it.
    newParent->removeFromParent();
    // Counted while the new parent still lives, so the difference at the end covers exactly what
    // the steps destroy.
    const int alive = Node::aliveCount();
    // Four frames give 0, 0.1, 0.2 and 0.3 s, safely past the delay of 0.2 s, with time for the
    // finished action to be dropped.
    step(0.1f, 4);
    // Moved into it, and the parent went when the finished action let go of it.
    EXPECT_EQ(node->getParent(), nullptr);
    // Exactly one fewer: the new parent is gone and the moved node, held by keep, is not.
    EXPECT_EQ(Node::aliveCount(), alive - 1);
}

// Moving a node into its own child, or into itself, would close a loop in the tree and cut it off
// from the rest. A refused call must leave the old links untouched, which is what both checks
// read.
TEST_F(GameUtilsTest, LayerChangeRefusesNullsAndAParentInsideTheNode) {
    Node* parent = Node::create();
    Node* node = Node::create();
    Node* inner = Node::create();
    parent->addChild(node);
    node->addChild(inner);
    GameUtils::layerChange(nullptr, parent, 0);
    GameUtils::layerChange(node, nullptr, 0);
    GameUtils::layerChange(node, inner, 0);
    GameUtils::layerChange(node, node, 0);
    EXPECT_EQ(node->getParent(), parent);
    EXPECT_EQ(inner->getParent(), node);
}

// ---- collide rectangles ----

TEST_F(GameUtilsTest, CollideRectangleByKindFactorAndTargetSpace) {
    // The factor grows or shrinks the rectangle about its centre. Plain at one half: (100, 50) 200
    // x 80 has its centre at (200, 90), so 100 x 40 starts at (150, 70). With 2 x 0 the width of
    // 400 starts at 0 and the height collapses onto y 90.
    Node* root = Node::create();
    root->setPosition(100, 50);
    root->setScale(2);
    Node* plain = box(0, 0, 100, 40);
    root->addChild(plain);  // world: (100, 50) 200 x 80

    // A sprite is anchored at its centre. At (10, 10) with 16 x 16 it covers 2..18 of the root on
    // both axes, and the root's scale 2 and position turn that into the world origin (104, 54)
    // with 32 x 32.
    KQSprite* sprite = KQSprite::create("game/utils/patch.png", true);  // 16 x 16
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(10, 10);  // centred: world (108, 58) 32 x 32
    root->addChild(sprite);

    KQLayer* layer = KQLayer::create();
    layer->setContentSize(Size(30, 20));
    layer->setPosition(5, 5);  // anchor ignored: world (110, 60) 60 x 40
    root->addChild(layer);

    KQSkeletonAnimation* skeleton = KQSkeletonAnimation::createWithFile("game/skeleton/utils/box", 1);
    ASSERT_NE(skeleton, nullptr);
    skeleton->setPosition(20, 20);
    root->addChild(skeleton);

    // Sits where the root sits but scales by 4, so a world origin becomes (x - 100) / 4, (y - 50)
    // / 4. The sprite's (104, 54) turns into (1, 1).
    Node* target = Node::create();
    target->setPosition(100, 50);
    target->setScale(4);

    struct Case {
        const char* name;
        Node* node;
        // Null asks for world coordinates.
        Node* space;
        // One factor for each axis, not a size in pixels.
        Size factor;
        Rect expected;
    };
    // Taken after the root is posed. The table only proves that the helper agrees with the
    // skeleton's own method; the check with literal numbers after the loop ties both to the
    // picture.
    const Rect skeletonWorld = skeleton->getContentRectInWorld();
    // The origin is converted first and the factor applied afterwards. Plain in the target at one
    // half: the origin becomes (0, 0), the size stays 200 x 80, and shrinking about (100, 40)
    // gives (50, 20). The other order would give (12.5, 5).
    const Case cases[] = {
        {"plain, world, 1 x 1", plain, nullptr, Size(1, 1), Rect(100, 50, 200, 80)},
        {"plain, world, half", plain, nullptr, Size(0.5f, 0.5f), Rect(150, 70, 100, 40)},
        {"plain, world, 2 x 0", plain, nullptr, Size(2, 0), Rect(0, 90, 400, 0)},
        // Only the origin is taken into the target's space; the size stays a world size.
        {"plain, target", plain, target, Size(1, 1), Rect(0, 0, 200, 80)},
        {"plain, target, half", plain, target, Size(0.5f, 0.5f), Rect(50, 20, 100, 40)},
        {"sprite, world", sprite, nullptr, Size(1, 1), Rect(104, 54, 32, 32)},
        {"sprite, target, half", sprite, target, Size(0.5f, 0.5f), Rect(1 + 8, 1 + 8, 16, 16)},
        {"layer, world", layer, nullptr, Size(1, 1), Rect(110, 60, 60, 40)},
        {"layer, world, half", layer, nullptr, Size(0.5f, 1), Rect(125, 60, 30, 40)},
        {"skeleton, world", skeleton, nullptr, Size(1, 1), skeletonWorld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(GameUtils::getCollideRectInNode(c.node, c.space, c.factor), c.expected);
    }
    // The skeleton's content rectangle, not its node's bounding box: the body picture is
    // 16 x 16 around the bone at x 10, scaled by the root.
    expectNear(skeletonWorld, Rect(100 + (20 + 2) * 2, 50 + (20 - 8) * 2, 32, 32));
    // A missing node gives an empty rectangle at the origin, even when a target space is passed.
    expectNear(GameUtils::getCollideRectInNode(nullptr, target, Size(1, 1)), Rect::ZERO);
}

// The left parent sits at the world origin with scale 1, so a's own position is also its world
// position. The right parent is moved and scaled, so a mix-up of the two spaces changes the
// answers.
TEST_F(GameUtilsTest, InsideAndIntersectTestsUseTheOtherNodesParentSpace) {
    Node* left = Node::create();
    left->setPosition(0, 0);
    Node* right = Node::create();
    right->setPosition(500, 0);
    right->setScale(2);
    Node* a = box(10, 10, 20, 20);  // world (10, 10) 20 x 20
    left->addChild(a);
    Node* b = box(0, 0, 20, 20);    // world (500, 0) 40 x 40
    right->addChild(b);

    EXPECT_FALSE(GameUtils::isNodeInsideOtherNode(a, b, Size(1, 1)));
    EXPECT_FALSE(GameUtils::isNodeIntersectOtherNode(a, b, Size(1, 1), Size(1, 1)));
    a->setPosition(520, 10);  // world position (520, 10) lies in b's world box
    EXPECT_TRUE(GameUtils::isNodeInsideOtherNode(a, b, Size(1, 1)));
    // In the parent space of b the point is (10, 5). The 40 wide box shrunk to 8 about (20, 20)
    // covers 16..24, so a point that lay inside the full box is now outside.
    EXPECT_FALSE(GameUtils::isNodeInsideOtherNode(a, b, Size(0.2f, 0.2f)));
    EXPECT_TRUE(GameUtils::isNodeIntersectOtherNode(a, b, Size(1, 1), Size(1, 1)));
    // In b's parent space the origins are converted and the sizes stay world sizes: b spans
    // x 0..40 there, a (world x 582) starts at 41.
    a->setPosition(582, 0);
    // World x 582 is (582 - 500) / 2 = 41 in that space, one past the end of b at 40.
    EXPECT_FALSE(GameUtils::isNodeIntersectOtherNode(a, b, Size(1, 1), Size(1, 1)));
    // Grown by 1.6, a is 32 wide about x 51 and starts at 35, which reaches b. Had the sizes been
    // converted along with the origins, a would be 10 wide and b would end at 20, and this would
    // stay false.
    EXPECT_TRUE(GameUtils::isNodeIntersectOtherNode(a, b, Size(1.6f, 1.6f), Size(1, 1)));
    EXPECT_FALSE(GameUtils::isNodeInsideOtherNode(nullptr, b, Size(1, 1)));
    EXPECT_FALSE(GameUtils::isNodeIntersectOtherNode(a, nullptr, Size(1, 1), Size(1, 1)));
}

// ---- circles and distances ----

TEST_F(GameUtilsTest, CircleAndDistanceBoundaries) {
    // Three nodes share one root, with c under a scaled parent, so raw positions and world
    // positions differ for c alone. A helper that compared getPosition values would see c at
    // distance 25 instead of 50.
    Node* scaled = Node::create();
    scaled->setScale(2);
    Node* a = box(0, 0, 1, 1);
    Node* b = box(30, 40, 1, 1);  // 50 from a in a's parent space
    Node* c = box(15, 20, 1, 1);
    scaled->addChild(c);  // c's world position is b's
    Node* root = Node::create();
    root->addChild(a);
    root->addChild(b);
    root->addChild(scaled);

    // The node form is strict, so a distance equal to the radius does not count. The point and
    // circle forms further down do include their edge.
    EXPECT_FALSE(GameUtils::isNodeCloseToOtherNode(a, b, 50));  // exactly at the radius
    EXPECT_TRUE(GameUtils::isNodeCloseToOtherNode(a, b, 50.01f));
    EXPECT_TRUE(GameUtils::isNodeCloseToOtherNode(a, c, 50.01f));
    // Returns the squared distance, 50 * 50 = 2500, when the node is near enough. -1 means not
    // close or no node, so a caller has to test for a negative value before comparing.
    EXPECT_FLOAT_EQ(GameUtils::getNodeCloseToOtherNode(a, c, 51), 2500);
    EXPECT_FLOAT_EQ(GameUtils::getNodeCloseToOtherNode(a, c, 50), -1);
    EXPECT_FLOAT_EQ(GameUtils::getNodeCloseToOtherNode(nullptr, c, 50), -1);

    EXPECT_TRUE(GameUtils::isPointInOtherPointCircle(Vec2(0, 0), Vec2(3, 4), 5));
    EXPECT_FALSE(GameUtils::isPointInOtherPointCircle(Vec2(0, 0), Vec2(3, 4), 4.99f));
    // A negative radius needs its own refusal: in a comparison of squares, -1 would act like 1 and
    // accept the point. Radius 0 accepts exactly the centre.
    EXPECT_FALSE(GameUtils::isPointInOtherPointCircle(Vec2(1, 1), Vec2(1, 1), -1));
    EXPECT_TRUE(GameUtils::isPointInOtherPointCircle(Vec2(1, 1), Vec2(1, 1), 0));

    // The world point (30, 40) is (15, 20) in c's parent: c's own position.
    EXPECT_TRUE(GameUtils::isPointInsideCircle(Vec2(30, 40), c, 0));
    EXPECT_TRUE(GameUtils::isPointInsideCircle(Vec2(30 + 10, 40), c, 5));  // 5 in parent units
    // 10.1 world units are 5.05 in the scaled parent, just past the radius.
    EXPECT_FALSE(GameUtils::isPointInsideCircle(Vec2(30 + 10.1f, 40), c, 5));
    EXPECT_FALSE(GameUtils::isPointInsideCircle(Vec2(30, 40), c, -1));
    EXPECT_FALSE(GameUtils::isPointInsideCircle(Vec2(30, 40), nullptr, 5));
    // The world point (36, 48) is (18, 24) in c's parent, off by (3, 4) from (15, 20), so it lies
    // exactly on the circle.
    EXPECT_TRUE(GameUtils::isTouchInsideCircle(touchAt(Vec2(36, 48)), c, 5));
    EXPECT_FALSE(GameUtils::isTouchInsideCircle(nullptr, c, 5));

    EXPECT_FLOAT_EQ(GameUtils::GetDistance(a, b), 50);
    // Includes the edge, unlike isNodeCloseToOtherNode, which says no for the same pair at 50.
    EXPECT_TRUE(GameUtils::isOneCollideWithAnotherOne(a, b, 50));
    EXPECT_FALSE(GameUtils::isOneCollideWithAnotherOne(a, b, 49.9f));
    EXPECT_FLOAT_EQ(GameUtils::GetDistance(a, nullptr), -1);
}

// The point and touch forms take different spaces. isPointInsideNode expects the point in the
// parent's space, where the node spans (-20, -10) to (20, 10); the touch forms take a world point
// and convert it, so (81, 91) becomes (-19, -9).
TEST_F(GameUtilsTest, TouchAndPointTestsOnNodes) {
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    Node* node = box(0, 0, 40, 20);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));  // spans (-20, -10) .. (20, 10) in the parent
    parent->addChild(node);

    // The size argument is never applied.
    EXPECT_TRUE(GameUtils::isPointInsideNode(Vec2(19, 9), node, Size(0, 0)));
    EXPECT_FALSE(GameUtils::isPointInsideNode(Vec2(21, 0), node, Size(10, 10)));
    EXPECT_TRUE(GameUtils::isTouchInsideNode(touchAt(Vec2(81, 91)), node, Size(0.1f, 0.1f)));
    // (79, 100) is -21 in the parent, one unit outside. A size factor of 5 would have covered it.
    EXPECT_FALSE(GameUtils::isTouchInsideNode(touchAt(Vec2(79, 100)), node, Size(5, 5)));
    // With a radius: also within it of the content centre (node space).
    EXPECT_TRUE(GameUtils::isTouchInsideNode(touchAt(Vec2(105, 100)), node, 5.0f, Size(0, 0)));
    // In node space the content centre is (20, 10). The touch at 105 is at x 25, distance 5, on
    // the edge; the one at 105.5 is still well inside the box, and the radius alone rejects it.
    EXPECT_FALSE(GameUtils::isTouchInsideNode(touchAt(Vec2(105.5f, 100)), node, 5.0f, Size(0, 0)));
    EXPECT_TRUE(GameUtils::TouchInNode(node, touchAt(Vec2(81, 91))));
    EXPECT_FALSE(GameUtils::TouchInNode(node, touchAt(Vec2(121, 100))));
    EXPECT_FALSE(GameUtils::TouchInNode(nullptr, touchAt(Vec2(100, 100))));
    EXPECT_FALSE(GameUtils::isPointInsideNode(Vec2(0, 0), nullptr, Size(1, 1)));
    EXPECT_FALSE(GameUtils::isCollideForRotateRect(node, node));
}

TEST_F(GameUtilsTest, SkeletonBoxHits) {
    KQSkeletonAnimation* skeleton = KQSkeletonAnimation::createWithFile("game/skeleton/utils/box", 1);
    ASSERT_NE(skeleton, nullptr);
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    parent->addChild(skeleton);
    skeleton->setPosition(10, 0);
    // The box: 20 x 20 around the bone at x 10, so x 0..20 and y -10..10 of the skeleton,
    // world x 120..160 and y 80..120.
    struct Case {
        Vec2 world;
        const char* slot;
        bool inside;
    };
    // Three points inside, two just outside on one axis each, then one good point asked of slots
    // that have no box to hit: "body" carries a picture, and "nope" does not exist.
    const Case cases[] = {
        {Vec2(140, 100), "hit", true},  {Vec2(122, 82), "hit", true},   {Vec2(158, 118), "hit", true},
        {Vec2(118, 100), "hit", false}, {Vec2(140, 122), "hit", false}, {Vec2(140, 100), "body", false},
        {Vec2(140, 100), "empty", false}, {Vec2(140, 100), "nope", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " at " + std::to_string(c.world.x) + ", " + std::to_string(c.world.y));
        EXPECT_EQ(GameUtils::isTouchInSkeletonBox(skeleton, c.world, c.slot), c.inside);
    }
    EXPECT_TRUE(GameUtils::isClickInSkeleton(skeleton, Vec2(10, 0), "hit"));
    // This form takes the point in the skeleton's own space, where the box ends at x 20. Measured
    // in the parent, the skeleton's offset of 10 would stretch the box to x 30 and let 25 in.
    EXPECT_FALSE(GameUtils::isClickInSkeleton(skeleton, Vec2(25, 0), "hit"));
    EXPECT_FALSE(GameUtils::isTouchInSkeletonBox(nullptr, Vec2(140, 100), "hit"));
}

// ---- world positions and the overlap forms ----

TEST_F(GameUtilsTest, WorldPositionsByKind) {
    Node* parent = Node::create();
    parent->setPosition(10, 20);
    Node* node = box(0, 0, 40, 20);  // world box (10, 20) .. (50, 40)
    parent->addChild(node);
    // Indexed by kind: the centre, then the edge middles clockwise from the left, then the corners
    // clockwise from the top left, then the centre again. The position in this array is the kind
    // number, so entries cannot be reordered.
    const Vec2 expected[] = {Vec2(30, 30), Vec2(10, 30), Vec2(30, 40), Vec2(50, 30), Vec2(30, 20),
                             Vec2(10, 40), Vec2(50, 40), Vec2(50, 20), Vec2(10, 20), Vec2(30, 30)};
    for (int kind = 0; kind <= 9; ++kind) {
        SCOPED_TRACE(kind);
        expectNear(GameUtils::getPositionWorld(node, kind), expected[kind]);
    }
    // A kind outside the table falls back to the centre, here (10 + 20, 20 + 10).
    expectNear(GameUtils::getPositionWorld(node, -3), Vec2(30, 30));
    expectNear(GameUtils::getPositionWorld(nullptr, 1), Vec2::ZERO);
}

// The pair lets a caller take a position to the world and back. With the parent at (10, 20) and
// scale 2, (5, 5) becomes (10 + 2 * 5, 20 + 2 * 5) = (20, 30), and the second call undoes that. It
// reads the node's parent and not the node's own position.
TEST_F(GameUtilsTest, WorldPositionAndParentSpaceUndoEachOther) {
    Node* parent = Node::create();
    parent->setPosition(10, 20);
    parent->setScale(2);
    Node* node = Node::create();
    node->setPosition(5, 5);
    parent->addChild(node);
    expectNear(GameUtils::worldPositionOf(node), Vec2(20, 30));
    expectNear(GameUtils::parentSpaceOf(node, Vec2(20, 30)), Vec2(5, 5));
    // Without a parent (or a node) world and parent space are one.
    Node* alone = Node::create();
    alone->setPosition(7, 8);
    expectNear(GameUtils::worldPositionOf(alone), Vec2(7, 8));
    expectNear(GameUtils::parentSpaceOf(alone, Vec2(3, 4)), Vec2(3, 4));
    expectNear(GameUtils::worldPositionOf(nullptr), Vec2::ZERO);
    expectNear(GameUtils::parentSpaceOf(nullptr, Vec2(3, 4)), Vec2(3, 4));
}

// Arguments are the point, the centre, the angle in degrees and the result. The offset (10, 0)
// from the centre turned by 90 becomes (0, 10), giving (1, 15). The compare needs a tolerance
// because the cosine of 90 degrees is not exactly 0 in floating point.
TEST_F(GameUtilsTest, RotatePosTurnsCounterClockwise) {
    Vec2 out;
    GameUtils::GetRotatePos(Vec2(11, 5), Vec2(1, 5), 90, out);
    expectNear(out, Vec2(1, 15));
    GameUtils::GetRotatePos(Vec2(11, 5), Vec2(1, 5), -90, out);
    expectNear(out, Vec2(1, -5));
    GameUtils::GetRotatePos(Vec2(3, 4), Vec2(0, 0), 180, out);
    expectNear(out, Vec2(-3, -4));
}

// One name covers five overloads told apart by their arguments. Boxes a and b span x 0..10 and
// 15..25, leaving a gap of 5 that the offsets and margins have to bridge.
TEST_F(GameUtilsTest, TheFiveOverlapForms) {
    Node* a = box(0, 0, 10, 10);
    Node* b = box(15, 0, 10, 10);

    EXPECT_TRUE(GameUtils::isOneCollideWithOne(Vec2(0, 0), Vec2(6, 8), 10));
    EXPECT_FALSE(GameUtils::isOneCollideWithOne(Vec2(0, 0), Vec2(6, 8), 9.9f));

    EXPECT_FALSE(GameUtils::isOneCollideWithOne(a, b, false, Vec2::ZERO, Vec2::ZERO));
    EXPECT_TRUE(GameUtils::isOneCollideWithOne(a, b, true, Vec2::ZERO, Vec2::ZERO));  // centres 15 apart
    // The offsets shift the centres before the distance is taken: 5 - 6 = -1 against 20 gives 21,
    // and in the next line moving b by -1 as well brings it back to 20, which still counts.
    EXPECT_FALSE(GameUtils::isOneCollideWithOne(a, b, true, Vec2(-6, 0), Vec2::ZERO));  // 21 apart
    EXPECT_TRUE(GameUtils::isOneCollideWithOne(a, b, true, Vec2(-6, 0), Vec2(-1, 0)));  // 20: within
    EXPECT_FALSE(GameUtils::isOneCollideWithOne(nullptr, b, true, Vec2::ZERO, Vec2::ZERO));

    // The corner of the box belongs to it.
    EXPECT_TRUE(GameUtils::isOneCollideWithOne(Vec2(10, 10), a, false, 0, 0));
    // With the flag off the margins of 5 are ignored, though they would have reached x 12. With it
    // on, a margin of 2 ends exactly at 12 and counts, and 1.9 falls short.
    EXPECT_FALSE(GameUtils::isOneCollideWithOne(Vec2(12, 5), a, false, 5, 5));
    EXPECT_TRUE(GameUtils::isOneCollideWithOne(Vec2(12, 5), a, true, 2, 1));
    EXPECT_FALSE(GameUtils::isOneCollideWithOne(Vec2(12, 5), a, true, 1.9f, 1));

    EXPECT_FALSE(GameUtils::isOneCollideWithOne(a, b, 0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(GameUtils::isOneCollideWithOne(a, b, -5.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(GameUtils::isOneCollideWithOne(a, b, -10.0f, 0.0f, 5.0f, 0.0f));  // grown back to x 10
    EXPECT_FALSE(GameUtils::isOneCollideWithOne(a, b, 0.0f, 20.0f, 0.0f, 0.0f));

    // b ends at x 25. Widening by 5 reaches the point at 30, widening by 4 stops at 29, and the
    // switched-on margin of 1 in the third call makes up the missing unit.
    EXPECT_TRUE(GameUtils::isOneCollideWithOne(Vec2(30, 5), b, 0, 0, 5, 0, false, 0, 0));
    EXPECT_FALSE(GameUtils::isOneCollideWithOne(Vec2(30, 5), b, 0, 0, 4, 0, false, 0, 0));
    EXPECT_TRUE(GameUtils::isOneCollideWithOne(Vec2(30, 5), b, 0, 0, 4, 0, true, 1, 1));
    EXPECT_FALSE(GameUtils::isOneCollideWithOne(Vec2(30, 5), nullptr, 0, 0, 4, 0, true, 1, 1));
}

// ---- picture tests on decoded images ----

engine::RefPtr<engine::Image> loadImage(const std::string& file) {
    // A new image starts with one reference and RefPtr adds its own, so the release leaves the
    // pointer as sole owner. A failed load is reported but still returns the image, so the
    // caller's checks fail too instead of crashing on null.
    auto* image = new engine::Image();
    engine::RefPtr<engine::Image> held(image);
    image->release();
    EXPECT_TRUE(image->initWithImageFile(file, false)) << file;
    return held;
}

TEST_F(GameUtilsTest, TransparentPointReadsFromTheBottomRowUp) {
    // Alpha = 20 x stored row + column: the bottom-left pixel (the last stored row) is 180.
    engine::RefPtr<engine::Image> ramp = loadImage("game/utils/alpha_ramp.png");
    struct Case {
        Vec2 point;
        int threshold;
        int answer;
    };
    // The row is counted from the bottom: (5, 4) is stored row 9 - 4 = 5, column 5, alpha 20 * 5 +
    // 5 = 105. The answer is 1 when alpha is at or below the threshold, 0 above it, and -1 when
    // there is no such pixel. -0.5 has to be refused before it is cut to an integer, where it
    // would become column 0, and NAN fails every comparison, so the range test has to be one that
    // it cannot slip through.
    const Case cases[] = {
        {Vec2(0, 0), 180, 1},     {Vec2(0, 0), 179, 0},     // bottom-left: 180, threshold equality
        {Vec2(0, 9), 0, 1},       {Vec2(0, 9), -1, 0},      // top-left: 0
        {Vec2(9, 0), 189, 1},     {Vec2(9, 0), 188, 0},     // bottom-right: 189
        {Vec2(9.9f, 9.9f), 9, 1}, {Vec2(5, 4), 105, 1},     // row 5 from the top, column 5
        {Vec2(5, 4), 104, 0},     {Vec2(10, 5), 255, -1},   // x at the width
        {Vec2(5, 10), 255, -1},   {Vec2(-0.5f, 5), 255, -1},
        {Vec2(5, -0.01f), 255, -1}, {Vec2(NAN, 5), 255, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + ", " + std::to_string(c.point.y) + " at " + std::to_string(c.threshold));
        EXPECT_EQ(GameUtils::isTransparentPoint(ramp.get(), c.point, c.threshold), c.answer);
    }
    EXPECT_EQ(GameUtils::isTransparentPoint(nullptr, Vec2(0, 0), 50), -1);
    // An image that never loaded has no pixels to read; it answers like a null one.
    engine::RefPtr<engine::Image> empty(new engine::Image());
    empty->release();
    EXPECT_EQ(GameUtils::isTransparentPoint(empty.get(), Vec2(0, 0), 50), -1);
}

TEST_F(GameUtilsTest, BlankShareOfClearOpaqueAndMixedPictures) {
    // 5 x 5 samples the four corners (0, 4 in each direction).
    EXPECT_FLOAT_EQ(GameUtils::getImgBlankspace(loadImage("game/utils/clear5.png").get()), 1);
    EXPECT_FLOAT_EQ(GameUtils::getImgBlankspace(loadImage("game/utils/opaque5.png").get()), 0);
    // Column 0 at alpha 30 counts as blank, column 4 at 31 does not.
    EXPECT_FLOAT_EQ(GameUtils::getImgBlankspace(loadImage("game/utils/edge5.png").get()), 0.5f);
    // 10 x 10: samples at 0, 4, 8; alpha <= 30 only in stored row 0 (0..9) and row 1 (20..29).
    EXPECT_FLOAT_EQ(GameUtils::getImgBlankspace(loadImage("game/utils/alpha_ramp.png").get()), 3.0f / 9);
    // No picture counts as fully blank. The empty one below must do so too, as it has no samples
    // to divide by.
    EXPECT_FLOAT_EQ(GameUtils::getImgBlankspace(nullptr), 1);
    engine::RefPtr<engine::Image> empty(new engine::Image());
    empty->release();
    EXPECT_FLOAT_EQ(GameUtils::getImgBlankspace(empty.get()), 1);
}

TEST_F(GameUtilsTest, CapturesWithoutAContextGiveNull) {
    // Half a unit wide, so not one whole pixel. The helper has to give up on such a size before it
    // asks for a render target, since these tests have no GL context.
    Node* zero = box(0, 0, 0.5f, 40);
    EXPECT_EQ(GameUtils::createImageFromNode(zero, Vec2(1, 1)), nullptr);
    EXPECT_EQ(GameUtils::createImageFromNode(nullptr, Vec2(1, 1)), nullptr);
    EXPECT_FALSE(GameUtils::isOpacityPoint(nullptr, Vec2(0, 0), Vec2(1, 1), true));
}

// ---- particles ----

TEST_F(GameUtilsTest, ParticleSoundKeys) {
    // The key is the text between the last slash and the last dot. Both have to be present with
    // the dot after the slash: "a.b/star" has its dot in the folder and gives nothing, while
    // "fx.v2.plist" loses just its last part.
    const std::pair<const char*, const char*> keys[] = {
        {"particles/star.plist", "Effect:star"}, {"star.plist", ""},         {"a/b/star", ""},
        {"a.b/star", ""},                         {"x/fx.v2.plist", "Effect:fx.v2"}, {"particles/.plist", "Effect:"},
    };
    for (const auto& k : keys) EXPECT_EQ(ParticleSystemQuadEx::soundKeyForFile(k.first), k.second) << k.first;

    // The log is shared by the process, so entries from earlier tests would spoil the counts
    // below.
    engine::clearSoundLog();
    ASSERT_NE(ParticleSystemQuadEx::create("particles/twinkle.plist", true), nullptr);  // no such row
    // Makes the bare name resolve. Without it create would fail on the file and prove nothing
    // about the missing key.
    engine::FileUtils::getInstance()->addSearchPath(std::string(KQ_ASSETS) + "/particles/");
    ASSERT_NE(ParticleSystemQuadEx::create("star.plist", true), nullptr);  // no folder: no key
    ASSERT_NE(ParticleSystemQuadEx::create("particles/star.plist", false), nullptr);
    EXPECT_TRUE(engine::soundLog().empty());
    ASSERT_NE(ParticleSystemQuadEx::create("particles/star.plist", true), nullptr);
    // A failed load must not play a sound either; the log size of 1 below covers both calls.
    EXPECT_EQ(ParticleSystemQuadEx::create("particles/none.plist", true), nullptr);
    // A copy, so the entries examined below stay as they were at this moment.
    const auto log = engine::soundLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].key, "Effect:star");
    EXPECT_EQ(log[0].file, "sound/Effect_star.mp3");
}

// Two ways to start a one-shot effect. playParticle adds it next to the node with an offset and
// undoes the parent's scale; playParticleToNode puts it inside the node at a world position. Both
// let the system remove itself when it ends.
TEST_F(GameUtilsTest, PlayParticleBesideTheNodeAndInsideIt) {
    Node* parent = Node::create();
    parent->setScale(4, 2);
    Node* node = box(30, 40, 10, 10);
    parent->addChild(node);

    // Position is the node's plus the offset, (30 + 5, 40 - 5). The scale in x is 1 / 4, so the
    // effect appears at its natural width in the stretched parent.
    ParticleSystemQuadEx* beside = GameUtils::playParticle(node, "particles/twinkle.plist", Vec2(5, -5), 3, false);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->getParent(), parent);
    EXPECT_EQ(beside->getLocalZOrder(), 3);
    expectNear(beside->getPosition(), Vec2(35, 35));
    EXPECT_FLOAT_EQ(beside->getScaleX(), 0.25f);
    EXPECT_TRUE(beside->isAutoRemoveOnFinish());

    parent->setScaleX(0);  // nothing to divide by: the system keeps scale 1
    ParticleSystemQuadEx* flat = GameUtils::playParticle(node, "particles/twinkle.plist", Vec2::ZERO, 0, false);
    ASSERT_NE(flat, nullptr);
    EXPECT_FLOAT_EQ(flat->getScaleX(), 1);
    EXPECT_FLOAT_EQ(flat->getScaleY(), 1);

    parent->setScale(2);
    ParticleSystemQuadEx* inside =
        GameUtils::playParticleToNode(node, "particles/twinkle.plist", Vec2(80, 100), false, 2);
    // The world point (80, 100) is (40, 50) in the parent of scale 2, and minus the node's (30,
    // 40) that leaves (10, 10).
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->getParent(), node);
    expectNear(inside->getPosition(), Vec2(10, 10));
    EXPECT_TRUE(inside->isAutoRemoveOnFinish());

    EXPECT_EQ(GameUtils::playParticle(node, "particles/none.plist", Vec2::ZERO, 0, false), nullptr);
    // A node without a parent has no place beside it for the effect.
    EXPECT_EQ(GameUtils::playParticle(box(0, 0, 1, 1), "particles/twinkle.plist", Vec2::ZERO, 0, false), nullptr);
    EXPECT_EQ(GameUtils::playParticleToNode(nullptr, "particles/twinkle.plist", Vec2::ZERO, false, 0), nullptr);
    // The node, beside and flat. The inside system is a child of the node, and the failed calls
    // have left nothing behind.
    EXPECT_EQ(parent->getChildrenCount(), 3u);
}

// Named effects are found again as children by name, so the name has to be unique within the node.
// onPlayParticle restarts and moves an existing child and keeps it after it ends; onPlayParticle2
// just moves it and lets it remove itself.
TEST_F(GameUtilsTest, NamedParticlesStayAndAreRestartedStoppedAndRemovedByName) {
    Node* parent = Node::create();
    parent->setRotation(30);
    Node* node = box(0, 0, 10, 10);
    parent->addChild(node);

    // A short name goes in, and the helper builds the particle path from it. The matching sound
    // starts as well.
    GameUtils::onPlayParticle(node, "star", Vec2(1, 2), "fx", 5);
    auto* fx = node->getChildByName<engine::ParticleSystemQuad*>("fx");
    ASSERT_NE(fx, nullptr);
    EXPECT_FALSE(fx->isAutoRemoveOnFinish());
    EXPECT_EQ(fx->getLocalZOrder(), 5);
    EXPECT_TRUE(Common::sound.isPlaying("Effect:star"));

    GameUtils::pauseParticle(node, "fx");
    // Pausing stops the emission but keeps the child, which is what lets the next call restart the
    // same object.
    EXPECT_FALSE(fx->isActive());
    GameUtils::onPlayParticle(node, "star", Vec2(7, 8), "fx", 5);  // the same child, restarted and moved
    EXPECT_EQ(node->getChildrenCount(), 1u);
    EXPECT_TRUE(fx->isActive());
    expectNear(fx->getPosition(), Vec2(7, 8));
    GameUtils::updateParticlePostion(node, Vec2(-1, -1), "fx");
    expectNear(fx->getPosition(), Vec2(-1, -1));

    GameUtils::onPlayParticle2(node, "twinkle", Vec2(3, 3), "fx2", 0);
    auto* fx2 = node->getChildByName<engine::ParticleSystemQuad*>("fx2");
    ASSERT_NE(fx2, nullptr);
    EXPECT_TRUE(fx2->isAutoRemoveOnFinish());
    // Cancels the parent's rotation of 30, so the effect stands upright.
    EXPECT_FLOAT_EQ(fx2->getRotation(), -30);
    // No frame runs before the next call, so the stopped system has not removed itself yet and
    // must be found by name.
    fx2->stopSystem();
    GameUtils::onPlayParticle2(node, "twinkle", Vec2(4, 4), "fx2", 0);  // only moved
    EXPECT_FALSE(fx2->isActive());
    expectNear(fx2->getPosition(), Vec2(4, 4));

    GameUtils::removeParticle(node, "fx");
    EXPECT_EQ(node->getChildByName("fx"), nullptr);
    GameUtils::onPlayParticle(node, "missing", Vec2::ZERO, "gone", 0);
    // A file that cannot be loaded leaves no empty child under the name.
    EXPECT_EQ(node->getChildByName("gone"), nullptr);
    // Null nodes change nothing.
    GameUtils::onPlayParticle(nullptr, "star", Vec2::ZERO, "fx", 0);
    GameUtils::onPlayParticle2(nullptr, "star", Vec2::ZERO, "fx", 0);
    GameUtils::pauseParticle(nullptr, "fx");
    GameUtils::updateParticlePostion(nullptr, Vec2::ZERO, "fx");
    GameUtils::removeParticle(nullptr, "fx");
}

// ---- randomness ----

template <class T>
void expectPermutes(std::vector<T> values) {
    // Works on a copy and compares sorted contents after each round, which catches lost and
    // doubled elements. One shuffle may well return the original order, 1 in 24 for four elements,
    // so up to 20 rounds are allowed before "never moved" counts as a failure.
    std::vector<T> shuffled = values;
    bool moved = false;
    for (int round = 0; round < 20 && !moved; ++round) {
        GameUtils::MakeRandomVector(shuffled);
        moved = shuffled != values;
        std::vector<T> a = shuffled, b = values;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }
    EXPECT_TRUE(moved);
}

TEST_F(GameUtilsTest, MakeRandomVectorPermutesEveryElementType) {
    expectPermutes(std::vector<int>{1, 2, 3, 4, 5, 6});
    expectPermutes(std::vector<std::string>{"a", "b", "c", "d", "e"});
    std::vector<KQLayerEx*> layers;
    // The vector holds plain pointers. No frame runs in this test, so the pool keeps the objects
    // alive while they are shuffled.
    for (int i = 0; i < 5; ++i) layers.push_back(KQLayerEx::create());
    expectPermutes(layers);
    std::vector<KQSkeletonAnimation*> skeletons;
    for (int i = 0; i < 4; ++i) skeletons.push_back(KQSkeletonAnimation::createWithFile("game/skeleton/utils/box", 1));
    expectPermutes(skeletons);

}

// Pins how much randomness a shuffle takes. Replay depends on it: an extra draw for a short list
// would shift every later value of a seeded run.
TEST_F(GameUtilsTest, MakeRandomVectorDrawsOneDeviceValueAndOnlyForTwoOrMore) {
    int draws = 0;
    // The source captures a local by reference, so it has to be taken out again before the test
    // returns. The checks up to that point are non-fatal, so a failure cannot skip the reset.
    engine::RandomDevice::setSource([&] {
        ++draws;
        return 12345u;
    });
    std::vector<int> none;
    GameUtils::MakeRandomVector(none);
    std::vector<std::string> one{"only"};
    GameUtils::MakeRandomVector(one);
    EXPECT_EQ(one, std::vector<std::string>{"only"});
    EXPECT_EQ(draws, 0);

    // One seed value, so the same device value gives the same shuffle.
    std::vector<int> a{1, 2, 3, 4, 5, 6, 7, 8}, b = a;
    GameUtils::MakeRandomVector(a);
    EXPECT_EQ(draws, 1);
    GameUtils::MakeRandomVector(b);
    EXPECT_EQ(a, b);
    engine::RandomDevice::setSource(nullptr);

    // A seeded run repeats its shuffles.
    engine::seedRandom(99);
    std::vector<int> c{1, 2, 3, 4, 5, 6, 7, 8}, d = c;
    GameUtils::MakeRandomVector(c);
    engine::seedRandom(99);
    GameUtils::MakeRandomVector(d);
    EXPECT_EQ(c, d);
}

// Counts how often each value lands on each position. With 6000 rounds and 6 positions the mean is
// 1000 and the standard deviation about sqrt(6000 * 1/6 * 5/6) = 29, so the bounds of 150 lie five
// deviations out.
TEST_F(GameUtilsTest, MakeRandomVectorReachesEveryPositionAboutEqually) {
    constexpr int kRounds = 6000, kSize = 6;
    int counts[kSize][kSize] = {};
    for (int round = 0; round < kRounds; ++round) {
        std::vector<int> v{0, 1, 2, 3, 4, 5};
        GameUtils::MakeRandomVector(v);
        for (int pos = 0; pos < kSize; ++pos) ++counts[v[pos]][pos];
    }
    // 1000 expected per cell; a biased draw (r % (i + 1) of a small range, or a
    // swap with any element) shifts cells by far more than this.
    for (int value = 0; value < kSize; ++value)
        for (int pos = 0; pos < kSize; ++pos) {
            EXPECT_GT(counts[value][pos], 850) << value << " at " << pos;
            EXPECT_LT(counts[value][pos], 1150) << value << " at " << pos;
        }
}

TEST_F(GameUtilsTest, RandomHelpersStayInTheirRanges) {
    bool sawNegative = false, sawPositive = false, sawTrue = false, sawFalse = false;
    for (int i = 0; i < 400; ++i) {
        // The range is symmetric and open, here -4 to 4. The flags collected along the way show
        // that both signs do occur, which the bounds alone would not.
        const int v = GameUtils::randomInt(5);
        EXPECT_GT(v, -5);
        EXPECT_LT(v, 5);
        sawNegative |= v < 0;
        sawPositive |= v > 0;
        (GameUtils::randomBool() ? sawTrue : sawFalse) = true;
        const Vec2 p = GameUtils::randomPostion(10, 20);
        // The limits apply to the magnitude on each axis and the sign is free, so points fall into
        // a frame around the origin and not in the band near either axis.
        EXPECT_TRUE(std::fabs(p.x) >= 10 && std::fabs(p.x) < 20) << p.x;
        EXPECT_TRUE(std::fabs(p.y) >= 10 && std::fabs(p.y) < 20) << p.y;
    }
    EXPECT_TRUE(sawNegative && sawPositive && sawTrue && sawFalse);
    EXPECT_EQ(GameUtils::randomInt(0), 0);
    // The span from INT_MIN to INT_MAX is 4294967295, more than an int can hold, so it has to be
    // computed in a wider type.
    const Vec2 wide = GameUtils::randomPostion(INT_MIN, INT_MAX);  // the range does not overflow
    EXPECT_TRUE(std::isfinite(wide.x) && std::isfinite(wide.y));
}

// ---- stored integer lists ----

TEST_F(GameUtilsTest, StoredListEdits) {
    using List = std::vector<int>;
    struct Case {
        const char* name;
        const char* stored;  // null: the key is absent
        // A plain function pointer: the lambdas capture nothing, so every case works on the fixed
        // key "k".
        void (*edit)();
        const char* after;   // the stored text afterwards
    };
    // The three edits treat a bad index differently. Adding inserts at 0 up to the size and
    // appends for anything else, -1 included. Removing clamps: below 0 takes the first, at or past
    // the size the last. Updating ignores an index outside the list. Sums are held at the int
    // limits, as 2147483000 + 1000 would wrap. Text that is no number reads as one 0, so "abc"
    // with 1 added becomes "0,1".
    const Case cases[] = {
        {"add at 0", "1,2,3", [] { GameUtils::addDataToListByKey("k", 9, 0); }, "9,1,2,3"},
        {"add inside", "1,2,3", [] { GameUtils::addDataToListByKey("k", 9, 2); }, "1,2,9,3"},
        {"add at the end", "1,2,3", [] { GameUtils::addDataToListByKey("k", 9, 3); }, "1,2,3,9"},
        {"add past the end", "1,2,3", [] { GameUtils::addDataToListByKey("k", 9, 50); }, "1,2,3,9"},
        {"add at -1", "1,2,3", [] { GameUtils::addDataToListByKey("k", 9, -1); }, "1,2,3,9"},
        {"add to an absent key", nullptr, [] { GameUtils::addDataToListByKey("k", -4, 0); }, "-4"},
        {"remove at -1", "1,2,3", [] { GameUtils::removeDataFromListByKey("k", -1); }, "2,3"},
        {"remove at 0", "1,2,3", [] { GameUtils::removeDataFromListByKey("k", 0); }, "2,3"},
        {"remove inside", "1,2,3", [] { GameUtils::removeDataFromListByKey("k", 1); }, "1,3"},
        {"remove at the end", "1,2,3", [] { GameUtils::removeDataFromListByKey("k", 3); }, "1,2"},
        {"remove past the end", "1,2,3", [] { GameUtils::removeDataFromListByKey("k", 99); }, "1,2"},
        {"remove from empty", "", [] { GameUtils::removeDataFromListByKey("k", 0); }, ""},
        {"update add", "1,2,3", [] { GameUtils::updateListByKey("k", 1, 10, true); }, "1,12,3"},
        {"update replace", "1,2,3", [] { GameUtils::updateListByKey("k", 2, -7, false); }, "1,2,-7"},
        {"update past the end", "1,2,3", [] { GameUtils::updateListByKey("k", 3, 10, true); }, "1,2,3"},
        {"update at -1", "1,2,3", [] { GameUtils::updateListByKey("k", -1, 10, false); }, "1,2,3"},
        {"update saturates", "2147483000", [] { GameUtils::updateListByKey("k", 0, 1000, true); }, "2147483647"},
        {"update saturates low", "-2147483000", [] { GameUtils::updateListByKey("k", 0, -1000, true); },
         "-2147483648"},
        {"not a list", "abc", [] { GameUtils::addDataToListByKey("k", 1, 5); }, "0,1"},
        {"beyond the int range", "99999999999,-99999999999", [] { GameUtils::addDataToListByKey("k", 1, 5); },
         "2147483647,-2147483648,1"},
        {"save", "5", [] { GameUtils::saveListByKey("k", List{0, 10, -3}); }, "0,10,-3"},
    };
    engine::UserDefault* store = engine::UserDefault::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share the key, so it is cleared first; otherwise the absent-key case would see the
        // result of the one before.
        store->deleteValueForKey("k");
        if (c.stored) store->setStringForKey("k", c.stored);
        c.edit();
        // The default text tells a missing key from one that stores an empty list.
        EXPECT_EQ(store->getStringForKey("k", "<absent>"), c.after);
    }
    store->deleteValueForKey("k");
    EXPECT_EQ(GameUtils::getListByKey("k"), List{});
    store->setStringForKey("k", "4,-5,60");
    EXPECT_EQ(GameUtils::getListByKey("k"), (List{4, -5, 60}));
}

TEST_F(GameUtilsTest, CommaListsAndBarLists) {
    using List = std::vector<int>;
    // The flag asks for a shuffle. Without it the order of the text is kept.
    EXPECT_EQ(GameUtils::getListByString("3,1,2", false), (List{3, 1, 2}));
    EXPECT_EQ(GameUtils::getListByString("", true), List{});
    for (int round = 0; round < 10; ++round) {
        List shuffled = GameUtils::getListByString("1,2,3,4,5,6,7", true);
        // The order is random, so contents are compared sorted; the seeded pair below checks the
        // order itself.
        std::sort(shuffled.begin(), shuffled.end());
        EXPECT_EQ(shuffled, (List{1, 2, 3, 4, 5, 6, 7}));
    }
    engine::seedRandom(11);
    const List first = GameUtils::getListByString("1,2,3,4,5,6,7", true);
    engine::seedRandom(11);
    EXPECT_EQ(GameUtils::getListByString("1,2,3,4,5,6,7", true), first);

    // Every number is followed by a bar, the last one too, unlike the comma form.
    EXPECT_EQ(GameUtils::getStringFromVector(List{1, 2, 3}), "1|2|3|");
    EXPECT_EQ(GameUtils::getStringFromVector(List{}), "");
    EXPECT_EQ(GameUtils::getStringFromVector(List{INT_MIN, 0}), "-2147483648|0|");
    // A bar closes a number, so a trailing one adds no element, and a last number without a bar
    // still counts. An empty field before a bar is 0. Parsing takes leading digits with an
    // optional sign: "7y" is 7, "x" is 0, and a leading blank also stops it, so " 8" is 0. Values
    // past the int range are held at its ends.
    const std::pair<const char*, List> bars[] = {
        {"1|2|3|", {1, 2, 3}},
        {"1|2|3", {1, 2, 3}},
        {"", {}},
        {"|", {0}},
        {"1||2|", {1, 0, 2}},
        {"-4|+5|x|7y|", {-4, 5, 0, 7}},
        {" 8|", {0}},
        {"99999999999999999999|-99999999999999999999|", {INT_MAX, INT_MIN}},
        {"2147483647|-2147483648|2147483648|", {INT_MAX, INT_MIN, INT_MAX}},
    };
    for (const auto& b : bars) EXPECT_EQ(GameUtils::getVectorFromString(b.first), b.second) << b.first;
    // Includes both int limits, where a parser that builds the positive value first and negates it
    // would fail for INT_MIN.
    const List round{5, -1, 0, INT_MAX, INT_MIN};
    EXPECT_EQ(GameUtils::getVectorFromString(GameUtils::getStringFromVector(round)), round);
}

// ---- skeletons, slots, labels, sounds and the overlay ----

TEST_F(GameUtilsTest, AnimationDurationIsZeroForAMissingSkeletonOrName) {
    KQSkeletonAnimation* skeleton = KQSkeletonAnimation::createWithFile("game/skeleton/utils/box", 1);
    ASSERT_NE(skeleton, nullptr);
    struct Case {
        const char* what;
        KQSkeletonAnimation* skeleton;
        const char* name;
        float seconds;
    };
    // 0 is the answer for every kind of absence, so a caller can use the result as a delay without
    // checking first.
    const Case cases[] = {
        {"present", skeleton, "idle", 1.0f},
        {"missing animation", skeleton, "nope", 0},
        {"empty name", skeleton, "", 0},
        {"null skeleton", nullptr, "idle", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(GameUtils::getAnimationDuration(c.skeleton, c.name), c.seconds);
    }
}

TEST_F(GameUtilsTest, SlotTextureNeedsTheSlotAndItsSetupAttachment) {
    // The desktop host records messages the helper sends out, which makes its failure reports
    // testable.
    engine::DesktopHost* host = engine::DesktopHost::install();
    KQSkeletonAnimation* skeleton = KQSkeletonAnimation::createWithFile("game/skeleton/utils/box", 1);
    ASSERT_NE(skeleton, nullptr);

    GameUtils::setSlotTexture(skeleton, "nope", "game/utils/patch.png");
    GameUtils::setSlotTexture(skeleton, "lost", "game/utils/patch.png");
    // Two separate failures with their own text: "nope" is no slot at all, "lost" is a slot whose
    // attachment is missing. Both must leave the skeleton unchanged.
    const auto messages = host->callsFor(7);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "skeleton : [game/skeleton/utils/box.json] \nslot: [nope] \nnot found!");
    EXPECT_EQ(messages[1].text,
              "skeleton : [game/skeleton/utils/box.json] \nspRegionAttachment : [lost] \nnot found!");
    EXPECT_EQ(skeleton->getReplacedAttachmentCount(), 0u);

    GameUtils::setSlotTexture(skeleton, "body", "game/utils/patch.png");
    EXPECT_EQ(skeleton->getReplacedAttachmentCount(), 1u);
    // Setting the same slot again replaces its entry, so the count stays 1 and repeated changes do
    // not pile up.
    GameUtils::setSlotTexture(skeleton, "body", "game/utils/patch.png");  // the old picture is let go
    EXPECT_EQ(skeleton->getReplacedAttachmentCount(), 1u);
    // Still the two from before: a successful change reports nothing.
    EXPECT_EQ(host->callsFor(7).size(), 2u);
    GameUtils::setSlotTexture(nullptr, "body", "game/utils/patch.png");
}

TEST_F(GameUtilsTest, CloneTTFLabelCopiesTheLookAndPicksTheOutline) {
    // The font is loaded by absolute path, so this test needs that file on the machine.
    engine::Label* label = engine::Label::createWithTTF("hello", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 30, Size(200, 50),
                                                        engine::TextHAlignment::CENTER, engine::TextVAlignment::BOTTOM);
    ASSERT_NE(label, nullptr);
    label->setTextColor(engine::Color4B(10, 20, 30, 255));
    label->setOpacity(100);
    label->setScale(2, 3);
    // The two skews are set apart, to values that differ, so a copy that used a single rotation
    // for both would be noticed.
    label->setRotationSkewX(10);
    label->setRotationSkewY(20);

    engine::Label* copy = GameUtils::cloneTTFLabel(label, "perfect", false, engine::Color3B::RED, 5);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "hello");
    EXPECT_FLOAT_EQ(copy->getTTFConfig().fontSize, 30);
    EXPECT_EQ(copy->getDimensions().width, 200);
    EXPECT_EQ(copy->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
    EXPECT_EQ(copy->getVerticalAlignment(), engine::TextVAlignment::BOTTOM);
    EXPECT_EQ(copy->getTextColor(), engine::Color4B(10, 20, 30, 255));
    EXPECT_EQ(copy->getOpacity(), 100);
    EXPECT_FLOAT_EQ(copy->getScaleX(), 2);
    EXPECT_FLOAT_EQ(copy->getScaleY(), 3);
    EXPECT_FLOAT_EQ(copy->getRotationSkewX(), 10);
    EXPECT_FLOAT_EQ(copy->getRotationSkewY(), 20);
    EXPECT_EQ(copy->getLabelEffectType(), engine::LabelEffect::OUTLINE);
    // White although red was passed in.
    EXPECT_EQ(copy->getEffectColor(), engine::Color4B::WHITE);

    const std::pair<const char*, int> outlines[] = {{"perfect", 8}, {"great", 6}, {"good", 5}, {"level", 4}};
    for (const auto& o : outlines) {
        // With the flag set, the outline size comes from the name and not from the 0 passed as the
        // last argument.
        engine::Label* fromTable = GameUtils::cloneTTFLabel(label, o.first, true, engine::Color3B::RED, 0);
        ASSERT_NE(fromTable, nullptr);
        EXPECT_EQ(fromTable->getOutlineSize(), o.second) << o.first;
    }
    engine::Label* level = GameUtils::cloneTTFLabel(label, "level", true, engine::Color3B::RED, 0);
    EXPECT_EQ(level->getString(), MessageTemplate::getText("common:level"));
    // Guards the line before it, where two failed lookups would compare equal as empty texts.
    EXPECT_FALSE(level->getString().empty());
    EXPECT_EQ(GameUtils::cloneTTFLabel(nullptr, "good", true, engine::Color3B::RED, 0), nullptr);

    GameUtils::setLableString(label, "common:level");
    EXPECT_EQ(label->getString(), level->getString());
    GameUtils::setLableString(label, "common:no_such_text");  // keeps what it shows
    EXPECT_EQ(label->getString(), level->getString());
    GameUtils::setLableString(nullptr, "common:level");
}

TEST_F(GameUtilsTest, PlaySoundLeavesAPlayingKeyAlone) {
    const int id = GameUtils::playSound("Effect:star");
    EXPECT_GT(id, 0);
    // -1 stands both for a sound that is already running and for an unknown key, so a caller
    // cannot tell them apart by the result.
    EXPECT_EQ(GameUtils::playSound("Effect:star"), -1);
    EXPECT_EQ(engine::AudioEngine::getPlayingAudioCount(), 1);
    EXPECT_EQ(GameUtils::playSound("Effect:no_such_key"), -1);
}

TEST_F(GameUtilsTest, DebugOverlaysCoverTheCollideRectangle) {
    Node* parent = Node::create();
    parent->setTag(5);
    parent->setPosition(100, 0);
    Node* node = box(10, 20, 40, 30);
    parent->addChild(node);

    // Without a space node the overlay goes into the node's parent and uses its coordinates. The
    // node covers x 10..50 there; half the width about 30 gives 20..40, hence the bounding box at
    // (20, 20) with 20 x 30.
    engine::LayerColor* first = GameUtils::createLayerColor(node, nullptr, Size(0.5f, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), parent);
    EXPECT_EQ(first->getLocalZOrder(), 99999);
    // The parent's tag 5 plus 100000.
    EXPECT_EQ(first->getTag(), 100005);
    EXPECT_EQ(first->getOpacity(), 50);
    for (uint8_t channel : {first->getColor().r, first->getColor().g, first->getColor().b})
        EXPECT_TRUE(channel == 0 || channel == 255);
    expectNear(first->getBoundingBox(), Rect(20, 20, 20, 30));

    Node* other = Node::create();
    // Adding to this tag would overflow an int, so the overlay's tag has to stop at INT_MAX.
    other->setTag(INT_MAX);
    engine::LayerColor* second = GameUtils::createLayerColor(node, other, Size(1, 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTag(), INT_MAX);
    // The node and the first overlay; the one made for the other space is not added here.
    EXPECT_EQ(parent->getChildrenCount(), 2u);  // a new overlay each call
    EXPECT_EQ(GameUtils::createLayerColor(nullptr, parent, Size(1, 1)), nullptr);
    // With neither a space node nor a parent, there is nothing to attach an overlay to.
    EXPECT_EQ(GameUtils::createLayerColor(box(0, 0, 1, 1), nullptr, Size(1, 1)), nullptr);
}

}  // namespace
