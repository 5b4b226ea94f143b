// The toolkit's skeleton node, its shared data cache and slot pictures.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/event/touch.h"
#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/math/transform.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/atlas.h"
#include "support/gestures.h"
#include "support/gl_support.h"
#include "support/test_support.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/skeleton/kq_skeleton_animation_ex.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"
#include "toolkit/skeleton/kq_slot_texture_registry.h"

using namespace engine;
namespace skel = engine::skel;

namespace {

// Tolerance for values that went through float transforms; results that must be exact are compared
// with EXPECT_EQ instead.
constexpr float kEps = 1e-3f;

std::string kidBase() { return kqtest::fixture("toolkit_skeleton/kid"); }
std::string kidJson() { return kidBase() + ".json"; }
std::string kidAtlas() { return kidBase() + ".atlas"; }
std::string kidPng() { return kidBase() + ".png"; }

// Goes through the shared data cache, so the nodes of one test that are made here use one skeleton
// data object and one page texture.
KQSkeletonAnimation* makeKid() { return KQSkeletonAnimation::createWithFile(kidBase(), 1.0f); }

// The node joins a running scene; from the next step on it is updated every frame.
Scene* run(Node* node) {
    // A null node is allowed and gives an empty running scene, for tests that build their own tree
    // under it.
    Scene* scene = Scene::create();
    if (node) scene->addChild(node);
    Director::getInstance()->runWithScene(scene);
    // A step of zero seconds makes the scene the running one without moving any animation or fade
    // forward.
    Director::getInstance()->step(0);
    return scene;
}

// Each frame gets the full dt, so step(0.125f, 2) advances a quarter of a second in two updates.
void step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) Director::getInstance()->step(dt);
}

// Reports x and y apart, so a failure shows which axis is off.
void expectNear(const Vec2& actual, const Vec2& expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
}

void expectNear(const Rect& actual, const Rect& expected, float eps = kEps) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, eps);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, eps);
    EXPECT_NEAR(actual.size.width, expected.size.width, eps);
    EXPECT_NEAR(actual.size.height, expected.size.height, eps);
}

}  // namespace

// ---- animations ----

TEST(KQSkeleton, PlayAnimationTurnsNegativeTimeScalePositive) {
    KQSkeletonAnimation* node = makeKid();
    ASSERT_NE(node, nullptr);
    struct Case {
        // The time scale set before the call and the one expected after it. Playing takes the
        // absolute value: -0.5 becomes 0.5, while 0 and positive scales stay as they are.
        float before, after;
    } cases[] = {{-2, 2}, {-1, 1}, {-0.5f, 0.5f}, {0, 0}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        node->setTimeScale(c.before);
        EXPECT_NE(node->playAnimation("clip", false), nullptr);
        EXPECT_EQ(node->getTimeScale(), c.after) << "from " << c.before;
    }
    // A name the skeleton lacks gives null from both calls, here with a negative time scale in
    // place.
    node->setTimeScale(-1);
    EXPECT_EQ(node->playAnimation("nope", false), nullptr);
    EXPECT_EQ(node->addAnimation("nope", false), nullptr);
}

// Runs once without and once with looping. Both must show the same pose after the jump to the end,
// although the track times differ widely.
TEST(KQSkeleton, ReversePlayStartsJustBeforeTheEndAndRunsBackwards) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        KQSkeletonAnimation* node = makeKid();
        ASSERT_NE(node, nullptr);
        Scene* scene = run(node);
        Node* bound = Node::create();
        scene->addChild(bound);
        // Bound before the animation starts, so that the test can see the node moved by the play
        // call itself, with no step in between.
        node->bindNodeToBone(bound, "body");
        // A fade is made ready from opacity 0. If the jump to the end passed its time on to the
        // fades, the arm would show up at once.
        node->setSlotOpacity("arm", 0);
        node->slotFadeIn("arm", 1);
        skel::TrackEntry* entry = node->playAnimationReverse("clip", loop);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(node->getTimeScale(), -1);
        // A single play starts 0.01 s before the end of the one second clip. A looping one starts
        // at 9999.99 s, which falls at 0.99 s within the clip too and leaves many rounds to run
        // back through. Floats near 10000 are about 0.001 apart, hence the wider tolerance.
        EXPECT_NEAR(entry->getTime(), loop ? 9999.99f : 0.99f, 2e-3f);
        skel::Bone* body = node->findBone("body");
        // At 0.99 s the bone has covered 0.99 of its 10 units, which is 9.9. The pose is applied
        // inside the play call, since no step has run yet.
        EXPECT_NEAR(body->x, 9.9f, 0.02f);  // the clip moves body x from 0 to 10 over 1 s
        // Bound nodes follow at once; the jump does not run the slot fades.
        EXPECT_NEAR(bound->getPositionX(), 10 + 10 + 9.9f, 0.02f);
        EXPECT_EQ(node->getSlotOpacity("arm"), 0);
        EXPECT_EQ(node->getSlotFadeCount(), 1u);
        // Left in place, the one second fade would go on during the steps below.
        node->clearSlotFadeTo();
        step(0.5f);
        // At time scale -1 half a second takes the track from 0.99 s back to 0.49 s, which puts
        // the bone at 4.9.
        EXPECT_NEAR(body->x, 4.9f, 0.02f);
        EXPECT_EQ(node->isAnimationLoop(0), loop);
        // Playing forward again turns the time scale from -1 to 1.
        node->playAnimation("clip", loop);
        EXPECT_EQ(node->getTimeScale(), 1);
        step(0.25f);
        // Forward play starts the clip anew from 0 instead of going on from 0.49 s: a quarter
        // second gives 2.5.
        EXPECT_NEAR(body->x, 2.5f, 0.02f);
    }
    KQSkeletonAnimation* node = makeKid();
    EXPECT_EQ(node->playAnimationReverse("nope", false), nullptr);
}

// The recorded name and the playing name are two separate things. They agree while an animation
// runs and part when the track is stopped.
TEST(KQSkeleton, RecordsTheNameLastStartedOnEachTrack) {
    KQSkeletonAnimation* node = makeKid();
    run(node);
    // A track that has not played yet gives an empty name from both getters.
    EXPECT_EQ(node->getAnimationName(0), "");
    EXPECT_EQ(node->getPlayingAnimationName(0), "");
    node->playAnimation("walk", false, 0);
    step(1.0f / 60);
    EXPECT_EQ(node->getAnimationName(0), "walk");
    // Queued behind walk. The recorded name changes when run really starts, not when it is queued,
    // so the check half a second later still finds walk.
    node->addAnimation("run", false, 0, 0);
    step(0.5f);
    EXPECT_EQ(node->getAnimationName(0), "walk");
    EXPECT_EQ(node->getPlayingAnimationName(0), "walk");
    // The steps since walk began add up to 1/60 + 0.5 + 0.5, just over its one second.
    step(0.5f);  // walk (1 s) has ended: the queued animation starts
    EXPECT_EQ(node->getAnimationName(0), "run");
    EXPECT_EQ(node->getPlayingAnimationName(0), "run");
    EXPECT_EQ(node->getAnimationName(1), "");
    node->playAnimation("jump", true, 2);
    // The name is there right after the play call, without a step, and on its own track: track 1
    // is still empty.
    EXPECT_EQ(node->getAnimationName(2), "jump");
    EXPECT_TRUE(node->isAnimationLoop(2));
    // Asking about a track that holds nothing gives false.
    EXPECT_FALSE(node->isAnimationLoop(7));
    // Stopping keeps the recorded name; the playing name goes.
    node->stopAnimation(2);
    EXPECT_EQ(node->getAnimationName(2), "jump");
    EXPECT_EQ(node->getPlayingAnimationName(2), "");
}

// Covers the controls on one track entry first and then those on the whole node, which work
// through the node's time scale.
TEST(KQSkeleton, CompletionPauseResumeAndSeek) {
    KQSkeletonAnimation* node = makeKid();
    run(node);
    // With nothing on the track there is nothing left to wait for, so it counts as completed.
    EXPECT_TRUE(node->isSkeletonAniCompleted(0));
    skel::TrackEntry* entry = node->playAnimation("clip", false);
    EXPECT_FALSE(node->isSkeletonAniCompleted(0));
    node->pauseAnimation(entry);
    step(0.5f);
    // Half a second went by, but a paused entry takes none of it and stays at the start.
    EXPECT_NEAR(entry->getTime(), 0, kEps);
    // The second argument is the entry's speed from now on: 0.25 s at speed 2 moves it to 0.5 s.
    node->resumeAnimation(entry, 2);
    step(0.25f);
    EXPECT_NEAR(entry->getTime(), 0.5f, kEps);
    // The clip is one second long, so seeking to 1.0 completes it straight away, without a step.
    node->seekAnimation(entry, 1.0f);
    EXPECT_TRUE(node->isSkeletonAniCompleted(0));
    node->pauseAllAnimation();
    // Pausing everything sets the node's time scale to 0. The former value is not brought back on
    // resume: the caller passes the scale it wants.
    EXPECT_EQ(node->getTimeScale(), 0);
    node->resumeAllAnimation(1.5f);
    EXPECT_EQ(node->getTimeScale(), 1.5f);
    node->stopAllAnimation();
    // Stopping empties the tracks, while the animations themselves stay in the skeleton data and
    // can still be looked up by name.
    EXPECT_EQ(node->getCurrent(0), nullptr);
    EXPECT_NE(node->getAnimation("walk"), nullptr);
    EXPECT_EQ(node->getAnimation("nope"), nullptr);
    // The check must end the test on null because the next line reads through the pointer.
    ASSERT_NE(node->getEvent("step"), nullptr);
    EXPECT_EQ(node->getEvent("step")->stringValue, "left");
    EXPECT_EQ(node->getEvent("nope"), nullptr);
}

