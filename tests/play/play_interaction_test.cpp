// The animation presets and their optional values, on the engine clock: what a node looks
// like at chosen moments of each preset, when its callbacks come, what the Default forms
// choose, how many times a hint repeats, what stopping restores, moves with their sound,
// and the floating scores. Frames are 1 ms, so a sample lands at most 1 ms after its time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "engine/action/action.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/base/ref.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/utils/interaction.h"
#include "play/utils/union_data.h"
#include "support/gestures.h"
#include "support/node_probe.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::CallFunc;
using engine::Node;
using engine::Vec2;
using I = Interaction;
using kqtest::CallLog;
using kqtest::Expect;
using kqtest::FineClock;

namespace {

constexpr const char* kImage = "game/general/tipItem.png";
// The image the highlight hint shows for half of its step. It shares the plain image's name with
// "_blink" added.
constexpr const char* kImageBlink = "game/general/tipItem_blink.png";
const Vec2 kRest(200, 300);
// Three frames of 1 ms: a callback may come a frame or so late, but not by a visible amount.
constexpr float kTimeSlack = 3 * FineClock::kFine;

// Optional values for the Default forms; the temporaries live to the end of the call.
template <class T>
std::unique_ptr<UnionData> value(T v) {
    // The type of the argument decides the type of the value: 1 makes an int, 1.0f a float, true a
    // bool and a literal a string. The rows with wrong types rely on this.
    return UnionData::create(v);
}

// dynamic_cast lets null through as null, so a preset that returned no action gives -1 here
// instead of crashing.
float durationOf(engine::Action* action) {
    auto* finite = dynamic_cast<engine::FiniteTimeAction*>(action);
    return finite ? finite->getDuration() : -1;
}

class PresetTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        scene = kqtest::runScene();
        sprite = addSprite();
    }

    // A framework sprite at rest at (200, 300), scale 2, shown at full opacity.
    KQSprite* addSprite() {
        KQSprite* s = KQSprite::create(kImage, true);
        s->setPosition(kRest);
        s->setScale(2);
        scene->addChild(s);
        // Saving comes last, after position and scale are set, because the presets work from the
        // saved state: a pulse on this sprite peaks at 2.2, which is 1.1 times the saved 2.
        s->saveCurrentProperties();
        return s;
    }

    // Looks at direct children and no deeper. Labels are appended to the list given, which is not
    // cleared, so callers pass a fresh one.
    static int labelsIn(Node* parent, std::vector<engine::Label*>* out = nullptr) {
        int n = 0;
        for (Node* child : parent->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                ++n;
                if (out) out->push_back(label);
            }
        }
        return n;
    }

    engine::Scene* scene = nullptr;
    KQSprite* sprite = nullptr;
    // The CallLogs of the tests take this clock to stamp their calls, so it has to outlive them.
    // As a fixture member it does.
    FineClock clock;
};

// ---- one table over the presets: samples, callback times, returned duration ----

struct Row {
    // One preset call with what is expected of it. Times are in seconds from clock.start(), which
    // comes right after the call.
    const char* name;
    std::function<void(KQSprite*)> prepare;
    // Runs the preset with the start and end callbacks; gives the duration to compare with
    // the first end call, or -1 where there is none (loops).
    std::function<float(Node*, CallFunc* start, CallFunc* end)> run;
    // Checked in order while the clock moves forward, so the times must rise. A sample names just
    // the properties that matter at that moment.
    std::vector<Expect> samples;
    double startAt;  // -1: no start callback
    double endAt;
    // False for loops, which call back again with each cycle. For them the first call is checked
    // for its time and later ones are allowed.
    bool endsOnce;
};

void hidden(KQSprite* s) { s->setVisible(false); }
// The opacity given differs from what the preset should show at first, so the preset has to set
// it. The pop row starts at 100 and expects 255.
void hiddenAt(KQSprite* s, int opacity) {
    s->setVisible(false);
    s->setOpacity(static_cast<uint8_t>(opacity));
}

