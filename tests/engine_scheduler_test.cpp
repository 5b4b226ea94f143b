#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/gestures.h"

using namespace engine;

namespace {

// A plain object as timer target (as non-node code uses the scheduler).
struct Owner {
    int id = 0;
};

struct TimerCase {
    const char* name;
    float interval;
    unsigned repeat;
    float delay;
    float dt;
    int frames;  // frames stepped after the one that starts the count
    std::vector<float> deltas;  // every call's delta, in order
};

// Powers of two keep the float sums exact.
const TimerCase kTimers[] = {
    {"catch-up: four runs in one long frame", 0.25f, Scheduler::REPEAT_FOREVER, 0, 1.0f, 1, {0.25f, 0.25f, 0.25f, 0.25f}},
    {"one run per interval", 0.5f, Scheduler::REPEAT_FOREVER, 0, 0.25f, 4, {0.5f, 0.5f}},
    {"repeat 2 means three runs", 0.25f, 2, 0, 0.25f, 10, {0.25f, 0.25f, 0.25f}},
    {"repeat 0 runs once", 0.25f, 0, 0, 0.25f, 10, {0.25f}},
    {"delay first, then the interval", 0.5f, 1, 1.0f, 0.25f, 8, {1.0f, 0.5f}},
    {"delay caught up in one frame with the runs after it", 0.25f, 2, 0.5f, 2.0f, 1, {0.5f, 0.25f, 0.25f}},
    {"interval 0: every frame with the frame's time", 0, Scheduler::REPEAT_FOREVER, 0, 0.125f, 3, {0.125f, 0.125f, 0.125f}},
    {"once after a delay", 0, 0, 0.5f, 0.25f, 5, {0.5f}},
};

class SchedulerTimers : public ::testing::TestWithParam<TimerCase> {};

std::string caseName(const char* text) {
    std::string name;
    for (const char* p = text; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

}  // namespace

TEST_P(SchedulerTimers, RunsAndDeltas) {
    const TimerCase& c = GetParam();
    Scheduler s;
    Owner owner;
    std::vector<float> got;
    s.schedule([&](float dt) { got.push_back(dt); }, &owner, c.interval, c.repeat, c.delay, false, "t");
    s.update(c.dt);  // the first frame only starts the count
    EXPECT_TRUE(got.empty());
    for (int i = 0; i < c.frames; ++i) s.update(c.dt);
    EXPECT_EQ(got, c.deltas) << c.name;
    bool finite = c.repeat != Scheduler::REPEAT_FOREVER;
    if (finite) {
        EXPECT_FALSE(s.isScheduled("t", &owner)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SchedulerTimers, ::testing::ValuesIn(kTimers),
                         [](const ::testing::TestParamInfo<TimerCase>& info) { return caseName(info.param.name); });

TEST(Scheduler, UpdatesByPriorityThenTimersInScheduleOrder) {
    Scheduler s;
    Owner a, b, c, d;
    std::vector<std::string> order;
    s.schedule([&](float) { order.push_back("timer d"); }, &d, 0, false, "x");
    s.schedule([&](float) { order.push_back("timer a"); }, &a, 0, false, "x");
    s.scheduleUpdate(&a, 5, false, [&](float) { order.push_back("a5"); });
    s.scheduleUpdate(&b, -3, false, [&](float) { order.push_back("b-3"); });
    s.scheduleUpdate(&c, 5, false, [&](float) { order.push_back("c5"); });
    s.scheduleUpdate(&d, 0, false, [&](float) { order.push_back("d0"); });
    s.update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"b-3", "d0", "a5", "c5"}));
    order.clear();
    s.update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"b-3", "d0", "a5", "c5", "timer d", "timer a"}));
}

TEST(Scheduler, ChangesDuringAFrameTakeEffectNextFrame) {
    Scheduler s;
    Owner a, b;
    int updatesB = 0, timerRuns = 0, selfRuns = 0;
    s.scheduleUpdate(&a, 0, false, [&](float) {
        if (!s.isUpdateScheduled(&b)) s.scheduleUpdate(&b, -10, false, [&](float) { ++updatesB; });
    });
    s.schedule(
        [&](float) {
            ++selfRuns;
            s.unschedule("self", &a);  // removing itself from its own call
            s.schedule([&](float) { ++timerRuns; }, &a, 0, false, "later");
        },
        &a, 0, false, "self");
    s.update(0.1f);  // a schedules b's update; "self" starts its count
    EXPECT_EQ(updatesB, 0);
    s.update(0.1f);  // b's update runs; "self" runs once and schedules "later"
    EXPECT_EQ(updatesB, 1);
    EXPECT_EQ(selfRuns, 1);
    s.update(0.1f);  // "later" starts its count
    EXPECT_EQ(timerRuns, 0);
    s.update(0.1f);
    EXPECT_EQ(timerRuns, 1);
    EXPECT_EQ(selfRuns, 1);
    EXPECT_EQ(updatesB, 3);
}