TEST(KQSkeleton, MixListSetsEveryOrderedPairOfDifferentNames) {
    KQSkeletonAnimation* node = makeKid();
    const char* names[] = {"walk", "run", "jump"};
    node->setAnimationMix(names, 3, 0.2f);
    // Taken once and read throughout: the mixes set further down show up through the same pointer.
    const skel::AnimationStateData* mixes = node->getStateData();
    int set = 0;
    for (const char* from : names) {
        for (const char* to : names) {
            // Mixes have a direction, so walk to run and run to walk are looked up as two pairs.
            // Three names give 3 * 2 = 6 of them, and each name paired with itself must stay at 0.
            float mix = mixes->getMix(node->getAnimation(from), node->getAnimation(to));
            if (std::string(from) == to) {
                EXPECT_EQ(mix, 0) << from;
            } else {
                EXPECT_EQ(mix, 0.2f) << from << " -> " << to;
                ++set;
            }
        }
    }
    EXPECT_EQ(set, 6);
    // The same name twice holds no pair of different names, so the list form must not set a mix
    // from clip to itself.
    const char* repeated[] = {"clip", "clip"};
    node->setAnimationMix(repeated, 2, 0.4f);
    EXPECT_EQ(mixes->getMix(node->getAnimation("clip"), node->getAnimation("clip")), 0);
    // The form with two names sets the mix for going from the first to the second.
    node->setAnimationMix("walk", "clip", 0.3f);
    EXPECT_EQ(mixes->getMix(node->getAnimation("walk"), node->getAnimation("clip")), 0.3f);
}

