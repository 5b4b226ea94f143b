/*
 * Plays the hero fixture's animations and checks two results against hand-computed values: the
 * pose given to the skeleton, and the order in which listener callbacks arrive. A state-wide
 * listener writes each callback as a text line, and take() hands over and empties that log.
 * update() moves the track clocks and fires the callbacks, apply() writes bone values, and
 * updateWorldTransform() has to follow before world positions are read. Many time steps land just
 * before or just after a key.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_json.h"
#include "support/test_support.h"

using namespace engine::skel;

namespace {

constexpr float kEps = 1e-3f;

// walk 1 s (footstep at 0 and 0.5), jump 0.5 s (shout at 0.5), wave 2 s (shout at 1.5),
// idle 0 s.
class SkeletonAnimation : public ::testing::Test {
protected:
    // Each object is built from an earlier one, so the order is fixed. A failed ASSERT leaves
    // SetUp early and the test body is then not run, so the tests can use these pointers without
    // checking them.
    void SetUp() override {
        atlas = Atlas::createFromFile(kqtest::fixture("skeleton/hero.atlas"));
        ASSERT_NE(atlas, nullptr);
        SkeletonJson reader(*atlas);
        data = reader.readSkeletonDataFile(kqtest::fixture("skeleton/hero.json"));
        ASSERT_NE(data, nullptr) << reader.getError();
        skeleton = std::make_unique<Skeleton>(*data);
        stateData = std::make_unique<AnimationStateData>(*data);
        state = std::make_unique<AnimationState>(*stateData);
        state->setListener([this](AnimationState& s, int track, EventType type, const Event* event, int loops) {
            record(s, track, type, event, loops);
        });
    }

    // Turns a callback into one line that starts with the track number. A footstep with int 1 and
    // string "left" on track 0 becomes "0 event footstep 1 left".
    void record(AnimationState& s, int track, EventType type, const Event* event, int loops) {
        TrackEntry* current = s.getCurrent(track);
        std::string line = std::to_string(track) + " ";
        switch (type) {
        case EventType::Start: line += "start"; break;
        case EventType::End: line += "end"; break;
        case EventType::Complete: line += "complete " + std::to_string(loops); break;
        case EventType::Event:
            line += "event " + event->data->name + " " + std::to_string(event->intValue) + " " + event->stringValue;
            break;
        }
        // The name comes from the track's current entry, so a start line also shows that the new
        // entry is already in place when start fires.
        if (type == EventType::Start && current) line += " " + current->getAnimation()->getName();
        lines.push_back(line);
    }

    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    // Applies an animation straight to the skeleton, without the state, so no callbacks are
    // recorded. The reset comes first because a timeline writes only what it animates, and values
    // from an earlier pose would otherwise remain. The name must exist.
    void pose(const char* animation, float time, bool loop = false, float alpha = 1) {
        skeleton->setToSetupPose();
        data->findAnimation(animation)->apply(*skeleton, time, loop, alpha);
        skeleton->updateWorldTransform();
    }

    Bone& bone(const char* name) { return *skeleton->findBone(name); }

    // Members are destroyed in reverse order, so the state goes before stateData, and the skeleton
    // before the data and the atlas.
    std::unique_ptr<Atlas> atlas;
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    std::unique_ptr<AnimationStateData> stateData;
    std::unique_ptr<AnimationState> state;
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(SkeletonAnimation, TimelinesPoseHandComputedValues) {
    pose("walk", 0.25f);
    // The body moves from 100 to 110 in one second: 100 + 10 * 0.25 = 102.5.
    EXPECT_NEAR(bone("body").getWorldX(), 102.5f, kEps);
    EXPECT_NEAR(bone("arm").rotation, 0, kEps);  // stepped key holds until 0.5

    pose("walk", 0.75f);
    EXPECT_NEAR(bone("arm").rotation, 45, kEps);
    EXPECT_NEAR(bone("arm").getWorldRotationX(), 135, kEps);
    EXPECT_NEAR(bone("arm").getWorldX(), 117.5f, kEps);
    EXPECT_NEAR(bone("arm").getWorldY(), 90, kEps);

    // Half way through a symmetric ease the value is half way too.
    pose("jump", 0.25f);
    EXPECT_NEAR(bone("root").getWorldY(), 60, kEps);
    EXPECT_NEAR(bone("arm").scaleX, 3, kEps);
    EXPECT_NEAR(bone("head").shearX, 10, kEps);
    const Slot& head = *skeleton->findSlot("head");
    EXPECT_NEAR(head.color.g, 0.5f, kEps);
    // Alpha runs from 1 to 128/255, about 0.502, so half way it is about 0.751.
    EXPECT_NEAR(head.color.a, 1 - (1 - 128 / 255.0f) * 0.5f, kEps);
    // Attachments and draw order don't blend, they switch at a key. At 0.25 the switch has
    // happened, at 0.2 below it has not.
    EXPECT_EQ(skeleton->findSlot("hand")->getAttachment(), skeleton->getAttachment("hand", "hand"));
    EXPECT_EQ(skeleton->getDrawOrder()[0], skeleton->findSlot("head"));
    EXPECT_EQ(skeleton->getDrawOrder()[1], skeleton->findSlot("body"));

    pose("jump", 0.2f);
    EXPECT_EQ(skeleton->findSlot("hand")->getAttachment(), nullptr);
    EXPECT_EQ(skeleton->getDrawOrder()[0], skeleton->findSlot("body"));
    EXPECT_LT(bone("root").getWorldY(), 60);

    // Past the end: the last key; looping wraps.
    pose("walk", 1.5f);
    EXPECT_NEAR(bone("body").getWorldX(), 110, kEps);
    pose("walk", 1.25f, true);
    EXPECT_NEAR(bone("body").getWorldX(), 102.5f, kEps);
    pose("walk", 0.75f, false, 0.5f);
    EXPECT_NEAR(bone("arm").rotation, 22.5f, kEps);
}

TEST_F(SkeletonAnimation, ListenersFireInOrderAndTheTrackEnds) {
    TrackEntry* entry = state->setAnimation(0, "walk", false);
    ASSERT_NE(entry, nullptr);
    // setAnimation fires start itself, before any update. The entry's own listener is attached
    // after that and misses it, so its list holds two events, the completion and the end.
    EXPECT_EQ(take(), (Lines{"0 start walk"}));
    Lines entryLines;
    entry->setListener([&](AnimationState&, int, EventType type, const Event*, int loops) {
        entryLines.push_back(type == EventType::Complete ? "complete " + std::to_string(loops) : "other");
    });
    state->update(0.25f);
    EXPECT_EQ(take(), (Lines{"0 event footstep 1 left"}));
    state->update(0.3f);
    EXPECT_EQ(take(), (Lines{"0 event footstep 2 right"}));
    // 0.55 + 0.5 = 1.05 runs past the 1 s length. The entry completes but stays current with its
    // clock unclamped; the end follows on the next update, so the last pose can still be applied.
    state->update(0.5f);
    EXPECT_EQ(take(), (Lines{"0 complete 1"}));
    EXPECT_EQ(state->getCurrent(0), entry);
    EXPECT_NEAR(entry->getTime(), 1.05f, 1e-6);
    state->update(0.1f);
    EXPECT_EQ(take(), (Lines{"0 end"}));
    EXPECT_EQ(state->getCurrent(0), nullptr);
    EXPECT_EQ(entryLines, (Lines{"other", "other", "complete 1", "other"}));
    state->update(1);
    EXPECT_TRUE(take().empty());
}

TEST_F(SkeletonAnimation, HugeDeltaFiresEachListenerOnce) {
    state->setAnimation(0, "walk", true);
    take();
    // 2.6 s passes both footsteps in three loops, yet each key is reported once, and the single
    // completion carries the number of finished loops, 2.
    state->update(2.6f);
    EXPECT_EQ(take(), (Lines{"0 event footstep 1 left", "0 event footstep 2 right", "0 complete 2"}));
    state->update(1e6f);
    Lines once = take();
    ASSERT_EQ(once.size(), 3u);
    EXPECT_EQ(once[2], "0 complete 1000002");
    state->update(FLT_MAX);
    EXPECT_EQ(take().size(), 3u);
    state->update(NAN);
    state->update(INFINITY);
    EXPECT_TRUE(take().empty());
    state->apply(*skeleton);  // a pose at any time stays finite
    skeleton->updateWorldTransform();
    EXPECT_TRUE(std::isfinite(bone("arm").getWorldX()));
}

TEST_F(SkeletonAnimation, NegativeDeltaPlaysBackwards) {
    TrackEntry* entry = state->setAnimation(0, "walk", true);
    state->update(0.6f);
    take();
    state->update(-0.2f);
    EXPECT_EQ(take(), (Lines{"0 event footstep 2 right"}));
    state->update(-0.5f);
    // Passing the start backwards completes the loop (count 0) and meets the key at 0.
    EXPECT_EQ(take(), (Lines{"0 event footstep 1 left", "0 complete 0"}));
    EXPECT_NEAR(entry->getTime(), -0.1f, 1e-6);
    state->apply(*skeleton);
    skeleton->updateWorldTransform();
    EXPECT_NEAR(bone("body").getWorldX(), 109, kEps);  // wrapped to 0.9

    // The state's own scale reverses too; a non-looping entry stays at its start.
    state->setAnimation(0, "jump", false);
    state->update(0.4f);
    take();
    state->setTimeScale(-1);
    // With scale -1 the clock goes from 0.4 to -0.1. A non-looping entry reports 1 when it passes
    // its start, where the looping one above reported 0.
    state->update(0.5f);
    EXPECT_EQ(take(), (Lines{"0 complete 1"}));
    // Ten more seconds backwards fire nothing and don't end the entry, unlike running past the end
    // forwards.
    state->update(10);
    EXPECT_TRUE(take().empty());
    ASSERT_NE(state->getCurrent(0), nullptr);
    state->apply(*skeleton);
    skeleton->updateWorldTransform();
    EXPECT_NEAR(bone("root").getWorldY(), 50, kEps);
}

TEST_F(SkeletonAnimation, QueueStartsAfterTheLastEntryEnds) {
    state->setAnimation(0, "jump", false);
    TrackEntry* walk = state->addAnimation(0, "walk", true, 0);
    ASSERT_NE(walk, nullptr);
    // A delay of 0 is replaced by the time at which the entry before it ends, here jump's 0.5 s.
    EXPECT_FLOAT_EQ(walk->getDelay(), 0.5f);
    EXPECT_EQ(state->getCurrent(0)->getNext(), walk);
    take();
    state->update(0.4f);
    EXPECT_TRUE(take().empty());
    // The clock reaches 0.6. Jump fires its last key, completes and ends, and in the same update
    // walk starts with the 0.1 left over, enough to fire its key at 0.
    state->update(0.2f);
    EXPECT_EQ(take(), (Lines{"0 event shout 0 hey", "0 complete 1", "0 end", "0 start walk", "0 event footstep 1 left"}));
    EXPECT_EQ(state->getCurrent(0), walk);
    EXPECT_NEAR(walk->getTime(), 0.1f, 1e-6);

    // Behind a looping entry: at the end of the loop it is in.
    state->update(1.2f);
    TrackEntry* wave = state->addAnimation(0, "wave", false, 0);
    EXPECT_NEAR(wave->getDelay(), 2.0f, 1e-6);
    // A positive delay counts on the last entry's clock from its start.
    TrackEntry* jump = state->addAnimation(0, "jump", false, 0.3f);
    EXPECT_FLOAT_EQ(jump->getDelay(), 0.3f);
    take();
    // Walk stands at 1.3 and goes to 1.99, just short of 2.0, then to 2.01, which hands over to
    // wave. Another 0.3 takes wave past jump's delay, long before its own 2 s are over.
    state->update(0.69f);
    EXPECT_EQ(state->getCurrent(0), walk);
    state->update(0.02f);
    EXPECT_EQ(state->getCurrent(0), wave);
    state->update(0.3f);
    EXPECT_EQ(state->getCurrent(0), jump);

    // setAnimation drops what was queued.
    state->addAnimation(0, "wave", false, 0);
    state->setAnimation(0, "walk", false);
    EXPECT_EQ(state->getCurrent(0)->getNext(), nullptr);
}

TEST_F(SkeletonAnimation, AddOnAnEmptyTrackWaitsItsDelay) {
    // With nothing to wait behind, the entry becomes current and fires start at once, but its
    // clock holds for the delay. After 0.1 + 0.15 = 0.25 s it stands at 0.05.
    TrackEntry* entry = state->addAnimation(1, "walk", false, 0.2f);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(state->getTrackCount(), 2);
    EXPECT_EQ(take(), (Lines{"1 start walk"}));
    state->update(0.1f);
    EXPECT_TRUE(take().empty());
    state->update(0.15f);
    EXPECT_EQ(take(), (Lines{"1 event footstep 1 left"}));
    EXPECT_NEAR(entry->getTime(), 0.05f, 1e-6);
}

TEST_F(SkeletonAnimation, MixBlendsFromTheOldAnimation) {
    EXPECT_TRUE(stateData->setMix("walk", "wave", 0.5f));
    EXPECT_FALSE(stateData->setMix("walk", "nope", 0.5f));
    EXPECT_FLOAT_EQ(stateData->getMix(data->findAnimation("walk"), data->findAnimation("wave")), 0.5f);
    EXPECT_FLOAT_EQ(stateData->getMix(data->findAnimation("wave"), data->findAnimation("walk")), 0);

    TrackEntry* walk = state->setAnimation(0, "walk", true);
    state->update(0.75f);
    state->apply(*skeleton);
    EXPECT_NEAR(bone("arm").rotation, 45, kEps);
    TrackEntry* wave = state->setAnimation(0, "wave", true);
    EXPECT_EQ(wave->getMixingFrom(), walk);
    EXPECT_FLOAT_EQ(wave->getMixDuration(), 0.5f);
    // walk at 1.0 wraps to 0 (angle 0); wave at 0.25 is 11.25; half mixed.
    state->update(0.25f);
    state->apply(*skeleton);
    EXPECT_NEAR(bone("arm").rotation, 5.625f, kEps);
    // 0.55 s exceeds the 0.5 s mix, so walk is dropped and wave alone sets the arm: 45 degrees a
    // second * 0.55 = 24.75.
    state->update(0.3f);
    EXPECT_EQ(wave->getMixingFrom(), nullptr);
    state->apply(*skeleton);
    EXPECT_NEAR(bone("arm").rotation, 24.75f, kEps);
}

TEST_F(SkeletonAnimation, ZeroLengthAnimationCompletesAtOnce) {
    state->setAnimation(0, "idle", false);
    take();
    // Time 0 is already the end of an animation without length, so an update by 0 completes it.
    // The looping entry below completes once, not on each update.
    state->update(0);
    EXPECT_EQ(take(), (Lines{"0 complete 1"}));
    state->update(0.1f);
    EXPECT_EQ(take(), (Lines{"0 end"}));

    state->setAnimation(0, "idle", true);
    state->update(0);
    state->update(5);
    EXPECT_EQ(take(), (Lines{"0 start idle", "0 complete 1"}));
    EXPECT_NE(state->getCurrent(0), nullptr);
}

TEST_F(SkeletonAnimation, TimeScaleAndSeeking) {
    TrackEntry* entry = state->setAnimation(0, "walk", false);
    state->update(0.1f);
    take();
    entry->setTimeScale(0);
    state->update(5);
    EXPECT_NEAR(entry->getTime(), 0.1f, 1e-6);
    entry->setTimeScale(2);
    state->update(0.25f);
    EXPECT_NEAR(entry->getTime(), 0.6f, 1e-6);
    EXPECT_EQ(take(), (Lines{"0 event footstep 2 right"}));

    // A seek skips what lies between; a key at the new time fires on the next update.
    entry->setTimeScale(1);
    entry->setTime(0.05f);
    state->update(0.1f);
    EXPECT_TRUE(take().empty());
    entry->setTime(0.5f);
    state->update(0);
    EXPECT_EQ(take(), (Lines{"0 event footstep 2 right"}));

    // Paused at its end a non-looping entry stays current.
    entry->setTime(1);
    state->update(0);
    entry->setTimeScale(0);
    // The clock is at the end, where moving on would end the track; scale 0 holds it there.
    state->update(1);
    EXPECT_EQ(state->getCurrent(0), entry);
}

TEST_F(SkeletonAnimation, TracksClearAndCount) {
    // Unknown names and track indexes that are negative or too large give null and create no
    // track, so the count stays 0.
    EXPECT_EQ(state->setAnimation(0, "nope", false), nullptr);
    EXPECT_EQ(state->addAnimation(0, "nope", false, 0), nullptr);
    EXPECT_EQ(state->setAnimation(-1, "walk", false), nullptr);
    EXPECT_EQ(state->setAnimation(1 << 20, "walk", false), nullptr);
    EXPECT_EQ(state->getTrackCount(), 0);
    state->setAnimation(2, "walk", true);
    state->setAnimation(0, "wave", true);
    EXPECT_EQ(state->getTrackCount(), 3);
    EXPECT_EQ(state->getCurrent(1), nullptr);
    EXPECT_EQ(state->getCurrent(7), nullptr);
    take();
    state->clearTrack(2);
    EXPECT_EQ(take(), (Lines{"2 end"}));
    state->clearTrack(2);
    state->clearTrack(9);
    EXPECT_TRUE(take().empty());
    state->setAnimation(1, "jump", false);
    take();
    state->clearTracks();
    // Tracks end in index order. Track 2 was cleared before and gets no second end, but emptied
    // tracks still count.
    EXPECT_EQ(take(), (Lines{"0 end", "1 end"}));
    EXPECT_EQ(state->getTrackCount(), 3);
}

TEST_F(SkeletonAnimation, ListenersMayChangeTheStateWhileFiring) {
    int completions = 0;
    TrackEntry* jump = state->setAnimation(1, "jump", false);
    jump->setListener([&](AnimationState& s, int track, EventType type, const Event*, int) {
        if (type != EventType::Complete) return;
        ++completions;
        s.getCurrent(track)->setListener(nullptr);  // clears itself while running
        // This ends the very entry whose completion is being reported, so update() has to cope
        // with its track being emptied and another one filled in the middle of its run.
        s.clearTracks();
        s.setAnimation(0, "walk", true);
    });
    take();
    state->update(0.6f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(take(), (Lines{"1 event shout 0 hey", "1 complete 1", "1 end", "0 start walk"}));
    EXPECT_EQ(state->getCurrent(1), nullptr);
    ASSERT_NE(state->getCurrent(0), nullptr);
    // The ended entry stays readable until the next update.
    EXPECT_EQ(jump->getAnimation()->getName(), "jump");
    state->update(0.1f);
    EXPECT_EQ(take(), (Lines{"0 event footstep 1 left"}));
}
