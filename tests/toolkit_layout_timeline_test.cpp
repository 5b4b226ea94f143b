// The layout timeline: reading the 2.x animation data, durations, stripping to one animation,
// binding by action tag, nested layouts' inner actions, and the layout's play forms.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/action/action_interval.h"
#include "engine/base/ref.h"
#include "engine/io/file_utils.h"
#include "engine/io/json.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/timeline/property_frames.h"
#include "support/test_support.h"
#include "toolkit/layout/kq_action_timeline.h"
#include "toolkit/layout/kq_inner_action_frame.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/layout/kq_layer_json_2x.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;
namespace tl = engine::timeline;

namespace {

// One step of this length advances a timeline of speed 1 by one frame index, which is why the play
// tests can count steps as frames: 15 steps from frame 0 reach frame 15.
constexpr float kFrame = 1.0f / 60.0f;
// The tolerance absorbs float error summed over many steps, yet it is far smaller than 0.01, so a
// decimal rounded where it should be cut still fails.
constexpr float kEps = 1e-3f;
// Running clones carry this tag, so getActionByTag(kTag) answers whether a node is playing a
// layout animation: null means none is left.
constexpr int kTag = KQLayerJson2x::kTimelineTag;

// The caller owns the returned tree and has to free it with cJSON_Delete.
cJSON* parse(const std::string& text) { return jsonParse(text.data(), text.size()); }

// The tree is freed before the return, so the tests see only what the timeline keeps for itself.
// The result is null when the data is refused, and callers check for that where it matters.
RefPtr<KQActionTimeline> fromContent(const std::string& content) {
    cJSON* tree = parse(content);
    RefPtr<KQActionTimeline> timeline = KQActionTimeline::createActionTimeline(tree);
    cJSON_Delete(tree);
    return timeline;
}

// One timeline of property with one frame given by the frame's JSON members.
RefPtr<tl::Timeline> oneFrameTimeline(const std::string& property, const std::string& frameMembers) {
    // The members are spliced in after a leading comma, which is left out when there are none,
    // because a trailing comma would break the JSON. For example, "Value": 40 gives a frame object
    // of {"FrameIndex": 4, "Value": 40}. Tag 9 and index 4 are fixed, and the reading test checks
    // for them.
    std::string text = R"({"ActionTag": 9, "Property": ")" + property + R"(", "Frames": [{"FrameIndex": 4)" +
                       (frameMembers.empty() ? "" : ", " + frameMembers) + "}]}";
    cJSON* item = parse(text);
    RefPtr<tl::Timeline> timeline = KQActionTimeline::readTimeline(item);
    cJSON_Delete(item);
    return timeline;
}

// The indexes come out in list order, so comparing the result checks the order of the frames as
// well as which ones exist.
std::vector<int> frameIndexes(const tl::Timeline* timeline) {
    std::vector<int> indexes;
    for (tl::Frame* frame : timeline->getFrames()) indexes.push_back(frame->getFrameIndex());
    return indexes;
}

// Gives the first timeline of the tag, or null both for an unknown tag and for an empty list. Most
// callers use the result at once, so they must ask for a tag that is present. The pointer is
// borrowed from the action.
const tl::Timeline* timelineOfTag(const KQActionTimeline* action, int tag) {
    const Vector<tl::Timeline>* list = action->getTimelinesForTag(tag);
    return list && !list->empty() ? list->front() : nullptr;
}

// Takes n separate steps of one frame instead of one long step, so frames are reached one after
// another. A test that wants to jump over a frame calls the director directly with a longer time.
void steps(int n) {
    for (int i = 0; i < n; ++i) Director::getInstance()->step(kFrame);
}

// The main fixture layout, running in a scene.
class TimelinePlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The search path has to be in place before the layout is created, because "main.json" is
        // given by its bare name.
        FileUtils::getInstance()->addSearchPath(kqtest::fixture("layout"), true);
        layout = KQLayerJson::create("main.json");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
        // layout without checking it for null.
        ASSERT_NE(layout, nullptr);
        Scene* scene = Scene::create();
        scene->addChild(layout);
        Director::getInstance()->runWithScene(scene);
        // A step of zero time lets the director run once with the new scene while the frame counts
        // in the tests still start from no elapsed time.
        Director::getInstance()->step(0);
    }

    // This is a plain pointer without ownership; the layout stays alive as a child of the running
    // scene.
    KQLayerJson* layout = nullptr;
};

}  // namespace

// ---- reading ----

