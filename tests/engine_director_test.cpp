/*
 * Checks how the director drives a game frame by frame: the order of phases inside a step, scene
 * changes with and without a fade, pausing and ending, drawing order, and how a view fits a design
 * size into a frame. Tests queue work on the director, such as a scene, a function or a key, and
 * then call step(), which is when it takes effect. LoggingScene writes its life-cycle calls into a
 * vector owned by the test, while Drawn leaves a render command per draw that drawOrder() reads
 * back as a string of labels. The view cases use a GLView of their own and need no step.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/render/renderer.h"
#include "support/gestures.h"

using namespace engine;
using kqtest::step;

namespace {

using Calls = std::vector<std::string>;

// A scene that logs its life cycle.
struct LoggingScene : Scene {
    // Not owned: it points at a vector local to the test. The hooks below use it without a null
    // check, so make() sets it before the scene can be handed to the director.
    Calls* log = nullptr;
    std::string name;
    static LoggingScene* make(Calls* log, const std::string& name) {
        auto* s = createWithInit<LoggingScene>();
        s->log = log;
        s->name = name;
        return s;
    }
    void onEnter() override {
        Scene::onEnter();
        log->push_back(name + ".enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        log->push_back(name + ".entered");
    }
    // Logs before calling the base class, the reverse of onEnter(), so the entry for leaving comes
    // ahead of whatever the base class does.
    void onExitTransitionDidStart() override {
        log->push_back(name + ".leaving");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        log->push_back(name + ".exit");
        Scene::onExit();
    }
    void cleanup() override {
        log->push_back(name + ".cleanup");
        Scene::cleanup();
    }
};

// Queues one custom command per draw, so recording shows the draw order.
struct Drawn : Node {
    std::string label;
    // A member rather than a local in draw(), because the renderer is given its address and runs
    // it after draw() has returned.
    CustomCommand command;
    // Null by default, which means that running the command logs nothing; only
    // DrawOrderFollowsLocalAndGlobalZ sets it.
    std::vector<std::string>* drawLog = nullptr;
    static Drawn* make(const std::string& label, std::vector<std::string>* drawLog = nullptr) {
        auto* d = createWithInit<Drawn>();
        d->label = label;
        d->drawLog = drawLog;
        return d;
    }
    // Refills the same command on every draw, so it carries the current global z and transform.
    // The owner lets drawOrder() find the node again from the recorded command, and func runs only
    // when the renderer executes the command, not while the tree is visited.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        command.init(_globalZOrder, transform);
        command.setOwner(this);
        command.func = [this] {
            if (drawLog) drawLog->push_back(label);
        };
        renderer->addCommand(&command);
    }
};

// Joins the labels in recorded order. Commands whose owner is null or not a Drawn are skipped,
// because dynamic_cast yields null for both.
std::string drawOrder(Renderer* r) {
    std::string s;
    for (const RenderCommand* c : r->recorded())
        if (auto* d = dynamic_cast<const Drawn*>(c->getOwner())) s += d->label;
    return s;
}

}  // namespace

// Each phase of a step appends its own word to one log, so a single comparison fixes the whole
// order. Everything is set up first, and the step under test comes last.
TEST(Director, StepRunsThePhasesInOrder) {
    Director* d = Director::getInstance();
    Calls log;
    Scene* first = Scene::create();
    d->runWithScene(first);
    step();

    // Logs from its destructor, so "pool" appears when the autorelease pool drops the last
    // reference. As the last word of the expected log, it shows that the pool is drained after the
    // new scene has entered.
    struct Counted : Ref {
        Calls* log;
        explicit Counted(Calls* l) : log(l) {}
        ~Counted() override { log->push_back("pool"); }
    };
    Drawn* drawn = Drawn::make("x");
    first->addChild(drawn);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { log.push_back("input"); };
    d->getEventDispatcher()->addEventListenerWithFixedPriority(keys, 1);
    drawn->scheduleOnce([&](float) { log.push_back("timer"); }, 0, "t");
    step();  // starts the timer's count
    struct Updater : Node {
        Calls* log = nullptr;
        void update(float) override { log->push_back("update"); }
    };
    auto* u = createWithInit<Updater>();
    u->log = &log;
    first->addChild(u);
    u->scheduleUpdate();
    drawn->runAction(CallFunc::create([&] { log.push_back("action"); }));
    LoggingScene* next = LoggingScene::make(&log, "next");
    d->replaceScene(next);
    // The scene is still waiting at this point, so children can be added to it after
    // replaceScene() and are drawn in its first frame.
    next->addChild(Drawn::make("n"));
    d->runOnMainThread([&] { log.push_back("post"); });
    // The key is queued after the posted function, yet "input" is expected before "post": the
    // order comes from the phases of the step, not from the order of these calls.
    Input::keyPressed(6);
    (new Counted(&log))->autorelease();
    d->getRenderer()->setRecording(true);
    unsigned frames = d->getTotalFrames();

    step();
    EXPECT_EQ(log, (Calls{"input", "post", "update", "timer", "action", "next.enter", "next.entered", "pool"}));
    // The old scene still had its update, timer and action in this step, but the swap came before
    // drawing, so its "x" is missing from the draw order below.
    EXPECT_EQ(d->getRunningScene(), next);
    EXPECT_EQ(drawOrder(d->getRenderer()), "n");  // the new scene draws in the frame it arrives
    EXPECT_EQ(d->getTotalFrames(), frames + 1);
    EXPECT_FLOAT_EQ(d->getDeltaTime(), kqtest::kFrame);
}

TEST(Director, ClockAdvancesWithEveryStep) {
    Clock::reset(0);
    // Thirty steps of 1/60 s make 500 ms. One step is 16.67 ms, so a clock that cut each step to
    // whole milliseconds would stop at 480; the fractions have to be carried over.
    step(30, 1.0f / 60);
    EXPECT_EQ(Clock::millisecond(), 500);
    // A negative time must not turn the clock back, so the reading stays at 500.
    Director::getInstance()->step(-1);
    EXPECT_EQ(Clock::millisecond(), 500);
}

TEST(Director, ReplaceSceneExitsAndCleansTheOldOne) {
    Director* d = Director::getInstance();
    Calls log;
    LoggingScene* a = LoggingScene::make(&log, "a");
    d->runWithScene(a);
    EXPECT_EQ(d->getRunningScene(), nullptr);  // from the next step on
    step();
    EXPECT_EQ(log, (Calls{"a.enter", "a.entered"}));
    // Keeps the scene alive after the director drops it, so that its state and reference count can
    // still be read at the end.
    RefPtr<Scene> keepA(a);
    int ticks = 0;
    a->schedule([&](float) { ++ticks; }, "tick");
    log.clear();
    d->replaceScene(LoggingScene::make(&log, "b"));
    step();
    EXPECT_EQ(log, (Calls{"a.leaving", "a.exit", "a.cleanup", "b.enter", "b.entered"}));
    // The test never unschedules "tick" itself; leaving the scene for good has to drop it.
    EXPECT_FALSE(a->isScheduled("tick"));
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(keepA->getReferenceCount(), 1u);  // the director let it go
}

TEST(Director, FadeTransitionGoesThroughTheColour) {
    Director* d = Director::getInstance();
    Calls log;
    LoggingScene* a = LoggingScene::make(&log, "a");
    d->runWithScene(a);
    step();
    log.clear();
    LoggingScene* b = LoggingScene::make(&log, "b");
    // The steps below last 0.125 s, which a float holds exactly, so their sums reach the half (0.5
    // s) and the end (1.0 s) of the fade without rounding.
    d->replaceSceneWithFade(b, 1.0f, Color3B(10, 20, 30));
    step(1, 0.125f);
    // During the change the running scene is the transition, not b. The RefPtr keeps it alive
    // after the director moves on to b, because its colour layer is read once more at the end.
    RefPtr<TransitionFade> fade(dynamic_cast<TransitionFade*>(d->getRunningScene()));
    ASSERT_TRUE(fade);
    // The fade opens only half of each hand-over: a has been told that it is leaving but has not
    // exited, and b has entered but not heard that the transition is over.
    EXPECT_EQ(log, (Calls{"a.leaving", "b.enter"}));
    EXPECT_EQ(fade->getColorLayer()->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(fade->getColorLayer()->getOpacity(), 0);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(d->getEventDispatcher()->isEnabled());  // no input while changing

    step(5, 0.125f);  // half way (the first step of the fade takes no time): full colour, scenes swapped
    EXPECT_EQ(fade->getColorLayer()->getOpacity(), 255);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    // Four more steps add 0.5 s and reach the full second, so the colour is clear again and b
    // takes over as running scene within the same step.
    step(4, 0.125f);
    EXPECT_EQ(fade->getColorLayer()->getOpacity(), 0);
    EXPECT_EQ(d->getRunningScene(), b);
    EXPECT_EQ(log, (Calls{"a.leaving", "b.enter", "a.exit", "b.entered", "a.cleanup"}));
    EXPECT_TRUE(d->getEventDispatcher()->isEnabled());
    EXPECT_TRUE(b->isRunning());
    // b already entered under the transition, so becoming the running scene must not send it
    // onEnter() again. One more step would reveal a late second call.
    step();
    EXPECT_EQ(log.size(), 5u);  // nothing entered twice
}

TEST(Director, ReplacingDuringAFadeEndsBothScenes) {
    Director* d = Director::getInstance();
    Calls log;
    d->runWithScene(LoggingScene::make(&log, "a"));
    step();
    d->replaceSceneWithFade(LoggingScene::make(&log, "b"), 1.0f, Color3B::BLACK);
    step();
    // Drops the "a.leaving" and "b.enter" that the start of the fade logged; the list below holds
    // only what the replacement causes.
    log.clear();
    LoggingScene* c = LoggingScene::make(&log, "c");
    d->replaceScene(c);
    step();
    EXPECT_EQ(d->getRunningScene(), c);
    // The first three entries are the normal end of a fade, forced early. After them b is an
    // ordinary running scene and leaves in the usual order before c enters.
    EXPECT_EQ(log, (Calls{"a.exit", "b.entered", "a.cleanup", "b.leaving", "b.exit", "b.cleanup", "c.enter", "c.entered"}));
    // The fade had switched input off, and cutting it short still has to switch it back on.
    EXPECT_TRUE(d->getEventDispatcher()->isEnabled());
}

TEST(Director, AFadeDuringAFadeEndsTheFirstAsIfItHadFinished) {
    Director* d = Director::getInstance();
    Calls log;
    d->runWithScene(LoggingScene::make(&log, "a"));
    step();
    LoggingScene* b = LoggingScene::make(&log, "b");
    d->replaceSceneWithFade(b, 1.0f, Color3B::BLACK);
    // One step puts the transition in place, the next takes no time, and four of 0.125 s bring it
    // to 0.5 s, where the scenes have been swapped.
    step(6, 0.125f);  // past half way: b is fading in
    ASSERT_TRUE(b->isVisible());
    log.clear();
    LoggingScene* c = LoggingScene::make(&log, "c");
    d->replaceSceneWithFade(c, 1.0f, Color3B::BLACK);
    // One long step: the first fade's own end falls in it and must not take b back.
    step(1, 10.0f);
    auto* second = dynamic_cast<TransitionFade*>(d->getRunningScene());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getOutScene(), b);
    EXPECT_EQ(second->getInScene(), c);
    // There is no "c.entered" yet: the ten seconds end the first fade but do not use up the
    // second, which only starts in this step.
    EXPECT_EQ(log, (Calls{"a.exit", "b.entered", "a.cleanup", "b.leaving", "c.enter"}));
    // The end of the first fade must not leave input on while the second is running.
    EXPECT_FALSE(d->getEventDispatcher()->isEnabled());
    log.clear();
    // Twelve steps are more than the fade needs: one without time and eight of 0.125 s would do.
    step(12, 0.125f);
    EXPECT_EQ(d->getRunningScene(), c);
    EXPECT_EQ(log, (Calls{"b.exit", "c.entered", "b.cleanup"}));
    EXPECT_TRUE(d->getEventDispatcher()->isEnabled());
}

TEST(Director, PauseStopAndEnd) {
    Director* d = Director::getInstance();
    Calls log;
    LoggingScene* s = LoggingScene::make(&log, "s");
    d->runWithScene(s);
    step();
    int ticks = 0, keys = 0, posts = 0;
    s->schedule([&](float) { ++ticks; }, "t");
    auto* l = EventListenerKeyboard::create();
    l->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++keys; };
    d->getEventDispatcher()->addEventListenerWithFixedPriority(l, 1);
    // Starts the timer's count without a tick, so ticks is still 0 here and the first tick falls
    // in the step after resume().
    step();
    d->pause();
    EXPECT_TRUE(d->isPaused());
    Input::keyPressed(18);
    d->runOnMainThread([&] { ++posts; });
    step(3);
    EXPECT_EQ(ticks, 0);
    // Pausing holds back the timers only: keys and posted functions still get through, each once
    // although three steps ran.
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(posts, 1);
    d->resume();
    step();
    EXPECT_EQ(ticks, 1);

    unsigned frames = d->getTotalFrames();
    // Stronger than pause(): a stopped director skips its steps altogether, so even the frame
    // counter stands still.
    d->stopAnimation();
    step(2);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(d->getTotalFrames(), frames);
    d->startAnimation();
    step();
    EXPECT_EQ(ticks, 2);

    int purged = 0;
    int id = d->addPurgeHandler([&] { ++purged; });
    // The handlers add 1 and 10, so the sum tells which of them ran: 11 means both, and the later
    // rise to 21 means that only this one was left when the director ended.
    d->addPurgeHandler([&] { purged += 10; });
    d->purgeCachedData();
    EXPECT_EQ(purged, 11);
    d->removePurgeHandler(id);
    log.clear();
    // Only asks for the end. The scene stays in place until the next step, which takes it down and
    // runs the purge handlers.
    d->end();
    EXPECT_EQ(d->getRunningScene(), s);
    step();
    EXPECT_EQ(log, (Calls{"s.leaving", "s.exit", "s.cleanup"}));
    EXPECT_EQ(d->getRunningScene(), nullptr);
    EXPECT_EQ(purged, 21);
    EXPECT_TRUE(d->isEnded());
}

TEST(Director, DrawOrderFollowsLocalAndGlobalZ) {
    Director* d = Director::getInstance();
    Scene* s = Scene::create();
    d->runWithScene(s);
    Drawn* a = Drawn::make("a");
    s->addChild(a, 0);
    a->addChild(Drawn::make("b"), -1);  // before its parent
    a->addChild(Drawn::make("c"), 1);
    s->addChild(Drawn::make("d"), -2);
    Drawn* e = Drawn::make("e");
    s->addChild(e, 0);  // same z as a: after it
    Drawn* hidden = Drawn::make("h");
    // An invisible node hides its whole subtree, so neither "h" nor "i" may show up in the draw
    // order.
    hidden->setVisible(false);
    hidden->addChild(Drawn::make("i"));
    s->addChild(hidden, 5);
    Drawn* top = Drawn::make("t");
    top->setGlobalZOrder(1);
    // Visited first because of its local z of -10, but drawn last: global z is compared before the
    // order of the visit.
    s->addChild(top, -10);
    Drawn* under = Drawn::make("u");
    under->setGlobalZOrder(-1);
    e->addChild(under);
    std::vector<std::string> ran;
    for (Node* n : {static_cast<Node*>(a), static_cast<Node*>(e), static_cast<Node*>(top)}) static_cast<Drawn*>(n)->drawLog = &ran;

    Renderer* r = d->getRenderer();
    step();  // no context and not recording: nothing drawn
    EXPECT_TRUE(r->recorded().empty());
    r->setRecording(true);
    step();
    // The visit gives t, d, b, a, c, e, u. Sorting by global z moves u (-1) to the front and t (1)
    // to the end and keeps the others as visited, hence "udbacet".
    EXPECT_EQ(drawOrder(r), "udbacet");
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "e", "t"}));
    r->clearRecorded();
    // Now e is visited before d (-5 against -2). Its child u still leads through its global z,
    // which gives "uedbact".
    e->setLocalZOrder(-5);
    step();
    EXPECT_EQ(drawOrder(r), "uedbact");
}

TEST(Director, ModelViewFollowsTheTree) {
    Director* d = Director::getInstance();
    Scene* s = Scene::create();
    d->runWithScene(s);
    Drawn* parent = Drawn::make("p");
    parent->setPosition(100, 50);
    parent->setScale(2);
    s->addChild(parent);
    Drawn* child = Drawn::make("c");
    child->setPosition(10, 10);
    parent->addChild(child);
    // Without a context nothing is drawn unless recording is on, and draw() is what fills in the
    // command's matrix.
    d->getRenderer()->setRecording(true);
    step();
    // The child's origin in the scene is its position times the parent's scale plus the parent's
    // position: 10 * 2 + 100 = 120 and 10 * 2 + 50 = 70.
    Vec2 origin = child->command.getModelView().transformPoint(Vec2());
    EXPECT_TRUE(origin.fuzzyEquals(Vec2(120, 70), 1e-4f));
    // Only the parent moves. The child's matrix has to follow although nothing on the child itself
    // has changed.
    parent->setPosition(0, 0);
    step();
    origin = child->command.getModelView().transformPoint(Vec2());
    EXPECT_TRUE(origin.fuzzyEquals(Vec2(20, 20), 1e-4f));
}

TEST(Director, VisitHooksRunAroundTheDrawing) {
    Director* d = Director::getInstance();
    d->runWithScene(Scene::create());
    std::vector<std::string> seen;
    // The hooks are added in another order than they should run, so the result can only come from
    // their stages.
    d->addVisitHook(Director::VisitStage::AfterRender, [&](Renderer*) { seen.push_back("after"); });
    int id = d->addVisitHook(Director::VisitStage::BeforeVisit, [&](Renderer*) { seen.push_back("before"); });
    d->addVisitHook(Director::VisitStage::AfterVisit, [&](Renderer*) { seen.push_back("visited"); });
    d->setGLContextAttached(true);
    step();
    EXPECT_EQ(seen, (std::vector<std::string>{"before", "visited", "after"}));
    d->removeVisitHook(id);
    seen.clear();
    step();
    EXPECT_EQ(seen, (std::vector<std::string>{"visited", "after"}));
}

namespace {

// One frame size and policy with the results expected for a requested design of 1363 x 768. For
// the 1024 x 768 frame, NO_BORDER takes the larger of 1024 / 1363 and 768 / 768, which is 1. Of
// the 1363 units 1024 are visible, starting at (1363 - 1024) / 2 = 169.5, and the viewport begins
// at -169.5.
struct ViewCase {
    const char* name;
    float frameW, frameH;
    ResolutionPolicy policy;
    // Differs from the requested size only for the two FIXED policies. FIXED_WIDTH on 1024 x 768
    // needs 768 * 1363 / 1024 = 1022.25 units of height, and the expected value is rounded up to
    // 1023.
    Size design;     // as adjusted
    float scaleX, scaleY;
    Size visible;
    Vec2 origin;
    // In frame pixels, while visible and origin are in design units. A negative origin means that
    // the picture sticks out of the frame.
    Rect viewport;
};

// Design 1363 x 768 over a few frames.
const ViewCase kViews[] = {
    {"no border, same aspect", 2726, 1536, ResolutionPolicy::NO_BORDER, {1363, 768}, 2, 2, {1363, 768}, {0, 0},
     {0, 0, 2726, 1536}},
    {"no border, 4 by 3 cuts the sides", 1024, 768, ResolutionPolicy::NO_BORDER, {1363, 768}, 1, 1, {1024, 768},
     {169.5f, 0}, {-169.5f, 0, 1363, 768}},
    {"no border, tall frame cuts top and bottom", 1363, 1536, ResolutionPolicy::NO_BORDER, {1363, 768}, 2, 2,
     {681.5f, 768}, {340.75f, 0}, {-681.5f, 0, 2726, 1536}},
    {"show all, 4 by 3 adds borders", 1024, 768, ResolutionPolicy::SHOW_ALL, {1363, 768}, 1024 / 1363.0f,
     1024 / 1363.0f, {1363, 768}, {0, 0}, {0, (768 - 768 * 1024 / 1363.0f) / 2, 1024, 768 * 1024 / 1363.0f}},
    {"exact fit stretches", 1024, 768, ResolutionPolicy::EXACT_FIT, {1363, 768}, 1024 / 1363.0f, 1, {1363, 768}, {0, 0},
     {0, 0, 1024, 768}},
    {"fixed height widens the design", 1024, 768, ResolutionPolicy::FIXED_HEIGHT, {1024, 768}, 1, 1, {1024, 768},
     {0, 0}, {0, 0, 1024, 768}},
    {"fixed width heightens the design", 1024, 768, ResolutionPolicy::FIXED_WIDTH, {1363, 1023}, 1024 / 1363.0f,
     1024 / 1363.0f, {1363, 1023}, {0, 0}, {0, (768 - 1023 * 1024 / 1363.0f) / 2, 1024, 1023 * 1024 / 1363.0f}},
};

class Views : public ::testing::TestWithParam<ViewCase> {};

}  // namespace

TEST_P(Views, DesignResolutionPolicies) {
    const ViewCase& c = GetParam();
    // Stands alone and is never given to the director, so the cases cannot affect each other
    // through the shared view.
    RefPtr<GLView> v(GLView::create("test"));
    v->setFrameSize(c.frameW, c.frameH);
    v->setDesignResolutionSize(1363, 768, c.policy);
    const float e = 1e-3f;
    EXPECT_NEAR(v->getDesignResolutionSize().width, c.design.width, e) << c.name;
    EXPECT_NEAR(v->getDesignResolutionSize().height, c.design.height, e) << c.name;
    EXPECT_NEAR(v->getScaleX(), c.scaleX, 1e-5) << c.name;
    EXPECT_NEAR(v->getScaleY(), c.scaleY, 1e-5) << c.name;
    EXPECT_NEAR(v->getVisibleSize().width, c.visible.width, e) << c.name;
    EXPECT_NEAR(v->getVisibleSize().height, c.visible.height, e) << c.name;
    EXPECT_TRUE(v->getVisibleOrigin().fuzzyEquals(c.origin, e)) << c.name;
    EXPECT_TRUE(v->getViewPortRect().origin.fuzzyEquals(c.viewport.origin, e)) << c.name;
    EXPECT_NEAR(v->getViewPortRect().size.width, c.viewport.size.width, e) << c.name;
    EXPECT_NEAR(v->getViewPortRect().size.height, c.viewport.size.height, e) << c.name;
}

// Test names may hold only letters, digits and underscores, so other characters become '_': "exact
// fit stretches" turns into "exact_fit_stretches". Case names must still differ after that.
INSTANTIATE_TEST_SUITE_P(Cases, Views, ::testing::ValuesIn(kViews), [](const ::testing::TestParamInfo<ViewCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(Director, DefaultViewAndVisibleRectangle) {
    Director* d = Director::getInstance();
    EXPECT_EQ(d->getWinSize(), Size(1363, 768));
    // Changes the frame after the design size was set: the visible part is worked out anew, while
    // the window size stays the design size.
    d->getOpenGLView()->setFrameSize(1024, 768);
    EXPECT_EQ(d->getWinSize(), Size(1363, 768));
    EXPECT_EQ(d->getVisibleSize(), Size(1024, 768));
    EXPECT_EQ(d->getVisibleOrigin(), Vec2(169.5f, 0));
    EXPECT_EQ(Scene::create()->getContentSize(), Size(1363, 768));
    EXPECT_EQ(LayerColor::create(Color4B(1, 2, 3, 4))->getContentSize(), Size(1363, 768));
    RefPtr<GLView> other(GLView::create("other"));
    other->setFrameSize(800, 600);
    other->setDesignResolutionSize(800, 600, ResolutionPolicy::SHOW_ALL);
    // The window size comes from whichever view is set, so it switches to the other view's design
    // at once, without a step.
    d->setOpenGLView(other);
    EXPECT_EQ(d->getWinSize(), Size(800, 600));
}

TEST(Layers, ColourAndGradientProperties) {
    LayerColor* c = LayerColor::create(Color4B(10, 20, 30, 40), 100, 50);
    EXPECT_EQ(c->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(c->getOpacity(), 40);
    EXPECT_EQ(c->getContentSize(), Size(100, 50));
    // Resizing must leave the colour alone. getColor4B() then joins the separately kept colour and
    // opacity again.
    c->changeWidthAndHeight(5, 6);
    EXPECT_EQ(c->getContentSize(), Size(5, 6));
    EXPECT_EQ(c->getColor4B(), Color4B(10, 20, 30, 40));
    // Each end keeps its own opacity, taken from the alpha of its colour (200 and 100).
    LayerGradient* g = LayerGradient::create(Color4B(255, 0, 0, 200), Color4B(0, 0, 255, 100), Vec2(1, 0));
    EXPECT_EQ(g->getStartColor(), Color3B(255, 0, 0));
    EXPECT_EQ(g->getEndColor(), Color3B(0, 0, 255));
    EXPECT_EQ(g->getStartOpacity(), 200);
    EXPECT_EQ(g->getEndOpacity(), 100);
    EXPECT_EQ(g->getVector(), Vec2(1, 0));
    EXPECT_TRUE(g->isIgnoreAnchorPointForPosition());
}