// Looks up when an animation fires an event, narrowed by the event's text and by the index of a
// timeline.
TEST(KQSkeleton, AnimationEventTimeTable) {
    KQSkeletonAnimation* node = makeKid();
    const auto& timelines = node->getAnimation("clip")->getTimelines();
    int eventIndex = -1, otherIndex = -1;
    for (size_t i = 0; i < timelines.size(); ++i) {
        // The order of timelines in the clip is not assumed. One pass finds the event timeline and
        // some timeline of another kind, which the table uses as a wrong index.
        if (dynamic_cast<const skel::EventTimeline*>(timelines[i].get())) eventIndex = static_cast<int>(i);
        else otherIndex = static_cast<int>(i);
    }
    ASSERT_GE(eventIndex, 0);
    ASSERT_GE(otherIndex, 0);
    // A row is a query and the time it must give. With a null text any string matches and the
    // earliest key wins: step has keys at 0.25 and 0.5 and gives 0.25. Asking for "right" picks
    // the one at 0.5.
    struct Case {
        const char* animation;
        const char* event;
        const char* text;
        // With -1 all timelines are searched; any other value names the one to look in. An index
        // past the end, such as 99, finds nothing.
        int timeline;
        // The key's time in seconds, or -1 when the animation, the event, the text or the timeline
        // does not match.
        float time;
    } cases[] = {
        {"clip", "step", nullptr, -1, 0.25f},
        {"clip", "step", "left", -1, 0.25f},   // the key takes the event's own string
        {"clip", "step", "right", -1, 0.5f},
        {"clip", "step", "up", -1, -1},
        {"clip", "shout", nullptr, -1, 0.75f},
        {"clip", "shout", "", -1, 0.75f},
        {"clip", "none", nullptr, -1, -1},
        {"clip", "step", nullptr, eventIndex, 0.25f},
        {"clip", "step", nullptr, otherIndex, -1},
        {"clip", "step", nullptr, 99, -1},
        {"walk", "step", nullptr, -1, -1},
        {"nope", "step", nullptr, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(node->getAnimationEventTime(c.animation, c.event, c.text, c.timeline), c.time)
            << c.animation << " " << c.event << " " << (c.text ? c.text : "(none)") << " " << c.timeline;
}

// ---- geometry ----

TEST(KQSkeleton, BoneAndSlotPositionsAddTheRootBone) {
    Scene* scene = run(nullptr);
    // The node stays at the origin of holder, so the world results differ from the local ones by
    // the holder's offset and scale alone.
    KQSkeletonAnimation* node = makeKid();
    Node* holder = Node::create();
    holder->setPosition(100, 0);
    holder->setScale(2);
    scene->addChild(holder);
    holder->addChild(node);
    // root (10, 5); arm at (40, 25) in the skeleton; hand 10 along the arm turned 90 and doubled.
    expectNear(node->getBonePosition("arm"), Vec2(50, 30));
    // The holder doubles (50, 30) and moves it by 100 in x: 50 * 2 + 100 = 200 and 30 * 2 = 60.
    expectNear(node->getBoneWorldPosition("arm"), Vec2(200, 60));
    // The hand lies 10 * 2 = 20 above the arm because the arm is turned 90 and doubled: (40, 45)
    // in the skeleton, and (50, 50) with the root added.
    expectNear(node->getSlotPosition("turned"), Vec2(50, 50));
    // The holder is applied to (50, 50) in the same way: 50 * 2 + 100 = 200 and 50 * 2 = 100.
    expectNear(node->getSlotWorldPosition("turned"), Vec2(200, 100));
    kqtest::LogCapture log;
    // A bone or slot that is not there gives the zero vector, without the root bone added. The
    // bone lookup logs it as well.
    expectNear(node->getBonePosition("nope"), Vec2());
    EXPECT_TRUE(log.contains("bone not found", "KQUtils"));
    expectNear(node->getSlotPosition("nope"), Vec2());
}

TEST(KQSkeleton, SlotAnchorAndInfo) {
    KQSkeletonAnimation* node = makeKid();
    // Away from the origin, so that the info below shows whether the node's own position is part
    // of the answer.
    node->setPosition(7, 8);
    // body: offset (4, 2), rotation 30, size 20 x 10.
    const float c = std::cos(30 * 0.017453292f), s = std::sin(30 * 0.017453292f);
    // This is where the bone falls within the attachment, as a fraction of its size. Seen from the
    // attachment's centre the bone is at (-4, -2). Turning that back by 30 degrees, dividing by 20
    // x 10 and adding the centre's 0.5 gives about (0.277, 0.527).
    Vec2 expected((-4 * c - 2 * s) / 20 + 0.5f, (-2 * c + 4 * s) / 10 + 0.5f);
    expectNear(node->getSlotAnchorPoint("body"), expected);
    // A zero-size attachment, a mesh, an empty slot and a missing one leave the anchor as it was.
    for (const char* slot : {"zero", "face", "hat", "nope"}) expectNear(node->getSlotAnchorPoint(slot), Vec2(0.5f, 0.5f));

    // Neither value is a likely default, so the anchor shows below whether a call has written to
    // it.
    Vec2 anchor(0.2f, 0.7f), position;
    Size size;
    float rotation = -1;
    // The slot exists, so the call succeeds. A size of zero cannot be divided by, though, and the
    // caller's anchor is left alone.
    ASSERT_TRUE(node->getSlotInfo("zero", anchor, position, size, rotation));
    expectNear(anchor, Vec2(0.2f, 0.7f));
    ASSERT_TRUE(node->getSlotInfo("body", anchor, position, size, rotation));
    expectNear(anchor, expected);
    // Node (7, 8), root (10, 5) and body bone (10, 25) add up to (27, 38). The attachment's offset
    // of (4, 2) is not in it, since the anchor already accounts for that.
    expectNear(position, Vec2(7 + 10 + 10, 8 + 5 + 25));
    EXPECT_EQ(size, Size(20, 10));
    // The bone is not turned. The attachment's own 30 degrees do not appear here.
    EXPECT_EQ(rotation, 0);
    ASSERT_TRUE(node->getSlotInfo("turned", anchor, position, size, rotation));
    // The attachment's own size, although the arm above it doubles the x scale.
    EXPECT_EQ(size, Size(8, 4));
    // A missing slot is the one case here that gives false.
    EXPECT_FALSE(node->getSlotInfo("nope", anchor, position, size, rotation));
}

// Each case moves and scales a fresh node and expects the rectangle of the untouched one, so
// position, size and mirroring must all cancel out.
TEST(KQSkeleton, ContentRectInNodeUndoesPositionAndNegativeScale) {
    KQSkeletonAnimation* plain = makeKid();
    Rect extents = plain->getBoundingBox();  // at the origin, scale 1: the skeleton's own extents
    // An empty rectangle would make the comparisons below pass without proving anything.
    ASSERT_GT(extents.size.width, 0);
    expectNear(plain->getContentRectInNode(), extents);
    struct Case {
        // Both signs are mixed: a negative scale swaps the left and right or the top and bottom
        // edges, which has to be undone without leaving a negative size.
        float sx, sy;
    } cases[] = {{-2, 1}, {-1, -1}, {0.5f, -3}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << ", " << c.sy);
        KQSkeletonAnimation* node = makeKid();
        node->setPosition(100, 50);
        node->setScale(c.sx, c.sy);
        expectNear(node->getContentRectInNode(), extents);
        // The scaled size uses the absolute scale: at -2 the width is twice the plain width, not
        // minus twice.
        EXPECT_NEAR(node->getContentScaleSize().width, extents.size.width * std::fabs(c.sx), kEps);
    }
    KQSkeletonAnimation* flat = makeKid();
    // With an x scale of 0 the scaling cannot be undone by dividing. The result just has to be a
    // number.
    flat->setScale(0, 1);
    Rect r = flat->getContentRectInNode();
    EXPECT_FALSE(std::isnan(r.origin.x) || std::isnan(r.size.width));
}

TEST(KQSkeleton, BoundingBoxAndWorldRect) {
    KQSkeletonAnimation* node = makeKid();
    Rect extents = node->getBoundingBox();
    node->setPosition(30, 40);
    node->setRotation(90);
    // The box is taken around the turned corners, so it stays upright in the parent.
    Rect turned = node->getBoundingBox();
    expectNear(turned, RectApplyAffineTransform(extents, node->getNodeToParentAffineTransform()));
    // A quarter turn swaps the sides: the new width is the old height.
    EXPECT_NEAR(turned.size.width, extents.size.height, kEps);

    // The second node stays at its parent's origin, so its box is already in the parent's
    // coordinates.
    KQSkeletonAnimation* inner = makeKid();
    Node* parent = Node::create();
    parent->setPosition(5, 6);
    // World values follow as 5 + 3 * x and 6 + 3 * y for the origin and three times the size,
    // which is what the expected rectangle spells out.
    parent->setScale(3);
    parent->addChild(inner);
    Rect box = inner->getBoundingBox();
    expectNear(inner->getContentRectInWorld(),
               Rect(5 + 3 * box.origin.x, 6 + 3 * box.origin.y, 3 * box.size.width, 3 * box.size.height));
}

TEST(KQSkeleton, TouchHitTestUsesTheNodeRectOrTheTouchableSize) {
    KQSkeletonAnimation* node = makeKid();
    // The kind is what the toolkit reads from a plain node pointer. The two cascade flags are on
    // from the start, without the test setting them.
    EXPECT_EQ(KQBase::nodeKQInstanceType(node), KQ_INSTANCE_SKELETON);
    EXPECT_TRUE(node->isCascadeOpacityEnabled());
    EXPECT_TRUE(node->isCascadeColorEnabled());
    node->setPosition(400, 300);
    // In the node's own coordinates, so the tap points below have to be converted to world space
    // before use.
    Rect extents = node->getContentRectInNode();
    int clicks = 0;
    // Counts handled taps. A miss must leave the number as it was, which is why the same value is
    // expected twice.
    node->setOnClick([&](Node*, KQTouchEvent*) { ++clicks; });
    run(node);
    Vec2 inside = node->convertToWorldSpace(Vec2(extents.getMidX(), extents.getMidY()));
    kqtest::tap(inside);
    EXPECT_EQ(clicks, 1);
    // 20 units past the right edge at the same height, so x alone makes it a miss.
    kqtest::tap(node->convertToWorldSpace(Vec2(extents.getMaxX() + 20, extents.getMidY())));
    EXPECT_EQ(clicks, 1);
    // A touchable size replaces the rectangle: 200 x 100 around the anchor (0, 0 here).
    node->setTouchAbleSize(Size(200, 100));
    expectNear(node->getCustomizeTouchRect(), Rect(0, 0, 200, 100));
    // The point is (150, 90) from the node at (400, 300), within the 200 x 100 rectangle that
    // starts there.
    kqtest::tap(Vec2(400 + 150, 300 + 90));
    EXPECT_EQ(clicks, 2);
}

// ---- bound nodes ----

TEST(KQSkeleton, BoundNodeFollowsBoneThroughScaledAndRotatedParents) {
    // The skeleton and the bound node sit under different parents with their own scales and turns.
    // The follower must therefore go from the bone to the world and then into its own parent.
    Scene* scene = run(nullptr);
    Node* layer = Node::create();
    layer->setScale(2);
    layer->setRotation(30);
    scene->addChild(layer);
    Node* holder = Node::create();
    holder->setPosition(100, 50);
    // Halves what the layer doubles, so the chain above the skeleton has a total scale of 1 and
    // the node's own 1.5 is what remains.
    holder->setScale(0.5f);
    layer->addChild(holder);
    KQSkeletonAnimation* node = makeKid();
    node->setPosition(20, 10);
    node->setScale(1.5f);
    node->setRotation(10);
    holder->addChild(node);
    // The bound node's parent. Its position, quarter scale and turn of -20 must be taken out of
    // the result again.
    Node* other = Node::create();
    other->setPosition(300, 200);
    other->setScale(0.25f);
    other->setRotation(-20);
    scene->addChild(other);
    Node* bound = Node::create();
    other->addChild(bound);

    // The arguments are an offset of (1, 2), then rotation followed with 5 degrees added, then
    // scale followed and multiplied by 3.
    ASSERT_TRUE(node->bindNodeToBone(bound, "arm", Vec2(1, 2), true, 5, true, 3));
    step(1.0f / 60);
    // arm: (40, 25) in the skeleton, world rotation 90, world scale (2, 1); root (10, 5).
    Vec2 world = node->convertToWorldSpace(Vec2(10 + 40 + 1, 5 + 25 + 2));
    expectNear(bound->getPosition(), other->convertToNodeSpace(world));
    // Bone angles run counter-clockwise and node rotations clockwise, so the arm's 90 counts as
    // -90. The skeleton's chain adds 10 + 30 and the other parent's -20 is taken off: -90 + 5 + 40
    // + 20 = -25.
    EXPECT_NEAR(bound->getRotation(), -90 + 5 + (10 + 30) - (-20), kEps);
    // The arm's 2 times the chain's 1.5, divided by the parent's 0.25 and times the factor 3,
    // gives 36. In y the arm has a scale of 1, which gives 18.
    EXPECT_NEAR(bound->getScaleX(), 2 * (1.5f * 0.5f * 2) / 0.25f * 3, kEps);
    EXPECT_NEAR(bound->getScaleY(), 1 * (1.5f * 0.5f * 2) / 0.25f * 3, kEps);

    // Through a slot attachment: body-alt sits at (-3, 6) on the body bone, turned 45, x scale 2.
    Node* pinned = Node::create();
    scene->addChild(pinned);
    ASSERT_TRUE(node->bindNodeToSlotAttachment(pinned, "body", "body-alt", true, true));
    step(1.0f / 60);
    // The attachment's place on the bone is added as well: (10 + 10 - 3, 5 + 25 + 6) = (17, 36) in
    // the node.
    expectNear(pinned->getPosition(), node->convertToWorldSpace(Vec2(10 + 10 - 3, 5 + 25 + 6)));
    // The attachment's turn of 45 counts as -45, and the scene itself adds nothing: -45 + 10 + 30
    // = -5.
    EXPECT_NEAR(pinned->getRotation(), -45 + 10 + 30, kEps);
    // The attachment's x scale of 2 times the chain's 1.5 makes 3. The y scale below is 1.5, as
    // the attachment has none of its own there.
    EXPECT_NEAR(pinned->getScaleX(), 2 * 1.5f * 0.5f * 2, kEps);
    EXPECT_NEAR(pinned->getScaleY(), 1.5f * 0.5f * 2, kEps);
    // Without a name, the slot's current attachment.
    Node* plain = Node::create();
    scene->addChild(plain);
    // Bound without the two flags, so the position alone is checked. The attachment in place sits
    // at (4, 2) on the bone.
    ASSERT_TRUE(node->bindNodeToSlotAttachment(plain, "body"));
    step(1.0f / 60);
    expectNear(plain->getPosition(), node->convertToWorldSpace(Vec2(10 + 10 + 4, 5 + 25 + 2)));
    // One record for each of the three binds. Removing works by the bound node and leaves the
    // other two.
    EXPECT_EQ(node->getBindNodeCount(), 3u);
    node->removeBindNode(pinned);
    EXPECT_EQ(node->getBindNodeCount(), 2u);
}

// Each refused bind must return false and leave no record behind, which the count at the end
// confirms for all of them together.
TEST(KQSkeleton, BindingRefusesMissingBonesSlotsAndNonRegionAttachments) {
    KQSkeletonAnimation* node = makeKid();
    Node* n = Node::create();
    EXPECT_FALSE(node->bindNodeToBone(n, "nope"));
    EXPECT_FALSE(node->bindNodeToBone(nullptr, "arm"));
    EXPECT_FALSE(node->bindNodeToSlotAttachment(n, "nope"));
    EXPECT_FALSE(node->bindNodeToSlotAttachment(n, "hat"));   // no attachment at all
    EXPECT_FALSE(node->bindNodeToSlotAttachment(n, "face"));  // a mesh
    EXPECT_FALSE(node->bindNodeToSlotAttachment(n, "box"));   // a bounding box
    EXPECT_EQ(node->getBindNodeCount(), 0u);
}

// Walks a bound node through three states: in the tree, out of it but held by the test, and held
// by the binding alone.
TEST(KQSkeleton, BoundNodeIsHeldSkippedWithoutParentAndDroppedWhenLeftAlone) {
    KQSkeletonAnimation* node = makeKid();
    Scene* scene = run(node);
    // This reference keeps the node alive after it leaves its parent.
    RefPtr<Node> bound(Node::create());
    scene->addChild(bound);
    ASSERT_TRUE(node->bindNodeToBone(bound, "arm"));
    step(1.0f / 60);
    // The arm's (40, 25) plus the root's (10, 5); the scene adds nothing.
    expectNear(bound->getPosition(), Vec2(50, 30));
    // Removed from the tree but still held by the caller: skipped, the record stays.
    bound->removeFromParent();
    // A marker the arm could not produce: if the next step placed the node it would be gone.
    bound->setPosition(-1, -1);
    step(1.0f / 60);
    expectNear(bound->getPosition(), Vec2(-1, -1));
    EXPECT_EQ(node->getBindNodeCount(), 1u);
    // Let go by everyone else: the node is not destroyed under the step; the record goes.
    Node* raw = bound.get();
    bound.reset();
    // The one reference left belongs to the binding, so the node survives until the step looks at
    // it.
    EXPECT_EQ(raw->getReferenceCount(), 1u);
    // This step drops the record and with it the last reference, so raw must not be used from here
    // on.
    step(1.0f / 60);
    EXPECT_EQ(node->getBindNodeCount(), 0u);
}

// ---- slot alpha ----

TEST(KQSkeleton, SlotFadeRunsForItsDurationThenEnds) {
    KQSkeletonAnimation* node = makeKid();
    run(node);
    // The setter takes 0 to 255, while the slot stores its alpha as 0 to 1; both scales are
    // checked in this test.
    node->setSlotOpacity("body", 0);
    EXPECT_EQ(node->getSlotOpacity("body"), 0);
    node->slotFadeTo("body", 0.5f, 255);
    EXPECT_EQ(node->getSlotFadeCount(), 1u);
    skel::Slot* body = node->findSlot("body");
    step(0, 3);  // no time, no fade
    EXPECT_EQ(body->color.a, 0);
    // Two steps of 0.125 s are half of the 0.5 s fade, so the alpha is half way from 0 to 1.
    step(0.125f, 2);
    EXPECT_NEAR(body->color.a, 0.5f, kEps);
    // The other half. The end value must be exactly 1, not close to it, and the finished fade
    // takes itself off the list.
    step(0.125f, 2);
    EXPECT_EQ(body->color.a, 1.0f);
    EXPECT_EQ(node->getSlotFadeCount(), 0u);
    // One more step after the end must not push the alpha any further.
    step(0.125f);
    EXPECT_EQ(body->color.a, 1.0f);

    // Fading out overshoots to the target exactly; a new fade replaces the slot's running one.
    node->slotFadeOut("body", 0.3f);
    // The slot has one fade at a time, so the count stays at 1 and the 0.3 s fade no longer
    // counts.
    node->slotFadeTo("body", 1.0f, 0);
    EXPECT_EQ(node->getSlotFadeCount(), 1u);
    // 1.2 s pass in a fade of 1 s. The second step goes beyond the end, and the alpha must stop at
    // 0 instead of turning negative.
    step(0.6f, 2);
    EXPECT_EQ(body->color.a, 0);
    EXPECT_EQ(node->getSlotFadeCount(), 0u);
}

TEST(KQSkeleton, SlotFadeIgnoresZeroDurationEqualAlphaAndMissingSlots) {
    KQSkeletonAnimation* node = makeKid();
    // Half opacity, so that fading to 0 would be a real change and fading to 128 would not.
    node->setSlotOpacity("body", 128);
    // Four calls that must leave no fade: no time, negative time, a target equal to the current
    // value, and a slot that does not exist. None of them may jump to the target either, so body
    // stays at 128.
    node->slotFadeTo("body", 0, 0);
    node->slotFadeTo("body", -1, 0);
    node->slotFadeTo("body", 1, 128);
    node->slotFadeIn("nope", 1);
    EXPECT_EQ(node->getSlotFadeCount(), 0u);
    EXPECT_EQ(node->getSlotOpacity("body"), 128);
    // A missing slot reads as fully opaque, and setting its opacity does nothing.
    EXPECT_EQ(node->getSlotOpacity("nope"), 255);
    node->setSlotOpacity("nope", 3);
    node->slotFadeIn("body", 1);
    node->slotFadeOut("arm", 1);
    // Fades on different slots stand side by side. Stopping goes by slot name and leaves the other
    // one; clearing drops them all.
    EXPECT_EQ(node->getSlotFadeCount(), 2u);
    node->stopSlotFadeTo("body");
    EXPECT_EQ(node->getSlotFadeCount(), 1u);
    node->clearSlotFadeTo();
    EXPECT_EQ(node->getSlotFadeCount(), 0u);
}

// ---- data cache ----

TEST(KQSkeletonCache, NodesShareOneDataAndPurgeKeepsWhatIsUsed) {
    KQSkeletonDataCache* cache = KQSkeletonDataCache::getInstance();
    // Both nodes name the same two files, so the second must find what the first has put into the
    // cache.
    RefPtr<KQSkeletonAnimation> a(KQSkeletonAnimation::createWithFile(kidJson(), kidAtlas(), 1.0f));
    RefPtr<KQSkeletonAnimation> b(KQSkeletonAnimation::createWithFile(kidJson(), kidAtlas(), 1.0f));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->getSharedSkeletonData(), b->getSharedSkeletonData());
    EXPECT_EQ(a->getSkeletonData(), b->getSkeletonData());
    // The data belong to the shared object, which the node holds by reference; it must not delete
    // them itself.
    EXPECT_FALSE(a->isOwnsSkeletonData());
    EXPECT_EQ(a->getSkeletonDataFile(), kidJson());
    EXPECT_EQ(a->getAtlasFile(), kidAtlas());
    EXPECT_EQ(cache->getSkeletonDataCount(), 1u);
    EXPECT_EQ(cache->getSkeletonData(kidJson()), a->getSharedSkeletonData());
    // The factories leave their nodes to the autorelease pool. Without this, resetting a and b
    // would not destroy them and the data would stay in use.
    AutoreleasePool::getInstance()->clear();

    a.reset();
    // Node a is gone but b still holds the data, so the purge must keep the entry.
    cache->removeUnusedSkeletonData();
    EXPECT_EQ(cache->getSkeletonDataCount(), 1u);
    EXPECT_EQ(b->getSharedSkeletonData()->getReferenceCount(), 2u);  // the cache's and b's
    // Node b goes away while an animation is playing on it, and must still give up its reference
    // to the data.
    b->playAnimation("walk", true);
    b.reset();
    cache->removeUnusedSkeletonData();
    EXPECT_EQ(cache->getSkeletonDataCount(), 0u);
    // After the purge a lookup by path gives null; it does not load the file again.
    EXPECT_EQ(cache->getSkeletonData(kidJson()), nullptr);
}