TEST(TimelineRead, FrameOfEveryProperty) {
    FileUtils::getInstance()->addSearchPath(kqtest::fixture("layout"), true);
    // The expected path is resolved up front because a "Normal" texture is stored under its full
    // path, while a "PlistSubImage" keeps the plist name as written and ignores its "Path".
    const std::string redPath = FileUtils::getInstance()->fullPathForFilename("images/red.png");
    // Each row gives a JSON fragment for the frame and a check on the frame read from it. The
    // check is a std::function and not a function pointer, because one of the lambdas captures
    // redPath. The rows with empty members pin the defaults.
    struct Case {
        const char* property;
        const char* members;
        std::function<void(tl::Frame*)> check;
    } cases[] = {
        {"VisibleForFrame", "", [](tl::Frame* f) { EXPECT_TRUE(dynamic_cast<tl::VisibleFrame*>(f)->isVisible()); }},
        {"VisibleForFrame", R"("Value": false)",
         [](tl::Frame* f) { EXPECT_FALSE(dynamic_cast<tl::VisibleFrame*>(f)->isVisible()); }},
        {"VisibleForFrame", R"("Value": 1)",
         [](tl::Frame* f) { EXPECT_FALSE(dynamic_cast<tl::VisibleFrame*>(f)->isVisible()); }},
        {"Position", R"("X": 12.349, "Y": -3.456)",
         [](tl::Frame* f) {
             auto* p = dynamic_cast<tl::PositionFrame*>(f);
             // Decimals are cut after the second place, not rounded: 12.349 becomes 12.34, where
             // rounding would give 12.35.
             EXPECT_NEAR(p->getX(), 12.34f, kEps);
             // The cut goes toward zero for negative values too: -3.456 becomes -3.45, where both
             // rounding and flooring would give -3.46.
             EXPECT_NEAR(p->getY(), -3.45f, kEps);
         }},
        {"Scale", R"("Y": 2.5)",
         [](tl::Frame* f) {
             auto* s = dynamic_cast<tl::ScaleFrame*>(f);
             EXPECT_EQ(s->getScaleX(), 0.0f);  // a missing "X" reads 0, not 1
             EXPECT_EQ(s->getScaleY(), 2.5f);
         }},
        {"RotationSkew", R"("X": 45.678, "Y": 10)",
         [](tl::Frame* f) {
             auto* r = dynamic_cast<tl::RotationSkewFrame*>(f);
             // Rotation values are cut the same way, 45.678 to 45.67.
             EXPECT_NEAR(r->getSkewX(), 45.67f, kEps);
             EXPECT_EQ(r->getSkewY(), 10.0f);
         }},
        {"CColor", R"("Color": {"R": 10, "B": 30})",
         [](tl::Frame* f) { EXPECT_EQ(dynamic_cast<tl::ColorFrame*>(f)->getColor(), Color3B(10, 255, 30)); }},
        {"CColor", "", [](tl::Frame* f) { EXPECT_EQ(dynamic_cast<tl::ColorFrame*>(f)->getColor(), Color3B::WHITE); }},
        {"FrameEvent", R"("Value": "bang")",
         [](tl::Frame* f) { EXPECT_EQ(dynamic_cast<tl::EventFrame*>(f)->getEvent(), "bang"); }},
        {"FrameEvent", "", [](tl::Frame* f) { EXPECT_EQ(dynamic_cast<tl::EventFrame*>(f)->getEvent(), ""); }},
        {"FileData", R"("TextureFile": {"Type": "Normal", "Path": "images/red.png", "Plist": "p.plist"})",
         [&](tl::Frame* f) { EXPECT_EQ(dynamic_cast<tl::TextureFrame*>(f)->getTextureName(), redPath); }},
        {"FileData", R"("TextureFile": {"Type": "PlistSubImage", "Path": "red.png", "Plist": "sheet.plist"})",
         [](tl::Frame* f) { EXPECT_EQ(dynamic_cast<tl::TextureFrame*>(f)->getTextureName(), "sheet.plist"); }},
        {"Alpha", "", [](tl::Frame* f) { EXPECT_EQ(dynamic_cast<tl::AlphaFrame*>(f)->getAlpha(), 255); }},
        {"Alpha", R"("Value": 40)", [](tl::Frame* f) { EXPECT_EQ(dynamic_cast<tl::AlphaFrame*>(f)->getAlpha(), 40); }},
        {"AnchorPoint", R"("X": 0.555)",
         [](tl::Frame* f) {
             // The anchor is also cut to two places, 0.555 to 0.55, and the missing "Y" reads 0
             // and not a centred 0.5.
             EXPECT_NEAR(dynamic_cast<tl::AnchorPointFrame*>(f)->getAnchorPoint().x, 0.55f, kEps);
             EXPECT_EQ(dynamic_cast<tl::AnchorPointFrame*>(f)->getAnchorPoint().y, 0.0f);
         }},
        {"ZOrder", R"("Value": -3)", [](tl::Frame* f) { EXPECT_EQ(dynamic_cast<tl::ZOrderFrame*>(f)->getZOrder(), -3); }},
        {"ActionValue", R"("InnerActionType": "LoopAction", "CurrentAniamtionName": "wave")",
         [](tl::Frame* f) {
             // The name is read from the key exactly as spelled in this row, so the reader and the
             // data have to agree on that spelling.
             auto* i = dynamic_cast<KQInnerActionFrame*>(f);
             // A failed ASSERT inside the lambda leaves only the lambda, so the loop below still
             // goes on to the remaining rows.
             ASSERT_NE(i, nullptr);
             EXPECT_EQ(i->getInnerActionType(), tl::InnerActionType::LoopAction);
             EXPECT_TRUE(i->getEnterWithName());
             EXPECT_EQ(i->getAnimationName(), "wave");
         }},
        {"ActionValue", R"("InnerActionType": "NoLoopAction")",
         [](tl::Frame* f) {
             auto* i = dynamic_cast<KQInnerActionFrame*>(f);
             EXPECT_EQ(i->getInnerActionType(), tl::InnerActionType::NoLoopAction);
             // With no name in the data the frame gets this marker text, not an empty string.
             EXPECT_EQ(i->getAnimationName(), "-- ALL --");
         }},
        {"ActionValue", R"("InnerActionType": "SingleFrame", "SingleFrameIndex": 7)",
         [](tl::Frame* f) {
             auto* i = dynamic_cast<KQInnerActionFrame*>(f);
             EXPECT_EQ(i->getInnerActionType(), tl::InnerActionType::SingleFrame);
             EXPECT_EQ(i->getSingleFrameIndex(), 7);
         }},
        {"ActionValue", "",
         [](tl::Frame* f) {
             // A frame that does not say what to do with the inner animation defaults to showing a
             // single frame.
             EXPECT_EQ(dynamic_cast<KQInnerActionFrame*>(f)->getInnerActionType(), tl::InnerActionType::SingleFrame);
         }},
    };
    for (const Case& c : cases) {
        // The trace puts the property and its members into each failure message, since all rows
        // share the same assertions.
        SCOPED_TRACE(std::string(c.property) + " " + c.members);
        RefPtr<tl::Timeline> timeline = oneFrameTimeline(c.property, c.members);
        ASSERT_NE(timeline, nullptr);
        EXPECT_EQ(timeline->getActionTag(), 9);
        ASSERT_EQ(timeline->getFrames().size(), 1u);
        tl::Frame* frame = timeline->getFrames().front();
        EXPECT_EQ(frame->getFrameIndex(), 4);
        // None of the rows sets "Tween", so this also checks that a frame tweens by default.
        EXPECT_TRUE(frame->isTween());
        c.check(frame);
    }
    // Frames of another property are skipped; the timeline stays.
    for (const char* property : {"Rotation", "position", ""}) {
        // Property names must match exactly: "position" differs from "Position" in case, and
        // "Rotation" is not accepted for "RotationSkew".
        RefPtr<tl::Timeline> timeline = oneFrameTimeline(property, "");
        EXPECT_EQ(timeline->getActionTag(), 9) << property;
        EXPECT_TRUE(timeline->getFrames().empty()) << property;
    }
}

