// The mix-in's properties: fades through layers, timers, saved properties, world-space
// helpers, following, cloning, user data, and the framework's custom actions.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/action/action.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/clock.h"
#include "engine/base/random.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/nodes/scale9_sprite.h"
#include "engine/nodes/sprite.h"
#include "engine/render/gl_program.h"
#include "engine/scene/scene.h"
#include "support/gl_support.h"
#include "support/gestures.h"
#include "support/kq_hosts.h"
#include "support/test_support.h"
#include "toolkit/shader/kq_shader_program_cache.h"
#include "toolkit/touch/kq_action.h"
#include "toolkit/touch/kq_base.h"

using engine::Node;
using engine::Vec2;
using kqtest::KQTestLayer;
using kqtest::KQTestNode;

namespace {

// Each case starts at clock zero with a scene of its own already running, so an added node gets
// its actions and per-frame work on the next step. Cases share no nodes, but they do share the
// process-wide state: the audio engine, the program cache and Counted::alive.
class Props : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock goes back to 0 before the scene starts, so a case's timings do not depend on
        // how long earlier cases ran. The closing step runs one frame with the new scene before
        // the test body adds anything to it.
        engine::Clock::reset(0);
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        kqtest::step();
    }
    // Drains the pool, so nodes a test made and never attached are freed.
    void TearDown() override { kqtest::step(); }
    // Runs frames of 0.1 s.
    static void run(float seconds) { kqtest::step(static_cast<int>(std::lround(seconds * 10)), 0.1f); }

    engine::Scene* scene = nullptr;
};

// Shows ownership through a live count: the constructor adds one and the destructor takes one
// away, so a test can tell that an object was freed without touching it.
struct Counted : engine::Ref {
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
// Shared by all cases in the process, so a test that expects an exact count relies on earlier ones
// having freed their objects. The step in TearDown does that for a Counted held by a node that was
// never attached.
int Counted::alive = 0;

}  // namespace

// ---- fades ----

TEST_F(Props, FadeToSavedOpacityStartsFromZero) {
    auto* sprite = KQTestNode::create();
    scene->addChild(sprite);
    // The fade call is not given 128: with -2 as its target it ends on the saved opacity, so this
    // has to be set first. The drop to 0 happens inside the call, which is why it is checked
    // before any frame runs.
    sprite->setSavedOpacity(128);
    sprite->runActionFadeTo(0.5f, -2, 0, false, 0, false);
    EXPECT_EQ(sprite->getOpacity(), 0);
    // Seven frames of 0.1 s, enough for the 0.5 s fade and some slack. Rounding in run() matters:
    // a product just under 7 would be cut to six frames by a plain cast.
    run(0.7f);
    EXPECT_EQ(sprite->getOpacity(), 128);
}

// With cascading off, the layer's opacity does not reach its children, so the fade has to be
// handed to each of them. One call therefore ends on different values: 255 for plain, 64 for
// framed and 255 for deeper.
TEST_F(Props, FadeReachesThroughNonCascadingLayer) {
    auto* layer = KQTestLayer::create();
    layer->setCascadeOpacityEnabled(false);
    layer->setSavedOpacity(128);
    scene->addChild(layer);
    Node* plain = Node::create();
    auto* framed = KQTestNode::create();
    framed->setSavedOpacity(64);
    auto* deeper = Node::create();
    framed->addChild(deeper);
    layer->addChild(plain);
    layer->addChild(framed);
    layer->runActionFadeTo(0.5f, -2, 0, false, 0, false);
    EXPECT_EQ(layer->getOpacity(), 255) << "the layer's own opacity is not faded";
    EXPECT_EQ(plain->getOpacity(), 0);
    run(0.7f);
    EXPECT_EQ(plain->getOpacity(), 255) << "a plain child has no saved opacity: it fades to full";
    EXPECT_EQ(framed->getOpacity(), 64) << "a framework child fades to its own saved opacity";
    EXPECT_EQ(deeper->getOpacity(), 255);
}

TEST_F(Props, FadeInShowsDownToDepth) {
    auto* layer = KQTestLayer::create();
    layer->setCascadeOpacityEnabled(false);
    scene->addChild(layer);
    auto* child = KQTestNode::create();
    auto* grandchild = KQTestNode::create();
    child->addChild(grandchild);
    layer->addChild(child);
    // All three nodes are hidden one by one, so each visible flag later tells on its own how far
    // the showing went. Hiding only the layer would leave the children's flags true from the
    // start.
    layer->setVisible(false);
    child->setVisible(false);
    grandchild->setVisible(false);
    // The delay of 0.2 s and the fade of 0.3 s end at 0.5 s. The checks stand at 0.1 s, inside the
    // delay, and at 0.7 s, after the end. The opacity of 0 is set at once, before the delay has
    // passed.
    layer->runActionFadeIn(0.3f, 0.2f, true, 1, true);
    EXPECT_EQ(child->getOpacity(), 0);
    run(0.1f);
    EXPECT_FALSE(layer->isVisible()) << "shown after the delay";
    run(0.6f);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_TRUE(child->isVisible()) << "depth 1 reaches the direct children";
    EXPECT_FALSE(grandchild->isVisible());
    EXPECT_EQ(child->getOpacity(), 255);
    EXPECT_EQ(grandchild->getOpacity(), 255) << "fading itself goes all the way down";
}

