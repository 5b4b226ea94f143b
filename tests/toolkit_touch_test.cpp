// The touch mix-in driven by injected touches: one harness, one row per behaviour.
// Each row sets up three 100 x 100 framework nodes A (200, 200), B (600, 200) and
// C (1000, 200) (anchor in the middle), plays a script of touches, one frame per event
// (each frame advancing the engine clock by the event's milliseconds), and compares the
// callbacks it saw; a row may check more at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/event/input.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/kq_hosts.h"
#include "support/test_support.h"
#include "toolkit/touch/kq_base.h"

using engine::Input;
using engine::Node;
using engine::Vec2;
using kqtest::KQTestNode;

namespace {

// Everything one row works on. The callbacks set below capture this object's address, so it has to
// stay in one place and outlive every touch delivered to its nodes. A row that removes a node for
// good also sets its pointer to null.
struct World {
    engine::Scene* scene = nullptr;
    KQTestNode* a = nullptr;
    KQTestNode* b = nullptr;
    KQTestNode* c = nullptr;
    std::vector<std::string> log;

    // The entry is the node's name, a space and the event text, as in "A click". The expected
    // lists are compared letter for letter, so a change of this format means changing every row
    // that expects callbacks.
    void note(Node* n, const std::string& what) { log.push_back(n->getName() + " " + what); }
    // Rounds to tenths before printing so that float noise cannot break a string comparison. The
    // %g format drops trailing zeros: 214.94 gives 214.9 and 250.0 gives 250.
    static std::string at(const Vec2& p) {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "%g,%g", std::round(p.x * 10) / 10, std::round(p.y * 10) / 10);
        return buf;
    }
    void onClick(KQTestNode* n) {
        n->setOnClick([this](Node* node, KQTouchEvent*) { note(node, "click"); });
    }
    // Setting this callback changes how taps are reported: a second tap ending 250 ms after the
    // first logs "dbl" in place of "click", while one ending after 251 ms logs a second "click".
    void onDouble(KQTestNode* n) {
        n->setOnDoubleClick([this](Node* node, KQTouchEvent*) { note(node, "dbl"); });
    }
    // Logs the position in the event, which is the node's target after caps, clamps and axis locks
    // and not necessarily the finger. With both axes locked it is the finger's position.
    void onMoving(KQTestNode* n) {
        n->setOnMoving([this](Node* node, KQTouchEvent* e) { note(node, "moving " + at(e->position)); });
    }
    // Stays silent when a drag is small enough to count as a click: a drag of 5 units on a node
    // that also has a click callback logs "moving 205,200" and then "click".
    void onMoveEnded(KQTestNode* n) {
        n->setOnMoveEnded([this](Node* node, KQTouchEvent*) { note(node, "moveEnded"); });
    }
    void onEnded(KQTestNode* n) {
        n->setOnTouchEnded([this](Node* node, KQTouchEvent*) { note(node, "ended"); });
    }
    // A cancelled touch logs this first and then still runs the normal end, so a finger that has
    // not moved gives "cancelled", "click", "ended" in that order.
    void onCancelled(KQTestNode* n) {
        n->setOnTouchCancelled([this](Node* node, KQTouchEvent*) { note(node, "cancelled"); });
    }
};

// One script step. The id tells fingers apart, pos is in world coordinates, and fn is used by Do
// steps alone.
struct Ev {
    enum Kind { Down, Move, Up, Cancel, Do } kind;
    int id = 0;
    Vec2 pos;
    // The time that passes in this event's own frame; 16 ms is about one frame at 60 Hz. The
    // double click rows set it by hand to land on either side of the limit.
    int ms = 16;
    std::function<void(World&)> fn;
};

// The time belongs to the event it is given with, so down with 100 followed by up with 150 puts
// the end of that tap 250 ms after the end of the tap before it.
Ev down(int id, float x, float y, int ms = 16) { return {Ev::Down, id, Vec2(x, y), ms, nullptr}; }
Ev move(int id, float x, float y, int ms = 16) { return {Ev::Move, id, Vec2(x, y), ms, nullptr}; }
Ev up(int id, float x, float y, int ms = 16) { return {Ev::Up, id, Vec2(x, y), ms, nullptr}; }
Ev cancel(int id, float x, float y) { return {Ev::Cancel, id, Vec2(x, y), 16, nullptr}; }
// Runs between frames, without a frame of its own.
Ev act(std::function<void(World&)> fn) { return {Ev::Do, 0, Vec2(), 0, std::move(fn)}; }

// The parts run in the order setup, script, comparison with expected, check. Nodes do not exist
// while the table is being built, so the functions reach them through the World passed in and must
// not capture locals of rows().
struct Row {
    const char* name;
    std::function<void(World&)> setup;
    std::vector<Ev> script;
    std::vector<std::string> expected;
    // Defaults to an empty function so that a row can leave it out; the harness tests for that
    // before calling it.
    std::function<void(World&)> check = {};
};