TEST(TimelineRead, TweenFlagAndEasing) {
    // Each row lists what the reader should make of the easing members. A type outside the
    // accepted range, here 31 and -7, falls back to 0, and points are kept only together with type
    // -1, so a frame with points alone ends up with no parameters.
    struct Case {
        const char* members;
        bool tween;
        int type;
        // The points are flattened into x, y pairs. The points (0.1, 0.2) and (0.3, missing)
        // become 0.1, 0.2, 0.3, 0.
        std::vector<float> params;
    } cases[] = {
        {"", true, 0, {}},
        {R"("Tween": false)", false, 0, {}},
        {R"("Tween": 1)", false, 0, {}},  // only the literal true is true
        {R"("EasingData": {"Type": 5})", true, 5, {}},
        {R"("EasingData": {"Type": -1}, "Points": [{"X": 0.1, "Y": 0.2}, {"X": 0.3}])", true, -1, {0.1f, 0.2f, 0.3f, 0}},
        // The points are read from the frame itself, not from inside "EasingData".
        {R"("EasingData": {"Type": -1, "Points": [{"X": 0.5, "Y": 0.5}]})", true, -1, {}},
        {R"("Points": [{"X": 0.5, "Y": 0.5}])", true, 0, {}},
        {R"("EasingData": {"Type": 31})", true, 0, {}},
        {R"("EasingData": {"Type": -7})", true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        RefPtr<tl::Timeline> timeline = oneFrameTimeline("Alpha", c.members);
        ASSERT_EQ(timeline->getFrames().size(), 1u);
        tl::Frame* frame = timeline->getFrames().front();
        EXPECT_EQ(frame->isTween(), c.tween);
        EXPECT_EQ(static_cast<int>(frame->getTweenType()), c.type);
        // The comparison is exact, so easing parameters have to be kept as read.
        EXPECT_EQ(frame->getEasingParams(), c.params);
    }
}

TEST(TimelineRead, BuildsFromTheContentObject) {
    // Only a positive duration is required for a timeline to be made. A wrong type for "Timelines"
    // or "AnimationList" does not prevent it, while an animation list without an "Animation"
    // object is not enough.
    struct Case {
        const char* content;
        bool made;
    } cases[] = {
        {R"({"Animation": {"Duration": 0}})", false},
        {R"({"Animation": {"Duration": -5}})", false},
        {R"({"Animation": {}})", false},
        {R"({"AnimationList": [{"Name": "a"}]})", false},
        {R"({"Animation": {"Duration": 1}})", true},
        {R"({"Animation": {"Duration": 60, "Timelines": 3}, "AnimationList": "x"})", true},
    };
    for (const Case& c : cases) EXPECT_EQ(fromContent(c.content) != nullptr, c.made) << c.content;

    RefPtr<KQActionTimeline> action = fromContent(R"({
        "Animation": {"Duration": 45, "Speed": 0.5, "Timelines": [
            {"ActionTag": 30, "Property": "Alpha", "Frames": [{"FrameIndex": 1}]},
            {"ActionTag": 10, "Property": "Position"},
            {"ActionTag": 30, "Property": "ZOrder", "Frames": [{"FrameIndex": 2}, {"FrameIndex": 0}]}]},
        "AnimationList": [{"Name": "b", "StartIndex": 5, "EndIndex": 9}, {"Name": "a"}, {"Name": "b", "EndIndex": 1}]})");
    // The remaining checks dereference the action, so the test has to end here if it was not made.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 45);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 0.5f);
    // The timeline of tag 10 has no "Frames" member at all and still counts.
    ASSERT_EQ(action->getTimelines().size(), 3u);
    // Timelines are ordered by action tag and not by their place in the data: tag 10 was listed
    // second and comes first.
    EXPECT_EQ(action->getTimelines().at(0)->getActionTag(), 10);
    EXPECT_EQ(action->getTimelinesForTag(30)->size(), 2u);
    // Timelines with the same tag keep the order they were read in, so the ZOrder one is second.
    // Its frames were listed as 2, 0 and are sorted by index to 0, 2.
    EXPECT_EQ(frameIndexes(action->getTimelinesForTag(30)->at(1)), (std::vector<int>{0, 2}));
    ASSERT_NE(action->getAnimationInfo("b"), nullptr);
    EXPECT_EQ(action->getAnimationInfo("b")->startIndex, 5);  // the first range of a name stays
    EXPECT_EQ(action->getAnimationInfo("b")->endIndex, 9);
    // The entry "a" gives no indexes, and a missing one reads 0.
    EXPECT_EQ(action->getAnimationInfo("a")->endIndex, 0);
    EXPECT_EQ(action->getAnimationTarget(), nullptr);
}

TEST(TimelineRead, AnimationDurations) {
    // A duration is the frame count of the range divided by 60 and by the speed. At speed 2, "mid"
    // has 40 - 10 = 30 frames and lasts 30 / 60 / 2 = 0.25 seconds. A null or empty name stands
    // for the whole timeline of 60 frames, and an unknown name gives 0.
    struct Case {
        float speed;
        const char* name;
        float seconds;
    } cases[] = {
        {1.0f, "", 1.0f}, {1.0f, nullptr, 1.0f}, {1.0f, "mid", 0.5f},   {2.0f, "", 0.5f},
        {2.0f, "mid", 0.25f}, {1.0f, "missing", 0.0f}, {0.5f, "tail", 0.5f},
    };
    for (const Case& c : cases) {
        // The whole text has to fit into this buffer. snprintf would cut a longer one short
        // instead of overrunning, which would leave broken JSON for the parser.
        char content[300];
        std::snprintf(content, sizeof content,
                      R"({"Animation": {"Duration": 60, "Speed": %g}, "AnimationList": [
                          {"Name": "mid", "StartIndex": 10, "EndIndex": 40}, {"Name": "tail", "StartIndex": 45, "EndIndex": 60}]})",
                      c.speed);
        RefPtr<KQActionTimeline> action = fromContent(content);
        ASSERT_NE(action, nullptr);
        EXPECT_NEAR(action->getAnimationDuration(c.name), c.seconds, 1e-6f) << c.speed << " " << (c.name ? c.name : "null");
    }
}

// ---- stripping and cloning ----