// Built when called and not as a constant, because the drop-in rows need the window's height from
// the running director. For most presets the factor stretches time, as when fade in takes 0.6 s
// and not 0.3 s at factor 2. For those that go "to scale" it is the final scale, and the time
// stays.
std::vector<Row> presetRows() {
    // 24 is half the image's 48. The node's scale of 2 does not enter into it, and the last 10 is
    // extra distance above the window.
    const float above = 24 + engine::Director::getInstance()->getWinSize().height + 10;  // image 48 high
    return {
        {"show pop after 0.25 s", [](KQSprite* s) { hiddenAt(s, 100); },
         [](Node* n, CallFunc* s, CallFunc* e) { return I::show(n, RHAniTypeShowPop, 0.25f, 1, 0.3f, s, e); },
         {Expect(0.1).scale(0).opacity(255).shown(false), Expect(0.325).scale(1.1f).shown(true), Expect(0.4).scale(2.2f),
          Expect(0.475).scale(2.1f), Expect(0.6).scale(2)},
         0.25, 0.55, true},
        {"show fade in, factor 2", [](KQSprite* s) { hiddenAt(s, 255); },
         [](Node* n, CallFunc* s, CallFunc* e) { return I::show(n, RHAniTypeShowFadeIn, 0, 2, 0.3f, s, e); },
         {Expect(0).opacity(0).shown(true), Expect(0.3).opacity(128).scale(2), Expect(0.7).opacity(255)}, 0, 0.6, true},
        {"show drop in after 0.25 s: start before the wait", [](KQSprite* s) { hiddenAt(s, 255); },
         [](Node* n, CallFunc* s, CallFunc* e) { return I::show(n, RHAniTypeShowDropIn, 0.25f, 1, 0.3f, s, e); },
         {Expect(0.1).scale(3).opacity(0).shown(false), Expect(0.35).scale(2.5f).opacity(128).shown(true),
          Expect(0.5).scale(2).opacity(255)},
         0, 0.45, true},
        {"show bounce", hidden,
         [](Node* n, CallFunc* s, CallFunc* e) { return I::show(n, RHAniTypeShowBounce, 0, 1, 0.3f, s, e); },
         {Expect(0.25).scale(2.4f, 2.2f).shown(true), Expect(0.35).scale(1.8f, 2.4f), Expect(0.47).scale(2.2f, 1.8f),
          Expect(0.6).scale(2)},
         0, 0.57, true},
        {"show pop to the factor's scale", hidden,
         [](Node* n, CallFunc* s, CallFunc* e) { return I::show(n, RHAniTypeShowPopToScale, 0, 3, 0.3f, s, e); },
         {Expect(0.075).scale(1.65f), Expect(0.225).scale(3.15f), Expect(0.35).scale(3)}, 0, 0.3, true},
        {"hide shrink where it stands after 0.25 s", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // The point (-9999, -9999) means no target, so the node shrinks in place. The shrink
             // takes 0.5 s after the 0.25 s delay, and the duration returned counts both: 0.75 s.
             return I::hide(n, RHAniTypeHideShrink, 0.25f, 1, Vec2(-9999, -9999), false, s, e);
         },
         {Expect(0.1).scale(2).shown(true).at(kRest), Expect(0.5).scale(1).at(kRest),
          Expect(0.8).scale(0).shown(false).at(kRest)},
         0.25, 0.75, true},
        {"hide shrink to a point, factor 2", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // Factor 2 makes the 0.5 s last 1 s, so 0.5 s is the middle: scale 1, at (300, 200)
             // between (200, 300) and (400, 100).
             return I::hide(n, RHAniTypeHideShrink, 0, 2, Vec2(400, 100), false, s, e);
         },
         {Expect(0.5).scale(1).at(Vec2(300, 200)).shown(true), Expect(1.1).scale(0).at(Vec2(400, 100)).shown(false)}, 0,
         1.0, true},
        {"hide fade out", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // Half of 255 is expected as 128 in the middle of the 0.5 s. The scale stays at 2,
             // which sets this preset apart from the one that grows as it fades.
             return I::hide(n, RHAniTypeHideFadeOut, 0, 1, Vec2(-9999, -9999), false, s, e);
         },
         {Expect(0.25).opacity(128).scale(2).shown(true), Expect(0.6).opacity(0).shown(false)}, 0, 0.5, true},
        {"hide grow and fade", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // Grows to 1.5 times the scale, from 2 to 3, while it fades, so the middle shows 2.5
             // with half the opacity.
             return I::hide(n, RHAniTypeHideGrowFade, 0, 1, Vec2(-9999, -9999), false, s, e);
         },
         {Expect(0.25).scale(2.5f).opacity(128), Expect(0.6).scale(3).opacity(0).shown(false)}, 0, 0.5, true},
        {"hide pulse to the factor's scale", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // Here 1.5 is a scale and not a time factor. The node first goes to 1.1 times it,
             // 1.65, in 0.15 s and then to 1.5. At 0.075 s it is midway between 2 and 1.65, at
             // 1.825.
             return I::hide(n, RHAniTypeHidePulse, 0, 1.5f, Vec2(-9999, -9999), false, s, e);
         },
         {Expect(0.075).scale(1.825f).shown(true), Expect(0.15).scale(1.65f), Expect(0.35).scale(1.5f).shown(false)}, 0,
         0.3, true},
        {"change squeeze after 0.25 s, factor 2", nullptr,
         [](Node* n, CallFunc*, CallFunc* e) { return I::change(n, RHAniTypeChangeSqueeze, 0.25f, 2, e); },
         {Expect(0.1).scale(2), Expect(0.55).scale(1.7f), Expect(0.75).scale(1.9f), Expect(0.89).scale(1.74f),
          Expect(1.05).scale(1.8f)},
         -1, 0.99, true},
        {"idle breathe after 0.25 s", nullptr,
         [](Node* n, CallFunc*, CallFunc* e) {
             // After the delay a cycle is 1.5 s up to 2.1 and 1.5 s down to 1.9, so the end call
             // comes at 0.25 + 3 = 3.25 s with the node at its smallest. The second cycle rises
             // from 1.9 and passes 2.0 at 4.0 s.
             I::idle(n, RHAniTypeIdleBreathe, 0.25f, 1, e);
             // A loop has no duration of its own, and -1 makes the test skip that comparison.
             return -1.0f;
         },
         {Expect(0.1).scale(2), Expect(1.0).scale(2.05f), Expect(1.75).scale(2.1f), Expect(2.5).scale(2.0f),
          Expect(3.25).scale(1.9f), Expect(4.0).scale(2.0f)},
         -1, 3.25, false},
        {"idle pulse, factor 0.5", nullptr,
         [](Node* n, CallFunc*, CallFunc* e) {
             // Factor 0.5 halves the cycle of 1.6 s: up to 2.2 in 0.4 s and back by 0.8 s, where
             // the first end call comes.
             I::idle(n, RHAniTypeIdlePulse, 0, 0.5f, e);
             return -1.0f;
         },
         {Expect(0.4).scale(2.2f), Expect(0.8).scale(2), Expect(1.2).scale(2.2f)}, -1, 0.8, false},
        {"idle wobble", nullptr,
         [](Node* n, CallFunc*, CallFunc* e) {
             // Width and height swing against each other: at 1.5 s the node is widest and flattest
             // at (2.1, 1.9), and at 3.0 s, the end of a cycle, it is the reverse.
             I::idle(n, RHAniTypeIdleWobble, 0, 1, e);
             return -1.0f;
         },
         {Expect(0.5).scale(2, 2.08f), Expect(1.0).scale(2.08f, 1.98f), Expect(1.5).scale(2.1f, 1.9f),
          Expect(2.0).scale(2, 1.92f), Expect(2.5).scale(1.92f, 2.02f), Expect(3.0).scale(1.9f, 2.1f)},
         -1, 3.0, false},
        {"hint scale pulse twice", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // The arguments after the kind are delay, times, for ever, pause and time factor. One
             // pulse takes 0.3 s, so two end at 0.6 s with peaks at 0.15 s and 0.45 s. The pause
             // of 5 plays no part when the hint is not for ever.
             return durationOf(I::tip(n, RHAniTypeTipScalePulse, 0, 2, false, 5, 1, s, e));
         },
         {Expect(0.15).scale(2.2f), Expect(0.3).scale(2), Expect(0.45).scale(2.2f), Expect(0.7).scale(2)}, 0, 0.6, true},
        {"hint fade blink", [](KQSprite* s) { hiddenAt(s, 255); },
         [](Node* n, CallFunc* s, CallFunc* e) {
             // One blink takes 3 s: up to 76 by 0.5 s and to 204 by 1.5 s, then the same way down.
             // It ends at opacity 0 but still visible, as the hint does not hide the node.
             return durationOf(I::tip(n, RHAniTypeTipFadeBlink, 0, 1, false, 5, 1, s, e));
         },
         {Expect(0).opacity(0).shown(true), Expect(0.25).opacity(38), Expect(0.5).opacity(76), Expect(1.5).opacity(204),
          Expect(2.5).opacity(76), Expect(3.1).opacity(0).shown(true)},
         0, 3.0, true},
        {"hint fade dip, duration 0.5", [](KQSprite* s) { s->setOpacity(100); },
         [](Node* n, CallFunc* s, CallFunc* e) {
             // The reverse of the blink, from 255 down to 76 and up again. Factor 0.5 halves its 3
             // s, so the low point comes at 0.75 s. The prepared opacity of 100 is overridden at
             // the start.
             return durationOf(I::tip(n, RHAniTypeTipFadeDip, 0, 1, false, 5, 0.5f, s, e));
         },
         {Expect(0).opacity(255), Expect(0.25).opacity(204), Expect(0.75).opacity(76), Expect(1.25).opacity(204),
          Expect(1.6).opacity(255)},
         0, 1.5, true},
        {"hint shake", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // The outermost angles lie 0.11 s apart, right, left and right again, before the node
             // returns upright at 0.34 s.
             return durationOf(I::tip(n, RHAniTypeTipShake, 0, 1, false, 5, 1, s, e));
         },
         {Expect(0.06).rotation(8), Expect(0.17).rotation(-8), Expect(0.28).rotation(8), Expect(0.4).rotation(0)}, 0,
         0.34, true},
        {"hint swing", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // Half a second out to 15 degrees, a second to the other side, a second back and half
             // a second to upright make up the 3 s.
             return durationOf(I::tip(n, RHAniTypeTipSwing, 0, 1, false, 5, 1, s, e));
         },
         {Expect(0.5).rotation(15), Expect(1.5).rotation(-15), Expect(2.5).rotation(15), Expect(3.1).rotation(0)}, 0,
         3.0, true},
        {"hint blink for ever, hidden for the 1 s pause", [](KQSprite* s) { hiddenAt(s, 200); },
         [](Node* n, CallFunc* s, CallFunc* e) {
             // Starts from the opacity the node has: 200 to 255 gives 228 at 0.25 s. Two blinks
             // end at 2.0 s, and the node is hidden until 3.0 s. The next round starts from 127,
             // so 0.25 s into it the opacity is 191.
             I::tip(n, RHAniTypeTipBlink, 0, 2, true, 1, 1, s, e);
             return -1.0f;
         },
         {Expect(0).shown(true), Expect(0.25).opacity(228), Expect(1.0).opacity(127), Expect(1.5).opacity(255),
          Expect(2.0).opacity(127), Expect(2.5).shown(false), Expect(3.25).shown(true).opacity(191)},
         0, 2.0, false},
        {"move eased to target + offset", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // The offset is added to the target: (400 + 10, 300 - 20) = (410, 280). At 0.1 s,
             // half the time, the easing is at the halfway point (305, 290).
             return I::move(n, RHAniTypeMoveEased, Vec2(400, 300), 0, 0, Vec2(10, -20), 1, s, e);
         },
         {Expect(0.1).at(Vec2(305, 290)), Expect(0.25).at(Vec2(410, 280))}, 0, 0.2, true},
        {"move slow, factor 2", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // The factor doubles the preset's 0.5 s, so half the way is done at 0.5 s.
             return I::move(n, RHAniTypeMoveSlow, Vec2(400, 300), 0, 0, Vec2::ZERO, 2, s, e);
         },
         {Expect(0.5).at(Vec2(300, 300)), Expect(1.05).at(Vec2(400, 300))}, 0, 1.0, true},
        {"move linear in the duration given", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // The 0.4 s given takes the place of the preset's own time. After 0.1 s a quarter of
             // the 200 units is covered, which is y 350.
             return I::move(n, RHAniTypeMoveLinear, Vec2(200, 500), 0, 0.4f, Vec2::ZERO, 1, s, e);
         },
         {Expect(0.1).at(Vec2(200, 350)), Expect(0.45).at(Vec2(200, 500))}, 0, 0.4, true},
        {"move quick after 0.25 s", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // The start call waits for the delay here, unlike in the drop-in show. The move then
             // takes 0.3 s, so at 0.4 s the node is halfway to x 500.
             return I::move(n, RHAniTypeMoveQuick, Vec2(500, 300), 0.25f, 0, Vec2::ZERO, 1, s, e);
         },
         {Expect(0.2).at(kRest), Expect(0.4).at(Vec2(350, 300)), Expect(0.6).at(Vec2(500, 300))}, 0.25, 0.55, true},
        {"move drop in from above the window", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // The node jumps at once to the target's x above the window. It falls 20 below the
             // target, comes back to 10 above it and settles at 0.55 s.
             return I::move(n, RHAniTypeMoveDropIn, Vec2(400, 300), 0, 0, Vec2::ZERO, 1, s, e);
         },
         {Expect(0).at(Vec2(400, above)), Expect(0.24).at(Vec2(400, 280)), Expect(0.42).at(Vec2(400, 310)),
          Expect(0.6).at(Vec2(400, 300))},
         0, 0.55, true},
        {"move drop in, duration 2 and an offset", nullptr,
         [](Node* n, CallFunc* s, CallFunc* e) {
             // For this preset the duration acts as a multiplier: 0.24, 0.42 and 0.55 s become
             // 0.48, 0.84 and 1.1 s. The offset moves the target to (410, 305), and the bounces
             // shift with it, but not the starting height.
             return I::move(n, RHAniTypeMoveDropIn, Vec2(400, 300), 0, 2, Vec2(10, 5), 1, s, e);
         },
         {Expect(0).at(Vec2(410, above)), Expect(0.48).at(Vec2(410, 285)), Expect(0.84).at(Vec2(410, 315)),
          Expect(1.2).at(Vec2(410, 305))},
         0, 1.1, true},
    };
}