TEST(KQSkeletonCache, MissingAtlasGivesNullAndALaterCallRetries) {
    kqtest::TempDir dir;
    // The skeleton and the picture are in place, so the missing atlas is the one reason for the
    // failure.
    kqtest::writeFile(dir.file("kid.json"), kqtest::readFile(kidJson()));
    kqtest::writeFile(dir.file("kid.png"), kqtest::readFile(kidPng()));
    KQSkeletonDataCache* cache = KQSkeletonDataCache::getInstance();
    {
        kqtest::LogCapture log;
        EXPECT_EQ(cache->addSkeletonData(dir.file("kid.json"), dir.file("kid.atlas")), nullptr);
        EXPECT_TRUE(log.contains("atlas failed", "KQUtils"));
        EXPECT_TRUE(log.contains(dir.file("kid.atlas"), "KQUtils"));
        // The node factory depends on the cache, so it gives null too instead of a node without
        // data.
        EXPECT_EQ(KQSkeletonAnimation::createWithFile(dir.file("kid"), 1.0f), nullptr);
    }
    // A failure leaves no entry. Otherwise the call after the atlas has been written would be
    // given the old result instead of trying again.
    EXPECT_EQ(cache->getSkeletonDataCount(), 0u);
    kqtest::writeFile(dir.file("kid.atlas"), kqtest::readFile(kidAtlas()));
    KQSkeletonData* data = cache->addSkeletonData(dir.file("kid.json"), dir.file("kid.atlas"));
    ASSERT_NE(data, nullptr);
    // The retry is cached like any other load: asking once more gives the same object and adds no
    // entry.
    EXPECT_EQ(cache->addSkeletonData(dir.file("kid.json"), dir.file("kid.atlas")), data);
    EXPECT_EQ(cache->getSkeletonDataCount(), 1u);
}