TEST(TimelineStrip, DropsTimelinesOutsideTheRangeAndOptionallyTheirOuterFrames) {
    // The range "first" is 0 to 30. Tags 1 and 5 have frames only after 30 and are dropped, while
    // tag 2 has one frame inside and one outside. Tag 4 has no frames because its property is
    // unknown, and it survives the stripping.
    const char* content = R"({"Animation": {"Duration": 60, "Timelines": [
        {"ActionTag": 1, "Property": "Alpha", "Frames": [{"FrameIndex": 40}, {"FrameIndex": 50}]},
        {"ActionTag": 2, "Property": "Alpha", "Frames": [{"FrameIndex": 20}, {"FrameIndex": 40}]},
        {"ActionTag": 3, "Property": "Alpha", "Frames": [{"FrameIndex": 0}, {"FrameIndex": 30}]},
        {"ActionTag": 4, "Property": "Unknown"},
        {"ActionTag": 5, "Property": "Alpha", "Frames": [{"FrameIndex": 31}]}]},
        "AnimationList": [{"Name": "first", "StartIndex": 0, "EndIndex": 30}]})";
    struct Case {
        const char* name;
        bool framesOnly;
        std::vector<int> tags;
        // Tag 2 shows the difference the flag makes: its frame 40 stays when only whole timelines
        // are dropped and goes when outer frames are removed as well. An unknown name changes
        // nothing, even with the flag set.
        std::vector<int> framesOfTag2;
    } cases[] = {
        {"first", false, {2, 3, 4}, {20, 40}},
        {"first", true, {2, 3, 4}, {20}},
        {"missing", true, {1, 2, 3, 4, 5}, {20, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.framesOnly ? " frames" : ""));
        RefPtr<KQActionTimeline> master = fromContent(content);
        // Stripping edits a timeline in place, so it is done on a clone and the master stays whole
        // for other animations.
        RefPtr<KQActionTimeline> clone = master->clone();
        clone->removeOtherAnimationTimeline(c.name, c.framesOnly);
        std::vector<int> tags;
        for (tl::Timeline* timeline : clone->getTimelines()) tags.push_back(timeline->getActionTag());
        EXPECT_EQ(tags, c.tags);
        EXPECT_EQ(frameIndexes(timelineOfTag(clone, 2)), c.framesOfTag2);
        // Both ends of the range belong to it, so the frames at exactly 0 and 30 stay.
        EXPECT_EQ(frameIndexes(timelineOfTag(clone, 3)), (std::vector<int>{0, 30}));
        // The master is untouched.
        EXPECT_EQ(master->getTimelines().size(), 5u);
        // Frame 40 is still here although the clone lost it, so the two do not share a frame list.
        EXPECT_EQ(frameIndexes(timelineOfTag(master, 2)), (std::vector<int>{20, 40}));
    }
}

TEST(TimelineStrip, CloneCopiesContentsButNoTargetOrEventHook) {
    RefPtr<KQActionTimeline> master = fromContent(R"({"Animation": {"Duration": 20, "Speed": 1.5, "Timelines": [
        {"ActionTag": 8, "Property": "FrameEvent", "Frames": [{"FrameIndex": 0, "Value": "e"}]},
        {"ActionTag": 3, "Property": "ActionValue", "Frames": [{"FrameIndex": 2, "InnerActionType": "LoopAction",
                                                               "CurrentAniamtionName": "x"}]}]},
        "AnimationList": [{"Name": "r", "StartIndex": 1, "EndIndex": 2}]})");
    int fired = 0;
    // The hook and the target are set on the master before cloning, so the checks below show that
    // they are left behind and were not merely absent.
    master->setFrameEventCallFunc([&](tl::Frame*) { ++fired; });
    RefPtr<Node> target = Node::create();
    master->setAnimationTarget(target);
    RefPtr<KQActionTimeline> clone = master->clone();
    EXPECT_EQ(clone->getDuration(), 20);
    EXPECT_FLOAT_EQ(clone->getTimeSpeed(), 1.5f);
    EXPECT_EQ(clone->getTimelines().size(), 2u);
    EXPECT_TRUE(clone->isAnimationInfoExists("r"));
    EXPECT_EQ(clone->getAnimationTarget(), nullptr);
    // The event is sent by hand, without playing. Timelines are sorted by tag, so the last one is
    // tag 8, which holds the event frame.
    clone->emitFrameEvent(clone->getTimelines().back()->getFrames().front());
    EXPECT_EQ(fired, 0);
    // The cast checks that the copied frame keeps its own type; a copy as a plain base frame would
    // lose the animation name.
    auto* inner = dynamic_cast<KQInnerActionFrame*>(timelineOfTag(clone, 3)->getFrames().front());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getInnerActionType(), tl::InnerActionType::LoopAction);
    EXPECT_EQ(inner->getAnimationName(), "x");
    EXPECT_EQ(inner->getFrameIndex(), 2);
}

TEST(TimelineStrip, InnerActionFrameCloneKeepsNameOrIndexes) {
    // The frame is given both a name and a pair of indexes, and enterWithName decides which of
    // them the copy takes. The other is left at its default, while the single frame index is
    // copied either way.
    for (bool withName : {true, false}) {
        RefPtr<KQInnerActionFrame> frame = KQInnerActionFrame::create();
        frame->setInnerActionType(tl::InnerActionType::NoLoopAction);
        frame->setSingleFrameIndex(3);
        frame->setStartFrameIndex(4);
        frame->setEndFrameIndex(8);
        frame->setEnterWithName(withName);
        frame->setAnimationName("go");
        frame->setFrameIndex(11);
        frame->setTween(false);
        RefPtr<KQInnerActionFrame> copy = frame->clone();
        EXPECT_EQ(copy->getInnerActionType(), tl::InnerActionType::NoLoopAction);
        EXPECT_EQ(copy->getSingleFrameIndex(), 3);
        EXPECT_EQ(copy->getEnterWithName(), withName);
        // With the name in use the copy has "go" and indexes 0 and 0; without it the copy has an
        // empty name and indexes 4 and 8.
        EXPECT_EQ(copy->getAnimationName(), withName ? "go" : "");
        EXPECT_EQ(copy->getStartFrameIndex(), withName ? 0 : 4);
        EXPECT_EQ(copy->getEndFrameIndex(), withName ? 0 : 8);
        EXPECT_EQ(copy->getFrameIndex(), 11);
        EXPECT_FALSE(copy->isTween());
    }
}

// ---- binding ----