TEST_F(PresetTest, PresetsLookAsPlannedAndCallBackOnTime) {
    for (const Row& row : presetRows()) {
        SCOPED_TRACE(row.name);
        // A fresh sprite for each row, so no scale, opacity or action is carried over from the
        // preset before.
        KQSprite* node = addSprite();
        if (row.prepare) row.prepare(node);
        CallLog start(clock), end(clock);
        const float duration = row.run(node, start.action(), end.action());
        // The preset is started first and the time is counted from here, so its work at the moment
        // of the call is already visible in a sample at time 0.
        clock.start();
        for (const Expect& sample : row.samples) {
            clock.advanceTo(sample.time());
            sample.check(node, row.name);
        }
        // Half a second past the end gives a preset that should have finished time to call back
        // again by mistake.
        clock.advanceTo(row.endAt + 0.5);
        if (row.startAt >= 0) {
            // The list must be known to hold something before its first entry is read, hence
            // ASSERT.
            ASSERT_FALSE(start.times().empty());
            EXPECT_NEAR(start.times()[0], row.startAt, kTimeSlack);
            if (row.endsOnce) {
                EXPECT_EQ(start.times().size(), 1u);
            }
        } else {
            EXPECT_TRUE(start.times().empty());
        }
        ASSERT_FALSE(end.times().empty());
        EXPECT_NEAR(end.times()[0], row.endAt, kTimeSlack);
        if (row.endsOnce) {
            EXPECT_EQ(end.times().size(), 1u);
        }
        // The duration returned has to match the moment of the end call, delay included, since
        // callers may time their next step by it.
        if (duration >= 0) {
            EXPECT_NEAR(end.times()[0], duration, kTimeSlack);
        }
        node->removeFromParent();
    }
}

TEST_F(PresetTest, LoopsCloseEveryCycleWithTheEndCallback) {
    CallLog idleEnd(clock), tipEnd(clock);
    KQSprite* other = addSprite();
    I::idle(sprite, RHAniTypeIdlePulse, 0, 1, idleEnd.action());   // 1.6 s a cycle
    I::tipWithEndFunc(other, RHAniTypeTipScalePulse, tipEnd.action());  // 0.9 s and a 5 s pause
    clock.start();
    clock.advanceTo(12.5);
    // Seven cycles of 1.6 s end at 11.2 s and the eighth would end at 12.8 s, just after the clock
    // stops.
    ASSERT_EQ(idleEnd.times().size(), 7u);
    for (size_t i = 0; i < idleEnd.times().size(); ++i) EXPECT_NEAR(idleEnd.times()[i], 1.6 * (i + 1), 0.01);
    ASSERT_EQ(tipEnd.times().size(), 2u);
    EXPECT_NEAR(tipEnd.times()[0], 0.9, kTimeSlack);
    // The second end comes after the pause and another round: 0.9 + 5 + 0.9 = 6.8 s. The third
    // would be at 12.7 s. The slack is wider than for a first call because frame rounding can add
    // up over the cycles.
    EXPECT_NEAR(tipEnd.times()[1], 6.8, 0.01);
}

// ---- the nodes they act on, and their tags ----