TEST_F(Props, FadeOutHidesLayerAfterDelayAndDuration) {
    // Both depths run the same timeline: 0.2 s of delay plus 0.5 s of fading end at 0.7 s, so the
    // layer is still visible at 0.5 s and hidden at 1.0 s. Only the framework child's flag depends
    // on depth: at 0 it stays visible with opacity 0, at 1 it is hidden too.
    for (int depth : {0, 1}) {
        auto* layer = KQTestLayer::create();
        layer->setCascadeOpacityEnabled(false);
        scene->addChild(layer);
        auto* framed = KQTestNode::create();
        Node* plain = Node::create();
        layer->addChild(framed);
        layer->addChild(plain);
        layer->runActionFadeOut(0.5f, 0.2f, true, depth, false);
        run(0.5f);
        EXPECT_TRUE(layer->isVisible()) << depth;
        run(0.5f);
        EXPECT_FALSE(layer->isVisible()) << depth;
        EXPECT_EQ(framed->getOpacity(), 0) << depth;
        EXPECT_EQ(framed->isVisible(), depth == 0) << "depth " << depth;
        EXPECT_FALSE(plain->isVisible()) << "plain children hide with the flag itself";
        // Takes this round's layer out, so the next depth is tested with a new layer alone in the
        // scene.
        layer->removeFromParent();
    }
}

TEST_F(Props, CascadingNodeFadesAlone) {
    auto* sprite = KQTestNode::create();
    sprite->setCascadeOpacityEnabled(true);
    Node* child = Node::create();
    sprite->addChild(child);
    scene->addChild(sprite);
    // Although depth is 5, the child's own opacity is not touched, because a cascading parent
    // already dims it. The displayed value is the product of both: 0 from the sprite times 255
    // from the child gives 0. Fading both would dim the child twice.
    sprite->runActionFadeOut(0.2f, 0, false, 5, false);
    run(0.5f);
    EXPECT_EQ(sprite->getOpacity(), 0);
    EXPECT_EQ(child->getOpacity(), 255);
    EXPECT_EQ(child->getDisplayedOpacity(), 0);
}

// The tree has two branches of equal depth, one under a framework node and one under a plain node.
// The framework node passes the value on to underFramed, while the plain one stops it before
// underPlain.
TEST_F(Props, OpacityAndColorReachPastNonCascadingNodes) {
    auto* layer = KQTestLayer::create();
    auto* framed = KQTestNode::create();
    Node* plain = Node::create();
    Node* underPlain = Node::create();
    Node* underFramed = Node::create();
    layer->addChild(framed);
    layer->addChild(plain);
    plain->addChild(underPlain);
    framed->addChild(underFramed);
    layer->setOpacityAndChildren(100);
    layer->setColorAndChildren(engine::Color3B(1, 2, 3));
    for (Node* n : {static_cast<Node*>(layer), static_cast<Node*>(framed), plain, underFramed}) {
        EXPECT_EQ(n->getOpacity(), 100);
        EXPECT_EQ(n->getColor(), engine::Color3B(1, 2, 3));
    }
    EXPECT_EQ(underPlain->getOpacity(), 255) << "a plain child gets a plain set, which goes no deeper";
    // After this switch the same call changes the layer alone. Framed keeps the 100 from the
    // earlier call, which tells the two modes apart, since 50 would have reached it before.
    layer->setCascadeOpacityEnabled(true);
    layer->setOpacityAndChildren(50);
    EXPECT_EQ(framed->getOpacity(), 100) << "a cascading node leaves its children to the engine";
}

// ---- timers and moves ----

TEST_F(Props, DelayRepeatAndRepeatForever) {
    // Times are counted in frames of 0.1 s. The 0.25 s delay has not fired after three frames and
    // has after the fourth, so leave a frame of slack when choosing new check times.
    auto* n = KQTestNode::create();
    scene->addChild(n);
    int once = 0, thrice = 0, forever = 0;
    n->runActionDelay(0.25f, [&] { ++once; });
    n->runActionRepeat(0.2f, 3, [&] { ++thrice; });
    engine::Action* loop = n->runActionRepeatForever(0.5f, [&] { ++forever; });
    ASSERT_NE(loop, nullptr);
    // The tag is the handle for stopping the loop later, and it only has to match the number given
    // to stopActionByTag.
    loop->setTag(1287);
    run(0.3f);
    EXPECT_EQ(once, 0);
    run(0.1f);
    EXPECT_EQ(once, 1);
    // This brings the total to 2.4 s. The repeat is long over after three rounds of 0.2 s, and the
    // endless one has fired near 0.5, 1.0, 1.5 and 2.0 s, with its fifth turn still ahead.
    run(2.0f);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(thrice, 3);
    EXPECT_EQ(forever, 4);
    n->stopActionByTag(1287);
    // Another second would hold two more turns of the 0.5 s loop, so a count still at 4 shows that
    // the stop worked.
    run(1.0f);
    EXPECT_EQ(forever, 4);
}

TEST_F(Props, TimersStopWithTheNode) {
    auto* n = KQTestNode::create();
    scene->addChild(n);
    int fired = 0;
    n->runActionDelay(0.2f, [&] { ++fired; });
    // Removal with cleanup ends the node's actions, so the pending callback is dropped and not run
    // late. The scene was the node's lasting owner, so n must not be used after this line.
    n->removeFromParentAndCleanup(true);
    run(0.5f);
    EXPECT_EQ(fired, 0);
}

TEST_F(Props, DelayRemoveSelf) {
    auto* n = KQTestNode::create();
    scene->addChild(n);
    n->runActionDelayRemoveSelf(0.2f);
    // Halfway through the delay the node is still a child; at 0.4 s in total the action has
    // detached it. The counts work because the test adds nothing else to the scene.
    run(0.1f);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    run(0.3f);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(Props, MoveInAndMoveOut) {
    auto* n = KQTestNode::create();
    scene->addChild(n);
    n->setPosition(100, 100);
    // The offset is where the node comes from: it is put at (100, 100 + -50) = (100, 50) at once,
    // hidden, and travels back to (100, 100). Delay and move end at 0.7 s, inside the 1.0 s run.
    n->runActionMoveIn(0.5f, Vec2(0, -50), 0.2f);
    EXPECT_EQ(n->getPosition(), Vec2(100, 50));
    EXPECT_FALSE(n->isVisible());
    run(1.0f);
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->getPosition(), Vec2(100, 100));
    // Here the offset is where the node goes to. It is seen on its way at 0.3 s; after the 0.5 s
    // move it is hidden and put back at its starting place, so showing it again needs no
    // repositioning.
    n->runActionMoveOut(0.5f, Vec2(30, 0), 0);
    run(0.3f);
    EXPECT_GT(n->getPositionX(), 100);
    run(0.4f);
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(n->getPosition(), Vec2(100, 100)) << "back in place, hidden";
    n->runActionMoveTo(0.2f, Vec2(7, 8), 0.1f);
    run(0.6f);
    EXPECT_EQ(n->getPosition(), Vec2(7, 8));
}