TEST(TimelineBind, ByActionTagOfMixInOrUserDataNeverZeroAndNotInsideNestedLayouts) {
    FileUtils::getInstance()->addSearchPath(kqtest::fixture("layout"), true);
    RefPtr<KQLayerJson> layout = KQLayerJson::create("main.json");
    ASSERT_NE(layout, nullptr);
    // The test binds a clone, because the layout's own master has to stay unbound and is checked
    // for that at the end.
    RefPtr<KQActionTimeline> clone = layout->getActionTimeline()->clone();
    // Timelines are added for two tags that must find no node, so that a null node below means a
    // refused match and not a missing timeline.
    for (int tag : {0, 201}) {  // 201 is the nested layout's own star
        RefPtr<tl::Timeline> extra = tl::Timeline::create();
        extra->setActionTag(tag);
        clone->addTimeline(extra);
    }
    // Starting walks the tree from the given node and ties each timeline to the node with its
    // action tag.
    clone->startWithTarget(layout);
    EXPECT_EQ(timelineOfTag(clone, 101)->getNode(), layout->getSubNode("panel"));        // mix-in tag
    EXPECT_EQ(timelineOfTag(clone, 106)->getNode(), layout->getSubNode("placeholder"));  // user data
    EXPECT_EQ(timelineOfTag(clone, 104)->getNode(), layout->getSubNode("nested"));       // bound, not entered
    EXPECT_EQ(timelineOfTag(clone, 201)->getNode(), nullptr);
    // Tag 0 counts as no tag. Binding it would make one track drive a node that was never marked
    // for animation.
    EXPECT_EQ(timelineOfTag(clone, 0)->getNode(), nullptr);
    EXPECT_EQ(timelineOfTag(clone, 105)->getNode(), nullptr);  // no node has 105

    // A walk that starts at a nested layout does go below it.
    RefPtr<KQActionTimeline> inner = layout->getSubLayerJson("nested")->getActionTimeline()->clone();
    // The rule that nested layouts are not entered does not apply to the node the walk starts
    // from; otherwise a nested layout could never play its own animation.
    inner->startWithTarget(layout->getSubNode("nested"));
    EXPECT_EQ(timelineOfTag(inner, 201)->getNode(), layout->getSubLayerJson("nested")->getSubNode("star"));

    // The master is left unbound once frame 0 is shown.
    for (tl::Timeline* timeline : layout->getActionTimeline()->getTimelines()) EXPECT_EQ(timeline->getNode(), nullptr);
    // Showing frame 0 at creation leaves no action running on the layout.
    EXPECT_EQ(layout->getActionByTag(kTag), nullptr);
}

TEST(TimelineBind, AnimationTargetTakesEveryTrack) {
    RefPtr<KQActionTimeline> action = fromContent(R"({"Animation": {"Duration": 10, "Timelines": [
        {"ActionTag": 7, "Property": "Position", "Frames": [{"FrameIndex": 0, "X": 0}, {"FrameIndex": 10, "X": 100}]},
        {"ActionTag": 8, "Property": "Alpha", "Frames": [{"FrameIndex": 0, "Value": 100}]}]}})");
    RefPtr<Node> root = Node::create();
    RefPtr<Node> other = Node::create();
    // The user data holds the tag itself, cast to a pointer. It is not an address and must not be
    // dereferenced.
    other->setUserData(reinterpret_cast<void*>(intptr_t{7}));
    root->addChild(other);
    RefPtr<Node> target = Node::create();
    // The target is set before the first gotoFrame, which does the binding. From then on both
    // tracks go to it, although their tags are 7 and 8 and it has neither.
    action->setAnimationTarget(target);
    action->gotoFrame(root, 0);
    EXPECT_EQ(target->getOpacity(), 100);
    action->gotoFrameAndPause(5);
    // Frame 5 lies halfway between X 0 at frame 0 and X 100 at frame 10, which gives 50.
    EXPECT_NEAR(target->getPositionX(), 50, kEps);
    EXPECT_EQ(other->getPositionX(), 0);  // the node of tag 7 is not driven
}