// The tint a node is expected to show while pressed or selected.
const engine::Color3B kGrey(166, 166, 166);

// Takes degrees and returns radians, as std::cos and std::sin need: degrees(180) is about 3.14159.
float degrees(float d) { return d * 3.14159265f / 180; }

// Builds the whole table by value. It holds plain data and functions, and the nodes are touched
// when a row's functions run inside a test.
std::vector<Row> rows() {
    return {
        // ---- click threshold and double click ----
        {"ClickWithin14_9",
         [](World& w) { w.onClick(w.a); w.onEnded(w.a); },
         {down(0, 200, 200), move(0, 214.9f, 214.9f), up(0, 214.9f, 214.9f)},
         {"A click", "A ended"}},
        {"NoClickAt15OnX",
         [](World& w) { w.onClick(w.a); w.onEnded(w.a); },
         {down(0, 200, 200), move(0, 215, 200), up(0, 215, 200)},
         {"A ended"}},
        {"NoClickAt15OnY",
         [](World& w) { w.onClick(w.a); w.onEnded(w.a); },
         {down(0, 200, 200), move(0, 200, 185), up(0, 200, 185)},
         {"A ended"}},
        // The first tap ends at 20 ms: with no earlier click it is a plain click.
        {"DoubleClickAt250ms",
         [](World& w) { w.onClick(w.a); w.onDouble(w.a); },
         {down(0, 200, 200, 10), up(0, 200, 200, 10), down(0, 200, 200, 100), up(0, 200, 200, 150)},
         {"A click", "A dbl"}},
        {"TwoClicksAt251ms",
         [](World& w) { w.onClick(w.a); w.onDouble(w.a); },
         {down(0, 200, 200, 10), up(0, 200, 200, 10), down(0, 200, 200, 100), up(0, 200, 200, 151)},
         {"A click", "A click"}},
        {"ThirdQuickTapIsAnotherDouble",
         [](World& w) { w.onClick(w.a); w.onDouble(w.a); },
         {down(0, 200, 200, 10), up(0, 200, 200, 10), down(0, 200, 200, 100), up(0, 200, 200, 100),
          down(0, 200, 200, 100), up(0, 200, 200, 100)},
         {"A click", "A dbl", "A dbl"}},
        {"WithoutDoubleCallbackEveryTapClicks",
         [](World& w) { w.onClick(w.a); },
         {down(0, 200, 200, 10), up(0, 200, 200, 10), down(0, 200, 200, 10), up(0, 200, 200, 10)},
         {"A click", "A click"}},
        {"DragOffClickOnlyNodeDropsPressedLook",
         [](World& w) { w.onClick(w.a); },
         {down(0, 200, 200), act([](World& w) { EXPECT_EQ(w.a->getColor(), kGrey); }), move(0, 230, 200),
          act([](World& w) {
              // The finger is still down here, but 30 units is past the click limit of 15, so the
              // look is already back to normal. Returning to the start afterwards does not bring
              // the click back, hence the empty log.
              EXPECT_EQ(w.a->getColor(), engine::Color3B::WHITE);
              EXPECT_EQ(w.a->getOpacity(), 255);
          }),
          move(0, 200, 200), up(0, 200, 200)},
         {}},
        {"SelectedNodeKeepsPressedLookAfterTap",
         [](World& w) { w.onClick(w.a); w.a->setIsSelected(true); },
         {down(0, 200, 200), up(0, 200, 200)},
         {"A click"},
         [](World& w) { EXPECT_EQ(w.a->getColor(), kGrey); EXPECT_EQ(w.a->getOpacity(), 200); }},
        {"SelectedSuffixSwapsImageWhilePressed",
         [](World& w) { w.onClick(w.a); w.a->setSelectedSpriteSuffix("_sel", "", false); },
         {down(0, 200, 200), up(0, 200, 200)},
         {"A click"},
         [](World& w) { EXPECT_EQ(w.a->swaps, (std::vector<std::string>{"+_sel", "-_sel"})); }},

        // ---- drags ----
        {"RelativeDrag",
         [](World& w) { w.onMoving(w.a); w.onMoveEnded(w.a); w.onClick(w.a); },
         {down(0, 200, 200), move(0, 250, 220), move(0, 300, 240), up(0, 300, 240)},
         {"A moving 250,220", "A moving 300,240", "A moveEnded"},
         [](World& w) { EXPECT_EQ(w.a->getPosition(), Vec2(300, 240)); }},
        {"SmallDragOnClickAndMoveNodeClicksWithoutMoveEnded",
         [](World& w) { w.onMoving(w.a); w.onMoveEnded(w.a); w.onClick(w.a); },
         {down(0, 200, 200), move(0, 205, 200), up(0, 205, 200)},
         {"A moving 205,200", "A click"}},
        // A will-move cap at x 250: relative moves go on from where the node is ...
        {"RelativeDragFollowsTheNode",
         [](World& w) {
             w.onMoving(w.a);
             // The handler changes the target in place and returns true to accept it. First step:
             // 200 + 100 = 300, capped to 250. Second step: the finger goes back 20, and 250 - 20
             // = 230.
             w.a->setOnWillMoveTo([](Node*, KQTouchEvent* e) {
                 e->position.x = std::min(e->position.x, 250.0f);
                 return true;
             });
         },
         {down(0, 200, 200), move(0, 300, 200), move(0, 280, 200), up(0, 280, 200)},
         {"A moving 250,200", "A moving 230,200"}},
        // ... absolute moves from where the node and the finger started.
        {"AbsoluteDragFollowsTheFinger",
         [](World& w) {
             w.onMoving(w.a);
             // Each target is now the starting position plus the finger's whole offset: 200 + 100
             // = 300 and then 200 + 80 = 280. Both are capped to 250, so the same position is
             // logged twice.
             w.a->setRelativeMove(false);
             w.a->setOnWillMoveTo([](Node*, KQTouchEvent* e) {
                 e->position.x = std::min(e->position.x, 250.0f);
                 return true;
             });
         },
         {down(0, 200, 200), move(0, 300, 200), move(0, 280, 200), up(0, 280, 200)},
         {"A moving 250,200", "A moving 250,200"}},
        {"HorizontalOnly",
         [](World& w) { w.onMoving(w.a); w.a->setVerticalMove(false); },
         {down(0, 200, 200), move(0, 260, 300), up(0, 260, 300)},
         {"A moving 260,200"},
         [](World& w) { EXPECT_EQ(w.a->getPosition(), Vec2(260, 200)); }},
        {"VerticalOnly",
         [](World& w) { w.onMoving(w.a); w.a->setHorizontalMove(false); },
         {down(0, 200, 200), move(0, 260, 300), up(0, 260, 300)},
         {"A moving 200,300"},
         [](World& w) { EXPECT_EQ(w.a->getPosition(), Vec2(200, 300)); }},
        {"BothAxesOffReportFingerAndStay",
         [](World& w) { w.onMoving(w.a); w.a->setHorizontalMove(false); w.a->setVerticalMove(false); },
         {down(0, 200, 200), move(0, 260, 300), up(0, 260, 300)},
         {"A moving 260,300"},
         [](World& w) { EXPECT_EQ(w.a->getPosition(), Vec2(200, 200)); }},
        {"MoveAbleRectClamps",
         [](World& w) {
             w.onMoving(w.a);
             // Puts the node inside the rect set next; the script's touch begins at this new
             // centre, not at the usual (200, 200).
             w.a->setPosition(150, 120);
             // The rect spans x 100 to 300 and y 100 to 150. The finger moves by (250, -100),
             // which asks for (400, 20), and each axis is clamped separately to give (300, 100).
             w.a->setMoveAbleRect(engine::Rect(100, 100, 200, 50));
         },
         {down(0, 150, 120), move(0, 400, 20), up(0, 400, 20)},
         {"A moving 300,100"},
         [](World& w) { EXPECT_EQ(w.a->getPosition(), Vec2(300, 100)); }},
        // The refused step does not move; the next one counts from the finger's new place.
        {"WillMoveRefusesOneStep",
         [](World& w) {
             w.onMoving(w.a);
             // Refusing 220 leaves the node at 200 and logs nothing. The next step counts 230 -
             // 220 = 10 from there, giving 210. Whole numbers this small are exact in a float, so
             // the plain comparison works.
             w.a->setOnWillMoveTo([](Node*, KQTouchEvent* e) { return e->position.x != 220; });
         },
         {down(0, 200, 200), move(0, 220, 200), move(0, 230, 200), up(0, 230, 200)},
         {"A moving 210,200"},
         [](World& w) { EXPECT_EQ(w.a->getPosition(), Vec2(210, 200)); }},
        {"WillMoveChangesPosition",
         [](World& w) {
             w.onMoving(w.a);
             w.a->setOnWillMoveTo([](Node*, KQTouchEvent* e) {
                 // The finger never leaves y 200. The handler's value replaces the computed one
                 // both in the event passed to the moving callback and in the node's final
                 // position.
                 e->position.y = 500;
                 return true;
             });
         },
         {down(0, 200, 200), move(0, 230, 200), up(0, 230, 200)},
         {"A moving 230,500"},
         [](World& w) { EXPECT_EQ(w.a->getPosition(), Vec2(230, 500)); }},
        {"EndThisTouchFromMoving",
         [](World& w) {
             w.onClick(w.a);
             w.onEnded(w.a);
             // Replaces the usual logging callback because this one must also end the touch. It
             // logs first, so the step that asks for the end is still recorded.
             w.a->setOnMoving([&w](Node* node, KQTouchEvent* e) {
                 w.note(node, "moving " + World::at(e->position));
                 // Only requests the end, which runs in the following frame. The finger is then 5
                 // units from its start, so the end includes a click; the moves to 210 and 240 no
                 // longer reach the node, which stays at 205.
                 w.a->endThisTouch(e->touch);
             });
         },
         {down(0, 200, 200), move(0, 205, 200),
          act([](World& w) { EXPECT_EQ(w.log.size(), 1u) << "the end waits for the next frame"; }),
          move(0, 210, 200), move(0, 240, 200), up(0, 240, 200)},
         {"A moving 205,200", "A click", "A ended"},
         [](World& w) { EXPECT_EQ(w.a->getPosition(), Vec2(205, 200)); }},

        // ---- two fingers ----
        {"PinchClampsScale",
         [](World& w) { w.onClick(w.a); w.onEnded(w.a); w.a->setZoomAble(true, false); },
         {down(0, 190, 200), down(1, 210, 200), move(1, 600, 200), move(1, 1300, 200), up(1, 1300, 200),
          up(0, 190, 200)},
         {"A ended"},
         [](World& w) { EXPECT_FLOAT_EQ(w.a->getScaleX(), 2.0f); EXPECT_FLOAT_EQ(w.a->getScaleY(), 2.0f); }},
        {"PinchKeepsMirror",
         [](World& w) { w.a->setZoomAble(true, false); w.a->setScale(-1, 1); },
         {down(0, 190, 200), down(1, 210, 200), move(1, 600, 200), move(1, 1300, 200),
          act([](World& w) {
              // The fingers go from 20 to 1110 units apart, far more than the upper scale limit of
              // 2 allows. The limit applies to the size of the scale, and the minus sign that
              // mirrors x is kept.
              EXPECT_FLOAT_EQ(w.a->getScaleX(), -2.0f);
              EXPECT_FLOAT_EQ(w.a->getScaleY(), 2.0f);
          }),
          move(1, 900, 200), move(1, 500, 200), move(1, 191, 200), up(1, 191, 200), up(0, 190, 200)},
         {},
         [](World& w) {
             // The fingers close to 1 unit apart, which runs into the lower limit of 0.5; x is
             // still mirrored.
             EXPECT_FLOAT_EQ(w.a->getScaleX(), -0.5f);
             EXPECT_FLOAT_EQ(w.a->getScaleY(), 0.5f);
         }},
        // 0 degrees is "no angle yet", so the turn starts counting at 10 degrees.
        {"RotateTurnsAgainstTheFingers",
         [](World& w) { w.a->setRotateAble(true, false); },
         {down(0, 200, 200), down(1, 300, 200), move(1, 300, 200),
          move(1, 200 + 100 * std::cos(degrees(10)), 200 + 100 * std::sin(degrees(10))),
          move(1, 200 + 100 * std::cos(degrees(20)), 200 + 100 * std::sin(degrees(20))), up(1, 0, 0), up(0, 200, 200)},
         {},
         [](World& w) { EXPECT_NEAR(w.a->getRotation(), 350, 1e-2); }},
        {"SecondFingerAnywhereStartsPinchThirdDoesNot",
         [](World& w) { w.onClick(w.a); w.onEnded(w.a); w.a->setZoomAble(true, false); },
         {down(0, 200, 200), down(1, 1200, 700), act([](World& w) { EXPECT_TRUE(w.a->isPinching()); }),
          up(1, 1200, 700), act([](World& w) { EXPECT_FALSE(w.a->isPinching()); }), down(2, 1200, 700),
          act([](World& w) { EXPECT_FALSE(w.a->isPinching()); }), up(2, 1200, 700), up(0, 200, 200)},
         {"A ended"}},
        {"ReanchorKeepsNodeInPlace",
         [](World& w) { w.a->setZoomAble(true, true); },
         {down(0, 150, 150), down(1, 250, 200),
          act([](World& w) {
              // The new anchor is the midpoint of the two fingers, (200, 175). The node covers 150
              // to 250 on both axes, so that point lies 50 and 25 units in, which is (0.5, 0.25)
              // of its 100 x 100 size.
              EXPECT_NEAR(w.a->getAnchorPoint().x, 0.5f, 1e-5);
              EXPECT_NEAR(w.a->getAnchorPoint().y, 0.25f, 1e-5);
              EXPECT_NEAR(w.a->getPosition().x, 200, 1e-3);
              // The position has to move to the same midpoint as the anchor. Changing the anchor
              // alone would make the node jump by 25 units.
              EXPECT_NEAR(w.a->getPosition().y, 175, 1e-3);
              // The node's own origin is still at (150, 150) in the world, which shows that the
              // two changes cancel out on screen.
              EXPECT_NEAR(w.a->convertToWorldSpace(Vec2::ZERO).x, 150, 1e-3);
              EXPECT_NEAR(w.a->convertToWorldSpace(Vec2::ZERO).y, 150, 1e-3);
          }),
          up(1, 250, 200), up(0, 150, 150)},
         {}},
        // A node without extent cannot be re-anchored on that axis; it keeps its anchor
        // instead of turning infinite.
        {"ReanchorOnFlatNodeKeepsAnchor",
         [](World& w) { w.a->setZoomAble(true, true); w.a->setCustomizeTouchRect(engine::Rect(-50, -50, 100, 100), true);
                        // With no height the node has no area of its own to hit, so the custom
                        // touch rect set just before keeps it touchable.
                        w.a->setContentSize(engine::Size(100, 0)); },
         {down(0, 150, 200), down(1, 250, 220),
          act([](World& w) {
              // The fingers' midpoint is at y 210, 10 units above a node of height 0, so working
              // out the anchor as a fraction of the height would divide 10 by 0.
              EXPECT_TRUE(std::isfinite(w.a->getAnchorPoint().y));
              EXPECT_FLOAT_EQ(w.a->getAnchorPoint().y, 0.5f);
              // The position on this axis stays as well and does not follow the midpoint to 210,
              // since it may only move together with the anchor.
              EXPECT_FLOAT_EQ(w.a->getPosition().y, 200);
          }),
          up(1, 250, 220), up(0, 150, 200)},
         {}},

        // ---- one finger at a time ----
        {"OneNodeOnceGatesOtherFingers",
         [](World& w) { w.onClick(w.a); w.onClick(w.b); },
         {down(0, 200, 200), down(1, 600, 200), up(1, 600, 200), up(0, 200, 200), down(2, 600, 200), up(2, 600, 200)},
         {"A click", "B click"}},
        {"OneNodeOnceOffTakesSecondFingerAndLeavesTheHold",
         [](World& w) { w.onClick(w.a); w.onClick(w.b); w.onClick(w.c); w.b->setTouchOneNodeOnce(false); },
         {down(0, 200, 200), down(1, 600, 200), act([](World&) { EXPECT_EQ(KQBase::globalMovingTouchId, 0); }),
          up(1, 600, 200), act([](World&) { EXPECT_EQ(KQBase::globalMovingTouchId, 0); }), down(2, 1000, 200),
          up(2, 1000, 200), up(0, 200, 200)},
         {"B click", "A click"}},
        {"RefusedTouchKeepsAnotherNodesHold",
         [](World& w) {
             w.onClick(w.a);
             w.onClick(w.b);
             // C shows whether the hold survived: it keeps the default gate, so finger 2 would log
             // "C click" if B's refusal had released the hold of finger 0.
             w.onClick(w.c);
             // Lets finger 1 past the gate that A's hold puts up, so that it is B's own callback
             // that turns the touch away.
             w.b->setTouchOneNodeOnce(false);
             w.b->setOnTouchAble([](Node*, KQTouchEvent*) { return false; });
         },
         {down(0, 200, 200), down(1, 600, 200), act([](World&) { EXPECT_EQ(KQBase::globalMovingTouchId, 0); }),
          up(1, 600, 200), down(2, 1000, 200), up(2, 1000, 200), up(0, 200, 200)},
         {"A click"}},
        // A does not swallow, so B under it is offered the same finger and refuses it.
        {"SharedTouchRefusedBelowKeepsTheHold",
         [](World& w) {
             w.onClick(w.a);
             w.onClick(w.b);
             w.onClick(w.c);
             w.b->setPosition(200, 200);
             // Places B beneath A at the same spot, so A is offered the finger first and already
             // has the hold when B refuses.
             w.b->setLocalZOrder(-1);
             w.a->setTouchSwallowsTouches(false);
             w.b->setOnTouchAble([](Node*, KQTouchEvent*) { return false; });
         },
         {down(0, 200, 200), act([](World&) { EXPECT_EQ(KQBase::globalMovingTouchId, 0); }), down(1, 1000, 200),
          up(1, 1000, 200), up(0, 200, 200)},
         {"A click"}},
        {"SharedTouchBothTake",
         [](World& w) {
             w.onClick(w.a);
             w.onClick(w.b);
             w.b->setPosition(200, 200);
             w.b->setLocalZOrder(-1);
             // Both nodes keep the default gate, yet B takes the touch too: the hold is on the
             // finger's id, so a second node may share finger 0 while other fingers are kept out.
             w.a->setTouchSwallowsTouches(false);
         },
         {down(0, 200, 200), up(0, 200, 200)},
         {"A click", "B click"}},
        {"SwallowedTouchStopsAtTheTop",
         [](World& w) {
             w.onClick(w.a);
             w.onClick(w.b);
             w.b->setPosition(200, 200);
             // Swallowing is left at its default, which is on. B lies under the same finger and
             // has a click callback, but hears nothing.
             w.b->setLocalZOrder(-1);
         },
         {down(0, 200, 200), up(0, 200, 200)},
         {"A click"}},
        {"RemovedMidTouchFreesTheHold",
         [](World& w) { w.onClick(w.a); w.onClick(w.b); },
         {down(0, 200, 200), act([](World& w) { w.a->removeFromParent(); w.a = nullptr; }),
          act([](World&) { EXPECT_EQ(KQBase::globalMovingTouchId, -1); }), down(1, 600, 200), up(1, 600, 200),
          up(0, 200, 200)},
         {"B click"}},
        // A node that keeps its listeners over exit (auto register off) still lets go of
        // the hold; coming back, it forgets the touch that ended meanwhile.
        {"RemovedWithoutAutoRegisterFreesTheHold",
         [](World& w) { w.onClick(w.a); w.onClick(w.b); w.a->setAutoRegisterTouchEventListener(false, false);
                        // This extra reference keeps the node alive after it is removed from its
                        // parent, so that the script can add it back.
                        w.a->retain(); },
         {down(0, 200, 200), act([](World& w) { w.a->removeFromParent(); }),
          act([](World&) { EXPECT_EQ(KQBase::globalMovingTouchId, -1); }), down(1, 600, 200), up(1, 600, 200),
          up(0, 200, 200),
          act([](World& w) {
              // Must come before the release: the scene takes its own reference here, and without
              // it the release would destroy the node.
              w.scene->addChild(w.a);
              w.a->release();
              // Finger 0 went up while the node was away. A leftover touching state would get in
              // the way of the tap by finger 2 that follows.
              EXPECT_FALSE(w.a->isTouching());
          }),
          down(2, 200, 200), up(2, 200, 200)},
         {"B click", "A click"}},
        // A fixed-priority node outside the scene still hears touches; destroying it in
        // the middle of one frees the hold and its listener.
        {"DestroyedNodeFreesTheHold",
         [](World& w) {
             w.onClick(w.b);
             auto* loose = KQTestNode::create();
             // Holds the node by hand while it is being set up, because it is never added to a
             // parent.
             loose->retain();
             loose->setName("L");
             loose->setPosition(200, 500);
             loose->setAnchorPoint(Vec2(0.5f, 0.5f));
             // Has to be set before the listener is added; the last row of the table shows that a
             // priority set after registration is ignored.
             loose->setTouchPriority(-1);
             w.onClick(loose);
             // Registers by hand, since the node never enters the scene.
             loose->addTouchEventListener(true, false);
             // Hands the node to the scene as its user object. After the release below that is the
             // only reference left, so setting the user object to null in the script destroys the
             // node in the middle of its touch.
             w.scene->setUserObject(loose);
             loose->release();
         },
         {down(0, 200, 500), act([](World&) { EXPECT_EQ(KQBase::globalMovingTouchId, 0); }),
          act([](World& w) { w.scene->setUserObject(nullptr); }),
          act([](World&) { EXPECT_EQ(KQBase::globalMovingTouchId, -1); }), down(1, 600, 200), up(1, 600, 200),
          up(0, 200, 500)},
         {"B click"}},

        // ---- enabled, visible, cancel ----
        {"DisabledNodeRefuses",
         [](World& w) { w.onClick(w.a); w.onEnded(w.a); w.a->setEnabled(false, false); },
         {down(0, 200, 200), up(0, 200, 200)},
         {}},
        {"DisabledMidTouchEndsWithoutClick",
         [](World& w) { w.onClick(w.a); w.onEnded(w.a); },
         {down(0, 200, 200), act([](World& w) { w.a->setEnabled(false, false); }), up(0, 200, 200)},
         {"A ended"}},
        {"InvisibleParentRefuses",
         [](World& w) {
             w.onClick(w.a);
             Node* holder = Node::create();
             w.scene->addChild(holder);
             // Keeps the node alive between leaving the scene and joining the holder; the release
             // comes once the holder owns it.
             w.a->retain();
             w.a->removeFromParent();
             holder->addChild(w.a);
             w.a->release();
             // Only the parent is hidden and A itself stays visible, so the refusal must come from
             // looking up the chain of parents.
             holder->setVisible(false);
         },
         {down(0, 200, 200), up(0, 200, 200)},
         {}},
        {"InvisibleTouchAbleTakes",
         [](World& w) { w.onClick(w.a); w.a->setVisible(false); w.a->setInvisibleTouchAble(true); },
         {down(0, 200, 200), up(0, 200, 200)},
         {"A click"}},
        {"CustomRectInWorldSpace",
         [](World& w) { w.onClick(w.a); w.a->setCustomizeTouchRect(engine::Rect(0, 0, 50, 50), false); },
         {down(0, 200, 200), up(0, 200, 200), down(0, 25, 25), up(0, 25, 25)},
         {"A click"}},
        {"CancelRunsTheEndWithItsClick",
         [](World& w) { w.onClick(w.a); w.onEnded(w.a); w.onCancelled(w.a); },
         {down(0, 200, 200), cancel(0, 200, 200)},
         {"A cancelled", "A click", "A ended"}},
        {"CancelThisTouchIsSilent",
         [](World& w) { w.onClick(w.a); w.onEnded(w.a); w.onCancelled(w.a); },
         {down(0, 200, 200), act([](World& w) {
              // Works at once, unlike endThisTouch: the look and the hold are checked right below
              // with no frame in between. The later move and up log nothing, not even "cancelled"
              // or "ended".
              w.a->cancelThisTouch(nullptr);
              EXPECT_EQ(w.a->getColor(), engine::Color3B::WHITE);
              EXPECT_EQ(KQBase::globalMovingTouchId, -1);
          }),
          move(0, 210, 200), up(0, 210, 200)},
         {}},
        {"CancelThisTouchKeepsSelectedLook",
         [](World& w) { w.onClick(w.a); w.a->setIsSelected(true); },
         {down(0, 200, 200), act([](World& w) { w.a->cancelThisTouch(nullptr); }), up(0, 200, 200)},
         {},
         [](World& w) { EXPECT_EQ(w.a->getColor(), kGrey); }},
        {"TouchPriorityAfterSceneGraphRegistrationIsIgnored",
         [](World& w) { w.onClick(w.a); w.a->setTouchPriority(-5); },
         {down(0, 200, 200), up(0, 200, 200)},
         {"A click"},
         [](World& w) { EXPECT_EQ(w.a->getTouchPriority(), 0); }},
    };
}