// ---- saved properties ----

TEST_F(Props, SaveAndRestoreProperties) {
    auto* n = KQTestNode::create();
    scene->addChild(n, 4);
    n->setPosition(10, 20);
    n->setRotation(30);
    n->setScale(2, 3);
    // The saved global order is a whole number, so 5.7 is stored as 5 and comes back as 5. The
    // fraction is lost by saving and restoring.
    n->setGlobalZOrder(5.7f);
    n->setOpacity(99);
    n->setEnabled(false, false);
    n->saveCurrentProperties();
    EXPECT_EQ(n->getSavedGlobalZOrder(), 5);
    // Every property is now given a value different from the saved one, so each restore below has
    // something to undo. The restores with duration 0 take effect in the call: no frame runs
    // before the checks.
    n->setPosition(0, 0);
    n->setRotation(0);
    n->setScale(1);
    n->setLocalZOrder(0);
    n->setGlobalZOrder(0);
    n->setVisible(false);
    n->setOpacity(255);
    n->setEnabled(true, false);
    n->restoreSavedPosition(0);
    n->restoreSavedRotation(0);
    n->restoreSavedScale(0);
    n->restoreSavedZOrder();
    n->restoreSavedGlobalZOrder();
    n->restoreSavedVisible();
    n->restoreSavedOpacity(0);
    n->restoreSavedEnabled(false);
    EXPECT_EQ(n->getPosition(), Vec2(10, 20));
    EXPECT_EQ(n->getRotation(), 30);
    EXPECT_EQ(n->getScaleX(), 2);
    EXPECT_EQ(n->getScaleY(), 3);
    EXPECT_EQ(n->getLocalZOrder(), 4);
    EXPECT_EQ(n->getGlobalZOrder(), 5);
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->getOpacity(), 99);
    EXPECT_FALSE(n->isEnabled());

    n->setPosition(0, 0);
    // With a duration the same restore becomes a move over time. After 0.2 s the node is not there
    // yet, and after 0.8 s in total the 0.5 s move is done.
    n->restoreSavedPosition(0.5f);
    run(0.2f);
    EXPECT_NE(n->getPosition(), Vec2(10, 20));
    run(0.6f);
    EXPECT_EQ(n->getPosition(), Vec2(10, 20));
}

TEST_F(Props, RestorePositionSequenceSetsEnabledAroundTheMove) {
    auto* n = KQTestNode::create();
    auto* child = KQTestNode::create();
    n->addChild(child);
    scene->addChild(n);
    n->setSavedPosition(Vec2(50, 0));
    bool done = false;
    // The node and its child are disabled from the start, already during the wait, and enabled
    // again at the end, when the callback runs. The 0.3 s and 0.2 s add up to 0.5 s, so the first
    // check at 0.1 s falls inside and the second at 0.7 s after it.
    n->restoreSavedPosition(0.3f, false, true, true, 0.2f, [&] { done = true; });
    run(0.1f);
    EXPECT_FALSE(n->isEnabled());
    EXPECT_FALSE(child->isEnabled());
    run(0.6f);
    EXPECT_TRUE(done);
    EXPECT_TRUE(child->isEnabled());
    EXPECT_EQ(n->getPosition(), Vec2(50, 0));
}

TEST_F(Props, SavedEnabledRecursion) {
    auto* n = KQTestNode::create();
    Node* plain = Node::create();
    auto* child = KQTestNode::create();
    auto* grandchild = KQTestNode::create();
    // In this tree child sits below the plain node and grandchild hangs directly from n. That
    // separates a walk that passes through plain nodes from one that looks at direct framework
    // children only.
    n->addChild(plain);
    plain->addChild(child);
    n->addChild(grandchild);
    child->setEnabled(false, false);
    n->saveCurrentEnabled(true);
    EXPECT_FALSE(child->getSavedEnabled()) << "every framework descendant, through plain nodes";
    // Turned on after saving, so the restore has to bring back the saved false and cannot pass by
    // leaving things as they are.
    child->setEnabled(true, false);
    n->restoreSavedEnabled(true);
    EXPECT_FALSE(child->isEnabled());
    n->setSavedEnabled(false, true);
    EXPECT_FALSE(grandchild->getSavedEnabled()) << "direct framework children";
    EXPECT_FALSE(child->getSavedEnabled());
    // The saved flag of child was already false from the save, so the call with false could not
    // show whether it was reached. This call with true can: child stays false, because the plain
    // node between it and n stops the walk.
    n->setSavedEnabled(true, true);
    EXPECT_FALSE(child->getSavedEnabled()) << "one level only";
}

TEST_F(Props, SetEnabledRecursesThroughFrameworkChildren) {
    auto* n = KQTestNode::create();
    auto* child = KQTestNode::create();
    auto* grandchild = KQTestNode::create();
    n->addChild(child);
    child->addChild(grandchild);
    // The recursive call has to pass through child to reach grandchild, two levels down. The later
    // call without recursion enables n alone, and child stays disabled.
    n->setEnabled(false, true);
    EXPECT_FALSE(grandchild->isEnabled());
    n->setEnabled(true, false);
    EXPECT_TRUE(n->isEnabled());
    EXPECT_FALSE(child->isEnabled());
}

// ---- world space ----

