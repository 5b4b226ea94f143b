/*
 * Checks key-frame animation from the bottom up: easing curves, single frames on a bare Timeline,
 * whole ActionTimelines, and timelines nested in others. Keys added to a track are applied to the
 * track's node. An ActionTimeline turns elapsed seconds into a frame number, moves its tracks
 * there, and reports event frames and the end frame through callbacks. An action first has to be
 * bound with startWithTarget or runAction before its tracks can move a node; events and frame
 * counting work unbound. Most tests step the action by hand, while a few let the Director do it.
 * The Director, the autorelease pool, the count of live actions and TextureFrame's apply function
 * are shared by all tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/action/tween_function.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/timeline/action_timeline.h"
#include "engine/timeline/inner_action_frame.h"
#include "engine/timeline/property_frames.h"
#include "engine/timeline/timeline.h"
#include "support/test_support.h"

using namespace engine;
using namespace engine::timeline;

namespace {

// Seconds per animation frame at time speed 1: sixty steps of it take an action from frame 0 to
// frame 60 and its current time to 1.0. As a float it is slightly inexact, so sums of many steps
// carry a small rounding error.
constexpr float kFrame = 1.0f / 60.0f;

// Stores the number in the pointer value itself, so the result must never be dereferenced or
// freed. The detour through intptr_t widens the int to pointer size before the cast.
// startWithTarget compares a node's tag with the action tag of each track.
void* tagData(int tag) { return reinterpret_cast<void*>(static_cast<intptr_t>(tag)); }

// A retained node that lives for the test.
RefPtr<Node> makeNode(int actionTag = 0) {
    RefPtr<Node> node(Node::create());
    node->setUserData(tagData(actionTag));
    return node;
}

// Builds a position key whose y is 0, so tests need only read x. The tween flag and type belong to
// the stretch that leaves this key, up to the next one. The caller gets no reference of its own:
// add the frame to a timeline, or hold it in a RefPtr, before the autorelease pool is cleared.
PositionFrame* positionFrame(int index, float x, bool tween = true,
                             tweenfunc::TweenType type = tweenfunc::Linear) {
    PositionFrame* frame = PositionFrame::create();
    frame->setFrameIndex(index);
    frame->setPosition(Vec2(x, 0));
    frame->setTween(tween);
    frame->setTweenType(type);
    return frame;
}

// An event key moves nothing on a node; its name reaches the test through the action's frame event
// callback. Ownership is the same as for positionFrame.
EventFrame* eventFrame(int index, const std::string& name) {
    EventFrame* frame = EventFrame::create();
    frame->setFrameIndex(index);
    frame->setEvent(name);
    return frame;
}

// A 60-frame timeline action whose tag-1 track moves x from 0 at frame 0 to 60 at frame 60,
// with event frames "start" at 0 and "mid" at 31 on a second track.
RefPtr<ActionTimeline> makeAction(std::vector<std::string>* events = nullptr) {
    RefPtr<ActionTimeline> action(ActionTimeline::create());
    // With 60 frames and x running from 0 to 60, x equals the frame number, so tests can read the
    // shown frame off the node: at frame 31, x is 31.
    action->setDuration(60);
    Timeline* move = Timeline::create();
    move->setActionTag(1);
    move->addFrame(positionFrame(0, 0));
    move->addFrame(positionFrame(60, 60));
    action->addTimeline(move);
    Timeline* marks = Timeline::create();
    marks->setActionTag(1);
    marks->addFrame(eventFrame(0, "start"));
    marks->addFrame(eventFrame(31, "mid"));
    action->addTimeline(marks);
    // The callback keeps the raw pointer, so the vector must outlive the action. The downcast
    // holds because only the event track of this action reports frames here; another kind of
    // reporting frame would need a check first.
    if (events)
        action->setFrameEventCallFunc([events](Frame* f) { events->push_back(static_cast<EventFrame*>(f)->getEvent()); });
    return action;
}

// Drives the action directly, without the Director. Use it for actions bound by startWithTarget;
// one that also runs on a node in the running scene would be advanced a second time by each
// Director step.
void stepFrames(ActionTimeline* action, int frames, float dt = kFrame) {
    for (int i = 0; i < frames; ++i) action->step(dt);
}

// A node of action tag 1 in a running scene, so the action manager steps what it runs.
RefPtr<Node> runningNode() {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    // One step lets the Director take up the scene, so that the node added next joins a scene that
    // is already running and its actions are not held back.
    Director::getInstance()->step(kFrame);
    RefPtr<Node> node = makeNode(1);
    scene->addChild(node);
    return node;
}

}  // namespace

// --- tween functions

struct TweenRow {
    // A plain int, so that the rows can follow the numbering itself; the test casts it to
    // TweenType at the call.
    int type;
    float at[5];  // at 0, 0.25, 0.5, 0.75, 1
};

TEST(TweenFunction, EveryTypeOfTheEditorNumbering) {
    // Values can be checked by hand: row 4 squares the time, so 0.25 gives 0.0625, and row 5
    // mirrors it, 1 - 0.75 x 0.75 = 0.4375. Rows 22, 23, 25, 26 and 27 leave the range 0 to 1 on
    // purpose, which is why frames with bounded values have to clamp.
    const TweenRow rows[] = {
        {0, {0.000000f, 0.250000f, 0.500000f, 0.750000f, 1.000000f}},
        {1, {0.000000f, 0.076120f, 0.292893f, 0.617317f, 1.000000f}},
        {2, {0.000000f, 0.382683f, 0.707107f, 0.923880f, 1.000000f}},
        {3, {0.000000f, 0.146447f, 0.500000f, 0.853553f, 1.000000f}},
        {4, {0.000000f, 0.062500f, 0.250000f, 0.562500f, 1.000000f}},
        {5, {0.000000f, 0.437500f, 0.750000f, 0.937500f, 1.000000f}},
        {6, {0.000000f, 0.125000f, 0.500000f, 0.875000f, 1.000000f}},
        {7, {0.000000f, 0.015625f, 0.125000f, 0.421875f, 1.000000f}},
        {8, {0.000000f, 0.578125f, 0.875000f, 0.984375f, 1.000000f}},
        {9, {0.000000f, 0.062500f, 0.500000f, 0.937500f, 1.000000f}},
        {10, {0.000000f, 0.003906f, 0.062500f, 0.316406f, 1.000000f}},
        {11, {0.000000f, 0.683594f, 0.937500f, 0.996094f, 1.000000f}},
        {12, {0.000000f, 0.031250f, 0.500000f, 0.968750f, 1.000000f}},
        {13, {0.000000f, 0.000977f, 0.031250f, 0.237305f, 1.000000f}},
        {14, {0.000000f, 0.762695f, 0.968750f, 0.999023f, 1.000000f}},
        {15, {0.000000f, 0.015625f, 0.500000f, 0.984375f, 1.000000f}},
        {16, {0.000000f, 0.005524f, 0.031250f, 0.176777f, 1.000000f}},
        {17, {0.000000f, 0.823223f, 0.968750f, 0.994476f, 1.000000f}},
        {18, {0.000000f, 0.015625f, 0.500000f, 0.984375f, 1.000000f}},
        {19, {0.000000f, 0.031754f, 0.133975f, 0.338562f, 1.000000f}},
        {20, {0.000000f, 0.661438f, 0.866025f, 0.968246f, 1.000000f}},
        {21, {0.000000f, 0.066987f, 0.500000f, 0.933013f, 1.000000f}},
        {22, {0.000000f, -0.005524f, -0.015625f, 0.088388f, 1.000000f}},
        {23, {0.000000f, 0.911612f, 1.015625f, 1.005524f, 1.000000f}},
        {24, {0.000000f, 0.011969f, 0.500000f, 0.988031f, 1.000000f}},  // period 0.45 over both halves
        {25, {0.000000f, -0.064137f, -0.087698f, 0.182590f, 1.000000f}},
        {26, {0.000000f, 0.817410f, 1.087697f, 1.064137f, 1.000000f}},
        {27, {0.000000f, -0.099682f, 0.500000f, 1.099682f, 1.000000f}},
        {28, {0.000000f, 0.027344f, 0.234375f, 0.527344f, 1.000000f}},
        {29, {0.000000f, 0.472656f, 0.765625f, 0.972656f, 1.000000f}},
        {30, {0.000000f, 0.117188f, 0.500000f, 0.882812f, 1.000000f}},
    };
    // Must stay in step with the columns of TweenRow::at, since both are read with the same index.
    const float times[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (const TweenRow& row : rows) {
        for (int i = 0; i < 5; ++i) {
            float got = tweenfunc::tweenTo(times[i], static_cast<tweenfunc::TweenType>(row.type), nullptr);
            // The table is rounded to six decimals, so the tolerance covers that and float error.
            // The message names the row and time, because one loop makes all 155 comparisons.
            EXPECT_NEAR(got, row.at[i], 1e-4f) << "type " << row.type << " at " << times[i];
        }
    }
}

// --- frames

struct KindCase {
    // One animated property: make builds its near or far key, and check works out the expected
    // value as near + (far - near) x progress. For position at progress 0.25 that is 20 + 80 x
    // 0.25 = 40. A new kind needs only a new entry, as the test body knows nothing about the
    // property.
    const char* name;
    std::function<Frame*(int index, bool far)> make;  // far: the second key frame's value
    std::function<void(Node*, float progress)> check;  // eased progress 0..1 between the keys
};

TEST(TimelineFrames, EveryTweenedKindInterpolates) {
    const std::vector<KindCase> cases = {
        {"position",
         [](int i, bool far) { return positionFrame(i, far ? 100 : 20); },
         [](Node* n, float p) { EXPECT_NEAR(n->getPosition().x, 20 + 80 * p, 1e-3f); }},
        {"scale",
         [](int i, bool far) {
             ScaleFrame* f = ScaleFrame::create();
             f->setFrameIndex(i);
             // The axes run in opposite directions, x from 1 up to 3 and y from 2 down to 0, so
             // swapping them or applying one to both would show. Halfway the node is at 2 and 1.
             f->setScaleX(far ? 3 : 1);
             f->setScaleY(far ? 0 : 2);
             return static_cast<Frame*>(f);
         },
         [](Node* n, float p) {
             EXPECT_NEAR(n->getScaleX(), 1 + 2 * p, 1e-4f);
             EXPECT_NEAR(n->getScaleY(), 2 - 2 * p, 1e-4f);
         }},
        {"rotation skew",
         [](int i, bool far) {
             RotationSkewFrame* f = RotationSkewFrame::create();
             f->setFrameIndex(i);
             f->setSkewX(far ? 90 : 0);
             f->setSkewY(far ? -30 : 10);
             return static_cast<Frame*>(f);
         },
         [](Node* n, float p) {
             EXPECT_NEAR(n->getRotationSkewX(), 90 * p, 1e-3f);
             EXPECT_NEAR(n->getRotationSkewY(), 10 - 40 * p, 1e-3f);
         }},
        {"anchor point",
         [](int i, bool far) {
             AnchorPointFrame* f = AnchorPointFrame::create();
             f->setFrameIndex(i);
             f->setAnchorPoint(far ? Vec2(1, 0) : Vec2(0, 1));
             return static_cast<Frame*>(f);
         },
         [](Node* n, float p) {
             EXPECT_NEAR(n->getAnchorPoint().x, p, 1e-4f);
             EXPECT_NEAR(n->getAnchorPoint().y, 1 - p, 1e-4f);
         }},
        {"colour",
         [](int i, bool far) {
             ColorFrame* f = ColorFrame::create();
             f->setFrameIndex(i);
             // Red rises, green falls and blue is the same in both keys, so a mixed-up channel is
             // noticed and blue can be compared exactly.
             f->setColor(far ? Color3B(255, 0, 100) : Color3B(55, 200, 100));
             return static_cast<Frame*>(f);
         },
         [](Node* n, float p) {
             // Each expected channel value is a whole number at the progresses used, for example
             // 55 + 200 x 0.04 = 63, so a tolerance of 0.5 admits no neighbouring integer.
             EXPECT_NEAR(n->getColor().r, 55 + 200 * p, 0.5f);
             EXPECT_NEAR(n->getColor().g, 200 - 200 * p, 0.5f);
             EXPECT_EQ(n->getColor().b, 100);
         }},
        {"alpha",
         [](int i, bool far) {
             AlphaFrame* f = AlphaFrame::create();
             f->setFrameIndex(i);
             f->setAlpha(far ? 0 : 200);
             return static_cast<Frame*>(f);
         },
         [](Node* n, float p) { EXPECT_NEAR(n->getOpacity(), 200 - 200 * p, 0.5f); }},
        {"z order",
         [](int i, bool far) {
             ZOrderFrame* f = ZOrderFrame::create();
             f->setFrameIndex(i);
             f->setZOrder(far ? 40 : 0);
             return static_cast<Frame*>(f);
         },
         [](Node* n, float p) { EXPECT_NEAR(n->getLocalZOrder(), 40 * p, 0.5f); }},
    };
    // The two sample points follow from the keys at 10 and 20: frame 15 is halfway, frame 12 is
    // (12 - 10) / 10 = 0.2 of the way. Under quad in these become 0.25 and 0.04.
    struct Ease {
        tweenfunc::TweenType type;
        float atHalf, atFifth;  // eased progress halfway and a fifth of the way between the keys
    };
    const Ease eases[] = {{tweenfunc::Linear, 0.5f, 0.2f},
                          {static_cast<tweenfunc::TweenType>(4), 0.25f, 0.04f},   // quad in
                          {static_cast<tweenfunc::TweenType>(99), 0.5f, 0.2f}};  // unknown: linear
    for (const KindCase& c : cases) {
        for (const Ease& e : eases) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(static_cast<int>(e.type)));
            RefPtr<Node> node = makeNode();
            RefPtr<Timeline> timeline(Timeline::create());
            Frame* a = c.make(10, false);
            // Only the first key gets the type, because easing is taken from the key being left.
            // The second key keeps its default, which plays no part as no key follows it.
            a->setTweenType(e.type);
            timeline->addFrame(a);
            timeline->addFrame(c.make(20, true));
            timeline->setNode(node);
            timeline->gotoFrame(0);  // before the first key its value holds
            c.check(node, 0);
            // stepToFrame moves on from the frame shown last and enters the keys it crosses, here
            // the one at 10, while gotoFrame jumps straight to a frame.
            timeline->stepToFrame(15);
            c.check(node, e.atHalf);
            timeline->stepToFrame(20);
            c.check(node, 1);
            timeline->stepToFrame(35);  // after the last key too
            c.check(node, 1);
            // The timeline stood past its last key, so it has to find the pair of keys around
            // frame 12 afresh; continuing from the last pair would leave the end value in place.
            timeline->gotoFrame(12);  // a jump back
            c.check(node, e.atFifth);
        }
    }
}

TEST(TimelineFrames, WithoutTweenTheValueHoldsUntilTheNextKey) {
    RefPtr<Node> node = makeNode();
    RefPtr<Timeline> timeline(Timeline::create());
    // Tweening is off on the first key only. Were it on, frame 9 would show 10 + 40 x 0.9 = 46
    // instead of 10.
    timeline->addFrame(positionFrame(0, 10, false));
    timeline->addFrame(positionFrame(10, 50));
    timeline->setNode(node);
    timeline->stepToFrame(9);
    EXPECT_FLOAT_EQ(node->getPosition().x, 10);
    timeline->stepToFrame(10);
    EXPECT_FLOAT_EQ(node->getPosition().x, 50);
}

// The list holds x, y pairs for four control points, and only the y values count: the progress
// serves directly as the curve's parameter. With fewer than four points the easing falls back to
// linear rather than reading past the list.
TEST(TimelineFrames, CustomEasingFollowsTheBezierPointsAndShortListsAreLinear) {
    RefPtr<Node> node = makeNode();
    RefPtr<Timeline> timeline(Timeline::create());
    PositionFrame* first = positionFrame(0, 0, true, tweenfunc::CUSTOM_EASING);
    timeline->addFrame(first);
    timeline->addFrame(positionFrame(10, 100));
    timeline->setNode(node);
    struct Case {
        std::vector<float> points;
        float atHalf;
    };
    const Case cases[] = {
        // The cubic Bezier of the points' y values at the progress: 3 x 0.1 / 8 + 3 / 8 + 1 / 8.
        {{0, 0, 0.25f, 0.1f, 0.25f, 1, 1, 1}, 53.75f},
        {{}, 50.0f},
        {{0, 0, 0.25f, 0.1f}, 50.0f},
    };
    for (const Case& c : cases) {
        // Parameters may change while the frame is already in a timeline. The gotoFrame after it
        // aims at frame 5 each time, so a jump to the frame already shown must still recompute and
        // apply the value.
        first->setEasingParams(c.points);
        timeline->gotoFrame(5);
        EXPECT_NEAR(node->getPosition().x, c.atHalf, 1e-3f) << c.points.size() << " values";
    }
}

TEST(TimelineFrames, ColourAndAlphaStayInRangeWhenTheEasingOvershoots) {
    RefPtr<Node> node = makeNode();
    RefPtr<Timeline> timeline(Timeline::create());
    AlphaFrame* a = AlphaFrame::create();
    a->setAlpha(100);
    // Halfway the curve gives 1.087697, so the alpha would be 100 + 155 x 1.0877, about 268.6. It
    // has to be clamped before it is stored: wrapped into a byte, 268 would come out as 12, almost
    // transparent.
    a->setTweenType(static_cast<tweenfunc::TweenType>(26));  // back out overshoots by 9 %
    AlphaFrame* b = AlphaFrame::create();
    b->setFrameIndex(10);
    b->setAlpha(255);
    timeline->addFrame(a);
    timeline->addFrame(b);
    timeline->setNode(node);
    timeline->gotoFrame(5);
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST(TimelineFrames, VisibilityAndTextureTakeEffectOnEnter) {
    RefPtr<Node> node = makeNode();
    std::vector<std::string> textures;
    // The function is static, shared by all texture frames, and captures locals of this test by
    // reference. It therefore has to be reset before the test ends, or a later texture frame would
    // call into a dead stack frame.
    TextureFrame::setApplyFunc([&](Node* n, const std::string& name) {
        EXPECT_EQ(n, node.get());
        textures.push_back(name);
    });
    RefPtr<Timeline> visibility(Timeline::create());
    RefPtr<Timeline> texture(Timeline::create());
    for (int i = 0; i < 3; ++i) {
        VisibleFrame* v = VisibleFrame::create();
        v->setFrameIndex(i * 10);
        // The keys at 0, 10 and 20 alternate hidden, shown, hidden, so each key entered flips the
        // state.
        v->setVisible(i % 2 == 1);
        visibility->addFrame(v);
        TextureFrame* t = TextureFrame::create();
        t->setFrameIndex(i * 10);
        t->setTextureName("image" + std::to_string(i) + ".png");
        texture->addFrame(t);
    }
    visibility->setNode(node);
    texture->setNode(node);
    visibility->gotoFrame(0);
    texture->gotoFrame(0);
    EXPECT_FALSE(node->isVisible());
    // Frame 15 is no key, yet the key at 10 is crossed on the way and takes effect. Each texture
    // key is reported once on entry, which gives exactly three names by frame 25.
    visibility->stepToFrame(15);
    texture->stepToFrame(15);
    EXPECT_TRUE(node->isVisible());
    visibility->stepToFrame(25);
    texture->stepToFrame(25);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(textures, (std::vector<std::string>{"image0.png", "image1.png", "image2.png"}));
    TextureFrame::setApplyFunc(nullptr);
    texture->gotoFrame(0);  // no function: nothing happens
    EXPECT_EQ(textures.size(), 3u);
}

TEST(TimelineFrames, UnboundFramesLeaveNodesAlone) {
    RefPtr<Node> node = makeNode();
    node->setPosition(Vec2(7, 7));
    RefPtr<Timeline> timeline(Timeline::create());
    timeline->addFrame(positionFrame(0, 0));
    timeline->addFrame(positionFrame(10, 100));
    timeline->setNode(node);
    // Unbinding has to reach the frames too. If one still held the node, frame 5 would move it to
    // x 50.
    timeline->setNode(nullptr);
    timeline->gotoFrame(5);
    EXPECT_FLOAT_EQ(node->getPosition().x, 7);
}

TEST(Timeline, KeepsFramesOrderedAndRemovesThem) {
    RefPtr<Timeline> timeline(Timeline::create());
    // Held by the test because removeFrame gives up the timeline's reference, and the frame is
    // looked at again afterwards.
    RefPtr<Frame> late(positionFrame(30, 3));
    timeline->addFrame(late);
    timeline->addFrame(positionFrame(10, 1));
    timeline->addFrame(positionFrame(20, 2));
    timeline->addFrame(positionFrame(10, 4));  // equal index: after the earlier one
    std::vector<float> xs;
    for (Frame* f : timeline->getFrames()) xs.push_back(static_cast<PositionFrame*>(f)->getX());
    EXPECT_EQ(xs, (std::vector<float>{1, 4, 2, 3}));
    EXPECT_EQ(late->getTimeline(), timeline.get());
    timeline->removeFrame(late);
    EXPECT_EQ(timeline->getFrames().size(), 3u);
    EXPECT_EQ(late->getTimeline(), nullptr);
    RefPtr<Frame> kept(timeline->getFrames().front());
    timeline = nullptr;  // a frame that outlives its timeline forgets it
    // Dropping the RefPtr is not enough: create() left a reference in the autorelease pool, so
    // only clearing the pool destroys the timeline. Its destructor must then null the back pointer
    // in the frames, which do not own their timeline.
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(kept->getTimeline(), nullptr);
}

// --- the timeline action

TEST(ActionTimeline, PlaysToItsEndAndStopsThereWithoutLoop) {
    RefPtr<Node> node = makeNode(1);
    RefPtr<ActionTimeline> action = makeAction();
    // Binds the tracks to the node by tag. It comes before gotoFrameAndPlay, which applies the
    // start frame at once and would otherwise have no node to move.
    action->startWithTarget(node);
    action->gotoFrameAndPlay(0, false);
    EXPECT_TRUE(action->isPlaying());
    stepFrames(action, 30);
    EXPECT_EQ(action->getCurrentFrame(), 30);
    EXPECT_NEAR(node->getPosition().x, 30, 1e-3f);
    stepFrames(action, 29);
    EXPECT_EQ(action->getCurrentFrame(), 59);
    EXPECT_FALSE(action->isEndReached());
    // From 59 this would reach 69. Without loop the surplus is dropped, the end frame is applied,
    // and playing stops.
    action->step(10 * kFrame);  // past the end
    EXPECT_EQ(action->getCurrentFrame(), 60);
    EXPECT_NEAR(node->getPosition().x, 60, 1e-3f);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_TRUE(action->isEndReached());
    EXPECT_FLOAT_EQ(action->getCurrentTime(), 1.0f);
    EXPECT_FALSE(action->isDone());  // the runtime's timeline stays on its runner
    action->step(kFrame);
    EXPECT_EQ(action->getCurrentFrame(), 60);
}

// Both ends of the range are shown for a full interval, so a pass over 0 to 60 takes 61 frames,
// not 60. Wrapping subtracts 61: from frame 59, three frames on is 62, which becomes frame 1.
TEST(ActionTimeline, LoopsAcrossTheBoundaryKeepingTheRemainder) {
    RefPtr<Node> node = makeNode(1);
    RefPtr<ActionTimeline> action = makeAction();
    action->startWithTarget(node);
    action->gotoFrameAndPlay(0, true);
    stepFrames(action, 60);
    EXPECT_EQ(action->getCurrentFrame(), 60);  // the end frame is shown for one frame
    action->step(kFrame);
    EXPECT_EQ(action->getCurrentFrame(), 0);
    EXPECT_NEAR(node->getPosition().x, 0, 1e-3f);
    EXPECT_TRUE(action->isPlaying());
    stepFrames(action, 59);
    action->step(3 * kFrame);  // frame 59 plus 3: the end frame, the start frame, then frame 1
    EXPECT_EQ(action->getCurrentFrame(), 1);
    EXPECT_NEAR(node->getPosition().x, 1, 1e-3f);
    // That is 60000 frames, over 980 passes in a single step. Only the range is checked, as the
    // exact landing frame depends on float rounding.
    action->step(1000.0f);  // a huge delta lands somewhere inside the range
    EXPECT_GE(action->getCurrentFrame(), 0);
    EXPECT_LE(action->getCurrentFrame(), 60);
    EXPECT_TRUE(action->isPlaying());
    EXPECT_FALSE(action->isEndReached());
}

TEST(ActionTimeline, PlaysASubRangeAtItsTimeSpeed) {
    RefPtr<Node> node = makeNode(1);
    RefPtr<ActionTimeline> action = makeAction();
    action->addAnimationInfo(AnimationInfo("part", 10, 20));
    action->setTimeSpeed(2.0f);
    action->startWithTarget(node);
    // Looks the range up by name and shows its first frame immediately, so x is 10 before any
    // step. At speed 2 each step covers two frames, and five of them reach frame 20.
    action->play("part", true);
    EXPECT_EQ(action->getStartFrame(), 10);
    EXPECT_EQ(action->getEndFrame(), 20);
    EXPECT_NEAR(node->getPosition().x, 10, 1e-3f);
    stepFrames(action, 5);
    EXPECT_EQ(action->getCurrentFrame(), 20);
    action->step(kFrame);  // 2 frames on: past 20, back to 10 with one frame left over
    EXPECT_EQ(action->getCurrentFrame(), 11);

    // In floats a hundred steps at speed 0.53 add up to a hair under 53 frames; still frame 53.
    action->setTimeSpeed(0.53f);
    action->gotoFrameAndPlay(0, false);
    stepFrames(action, 100);
    // The conversion from time to a frame number needs a small allowance before it cuts the
    // fraction; plain truncation would give 52.
    EXPECT_EQ(action->getCurrentFrame(), 53);
}

TEST(ActionTimeline, ClampsRangesAndIgnoresUnknownAnimations) {
    RefPtr<ActionTimeline> action = makeAction();
    // Both ends are clamped to 0 and the duration. An end before the start, as in the next call,
    // is raised to the start, leaving a range of one frame.
    action->gotoFrameAndPlay(-5, 500, false);
    EXPECT_EQ(action->getStartFrame(), 0);
    EXPECT_EQ(action->getEndFrame(), 60);
    action->gotoFrameAndPlay(40, 20, true);
    EXPECT_EQ(action->getStartFrame(), 40);
    EXPECT_EQ(action->getEndFrame(), 40);
    stepFrames(action, 3);  // a one-frame loop stays on its frame
    EXPECT_EQ(action->getCurrentFrame(), 40);
    action->gotoFrameAndPause(5);
    // An unknown name must change nothing, so the action stays paused on frame 5 instead of
    // starting some default range.
    action->play("missing", false);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(action->getCurrentFrame(), 5);
}

TEST(ActionTimeline, PauseFreezesAndResumeGoesOn) {
    RefPtr<Node> node = makeNode(1);
    RefPtr<ActionTimeline> action = makeAction();
    action->startWithTarget(node);
    action->gotoFrameAndPause(12);
    EXPECT_NEAR(node->getPosition().x, 12, 1e-3f);
    stepFrames(action, 10);
    EXPECT_EQ(action->getCurrentFrame(), 12);
    // Time spent paused is not saved up: the ten steps above are lost and playing goes on from
    // frame 12, reaching 15 after three more.
    action->resume();
    stepFrames(action, 3);
    EXPECT_EQ(action->getCurrentFrame(), 15);
    action->pause();
    action->step(kFrame);
    EXPECT_EQ(action->getCurrentFrame(), 15);
}

TEST(ActionTimeline, FrameEventsFireOncePerPass) {
    std::vector<std::string> events;
    RefPtr<ActionTimeline> action = makeAction(&events);
    action->gotoFrameAndPlay(0, true);
    EXPECT_EQ(events, (std::vector<std::string>{"start"}));
    // The jump to frame 0 has already fired "start" and shown the first frame, so three passes of
    // 61 frames need 182 more steps. One further step would wrap and fire "start" a fourth time.
    stepFrames(action, 61 * 3 - 1);  // three whole passes
    EXPECT_EQ(events, (std::vector<std::string>{"start", "mid", "start", "mid", "start", "mid"}));

    // Steps of two frames skip frame 31 but still pass it.
    events.clear();
    action->gotoFrameAndPlay(0, true);
    // The first pass lands on even frames and crosses 31 between 30 and 32. From 60 the wrap goes
    // to frame 1, passing over 0, so "start" must fire although its frame is never landed on. The
    // second pass hits 31 exactly, and step 61, at 122 frames, lands on frame 0 and fires the
    // third "start".
    for (int i = 0; i < 61; ++i) action->step(2 * kFrame);  // two passes
    EXPECT_EQ(events, (std::vector<std::string>{"start", "mid", "start", "mid", "start"}));

    // Without loop the end holds and nothing fires again.
    events.clear();
    action->gotoFrameAndPlay(0, false);
    stepFrames(action, 200);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "mid"}));

    // An event outside the playing range, or met by a jump into its span, does not fire.
    events.clear();
    action->gotoFrameAndPlay(0, 30, true);
    // The range 0 to 30 takes 31 frames a pass, so 62 steps wrap twice and, with the initial jump,
    // give three "start" events. The jumps to 40 and 32 that follow lie after the key at 31 and
    // add nothing.
    stepFrames(action, 62);
    action->gotoFrameAndPause(40);
    action->gotoFrameAndPlay(32, false);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "start", "start"}));
}

TEST(ActionTimeline, EventsSharingAFrameAllFire) {
    RefPtr<ActionTimeline> action(ActionTimeline::create());
    action->setDuration(20);
    Timeline* marks = Timeline::create();
    // The track has no action tag and the action no target: events fire without a node. Frames of
    // equal index keep the order they were added in, so "a" comes before "b".
    marks->addFrame(eventFrame(10, "a"));
    marks->addFrame(eventFrame(10, "b"));
    action->addTimeline(marks);
    std::vector<std::string> events;
    action->setFrameEventCallFunc([&](Frame* f) { events.push_back(static_cast<EventFrame*>(f)->getEvent()); });
    action->gotoFrameAndPause(10);  // by a jump
    action->gotoFrameAndPlay(0, false);
    stepFrames(action, 12);  // and by passing
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST(ActionTimeline, AHugeDeltaFiresEachEventAtMostTwice) {
    std::vector<std::string> events;
    RefPtr<ActionTimeline> action = makeAction(&events);
    action->gotoFrameAndPlay(0, true);
    events.clear();
    // 6000 frames are about 98 passes, which are not replayed one by one. The pass in progress is
    // finished, firing "mid", and the one it lands in is played from its start, firing "start"; it
    // ends near frame 22, short of the second "mid".
    action->step(100.0f);
    EXPECT_LE(std::count(events.begin(), events.end(), "mid"), 2);
    EXPECT_LE(std::count(events.begin(), events.end(), "start"), 1);
    EXPECT_GE(events.size(), 2u);
}

TEST(ActionTimeline, ACallbackMayStopAndReleaseTheTimeline) {
    RefPtr<Node> node = makeNode(1);
    ActionTimeline* action = ActionTimeline::create();
    action->retain();  // the callback gives up the last reference
    action->setDuration(60);
    Timeline* marks = Timeline::create();
    marks->setActionTag(1);
    marks->addFrame(eventFrame(5, "a"));
    // A second event on the same frame, which must stay silent once the first one's callback has
    // cleared the function and jumped away.
    marks->addFrame(eventFrame(5, "b"));
    action->addTimeline(marks);
    int fired = 0;
    // All three calls pull something from under the running step: the function being executed, the
    // current frame and the last reference. The action has to keep itself and the function alive
    // until step returns.
    action->setFrameEventCallFunc([&](Frame*) {
        ++fired;
        action->clearFrameEventCallFunc();
        action->gotoFrameAndPause(0);
        action->release();
    });
    action->startWithTarget(node);
    action->gotoFrameAndPlay(0, false);
    // Removes the pool's reference, so that the explicit retain is the only one left and the
    // release in the callback is truly the last.
    AutoreleasePool::getInstance()->clear();
    // The loop ends as soon as the callback has fired, since the action is destroyed by then and
    // another step would touch freed memory.
    for (int i = 0; i < 10 && fired == 0; ++i) action->step(kFrame);
    EXPECT_EQ(fired, 1);
    // The count covers all actions in the process, so an action left over from another test would
    // also make this fail.
    EXPECT_EQ(Action::aliveCount(), 0);  // gone once the step returned
}

// --- the last-frame callback

// Steps one frame at a time and returns the step numbers (from 1) at which the last-frame
// callback ran, with the x the node showed then.
std::vector<std::pair<int, float>> lastFrameCalls(ActionTimeline* action, Node* node, int frames, float dt = kFrame) {
    std::vector<std::pair<int, float>> calls;
    int at = 0;
    // Captures at by reference, so each call records the step in progress. The loop below must
    // assign this same variable; declaring a new one there would leave every record at 0.
    action->setLastFrameCallFunc([&] { calls.emplace_back(at, node->getPosition().x); });
    for (at = 1; at <= frames; ++at) action->step(dt);
    // The stored function refers to locals of this helper and must be removed before they go out
    // of scope.
    action->clearLastFrameCallFunc();
    return calls;
}

TEST(ActionTimeline, LastFrameCallbackRunsOncePerReachOfTheEndFrame) {
    using Calls = std::vector<std::pair<int, float>>;
    RefPtr<Node> node = makeNode(1);
    RefPtr<ActionTimeline> action = makeAction();
    action->startWithTarget(node);

    action->gotoFrameAndPlay(0, false);
    EXPECT_EQ(lastFrameCalls(action, node, 80), (Calls{{60, 60.0f}})) << "once, with the end frame shown";
    action->gotoFrameAndPlay(50, false);
    EXPECT_EQ(lastFrameCalls(action, node, 20), (Calls{{10, 60.0f}})) << "a replay reaches the end again";

    // A pass shows frames 0..60 for one interval each, so the end comes every 61 steps.
    action->gotoFrameAndPlay(0, true);
    EXPECT_EQ(lastFrameCalls(action, node, 200), (Calls{{60, 60.0f}, {121, 60.0f}, {182, 60.0f}}));
    // A step that jumps over the end frame still ends its pass with it.
    action->gotoFrameAndPlay(0, true);
    // The steps reach 25, 50 and 75, so the third passes 60 and wraps to 14. The callback still
    // sees x 60, because the end frame is applied before the wrap.
    EXPECT_EQ(lastFrameCalls(action, node, 3, 25 * kFrame), (Calls{{3, 60.0f}}));
    // A one-frame loop: a pass a step.
    action->gotoFrameAndPlay(20, 20, true);
    EXPECT_EQ(lastFrameCalls(action, node, 3), (Calls{{1, 20.0f}, {2, 20.0f}, {3, 20.0f}}));
    // A huge delta ends at most the pass in progress and the one it lands in.
    action->gotoFrameAndPlay(0, true);
    EXPECT_LE(lastFrameCalls(action, node, 1, 1000.0f).size(), 2u);

    // Jumps onto the end frame are no play reaching it.
    int jumps = 0;
    action->setLastFrameCallFunc([&] { ++jumps; });
    action->gotoFrameAndPause(60);
    // Starting a play on a range applies only its first frame; nothing has been stepped yet, so
    // the end is not reached.
    action->gotoFrameAndPlay(0, 60, false);
    action->setCurrentFrame(60);
    EXPECT_EQ(jumps, 0);
    // The callback travels with a clone; cleared, it is gone.
    RefPtr<ActionTimeline> copy(action->clone());
    // Unlike the frame event callback, which a clone does not receive, this one is copied. Both
    // copies raise the same counter: from 58 the clone reaches 60 on the second step, calls once
    // and holds there.
    copy->gotoFrameAndPlay(58, false);
    stepFrames(copy, 5);
    EXPECT_EQ(jumps, 1);
    copy->clearLastFrameCallFunc();
    copy->gotoFrameAndPlay(58, false);
    stepFrames(copy, 5);
    EXPECT_EQ(jumps, 1);
}

TEST(ActionTimeline, LastFrameCallbackNeverRunsAfterAStopOrAPause) {
    Director* director = Director::getInstance();
    RefPtr<Node> node = runningNode();
    int calls = 0;
    // Each case gives the calls expected in total. In the last, step 60 ends the first pass and
    // steps 61 to 70 belong to the second, so stopping there leaves one call.
    struct Case {
        const char* name;
        bool loop;
        int framesBefore;  // frames played before the play is stopped or paused
        bool pause;
        int expected;
    } cases[] = {
        {"stopped before the end", false, 30, false, 0},
        {"paused on the frame before the end", false, 59, true, 0},
        {"looping, stopped after one pass", true, 70, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls = 0;
        RefPtr<ActionTimeline> action = makeAction();
        action->setLastFrameCallFunc([&] { ++calls; });
        // Running the action on the node binds its tracks, so it comes before gotoFrameAndPlay.
        // From here on the Director does the stepping.
        node->runAction(action);
        action->gotoFrameAndPlay(0, c.loop);
        for (int i = 0; i < c.framesBefore; ++i) director->step(kFrame);
        if (c.pause) action->pause();
        else node->stopAction(action);
        // Enough steps for more than three passes, so a play that went on in spite of the stop or
        // pause would surely call back again.
        for (int i = 0; i < 200; ++i) director->step(kFrame);
        EXPECT_EQ(calls, c.expected);
        // A paused action is still on its runner; it is taken off here so that it does not carry
        // over into the next case.
        node->stopAllActions();
    }
}

TEST(ActionTimeline, LastFrameCallbackMayReplayStopOrReleaseTheTimeline) {
    Director* director = Director::getInstance();
    RefPtr<Node> node = runningNode();

    // Replaying a range: the wrap of the pass is given up, the new play goes on and ends once.
    RefPtr<ActionTimeline> action = makeAction();
    int calls = 0;
    action->setLastFrameCallFunc([&] {
        // Replays on the first call only. The second call, at the end of the range 5 to 10, just
        // counts, otherwise the play would restart for ever.
        if (++calls == 1) action->gotoFrameAndPlay(5, 10, false);
    });
    node->runAction(action);
    action->gotoFrameAndPlay(0, true);
    for (int i = 0; i < 59; ++i) director->step(kFrame);
    // From 59 this is 62, past the end by two. After the callback starts the new range, the
    // leftover time must be discarded: the action stands on 5, neither on frame 1 of the old loop
    // nor further into the new range.
    director->step(3 * kFrame);  // the end frame, then the wrap the callback cancels
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(action->getCurrentFrame(), 5);
    EXPECT_NEAR(node->getPosition().x, 5, 1e-3f);
    for (int i = 0; i < 20; ++i) director->step(kFrame);
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(node->getPosition().x, 10, 1e-3f);
    node->stopAllActions();

    // Removed from its runner in the step that ends a pass: the node is left on the end frame.
    action = makeAction();
    // The stop removes the runner's reference during its own step; the local RefPtr, captured by
    // reference, keeps the action alive. The rest of the step must not wrap, or the node would end
    // up near the start.
    action->setLastFrameCallFunc([&] { node->stopAction(action); });
    node->runAction(action);
    action->gotoFrameAndPlay(0, true);
    for (int i = 0; i < 59; ++i) director->step(kFrame);
    director->step(3 * kFrame);
    EXPECT_NEAR(node->getPosition().x, 60, 1e-3f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // Gives up the reference to the stopped action, which would otherwise be counted by the check
    // for zero live actions at the end.
    action = nullptr;

    // Releasing the last reference from the callback.
    ActionTimeline* owned = makeAction().get();
    owned->retain();
    // The pointer is captured by value. Clearing the callback drops the stored function while it
    // runs, so the step needs its own hold on it for the release that follows.
    owned->setLastFrameCallFunc([owned] {
        owned->clearLastFrameCallFunc();
        owned->release();
    });
    owned->startWithTarget(node);
    owned->gotoFrameAndPlay(0, true);
    AutoreleasePool::getInstance()->clear();
    owned->step(61 * kFrame);
    EXPECT_EQ(Action::aliveCount(), 0);
}

TEST(ActionTimeline, StartBindsTimelinesToTaggedNodesBelowTheTarget) {
    RefPtr<Node> root = makeNode(0);
    RefPtr<Node> child = makeNode(7);
    RefPtr<Node> grandchild = makeNode(8);
    RefPtr<Node> untagged = makeNode(0);
    root->addChild(child);
    child->addChild(grandchild);
    root->addChild(untagged);
    RefPtr<ActionTimeline> action(ActionTimeline::create());
    action->setDuration(10);
    // The tags are added out of order to show that tracks are kept sorted by tag. Each track's
    // only key sets x to its own tag, so a node's position tells which track moved it.
    for (int tag : {8, 7, 0, 9}) {
        Timeline* t = Timeline::create();
        t->setActionTag(tag);
        t->addFrame(positionFrame(0, static_cast<float>(tag)));
        action->addTimeline(t);
    }
    std::vector<int> order;
    for (Timeline* t : action->getTimelines()) order.push_back(t->getActionTag());
    EXPECT_EQ(order, (std::vector<int>{0, 7, 8, 9}));
    action->startWithTarget(root);
    // Binding searches the whole tree, not just direct children. getTimelinesForTag returns null
    // for a tag without tracks, so its result may be dereferenced only for tags known to exist.
    EXPECT_EQ(action->getTimelinesForTag(7)->front()->getNode(), child.get());
    EXPECT_EQ(action->getTimelinesForTag(8)->front()->getNode(), grandchild.get());
    EXPECT_EQ(action->getTimelinesForTag(0)->front()->getNode(), nullptr);  // tag 0 is never bound
    EXPECT_EQ(action->getTimelinesForTag(9)->front()->getNode(), nullptr);
    EXPECT_EQ(action->getTimelinesForTag(5), nullptr);
    action->gotoFrameAndPause(0);
    EXPECT_FLOAT_EQ(child->getPosition().x, 7);
    EXPECT_FLOAT_EQ(grandchild->getPosition().x, 8);
    EXPECT_FLOAT_EQ(untagged->getPosition().x, 0);

    Timeline* seven = action->getTimelinesForTag(7)->front();
    // Removing the last track of a tag removes the tag's entry as well, so a later lookup gives
    // null and not an empty list.
    action->removeTimeline(seven);
    EXPECT_EQ(action->getTimelinesForTag(7), nullptr);
    EXPECT_EQ(action->getTimelines().size(), 3u);
}

TEST(ActionTimeline, AnimationInfosKeepTheFirstOfAName) {
    RefPtr<ActionTimeline> action(ActionTimeline::create());
    action->addAnimationInfo(AnimationInfo("walk", 0, 30));
    // A second entry under a used name is ignored, not merged or overwritten: the end index stays
    // 30, and one entry is left after "jump" is removed.
    action->addAnimationInfo(AnimationInfo("walk", 5, 9));
    action->addAnimationInfo(AnimationInfo("jump", 31, 60));
    ASSERT_NE(action->getAnimationInfo("walk"), nullptr);
    EXPECT_EQ(action->getAnimationInfo("walk")->endIndex, 30);
    EXPECT_TRUE(action->isAnimationInfoExists("jump"));
    EXPECT_EQ(action->getAnimationInfo("run"), nullptr);
    action->removeAnimationInfo("jump");
    EXPECT_FALSE(action->isAnimationInfoExists("jump"));
    EXPECT_EQ(action->getAnimationInfos().size(), 1u);
}

TEST(ActionTimeline, ACloneIsIndependentOfItsMaster) {
    std::vector<std::string> events;
    RefPtr<ActionTimeline> master = makeAction(&events);
    master->setTimeSpeed(1.5f);
    master->addAnimationInfo(AnimationInfo("walk", 0, 30));
    RefPtr<Node> node = makeNode(1);
    master->startWithTarget(node);
    // Puts the master in the middle of its range, so that the checks can tell copied settings,
    // such as duration, speed and animations, from play state, which the clone starts without.
    master->gotoFrameAndPause(20);

    RefPtr<ActionTimeline> clone(master->clone());
    EXPECT_EQ(clone->getDuration(), 60);
    EXPECT_FLOAT_EQ(clone->getTimeSpeed(), 1.5f);
    EXPECT_EQ(clone->getCurrentFrame(), 0);
    ASSERT_NE(clone->getAnimationInfo("walk"), nullptr);
    // Stops the test on a wrong count, because the loop below indexes both lists up to 2.
    ASSERT_EQ(clone->getTimelines().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        Timeline* a = master->getTimelines().at(i);
        Timeline* b = clone->getTimelines().at(i);
        EXPECT_NE(a, b);
        EXPECT_EQ(b->getActionTag(), a->getActionTag());
        EXPECT_EQ(b->getActionTimeline(), clone.get());
        EXPECT_EQ(b->getNode(), nullptr);
        ASSERT_EQ(b->getFrames().size(), a->getFrames().size());
        EXPECT_NE(b->getFrames().front(), a->getFrames().front());
    }

    // Editing and playing the clone leaves the master as it was, and the clone has no callback.
    static_cast<PositionFrame*>(clone->getTimelines().at(0)->getFrames().back())->setX(600);
    clone->addAnimationInfo(AnimationInfo("extra", 1, 2));
    // Carries the same tag as the master's node, so the clone's tracks bind to it while the master
    // keeps its own node.
    RefPtr<Node> other = makeNode(1);
    clone->startWithTarget(other);
    events.clear();
    clone->gotoFrameAndPlay(0, false);
    stepFrames(clone, 60);
    EXPECT_NEAR(other->getPosition().x, 600, 1e-3f);
    EXPECT_TRUE(events.empty());
    clone->removeTimeline(clone->getTimelines().at(1));
    EXPECT_EQ(master->getCurrentFrame(), 20);
    EXPECT_NEAR(node->getPosition().x, 20, 1e-3f);
    EXPECT_EQ(master->getTimelines().size(), 2u);
    EXPECT_FALSE(master->isAnimationInfoExists("extra"));
    EXPECT_FLOAT_EQ(static_cast<PositionFrame*>(master->getTimelines().at(0)->getFrames().back())->getX(), 60);
    master->gotoFrameAndPlay(0, false);
    EXPECT_EQ(events, (std::vector<std::string>{"start"}));
}

TEST(ActionTimeline, RunsOnANodeThroughTheActionManager) {
    Director* director = Director::getInstance();
    RefPtr<Node> node = runningNode();
    RefPtr<ActionTimeline> action = makeAction();
    node->runAction(action);
    action->gotoFrameAndPlay(0, false);
    for (int i = 0; i < 30; ++i) director->step(kFrame);
    // The tolerance of just over one frame leaves open whether the first Director step already
    // counts towards the action. Exactness is checked later, once the end frame holds the
    // position.
    EXPECT_NEAR(node->getPosition().x, 30, 1.001f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    for (int i = 0; i < 60; ++i) director->step(kFrame);
    EXPECT_NEAR(node->getPosition().x, 60, 1e-3f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);  // never done: it stays until stopped
    node->stopAction(action);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// --- inner actions

struct InnerSetup {
    RefPtr<Node> nested = makeNode(3);
    RefPtr<ActionTimeline> inner{ActionTimeline::create()};
    RefPtr<ActionTimeline> outer{ActionTimeline::create()};
    // A borrowed pointer: once added, the frame is owned by its track and through that by outer,
    // so it is valid as long as outer keeps the track.
    InnerActionFrame* frame = InnerActionFrame::create();

    InnerSetup() {
        nested->setTag(42);
        inner->setDuration(90);
        inner->addAnimationInfo(AnimationInfo("wave", 0, 30));
        inner->addAnimationInfo(AnimationInfo("late", 40, 80));
        inner->setTag(42);  // the inner timeline runs under the nested node's tag
        nested->runAction(inner);
        outer->setDuration(60);
        Timeline* t = Timeline::create();
        t->setActionTag(3);
        // Leaves ten frames up to the outer end at 60, which is the most an inner play started
        // here may cover.
        frame->setFrameIndex(50);
        t->addFrame(frame);
        outer->addTimeline(t);
        // The target itself carries tag 3, and binding includes the target as well as the nodes
        // below it.
        outer->startWithTarget(nested);
    }
    // Takes inner off the node's runner, which would otherwise still hold it after the RefPtr
    // members are gone.
    ~InnerSetup() { nested->stopAllActions(); }
};

TEST(InnerActionFrame, PlaysTheNestedTimelineCutToTheOuterEnd) {
    struct Case {
        InnerActionType type;
        bool withName;
        const char* name;
        int start, end;  // the frame's own indexes
        // The wanted end is the smaller of the inner end and start + 10. For "late" that is 40 +
        // 10 = 50 instead of 80, while 4 to 8 already fits and stays as it is.
        int wantStart, wantEnd;
        bool wantLoop, wantPlaying;
    };
    const Case cases[] = {
        {InnerActionType::NoLoopAction, true, "wave", 0, 0, 0, 10, false, true},       // 30 frames cut to 10
        {InnerActionType::LoopAction, true, "-- ALL --", 0, 0, 0, 10, true, true},     // 0-90 cut to 0-10
        {InnerActionType::LoopAction, true, "unknown", 4, 8, 4, 8, true, true},        // keeps its own indexes
        {InnerActionType::NoLoopAction, false, "wave", 40, 45, 40, 45, false, true},   // indexes, name unused
        {InnerActionType::LoopAction, true, "late", 0, 0, 40, 50, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerSetup s;
        s.frame->setInnerActionType(c.type);
        s.frame->setEnterWithName(c.withName);
        s.frame->setAnimationName(c.name);
        s.frame->setStartFrameIndex(c.start);
        s.frame->setEndFrameIndex(c.end);
        // Starts five frames before the key, so inner must still be idle; the steps that follow
        // then land exactly on 50.
        s.outer->gotoFrameAndPlay(45, false);
        EXPECT_FALSE(s.inner->isPlaying());  // not reached yet
        stepFrames(s.outer, 5);
        EXPECT_EQ(s.inner->getStartFrame(), c.wantStart);
        EXPECT_EQ(s.inner->getEndFrame(), c.wantEnd);
        EXPECT_EQ(s.inner->isLoop(), c.wantLoop);
        EXPECT_EQ(s.inner->isPlaying(), c.wantPlaying);
    }
}

TEST(InnerActionFrame, SingleFramePausesAndAJumpIntoTheSpanDoesNothing) {
    InnerSetup s;
    s.frame->setInnerActionType(InnerActionType::SingleFrame);
    s.frame->setSingleFrameIndex(17);
    // Jumping to 55 makes the frame the current one without reaching its index. It must not act
    // then, so inner stays on frame 0.
    s.outer->gotoFrameAndPause(55);  // inside the span, not on the frame
    EXPECT_EQ(s.inner->getCurrentFrame(), 0);
    s.outer->gotoFrameAndPlay(49, false);
    s.outer->step(kFrame);
    EXPECT_EQ(s.inner->getCurrentFrame(), 17);
    EXPECT_FALSE(s.inner->isPlaying());

    // The copy takes over the settings and the index but belongs to no timeline until it is added
    // to one.
    RefPtr<InnerActionFrame> copy(s.frame->clone());
    EXPECT_EQ(copy->getInnerActionType(), InnerActionType::SingleFrame);
    EXPECT_EQ(copy->getSingleFrameIndex(), 17);
    EXPECT_EQ(copy->getFrameIndex(), 50);
    EXPECT_EQ(copy->getTimeline(), nullptr);
}