TEST(Scheduler, PauseResumeAndRescheduling) {
    Scheduler s;
    Owner a;
    int runs = 0, updates = 0;
    s.schedule([&](float) { ++runs; }, &a, 0.25f, false, "k");
    s.scheduleUpdate(&a, 0, false, [&](float) { ++updates; });
    s.update(0.25f);
    s.update(0.25f);
    EXPECT_EQ(runs, 1);
    s.pauseTarget(&a);
    EXPECT_TRUE(s.isTargetPaused(&a));
    s.update(1.0f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(updates, 2);
    s.resumeTarget(&a);
    // Scheduling the same key again only changes the interval.
    s.schedule([&](float) { runs += 100; }, &a, 0.5f, false, "k");
    s.update(0.5f);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(updates, 3);
    // A target paused before it schedules anything starts paused.
    Owner b;
    int bRuns = 0;
    s.pauseTarget(&b);
    s.schedule([&](float) { ++bRuns; }, &b, 0, false, "k");
    s.update(0.1f);
    s.update(0.1f);
    EXPECT_EQ(bRuns, 0);
    s.unscheduleAllForTarget(&a);
    EXPECT_FALSE(s.isScheduled("k", &a));
    EXPECT_FALSE(s.isUpdateScheduled(&a));
}

TEST(Scheduler, TimeScaleStretchesTime) {
    Scheduler s;
    Owner a;
    std::vector<float> deltas;
    s.scheduleUpdate(&a, 0, false, [&](float dt) { deltas.push_back(dt); });
    s.setTimeScale(0.5f);
    s.update(0.5f);
    EXPECT_EQ(deltas, std::vector<float>{0.25f});
}

TEST(Scheduler, NodeTimersPauseOffTheSceneAndDieWithCleanup) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    kqtest::step();
    RefPtr<Node> n(Node::create());
    int runs = 0, updates = 0;
    struct Updating : Node {
        int* count = nullptr;
        void update(float) override { ++*count; }
    };
    RefPtr<Updating> u(createWithInit<Updating>());
    u->count = &updates;
    u->scheduleUpdate();
    n->schedule([&](float) { ++runs; }, "tick");
    kqtest::step(3);
    EXPECT_EQ(runs, 0);  // not running: paused
    EXPECT_EQ(updates, 0);
    scene->addChild(n);
    scene->addChild(u);
    kqtest::step(3);  // the first frame starts the timer's count
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(updates, 3);
    n->removeFromParentAndCleanup(false);
    kqtest::step(3);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(n->isScheduled("tick"));
    scene->addChild(n);
    kqtest::step();
    EXPECT_EQ(runs, 3);
    n->removeFromParent();  // with cleanup
    EXPECT_FALSE(n->isScheduled("tick"));
    n->scheduleOnce([&](float) { runs += 10; }, 0.0f, "once");
    scene->addChild(n);
    kqtest::step(3);
    EXPECT_EQ(runs, 13);
}

// A node paused on the stage before its first timer or update: what it schedules then waits
// for its resume, the same as what it had scheduled before the pause.
TEST(Scheduler, NodePausedBeforeItsFirstScheduleStartsItPaused) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    kqtest::step();
    struct Updating : Node {
        int count = 0;
        void update(float) override { ++count; }
    };
    RefPtr<Updating> n(createWithInit<Updating>());
    RefPtr<Node> before(Node::create());
    scene->addChild(n);
    scene->addChild(before);
    int runs = 0, earlier = 0;
    before->schedule([&](float) { ++earlier; }, "earlier");
    n->pause();
    before->pause();
    n->schedule([&](float) { ++runs; }, "tick");
    n->scheduleUpdate();
    kqtest::step(3);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(n->count, 0);
    EXPECT_EQ(earlier, 0);
    n->resume();
    before->resume();
    kqtest::step(3);  // the first frame starts the timers' count
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(n->count, 3);
    EXPECT_EQ(earlier, 2);
    // Off the stage and back, never paused by hand: the same.
    n->removeFromParentAndCleanup(false);
    kqtest::step(2);
    EXPECT_EQ(runs, 2);
    scene->addChild(n);
    kqtest::step();
    EXPECT_EQ(runs, 3);
}