TEST(TimelineBind, StopAllNodeActionStopsOnlyAnimatedNodes) {
    FileUtils::getInstance()->addSearchPath(kqtest::fixture("layout"), true);
    RefPtr<KQLayerJson> layout = KQLayerJson::create("main.json");
    Node* panel = layout->getSubNode("panel");
    Node* label = layout->getSubNode("label");
    Node* star = layout->getSubLayerJson("nested")->getSubNode("star");
    // Each node gets one long move and the director is never stepped, so a count that falls to 0
    // can only come from the stop call.
    for (Node* node : {panel, label, star}) node->runAction(MoveBy::create(5, Vec2(1, 1)));
    layout->getActionTimeline()->stopAllNodeAction(layout);
    EXPECT_EQ(panel->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(label->getNumberOfRunningActions(), 1u);  // action tag 0
    EXPECT_EQ(star->getNumberOfRunningActions(), 1u);   // inside the nested layout
}

// ---- playing ----

TEST_F(TimelinePlayTest, PlayMovesTaggedNodesAndEndsWhenNotLooping) {
    Node* panel = layout->getSubNode("panel");
    // The two flags are stopFirst and loop. With a null target the layout runs the clone itself.
    KQActionTimeline* clone = layout->playAnimation("intro", false, false, nullptr, nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getTag(), kTag);
    EXPECT_EQ(clone->getTarget(), layout);
    steps(15);
    // The panel goes from x 300 at frame 0 to 400 at frame 30, so 15 steps bring it to 350.
    EXPECT_NEAR(panel->getPositionX(), 350, kEps);
    steps(15);
    EXPECT_NEAR(panel->getPositionX(), 400, kEps);
    // The steps past the end give the runner the chance to notice that the clone is done and drop
    // it. The pointer to the clone must not be used after this.
    steps(2);
    EXPECT_EQ(layout->getActionByTag(kTag), nullptr);  // done: dropped by its runner
    EXPECT_NEAR(panel->getPositionX(), 400, kEps);

    // "outro" drives the plain node through its user-data tag.
    layout->playAnimation("outro", true, false, nullptr, nullptr);
    steps(20);
    // The play starts at frame 30, so 20 steps reach frame 50, the last key frame of this track.
    EXPECT_NEAR(layout->getSubNode("placeholder")->getScaleX(), 2, kEps);

    KQActionTimeline* looping = layout->playAnimation("intro", true, true, nullptr, nullptr);
    steps(100);
    // A hundred steps are more than three passes of this 30-frame range, and it is still the same
    // clone that runs, not a new one for each pass.
    EXPECT_EQ(layout->getActionByTag(kTag), looping);
    EXPECT_FALSE(looping->isDone());
}

TEST_F(TimelinePlayTest, PlayFormsAndTheirCallbacks) {
    // Each row names a play form, the animation, whether the callback is called and the state of
    // the clone afterwards. With an empty or null name the named form plays the whole timeline
    // without calling back. With an unknown name it does call back, but the clone keeps the full
    // range and does not start.
    struct Case {
        const char* form;
        const char* name;
        bool called;
        int start, end;
        bool playing;
    } cases[] = {
        {"all", nullptr, true, 0, 60, true},     {"named", "", false, 0, 60, true},
        {"named", nullptr, false, 0, 60, true},  {"named", "mid", true, 10, 40, true},
        {"named", "nope", true, 0, 60, false},   {"only", "intro", true, 0, 30, true},
        {"frames", "intro", true, 0, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + (c.name ? c.name : "null"));
        std::vector<KQActionTimeline*> seen;
        // It starts as true, so the check for false below passes only if the callback really ran
        // and saw a clone at rest.
        bool playingInCallback = true;
        // The callback runs inside the play call, before the clone starts to play. A caller can
        // therefore set hooks on the clone in time for its first frame.
        auto callback = [&](KQActionTimeline* clone) {
            seen.push_back(clone);
            playingInCallback = clone->isPlaying();
            EXPECT_EQ(clone->getTarget(), layout);  // already given to its runner
        };
        KQActionTimeline* clone = nullptr;
        const std::string form = c.form;
        if (form == "all") clone = layout->playAllAnimation(true, false, nullptr, callback);
        if (form == "named") clone = layout->playAnimation(c.name, true, false, nullptr, callback);
        if (form == "only") clone = layout->playAnimationOnly(c.name, true, false, nullptr, callback);
        if (form == "frames") clone = layout->playAnimationFramesOnly(c.name, true, false, nullptr, callback);
        ASSERT_NE(clone, nullptr);
        // What is played is a clone, never the master, so several plays can run without disturbing
        // each other.
        EXPECT_NE(clone, layout->getActionTimeline());
        EXPECT_EQ(seen.size(), c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(seen[0], clone);
            EXPECT_FALSE(playingInCallback);
        }
        EXPECT_EQ(clone->isPlaying(), c.playing);
        EXPECT_EQ(clone->getStartFrame(), c.start);
        EXPECT_EQ(clone->getEndFrame(), c.end);
        EXPECT_EQ(layout->getNumberOfRunningActions(), 1u);  // stopFirst took the earlier clone off
    }
}

TEST_F(TimelinePlayTest, OnlyFormsStripTheClone) {
    // The checks on this clone come before the next play call, which takes it off the layout;
    // after that nothing in this test keeps it alive.
    KQActionTimeline* only = layout->playAnimationOnly("intro", true, false, nullptr, nullptr);
    std::vector<int> tags;
    for (tl::Timeline* timeline : only->getTimelines()) tags.push_back(timeline->getActionTag());
    EXPECT_EQ(tags, (std::vector<int>{101, 103, 105, 107}));  // 104 (frame 50) and 106 (40-50) dropped
    // This form drops whole timelines only, so frame 60 stays although it lies outside the range.
    EXPECT_EQ(frameIndexes(timelineOfTag(only, 101)), (std::vector<int>{0, 30, 60}));

    KQActionTimeline* frames = layout->playAnimationFramesOnly("intro", true, false, nullptr, nullptr);
    // The frames form also removes what lies past frame 30, so frame 60 is gone.
    EXPECT_EQ(frameIndexes(timelineOfTag(frames, 101)), (std::vector<int>{0, 30}));
    EXPECT_EQ(frameIndexes(timelineOfTag(frames, 103)), (std::vector<int>{0}));
    EXPECT_EQ(frameIndexes(timelineOfTag(frames, 107)), (std::vector<int>{20}));
    // The master still has all six timelines after both plays.
    EXPECT_EQ(layout->getActionTimeline()->getTimelines().size(), 6u);
}

TEST_F(TimelinePlayTest, TargetFormRunsOnTheTarget) {
    RefPtr<Node> target = Node::create();
    layout->addChild(target);
    KQActionTimeline* clone = layout->playAnimation("intro", false, false, target, nullptr);
    ASSERT_NE(clone, nullptr);
    // The clone runs on the target itself, so it has to be looked up and stopped there; the layout
    // holds no action for it.
    EXPECT_EQ(clone->getTarget(), target.get());
    EXPECT_EQ(clone->getAnimationTarget(), target.get());
    EXPECT_EQ(layout->getActionByTag(kTag), nullptr);
    // Every track is tied to the target whatever its tag, including tracks made for different
    // nodes.
    for (tl::Timeline* timeline : clone->getTimelines()) EXPECT_EQ(timeline->getNode(), target.get());
    steps(15);
    // The target takes the panel's key positions as they are, so it jumps to x 350 although it
    // never stood near there. The panel keeps its place at 300.
    EXPECT_NEAR(target->getPositionX(), 350, kEps);
    EXPECT_NEAR(layout->getSubNode("panel")->getPositionX(), 300, kEps);
}

TEST_F(TimelinePlayTest, RelativeFormMovesTheTargetFromWhereItStands) {
    RefPtr<Node> target = Node::create();
    target->setPosition(100, 100);
    layout->addChild(target);
    // The move covers no distance, so it cannot affect the positions below; it is there to be
    // stopped.
    target->runAction(MoveBy::create(10, Vec2(0, 0)));
    int called = 0;
    KQActionTimeline* clone =
        layout->playAnimationRelative(target, "intro", true, false, [&](KQActionTimeline*) { ++called; });
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(target->getNumberOfRunningActions(), 1u);  // stopFirst stopped the move; the clone runs
    // The key frames are shifted by where the target stands: (100, 100) plus the first key (300,
    // 200) gives (400, 300). The target is already there before any step.
    EXPECT_EQ(target->getPosition(), Vec2(400, 300));
    steps(15);
    // Halfway through the range the panel's track is at 350, and the shift of 100 makes it 450.
    EXPECT_NEAR(target->getPositionX(), 450, kEps);
    EXPECT_EQ(layout->getActionByTag(kTag), nullptr);
    // The relative form also trims the clone to the range, as the frames form does: frame 60 is
    // gone.
    EXPECT_EQ(frameIndexes(timelineOfTag(clone, 101)), (std::vector<int>{0, 30}));
    // The master's own frames are not moved.
    auto* first = dynamic_cast<tl::PositionFrame*>(timelineOfTag(layout->getActionTimeline(), 101)->getFrames().front());
    // The shift is written into the clone's frames. If those were shared with the master, each
    // further play would start from positions that were already moved.
    EXPECT_EQ(first->getPosition(), Vec2(300, 200));

    // There is nothing to be relative to without a target, so nothing is played.
    EXPECT_EQ(layout->playAnimationRelative(nullptr, "intro", true, false, nullptr), nullptr);
    KQActionTimeline* whole = layout->playAnimationRelative(target, nullptr, true, true, nullptr);
    ASSERT_NE(whole, nullptr);
    // A null name plays the whole timeline, up to frame 60.
    EXPECT_EQ(whole->getEndFrame(), 60);
    EXPECT_TRUE(whole->isLoop());
}

TEST_F(TimelinePlayTest, StopAllAnimationStopsEveryCloneOnly) {
    // stopFirst is false in both plays, so the two clones run side by side under the same tag.
    // Together with the plain move they make three actions.
    layout->playAllAnimation(false, true, nullptr, nullptr);
    layout->playAnimation("mid", false, true, nullptr, nullptr);
    layout->runAction(MoveBy::create(10, Vec2(1, 0)));
    EXPECT_EQ(layout->getNumberOfRunningActions(), 3u);
    layout->stopAllAnimation();
    EXPECT_EQ(layout->getActionByTag(kTag), nullptr);
    // Both clones are gone, not just the first one found by the tag, and the unrelated move goes
    // on.
    EXPECT_EQ(layout->getNumberOfRunningActions(), 1u);
}

TEST_F(TimelinePlayTest, InnerActionIsCutToTheOuterTimelineAndDoesNotPileUp) {
    auto* nested = layout->getSubLayerJson("nested");
    Node* star = nested->getSubNode("star");
    layout->playAllAnimation(true, false, nullptr, nullptr);
    // The inner action frame is at 50, so one step earlier nothing may run on the nested layout.
    steps(49);
    EXPECT_EQ(nested->getActionByTag(kTag), nullptr);
    steps(1);
    auto* inner = dynamic_cast<KQActionTimeline*>(nested->getActionByTag(kTag));
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, nested->getActionTimeline());
    // "wave" is 0-30, but only 10 frames of the outer timeline are left.
    EXPECT_EQ(inner->getStartFrame(), 0);
    // The end is cut to the frames that are left, 60 - 50 = 10, which is shorter than the 30 of
    // "wave".
    EXPECT_EQ(inner->getEndFrame(), 10);
    EXPECT_FALSE(inner->isLoop());
    // Twenty steps are well past the 10 frames that remain, so both the outer and the inner play
    // have ended.
    steps(20);
    EXPECT_NEAR(star->getPositionX(), 10, kEps);
    EXPECT_EQ(nested->getActionByTag(kTag), nullptr);

    // A looping outer timeline with a looping inner action starts the inner play once per pass,
    // and only one of them runs at a time.
    layout->playAllAnimation(true, true, nullptr, [](KQActionTimeline* clone) {
        for (tl::Frame* frame : clone->getTimelinesForTag(104)->front()->getFrames())
            dynamic_cast<KQInnerActionFrame*>(frame)->setInnerActionType(tl::InnerActionType::LoopAction);
    });
    // This is 238 steps, past frame 50 of the fourth pass whether a pass takes 60 steps (58 into
    // it) or 61 (55 into it). The inner play has therefore been started four times.
    steps(61 * 3 + 55);
    // One action and not four shows that each start replaces the one before it.
    EXPECT_EQ(nested->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(dynamic_cast<KQActionTimeline*>(nested->getActionByTag(kTag))->isLoop());
}

TEST_F(TimelinePlayTest, FrameEventsReachTheHookSetInTheCallback) {
    // The hook refers to this list long after the play call has returned, so the list has to
    // outlive the steps below.
    std::vector<std::string> events;
    layout->playAllAnimation(true, false, nullptr, [&](KQActionTimeline* clone) {
        // Clones do not take over the master's hook, so it is set anew for each play, here before
        // the first frame is shown.
        clone->setFrameEventCallFunc([&](tl::Frame* frame) {
            events.push_back(dynamic_cast<tl::EventFrame*>(frame)->getEvent());
        });
    });
    steps(30);
    // Comparing the whole list also checks that the event is sent once and not repeated on later
    // steps.
    EXPECT_EQ(events, (std::vector<std::string>{"ding"}));
}

TEST_F(TimelinePlayTest, LastFrameCallbackSetInTheCallbackPlaysTheNextAnimation) {
    Node* panel = layout->getSubNode("panel");  // x: 300 at frame 0, 400 at 30, 300 at 60
    std::vector<std::string> ends;
    // The hooks are nested: the end of the intro starts the outro, and the outro's callback then
    // sets a hook of its own. The intro is stopped from inside its own last-frame call, because
    // the outro is played with stopFirst.
    layout->playAnimation("intro", true, true, nullptr, [&](KQActionTimeline* intro) {
        intro->setLastFrameCallFunc([&] {
            ends.push_back("intro");
            layout->playAnimation("outro", true, false, nullptr, [&](KQActionTimeline* outro) {
                outro->setLastFrameCallFunc([&] { ends.push_back("outro"); });
            });
        });
    });
    // This stops one frame short of the intro's end at 30.
    steps(29);
    // One step over the end of the looping intro: its wrap to frame 0 must not undo the outro.
    Director::getInstance()->step(3 * kFrame);
    EXPECT_EQ(ends, (std::vector<std::string>{"intro"}));
    // At x 400 the panel stands where the outro begins, at frame 30. A wrap of the intro would
    // have put it back to 300.
    EXPECT_NEAR(panel->getPositionX(), 400, kEps);
    // Only the outro is left, although the looping intro would never have ended by itself.
    EXPECT_EQ(layout->getNumberOfRunningActions(), 1u);
    steps(15);
    // Fifteen steps into the outro is frame 45, halfway back from 400 to 300.
    EXPECT_NEAR(panel->getPositionX(), 350, kEps);
    // Only 15 of these steps are needed to reach frame 60; the rest let the runner drop the clone.
    steps(20);
    EXPECT_EQ(ends, (std::vector<std::string>{"intro", "outro"}));
    EXPECT_NEAR(panel->getPositionX(), 300, kEps);
    EXPECT_EQ(layout->getActionByTag(kTag), nullptr);
}

TEST_F(TimelinePlayTest, ANodeRemovedDuringAPlayIsKeptUntilThePlayEnds) {
    // The test keeps its own reference, so the panel can still be examined after the layout has
    // let it go.
    RefPtr<Node> panel = layout->getSubNode("panel");
    layout->playAnimation("intro", true, false, nullptr, nullptr);
    steps(5);
    layout->removeSubNode("panel", true);
    // The count is read while the test's own reference still exists, so 2 means that one more
    // holder is left after the removal.
    const unsigned held = panel->getReferenceCount();
    // From here on only the play keeps the panel alive, which is the case the remaining steps are
    // about.
    panel = nullptr;
    EXPECT_GE(held, 2u);  // ours and the running clone's
    steps(40);            // the clone goes on driving the detached panel, then lets it go
    EXPECT_EQ(layout->getActionByTag(kTag), nullptr);
}

TEST_F(TimelinePlayTest, TextureFramesShowTheirImageOnSprites) {
    // This sprite carries action tag 107, the one used by the timeline below.
    KQSprite* sprite = layout->getSubSprite("panelChild");
    ASSERT_NE(sprite, nullptr);
    RefPtr<KQActionTimeline> action = fromContent(R"({"Animation": {"Duration": 10, "Timelines": [
        {"ActionTag": 107, "Property": "FileData", "Frames": [
            {"FrameIndex": 0, "TextureFile": {"Type": "Normal", "Path": "images/red.png"}},
            {"FrameIndex": 5, "TextureFile": {"Type": "Normal", "Path": "images/green.png"}}]}]}})");
    // This call binds the timeline to the layout's nodes and shows frame 0; the next one has no
    // root to pass and relies on that binding.
    action->gotoFrame(layout, 0);
    // Frame 6 has no key of its own. Images are not blended, so the one set at frame 5 stays in
    // force.
    action->gotoFrameAndPause(6);
    EXPECT_EQ(sprite->getSpriteFileName(), FileUtils::getInstance()->fullPathForFilename("images/green.png"));
    // The content size follows the new image, so changing a texture also changes the sprite's
    // size.
    EXPECT_EQ(sprite->getContentSize(), Size(16, 8));
}