TEST_F(Props, WorldSpaceHelpers) {
    // The left parent doubles everything and the right one turns by 30 degrees, so a conversion
    // between them has to handle position, scale and rotation. For a the world position is 100 + 2
    // * 10 = 120 and 0 + 2 * 10 = 20.
    Node* left = Node::create();
    left->setPosition(100, 0);
    left->setScale(2);
    Node* right = Node::create();
    right->setPosition(500, 100);
    right->setRotation(30);
    scene->addChild(left);
    scene->addChild(right);
    auto* a = KQTestNode::create();
    a->setPosition(10, 10);  // world (120, 20)
    a->setScale(1.5f);
    left->addChild(a);
    auto* b = KQTestNode::create();
    right->addChild(b);
    EXPECT_EQ(a->getPositionWorld(), Vec2(120, 20));
    b->setPositionFromNode(a);
    // Compared with a tolerance because the way into the turned parent and back goes through sines
    // and cosines, which leave small rounding errors.
    EXPECT_TRUE(b->getPositionWorld().fuzzyEquals(Vec2(120, 20), 1e-3));
    EXPECT_TRUE(b->getPositionFromNode(a).fuzzyEquals(b->getPosition(), 1e-3));
    EXPECT_TRUE(a->getPositionInNode(right).fuzzyEquals(b->getPosition(), 1e-3));
    // The scale that makes b look as large as a is a's world scale over that of b's parent: 1.5 *
    // 2 / 1 = 3. The rotation follows the same idea by subtraction: 0 - 30 = -30.
    EXPECT_EQ(b->getScaleFromNode(a), Vec2(3, 3));
    EXPECT_EQ(a->getScaleInNode(right), Vec2(3, 3));
    EXPECT_FLOAT_EQ(b->getRotationFromNode(a), -30);
    EXPECT_FLOAT_EQ(a->getRotationInNode(right), -30);
    EXPECT_EQ(a->getRotationInNodeXY(right), Vec2(-30, -30));
    // (500, 100) is the origin of the right parent, so the local position has to come out as zero
    // whatever the rotation is.
    b->setPositionWorld(Vec2(500, 100));
    EXPECT_TRUE(b->getPosition().fuzzyEquals(Vec2::ZERO, 1e-3));

    auto* loose = KQTestNode::create();
    loose->setPosition(3, 4);
    EXPECT_EQ(loose->getPositionWorld(), Vec2(3, 4));
    loose->setPositionWorld(Vec2(9, 9));
    EXPECT_EQ(loose->getPosition(), Vec2(3, 4)) << "no parent, no effect";
}

TEST_F(Props, ZeroWorldScaleLeavesTheScaleUnchanged) {
    Node* flat = Node::create();
    // A parent with x scale 0 makes the needed local x scale a division by zero. That axis keeps
    // the node's own value, 0.7 for a, while y is computed as usual: 2 / 1 = 2. Each axis is
    // decided by itself.
    flat->setScale(0, 1);
    scene->addChild(flat);
    auto* a = KQTestNode::create();
    a->setScale(0.7f, 1.3f);
    flat->addChild(a);
    auto* other = KQTestNode::create();
    other->setScale(2);
    scene->addChild(other);
    Vec2 s = a->getScaleFromNode(other);
    EXPECT_FLOAT_EQ(s.x, 0.7f);
    EXPECT_FLOAT_EQ(s.y, 2);
    Vec2 t = other->getScaleInNode(flat);
    EXPECT_FLOAT_EQ(t.x, 2) << "other's own x scale";
    EXPECT_FLOAT_EQ(t.y, 2);
}

// ---- following ----

TEST_F(Props, FollowAcrossParentsWithOffset) {
    Node* p1 = Node::create();
    p1->setPosition(100, 100);
    Node* p2 = Node::create();
    p2->setPosition(-50, 30);
    p2->setScale(2);
    scene->addChild(p1);
    scene->addChild(p2);
    auto* leader = KQTestNode::create();
    leader->setPosition(10, 10);
    leader->setScale(4);
    leader->setRotation(20);
    p1->addChild(leader);
    auto* follower = KQTestNode::create();
    p2->addChild(follower);
    follower->followNode(leader, Vec2(10, 0), true, true);
    EXPECT_EQ(follower->getFollowingNode(), leader);
    kqtest::step();
    // The leader stands at world (110, 110). Inside p2 that is ((110 + 50) / 2, (110 - 30) / 2) =
    // (80, 40), and the offset gives (90, 40). The offset is added in the follower's parent space,
    // so p2's scale does not double it.
    Vec2 expected = p2->convertToNodeSpace(Vec2(110, 110)) + Vec2(10, 0);
    EXPECT_TRUE(follower->getPosition().fuzzyEquals(expected, 1e-3));
    // The followed scale is converted between parents as well: the leader's world scale of 4 over
    // p2's 2 gives 2.
    EXPECT_EQ(follower->getScaleX(), 2);
    EXPECT_EQ(follower->getRotationSkewX(), 20);
    leader->setPosition(40, 10);
    kqtest::step();
    // The leader went 30 units to the right in the world, which is 15 units inside p2 with its
    // scale of 2.
    EXPECT_TRUE(follower->getPosition().fuzzyEquals(expected + Vec2(15, 0), 1e-3));
    // A null leader ends the following. The leader's next move then leaves the follower where the
    // last step put it.
    follower->followNode(nullptr, Vec2::ZERO, false, false);
    leader->setPosition(0, 0);
    kqtest::step();
    EXPECT_TRUE(follower->getPosition().fuzzyEquals(expected + Vec2(15, 0), 1e-3));
}

TEST_F(Props, FollowDoesNothingWhileEitherIsOffStage) {
    auto* leader = KQTestNode::create();
    leader->setPosition(10, 10);
    auto* follower = KQTestNode::create();
    scene->addChild(follower);
    // The user object reference keeps the leader alive once the pool drains, without putting it on
    // stage. The case is then about a living leader outside the scene and not about a freed one.
    // It is cleared at the end to let the leader go.
    scene->setUserObject(leader);  // alive, but not in the scene
    follower->followNode(leader, Vec2::ZERO, false, false);
    kqtest::step();
    EXPECT_EQ(follower->getPosition(), Vec2::ZERO);
    scene->setUserObject(nullptr);
}