TEST_F(PresetTest, OnlyMoveAndScoreActOnNodesWithoutTheMixIn) {
    Node* plain = Node::create();
    plain->setPosition(kRest);
    scene->addChild(plain);
    // The same expectations hold for no node at all and for a plain engine node: a duration of 0
    // or no action, and no crash in the stop calls.
    for (Node* node : {static_cast<Node*>(nullptr), plain}) {
        EXPECT_EQ(I::change(node, 0, 0, 1, nullptr), 0);
        EXPECT_EQ(I::idle(node, 0, 0, 1, nullptr), nullptr);
        EXPECT_EQ(I::show(node, 0, 0, 1, 0.3f, nullptr, nullptr), 0);
        EXPECT_EQ(I::hide(node, 1, 0, 1, Vec2(-9999, -9999), false, nullptr, nullptr), 0);
        EXPECT_EQ(I::tip(node, 0, 0, 0, true, 5, 1, nullptr, nullptr), nullptr);
        I::stopIdle(node);
        I::stopTip(node);
    }
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0u);
    // Hint kind 2 swaps images: framework sprites only, not every node with the mix-in.
    KQLayer* layer = KQLayer::create();
    scene->addChild(layer);
    EXPECT_EQ(I::tip(layer, RHAniTypeTipHighlightImage, 0, 1, false, 5, 1, nullptr, nullptr), nullptr);
    // The layer is refused just for the image hint. The scale pulse needs no more than the mix-in.
    EXPECT_NE(I::tip(layer, RHAniTypeTipScalePulse, 0, 1, false, 5, 1, nullptr, nullptr), nullptr);

    EXPECT_NEAR(I::moveWithEndFunc(plain, 0, Vec2(300, 300), nullptr), 0.2f, 1e-5f);
    I::score(plain, 0, Vec2::ZERO, I::kScoreFont, 1, 1, nullptr);
    // The label goes to the node's parent, so it is looked for in the scene and not in the node.
    EXPECT_EQ(labelsIn(scene), 1);
    clock.start();
    clock.advanceTo(0.3);
    Expect(0.3).at(Vec2(300, 300)).check(plain, "moved");
}

TEST_F(PresetTest, UnknownKindsDoNothing) {
    // The numbers are the nearest ones outside the range on both sides, so a new kind added to a
    // preset means moving the upper one here.
    for (int kind : {-1, 2}) EXPECT_EQ(I::change(sprite, kind, 0, 1, nullptr), 0);
    for (int kind : {-1, 3}) EXPECT_EQ(I::idle(sprite, kind, 0, 1, nullptr), nullptr);
    for (int kind : {-1, 5}) EXPECT_EQ(I::showWithEndFunc(sprite, kind, nullptr), 0);
    for (int kind : {-1, 4}) EXPECT_EQ(I::hideWithEndFunc(sprite, kind, nullptr), 0);
    for (int kind : {-1, 7}) EXPECT_EQ(I::tipWithEndFunc(sprite, kind, nullptr), nullptr);
    for (int kind : {-1, 5}) EXPECT_EQ(I::moveWithEndFunc(sprite, kind, Vec2(1, 1), nullptr), 0);
    for (int kind : {-1, 2}) I::score(sprite, kind, Vec2::ZERO, I::kScoreFont, 1, 1, nullptr);
    // No call may leave even an empty action running on the sprite.
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(labelsIn(scene), 0);
}

TEST_F(PresetTest, EachPresetRunsUnderItsTagAndIsFoundByItsQuery) {
    struct TagRow {
        const char* name;
        std::function<void(Node*)> run;
        // Written as plain numbers, so changing a tag constant shows up here. Hints 4 and 5 share
        // 99990, and a delayed move uses the same tag as a direct one, while idle and hint have
        // separate tags for their delay.
        int tag;
        std::function<bool(Node*)> query;
        bool endsWithin2s;
    };
    const std::vector<TagRow> rows = {
        {"change", [](Node* n) { I::change(n, 0, 0, 1, nullptr); }, 100000, I::isChange, true},
        {"idle", [](Node* n) { I::idle(n, 0, 0, 1, nullptr); }, 99998, I::isIdle, false},
        {"idle, delayed", [](Node* n) { I::idle(n, 0, 1, 1, nullptr); }, 99999, I::isIdle, false},
        {"show", [](Node* n) { I::showWithEndFunc(n, 0, nullptr); }, 99997, I::isShow, true},
        {"hide", [](Node* n) { I::hideWithEndFunc(n, 1, nullptr); }, 99996, I::isHide, true},
        {"hint, delayed", [](Node* n) { I::tip(n, 0, 1, 0, true, 5, 1, nullptr, nullptr); }, 99995, I::isTip, false},
        {"hint 0", [](Node* n) { I::tipWithEndFunc(n, 0, nullptr); }, 99994, I::isTip, false},
        {"hint 1", [](Node* n) { I::tipWithEndFunc(n, 1, nullptr); }, 99993, I::isTip, false},
        {"hint 2", [](Node* n) { I::tipWithEndFunc(n, 2, nullptr); }, 99992, I::isTip, false},
        {"hint 3", [](Node* n) { I::tipWithEndFunc(n, 3, nullptr); }, 99991, I::isTip, false},
        {"hint 4", [](Node* n) { I::tipWithEndFunc(n, 4, nullptr); }, 99990, I::isTip, false},
        {"hint 5", [](Node* n) { I::tipWithEndFunc(n, 5, nullptr); }, 99990, I::isTip, false},
        {"hint 6", [](Node* n) { I::tipWithEndFunc(n, 6, nullptr); }, 99988, I::isTip, false},
        {"hint 0 once", [](Node* n) { I::tip(n, 0, 0, 1, false, 5, 1, nullptr, nullptr); }, 99994, I::isTip, true},
        {"move", [](Node* n) { I::moveWithEndFunc(n, 0, Vec2(1, 1), nullptr); }, 99989, I::isMove, true},
        {"move, delayed", [](Node* n) { I::moveDelayWithEndFunc(n, 0, Vec2(1, 1), 0.5f, nullptr); }, 99989, I::isMove,
         true},
    };
    // All the queries are put to every node, so a query that also answers for another preset's tag
    // is found out.
    const std::vector<std::function<bool(Node*)>> queries = {I::isChange, I::isIdle, I::isShow,
                                                             I::isHide,   I::isTip,  I::isMove};
    for (const TagRow& row : rows) {
        SCOPED_TRACE(row.name);
        KQSprite* node = addSprite();
        row.run(node);
        EXPECT_NE(node->getActionByTag(row.tag), nullptr);
        // A preset must run as a single action, delay and callbacks included, so that stopping one
        // tag stops all of it.
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        int answering = 0;
        for (const auto& query : queries) answering += query(node) ? 1 : 0;
        EXPECT_TRUE(row.query(node));
        EXPECT_EQ(answering, 1) << "one query answers for one preset";
        clock.start();
        clock.advanceTo(2);
        // Delayed idles and hints have started by now, so their query has to hold both during the
        // delay and after it.
        EXPECT_EQ(row.query(node), !row.endsWithin2s);
        node->removeFromParent();
    }
}

// ---- the Default forms and their values ----