TEST(TimelinePlay, LayoutWithoutAnimationDataPlaysNothing) {
    kqtest::TempDir dir;
    // The directory object has to stay in scope while the layout is loaded from the file in it.
    const std::string file = dir.file("still.json");
    kqtest::writeFile(file, R"({"Content": {"Content": {"Animation": {"Duration": 0},
        "ObjectData": {"ctype": "LayerObjectData", "Children": [{"ctype": "SpriteObjectData", "Name": "s"}]}}}})");
    RefPtr<KQLayerJson> layout = KQLayerJson::create(file);
    ASSERT_NE(layout, nullptr);
    int called = 0;
    auto callback = [&](KQActionTimeline*) { ++called; };
    RefPtr<Node> target = layout->getSubNode("s");
    // A duration of 0 gives no timeline, and every play form below has to cope with that null.
    EXPECT_EQ(layout->getActionTimeline(), nullptr);
    EXPECT_EQ(layout->playAllAnimation(true, true, nullptr, callback), nullptr);
    EXPECT_EQ(layout->playAnimation("a", true, true, nullptr, callback), nullptr);
    EXPECT_EQ(layout->playAnimationOnly("a", true, true, nullptr, callback), nullptr);
    EXPECT_EQ(layout->playAnimationFramesOnly("a", true, true, nullptr, callback), nullptr);
    EXPECT_EQ(layout->playAnimationRelative(target, "a", true, true, callback), nullptr);
    EXPECT_EQ(layout->getAnimationDuration("a"), 0.0f);
    EXPECT_EQ(layout->getAnimationDuration(nullptr), 0.0f);
    // Stopping has to work on a layout that never had an animation.
    layout->stopAllAnimation();
    // No play form calls back when there is no clone to hand over.
    EXPECT_EQ(called, 0);
}