TEST_F(Props, FollowStopsWhenTheFollowedNodeGoes) {
    const int before = Node::aliveCount();
    auto* leader = KQTestNode::create();
    scene->addChild(leader);
    auto* follower = KQTestNode::create();
    scene->addChild(follower);
    follower->followNode(leader, Vec2(5, 0), true, true);
    // This step drains the pool, which leaves the scene and the follower as the leader's only
    // holders. Without it the pool's reference would still count after the removal, and the
    // follower would not be the last one holding the leader.
    kqtest::step();
    EXPECT_EQ(follower->getPosition(), Vec2(5, 0));
    leader->removeFromParent();
    EXPECT_EQ(follower->getFollowingNode(), nullptr) << "nobody else holds it: it is gone";
    // The follower reports no leader right after the removal, but gives up its own reference only
    // during a step. Node::aliveCount is therefore read after this one: what remains above the
    // starting count is the follower.
    kqtest::step();
    EXPECT_EQ(Node::aliveCount(), before + 1) << "the follower let go and the leader was freed";
    kqtest::step(3);
    // If the following were still active, the next step would overwrite this position.
    follower->setPosition(1, 1);
    kqtest::step();
    EXPECT_EQ(follower->getPosition(), Vec2(1, 1));
}

TEST_F(Props, FollowerDestroyedWhileFollowing) {
    auto* leader = KQTestNode::create();
    scene->addChild(leader);
    auto* follower = KQTestNode::create();
    scene->addChild(follower);
    follower->followNode(leader, Vec2::ZERO, false, false);
    // Lets the following run once and drains the pool, so the removal below drops the last
    // reference and really destroys the follower.
    kqtest::step();
    follower->removeFromParent();  // destroyed: its per-frame step must not run again
    kqtest::step(2);
    leader->setPosition(3, 3);
    kqtest::step();
    // There is no value to compare: the test passes by getting here without a crash, after the
    // leader has moved and more frames have run.
    SUCCEED();
}

// ---- cloning ----

TEST_F(Props, CopyPropertiesCopiesTheListedSettings) {
    // The source gets values that differ from those of a new node, so a setting that
    // copyProperties leaves out shows up as a failed check. A setting newly added to the copy
    // needs a line here and one among the checks.
    auto* from = KQTestNode::create();
    int clicks = 0;
    from->setOnClick([&](Node*, KQTouchEvent*) { ++clicks; });
    from->setOnTouchCancelled([](Node*, KQTouchEvent*) {});
    from->setScale(2, 3);
    from->setRotationSkewX(10);
    from->setRotationSkewY(20);
    from->setAnchorPoint(Vec2(0.2f, 0.3f));
    from->setPosition(5, 6);
    from->setVisible(false);
    from->setName("src");
    from->setHorizontalMove(false);
    from->setTouchSwallowsTouches(false);
    from->setEffectColor(engine::Color3B(1, 2, 3));
    from->setEffectOpacity(77);
    from->setCustomizeTouchRect(engine::Rect(1, 2, 3, 4), true);
    // The suffix reaches the copy, but isSelectedSuffixAsync is false there even though true is
    // passed here as the third argument.
    from->setSelectedSpriteSuffix("_sel", "x.png", true);
    from->setZoomAble(true, true);
    from->setZoomMaxScale(3);
    from->setEnabled(false, false);
    from->setInvisibleTouchAble(true);
    from->setRelativeMove(false);
    from->setUserTag(4.5f);
    from->setUserString("kept here");
    auto* held = new Counted();
    from->setUserRef(held);
    // Gives up the reference that came with new, so the source node alone keeps the object alive
    // and frees it when it is destroyed itself.
    held->release();

    auto* to = KQTestNode::create();
    KQBase::copyProperties(from, to, true);
    EXPECT_TRUE(to->isClickAble());
    EXPECT_EQ(to->getScaleX(), 2);
    EXPECT_EQ(to->getScaleY(), 3);
    EXPECT_EQ(to->getRotationSkewY(), 20);
    EXPECT_EQ(to->getAnchorPoint(), Vec2(0.2f, 0.3f));
    EXPECT_EQ(to->getPosition(), Vec2(5, 6));
    EXPECT_FALSE(to->isVisible());
    EXPECT_EQ(to->getName(), "src");
    EXPECT_FALSE(to->getHorizontalMove());
    EXPECT_FALSE(to->isTouchSwallowsTouches());
    EXPECT_EQ(to->getEffectColor(), engine::Color3B(1, 2, 3));
    EXPECT_EQ(to->getEffectOpacity(), 77);
    EXPECT_EQ(to->getCustomizeTouchRect(), engine::Rect(1, 2, 3, 4));
    EXPECT_TRUE(to->isCustomizeTouchRectInNodeSpace());
    EXPECT_EQ(to->getSelectedSpriteSuffix(), "_sel");
    EXPECT_FALSE(to->isSelectedSuffixAsync());
    EXPECT_TRUE(to->isZoomAble());
    EXPECT_EQ(to->getZoomMaxScale(), 3);
    EXPECT_FALSE(to->isEnabled());
    EXPECT_TRUE(to->isInvisibleTouchAble());
    EXPECT_FALSE(to->isRelativeMove());
    EXPECT_EQ(to->getUserTag(), 4.5f);
    EXPECT_EQ(to->getUserString(), "") << "not copied";
    EXPECT_EQ(to->getUserRef(), nullptr) << "not copied";

    auto* bare = KQTestNode::create();
    KQBase::copyProperties(from, bare, false);
    EXPECT_FALSE(bare->isClickAble()) << "no touch settings without withTouch";
    EXPECT_FALSE(bare->isZoomAble());
    EXPECT_EQ(bare->getPosition(), Vec2(5, 6));
}

