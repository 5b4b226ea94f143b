/*
 * Tests the scene graph's Node: transforms, bounding boxes, child order and lookup, cascading
 * opacity and colour, reference counts and life-cycle hooks. Most tests build a small detached
 * tree, held by a RefPtr at its root, and compare results with values worked out by hand. The hook
 * test instead needs a running scene, because entering and leaving are seen on nodes attached to
 * one.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/gestures.h"

using namespace engine;

namespace {

::testing::AssertionResult near(const Vec2& got, const Vec2& want, float eps = 1e-3f) {
    // Returns a result with a message instead of a bare bool, so that a failed check prints both
    // points.
    if (got.fuzzyEquals(want, eps)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ") want (" << want.x << ", "
                                         << want.y << ")";
}

// One parent set-up and where a point in it should land. In "anchored" the origin lies at 200 -
// 0.5 * 100 = 150, so (10, 20) lands on (160, 170). With rotation skew x 45 the point moves to x =
// 10 + 20 * 0.7071 = 24.1421 and y = 20 * 0.7071 = 14.1421. "skewed about the anchor" sees (50,
// 100) as (0, 50) from the anchor, which shears to (50, 50).
struct ParentCase {
    const char* name;
    Vec2 position;
    Vec2 anchor;
    Size size;
    bool ignoreAnchor;
    float scaleX, scaleY;
    float rotationX, rotationY;
    float skewX, skewY;
    Vec2 childPoint;  // in the parent's space
    Vec2 world;       // expected
};

// Hand-computed: rotation is clockwise, rotation skew x turns the y axis, skew x shears x by y.
const ParentCase kParents[] = {
    {"translated", {100, 50}, {0, 0}, {0, 0}, false, 1, 1, 0, 0, 0, 0, {10, 20}, {110, 70}},
    {"scaled", {0, 0}, {0, 0}, {0, 0}, false, 2, 3, 0, 0, 0, 0, {10, 20}, {20, 60}},
    {"rotated 90", {0, 0}, {0, 0}, {0, 0}, false, 1, 1, 90, 90, 0, 0, {10, 20}, {20, -10}},
    {"rotated -90 and moved", {5, 5}, {0, 0}, {0, 0}, false, 1, 1, -90, -90, 0, 0, {10, 0}, {5, 15}},
    {"rotation skew x 45", {0, 0}, {0, 0}, {0, 0}, false, 1, 1, 45, 0, 0, 0, {10, 20}, {24.1421f, 14.1421f}},
    {"rotation skew y 45", {0, 0}, {0, 0}, {0, 0}, false, 1, 1, 0, 45, 0, 0, {10, 20}, {7.0711f, 12.9289f}},
    {"skew x 45", {0, 0}, {0, 0}, {0, 0}, false, 1, 1, 0, 0, 45, 0, {10, 20}, {30, 20}},
    {"skew y 45", {0, 0}, {0, 0}, {0, 0}, false, 1, 1, 0, 0, 0, 45, {10, 20}, {10, 30}},
    {"anchored", {200, 200}, {0.5f, 0.5f}, {100, 100}, false, 1, 1, 0, 0, 0, 0, {10, 20}, {160, 170}},
    {"anchor ignored", {200, 200}, {0.5f, 0.5f}, {100, 100}, true, 1, 1, 0, 0, 0, 0, {10, 20}, {210, 220}},
    {"anchored, scaled about the anchor", {200, 200}, {0.5f, 0.5f}, {100, 100}, false, 2, 2, 0, 0, 0, 0,
     {50, 50}, {200, 200}},
    {"anchored and rotated about the anchor", {200, 200}, {0.5f, 0.5f}, {100, 100}, false, 1, 1, 90, 90, 0, 0,
     {100, 50}, {200, 150}},
    {"skewed about the anchor", {0, 0}, {0.5f, 0.5f}, {100, 100}, false, 1, 1, 0, 0, 45, 0, {50, 100}, {50, 50}},
};

class NodeTransform : public ::testing::TestWithParam<ParentCase> {};

}  // namespace

TEST_P(NodeTransform, WorldAndNodeSpaceAgree) {
    const ParentCase& c = GetParam();
    RefPtr<Node> root(Node::create());
    // The table's world values leave this offset out, so it is added to the expected point below;
    // a conversion that stopped at the parent would miss by it.
    root->setPosition(7, -3);  // a translated grandparent
    Node* parent = Node::create();
    parent->setContentSize(c.size);
    parent->setAnchorPoint(c.anchor);
    parent->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
    parent->setPosition(c.position);
    parent->setScaleX(c.scaleX);
    parent->setScaleY(c.scaleY);
    parent->setRotationSkewX(c.rotationX);
    parent->setRotationSkewY(c.rotationY);
    parent->setSkewX(c.skewX);
    parent->setSkewY(c.skewY);
    root->addChild(parent);
    Node* child = Node::create();
    // The child's origin sits on the tested point, so converting the point through the parent and
    // the origin through the child must give the same world position.
    child->setPosition(c.childPoint);
    parent->addChild(child);

    Vec2 world = c.world + Vec2(7, -3);
    EXPECT_TRUE(near(parent->convertToWorldSpace(c.childPoint), world)) << c.name;
    EXPECT_TRUE(near(child->convertToWorldSpace(Vec2()), world)) << c.name;
    EXPECT_TRUE(near(parent->convertToNodeSpace(world), c.childPoint)) << c.name;
    // The translation part of an affine transform is where it sends the origin.
    AffineTransform toWorld = child->getNodeToWorldAffineTransform();
    EXPECT_TRUE(near(Vec2(toWorld.tx, toWorld.ty), world)) << c.name;
    // Parent-space round trip through the inverse.
    Vec2 inParent = parent->getNodeToParentTransform().transformPoint(c.childPoint);
    EXPECT_TRUE(near(parent->getParentToNodeTransform().transformPoint(inParent), c.childPoint)) << c.name;
    EXPECT_TRUE(near(PointApplyAffineTransform(world, child->getWorldToNodeAffineTransform()), Vec2())) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Parents, NodeTransform, ::testing::ValuesIn(kParents),
                         [](const ::testing::TestParamInfo<ParentCase>& info) {
                             // Test names may hold just letters, digits and underscores, so
                             // "rotated -90 and moved" becomes "rotated__90_and_moved". Names must
                             // stay distinct after this replacement.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(Node, AnchorRelativeConversionsAndTouches) {
    RefPtr<Node> n(Node::create());
    n->setContentSize(Size(100, 40));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(300, 200);
    // The anchor is the middle of the 100 x 40 box, so the lower left corner is at (250, 180). The
    // AR calls measure from the anchor and the others from that corner, which is why the same
    // world point gives (0, 0) and then (50, 20).
    EXPECT_TRUE(near(n->convertToNodeSpaceAR(Vec2(300, 200)), Vec2()));
    EXPECT_TRUE(near(n->convertToNodeSpace(Vec2(300, 200)), Vec2(50, 20)));
    EXPECT_TRUE(near(n->convertToWorldSpaceAR(Vec2(10, 0)), Vec2(310, 200)));
    RefPtr<Touch> t(new Touch());
    // Gives up the reference that came with new, leaving the RefPtr as sole owner.
    t->release();
    t->setTouchInfo(3, Vec2(260, 190));
    // (260, 190) less the corner (250, 180) is (10, 10); less the anchor (300, 200) it is (-40,
    // -10).
    EXPECT_TRUE(near(n->convertTouchToNodeSpace(t), Vec2(10, 10)));
    EXPECT_TRUE(near(n->convertTouchToNodeSpaceAR(t), Vec2(-40, -10)));
}

TEST(Node, BoundingBoxInParentSpace) {
    RefPtr<Node> n(Node::create());
    n->setContentSize(Size(100, 50));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(10, 20);
    Rect box = n->getBoundingBox();
    // Half the size is taken off the position: 10 - 50 = -40 and 20 - 25 = -5.
    EXPECT_TRUE(near(box.origin, Vec2(-40, -5)));
    EXPECT_FLOAT_EQ(box.size.width, 100);
    n->setRotation(90);
    box = n->getBoundingBox();
    // A quarter turn about the anchor swaps the sides to 50 x 100, so the corner is 10 - 25 = -15
    // and 20 - 50 = -30.
    EXPECT_TRUE(near(box.origin, Vec2(-15, -30)));
    EXPECT_NEAR(box.size.width, 50, 1e-3);
    EXPECT_NEAR(box.size.height, 100, 1e-3);
    n->setRotation(0);
    n->setScale(2);
    box = n->getBoundingBox();
    // At double scale the box is 200 x 100 around the same anchor: 10 - 100 = -90 and 20 - 50 =
    // -30.
    EXPECT_TRUE(near(box.origin, Vec2(-90, -30)));
    EXPECT_FLOAT_EQ(box.size.height, 100);
}

TEST(Node, NormalizedPositionFollowsParentSize) {
    RefPtr<Node> parent(Node::create());
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    child->setNormalizedPosition(Vec2(0.5f, 0.25f));
    parent->addChild(child);
    // The position is a share of the parent's size: 0.5 * 200 = 100 and 0.25 * 100 = 25.
    EXPECT_TRUE(near(child->getPosition(), Vec2(100, 25)));
    parent->setContentSize(Size(400, 400));
    EXPECT_TRUE(near(child->convertToWorldSpace(Vec2()), Vec2(200, 100)));
    // A plain position ends the tie to the parent's size, so the resize below must not move the
    // child.
    child->setPosition(1, 2);
    parent->setContentSize(Size(10, 10));
    EXPECT_TRUE(near(child->getPosition(), Vec2(1, 2)));
}

TEST(Node, ChildrenSortByLocalZThenArrival) {
    RefPtr<Node> parent(Node::create());
    auto add = [&](const char* name, int z) {
        Node* n = Node::create();
        parent->addChild(n, z, name);
        return n;
    };
    add("a", 0);
    add("b", -1);
    Node* c = add("c", 0);
    add("d", 1);
    add("e", -1);
    auto names = [&] {
        // Sorts explicitly, since the child list need not be in drawing order right after a
        // change.
        parent->sortAllChildren();
        std::string s;
        for (Node* n : parent->getChildren()) s += n->getName();
        return s;
    };
    // b and e have z -1, a and c have 0, d has 1; equals stay in the order they were added.
    EXPECT_EQ(names(), "beacd");
    // A changed z puts the child last among its new equals.
    c->setLocalZOrder(-1);
    EXPECT_EQ(names(), "becad");
    parent->getChildByName("b")->setLocalZOrder(-1);  // unchanged z: no move
    EXPECT_EQ(names(), "becad");
    // Unlike setLocalZOrder, this counts as a new arrival even when z is unchanged, so b goes
    // behind e and c.
    parent->reorderChild(parent->getChildByName("b"), -1);
    EXPECT_EQ(names(), "ecbad");
}

TEST(Node, LookupAndRemovalByTagAndName) {
    RefPtr<Node> parent(Node::create());
    Node* a = Node::create();
    parent->addChild(a, 0, 7);
    Node* b = Node::create();
    parent->addChild(b, 0, "bee");
    EXPECT_EQ(parent->getChildByTag(7), a);
    EXPECT_EQ(parent->getChildByName("bee"), b);
    // a was added without a name, but an empty name must not find it.
    EXPECT_EQ(parent->getChildByName(""), nullptr);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    EXPECT_EQ(b->getParent(), parent.get());
    // A node with a parent cannot be added elsewhere.
    RefPtr<Node> other(Node::create());
    other->addChild(b);
    EXPECT_EQ(b->getParent(), parent.get());
    EXPECT_EQ(other->getChildrenCount(), 0u);

    parent->removeChildByTag(7);
    parent->removeChildByName("bee");
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // create() leaves a reference with the pool, so the nodes would outlive the RefPtrs dropped
    // below and the count could not reach zero.
    AutoreleasePool::getInstance()->clear();
    parent = nullptr;
    other = nullptr;
    EXPECT_EQ(Node::aliveCount(), 0);
}

TEST(Node, CascadingOpacityAndColor) {
    RefPtr<Node> root(Node::create());
    Node* mid = Node::create();
    Node* leaf = Node::create();
    root->addChild(mid);
    mid->addChild(leaf);
    root->setOpacity(128);
    EXPECT_EQ(mid->getDisplayedOpacity(), 255);  // no cascade by default

    root->setCascadeOpacityEnabled(true);
    EXPECT_EQ(mid->getDisplayedOpacity(), 128);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);  // mid does not cascade
    mid->setCascadeOpacityEnabled(true);
    mid->setOpacity(128);
    EXPECT_EQ(mid->getOpacity(), 128);
    // Displayed opacity is the node's own times the parent's: 128 * 128 / 255 is about 64.25, kept
    // as 64. The leaf is fully opaque itself and so shows the same 64.
    EXPECT_EQ(mid->getDisplayedOpacity(), 64);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 64);
    root->setOpacity(255);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);

    // A child added later takes its parent's displayed value; a removed one keeps its own.
    Node* late = Node::create();
    mid->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
    // Holds the node while it has no parent, between the removal and the next addChild.
    RefPtr<Node> moved(late);
    late->removeFromParent();
    root->setCascadeOpacityEnabled(false);
    // With the cascade switched off, mid shows its own 128 again, not the last value mixed from
    // above.
    EXPECT_EQ(mid->getDisplayedOpacity(), 128);
    RefPtr<Node> plain(Node::create());
    plain->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 255);

    root->setCascadeColorEnabled(true);
    root->setColor(Color3B(255, 128, 0));
    EXPECT_EQ(mid->getDisplayedColor(), Color3B(255, 128, 0));
    EXPECT_EQ(mid->getColor(), Color3B::WHITE);
    mid->setCascadeColorEnabled(true);
    mid->setColor(Color3B(128, 255, 255));
    // Worked out per channel from the parent's displayed colour: red 255 * 128 / 255 = 128, green
    // 128 * 255 / 255 = 128, blue 0.
    EXPECT_EQ(leaf->getDisplayedColor(), Color3B(128, 128, 0));
    root->setCascadeColorEnabled(false);
    EXPECT_EQ(mid->getDisplayedColor(), Color3B(128, 255, 255));
    // root no longer passes its colour on, but mid still does, so the change has to travel down to
    // the leaf.
    EXPECT_EQ(leaf->getDisplayedColor(), Color3B(128, 255, 255));
}

TEST(Node, UserObjectIsRetainedAndCameraMaskSpreads) {
    RefPtr<Node> n(Node::create());
    Node* child = Node::create();
    n->addChild(child);
    RefPtr<Node> obj(Node::create());
    // Drops the pool's reference first, so that the counts below show just the RefPtr and the user
    // object.
    AutoreleasePool::getInstance()->clear();
    n->setUserObject(obj);
    EXPECT_EQ(obj->getReferenceCount(), 2u);
    n->setUserObject(nullptr);
    EXPECT_EQ(obj->getReferenceCount(), 1u);
    int data = 5;
    n->setUserData(&data);
    EXPECT_EQ(n->getUserData(), &data);
    n->setCameraMask(4);
    EXPECT_EQ(child->getCameraMask(), 4);
}

TEST(Node, LifeCycleHooksAndCleanup) {
    std::vector<std::string> calls;
    // Entering is recorded after the base call, which has already entered the children, so
    // children come first. Leaving, exit and cleanup are recorded before the base call, so the
    // parent comes first. Moving a base call would change the expected orders.
    struct Probe : Node {
        std::vector<std::string>* calls = nullptr;
        std::string tag;
        void onEnter() override {
            Node::onEnter();
            calls->push_back(tag + ".enter");
        }
        void onEnterTransitionDidFinish() override {
            Node::onEnterTransitionDidFinish();
            calls->push_back(tag + ".entered");
        }
        void onExitTransitionDidStart() override {
            calls->push_back(tag + ".leaving");
            Node::onExitTransitionDidStart();
        }
        void onExit() override {
            calls->push_back(tag + ".exit");
            Node::onExit();
        }
        void cleanup() override {
            calls->push_back(tag + ".cleanup");
            Node::cleanup();
        }
    };
    auto make = [&](const char* tag) {
        auto* p = createWithInit<Probe>();
        // Must be set before the node is added to the scene, since the hooks write through this
        // pointer.
        p->calls = &calls;
        p->tag = tag;
        return p;
    };
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    // The scene has to be running before anything is added; only then does addChild fire the enter
    // hooks at once.
    kqtest::step();
    Probe* parent = make("p");
    parent->addChild(make("c"));
    scene->addChild(parent);
    EXPECT_EQ(calls, (std::vector<std::string>{"c.enter", "p.enter", "c.entered", "p.entered"}));
    EXPECT_TRUE(parent->isRunning());

    calls.clear();
    RefPtr<Probe> keep(parent);
    // With false the nodes leave the scene without cleanup, so no cleanup entry appears and the
    // node can be added again.
    parent->removeFromParentAndCleanup(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"p.leaving", "c.leaving", "p.exit", "c.exit"}));
    EXPECT_FALSE(parent->isRunning());
    calls.clear();
    scene->addChild(parent);
    parent->removeFromParent();
    // removeFromParent does clean up. The parent records its entry first and then passes the call
    // to its children, so the child's entry is last.
    EXPECT_EQ(calls.back(), "c.cleanup");
}
