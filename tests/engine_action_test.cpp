/*
 * Drives engine actions frame by frame with a fixed time step and compares the node's state with
 * values worked out by hand. A fixture puts one node on a running scene, and a table of cases
 * feeds a parameterised test that checks both the end state and the number of steps taken. Further
 * tests cover ordering, removal, pausing and lifetime, and the last ones check the easing curves
 * directly and then through the actions that use them. An action's first step consumes no time, so
 * tests that look at a midpoint take one step first and then count the elapsed ones.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/gestures.h"

using namespace engine;
using kqtest::step;

namespace {

constexpr float kDt = 0.125f;  // exact in binary: durations below are multiples of it

class Actions : public ::testing::Test {
protected:
    // The scene gets a frame of its own before the node exists, so steps counted in a test belong
    // to the actions that test starts.
    void SetUp() override {
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        step();
        node = Node::create();
        scene->addChild(node);
    }
    // Steps until the node has no action; returns the number of steps (capped).
    int runToEnd(int cap = 1000) {
        // The cap turns an action that never ends into a wrong count instead of a hang. With
        // nothing running the result is 0, and an action that finishes during a step counts that
        // step.
        int n = 0;
        while (node->getNumberOfRunningActions() > 0 && n < cap) {
            step(1, kDt);
            ++n;
        }
        return n;
    }
    Scene* scene = nullptr;
    Node* node = nullptr;
};

struct EndCase {
    const char* name;
    // The table is filled while the tests are being registered, before any SetUp, so it holds
    // factories and no action exists until a test body asks for one.
    std::function<FiniteTimeAction*()> make;
    // For example, 0.5 / 0.125 + 1 = 5 steps, while a duration of 0 still needs 1.
    int steps;  // the first step consumes no time: duration / kDt + 1
    std::function<void(Node*)> check;
};

// Test names in GoogleTest may hold only letters, digits and underscores, so "MoveTo zero
// duration" becomes "MoveTo_zero_duration". Names that differ only in punctuation would collide,
// and duplicates are rejected. The cast is needed because isalnum is undefined for negative char
// values.
std::string caseName(const char* text) {
    std::string name;
    for (const char* p = text; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

void expectAt(Node* n, float x, float y) {
    EXPECT_NEAR(n->getPositionX(), x, 1e-3);
    EXPECT_NEAR(n->getPositionY(), y, 1e-3);
}

// The node starts at (10, 20), scale 1, rotation 0, opacity 255, white, visible.
const std::vector<EndCase>& endCases() {
    // Built once, on the first call, and returned by reference; a case's position here is its test
    // parameter. Relative actions add to the start state: JumpBy (30, 0) from (10, 20) ends at
    // (40, 20). TintBy works on white, so 255 - 300 is held at 0 and 255 - 55 gives 200. A
    // Sequence pays the timeless first step once for the whole, so two moves of 0.25 take 5 steps,
    // not 6, and three repeats of 0.25 take 7.
    static const std::vector<EndCase> cases = {
        {"MoveTo", [] { return MoveTo::create(0.5f, Vec2(100, 50)); }, 5, [](Node* n) { expectAt(n, 100, 50); }},
        {"MoveBy", [] { return MoveBy::create(0.5f, Vec2(5, -5)); }, 5, [](Node* n) { expectAt(n, 15, 15); }},
        {"MoveTo zero duration", [] { return MoveTo::create(0, Vec2(1, 2)); }, 1, [](Node* n) { expectAt(n, 1, 2); }},
        {"JumpBy", [] { return JumpBy::create(0.5f, Vec2(30, 0), 40, 2); }, 5, [](Node* n) { expectAt(n, 40, 20); }},
        {"JumpTo", [] { return JumpTo::create(0.25f, Vec2(0, 0), 40, 1); }, 3, [](Node* n) { expectAt(n, 0, 0); }},
        {"BezierTo",
         [] {
             // For BezierTo the end position is absolute, so the start at (10, 20) does not affect
             // where the node lands.
             ccBezierConfig c;
             c.controlPoint_1 = Vec2(0, 100);
             c.controlPoint_2 = Vec2(100, 100);
             c.endPosition = Vec2(100, 0);
             return BezierTo::create(0.5f, c);
         },
         5, [](Node* n) { expectAt(n, 100, 0); }},
        {"BezierBy",
         [] {
             // The same numbers are offsets for BezierBy: (10, 20) + (100, 0) = (110, 20).
             ccBezierConfig c;
             c.controlPoint_1 = Vec2(0, 100);
             c.controlPoint_2 = Vec2(100, 100);
             c.endPosition = Vec2(100, 0);
             return BezierBy::create(0.5f, c);
         },
         5, [](Node* n) { expectAt(n, 110, 20); }},
        {"ScaleTo", [] { return ScaleTo::create(0.25f, 2, 3); }, 3,
         [](Node* n) {
             EXPECT_FLOAT_EQ(n->getScaleX(), 2);
             EXPECT_FLOAT_EQ(n->getScaleY(), 3);
         }},
        {"ScaleBy", [] { return ScaleBy::create(0.25f, 0.5f); }, 3, [](Node* n) { EXPECT_FLOAT_EQ(n->getScale(), 0.5f); }},
        {"RotateTo the short way", [] { return RotateTo::create(0.25f, -90); }, 3,
         [](Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), -90); }},
        {"RotateBy", [] { return RotateBy::create(0.25f, 450); }, 3, [](Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), 450); }},
        {"SkewTo", [] { return SkewTo::create(0.25f, 10, 20); }, 3,
         [](Node* n) {
             EXPECT_FLOAT_EQ(n->getSkewX(), 10);
             EXPECT_FLOAT_EQ(n->getSkewY(), 20);
         }},
        {"SkewBy", [] { return SkewBy::create(0.25f, -5, 5); }, 3, [](Node* n) { EXPECT_FLOAT_EQ(n->getSkewX(), -5); }},
        {"FadeOut", [] { return FadeOut::create(0.25f); }, 3, [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"FadeTo", [] { return FadeTo::create(0.25f, 100); }, 3, [](Node* n) { EXPECT_EQ(n->getOpacity(), 100); }},
        {"TintTo", [] { return TintTo::create(0.25f, 10, 20, 30); }, 3,
         [](Node* n) { EXPECT_EQ(n->getColor(), Color3B(10, 20, 30)); }},
        {"TintBy clamps", [] { return TintBy::create(0.25f, -300, -55, 0); }, 3,
         [](Node* n) { EXPECT_EQ(n->getColor(), Color3B(0, 200, 255)); }},
        {"Blink restores visibility", [] { return Blink::create(0.5f, 3); }, 5, [](Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"Hide", [] { return Hide::create(); }, 1, [](Node* n) { EXPECT_FALSE(n->isVisible()); }},
        {"ToggleVisibility", [] { return ToggleVisibility::create(); }, 1, [](Node* n) { EXPECT_FALSE(n->isVisible()); }},
        {"Place", [] { return Place::create(Vec2(-1, -2)); }, 1, [](Node* n) { expectAt(n, -1, -2); }},
        {"DelayTime", [] { return DelayTime::create(1.0f); }, 9, [](Node* n) { expectAt(n, 10, 20); }},
        {"Sequence", [] { return Sequence::create(MoveBy::create(0.25f, Vec2(10, 0)), MoveBy::create(0.25f, Vec2(0, 10)), nullptr); },
         5, [](Node* n) { expectAt(n, 20, 30); }},
        {"Spawn lasts as long as the longest",
         [] { return Spawn::create(MoveTo::create(0.5f, Vec2(0, 0)), FadeTo::create(0.25f, 0), nullptr); }, 5,
         [](Node* n) {
             // The fade is over after 0.25 seconds, and its result has to hold while the move runs
             // on to 0.5.
             expectAt(n, 0, 0);
             EXPECT_EQ(n->getOpacity(), 0);
         }},
        {"Repeat", [] { return Repeat::create(MoveBy::create(0.25f, Vec2(10, 0)), 3); }, 7, [](Node* n) { expectAt(n, 40, 20); }},
        {"EaseBackIn ends at the target", [] { return EaseBackIn::create(MoveTo::create(0.5f, Vec2(50, 50))); }, 5,
         [](Node* n) { expectAt(n, 50, 50); }},
        {"EaseElasticOut ends at the target", [] { return EaseElasticOut::create(MoveTo::create(0.5f, Vec2(50, 50))); }, 5,
         [](Node* n) { expectAt(n, 50, 50); }},
        {"EaseBounceInOut ends at the target", [] { return EaseBounceInOut::create(MoveTo::create(0.5f, Vec2(50, 50))); }, 5,
         [](Node* n) { expectAt(n, 50, 50); }},
        {"EaseInOut rate 3 ends at the target", [] { return EaseInOut::create(MoveTo::create(0.5f, Vec2(50, 50)), 3); }, 5,
         [](Node* n) { expectAt(n, 50, 50); }},
        {"EaseSineOut ends at the target", [] { return EaseSineOut::create(MoveTo::create(0.5f, Vec2(50, 50))); }, 5,
         [](Node* n) { expectAt(n, 50, 50); }},
        {"EaseExponentialIn ends at the target", [] { return EaseExponentialIn::create(MoveTo::create(0.5f, Vec2(50, 50))); },
         5, [](Node* n) { expectAt(n, 50, 50); }},
        {"EaseCircleActionIn ends at the target", [] { return EaseCircleActionIn::create(MoveTo::create(0.5f, Vec2(50, 50))); },
         5, [](Node* n) { expectAt(n, 50, 50); }},
    };
    return cases;
}

// The parameter is an index rather than the case itself; the test body and the name generator both
// look it up in endCases().
class ActionEnd : public Actions, public ::testing::WithParamInterface<size_t> {};

}  // namespace

TEST_P(ActionEnd, ReachesItsEndStateInItsDuration) {
    const EndCase& c = endCases()[GetParam()];
    // The position is set before the action starts, because relative moves measure from where the
    // node stands at that moment.
    node->setPosition(10, 20);
    FiniteTimeAction* a = c.make();
    ASSERT_NE(a, nullptr);
    node->runAction(a);
    EXPECT_EQ(runToEnd(), c.steps) << c.name;
    c.check(node);
}

// The upper bound is exclusive, so the indices run from 0 to size() - 1 and a new table entry gets
// its test without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, ActionEnd, ::testing::Range<size_t>(0, endCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return caseName(endCases()[info.param].name);
                         });

TEST_F(Actions, SequenceAppliesConsecutiveZeroDurationStepsInOneStep) {
    std::vector<std::string> calls;
    // The lambda holds calls by reference, so the vector must outlive the actions. The text is
    // kept as a pointer, which is fine for string literals.
    auto call = [&](const char* s) { return CallFunc::create([&calls, s] { calls.push_back(s); }); };
    node->runAction(Sequence::create(call("a"), MoveTo::create(0, Vec2(5, 5)), call("b"), DelayTime::create(0.25f),
                                     call("c"), call("d"), MoveBy::create(0.25f, Vec2(10, 0)), call("e"), nullptr));
    // No time has passed yet, but everything up to the delay has no duration, so a, the placement
    // and b all happen now.
    step(1, kDt);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    expectAt(node, 5, 5);
    step(1, kDt);
    EXPECT_EQ(calls.size(), 2u);
    step(1, kDt);  // the delay ends: c, d and the start of the move in the same step
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "d"}));
    expectAt(node, 5, 5);
    // Half of the 0.25 second move has passed, which adds 5 of its 10 units. The next step
    // completes it and runs e as well.
    step(1, kDt);
    expectAt(node, 10, 5);
    step(1, kDt);
    expectAt(node, 15, 5);
    EXPECT_EQ(calls.back(), "e");
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // Only instants: all of them in the first step.
    calls.clear();
    node->runAction(Sequence::create(call("x"), call("y"), call("z"), nullptr));
    step(1, kDt);
    EXPECT_EQ(calls, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(Actions, RepeatOfInstantsAndRepeatForever) {
    int calls = 0;
    // Three rounds of an action without duration fit into a single step, rather than one round per
    // frame.
    node->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 3));
    step(1, kDt);
    EXPECT_EQ(calls, 3);

    calls = 0;
    node->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { ++calls; }), nullptr)));
    step(1, kDt);   // first step: no time
    step(8, kDt);   // one second
    // A round lasts 0.25 seconds, so one second holds four.
    EXPECT_EQ(calls, 4);
    step(1, 1.0f);  // a long frame carries over into the next round
    // The frame is as long as four rounds, yet just one more call is expected.
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(Actions, SpeedAndTargetedAction) {
    // Speed 2 halves the running time: 1 second becomes 0.5, which is 4 steps plus the first. The
    // distance stays at 80.
    node->runAction(Speed::create(MoveBy::create(1.0f, Vec2(80, 0)), 2));
    EXPECT_EQ(runToEnd(), 5);
    expectAt(node, 80, 0);

    Node* other = Node::create();
    scene->addChild(other);
    // The action is registered on node but moves other, so runToEnd() can still wait on node,
    // whose own position must not change.
    node->runAction(TargetedAction::create(other, MoveTo::create(0.25f, Vec2(7, 7))));
    runToEnd();
    expectAt(other, 7, 7);
    expectAt(node, 80, 0);
}

TEST_F(Actions, MovesStackAndRotateToTakesTheShortWay) {
    // Each move has to add its own share to whatever the other has done. If either wrote an
    // absolute position, one of the two axes would be lost.
    node->runAction(MoveBy::create(0.5f, Vec2(40, 0)));
    node->runAction(MoveBy::create(0.5f, Vec2(0, 40)));
    runToEnd();
    expectAt(node, 40, 40);

    node->setRotation(350);
    std::vector<float> seen;
    // From 350 to 10 the short way is +20 rather than -340. The angle is not wrapped on the way,
    // so the halfway value is 360 and the end is 370, not 10.
    node->runAction(RotateTo::create(0.25f, 10));
    while (node->getNumberOfRunningActions()) {
        step(1, kDt);
        seen.push_back(node->getRotation());
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[1], 360);
    EXPECT_FLOAT_EQ(seen[2], 370);
}

TEST_F(Actions, JumpPeaksMidway) {
    node->runAction(JumpBy::create(1.0f, Vec2(0, 0), 50, 1));
    step(1, kDt);
    // Four steps make 0.5 seconds, the middle of the single jump, where the arc reaches its full
    // height of 50.
    step(4, kDt);
    EXPECT_NEAR(node->getPositionY(), 50, 1e-3);
}

TEST_F(Actions, ActionStartedFromACallbackStartsOnTheNextStep) {
    Node* other = Node::create();
    scene->addChild(other);
    // The new action is added while the actions are being stepped. It is already counted as
    // running after that frame, but even with zero duration it does not take effect until the next
    // one.
    node->runAction(CallFunc::create([&] { other->runAction(MoveTo::create(0, Vec2(9, 9))); }));
    step(1, kDt);
    expectAt(other, 0, 0);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
    step(1, kDt);
    expectAt(other, 9, 9);
}

// Removals outside a frame release each target at once and leave the others stepping in
// the order their actions started, however many elements were dropped meanwhile.
TEST_F(Actions, RemovalsBetweenFramesReleaseTargetsAndKeepOrder) {
    std::vector<int> order;
    std::vector<Node*> nodes;
    for (int i = 0; i < 40; ++i) {
        Node* n = Node::create();
        scene->addChild(n);
        // The call sits at the start of a round and the delay lasts exactly one step, so each
        // running node logs its number once per step.
        n->runAction(RepeatForever::create(
            Sequence::create(CallFunc::create([&order, i] { order.push_back(i); }), DelayTime::create(kDt), nullptr)));
        nodes.push_back(n);
    }
    step(1, kDt);
    for (int i = 0; i < 40; ++i) {
        // Every fourth node keeps running: 10 stay and 30 are stopped.
        if (i % 4 == 3) continue;
        // Read just before the stop, so the difference of one isolates the hold that the action
        // manager had on its target.
        const unsigned before = nodes[i]->getReferenceCount();
        nodes[i]->stopAllActions();
        EXPECT_EQ(nodes[i]->getReferenceCount(), before - 1) << i;  // the manager's hold is gone
        EXPECT_EQ(nodes[i]->getNumberOfRunningActions(), 0u);
    }
    // A target that starts again joins at the end.
    nodes[0]->runAction(RepeatForever::create(
        Sequence::create(CallFunc::create([&order] { order.push_back(100); }), DelayTime::create(kDt), nullptr)));
    // Ten survivors plus the restarted node 0.
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActions(), 11u);
    // The first step logged 0 to 39; clearing leaves only the order after the removals. Node 0 now
    // logs 100, which shows that it lost its old place at the front.
    order.clear();
    step(1, kDt);
    EXPECT_EQ(order, (std::vector<int>{3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 100}));
}

TEST_F(Actions, TagsStopAndRemoveSelf) {
    Action* a = node->runAction(MoveBy::create(1, Vec2(1, 0)));
    a->setTag(5);
    Action* b = node->runAction(MoveBy::create(1, Vec2(1, 0)));
    b->setTag(5);
    node->runAction(DelayTime::create(1))->setTag(6);
    // Two actions share tag 5. Lookup and the single stop both take the one started first, so b is
    // what remains; stopAllActionsByTag then clears the rest of that tag and leaves the delay with
    // tag 6.
    EXPECT_EQ(node->getActionByTag(5), a);
    EXPECT_EQ(node->getNumberOfRunningActions(), 3u);
    node->stopActionByTag(5);
    EXPECT_EQ(node->getActionByTag(5), b);
    node->stopAllActionsByTag(5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // An action that stops its node's actions from its own call: the later one never runs.
    Node* keeper = Node::create();
    scene->addChild(keeper);
    // Both actions are due in the same frame, so the stop happens while the manager is working
    // through this node's list. Still having a parent afterwards proves that RemoveSelf was
    // dropped.
    keeper->runAction(Sequence::create(CallFunc::create([keeper] { keeper->stopAllActions(); }), nullptr));
    keeper->runAction(RemoveSelf::create());
    step(2, kDt);
    EXPECT_EQ(keeper->getParent(), scene);
    EXPECT_EQ(keeper->getNumberOfRunningActions(), 0u);

    // A node removed (and freed) by its own action.
    int before = Node::aliveCount();
    Node* victim = Node::create();
    scene->addChild(victim);
    victim->runAction(Sequence::create(DelayTime::create(0.125f), RemoveSelf::create(), nullptr));
    step(1, kDt);
    EXPECT_EQ(victim->getParent(), scene);
    // The delay ends and the node removes itself. The victim pointer must not be used after this
    // step; node and keeper are the two children left.
    step(1, kDt);
    EXPECT_EQ(scene->getChildrenCount(), 2u);
    EXPECT_EQ(Node::aliveCount(), before);
}

TEST_F(Actions, NodeOffTheSceneHoldsItsActions) {
    // Holds the node while it has no parent, since the scene's reference goes away on removal.
    RefPtr<Node> keep(node);
    node->runAction(MoveTo::create(0.5f, Vec2(40, 0)));
    step(1, kDt);
    step(1, kDt);
    // Without cleanup the action is kept but stands still. One timed step of four has moved the
    // node to 10, and the four steps off the scene add nothing. Back on the scene, it carries on
    // from there to 40.
    node->removeFromParentAndCleanup(false);
    step(4, kDt);
    expectAt(node, 10, 0);
    scene->addChild(node);
    runToEnd();
    expectAt(node, 40, 0);
    node->runAction(MoveTo::create(0.5f, Vec2(0, 0)));
    // Called without an argument, the removal does clean up, so the action is dropped instead of
    // held.
    node->removeFromParent();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// A manager of its own (not the director's) runs actions on the same nodes as the director's,
// each keeping its own record of them.
TEST_F(Actions, ASecondManagerKeepsItsOwnRecordOfANode) {
    // The director does not drive this manager; its actions advance only through the update()
    // calls below.
    ActionManager other;
    node->runAction(MoveBy::create(1, Vec2(10, 0)));
    Action* a = MoveBy::create(0.5f, Vec2(0, 8));
    other.addAction(a, node, false);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(other.getNumberOfRunningActionsInTarget(node), 1u);
    EXPECT_TRUE(other.isRunning(a, node));
    other.pauseTarget(node);
    EXPECT_TRUE(other.isTargetPaused(node));
    EXPECT_FALSE(Director::getInstance()->getActionManager()->isTargetPaused(node));
    other.resumeTarget(node);
    // Thirty timed updates are 3.75 seconds, well past the 0.5 second move. No director step
    // happens meanwhile, so the director's move leaves x at 0.
    for (int i = 0; i < 31; ++i) other.update(kDt);  // the first step takes no time
    expectAt(node, 0, 8);
    node->stopAllActions();  // the director's only
    EXPECT_EQ(other.getNumberOfRunningActionsInTarget(node), 0u);  // ended
    Action* b = MoveBy::create(1, Vec2(0, 1));
    other.addAction(b, node, false);
    // Read after addAction, so it includes this manager's hold on the node, which the removal must
    // give back.
    const unsigned held = node->getReferenceCount();
    other.removeAllActionsFromTarget(node);
    EXPECT_EQ(node->getReferenceCount(), held - 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(Actions, ReversesAndClones) {
    node->setPosition(0, 0);
    // The reverse plays the opposite steps in the opposite order: -30 degrees, scale by a half,
    // jump (0, -10), move (-10, 0). Running it after a clone of the original must therefore bring
    // the node back to where it began.
    auto* go = Sequence::create(MoveBy::create(0.25f, Vec2(10, 0)), JumpBy::create(0.25f, Vec2(0, 10), 5, 1),
                                ScaleBy::create(0.25f, 2), RotateBy::create(0.25f, 30), nullptr);
    node->runAction(Sequence::create(go->clone(), go->reverse(), nullptr));
    runToEnd();
    expectAt(node, 0, 0);
    EXPECT_FLOAT_EQ(node->getScale(), 1);
    EXPECT_FLOAT_EQ(node->getRotation(), 0);
    // An absolute move has no opposite, because the action does not know where the node will
    // start.
    EXPECT_EQ(MoveTo::create(1, Vec2())->reverse(), nullptr);
    EXPECT_NE(dynamic_cast<FadeOut*>(FadeIn::create(1)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<EaseOut*>(EaseIn::create(MoveBy::create(1, Vec2()), 2)->reverse()), nullptr);
}

TEST_F(Actions, CallFuncNGetsItsNodeAndActionsAreFreed) {
    Node* got = nullptr;
    node->runAction(CallFuncN::create([&](Node* n) { got = n; }));
    step(1, kDt);
    EXPECT_EQ(got, node);
    node->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    // Removal with cleanup is what ends the endless action, and the step after it gives pending
    // releases a frame to happen. The node may be gone by then and is not read again.
    node->removeFromParent();
    step();
    EXPECT_EQ(Action::aliveCount(), 0);
}

TEST(ProgressActions, DriveAProgressTarget) {
    // A node that takes progress values through the interface. It stores whatever it is given
    // without limiting it, so the test sees exactly what the action sent.
    struct Bar : Node, ProgressTarget {
        float percent = 0;
        void setPercentage(float p) override { percent = p; }
        float getPercentage() const override { return percent; }
    };
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    step();
    auto* bar = createWithInit<Bar>();
    scene->addChild(bar);
    bar->percent = 20;
    bar->runAction(ProgressTo::create(0.25f, 60));
    // The first step takes no time and the second reaches half of 0.25 seconds, halfway from 20 to
    // 60.
    step(2, kDt);
    EXPECT_FLOAT_EQ(bar->percent, 40);
    step(1, kDt);
    EXPECT_FLOAT_EQ(bar->percent, 60);
    bar->runAction(ProgressFromTo::create(0.25f, 100, 0));
    step(1, kDt);
    // The given start value applies at once, even though the bar stood at 60.
    EXPECT_FLOAT_EQ(bar->percent, 100);
    step(2, kDt);
    EXPECT_FLOAT_EQ(bar->percent, 0);
}

// ---- tween functions

TEST(TweenFunctions, EveryCurveMeetsItsEndPoints) {
    // The enum values are walked in order, so a curve added between these two is covered too.
    // Reaching exactly 0 and 1 is what lets an eased action begin and end where the plain one
    // does.
    for (int type = tweenfunc::Linear; type <= tweenfunc::Bounce_EaseInOut; ++type) {
        auto t = static_cast<tweenfunc::TweenType>(type);
        EXPECT_NEAR(tweenfunc::tweenTo(0, t, nullptr), 0, 1e-5) << "type " << type;
        EXPECT_NEAR(tweenfunc::tweenTo(1, t, nullptr), 1, 1e-5) << "type " << type;
    }
}

TEST(TweenFunctions, NumbersAndShapes) {
    // Expected values come from the curve formulas: Quad_EaseOut at 0.5 is 1 - 0.5 * 0.5 = 0.75,
    // and Quad_EaseInOut at 0.25 is half of 0.5 squared, 0.125. Results outside 0 to 1 are
    // intended: Back_EaseIn first pulls below 0 and Elastic_EaseOut overshoots 1.
    struct Row {
        tweenfunc::TweenType type;
        float t;
        float want;
    };
    const Row rows[] = {
        {tweenfunc::Linear, 0.3f, 0.3f},
        {tweenfunc::Sine_EaseIn, 0.5f, 0.29289f},
        {tweenfunc::Sine_EaseOut, 0.5f, 0.70711f},
        {tweenfunc::Sine_EaseInOut, 0.25f, 0.14645f},
        {tweenfunc::Quad_EaseIn, 0.5f, 0.25f},
        {tweenfunc::Quad_EaseOut, 0.5f, 0.75f},
        {tweenfunc::Quad_EaseInOut, 0.25f, 0.125f},
        {tweenfunc::Cubic_EaseIn, 0.5f, 0.125f},
        {tweenfunc::Cubic_EaseOut, 0.5f, 0.875f},
        {tweenfunc::Quart_EaseIn, 0.5f, 0.0625f},
        {tweenfunc::Quint_EaseOut, 0.5f, 0.96875f},
        {tweenfunc::Expo_EaseIn, 0.5f, 0.03125f},
        {tweenfunc::Circ_EaseOut, 0.5f, 0.86603f},
        {tweenfunc::Back_EaseIn, 0.5f, -0.08770f},
        {tweenfunc::Bounce_EaseOut, 0.5f, 0.76563f},
        {tweenfunc::Elastic_EaseOut, 0.5f, 1.01563f},
        {static_cast<tweenfunc::TweenType>(31), 0.4f, 0.4f},  // unknown: linear
        {static_cast<tweenfunc::TweenType>(-7), 0.4f, 0.4f},
        {tweenfunc::TWEEN_EASING_MAX, 0.4f, 0.4f},
        {tweenfunc::CUSTOM_EASING, 0.4f, 0.4f},  // no points: linear
    };
    for (const Row& r : rows)
        EXPECT_NEAR(tweenfunc::tweenTo(r.t, r.type, nullptr), r.want, 1e-4) << "type " << r.type << " at " << r.t;
    // A custom curve needs four x, y pairs, eight floats. An empty list or one of three falls back
    // to linear, like a null pointer.
    EXPECT_FLOAT_EQ(tweenfunc::tweenTo(0.4f, tweenfunc::CUSTOM_EASING, std::vector<float>{}), 0.4f);
    EXPECT_FLOAT_EQ(tweenfunc::tweenTo(0.4f, tweenfunc::CUSTOM_EASING, std::vector<float>{0, 0, 1}), 0.4f);
}

TEST(TweenFunctions, CustomEasingFollowsTheBezierOfThePoints) {
    // A straight line through (0,0) (1/3,1/3) (2/3,2/3) (1,1) is linear; a raised one is not.
    float straight[8] = {0, 0, 0.333f, 1 / 3.0f, 0.667f, 2 / 3.0f, 1, 1};
    // With heights 0, 1/3, 2/3 and 1 the cubic reduces to y(t) = t. The heights are written as
    // true thirds because 0.333 would be off by about 0.00014 here, more than the tolerance; the x
    // values can be rounded since they do not enter the result.
    EXPECT_NEAR(tweenfunc::tweenTo(0.25f, tweenfunc::CUSTOM_EASING, straight), 0.25f, 1e-5);
    std::vector<float> raised = {0, 0, 0.2f, 1, 0.8f, 1, 1, 1};
    // y(t) = 3t(1-t)^2 + 3t^2(1-t) + t^3 at t = 0.5: 0.375 + 0.375 + 0.125.
    EXPECT_NEAR(tweenfunc::tweenTo(0.5f, tweenfunc::CUSTOM_EASING, raised), 0.875f, 1e-5);
    EXPECT_NEAR(tweenfunc::tweenTo(1, tweenfunc::CUSTOM_EASING, raised), 1, 1e-6);
}

TEST_F(Actions, EaseActionsUseTheTweenCurves) {
    node->setPosition(0, 0);
    node->runAction(EaseQuadraticActionIn::create(MoveTo::create(1.0f, Vec2(100, 0))));
    step(1, kDt);
    // Together with the step before, this is 0.5 seconds of 1, so the curve gives 0.5 * 0.5 = 0.25
    // of the 100 units.
    step(4, kDt);
    EXPECT_NEAR(node->getPositionX(), 25, 1e-3);
    // The half-finished action has to go before the reset, or it would keep moving the node. The
    // reset matters because MoveTo starts from the current position.
    node->stopAllActions();
    node->setPosition(0, 0);
    node->runAction(EaseTweenFunction::create(MoveTo::create(1.0f, Vec2(100, 0)), tweenfunc::Cubic_EaseOut));
    step(1, kDt);
    step(4, kDt);
    // Cubic_EaseOut at 0.5 is 1 - 0.125 = 0.875.
    EXPECT_NEAR(node->getPositionX(), 87.5f, 1e-3);
    node->stopAllActions();
    node->setPosition(0, 0);
    auto* bezier = EaseBezierAction::create(MoveTo::create(1.0f, Vec2(100, 0)));
    // The four numbers are the heights of the curve's points, the same as in the raised curve
    // above, so the halfway value is again 0.875.
    bezier->setBezierParamer(0, 1, 1, 1);
    node->runAction(bezier);
    step(1, kDt);
    step(4, kDt);
    EXPECT_NEAR(node->getPositionX(), 87.5f, 1e-3);
}