TEST_F(Props, CloneToNodeLooksTheSame) {
    // The holder moves, doubles and turns its content, while the target only has an offset. To
    // look the same there, the copy has to take the holder's part into its own transform: scale 2
    // * 1.5 = 3 and rotation 10 + 5 = 15.
    Node* holder = Node::create();
    holder->setPosition(100, 50);
    holder->setScale(2);
    holder->setRotation(10);
    scene->addChild(holder);
    auto* src = KQTestNode::create();
    src->setPosition(20, 30);
    src->setScale(1.5f);
    src->setRotation(5);
    holder->addChild(src, 7);
    auto* child = KQTestNode::create();
    child->setTag(42);
    src->addChild(child, 3);
    auto* colour = engine::LayerColor::create(engine::Color4B(10, 20, 30, 40), 8, 9);
    src->addChild(colour, 2, 43);
    auto* gradient = engine::LayerGradient::create(engine::Color4B(1, 2, 3, 4), engine::Color4B(5, 6, 7, 8), Vec2(1, 0));
    gradient->setContentSize(engine::Size(11, 12));
    src->addChild(gradient, 1, 44);
    src->addChild(Node::create());  // neither framework nor drawing: skipped

    Node* target = Node::create();
    target->setPosition(-40, 0);
    scene->addChild(target);
    KQBase* copy = src->cloneToNode(target, KQBase::kCloneKeepZOrder, true, true);
    ASSERT_NE(copy, nullptr);
    Node* node = copy->nodeInstance();
    EXPECT_EQ(node->getParent(), target);
    EXPECT_EQ(node->getLocalZOrder(), 7);
    // Compares a point away from the origin, because the local origin would land in the same place
    // even with a wrong scale or rotation.
    EXPECT_TRUE(node->convertToWorldSpace(Vec2(10, 10)).fuzzyEquals(src->convertToWorldSpace(Vec2(10, 10)), 1e-3));
    // Four children were added and three are copied: the framework node, the colour layer and the
    // gradient. They are looked up by tag below, so the checks do not depend on the order of the
    // child list.
    ASSERT_EQ(node->getChildrenCount(), 3u);
    EXPECT_NE(KQBase::convertToKQBase(node->getChildByTag(42)), nullptr);
    EXPECT_EQ(node->getChildByTag(42)->getLocalZOrder(), 3);
    auto* colourCopy = dynamic_cast<engine::LayerColor*>(node->getChildByTag(43));
    ASSERT_NE(colourCopy, nullptr);
    EXPECT_EQ(colourCopy->getColor4B(), engine::Color4B(10, 20, 30, 40));
    EXPECT_EQ(colourCopy->getContentSize(), engine::Size(8, 9));
    auto* gradientCopy = dynamic_cast<engine::LayerGradient*>(node->getChildByTag(44));
    ASSERT_NE(gradientCopy, nullptr);
    // The gradient keeps its end colour in two parts: (5, 6, 7, 8) is read back as the colour (5,
    // 6, 7) and an opacity of 8, so both have to be copied.
    EXPECT_EQ(gradientCopy->getEndColor(), engine::Color3B(5, 6, 7));
    EXPECT_EQ(gradientCopy->getEndOpacity(), 8);
    EXPECT_EQ(gradientCopy->getVector(), Vec2(1, 0));
    EXPECT_EQ(gradientCopy->getContentSize(), engine::Size(11, 12));

    KQBase* second = src->cloneToNode(target, 2, false, false);
    EXPECT_EQ(second->nodeInstance()->getLocalZOrder(), 2);
    EXPECT_EQ(second->nodeInstance()->getChildrenCount(), 1u) << "plain nodes only with withPlainNodes";
}

// ---- user data ----

TEST_F(Props, UserRefHoldsItsObject) {
    auto* n = KQTestNode::create();
    // The node now has two references, the pool's and this one. The release near the end leaves
    // the pool's, so the node is destroyed in the following step and not in the release itself.
    n->retain();
    auto* x = new Counted();
    n->setUserRef(x);
    // Setting the same object again must leave the count balanced: one reference from new and one
    // from the node. After the release the node's reference alone keeps it alive.
    n->setUserRef(x);  // the same object twice stays alive
    x->release();
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(n->getUserRef(), x);
    auto* y = new Counted();
    n->setUserRef(y);
    y->release();
    EXPECT_EQ(Counted::alive, 1) << "the previous object was let go";
    n->release();
    kqtest::step();
    EXPECT_EQ(Counted::alive, 0) << "the destructor lets go of the last one";
}

// ---- custom actions ----

TEST_F(Props, ShowAndHideActNoMatterTheTarget) {
    auto* runner = KQTestNode::create();
    scene->addChild(runner);
    // Held here so that the reference count can still be read after the actions are gone. The
    // first step drains the pool's reference, which leaves this one and one for each of the two
    // actions: 3.
    engine::RefPtr<Node> other(Node::create());
    other->setVisible(false);
    runner->runAction(engine::Sequence::create(KQActionShow::create(other), engine::DelayTime::create(0.2f),
                                               KQActionHide::create(other), nullptr));
    kqtest::step();
    EXPECT_EQ(other->getReferenceCount(), 3u) << "each action holds the node";
    EXPECT_TRUE(other->isVisible());
    EXPECT_TRUE(runner->isVisible());
    run(0.4f);
    EXPECT_FALSE(other->isVisible());
    EXPECT_TRUE(runner->isVisible());
    // One more frame, so the finished sequence has been dropped and its references are gone before
    // the count is read.
    kqtest::step();
    EXPECT_EQ(other->getReferenceCount(), 1u) << "the finished actions let go";
}

TEST_F(Props, ZOrderEnabledAndUserTagActions) {
    auto* n = KQTestNode::create();
    auto* child = KQTestNode::create();
    n->addChild(child);
    scene->addChild(n);
    n->runAction(engine::Sequence::create(KQActionSetZOrder::create(9), KQActionSetEnabled::create(false, true),
                                          KQActionSetUserTag::create(2.5f), nullptr));
    Node* plain = Node::create();
    scene->addChild(plain);
    // The same kind of actions on a node without the mix-in: they have to find nothing to act on
    // and pass over it. There is no check on this node; the point is that the steps run through.
    plain->runAction(engine::Sequence::create(KQActionSetEnabled::create(false, true), KQActionSetUserTag::create(1),
                                              nullptr));  // no mix-in: left alone
    kqtest::step(2);
    EXPECT_EQ(n->getLocalZOrder(), 9);
    EXPECT_FALSE(child->isEnabled());
    EXPECT_EQ(n->getUserTag(), 2.5f);
}