TEST(KQSkeletonCache, BrokenSkeletonFileIsLoggedAndNotCached) {
    kqtest::TempDir dir;
    // The text breaks off inside the first bone, so the file can be read but not parsed.
    kqtest::writeFile(dir.file("bad.json"), "{ \"bones\": [ { \"name\": \"root\" ");
    kqtest::LogCapture log;
    KQSkeletonDataCache* cache = KQSkeletonDataCache::getInstance();
    EXPECT_EQ(cache->addSkeletonData(dir.file("bad.json"), kidAtlas()), nullptr);
    // Two messages are expected, one from the reader that found the mistake and one from the load
    // that failed because of it.
    EXPECT_TRUE(log.contains("skeleton reader error", "KQUtils"));
    EXPECT_TRUE(log.contains("skeleton data failed", "KQUtils"));
    // A file that does not exist ends the same way as a broken one: null and no entry.
    EXPECT_EQ(cache->addSkeletonData(dir.file("none.json"), kidAtlas()), nullptr);
    EXPECT_EQ(cache->getSkeletonDataCount(), 0u);
}

TEST(KQSkeletonCache, RemoveOneOrAllReleasesOnlyTheCachesReference) {
    KQSkeletonDataCache* cache = KQSkeletonDataCache::getInstance();
    RefPtr<KQSkeletonAnimation> node(KQSkeletonAnimation::createWithFile(kidJson(), kidAtlas(), 1.0f));
    ASSERT_TRUE(node);
    // Unlike the purge, this removes the entry although a node still uses the data. An unknown
    // name is ignored.
    cache->removeSkeletonData(kidJson());
    cache->removeSkeletonData("nope");
    EXPECT_EQ(cache->getSkeletonDataCount(), 0u);
    EXPECT_EQ(node->getSharedSkeletonData()->getReferenceCount(), 1u);  // the node keeps its data
    // The cache no longer knows the old object and builds a new one. The node still holds the old
    // one, so the two cannot share an address.
    EXPECT_NE(cache->addSkeletonData(kidJson(), kidAtlas()), node->getSharedSkeletonData());
    cache->removeAllSkeletonData();
    EXPECT_EQ(cache->getSkeletonDataCount(), 0u);
    // The node must still be able to play from its own data once both removals are done.
    node->playAnimation("walk", false);
    step(0.1f);
}

TEST(KQSkeletonCache, AHandlerOfItsOwnTakesTheBackgroundLoads) {
    KQSkeletonDataCache* cache = KQSkeletonDataCache::getInstance();
    int calls = 0;
    // Just its address matters: it shows that the user pointer arrives unchanged.
    int token = 0;
    std::vector<std::string> handed;
    // The handler belongs to the class, not to one cache object, and it captures locals of this
    // test by reference. It therefore has to be taken out again before they go.
    KQSkeletonDataCache::setAsyncHandler(
        [&](const std::string& s, const std::string& a, void* user, const KQSkeletonDataCache::AsyncCallback& cb) {
            handed.push_back(s + "|" + a);
            EXPECT_EQ(user, &token);
            // The handler answers on the spot, so the count is 1 without a step or a wait. The two
            // files need not exist, as nothing opens them here.
            cb(s, a, user);
        });
    cache->addSkeletonDataAsync("x.json", "x.atlas", &token, [&](const std::string&, const std::string&, void*) { ++calls; });
    EXPECT_EQ(handed, std::vector<std::string>{"x.json|x.atlas"});
    EXPECT_EQ(calls, 1);
    KQSkeletonDataCache::setAsyncHandler(nullptr);
}

// ---- registry and page loader ----

TEST(KQSkeletonTextures, RegistryKeepsTheFirstTextureUnderAName) {
    // Two different textures, so that a pointer comparison tells which one the registry kept.
    Texture2D* first = kqtest::solidTexture("first", 2, 2, Color4B(255, 0, 0, 255));
    Texture2D* second = kqtest::solidTexture("second", 2, 2, Color4B(0, 255, 0, 255));
    EXPECT_EQ(_getSlotAttachmentTexture("pic"), nullptr);
    _addSlotAttachmentTexture("pic", first);
    // The name is taken, so this changes nothing. To replace an entry the caller has to remove it
    // first.
    _addSlotAttachmentTexture("pic", second);
    EXPECT_EQ(_getSlotAttachmentTexture("pic"), first);
    _addSlotAttachmentTexture("other", second);
    _removeSlotAttachmentTexture("pic");
    // The second removal finds nothing and must do no harm, neither to this name nor to the other
    // one.
    _removeSlotAttachmentTexture("pic");
    EXPECT_EQ(_getSlotAttachmentTexture("pic"), nullptr);
    EXPECT_EQ(_getSlotAttachmentTexture("other"), second);
    _clearSlotAttachmentTexture();
    EXPECT_EQ(_getSlotAttachmentTexture("other"), nullptr);
}

TEST(KQSkeletonTextures, PageLoaderPrefersTheRegistryThenTheTextureCache) {
    Texture2D* wide = kqtest::solidTexture("wide", 64, 16, Color4B(1, 2, 3, 255));
    // The key is the page name as written in the atlas, not the path of the picture. A size unlike
    // that of the real page shows which source was used.
    _addSlotAttachmentTexture("kid.png", wide);
    auto atlas = skel::Atlas::createFromFile(kidAtlas(), KQSkeletonPageLoader::loader());
    ASSERT_NE(atlas, nullptr);
    const skel::AtlasPage& page = *atlas->getPages()[0];
    EXPECT_EQ(page.texture.get(), wide);
    // The page takes its size from the texture it was given: 64 x 16, although the picture on disk
    // is 32 wide.
    EXPECT_EQ(page.width, 64);
    EXPECT_EQ(page.height, 16);
    // With the name gone the next load has to fall back to the texture cache.
    _removeSlotAttachmentTexture("kid.png");

    size_t before = TextureCache::getInstance()->getTextureCount();
    auto cached = skel::Atlas::createFromFile(kidAtlas(), KQSkeletonPageLoader::loader());
    // The texture cache is keyed by the full path of the picture, and this lookup does not load
    // anything itself.
    Texture2D* fromCache = TextureCache::getInstance()->getTextureForKey(kidPng());
    ASSERT_NE(fromCache, nullptr);
    // The load adds exactly one texture, so the page picture was not in the cache before.
    EXPECT_EQ(TextureCache::getInstance()->getTextureCount(), before + 1);
    EXPECT_EQ(cached->getPages()[0]->texture.get(), fromCache);
    EXPECT_EQ(cached->getPages()[0]->width, 32);
    // The node's own file reads use the same loader (installed as the runtime's default).
    KQSkeletonAnimationEx* ex = KQSkeletonAnimationEx::create(kidBase(), 1.0f);
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->getAtlas()->getPages()[0]->texture.get(), fromCache);
}

// ---- slot texture replacement ----

TEST(KQSkeletonSlots, GeneratedAtlasTextMatchesExactly) {
    std::string text;
    // The size goes in as whole numbers and is written as floats with six decimals. The text is
    // passed back through the last argument.
    ASSERT_TRUE(KQSkeletonAnimation::formatSlotAtlasText("pic.png", "RGBA8888", 100, 50, false, text));
    EXPECT_EQ(text,
              "\n"
              "pic.png\n"
              "format: RGBA8888\n"
              "filter: Linear,Linear\n"
              "repeat: none\n"
              "kqattachment\n"
              "  rotate: false\n"
              "  xy: 0, 0\n"
              "  size: 100.000000, 50.000000\n"
              "  orig: 100.000000, 50.000000\n"
              "  offset: 0, 0\n"
              "  index: -1\n");
    // The flipped form differs in two lines: the original height and the y offset both become
    // minus the height, here -50. The size line stays positive.
    ASSERT_TRUE(KQSkeletonAnimation::formatSlotAtlasText("pic.png", "RGBA4444", 100, 50, true, text));
    EXPECT_EQ(text,
              "\n"
              "pic.png\n"
              "format: RGBA4444\n"
              "filter: Linear,Linear\n"
              "repeat: none\n"
              "kqattachment\n"
              "  rotate: false\n"
              "  xy: 0, 0\n"
              "  size: 100.000000, 50.000000\n"
              "  orig: 100.000000, -50.000000\n"
              "  offset: 0, -50.000000\n"
              "  index: -1\n");
}

