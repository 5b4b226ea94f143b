/*
 * Checks who hears an input event, in which order, and what happens when listeners or nodes change
 * on the way. Each test registers listeners on the dispatcher, feeds touches or keys through Input
 * or the gesture helpers, and compares what the callbacks noted. Input waits in a queue until a
 * step delivers it, whereas custom events reach their listeners at once. Listeners with a fixed
 * priority stand before or after those tied to a node, which follow the drawing order and depend
 * on their node being on the running scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/gestures.h"

using namespace engine;
using kqtest::step;

namespace {

// Gives each test a running scene and an empty log. The listeners made by touchLog() capture this
// fixture and write to its log, so they must not be called after the test is over.
class Events : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        // runWithScene() takes effect in the next step. Without it the scene would not be running,
        // and listeners on its nodes would hear nothing.
        step();
        dispatcher = Director::getInstance()->getEventDispatcher();
    }

    // A one-by-one listener that logs "<name>.<phase>" and claims when claim is set.
    EventListenerTouchOneByOne* touchLog(const std::string& name, bool claim, bool swallow = false) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The name and the answer are captured by value, since the callbacks run long after
        // touchLog() has returned. Only a listener that returns true here is sent the later phases
        // of the touch.
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            log.push_back(name + ".began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ".moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ".ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + ".cancelled"); };
        return l;
    }

    // The parent keeps the node alive; the returned pointer is only borrowed and goes stale once
    // the node is removed and freed.
    Node* child(Node* parent, int z = 0) {
        Node* n = Node::create();
        parent->addChild(n, z);
        return n;
    }

    using Log = std::vector<std::string>;
    Scene* scene = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Log log;
};

}  // namespace

TEST_F(Events, TouchOrderFixedBelowThenFrontMostThenFixedAbove) {
    Node* back = child(scene, 0);
    Node* front = child(scene, 1);
    Node* frontChild = child(front, -1);  // drawn before front itself
    Node* early = child(scene, -5);
    early->setGlobalZOrder(10);  // drawn last by global z, so it hears first
    // The listeners are added in a mixed order, and none of them claims, so each logs a single
    // "began" and the log shows nothing but the sorting.
    dispatcher->addEventListenerWithFixedPriority(touchLog("f2", false), 2);
    dispatcher->addEventListenerWithFixedPriority(touchLog("f-1", false), -1);
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("back", false), back);
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("frontChild", false), frontChild);
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("front", false), front);
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("early", false), early);
    dispatcher->addEventListenerWithFixedPriority(touchLog("f-2", false), -2);
    dispatcher->addEventListenerWithFixedPriority(touchLog("f1", false), 1);
    kqtest::tap(Vec2(5, 5));
    // Negative priorities come first in rising order, then the nodes from last drawn to first,
    // then positive priorities in rising order. front is heard before frontChild because the
    // child, at z -1, is drawn behind it.
    EXPECT_EQ(log, (Log{"f-2.began", "f-1.began", "early.began", "front.began", "frontChild.began", "back.began",
                        "f1.began", "f2.began"}));

    // Changing a fixed priority moves the listener; z changes move scene-graph listeners.
    log.clear();
    // front and its child are now drawn before back, so both hear the touch after it. Their order
    // between themselves stays the same.
    front->setLocalZOrder(-10);
    kqtest::tap(Vec2(5, 5));
    EXPECT_EQ(log, (Log{"f-2.began", "f-1.began", "early.began", "back.began", "front.began", "frontChild.began",
                        "f1.began", "f2.began"}));
}

TEST_F(Events, ClaimedTouchGoesOnlyToItsClaimers) {
    Node* a = child(scene, 0);
    Node* b = child(scene, 1);
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("a", true), a);
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("b", false), b);
    dispatcher->addEventListenerWithFixedPriority(touchLog("fixed", true), 1);
    // One move step, so each claimer gets exactly one "moved".
    kqtest::drag(Vec2(0, 0), Vec2(10, 0), 1);
    // b is asked first but declines and hears no more. The claim by a does not swallow, so the
    // fixed listener is asked as well and may claim the same touch.
    EXPECT_EQ(log, (Log{"b.began", "a.began", "fixed.began", "a.moved", "fixed.moved", "a.ended", "fixed.ended"}));
}

TEST_F(Events, SwallowingStopsLowerOneByOneListenersButNotAllAtOnce) {
    Node* a = child(scene, 0);
    Node* b = child(scene, 1);
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("a", true), a);
    // The third argument makes b swallow what it claims. As the front node it is asked first, so a
    // and the fixed listener never learn of the touch.
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("b", true, true), b);
    dispatcher->addEventListenerWithFixedPriority(touchLog("fixed", true), 5);
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { log.push_back("all.began" + std::to_string(t.size())); };
    all->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { log.push_back("all.ended" + std::to_string(t.size())); };
    // Priority 10 places it behind the swallower, and it still receives the touch, because
    // swallowing holds only among one-by-one listeners.
    dispatcher->addEventListenerWithFixedPriority(all, 10);
    kqtest::tap(Vec2(0, 0));
    EXPECT_EQ(log, (Log{"b.began", "all.began1", "b.ended", "all.ended1"}));

    // A swallower that does not claim lets the touch through.
    log.clear();
    auto* passer = touchLog("passer", false, true);
    dispatcher->addEventListenerWithFixedPriority(passer, -1);
    kqtest::tap(Vec2(0, 0));
    EXPECT_EQ(log.front(), "passer.began");
    EXPECT_EQ(log[1], "b.began");
}

TEST_F(Events, MultiTouchArrivesTogetherAndOneByOne) {
    std::vector<size_t> sizes;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesMoved = [&](const std::vector<Touch*>& t, Event*) { sizes.push_back(t.size()); };
    dispatcher->addEventListenerWithSceneGraphPriority(all, child(scene));
    std::vector<int> claimedIds;
    auto* one = EventListenerTouchOneByOne::create();
    one->onTouchBegan = [&](Touch* t, Event*) {
        claimedIds.push_back(t->getID());
        return true;
    };
    // Indexed by touch ID, which works because the pinch uses the IDs 0 and 1, as claimedIds
    // confirms.
    std::vector<float> lastX(2);
    one->onTouchMoved = [&](Touch* t, Event*) { lastX[static_cast<size_t>(t->getID())] = t->getLocation().x; };
    dispatcher->addEventListenerWithFixedPriority(one, 1);
    kqtest::pinch(Vec2(100, 100), 20, 60, 2);
    EXPECT_EQ(claimedIds, (std::vector<int>{0, 1}));
    // Two move steps give two calls, each with both fingers, whereas the one-by-one listener is
    // called for each finger separately.
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 2}));
    // The pinch ends with the fingers 60 apart around x = 100, so they stand at 100 - 30 and 100 +
    // 30.
    EXPECT_FLOAT_EQ(lastX[0], 70);
    EXPECT_FLOAT_EQ(lastX[1], 130);
}

TEST_F(Events, ListenersOfNodesOffTheSceneArePaused) {
    // Held by the test, because the node spends part of the time outside the scene, where no
    // parent keeps it alive.
    RefPtr<Node> n(Node::create());
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("n", true), n);
    kqtest::tap(Vec2());
    EXPECT_TRUE(log.empty());  // never added to the scene
    scene->addChild(n);
    kqtest::tap(Vec2());
    EXPECT_EQ(log, (Log{"n.began", "n.ended"}));

    // Leaving the scene between began and ended: no more calls; back on the scene, new touches arrive.
    log.clear();
    Input::touchBegan(0, Vec2());
    step();
    // Passing false detaches the node without its cleanup. The listener stays registered and only
    // pauses, which is why it hears touches again later without being added anew.
    n->removeFromParentAndCleanup(false);
    Input::touchEnded(0, Vec2());
    step();
    // The claimed touch ended while the node was away, so the listener gets neither "ended" nor
    // "cancelled".
    EXPECT_EQ(log, (Log{"n.began"}));
    scene->addChild(n);
    Input::touchMoved(0, Vec2());  // the ended touch is gone for good
    step();
    kqtest::tap(Vec2());
    EXPECT_EQ(log, (Log{"n.began", "n.began", "n.ended"}));

    // Pausing the node pauses its listeners.
    log.clear();
    n->pause();
    kqtest::tap(Vec2());
    EXPECT_TRUE(log.empty());
    n->resume();
    kqtest::tap(Vec2());
    EXPECT_EQ(log.size(), 2u);

    // A node in a scene that is not running hears nothing.
    log.clear();
    // Never handed to the director, so neither this scene nor its child is ever running.
    RefPtr<Scene> idle(Scene::create());
    Node* inIdle = child(idle);
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("idle", true), inIdle);
    kqtest::tap(Vec2());
    EXPECT_EQ(log, (Log{"n.began", "n.ended"}));
}

TEST_F(Events, RemovalAndAdditionInsideADispatch) {
    Node* a = child(scene, 2);
    Node* b = child(scene, 1);
    auto* la = touchLog("a", false);
    auto* lb = touchLog("b", true);
    auto* late = touchLog("late", false);
    // Changes the listener list while the dispatcher is walking through it. a is in front of b, so
    // b has not been asked yet when it is removed.
    la->onTouchBegan = [&, this](Touch*, Event*) {
        log.push_back("a.began");
        dispatcher->removeEventListener(lb);  // b comes later in this dispatch
        dispatcher->removeEventListener(la);  // itself
        dispatcher->addEventListenerWithFixedPriority(late, -100);
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(la, a);
    dispatcher->addEventListenerWithSceneGraphPriority(lb, b);
    kqtest::tap(Vec2());
    // b would have claimed the touch. The late listener has the lowest priority number of all, yet
    // it joins only after the round in progress.
    EXPECT_EQ(log, (Log{"a.began"}));  // no delivery after removal; the new one waits
    log.clear();
    kqtest::tap(Vec2());
    EXPECT_EQ(log, (Log{"late.began"}));
    // Both removals held and only the late listener is left, so removing a listener from its own
    // callback is complete as well.
    EXPECT_EQ(dispatcher->getListenerCount(), 1u);
}

TEST_F(Events, NodeDestroyedInsideADispatch) {
    Node* killer = child(scene, 2);
    Node* victim = child(scene, 1);
    Node* victimChild = child(victim);
    auto* lk = touchLog("killer", true);
    lk->onTouchBegan = [&, this](Touch*, Event*) {
        log.push_back("killer.began");
        // The check and the reset below matter because this callback runs again for the second
        // tap, when the victim is long gone.
        if (victim) victim->removeFromParent();  // the last reference: victim and its child are freed now
        victim = nullptr;
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(lk, killer);
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("victim", true), victim);
    dispatcher->addEventListenerWithSceneGraphPriority(touchLog("victimChild", true), victimChild);
    int before = Node::aliveCount();
    kqtest::tap(Vec2());
    EXPECT_EQ(log, (Log{"killer.began", "killer.ended"}));
    // Two nodes fewer: the victim and its child. Their listeners went with them, so only the
    // killer's is still counted below.
    EXPECT_EQ(Node::aliveCount(), before - 2);
    EXPECT_EQ(dispatcher->getListenerCount(), 1u);

    // A listener that frees its own node from its callback.
    log.clear();
    Node* self = child(scene, 3);
    auto* ls = touchLog("self", true);
    // The node is captured by value and freed while its own listener is running; the callback must
    // not touch it after the removal.
    ls->onTouchBegan = [this, self](Touch*, Event*) {
        log.push_back("self.began");
        self->removeFromParent();
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(ls, self);
    kqtest::tap(Vec2());
    // There is no "self.ended" although the touch was claimed, because the listener went away with
    // its node. The claim did not swallow, so the killer still gets the whole touch.
    EXPECT_EQ(log, (Log{"self.began", "killer.began", "killer.ended"}));
}

TEST_F(Events, KeyboardListenersInTheSameOrder) {
    Node* back = child(scene, 0);
    Node* front = child(scene, 1);
    auto keyLog = [this](const std::string& name) {
        auto* l = EventListenerKeyboard::create();
        // Logs only the release, so a press and release of a key leaves one entry per listener.
        l->onKeyReleased = [this, name](EventKeyboard::KeyCode code, Event*) {
            log.push_back(name + std::to_string(static_cast<int>(code)));
        };
        return l;
    };
    dispatcher->addEventListenerWithFixedPriority(keyLog("f1:"), 1);
    dispatcher->addEventListenerWithSceneGraphPriority(keyLog("back:"), back);
    dispatcher->addEventListenerWithSceneGraphPriority(keyLog("front:"), front);
    dispatcher->addEventListenerWithFixedPriority(keyLog("f-1:"), -1);
    kqtest::keyPress(static_cast<int>(EventKeyboard::KeyCode::KEY_BACK));
    EXPECT_EQ(log, (Log{"f-1:6", "front:6", "back:6", "f1:6"}));
    EXPECT_EQ(static_cast<int>(EventKeyboard::KeyCode::KEY_MENU), 18);

    // Stopping propagation ends the round.
    log.clear();
    auto* stopper = EventListenerKeyboard::create();
    stopper->onKeyPressed = [this](EventKeyboard::KeyCode, Event* e) {
        log.push_back("stop");
        e->stopPropagation();
    };
    // The same function serves both events. "stop" is expected twice because stopping ends the
    // round of one event only: the release starts a new round and has to be stopped again.
    stopper->onKeyReleased = stopper->onKeyPressed;
    dispatcher->addEventListenerWithFixedPriority(stopper, -5);
    kqtest::keyPress(18);
    EXPECT_EQ(log, (Log{"stop", "stop"}));
}

TEST_F(Events, CustomEventsCarryAPointerAndAValue) {
    int payload = 42;
    std::vector<std::string> seen;
    // Notes name, value and number. An event without a value leaves nothing between the colons
    // ("::42"), and one without a pointer shows -1. The pointer has no type, so sender and
    // listener must agree that it points to an int.
    auto* l = dispatcher->addCustomEventListener("rhMoreGameEvent", [&](EventCustom* e) {
        seen.push_back(e->getEventName() + ":" + e->getValue() + ":" +
                       std::to_string(e->getUserData() ? *static_cast<int*>(e->getUserData()) : -1));
    });
    // Delivered during this call; no step is needed before the results are compared.
    dispatcher->dispatchCustomEvent("rhMoreGameEvent", &payload);
    dispatcher->dispatchCustomEvent("rhMoreGameEvent", std::string("show"));
    dispatcher->dispatchCustomEvent("other", &payload);
    EXPECT_EQ(seen, (std::vector<std::string>{"rhMoreGameEvent::42", "rhMoreGameEvent:show:-1"}));
    EXPECT_TRUE(dispatcher->hasEventListener("rhMoreGameEvent"));

    // Custom listeners on a node follow the node's running state.
    RefPtr<Node> n(Node::create());
    int nodeCalls = 0;
    dispatcher->addEventListenerWithSceneGraphPriority(EventListenerCustom::create("ping", [&](EventCustom*) { ++nodeCalls; }), n);
    // The node is not on the scene yet, so this first "ping" is lost rather than kept for later,
    // and the count ends at 1.
    dispatcher->dispatchCustomEvent("ping");
    scene->addChild(n);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(nodeCalls, 1);

    dispatcher->removeCustomEventListeners("rhMoreGameEvent");
    EXPECT_FALSE(l->isRegistered());
    dispatcher->dispatchCustomEvent("rhMoreGameEvent", &payload);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Events, InputIsQueuedUntilTheNextStepAndTracksTouches) {
    std::vector<Vec2> moves;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchMoved = [&](Touch* t, Event*) {
        moves.push_back(t->getDelta());
        EXPECT_EQ(t->getStartLocation(), Vec2(10, 10));
        EXPECT_EQ(t->getPreviousLocation(), Vec2(10, 10));
    };
    bool ended = false;
    l->onTouchEnded = [&](Touch*, Event*) { ended = true; };
    dispatcher->addEventListenerWithFixedPriority(l, 1);
    Input::touchMoved(4, Vec2(1, 1));  // never began: dropped
    Input::touchBegan(4, Vec2(10, 10));
    Input::touchMoved(4, Vec2(13, 14));
    // The stray move is counted too: it is queued like the others and dropped only when the step
    // handles it.
    EXPECT_EQ(Input::pendingCount(), 3u);
    EXPECT_TRUE(moves.empty());
    step();
    // The checks inside the callback count for something only if it ran, so this makes sure that
    // exactly one move arrived.
    ASSERT_EQ(moves.size(), 1u);
    // The delta is measured from the previous point: (13, 14) - (10, 10) = (3, 4).
    EXPECT_EQ(moves[0], Vec2(3, 4));
    Input::touchCancelled(4, Vec2(13, 14));
    step();
    EXPECT_FALSE(ended);  // cancelled, not ended
}

TEST_F(Events, TouchPointsInDesignAndInterfaceCoordinates) {
    Director* director = Director::getInstance();
    director->getOpenGLView()->setFrameSize(2726, 1536);  // twice the design: the frame does not matter
    const float height = director->getWinSize().height;
    // Interface coordinates count y from the top, so the conversion mirrors y within the design
    // height and leaves x alone. It takes no notice of the frame, which is twice as large here.
    EXPECT_EQ(director->convertToUI(Vec2(100, 700)), Vec2(100, height - 700));
    // Points outside the screen are not clamped, so a round trip returns them unchanged.
    EXPECT_EQ(director->convertToGL(director->convertToUI(Vec2(-3, 1000))), Vec2(-3, 1000));

    // A touch that has no start takes the first point as its start and previous point, in
    // either form; later points push the current one back to previous.
    struct Case {
        const char* name;
        bool interface;  // set through the platform's (id, x, y) form
    } cases[] = {{"design points", false}, {"interface points", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Touch> t(new Touch());
        // Drops the reference that new gave, leaving the RefPtr as the only owner.
        t->release();
        // Feeds the same design point in through either form, so one set of expectations covers
        // both cases.
        auto set = [&](const Vec2& design) {
            if (!c.interface) return t->setTouchInfo(3, design);
            const Vec2 ui = director->convertToUI(design);
            t->setTouchInfo(3, ui.x, ui.y);
        };
        set(Vec2(100, 700));
        EXPECT_EQ(t->getID(), 3);
        EXPECT_EQ(t->getStartLocation(), Vec2(100, 700));
        EXPECT_EQ(t->getPreviousLocation(), Vec2(100, 700));
        EXPECT_EQ(t->getDelta(), Vec2());
        set(Vec2(130, 650));
        set(Vec2(150, 600));
        EXPECT_EQ(t->getStartLocation(), Vec2(100, 700));
        EXPECT_EQ(t->getPreviousLocation(), Vec2(130, 650));
        EXPECT_EQ(t->getLocation(), Vec2(150, 600));
        // Taken from the last two points only: (150, 600) - (130, 650). The start plays no part in
        // it.
        EXPECT_EQ(t->getDelta(), Vec2(20, -50));
        EXPECT_EQ(t->getLocationInView(), Vec2(150, height - 600));
        EXPECT_EQ(t->getPreviousLocationInView(), Vec2(130, height - 650));
        EXPECT_EQ(t->getStartLocationInView(), Vec2(100, height - 700));
    }
}

TEST_F(Events, ATouchMovedByCodeIsTheOneLaterEventsCarry) {
    // The first listener moves the finger's current point elsewhere, as a scene that drags a
    // character instead of the finger does; later listeners and the next event see the move.
    const Vec2 moved(400, 300);
    const Vec2 ui = Director::getInstance()->convertToUI(moved);
    std::vector<Vec2> seen;  // location, previous, start per call of the later listener
    auto* mover = EventListenerTouchOneByOne::create();
    mover->onTouchBegan = [&](Touch* t, Event*) {
        // This form takes interface coordinates, hence the converted point. The finger's real
        // position becomes the previous point.
        t->setTouchInfo(t->getID(), ui.x, ui.y);
        return true;
    };
    auto* all = EventListenerTouchAllAtOnce::create();
    auto note = [&](const std::vector<Touch*>& touches, Event*) {
        for (Touch* t : touches) seen.insert(seen.end(), {t->getLocation(), t->getPreviousLocation(), t->getStartLocation()});
    };
    all->onTouchesBegan = note;
    all->onTouchesMoved = note;
    // The mover has to come before the noting listener, which can then see the changed point
    // within the same event.
    dispatcher->addEventListenerWithFixedPriority(mover, -1);
    dispatcher->addEventListenerWithFixedPriority(all, 1);
    Input::touchBegan(0, Vec2(10, 20));
    step();
    Input::touchMoved(0, Vec2(15, 25));
    step();
    Input::touchEnded(0, Vec2(15, 25));
    step();
    // At the beginning the location is the moved point, with (10, 20) as previous and start. The
    // move then brings the finger's real point and makes the moved one previous; the start never
    // changes. The end adds nothing, as no callback is set for it.
    EXPECT_EQ(seen, (std::vector<Vec2>{moved, Vec2(10, 20), Vec2(10, 20), Vec2(15, 25), moved, Vec2(10, 20)}));
}

TEST_F(Events, DisabledDispatcherAndDisabledListener) {
    auto* l = touchLog("l", true);
    dispatcher->addEventListenerWithFixedPriority(l, 1);
    l->setEnabled(false);
    kqtest::tap(Vec2());
    EXPECT_TRUE(log.empty());
    l->setEnabled(true);
    dispatcher->setEnabled(false);
    kqtest::tap(Vec2());
    EXPECT_TRUE(log.empty());
    dispatcher->setEnabled(true);
    kqtest::tap(Vec2());
    // Just the "began" and "ended" of the last tap: the tap made while the dispatcher was off is
    // lost, not delivered late.
    EXPECT_EQ(log.size(), 2u);

    // A claimed touch that ends while the dispatcher is off leaves no claim behind.
    log.clear();
    Input::touchBegan(0, Vec2());
    step();
    dispatcher->setEnabled(false);
    // The listener is not told of this end, as the log shows, but the dispatcher still has to
    // forget the claim; otherwise the listener would go on holding a touch that is over.
    Input::touchEnded(0, Vec2());
    step();
    dispatcher->setEnabled(true);
    EXPECT_TRUE(l->claimedTouches().empty());
    EXPECT_EQ(log, (Log{"l.began"}));
}