TEST_F(Props, RandomDelayIsDrawnAgainAtEveryStart) {
    // A fixed seed makes the draws the same in every run, so the count of distinct durations below
    // cannot fail by chance.
    engine::seedRandom(11);
    auto* fixed = KQActionDelayTimeRandom::create(1, 1);
    EXPECT_EQ(fixed->getDuration(), 1.0f);
    auto* tiny = KQActionDelayTimeRandom::create(2, 2.00005f);
    EXPECT_EQ(tiny->getDuration(), 2.0f) << "a span under 0.1 ms gives exactly min";

    auto* n = KQTestNode::create();
    scene->addChild(n);
    auto* delay = KQActionDelayTimeRandom::create(0.5f, 1.5f);
    n->runAction(engine::RepeatForever::create(delay));
    std::set<float> seen;
    // 300 frames of 0.05 s make 15 s. Even if every draw were close to the 1.5 s limit, that is
    // about ten repetitions, so asking for eight distinct values leaves room. The upper limit
    // itself is never reached, while the lower one may be.
    for (int i = 0; i < 300; ++i) {
        kqtest::step(1, 0.05f);
        float d = delay->getDuration();
        EXPECT_GE(d, 0.5f);
        EXPECT_LT(d, 1.5f);
        seen.insert(d);
    }
    EXPECT_GE(seen.size(), 8u) << "every repetition draws its own duration";

    auto* reversed = delay->reverse();
    EXPECT_EQ(reversed->getMin(), 0.5f);
    EXPECT_EQ(reversed->getMax(), 1.5f);
    // A span of 1e9 s holds 1e13 pieces of 0.1 ms, far more than 32 bits can count. An overflow
    // could show up as a negative duration, which is what the check looks for.
    auto* huge = KQActionDelayTimeRandom::create(0, 1e9f);
    EXPECT_GE(huge->getDuration(), 0.0f) << "a span too large for the step count stays in range";
}

// ---- grey mode and the program cache (headless GL) ----

namespace {

using KQTestSprite = kqtest::KQHost<engine::Sprite, KQ_INSTANCE_SPRITE>;

// Works on a sprite the caller made, so framework and plain sprites get the same picture. It
// returns the pointer it was given, and that is what makes the cast back to KQTestSprite in the
// test below valid.
engine::Sprite* redSprite(engine::Sprite* sprite, float x, float y) {
    sprite->initWithTexture(kqtest::solidTexture("red", 8, 8, engine::Color4B(255, 0, 0, 255)));
    sprite->setPosition(x, y);
    return sprite;
}

// Allows a difference of 3 in the comparison for rounding while drawing. It ends without a
// semicolon, so a caller can append a message of its own with <<.
#define EXPECT_PIXEL(px, x, y, color)                   \
    EXPECT_TRUE(kqtest::near((px).at(x, y), color, 3)) \
        << "at (" << (x) << ", " << (y) << "): " << kqtest::describe((px).at(x, y))

}  // namespace

TEST(PropsGL, GreyModeReachesFrameworkChildrenAndPlainSprites) {
    ASSERT_NE(kqtest::attachScreen(64, 64, 64, 64), nullptr);
    auto* scene = engine::Scene::create();
    auto* layer = KQTestLayer::create();
    scene->addChild(layer);
    // An 8 by 8 sprite centred on (16, 16) covers 12 to 20 on both axes. Its lower left corner at
    // (12, 12) is the origin for the child added next, which is how (8, 24) becomes (20, 36) in
    // the world.
    auto* framed = static_cast<KQTestSprite*>(redSprite(KQTestSprite::create(), 16, 16));
    layer->addChild(framed);
    auto* under = redSprite(new engine::Sprite(), 0, 0);  // a plain sprite inside the framework sprite
    // The sprite was made with new, so its first reference belongs to this test. Handing it to the
    // pool leaves the parent as the only owner once a step has run.
    under->autorelease();
    under->setAnchorPoint(Vec2::ZERO);
    under->setPosition(8, 24);  // world (20, 36) to (28, 44)
    framed->addChild(under);
    layer->addChild(redSprite(engine::Sprite::create(), 48, 16));
    auto* colour = engine::LayerColor::create(engine::Color4B(255, 0, 0, 255), 8, 8);
    colour->setPosition(44, 44);
    layer->addChild(colour);
    engine::Director::getInstance()->runWithScene(scene);
    kqtest::step();

    // The grey value matches pure red under the common luma weights: 255 * 0.299 = 76.2. The same
    // value in all three channels makes it grey.
    const engine::Color4B red(255, 0, 0, 255), grey(76, 76, 76, 255);
    kqtest::Pixels px = kqtest::readScreen();
    EXPECT_PIXEL(px, 16, 16, red);
    EXPECT_PIXEL(px, 48, 16, red);

    layer->setGrayEnabled(true, true);
    // The flags are set in the call, but the picture changes only with the next drawn frame, so
    // each change below is followed by a step before the screen is read again.
    EXPECT_TRUE(layer->isGrayEnabled());
    EXPECT_TRUE(framed->isGrayEnabled());
    kqtest::step();
    px = kqtest::readScreen();
    EXPECT_PIXEL(px, 16, 16, grey);
    EXPECT_PIXEL(px, 24, 40, grey);
    EXPECT_PIXEL(px, 48, 16, grey);
    EXPECT_PIXEL(px, 48, 48, red) << "a colour layer is not a sprite: left as it is";

    layer->setGrayEnabled(false, true);
    kqtest::step();
    px = kqtest::readScreen();
    EXPECT_PIXEL(px, 16, 16, red);
    EXPECT_PIXEL(px, 24, 40, red);
    EXPECT_PIXEL(px, 48, 16, red);

    // The previous frame had everything back in colour, so the grey seen now comes from this call
    // alone. The sprite inside is sampled at (24, 40), outside its parent's square.
    framed->setGrayEnabled(true, false);
    kqtest::step();
    px = kqtest::readScreen();
    EXPECT_PIXEL(px, 16, 16, grey);
    EXPECT_PIXEL(px, 24, 40, red) << "not recursive: the child keeps its look";
}

