#pragma once
// Interaction: the ready-made animations of the play scenes. Each preset builds one
// sequence of engine actions from a kind number (rh_ani_types.h) and a few timing factors
// and runs it on the node under a fixed action tag, so that a scene can ask whether a
// preset runs and stop it. Except move and score, presets act only on nodes that carry the
// touch mix-in and read its saved scale and rotation; for a null node or another node they
// do nothing and return 0 (null for the presets that return an action).
//
// Callbacks are call-function actions; a preset runs a copy of each, so one callback can
// serve several presets. A null callback does nothing. Durations are the total time in
// seconds of what was run, delay included. The Default forms take every optional value as
// a UnionData: null, or a value of another type, selects the default. Main thread only.
#include <string>

#include "engine/action/action.h"
#include "engine/math/vec.h"
#include "engine/scene/node.h"
#include "play/utils/rh_ani_types.h"
#include "play/utils/union_data.h"

class Interaction {
public:
    // Action tags.
    static constexpr int kTagChange = 100000;
    static constexpr int kTagIdleDelay = 99999;
    static constexpr int kTagIdle = 99998;
    static constexpr int kTagShow = 99997;
    static constexpr int kTagHide = 99996;
    static constexpr int kTagTipDelay = 99995;
    static constexpr int kTagTipScale = 99994;      // hint kind 0
    static constexpr int kTagTipFadeBlink = 99993;  // hint kind 1
    static constexpr int kTagTipImage = 99992;      // hint kind 2
    static constexpr int kTagTipFadeDip = 99991;    // hint kind 3
    static constexpr int kTagTipRotate = 99990;     // hint kinds 4 and 5
    static constexpr int kTagMove = 99989;          // the move and its delayed start
    static constexpr int kTagTipBlink = 99988;      // hint kind 6

    // The hide target that stands for the node's own position.
    static constexpr float kHideInPlace = -9999;
    static constexpr const char* kScoreFont = "fonts/textnum.fnt";

    // ---- change: squeeze (0) or rebound (1); a running change is ended first ----
    static float change(engine::Node* node, int kind, float delay, float factor, engine::CallFunc* end);
    static float changeDefault(engine::Node* node, int kind, UnionData* delay = nullptr, UnionData* factor = nullptr,
                               UnionData* end = nullptr);
    static bool isChange(engine::Node* node);

    // ---- idle: loops for ever, the end callback closing each cycle. With a delay the
    // delayed start is returned: stopping it drops the loop it holds. ----
    static engine::Action* idle(engine::Node* node, int kind, float delay, float factor, engine::CallFunc* end);
    static engine::Action* idleDefault(engine::Node* node, int kind, UnionData* delay = nullptr,
                                       UnionData* factor = nullptr, UnionData* end = nullptr);
    // Stops the loop and its delayed start and puts the saved scale back.
    static void stopIdle(engine::Node* node);
    static bool isIdle(engine::Node* node);

    // ---- show: stops no earlier action ----
    static float show(engine::Node* node, int kind, float delay, float factor, float fade, engine::CallFunc* start,
                      engine::CallFunc* end);
    static float showDefault(engine::Node* node, int kind, UnionData* delay = nullptr, UnionData* factor = nullptr,
                             UnionData* fade = nullptr, UnionData* start = nullptr, UnionData* end = nullptr);
    static float showWithStartFunc(engine::Node* node, int kind, engine::CallFunc* start);
    static float showWithEndFunc(engine::Node* node, int kind, engine::CallFunc* end);
    static bool isShow(engine::Node* node);

    // ---- hide: stops no earlier action; target (kHideInPlace, kHideInPlace) is where the
    // node stands; remove takes the node from its parent (with clean-up) at the end ----
    static float hide(engine::Node* node, int kind, float delay, float factor, const engine::Vec2& target, bool remove,
                      engine::CallFunc* start, engine::CallFunc* end);
    static float hideDefault(engine::Node* node, int kind, UnionData* delay = nullptr, UnionData* factor = nullptr,
                             UnionData* target = nullptr, UnionData* remove = nullptr, UnionData* start = nullptr,
                             UnionData* end = nullptr);
    static float hideWithStartFunc(engine::Node* node, int kind, engine::CallFunc* start);
    static float hideWithEndFunc(engine::Node* node, int kind, engine::CallFunc* end);
    static bool isHide(engine::Node* node);

    // ---- tip: the hint. times below 1 means 3 (kinds 0-3, 6) or 4 (kinds 4, 5); with
    // forever it repeats after a pause of interval. With a delay the delayed start is
    // returned. A running hint is stopped first. ----
    static engine::Action* tip(engine::Node* node, int kind, float delay, int times, bool forever, float interval,
                               float duration, engine::CallFunc* start, engine::CallFunc* end);
    static engine::Action* tipDefault(engine::Node* node, int kind, UnionData* delay = nullptr,
                                      UnionData* times = nullptr, UnionData* forever = nullptr,
                                      UnionData* interval = nullptr, UnionData* duration = nullptr,
                                      UnionData* start = nullptr, UnionData* end = nullptr);
    static engine::Action* tipNotRepeat(engine::Node* node, int kind, UnionData* delay = nullptr,
                                        UnionData* times = nullptr, UnionData* interval = nullptr,
                                        UnionData* duration = nullptr, UnionData* start = nullptr,
                                        UnionData* end = nullptr);
    static engine::Action* tipWithStartFunc(engine::Node* node, int kind, engine::CallFunc* start);
    static engine::Action* tipWithEndFunc(engine::Node* node, int kind, engine::CallFunc* end);
    // Stops the delayed start and the running hint and undoes what the hint changed.
    static void stopTip(engine::Node* node);
    static bool isTip(engine::Node* node);

    // ---- move: any engine node, to target + offset; a running move is stopped first ----
    static float move(engine::Node* node, int kind, const engine::Vec2& target, float delay, float duration,
                      const engine::Vec2& offset, float factor, engine::CallFunc* start, engine::CallFunc* end);
    static float moveDefault(engine::Node* node, int kind, const engine::Vec2& target, UnionData* delay = nullptr,
                             UnionData* duration = nullptr, UnionData* offset = nullptr, UnionData* factor = nullptr,
                             UnionData* start = nullptr, UnionData* end = nullptr);
    static float moveWithStartFunc(engine::Node* node, int kind, const engine::Vec2& target, engine::CallFunc* start);
    static float moveWithEndFunc(engine::Node* node, int kind, const engine::Vec2& target, engine::CallFunc* end);
    static float moveDelayWithEndFunc(engine::Node* node, int kind, const engine::Vec2& target, float delay,
                                      engine::CallFunc* end);
    static bool isMove(engine::Node* node);

    // ---- score: count floating labels of the value beside any engine node, added to its
    // parent; the end callback runs once per label. The font is read as TrueType: a label
    // whose font cannot be read so is skipped with a log line. ----
    static void score(engine::Node* node, int kind, const engine::Vec2& offset, const std::string& font, int value,
                      int count, engine::CallFunc* end);
    static void scoreDefault(engine::Node* node, int kind, UnionData* offset = nullptr, UnionData* font = nullptr,
                             UnionData* value = nullptr, UnionData* count = nullptr, UnionData* end = nullptr);
};