TEST(KQSkeletonSlots, GeneratedAtlasTextIsBoundedTo511Characters) {
    std::string text;
    ASSERT_TRUE(KQSkeletonAnimation::formatSlotAtlasText("", "RGBA8888", 100, 50, false, text));
    // Formatting with an empty name measures the fixed part. What is left up to the limit is the
    // longest name that still fits, as each character of the name adds one to the text.
    const size_t room = KQSkeletonAnimation::kMaxSlotAtlasText - text.size();
    ASSERT_TRUE(KQSkeletonAnimation::formatSlotAtlasText(std::string(room, 'a'), "RGBA8888", 100, 50, false, text));
    EXPECT_EQ(text.size(), 511u);
    text = "untouched";
    // One character more is over the limit: the call gives false and must leave the caller's
    // string as it was.
    EXPECT_FALSE(KQSkeletonAnimation::formatSlotAtlasText(std::string(room + 1, 'a'), "RGBA8888", 100, 50, false, text));
    EXPECT_EQ(text, "untouched");

    KQSkeletonAnimation* node = makeKid();
    std::string longName(600, 'b');
    // Registered under its long name, so the texture can be found and the length of the text is
    // what stops the replacement.
    _addSlotAttachmentTexture(longName, kqtest::solidTexture("long", 4, 4, Color4B(0, 0, 0, 255)));
    const skel::Attachment* before = node->findSlot("body")->getAttachment();
    kqtest::LogCapture log;
    node->setSlotTexture("body", longName);
    EXPECT_TRUE(log.contains("too long", "KQUtils"));
    // The refusal comes before the slot is changed: it still shows the very same attachment.
    EXPECT_EQ(node->findSlot("body")->getAttachment(), before);
    EXPECT_EQ(node->getReplacedAttachmentCount(), 0u);
}

TEST(KQSkeletonSlots, ReplacementImitatesTheAttachmentAndIsDisposedOnReplaceAndClear) {
    KQSkeletonAnimation* node = makeKid();
    skel::Slot* body = node->findSlot("body");
    node->setSlotTexture("body", kidPng(), "RGBA8888", false);
    ASSERT_EQ(node->getReplacedAttachmentCount(), 1u);
    ASSERT_NE(body->getAttachment(), nullptr);
    // The type must be known before the static_cast below, so a wrong one ends the test.
    ASSERT_EQ(body->getAttachment()->getType(), skel::AttachmentType::Region);
    const auto* region = static_cast<const skel::RegionAttachment*>(body->getAttachment());
    EXPECT_EQ(region->getName(), "kqattachment");
    // Place, turn and size are copied from the slot's own attachment, so the new picture appears
    // where the old one was.
    EXPECT_EQ(region->x, 4);
    EXPECT_EQ(region->y, 2);
    EXPECT_EQ(region->rotation, 30);
    EXPECT_EQ(region->width, 20);
    EXPECT_EQ(region->height, 10);
    ASSERT_NE(region->region, nullptr);
    EXPECT_EQ(region->region->page->texture.get(), TextureCache::getInstance()->getTextureForKey(kidPng()));
    // The region is the whole picture, 32 wide, while the attachment stays 20 wide: the picture is
    // stretched to the size of the old one.
    EXPECT_EQ(region->region->width, 32);

    // The texture form: lent under the key for the call only, the first replacement disposed.
    Texture2D* red = kqtest::solidTexture("red", 10, 6, Color4B(255, 0, 0, 255));
    node->setSlotTexture("body", red, true);
    EXPECT_EQ(node->getReplacedAttachmentCount(), 1u);
    EXPECT_EQ(_getSlotAttachmentTexture(KQSkeletonAnimation::kSlotTextureKey), nullptr);
    // Read again from the slot, because the pointer from above belonged to the first replacement,
    // which has been disposed.
    region = static_cast<const skel::RegionAttachment*>(body->getAttachment());
    EXPECT_EQ(region->region->page->texture.get(), red);
    EXPECT_EQ(region->region->page->name, KQSkeletonAnimation::kSlotTextureKey);
    // The picture is 6 high, and flipping puts -6 into both the original height and the y offset,
    // as in the generated text.
    EXPECT_EQ(region->region->originalHeight, -6);  // flipped
    EXPECT_EQ(region->region->offsetY, -6);
    EXPECT_EQ(region->width, 20);

    node->clearSlotTexture("body");
    // Clearing leaves the slot empty; it does not bring back the attachment the skeleton started
    // with.
    EXPECT_EQ(body->getAttachment(), nullptr);
    EXPECT_EQ(node->getReplacedAttachmentCount(), 0u);
    // Clearing twice, clearing a missing slot and setting a texture on one are all ignored and
    // leave the count at 0.
    node->clearSlotTexture("body");
    node->clearSlotTexture("nope");
    node->setSlotTexture("nope", kidPng());
    EXPECT_EQ(node->getReplacedAttachmentCount(), 0u);

    // Clearing a slot that shows a skin attachment only empties it.
    node->clearSlotTexture("arm");
    EXPECT_EQ(node->findSlot("arm")->getAttachment(), nullptr);
    // An attachment from the skin still belongs to the skeleton data, so going back to the setup
    // pose restores it.
    node->setSlotsToSetupPose();
    EXPECT_NE(node->findSlot("arm")->getAttachment(), nullptr);
}

// A replacement needs a region attachment to take its place from. The hat slot starts with none,
// so it is refused first and accepted once it has been given one.
TEST(KQSkeletonSlots, ReplacementWithoutSetupAttachmentImitatesTheCurrentOneOrIsRefused) {
    KQSkeletonAnimation* node = makeKid();
    skel::Slot* hat = node->findSlot("hat");
    kqtest::LogCapture log;
    node->setSlotTexture("hat", kidPng());
    EXPECT_TRUE(log.contains("no region attachment to imitate", "KQUtils"));
    EXPECT_EQ(hat->getAttachment(), nullptr);
    EXPECT_EQ(node->getReplacedAttachmentCount(), 0u);
    node->setSlotTexture("face", kidPng());  // a mesh gives no region to imitate
    EXPECT_EQ(node->getReplacedAttachmentCount(), 0u);
    node->setSlotTexture("body", "missing.png");
    EXPECT_EQ(node->getReplacedAttachmentCount(), 0u);
    // When the picture cannot be loaded the slot must go on showing what it had.
    EXPECT_EQ(node->findSlot("body")->getAttachment()->getName(), "body");

    // The hat slot borrows a region attachment from the body slot, which gives the next call
    // something to imitate.
    hat->setAttachment(node->getAttachment("body", "body-alt"));
    node->setSlotTexture("hat", kidPng());
    ASSERT_EQ(node->getReplacedAttachmentCount(), 1u);
    const auto* first = static_cast<const skel::RegionAttachment*>(hat->getAttachment());
    // The x of -3 and the x scale of 2 are those of body-alt, so the current attachment served as
    // the model.
    EXPECT_EQ(first->x, -3);
    EXPECT_EQ(first->scaleX, 2);
    // Again: the current attachment is the first replacement, whose place is kept.
    node->setSlotTexture("hat", kidPng());
    // Still one: the second replacement takes over from the first instead of adding to it.
    ASSERT_EQ(node->getReplacedAttachmentCount(), 1u);
    const auto* second = static_cast<const skel::RegionAttachment*>(hat->getAttachment());
    // The place has now been copied twice, from body-alt to the first replacement and from there
    // to the second, and nothing may be lost although the first is disposed.
    EXPECT_EQ(second->x, -3);
    EXPECT_EQ(second->rotation, 45);
    EXPECT_EQ(second->width, 8);
}

TEST(KQSkeletonSlots, DisposingAReplacementUnpinsNodesBoundThroughIt) {
    KQSkeletonAnimation* node = makeKid();
    Scene* scene = run(node);
    // The replacement is in the slot before the bind, so the binding goes through an attachment
    // that will be disposed.
    node->setSlotTexture("body", kidPng());
    Node* pinned = Node::create();
    scene->addChild(pinned);
    ASSERT_TRUE(node->bindNodeToSlotAttachment(pinned, "body"));
    // This destroys the attachment the binding relies on, so the binding has to let go of it
    // before the next step places the node.
    node->clearSlotTexture("body");
    step(1.0f / 60);
    // The node still follows the bone but has lost the attachment's offset: it is at (20, 30), not
    // (24, 32).
    expectNear(pinned->getPosition(), Vec2(10 + 10, 5 + 25));  // on the bone itself now
}