TEST_F(PresetTest, DefaultFormsTakeValuesOfTheirTypeAndOtherwiseTheDefault) {
    // The clock is never moved for these rows: the duration returned is enough to tell which
    // values were taken and which fell back to the default.
    struct DefaultRow {
        const char* name;
        std::function<float(Node*)> run;
        float duration;
    };
    auto finite = [](engine::Action* a) { return durationOf(a); };
    const std::vector<DefaultRow> rows = {
        {"show, no values", [](Node* n) { return I::showDefault(n, 1); }, 0.3f},
        {"show, values of their type",
         [](Node* n) { return I::showDefault(n, 1, value(0.5f).get(), value(2.0f).get(), value(0.2f).get()); }, 0.9f},
        {"show, values of other types",
         [](Node* n) { return I::showDefault(n, 1, value(1).get(), value(true).get(), value("0.2").get()); }, 0.3f},
        {"show, empty values",
         [](Node* n) {
             // A value that exists but is empty counts the same as a null pointer.
             return I::showDefault(n, 1, UnionData::create().get(), UnionData::create().get(), UnionData::create().get());
         },
         0.3f},
        {"hide, factor 3", [](Node* n) { return I::hideDefault(n, 1, nullptr, value(3.0f).get()); }, 1.5f},
        {"hide, factor as an int", [](Node* n) { return I::hideDefault(n, 1, nullptr, value(3).get()); }, 0.5f},
        {"change, delay 0.5", [](Node* n) { return I::changeDefault(n, 0, value(0.5f).get()); }, 0.87f},
        {"change, delay as a bool", [](Node* n) { return I::changeDefault(n, 0, value(true).get()); }, 0.37f},
        {"move, all of their type",
         [](Node* n) {
             // All values are taken: a delay of 0.25 s plus a duration of 0.5 s times the factor 2
             // gives 1.25 s. The offset does not affect the time.
             return I::moveDefault(n, 0, Vec2(1, 1), value(0.25f).get(), value(0.5f).get(), value(Vec2(3, 3)).get(),
                                   value(2.0f).get());
         },
         1.25f},
        {"move, duration as an int", [](Node* n) { return I::moveDefault(n, 0, Vec2(1, 1), nullptr, value(5).get()); },
         0.2f},
        {"hint once, times 2", [&](Node* n) { return finite(I::tipNotRepeat(n, 0, nullptr, value(2).get())); }, 0.6f},
        {"hint once, times as a float",
         [&](Node* n) { return finite(I::tipNotRepeat(n, 0, nullptr, value(2.0f).get())); }, 0.9f},
        {"hint, forever false", [&](Node* n) { return finite(I::tipDefault(n, 0, nullptr, nullptr, value(false).get())); },
         0.9f},
        {"hint, duration 2", [&](Node* n) {
             // Three pulses of 0.3 s by default make 0.9 s, and the factor 2 doubles that to 1.8
             // s.
             return finite(I::tipDefault(n, 0, nullptr, nullptr, value(false).get(), nullptr, value(2.0f).get()));
         },
         1.8f},
    };
    for (const DefaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        KQSprite* node = addSprite();
        EXPECT_NEAR(row.run(node), row.duration, 1e-5f);
        node->removeFromParent();
    }

    // Forever unless a bool says otherwise; a delayed start only for a float delay.
    EXPECT_NE(dynamic_cast<engine::RepeatForever*>(I::tipDefault(sprite, 0, nullptr, nullptr, value(0).get())),
              nullptr);
    // The tag tells whether the delay was taken: the float starts the delayed form, and the int is
    // ignored, so the idle begins at once.
    EXPECT_EQ(I::idleDefault(sprite, 0, value(0.5f).get())->getTag(), I::kTagIdleDelay);
    EXPECT_EQ(I::idleDefault(sprite, 0, value(1).get())->getTag(), I::kTagIdle);
}

TEST_F(PresetTest, DefaultFormsCallOnlyCallbackValues) {
    CallLog start(clock), end(clock);
    auto startValue = UnionData::create(start.action());
    auto endValue = UnionData::create(end.action());
    KQSprite* wrong = addSprite();
    I::showDefault(sprite, 0, nullptr, nullptr, nullptr, startValue.get(), endValue.get());
    // An int and a point stand where the callbacks should be. They are ignored, and the show
    // itself runs as usual.
    I::showDefault(wrong, 0, nullptr, nullptr, nullptr, value(1).get(), value(Vec2(1, 1)).get());
    clock.start();
    clock.advanceTo(1);
    EXPECT_EQ(start.times().size(), 1u);
    EXPECT_EQ(end.times().size(), 1u);
}

TEST_F(PresetTest, HideDefaultChoosesItsTargetAndRemoval) {
    KQSprite* kept = addSprite();
    // The target (0, 0) is a real point and must not be mistaken for none. Halfway through the 0.5
    // s the sprite is at x 100.
    I::hideDefault(sprite, 0, nullptr, nullptr, value(Vec2(0, 0)).get(), value(true).get());
    // A string and an int are given for target and removal. Neither type fits, so this sprite
    // stays in place and is not removed.
    I::hideDefault(kept, 0, nullptr, nullptr, value("0,0").get(), value(1).get());
    clock.start();
    clock.advanceTo(0.25);
    EXPECT_NEAR(sprite->getPosition().x, 100, 1);
    EXPECT_EQ(kept->getPosition(), kRest) << "a target that is no point: where the node stands";
    // Taken before the hide ends, since the removal would otherwise free the sprite that is asked
    // for its parent below.
    engine::RefPtr<KQSprite> hold(sprite);
    clock.advanceTo(0.6);
    EXPECT_EQ(sprite->getParent(), nullptr);
    // Without the removal flag the node is hidden at the end but remains a child of the scene.
    EXPECT_EQ(kept->getParent(), scene);
    EXPECT_FALSE(kept->isVisible());
}

TEST(UnionDataTest, TypeTestsAndGettersTellTheValue) {
    auto none = UnionData::create();
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(none->getType(), 0);
    const auto i = UnionData::create(-7);
    const auto f = UnionData::create(2.5f);
    const auto b = UnionData::create(true);
    const auto s = UnionData::create(std::string("text"));
    // A char pointer would convert to bool more readily than to std::string, so the literal is
    // tested apart from the string to make sure it arrives as text.
    const auto c = UnionData::create("literal");
    const auto v = UnionData::create(Vec2(1, 2));
    const auto z = UnionData::create(engine::Size(3, 4));
    const auto r = UnionData::create(engine::Rect(5, 6, 7, 8));
    // An action without a function is still a callback value: the type follows from what was
    // passed, not from whether it does anything.
    const auto cf = UnionData::create(engine::CallFunc::create(nullptr));
    const std::vector<std::pair<const UnionData*, int>> types = {{i.get(), 1}, {f.get(), 2}, {b.get(), 3},
                                                                 {s.get(), 4}, {c.get(), 4}, {v.get(), 5},
                                                                 {z.get(), 6}, {r.get(), 7}, {cf.get(), 8}};
    for (const auto& [data, type] : types) {
        EXPECT_EQ(data->getType(), type);
        // The order matters: the position of a test in this array has to equal the type number it
        // stands for, as the loop below compares the two.
        const bool tests[] = {data->isEmpty(),  data->isInt(),  data->isFloat(), data->isBool(),    data->isString(),
                              data->isVec2(),   data->isSize(), data->isRect(),  data->isCallFunc()};
        // For each value exactly one of the nine tests may be true.
        for (int t = 0; t <= 8; ++t) EXPECT_EQ(tests[t], t == type) << "type " << type << " test " << t;
    }
    EXPECT_EQ(i->getInt(), -7);
    EXPECT_EQ(f->getFloat(), 2.5f);
    EXPECT_TRUE(b->getBool());
    EXPECT_EQ(s->getString(), "text");
    EXPECT_EQ(c->getString(), "literal");
    EXPECT_EQ(v->getVec2(), Vec2(1, 2));
    EXPECT_EQ(z->getSize().height, 4);
    EXPECT_EQ(r->getRect().size.width, 7);
    EXPECT_NE(cf->getCallFunc(), nullptr);
    // Only the field of the type is set.
    EXPECT_EQ(f->getInt(), 0);
    EXPECT_EQ(i->getString(), "");
}