// Googletest finds this through Row's namespace and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class TouchHarness : public ::testing::TestWithParam<Row> {};

// The returned pointer is borrowed, as the scene owns the node. With the anchor in the middle, a
// node made at x 200 covers 150 to 250, which is what the touch coordinates in the table count on.
KQTestNode* makeNode(engine::Scene* scene, const char* name, float x) {
    auto* n = KQTestNode::create();
    n->setName(name);
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(x, 200);
    scene->addChild(n);
    return n;
}

}  // namespace

TEST_P(TouchHarness, Row) {
    const Row& row = GetParam();
    // Starts each row at time 0, before any node exists, so the times in a script do not depend on
    // the rows that ran earlier.
    engine::Clock::reset(0);
    World w;
    w.scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(w.scene);
    // One frame lets the scene start before nodes are added to it. Setup functions rely on the
    // nodes having joined a scene that is already running.
    kqtest::step();
    w.a = makeNode(w.scene, "A", 200);
    w.b = makeNode(w.scene, "B", 600);
    w.c = makeNode(w.scene, "C", 1000);
    // Runs after the nodes have joined the scene, so a setup changes nodes that are already
    // registered for touches.
    row.setup(w);

    for (const Ev& e : row.script) {
        switch (e.kind) {
            case Ev::Down: Input::touchBegan(e.id, e.pos); break;
            case Ev::Move: Input::touchMoved(e.id, e.pos); break;
            case Ev::Up: Input::touchEnded(e.id, e.pos); break;
            case Ev::Cancel: Input::touchCancelled(e.id, e.pos); break;
            // Skips the frame below, so the function sees exactly what the previous event left
            // behind and the clock stands still.
            case Ev::Do: e.fn(w); continue;
        }
        // Gives each event its own frame and turns milliseconds into seconds: 16 becomes 0.016.
        kqtest::step(1, static_cast<float>(e.ms) / 1000.0f);
    }
    // One more frame, so that work put off to the next frame, such as an end requested by
    // endThisTouch, is done before the log is compared.
    kqtest::step();
    // Compares the whole list, so order matters and an unexpected extra callback fails the row as
    // well.
    EXPECT_EQ(w.log, row.expected);
    if (row.check) row.check(w);
    // The id is static and shared by all nodes; -1 means no finger holds. A hold left behind here
    // would keep fingers out in the rows that follow.
    EXPECT_EQ(KQBase::globalMovingTouchId, -1) << "a finished gesture leaves no hold";
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores, as in ClickWithin14_9.
INSTANTIATE_TEST_SUITE_P(Gestures, TouchHarness, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// ---- the event record ----

TEST(KQTouchEvent, DragOutTests) {
    // The offset is signed and gives the direction, while maxOffset holds the largest distance
    // reached on each axis without a sign, so an offset of (-60, 5) goes with (60, 5).
    struct Case {
        Vec2 offset, maxOffset;
        bool left, right, up, down, any;
    };
    // a = 2, b = 30, c = 50: past 50 along, under 30 across, slope above 2/30.
    const Case cases[] = {
        {{-60, 5}, {60, 5}, true, false, false, false, true},
        {{60, 5}, {60, 5}, false, true, false, false, true},
        {{60, 0}, {60, 0}, false, true, false, false, true},  // no cross offset: infinite slope passes
        {{60, 5}, {60, 40}, false, false, false, false, false},  // wandered too far across
        {{40, 5}, {40, 5}, false, false, false, false, false},   // not far enough
        {{5, 70}, {5, 70}, false, false, true, false, true},
        {{5, -70}, {5, 70}, false, false, false, true, true},
        {{1, 2}, {1, 2}, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        KQTouchEvent e;
        e.offsetInWorld = c.offset;
        // Set apart from the offset because a drag may wander off and come back: the case ending
        // at (60, 5) fails since it was once 40 across, which is not under 30.
        e.maxOffsetInWorld = c.maxOffset;
        EXPECT_EQ(e.isDragOutLeft(2, 30, 50), c.left) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(e.isDragOutRight(2, 30, 50), c.right) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(e.isDragOutUp(2, 30, 50), c.up) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(e.isDragOutDown(2, 30, 50), c.down) << c.offset.x << "," << c.offset.y;
        // The combined tests must agree with the single directions, so the expected value is built
        // from them and not listed in the table.
        EXPECT_EQ(e.isDragOutLeftRight(2, 30, 50), c.left || c.right);
        EXPECT_EQ(e.isDragOutUpDown(2, 30, 50), c.up || c.down);
        EXPECT_EQ(e.isDragOut(2, 30, 50), c.any);
    }
}

TEST(KQTouchEvent, RecordsOffsetsTimeAndLargestOffset) {
    engine::Clock::reset(0);
    auto* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    kqtest::step();
    Node* parent = Node::create();
    // Shifts the parent by 100 so that world and parent coordinates differ; with a parent at the
    // origin, mixing up the two would go unnoticed.
    parent->setPosition(100, 0);
    scene->addChild(parent);
    auto* n = KQTestNode::create();
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(100, 200);  // world (200, 200)
    parent->addChild(n);
    std::vector<KQTouchEvent> seen;
    // Stores copies, so that later events cannot alter what an earlier callback saw. Entries 0 and
    // 1 come from the two moves and entry 2 from the end of the drag.
    n->setOnMoving([&](Node*, KQTouchEvent* e) { seen.push_back(*e); });
    n->setOnMoveEnded([&](Node*, KQTouchEvent* e) { seen.push_back(*e); });
    Input::touchBegan(0, Vec2(200, 200));
    kqtest::step(1, 0.1f);
    Input::touchMoved(0, Vec2(260, 180));
    kqtest::step(1, 0.1f);
    Input::touchMoved(0, Vec2(230, 190));
    kqtest::step(1, 0.1f);
    Input::touchEnded(0, Vec2(230, 190));
    kqtest::step(1, 0.1f);
    // Stops the test here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].offsetInWorld, Vec2(60, -20));
    // Equal to the world offset because the parent is only shifted, and a shift cancels out in a
    // difference.
    EXPECT_EQ(seen[0].offsetInParent, Vec2(60, -20));
    EXPECT_EQ(seen[0].elapsedMs, 100);
    // Counts from the previous event, not from the start: (230 - 260, 190 - 180) is (-30, 10).
    EXPECT_EQ(seen[1].deltaInWorld, Vec2(-30, 10));
    // Kept per axis and without sign: of (60, -20) and (30, -10) the larger sizes are 60 and 20,
    // even though the finger has already come back.
    EXPECT_EQ(seen[1].maxOffsetInWorld, Vec2(60, 20));
    // Still measured from the start of the touch: (230 - 200, 190 - 200) is (30, -10).
    EXPECT_EQ(seen[1].offsetFromTurn, Vec2(30, -10)) << "the record is made before the turn is noticed";
    // Now measured from the turning point: (230 - 260, 190 - 180) is (-30, 10).
    EXPECT_EQ(seen[2].offsetFromTurn, Vec2(-30, 10)) << "the drag turned back at (260, 180)";
    EXPECT_EQ(seen[2].elapsedMs, 300);
    // World x 230 minus the parent's 100 is 130. The event carries the finger here, while the
    // node's centre started at (100, 200).
    EXPECT_EQ(seen[2].position, Vec2(130, 190)) << "the finger in the parent's space";
    EXPECT_EQ(seen[2].base, n);
}