TEST(KQSkeletonSlots, NodeWithReplacementsIsDestroyedCleanly) {
    {
        RefPtr<KQSkeletonAnimation> node(makeKid());
        // Drops the pool's reference, which makes the one above the last. The node is then
        // destroyed at the end of this block.
        AutoreleasePool::getInstance()->clear();
        node->setSlotTexture("body", kidPng());
        // Two slots hold replacements while an animation plays, so the destructor has both kinds
        // of state to clear up.
        node->setSlotTexture("arm", kidPng(), "RGBA8888", true);
        node->playAnimation("walk", true);
        EXPECT_EQ(node->getReplacedAttachmentCount(), 2u);
    }
    // The purge can remove the entry only if the destroyed node has given back its reference to
    // the data.
    KQSkeletonDataCache::getInstance()->removeUnusedSkeletonData();
    EXPECT_EQ(KQSkeletonDataCache::getInstance()->getSkeletonDataCount(), 0u);
}

// ---- cloning and the Ex node ----

TEST(KQSkeleton, CloneSharesTheDataAndCopiesTheLook) {
    KQSkeletonAnimation* node = makeKid();
    // Each value set here differs from a new node's, so a clone that left one out would be
    // noticed.
    node->setOpacity(100);
    node->setColor(Color3B(10, 20, 30));
    node->setScale(2, 3);
    node->setName("kid");
    int clicks = 0;
    node->setOnClick([&](Node*, KQTouchEvent*) { ++clicks; });
    // The tag of 77 is how the clone's child is found again below.
    node->addChild(makeKid(), 4, 77);
    auto* copy = dynamic_cast<KQSkeletonAnimation*>(node->clone(true, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSharedSkeletonData(), node->getSharedSkeletonData());
    EXPECT_EQ(copy->getSkeletonDataFile(), node->getSkeletonDataFile());
    EXPECT_EQ(copy->getAtlasFile(), node->getAtlasFile());
    EXPECT_EQ(copy->getOpacity(), 100);
    EXPECT_EQ(copy->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(copy->getScaleY(), 3);
    EXPECT_EQ(copy->getName(), "kid");
    EXPECT_TRUE(copy->isClickAble());
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    // The child comes along as a skeleton node of its own, not as a plain node.
    EXPECT_NE(dynamic_cast<KQSkeletonAnimation*>(copy->getChildByTag(77)), nullptr);

    KQSkeletonAnimation* bare = node->cloneWithSkeletonData(false, false);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getSharedSkeletonData(), node->getSharedSkeletonData());
    // With both flags off the new node has the data but none of the look: the opacity is back at
    // 255 instead of 100.
    EXPECT_EQ(bare->getOpacity(), 255);
    // With both flags on the look and the click handling come along.
    KQSkeletonAnimation* dressed = node->cloneWithSkeletonData(true, true);
    EXPECT_EQ(dressed->getOpacity(), 100);
    EXPECT_TRUE(dressed->isClickAble());
    // The cache, the node and its child, the clone and its child, the two bare clones.
    EXPECT_EQ(node->getSharedSkeletonData()->getReferenceCount(), 7u);
}

TEST(KQSkeleton, CloneOfANodeThatReadItsOwnFilesGoesThroughTheCache) {
    // The atlas form knows no atlas file: with nothing cached, the cache cannot build a clone.
    auto atlas = skel::Atlas::createFromFile(kidAtlas(), KQSkeletonPageLoader::loader());
    // This form gets a finished atlas instead of a path, so the node has no atlas file to pass on
    // when it is cloned.
    KQSkeletonAnimation* onAtlas = KQSkeletonAnimation::createWithFile(kidJson(), atlas.get(), 1.0f);
    ASSERT_NE(onAtlas, nullptr);
    EXPECT_TRUE(onAtlas->isOwnsSkeletonData());
    {
        kqtest::LogCapture log;
        // Cloning asks the cache, which has no entry and no atlas path to build one from. The
        // result is null and a log line, not a half made node.
        EXPECT_EQ(onAtlas->clone(false, false), nullptr);
        EXPECT_TRUE(log.contains("cannot clone skeleton", "KQUtils"));
    }
    // Raw data are shared as they are.
    KQSkeletonAnimation* raw = KQSkeletonAnimation::createWithData(onAtlas->getSkeletonData());
    ASSERT_NE(raw, nullptr);
    EXPECT_FALSE(raw->isOwnsSkeletonData());
    auto* rawCopy = dynamic_cast<KQSkeletonAnimation*>(raw->clone(false, false));
    ASSERT_NE(rawCopy, nullptr);
    EXPECT_EQ(rawCopy->getSkeletonData(), onAtlas->getSkeletonData());
    // The cast picks the overload that takes shared data; a bare nullptr would not say which one
    // is meant.
    EXPECT_EQ(KQSkeletonAnimation::createWithData(static_cast<KQSkeletonData*>(nullptr)), nullptr);

    KQSkeletonAnimationEx* ex = KQSkeletonAnimationEx::create(kidBase(), 1.0f);
    ASSERT_NE(ex, nullptr);
    EXPECT_TRUE(ex->isOwnsSkeletonData());
    EXPECT_EQ(ex->getSkeletonDataFile(), kidJson());
    // The node read its files itself and left nothing in the cache, so the entry found after the
    // clone comes from cloning.
    EXPECT_EQ(KQSkeletonDataCache::getInstance()->getSkeletonDataCount(), 0u);
    auto* copy = dynamic_cast<KQSkeletonAnimation*>(ex->clone(false, false));
    ASSERT_NE(copy, nullptr);
    // The clone has shared data, unlike its source, and both file names came along to make that
    // possible.
    EXPECT_NE(copy->getSharedSkeletonData(), nullptr);
    EXPECT_EQ(copy->getAtlasFile(), kidAtlas());
    EXPECT_EQ(KQSkeletonDataCache::getInstance()->getSkeletonDataCount(), 1u);
    // Destroys the nodes while the local atlas is still there. At the end of the test the atlas
    // would go first, under data that refer to it.
    AutoreleasePool::getInstance()->clear();
}

TEST(KQSkeletonEx, CallbacksFollowPositionAndScaleSetters) {
    KQSkeletonAnimationEx* node = KQSkeletonAnimationEx::create(kidBase(), 1.0f);
    ASSERT_NE(node, nullptr);
    std::vector<std::string> calls;
    node->SetPositionChangeCallBack([&](Node* n) {
        EXPECT_EQ(n, node);
        calls.push_back("first");
    });
    // The first position callback stays: neither of the two moves below reaches this one.
    node->SetPositionChangeCallBack([&](Node*) { calls.push_back("second"); });
    node->SetScaleChangeCallBack([&](Node*) { calls.push_back("scale"); });
    node->setPosition(Vec2(1, 2));
    node->setPosition(3, 4);
    node->setScale(2);
    node->setScale(2, 3);
    node->setScaleZ(4);
    node->setScaleX(5);
    node->setScaleY(6);
    // Both ways to set a position report. The five scale calls give three reports, so some of the
    // single axis setters stay silent.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "scale", "scale", "scale"}));
    node->SetScaleChangeCallBack(nullptr);
    // Passing null takes the callback away, so this call must not add to the list.
    node->setScale(1);
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_EQ(KQSkeletonAnimationEx::create(kqtest::fixture("toolkit_skeleton/none"), 1.0f), nullptr);
}

// ---- pixel patching ----

namespace {

// The texture's pixels read through a scratch framebuffer; row 0 is the image's top row.
std::vector<uint8_t> readTexture(const Texture2D* texture) {
    int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // The framebuffer in use is remembered and put back, so that reading a texture does not
    // redirect later drawing.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Keeps the rows tightly packed. With an alignment of 8, a texture of odd width would get
    // padding that the buffer has no room for.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The old framebuffer is bound before the scratch one is deleted, because deleting a bound
    // framebuffer switches the binding to 0.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    return pixels;
}

Color4B pixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y) {
    // Four bytes a pixel, row by row: in a 32 wide picture (8, 4) starts at byte (4 * 32 + 8) * 4
    // = 544.
    const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

// Every pixel of the rectangle has the colour.
::testing::AssertionResult rectIs(const std::vector<uint8_t>& pixels, int width, const Rect& r, const Color4B& c) {
    // The far edges are not included: Rect(8, 0, 8, 4) covers x 8 to 15 and y 0 to 3. The first
    // pixel that differs ends the search and is named in the message.
    for (int y = static_cast<int>(r.getMinY()); y < static_cast<int>(r.getMaxY()); ++y)
        for (int x = static_cast<int>(r.getMinX()); x < static_cast<int>(r.getMaxX()); ++x)
            if (!kqtest::near(pixelAt(pixels, width, x, y), c))
                return ::testing::AssertionFailure()
                       << "at (" << x << ", " << y << "): " << kqtest::describe(pixelAt(pixels, width, x, y));
    return ::testing::AssertionSuccess();
}

RefPtr<Image> solidImage(int w, int h, const Color4B& c) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    // A new image starts with one reference and held adds another. The release drops the first, so
    // the returned pointer is the sole owner and the callers' temporaries last through the call
    // they are passed to.
    auto* image = new Image();
    image->initWithRawData(rgba.data(), rgba.size(), w, h, true);
    RefPtr<Image> held(image);
    image->release();
    return held;
}

const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kYellow(255, 255, 0, 255),
    kGrey(128, 128, 128, 255), kCyan(0, 255, 255, 255), kMagenta(255, 0, 255, 255), kClear(0, 0, 0, 0);

}  // namespace

