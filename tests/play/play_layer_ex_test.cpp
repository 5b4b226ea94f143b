// KQLayerEx: its change callbacks and replaceAniEx, which puts one in a laid-out layer's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/utils/kq_layer_ex.h"
#include "toolkit/layers/kq_layer.h"
#include "support/scene_probe.h"

using engine::Node;
using engine::Vec2;

namespace {

using kqtest::worldOf;

TEST(KQLayerEx, EverySetterCallReportsAndTheFirstCallbackStays) {
    KQLayerEx* layer = KQLayerEx::create();
    ASSERT_NE(layer, nullptr);
    std::vector<std::string> calls;
    // Both callbacks append to one vector, so a single comparison later checks the order and the
    // number of reports together.
    layer->SetPositionChangeCallBack([&](Node* n) {
        EXPECT_EQ(n, layer);
        calls.push_back("position");
    });
    layer->SetScaleChangeCallBack([&](Node*) { calls.push_back("scale"); });
    // These two registrations must have no effect: if a later callback replaced the first, "second
    // position" or "second scale" would turn up in the list.
    layer->SetPositionChangeCallBack([&](Node*) { calls.push_back("second position"); });
    layer->SetScaleChangeCallBack([&](Node*) { calls.push_back("second scale"); });

    layer->setPosition(layer->getPosition());  // unchanged: still reported
    layer->setPosition(3, 4);                  // once, through the point form
    layer->setScale(2);
    layer->setScale(2, 3);
    layer->setScaleZ(5);
    layer->setScaleX(7);  // the single-axis setters stay quiet
    layer->setScaleY(7);
    // Two position calls give two entries, then setScale(2), setScale(2, 3) and setScaleZ(5) give
    // one "scale" each. A setter that reported through another reporting setter would add an extra
    // entry here.
    EXPECT_EQ(calls, (std::vector<std::string>{"position", "position", "scale", "scale", "scale"}));
    // Reporting must not swallow the change itself, so the values are read back as well.
    EXPECT_EQ(layer->getPosition(), Vec2(3, 4));
    EXPECT_FLOAT_EQ(layer->getScaleZ(), 5);
}

TEST(KQLayerEx, ReplaceTakesThePlaceChildrenAndLookOfTheOldLayer) {
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->step(0);
    Node* parent = Node::create();
    // The parent is moved, scaled and rotated so that a child placed wrongly under the new layer
    // shows up as a different world position.
    parent->setPosition(50, 60);
    parent->setScale(2);
    parent->setRotation(20);
    scene->addChild(parent);
    Node* before = Node::create();
    Node* after = Node::create();
    // Z orders 1 and 3 leave a gap at 2 for the replaced layer, which lets the end of the test
    // check its draw order.
    parent->addChild(before, 1);
    parent->addChild(after, 3);

    KQLayer* old = KQLayer::create();
    old->setName("panel");
    old->setPosition(30, -10);
    old->setAnchorPoint(Vec2(0.25f, 0.75f));
    old->setRotation(15);
    old->setScale(1.5f);
    old->setContentSize(engine::Size(80, 40));
    parent->addChild(old, 2);
    std::vector<Node*> children;
    std::vector<Vec2> worlds;
    for (int i = 0; i < 4; ++i) {
        Node* child = Node::create();
        child->setPosition(10.0f * i, -5.0f * i);
        child->setName("child" + std::to_string(i));
        // The third child gets z order -1, so the sorted order differs from the order of adding.
        old->addChild(child, i == 2 ? -1 : 0);
        children.push_back(child);
    }
    engine::Director::getInstance()->step(0);  // the parent alone holds the old layer now
    for (Node* child : children) worlds.push_back(worldOf(child));
    // The count still includes the old layer, so it has to be read before the replacement; an old
    // layer that stayed alive would leave it one higher afterwards.
    const int alive = Node::aliveCount();

    // The old layer is expected to be destroyed by this call, so nothing below may touch it; the
    // checks use literals and the world positions stored above.
    KQLayerEx* fresh = KQLayerEx::replaceAniEx(old, true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getParent(), parent);
    EXPECT_EQ(fresh->getName(), "panel");
    EXPECT_EQ(fresh->getLocalZOrder(), 2);
    EXPECT_EQ(fresh->getPosition(), Vec2(30, -10));
    EXPECT_EQ(fresh->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(fresh->getRotation(), 15);
    EXPECT_FLOAT_EQ(fresh->getScale(), 1.5f);
    EXPECT_EQ(fresh->getContentSize(), engine::Size(80, 40));
    EXPECT_EQ(fresh->getSavedPosition(), Vec2(30, -10));
    EXPECT_FLOAT_EQ(fresh->getSavedScale(), 1.5f);
    EXPECT_FLOAT_EQ(fresh->getSavedRotation(), 15);
    // The old layer left the tree and, with nothing else holding it, is gone.
    EXPECT_EQ(parent->getChildrenCount(), 3u);
    EXPECT_EQ(Node::aliveCount(), alive);  // one layer out, one in

    ASSERT_EQ(fresh->getChildrenCount(), 4u);
    // Sorting comes first because the names are read by index: child2 leads with -1, and the three
    // at 0 keep the order they were added in.
    fresh->sortAllChildren();
    const std::vector<std::string> order = {"child2", "child0", "child1", "child3"};
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(fresh->getChildren().at(i)->getName(), order[i]);
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(children[i]->getName());
        EXPECT_EQ(children[i]->getParent(), fresh);
        // World positions pass through float rotation and scale, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(worldOf(children[i]).x, worlds[i].x, 1e-3f);
        EXPECT_NEAR(worldOf(children[i]).y, worlds[i].y, 1e-3f);
    }
    // Draw order among the parent's children is kept too.
    parent->sortAllChildren();
    // The new layer joined the parent last, so only its z order of 2 puts it between the other
    // two.
    EXPECT_EQ(parent->getChildren().at(0), before);
    EXPECT_EQ(parent->getChildren().at(1), fresh);
    EXPECT_EQ(parent->getChildren().at(2), after);
}

TEST(KQLayerEx, ReplaceOfAFreeLayerOrOfNull) {
    EXPECT_EQ(KQLayerEx::replaceAniEx(nullptr, false), nullptr);
    KQLayer* loose = KQLayer::create();
    Node* child = Node::create();
    child->setPosition(4, 5);
    loose->addChild(child);
    // No engine step runs in this test before the old layer is read again below, whereas the test
    // above steps first so that only the parent holds its layer.
    KQLayerEx* fresh = KQLayerEx::replaceAniEx(loose, false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getParent(), nullptr);
    EXPECT_EQ(child->getParent(), fresh);
    EXPECT_EQ(child->getPosition(), Vec2(4, 5));
    EXPECT_EQ(loose->getChildrenCount(), 0u);
}

}  // namespace