TEST_F(PresetTest, ACallbackValueKeepsItsActionPastTheFrameItWasMadeIn) {
    CallLog end(clock);
    std::unique_ptr<UnionData> later;
    {
        // Only the auto-release pool holds a fresh action; the value must hold it too.
        engine::CallFunc* fresh = engine::CallFunc::create([&end] { end.action()->execute(); });
        later = UnionData::create(fresh);
    }
    // The frames and the clearing drop the pool's reference, so from here on the value is the only
    // holder of the action.
    kqtest::step(2);
    engine::AutoreleasePool::getInstance()->clear();
    ASSERT_NE(later->getCallFunc(), nullptr);
    I::showDefault(sprite, 1, nullptr, nullptr, nullptr, nullptr, later.get());
    clock.start();
    clock.advanceTo(0.5);
    EXPECT_EQ(end.times().size(), 1u);
    // Counted after the show has finished and given up its own reference, so that resetting the
    // value drops the last one and the count falls by exactly one.
    const int alive = engine::Action::aliveCount();
    later.reset();
    EXPECT_EQ(engine::Action::aliveCount(), alive - 1) << "the value let go of its action";
}

// ---- hints: repeats, negative scales, stopping ----

TEST_F(PresetTest, HintsRepeatTheirStepTheGivenTimesOrTheirKindsDefault) {
    struct CountRow {
        int kind;
        // Must rise once per step. Shake and swing reach their positive angle twice in a step and
        // the negative one once, so their angle is negated. Opacity is turned round for the dip,
        // which has a low point and not a peak.
        std::function<float(KQSprite*)> probe;
        float threshold;  // a step counts each time the probe rises above it
    };
    const std::vector<CountRow> rows = {
        {0, [](KQSprite* s) { return s->getScaleX(); }, 2.15f},
        {1, [](KQSprite* s) { return static_cast<float>(s->getOpacity()); }, 190},
        {2, [](KQSprite* s) { return s->getSpriteFileName() == kImageBlink ? 1.0f : 0.0f; }, 0.5f},
        {3, [](KQSprite* s) { return 255.0f - s->getOpacity(); }, 165},
        {4, [](KQSprite* s) { return -s->getRotation(); }, 6},
        {5, [](KQSprite* s) { return -s->getRotation(); }, 13},
        {6, [](KQSprite* s) { return static_cast<float>(s->getOpacity()); }, 250},
    };
    for (const CountRow& row : rows) {
        for (int times : {-1, 0, 1, 2}) {
            SCOPED_TRACE("kind " + std::to_string(row.kind) + ", times " + std::to_string(times));
            KQSprite* node = addSprite();
            // Starts the opacity away from its peaks, so the hints that raise it begin below their
            // threshold.
            node->setOpacity(0);
            CallLog end(clock);
            // A quarter of the usual time keeps each run inside the 4 s that the loop below
            // allows.
            I::tip(node, row.kind, 0, times, false, 5, 0.25f, nullptr, end.action());
            clock.start();
            int steps = 0;
            // Taken from the state at the start, so a probe that is already high is not counted as
            // a step.
            bool above = row.probe(node) > row.threshold;
            for (int ms = 0; ms < 4000 && end.times().empty(); ++ms) {
                clock.advanceTo(ms * 0.001);
                const bool now = row.probe(node) > row.threshold;
                // Counts the crossing, not the time spent above: a peak lasts for many 1 ms frames
                // but must add one.
                if (now && !above) ++steps;
                above = now;
            }
            // -1 and 0 both mean the kind's own number, 4 for shake and swing and 3 for the rest.
            const int expected = times >= 1 ? times : (row.kind == 4 || row.kind == 5 ? 4 : 3);
            EXPECT_EQ(steps, expected);
            // Also fails if the loop ran out of time, because then no end call has come.
            EXPECT_EQ(end.times().size(), 1u);
            node->removeFromParent();
        }
    }
}

TEST_F(PresetTest, ScalePulseFollowsAMirroredSavedScale) {
    // The pulse multiplies the saved scale and keeps its sign, so -1 becomes -1.1. Adding a fixed
    // 0.1 would shrink the mirrored axis.
    sprite->setScale(-1, 1);
    sprite->saveCurrentScale();
    I::tip(sprite, RHAniTypeTipScalePulse, 0, 1, false, 5, 1, nullptr, nullptr);
    clock.start();
    clock.advanceTo(0.15);
    Expect(0.15).scale(-1.1f, 1.1f).check(sprite, "grown");
    clock.advanceTo(0.35);
    Expect(0.35).scale(-1, 1).check(sprite, "back");
}

TEST_F(PresetTest, HighlightHintSwapsToTheBlinkImageAndBack) {
    I::tip(sprite, RHAniTypeTipHighlightImage, 0, 1, false, 5, 1, nullptr, nullptr);
    clock.start();
    // The first half of the step shows the normal image and the second half the blink image, so
    // 0.25 s and 0.75 s fall in the middle of each.
    clock.advanceTo(0.25);
    EXPECT_EQ(sprite->getSpriteFileName(), kImage);
    clock.advanceTo(0.75);
    EXPECT_EQ(sprite->getSpriteFileName(), kImageBlink);
    // The texture is compared too, since the file name alone could change without a new picture on
    // the sprite.
    EXPECT_EQ(sprite->getTexture(), kqtest::cachedTexture(kImageBlink));
    clock.advanceTo(1.1);
    EXPECT_EQ(sprite->getSpriteFileName(), kImage);
}

// Every hint kind stopped in its middle comes back to rest and stays there.
TEST_F(PresetTest, StopTipRestoresWhatEachHintChanged) {
    struct StopRow {
        int kind;
        double stopAt;
        // The state right after the stop and still 3 s later. The blink and dip hints rest at a
        // fixed opacity, 0 and 255, and not at the saved 180. For the image hint nothing is listed
        // here, as its result is the file name.
        Expect rest;
        const char* image;
    };
    const std::vector<StopRow> rows = {
        {0, 0.1, Expect(0).scale(2), kImage},
        {1, 1.2, Expect(0).opacity(0), kImage},
        {2, 0.7, Expect(0), kImage},
        {3, 1.2, Expect(0).opacity(255), kImage},
        {4, 0.1, Expect(0).rotation(30), kImage},
        {5, 0.3, Expect(0).rotation(30), kImage},
        // The blink changes visibility and opacity: the saved ones come back.
        {6, 4.0, Expect(0).shown(true).opacity(180), kImage},  // in its pause, hidden
        {6, 0.2, Expect(0).shown(true).opacity(180), kImage},
    };
    for (const StopRow& row : rows) {
        SCOPED_TRACE("kind " + std::to_string(row.kind) + " stopped at " + std::to_string(row.stopAt));
        KQSprite* node = addSprite();
        // An angle of 30 and an opacity of 180 are values that no hint uses itself, so a return to
        // the saved state cannot be confused with a preset's own resting value.
        node->setRotation(30);
        node->setOpacity(180);
        node->saveCurrentProperties();
        I::tipWithEndFunc(node, row.kind, nullptr);
        clock.start();
        clock.advanceTo(row.stopAt);
        // The hint must still be running, or the stop below would have nothing to restore.
        ASSERT_TRUE(I::isTip(node));
        I::stopTip(node);
        EXPECT_FALSE(I::isTip(node));
        kqtest::step(1, FineClock::kFine);  // the fades of the stop take one frame
        row.rest.check(node, "after the stop");
        EXPECT_EQ(node->getSpriteFileName(), row.image);
        // 3000 frames of 1 ms. A repeat that survived the stop would have changed the node again
        // by then, except one still waiting in the 5 s pause, which the action count below would
        // show.
        kqtest::step(3000, FineClock::kFine);
        row.rest.check(node, "3 s later");
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        node->removeFromParent();
    }
}