TEST(KQSkeletonPixels, PatchWritesTheRegionOfThePageTexture) {
    // The context must exist before the node is made, because loading the page picture creates a
    // GL texture.
    ASSERT_NE(kqtest::makeGLContext(32, 32), nullptr);
    KQSkeletonAnimation* node = makeKid();
    ASSERT_NE(node, nullptr);
    // This is the texture the node draws from, not a copy, so patches can be read back from it.
    Texture2D* page = TextureCache::getInstance()->getTextureForKey(kidPng());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->getName(), 0u);
    std::vector<uint8_t> px = readTexture(page);
    // The starting colour is checked first; without it the later comparisons could not show that a
    // patch did anything.
    ASSERT_TRUE(rectIs(px, 32, Rect(0, 0, 8, 8), kRed));

    // Region attachment (the current one), mesh, a named attachment of the slot.
    EXPECT_TRUE(node->setSlotAttachmentTexture("body", "", solidImage(8, 8, kCyan).get()));
    EXPECT_TRUE(node->setSlotAttachmentTexture("face", "", solidImage(8, 8, kMagenta).get()));
    EXPECT_TRUE(node->setSlotAttachmentTexture("body", "body-alt", solidImage(8, 4, kYellow).get()));
    px = readTexture(page);
    EXPECT_TRUE(rectIs(px, 32, Rect(0, 0, 8, 8), kCyan));
    EXPECT_TRUE(rectIs(px, 32, Rect(16, 0, 8, 8), kMagenta));
    EXPECT_TRUE(rectIs(px, 32, Rect(8, 0, 8, 4), kYellow));  // body-alt shows the arm region
    // The 8 x 4 patch covers rows 0 to 3, and rows 4 to 7 below it must stay grey.
    EXPECT_TRUE(rectIs(px, 32, Rect(8, 4, 8, 4), kGrey));
    // The pixel right beside the patched 8 x 8 at x 16 to 23 must keep its colour, so the patch
    // does not run over its edge.
    EXPECT_TRUE(rectIs(px, 32, Rect(24, 0, 1, 1), Color4B(255, 255, 255, 255)));

    // No image: transparent zeros.
    EXPECT_TRUE(node->setSlotAttachmentTexture("arm", "", static_cast<Image*>(nullptr)));
    px = readTexture(page);
    EXPECT_TRUE(rectIs(px, 32, Rect(8, 0, 8, 4), kClear));

    // A rotated region is patched as if unrotated: its unrotated 8 x 4 at the packed corner.
    EXPECT_TRUE(node->setSlotAttachmentTexture("turned", "", solidImage(8, 4, kBlue).get()));
    px = readTexture(page);
    EXPECT_TRUE(rectIs(px, 32, Rect(0, 8, 8, 4), kBlue));
    // The 8 x 4 patch ends at row 11, so the rows from 12 on keep their old yellow.
    EXPECT_TRUE(rectIs(px, 32, Rect(0, 12, 4, 4), kYellow));

    // The file form; the page is shared, so another node on the same atlas sees the patch.
    kqtest::TempDir dir;
    ASSERT_TRUE(solidImage(8, 8, kGreen)->saveToFile(dir.file("patch.png")));
    // A new node does the patching. It shares the page through the cached data, so the change
    // shows in the texture read here.
    EXPECT_TRUE(makeKid()->setSlotAttachmentTexture("body", dir.file("patch.png")));
    px = readTexture(page);
    EXPECT_TRUE(rectIs(px, 32, Rect(0, 0, 8, 8), kGreen));
}

TEST(KQSkeletonPixels, PatchRefusesWrongSizesKindsAndFormats) {
    ASSERT_NE(kqtest::makeGLContext(32, 32), nullptr);
    KQSkeletonAnimation* node = makeKid();
    Texture2D* page = TextureCache::getInstance()->getTextureForKey(kidPng());
    // The whole page is kept, to prove at the end that none of the refused calls wrote a single
    // byte.
    std::vector<uint8_t> before = readTexture(page);
    kqtest::LogCapture log;
    // The region is 8 x 8. One column too many and one row too few are both refused: pictures are
    // neither scaled nor cut to fit.
    EXPECT_FALSE(node->setSlotAttachmentTexture("body", "", solidImage(9, 8, kCyan).get()));
    EXPECT_FALSE(node->setSlotAttachmentTexture("body", "", solidImage(8, 7, kCyan).get()));
    EXPECT_TRUE(log.contains("image size differs", "KQUtils"));
    // A bounding box, an empty slot, a missing slot and a missing file follow. None of them leads
    // to both a region and an image.
    EXPECT_FALSE(node->setSlotAttachmentTexture("box", "", solidImage(8, 8, kCyan).get()));
    EXPECT_FALSE(node->setSlotAttachmentTexture("hat", "", solidImage(8, 8, kCyan).get()));
    EXPECT_FALSE(node->setSlotAttachmentTexture("nope", "", solidImage(8, 8, kCyan).get()));
    EXPECT_FALSE(node->setSlotAttachmentTexture("body", kqtest::fixture("toolkit_skeleton/none.png")));
    EXPECT_EQ(readTexture(page), before);

    // A page of another pixel format is refused rather than written with RGBA bytes.
    std::vector<uint8_t> rgb(32 * 32 * 3, 200);
    // The test has the first reference and gives it back at the very end, after everything that
    // uses the texture is gone.
    auto* other = new Texture2D();
    ASSERT_TRUE(other->initWithData(rgb.data(), rgb.size(), Texture2D::PixelFormat::RGB888, 32, 32, Size(32, 32)));
    // Lends the RGB texture under the page's name just while the atlas is read. The atlas then
    // uses it in place of the real picture.
    _addSlotAttachmentTexture("kid.png", other);
    auto atlas = skel::Atlas::createFromFile(kidAtlas(), KQSkeletonPageLoader::loader());
    _removeSlotAttachmentTexture("kid.png");
    KQSkeletonAnimation* onRgb = KQSkeletonAnimation::createWithFile(kidJson(), atlas.get(), 1.0f);
    ASSERT_NE(onRgb, nullptr);
    // The image has the right size, so the format of the page is what this call fails on.
    EXPECT_FALSE(onRgb->setSlotAttachmentTexture("body", "", solidImage(8, 8, kCyan).get()));
    EXPECT_TRUE(log.contains("not RGBA8888", "KQUtils"));
    // The order matters: first the nodes, then the atlas they use, then the texture the atlas
    // uses.
    AutoreleasePool::getInstance()->clear();
    atlas.reset();
    other->release();
}

TEST(KQSkeletonPixels, ReplacedSlotShowsItsPictureOnTheScreen) {
    ASSERT_NE(kqtest::attachScreen(200, 200, 200, 200), nullptr);
    KQSkeletonAnimation* node = makeKid();
    ASSERT_NE(node, nullptr);
    node->setPosition(50, 50);
    run(node);
    // Inside the body attachment (20 x 10 turned 30 around (14, 27)), clear of the other slots.
    const int x = 50 + 19, y = 50 + 30;
    // Draws a frame without moving time on. The chosen point is (5, 3) from the attachment's
    // centre; turned back by 30 degrees that is about (5.8, 0.1), well within its half size of 10
    // x 5.
    step(0);
    EXPECT_TRUE(kqtest::near(kqtest::readScreen().at(x, y), kRed)) << kqtest::describe(kqtest::readScreen().at(x, y));
    // A 4 x 4 picture is enough, as it is stretched over the 20 x 10 of the attachment it
    // replaces.
    node->setSlotTexture("body", kqtest::solidTexture("cyan", 4, 4, kCyan));
    step(0);
    EXPECT_TRUE(kqtest::near(kqtest::readScreen().at(x, y), kCyan)) << kqtest::describe(kqtest::readScreen().at(x, y));
    node->clearSlotTexture("body");
    step(0);
    // The slot is empty now and nothing else covers this point, so the black background shows
    // instead of the old red.
    EXPECT_TRUE(kqtest::near(kqtest::readScreen().at(x, y), Color4B(0, 0, 0, 255)));
}