// ---- position key frames ----

TEST(TimelinePositions, EditingPositionKeyFrames) {
    const char* content = R"({"Animation": {"Duration": 10, "Timelines": [
        {"ActionTag": 1, "Property": "Position", "Frames": [{"FrameIndex": 0, "X": 1}, {"FrameIndex": 5, "X": 2},
                                                             {"FrameIndex": 9, "X": 3}]},
        {"ActionTag": 1, "Property": "Alpha", "Frames": [{"FrameIndex": 0}]},
        {"ActionTag": 2, "Property": "Position", "Frames": [{"FrameIndex": 0, "X": 10}, {"FrameIndex": 9, "X": 20}]}]}})";
    // Collects the x of the position frames in timeline order and skips the Alpha one. Without an
    // edit this gives 1, 2, 3, 10, 20.
    auto xs = [](const KQActionTimeline* action) {
        std::vector<float> values;
        for (tl::Timeline* timeline : action->getTimelines())
            for (tl::Frame* frame : timeline->getFrames())
                if (auto* position = dynamic_cast<tl::PositionFrame*>(frame)) values.push_back(position->getX());
        return values;
    };
    RefPtr<Node> root = Node::create();
    RefPtr<Node> named = Node::create();
    named->setName("named");
    named->setUserData(reinterpret_cast<void*>(intptr_t{1}));
    // The x of 7 is what the edits "first" and "relative" take from the node.
    named->setPosition(7, 0);
    root->addChild(named);

    // The named offset and "first" touch only the bound timeline of tag 1, since they need its
    // node. "last" and "index 1" also change tag 2, whose second frame is its last. Index 3 is
    // past the end of both timelines and changes nothing. "relative" adds the node's 7 to every
    // key, so 1 becomes 8 and 20 becomes 27.
    struct Case {
        const char* edit;
        std::vector<float> expected;
    } cases[] = {
        {"offset", {2, 3, 4, 11, 21}},         {"offset named", {2, 3, 4, 10, 20}},
        {"first", {7, 2, 3, 10, 20}},          {"last", {1, 2, -5, 10, -5}},
        {"index 1", {1, -5, 3, 10, -5}},       {"index 3", {1, 2, 3, 10, 20}},
        {"relative", {8, 9, 10, 17, 27}},
    };
    for (const Case& c : cases) {
        // The edits change frames in place, so each row needs a newly built timeline.
        RefPtr<KQActionTimeline> action = fromContent(content);
        // Binding alone does not apply a frame: the node keeps its x of 7 and is not moved to the
        // first key's 1, or the "first" row would fail.
        action->startWithTarget(root);  // binds tag 1 to "named"; tag 2 stays unbound
        const std::string edit = c.edit;
        if (edit == "offset") action->setPositionFrameOffset(Vec2(1, 0));
        if (edit == "offset named") action->setPositionFrameOffset("named", Vec2(1, 0));
        if (edit == "first") action->setFirstKeyframePosition();
        if (edit == "last") action->setLastKeyframePosition(Vec2(-5, 0));
        if (edit == "index 1") action->setKeyframePosition(1, Vec2(-5, 0));
        if (edit == "index 3") action->setKeyframePosition(3, Vec2(-5, 0));
        if (edit == "relative") action->setPositionFrameRelative(named);
        EXPECT_EQ(xs(action), c.expected) << edit;
    }
}