TEST_F(PresetTest, StopIdleRestoresTheSavedScaleAndANewIdleReplacesTheOld) {
    I::idle(sprite, RHAniTypeIdleBreathe, 0, 1, nullptr);
    clock.start();
    clock.advanceTo(1.0);
    EXPECT_GT(sprite->getScaleX(), 2.02f);
    I::stopIdle(sprite);
    // The scale is back without a frame in between: stopping an idle sets it directly.
    EXPECT_EQ(sprite->getScaleX(), 2);
    EXPECT_EQ(sprite->getScaleY(), 2);
    EXPECT_FALSE(I::isIdle(sprite));

    // A second idle stops the first before it saves the scale, so sizes never compound.
    I::idle(sprite, RHAniTypeIdlePulse, 0, 1, nullptr);
    // The clock was not started again, so 1.4 s is 0.4 s into the pulse that began at 1.0 s, in
    // mid-growth.
    clock.advanceTo(1.4);
    I::idle(sprite, RHAniTypeIdlePulse, 0, 1, nullptr);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
    // Had the scale been saved before the old idle was stopped, the enlarged value would be stored
    // here and the next idle would grow from it.
    EXPECT_EQ(sprite->getSavedScaleX(), 2);
}

// A delayed idle, hint or move stopped before its time: nothing starts later, and the
// action it held is gone.
TEST_F(PresetTest, StoppedDelayedStartsNeverStartAndLeaveNothingBehind) {
    struct DelayRow {
        const char* name;
        std::function<void(Node*)> run;
        // A move has no stop call in this table, so another move takes its place. It goes to where
        // the sprite already stands and so leaves no trace in the position.
        std::function<void(Node*)> stop;
    };
    const std::vector<DelayRow> rows = {
        {"idle", [](Node* n) { I::idle(n, RHAniTypeIdlePulse, 0.5f, 1, nullptr); }, I::stopIdle},
        {"hint", [](Node* n) { I::tip(n, RHAniTypeTipScalePulse, 0.5f, 0, true, 5, 1, nullptr, nullptr); },
         I::stopTip},
        {"move, stopped by another move",
         [](Node* n) { I::moveDelayWithEndFunc(n, RHAniTypeMoveLinear, Vec2(600, 600), 0.5f, nullptr); },
         [](Node* n) { I::move(n, RHAniTypeMoveLinear, kRest, 0, 0, Vec2::ZERO, 1, nullptr, nullptr); }},
    };
    for (const DelayRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A frame and a cleared pool dispose of actions that earlier code has finished with.
        // Otherwise they would be in the first count and gone from the second.
        kqtest::step(1);
        engine::AutoreleasePool::getInstance()->clear();
        const int before = engine::Action::aliveCount();
        row.run(sprite);
        clock.start();
        clock.advanceTo(0.25);
        // Halfway through the 0.5 s delay. The clock then runs to 2 s, well past the moment when
        // the start would have come.
        row.stop(sprite);
        clock.advanceTo(2.0);
        Expect(2.0).scale(2).at(kRest).check(sprite, row.name);
        EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
        engine::AutoreleasePool::getInstance()->clear();
        EXPECT_EQ(engine::Action::aliveCount(), before);
    }
}

TEST_F(PresetTest, DelayedStartsOfANodeThatGoesAwayAreReleased) {
    kqtest::step(1);
    engine::AutoreleasePool::getInstance()->clear();
    const int before = engine::Action::aliveCount();
    KQSprite* node = addSprite();
    KQSprite* other = addSprite();
    I::idle(node, RHAniTypeIdleBreathe, 0.5f, 1, nullptr);
    I::tip(other, RHAniTypeTipFadeBlink, 0.5f, 0, true, 5, 1, nullptr, nullptr);
    // The node now waits for two delayed starts at once, an idle and a move, and its removal has
    // to release both.
    I::moveDelayWithEndFunc(node, RHAniTypeMoveSlow, Vec2(1, 1), 0.5f, nullptr);
    clock.start();
    clock.advanceTo(0.25);
    node->removeFromParent();
    other->removeFromParent();
    // Goes past 0.5 s, when the delays would have run out on nodes that are no longer there.
    clock.advanceTo(1.0);
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(engine::Action::aliveCount(), before);
}

// ---- change ----

TEST_F(PresetTest, SqueezeThenReboundReturnsToTheSavedSize) {
    CallLog squeezed(clock), rebounded(clock);
    I::change(sprite, RHAniTypeChangeSqueeze, 0, 1, squeezed.action());
    clock.start();
    clock.advanceTo(0.4);
    // The squeeze is done after 0.37 s and leaves the sprite at 0.9 times its saved scale, where
    // it waits for the rebound.
    EXPECT_NEAR(sprite->getScaleX(), 1.8f, 1e-4f);
    I::change(sprite, RHAniTypeChangeRebound, 0, 1, rebounded.action());
    clock.advanceTo(0.55);
    // The rebound began at 0.4 s and swings past the saved size on its way. The sprite is still
    // moving at this point, hence the wide tolerance.
    EXPECT_NEAR(sprite->getScaleX(), 2.1f, 0.03f);
    clock.advanceTo(0.8);
    EXPECT_NEAR(sprite->getScaleX(), 2.0f, 1e-4f);
    EXPECT_EQ(squeezed.times().size(), 1u);
    EXPECT_EQ(rebounded.times().size(), 1u);
}

TEST_F(PresetTest, ASqueezeDuringASqueezeStartsAgainFromTheSavedSize) {
    CallLog first(clock);
    I::change(sprite, RHAniTypeChangeSqueeze, 0, 1, first.action());
    clock.start();
    clock.advanceTo(0.1);
    EXPECT_LT(sprite->getScaleX(), 1.9f);
    I::change(sprite, RHAniTypeChangeSqueeze, 0, 1, nullptr);
    EXPECT_EQ(sprite->getScaleX(), 2) << "the saved size comes back at once";
    clock.advanceTo(1);
    // Nine tenths of the saved 2. Counting from the partly squeezed size would end below 1.8.
    EXPECT_NEAR(sprite->getScaleX(), 1.8f, 1e-4f);
    // The replaced squeeze was stopped before its end, so its callback is dropped and not called
    // early.
    EXPECT_TRUE(first.times().empty());
}

// ---- move ----

TEST_F(PresetTest, AMoveReplacesTheRunningOne) {
    CallLog first(clock), second(clock);
    I::moveWithEndFunc(sprite, RHAniTypeMoveSlow, Vec2(600, 300), first.action());
    clock.start();
    clock.advanceTo(0.25);
    // The new target keeps this x, so any push left over from the slow move would show up as a
    // shifted x at the end.
    const float x = sprite->getPosition().x;
    I::moveWithEndFunc(sprite, RHAniTypeMoveLinear, Vec2(x, 100), second.action());
    clock.advanceTo(1);
    EXPECT_EQ(sprite->getPosition(), Vec2(x, 100));
    EXPECT_TRUE(first.times().empty());
    EXPECT_EQ(second.times().size(), 1u);
}

