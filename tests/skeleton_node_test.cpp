/*
 * Exercises the skeleton node as a scene object: loading, sharing of skeleton data, stepping by
 * the director, listeners, time scale and bounding box. Nodes take their time from Director::step
 * once their scene runs, and the animation state then moves the bones whose world positions the
 * tests read. Tests that need no clock leave the node outside a scene and query it directly; two
 * of them empty the autorelease pool themselves at the end. Expected positions come from the
 * hero's setup pose, with its head at height 110.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/skeleton/skeleton_json.h"
#include "support/test_support.h"

using namespace engine;
using namespace engine::skel;

namespace {

constexpr float kEps = 1e-3f;

// Both steps pass zero time, so the scene gets going without advancing an animation that was set
// beforehand.
void runScene(Scene* scene) {
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(0);
    Director::getInstance()->step(0);
}

SkeletonAnimation* makeHero() {
    return SkeletonAnimation::createWithFile(kqtest::fixture("skeleton/hero.json"), kqtest::fixture("skeleton/hero.atlas"));
}

// Puts the node in a running scene; from the next step on it is updated every frame.
void run(Node* node) {
    Scene* scene = Scene::create();
    scene->addChild(node);
    runScene(scene);
}

}  // namespace

TEST(SkeletonNode, LoadsFilesOrFailsWithLogLine) {
    SkeletonAnimation* node = makeHero();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getSkeleton(), nullptr);
    EXPECT_NE(node->getAtlas(), nullptr);
    // The bone already has its world position although no step has run: creation leaves the node
    // in a posed state.
    EXPECT_NEAR(node->findBone("head")->getWorldY(), 110, kEps);
    EXPECT_NE(node->findAnimation("walk"), nullptr);

    kqtest::LogCapture log;
    // A missing skeleton file and a missing atlas file both yield null, and each has its own log
    // line, so the cause can be told apart.
    EXPECT_EQ(SkeletonAnimation::createWithFile(kqtest::fixture("skeleton/none.json"), kqtest::fixture("skeleton/hero.atlas")), nullptr);
    EXPECT_TRUE(log.contains("cannot read skeleton file", "engine"));
    EXPECT_EQ(SkeletonAnimation::createWithFile(kqtest::fixture("skeleton/hero.json"), kqtest::fixture("skeleton/none.atlas")), nullptr);
    EXPECT_TRUE(log.contains("cannot read atlas file", "engine"));
    EXPECT_EQ(SkeletonAnimation::createWithData(nullptr), nullptr);
}

TEST(SkeletonNode, NodesShareOneDataObject) {
    auto atlas = Atlas::createFromFile(kqtest::fixture("skeleton/hero.atlas"));
    SkeletonJson reader(*atlas);
    auto data = reader.readSkeletonDataFile(kqtest::fixture("skeleton/hero.json"));
    ASSERT_NE(data, nullptr);
    SkeletonAnimation* a = SkeletonAnimation::createWithData(data.get());
    SkeletonAnimation* b = SkeletonAnimation::createWithData(data.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getSkeletonData(), b->getSkeletonData());
    a->setSkin("red");
    EXPECT_EQ(b->getSkeleton()->getSkin(), nullptr);
    // Turning the body to 0 lays it flat and would bring the head down to height 70. The head of b
    // staying at 110 shows that the pose belongs to the node while the data is shared.
    a->findBone("body")->rotation = 0;
    a->updateWorldTransform();
    EXPECT_NEAR(b->findBone("head")->getWorldY(), 110, kEps);
    // Mixes belong to each node.
    EXPECT_TRUE(a->setMix("walk", "wave", 0.3f));
    EXPECT_FLOAT_EQ(b->getStateData()->getMix(data->findAnimation("walk"), data->findAnimation("wave")), 0);
    // The nodes were built on data that this function owns. Emptying the pool here lets go of them
    // while data and atlas still exist; the locals would otherwise be destroyed first.
    AutoreleasePool::getInstance()->clear();
}

TEST(SkeletonNode, StepsWhileRunningAndFiresListeners) {
    SkeletonAnimation* node = makeHero();
    std::vector<std::string> lines;
    // The node's listeners are set before the animation so that the start is recorded too. The two
    // listeners on the track entry can follow later, since they need the entry that setAnimation
    // returns.
    node->setStartListener([&](int track) { lines.push_back("start " + std::to_string(track)); });
    node->setEndListener([&](int track) { lines.push_back("end " + std::to_string(track)); });
    node->setCompleteListener([&](int track, int loops) { lines.push_back("complete " + std::to_string(track) + " " + std::to_string(loops)); });
    node->setEventListener([&](int track, const Event* e) { lines.push_back("event " + std::to_string(track) + " " + e->data->name); });
    TrackEntry* jump = node->setAnimation(1, "jump", false);
    ASSERT_NE(jump, nullptr);
    std::vector<std::string> entryLines;
    node->setTrackCompleteListener(jump, [&](int track, int loops) { entryLines.push_back("complete " + std::to_string(track) + " " + std::to_string(loops)); });
    node->setTrackEndListener(jump, [&](int) { entryLines.push_back("end"); });
    // Not running yet: no step moves it.
    RefPtr<Scene> scene(Scene::create());
    scene->addChild(node);
    Director::getInstance()->step(0.25f);
    EXPECT_FLOAT_EQ(jump->getTime(), 0);
    runScene(scene);
    Director::getInstance()->step(0.25f);
    EXPECT_NEAR(jump->getTime(), 0.25f, 1e-6);
    EXPECT_NEAR(node->findBone("root")->getWorldY(), 60, kEps);
    // The jump lasts half a second, so 0.25 + 0.3 = 0.55 passes its end and completes the single
    // loop. The step after that leaves the track empty, which is why the end comes last and
    // getCurrent gives null.
    Director::getInstance()->step(0.3f);
    Director::getInstance()->step(0.1f);
    EXPECT_EQ(lines, (std::vector<std::string>{"start 1", "event 1 shout", "complete 1 1", "end 1"}));
    EXPECT_EQ(entryLines, (std::vector<std::string>{"complete 1 1", "end"}));
    EXPECT_EQ(node->getCurrent(1), nullptr);
}

TEST(SkeletonNode, TimeScaleScalesAndReversesTheStep) {
    SkeletonAnimation* node = makeHero();
    run(node);
    TrackEntry* walk = node->setAnimation(0, "walk", true);
    node->setTimeScale(2);
    // The clock moves by step times scale: 0.25 * 2 = 0.5, then 0.2 * -1 takes it back to 0.3. A
    // scale of 0 freezes it there even for a full second.
    Director::getInstance()->step(0.25f);
    EXPECT_NEAR(walk->getTime(), 0.5f, 1e-6);
    node->setTimeScale(-1);
    Director::getInstance()->step(0.2f);
    EXPECT_NEAR(walk->getTime(), 0.3f, 1e-6);
    EXPECT_NEAR(node->findBone("body")->getWorldX(), 103, kEps);
    node->setTimeScale(0);
    Director::getInstance()->step(1);
    EXPECT_NEAR(walk->getTime(), 0.3f, 1e-6);
    // The node's own step, as reverse playing uses it: a huge advance costs one step.
    node->setTimeScale(1);
    // The advance is 0.01 short of 10000 seconds, which are whole loops of the walk, so the pose
    // lands just before 0.3, where the body stood at 103. The wide tolerance absorbs the float
    // rounding at times of this size.
    node->update(1e4f - 0.01f);
    EXPECT_NEAR(node->findBone("body")->getWorldX(), 102.9f, 0.05f);
}

// Setup pose in skeleton space: x from 96 (body) to 113.46 (hand corner), y from 70
// (body) to 120 (hand corner); the hit box does not count.
TEST(SkeletonNode, BoundingBoxInParentSpace) {
    SkeletonAnimation* node = makeHero();
    node->setPosition(10, 20);
    Rect box = node->getBoundingBox();
    const float handX = 110 + 2 * std::sqrt(3.0f);
    EXPECT_NEAR(box.getMinX(), 106, kEps);
    EXPECT_NEAR(box.getMaxX(), 10 + handX, kEps);
    EXPECT_NEAR(box.getMinY(), 90, kEps);
    EXPECT_NEAR(box.getMaxY(), 140, kEps);
    // A negative x scale mirrors the box, so its left edge now comes from the old right edge: 10 -
    // 2 * 113.46 = -216.93. The bottom becomes 20 + 0.5 * 70 = 55.
    node->setScale(-2, 0.5f);
    box = node->getBoundingBox();
    EXPECT_NEAR(box.getMinX(), 10 - 2 * handX, kEps);
    EXPECT_NEAR(box.size.width, 2 * (handX - 96), kEps);
    EXPECT_NEAR(box.getMinY(), 20 + 35, kEps);
    // With the four drawn slots emptied nothing is left to measure, and the result shrinks to a
    // zero-sized rectangle at the node's position.
    for (const char* slot : {"body", "arm", "head", "hand"}) node->setAttachment(slot, "");
    box = node->getBoundingBox();
    EXPECT_EQ(box, Rect(10, 20, 0, 0));
    AutoreleasePool::getInstance()->clear();
}