TEST(PropsGL, ProgramCacheBuildsOncePerNameAndRefusesBrokenPrograms) {
    ASSERT_NE(kqtest::makeGLContext(8, 8), nullptr);
    EXPECT_EQ(KQShaderProgramCache::getShader("gray"), nullptr) << "getShader builds nothing";
    engine::GLProgram* grey = KQShaderProgramCache::getGrayShader();
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(KQShaderProgramCache::getShader("gray"), grey);
    // The text would not compile, so getting the first program back shows that a known name is
    // answered from the cache before the source is looked at.
    EXPECT_EQ(KQShaderProgramCache::addShader("gray", "this is not a shader"), grey) << "the name is taken";
    // Drains the pool, so that only references meant to last are counted.
    kqtest::step();
    EXPECT_EQ(grey->getReferenceCount(), 1u) << "the cache holds its one reference";

    kqtest::LogCapture log;
    // The source uses an undeclared name, so it cannot compile. The result is null and nothing is
    // stored, which leaves the name free for a later attempt.
    EXPECT_EQ(KQShaderProgramCache::addShader("broken", "void main() { gl_FragColor = nonsense; }"), nullptr);
    EXPECT_EQ(KQShaderProgramCache::getShader("broken"), nullptr) << "a failed program is not cached";
    EXPECT_TRUE(log.contains("program failed: broken", "KQUtils"));
}

TEST(PropsGL, GreyModeWithoutContextOnlyKeepsTheFlag) {
    auto* sprite = KQTestSprite::create();
    kqtest::LogCapture log;
    // Without a GL context no program can be built, so the call keeps the flag and leaves the
    // cache empty. The step afterwards shows that a frame still runs with the flag set.
    sprite->setGrayEnabled(true, true);
    EXPECT_TRUE(sprite->isGrayEnabled());
    EXPECT_EQ(KQShaderProgramCache::getShader("gray"), nullptr);
    kqtest::step();
}

TEST_F(Props, CloneCopiesPlainSprites) {
    auto* src = KQTestNode::create();
    auto* texture = kqtest::solidTexture("blue", 16, 16, engine::Color4B(0, 0, 255, 255));
    // The sprite shows only the middle 8 by 8 part of a 16 by 16 texture, so a copy that took the
    // whole texture would fail the rect check. The texture itself is shared: the copy has to point
    // to the same object.
    engine::Sprite* cut = engine::Sprite::createWithTexture(texture, engine::Rect(4, 4, 8, 8));
    cut->setBlendFunc(engine::BlendFunc::ADDITIVE);
    cut->setPosition(3, 4);
    src->addChild(cut, 1, 51);
    auto* nine = engine::Scale9Sprite::createWithSpriteFrame(
        engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, 16, 16)), engine::Rect(4, 4, 8, 8));
    // Stretched to 40 by 30 from a 16 by 16 frame, so the copy's size has to come from the node
    // and cannot be taken from the frame.
    nine->setContentSize(engine::Size(40, 30));
    src->addChild(nine, 2, 52);
    KQBase* copy = src->clone(false, true);
    auto* cutCopy = dynamic_cast<engine::Sprite*>(copy->nodeInstance()->getChildByTag(51));
    ASSERT_NE(cutCopy, nullptr);
    EXPECT_EQ(cutCopy->getTexture(), texture);
    EXPECT_EQ(cutCopy->getTextureRect(), engine::Rect(4, 4, 8, 8));
    EXPECT_EQ(cutCopy->getBlendFunc().src, engine::BlendFunc::ADDITIVE.src);
    EXPECT_EQ(cutCopy->getBlendFunc().dst, engine::BlendFunc::ADDITIVE.dst);
    EXPECT_EQ(cutCopy->getPosition(), Vec2(3, 4));
    auto* nineCopy = dynamic_cast<engine::Scale9Sprite*>(copy->nodeInstance()->getChildByTag(52));
    ASSERT_NE(nineCopy, nullptr);
    EXPECT_EQ(nineCopy->getTexture(), texture);
    EXPECT_EQ(nineCopy->getCapInsets(), engine::Rect(4, 4, 8, 8));
    EXPECT_EQ(nineCopy->getContentSize(), engine::Size(40, 30));
    EXPECT_TRUE(nineCopy->isScale9Enabled());
    EXPECT_EQ(nineCopy->getLocalZOrder(), 2);
}

TEST_F(Props, StopEffectActionStopsTheSound) {
    kqtest::TempDir dir;
    kqtest::writeFile(dir.file("loop.raw"), "not a known format");
    // Played as a loop, so it cannot end by itself during the test and a stop has to come from the
    // action. The check for at least 1 also keeps a negative failure value from reaching the
    // unsigned cast below.
    int id = engine::AudioEngine::play2d(dir.file("loop.raw"), true);
    ASSERT_GE(id, 1);
    auto* n = KQTestNode::create();
    scene->addChild(n);
    n->runAction(engine::Sequence::create(engine::DelayTime::create(0.2f),
                                          KQActionStopEffect::create(static_cast<unsigned>(id)), nullptr));
    // At 0.1 s the sequence is still in its 0.2 s delay and the sound must be playing. At 0.4 s
    // the stop has run. The first check shows that there was a sound to stop.
    run(0.1f);
    EXPECT_EQ(engine::AudioEngine::getState(id), engine::AudioEngine::AudioState::PLAYING);
    run(0.3f);
    EXPECT_NE(engine::AudioEngine::getState(id), engine::AudioEngine::AudioState::PLAYING);
}