TEST_F(PresetTest, ADelayedLinearMovePlaysItsSoundWhenTheMoveBegins) {
    constexpr const char* kKey = "Common:sfx_02";
    ASSERT_FALSE(hasSoundKey(kKey)) << "the table has no such row; the test adds one";
    ConfigDataTemplate<SoundTemplate>::addRow(
        SoundTemplate{kKey, "sound/Common_popIn.mp3", "Order", 1.0f, 0.0f, 0.0f, false, ""});
    ASSERT_TRUE(hasSoundKey(kKey));
    struct SoundRow {
        int kind;
        float delay;
        bool sounds;
    };
    // The sound belongs to the linear move with a delay. Taking away the delay or changing the
    // kind each has to silence it.
    for (const SoundRow& row : {SoundRow{RHAniTypeMoveLinear, 0.5f, true}, SoundRow{RHAniTypeMoveLinear, 0, false},
                                SoundRow{RHAniTypeMoveEased, 0.5f, false}}) {
        SCOPED_TRACE("kind " + std::to_string(row.kind) + ", delay " + std::to_string(row.delay));
        engine::clearSoundLog();
        KQSprite* node = addSprite();
        const float duration = I::moveDelayWithEndFunc(node, row.kind, Vec2(500, 300), row.delay, nullptr);
        // The time returned is the delay plus the move: 0.6 s for linear and 0.7 s for eased when
        // the delay is 0.5 s.
        EXPECT_NEAR(duration, row.delay + (row.kind == RHAniTypeMoveLinear ? 0.1f : 0.2f), 1e-5f);
        clock.start();
        // Log entries carry the engine clock's own milliseconds, so the start has to be subtracted
        // to get the time within this run.
        const int64_t startMs = engine::Clock::millisecond();
        clock.advanceTo(1);
        std::vector<int64_t> played;
        for (const engine::SoundLogEntry& entry : engine::soundLog()) {
            if (entry.key == kKey) played.push_back(entry.ms - startMs);
        }
        if (row.sounds) {
            ASSERT_EQ(played.size(), 1u);
            EXPECT_NEAR(static_cast<double>(played[0]), 500, 2) << "when the delay ends and the move begins";
        } else {
            EXPECT_TRUE(played.empty());
        }
        node->removeFromParent();
    }
}

TEST_F(PresetTest, WithoutItsRowTheMoveSoundIsNotPlayed) {
    engine::clearSoundLog();
    I::moveDelayWithEndFunc(sprite, RHAniTypeMoveLinear, Vec2(500, 300), 0.25f, nullptr);
    clock.start();
    clock.advanceTo(0.5);
    // The move reaches its target as usual. A missing sound row costs just the sound, not the
    // move.
    EXPECT_EQ(sprite->getPosition(), Vec2(500, 300));
    EXPECT_TRUE(engine::soundLog().empty());
}

// ---- score ----

TEST_F(PresetTest, ScoreLabelsShowTheSignedValueBesideTheNode) {
    struct TextRow {
        int value;
        const char* text;
    };
    for (const TextRow& row : {TextRow{-3, "-3"}, TextRow{0, "0"}, TextRow{5, "+5"}}) {
        I::scoreDefault(sprite, RHAniTypeScorePop, value(Vec2(10, 20)).get(), nullptr, value(row.value).get());
        std::vector<engine::Label*> labels;
        // A new vector for each row, as the helper appends, and a check for exactly one label
        // before labels[0] is read.
        ASSERT_EQ(labelsIn(scene, &labels), 1);
        engine::Label* label = labels[0];
        // Positive numbers get a plus sign, while 0 stands without any.
        EXPECT_EQ(label->getString(), row.text);
        EXPECT_NE(label->getFont(), nullptr) << "the default font is read as TrueType";
        // The offset is added to the node's position: (200 + 10, 300 + 20).
        EXPECT_EQ(label->getPosition(), Vec2(210, 320));
        EXPECT_EQ(label->getScale(), 0.8f);
        EXPECT_EQ(label->getLocalZOrder(), 99999999);
        EXPECT_EQ(label->getTextColor(), engine::Color4B(255, 255, 0, 255));
        EXPECT_EQ(label->getEffectColor(), engine::Color4B(255, 125, 74, 255));
        EXPECT_EQ(label->getOutlineSize(), 2);
        // The clock is not moved here, so the label would not remove itself and the next row would
        // count two.
        label->removeFromParent();
    }
}

TEST_F(PresetTest, ScoreLabelsComeOneAfterAnotherAndRemoveThemselves) {
    struct KindRow {
        int kind;
        double gap;
        double lifetime;  // from its showing to its removal
        int z;
    };
    for (const KindRow& row : {KindRow{RHAniTypeScorePop, 0.35, 0.5, 99999999},
                               KindRow{RHAniTypeScoreFloat, 1.5, 2.0, 10000}}) {
        SCOPED_TRACE("kind " + std::to_string(row.kind));
        CallLog end(clock);
        // The last two numbers are the value shown, 2, and how many labels to make, 3.
        I::score(sprite, row.kind, Vec2::ZERO, I::kScoreFont, 2, 3, end.action());
        std::vector<engine::Label*> labels;
        ASSERT_EQ(labelsIn(scene, &labels), 3);
        for (engine::Label* label : labels) {
            // All three labels exist from the start and wait hidden for their turn.
            EXPECT_FALSE(label->isVisible());
            EXPECT_EQ(label->getLocalZOrder(), row.z);
        }
        clock.start();
        clock.advanceTo(row.gap / 2);
        EXPECT_TRUE(labels[0]->isVisible());
        EXPECT_FALSE(labels[1]->isVisible());
        // The last label appears after two gaps and then lives out its time: 0.7 + 0.5 = 1.2 s for
        // pop and 3 + 2 = 5 s for float. The 0.05 s is a margin for its removal.
        clock.advanceTo(2 * row.gap + row.lifetime + 0.05);
        ASSERT_EQ(end.times().size(), 3u);
        // The callback comes as each label appears, not when it leaves: at 0, 0.35 and 0.7 s for
        // pop. A label outlives the gap, so neighbours overlap for a while.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(end.times()[i], i * row.gap, kTimeSlack);
        EXPECT_EQ(labelsIn(scene), 0);
    }
}

TEST_F(PresetTest, ScoreWithAFontThatIsNoTrueTypeMakesNoLabel) {
    // One file does not exist and the other exists but is an image. Both have to end in the same
    // way, with a log line and no label.
    for (const char* font : {"fonts/none.ttf", "game/general/arrowSmall.png"}) {
        SCOPED_TRACE(font);
        kqtest::LogCapture log;
        CallLog end(clock);
        I::score(sprite, RHAniTypeScoreFloat, Vec2::ZERO, font, 1, 2, end.action());
        EXPECT_EQ(labelsIn(scene), 0);
        EXPECT_TRUE(log.contains("as TrueType", "KQUtils"));
        clock.start();
        // Long enough for both labels to have had their turn, so a callback without a label would
        // have shown itself.
        clock.advanceTo(2);
        EXPECT_TRUE(end.times().empty());
    }
    // A node outside the tree has nowhere to put a label.
    kqtest::LogCapture log;
    // Held by the test, as no parent owns it. The label would be added to the node's parent, which
    // is what is missing here.
    engine::RefPtr<KQSprite> loose(KQSprite::create(kImage, true));
    I::score(loose.get(), RHAniTypeScorePop, Vec2::ZERO, I::kScoreFont, 1, 1, nullptr);
    EXPECT_TRUE(log.contains("no parent", "KQUtils"));
}

}  // namespace
