/*
 * Declares timed actions that each drive one property of a node, as "To" classes aiming at a value
 * and "By" classes applying a change, plus the fades and Blink. create and initWithDuration take
 * the settings, startWithTarget receives the node, and update(t) receives the progress. Start
 * values live in the action object itself, so one object can hold the start of only one run at a
 * time; clone() gives a separate one. Inheritance runs both ways: for move, jump and Bezier the To
 * class derives from the By class, for scale and skew the By class derives from the To class, and
 * the rotate and tint pairs are unrelated.
 */
#pragma once
// Property actions: move, jump, Bezier, scale, rotate, skew, fade, tint and blink.
#include "engine/action/action.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"

namespace engine {

// Moves by a delta. Moves stack: a position change made meanwhile (by another action or
// by code) is kept.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    bool initWithDuration(float duration, const Vec2& delta);
    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 _delta;
    Vec2 _start;
    // Kept beside _start so that a position change made by someone else between two updates can be
    // told apart from the action's own movement. A subclass that sets _start has to keep _previous
    // consistent with it.
    Vec2 _previous;
};

// Overrides startWithTarget but not update, so the inherited MoveBy::update does the moving and
// reads _delta. The absolute goal therefore has to be turned into a delta at the start, when the
// node's position is known.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    bool initWithDuration(float duration, const Vec2& position);
    MoveTo* clone() const override;
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    // Held apart from the inherited _delta, because the delta depends on where the node stands
    // when the action starts, while the goal stays the same if the action is started again
    // elsewhere.
    Vec2 _end;
};

class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    bool initWithDuration(float duration, const Vec2& delta, float height, int jumps);
    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 _delta;
    float _height = 0;
    int _jumps = 1;
    Vec2 _start;
    Vec2 _previous;
};

// Like MoveTo, it inherits update and adds only the absolute goal. Its create and initWithDuration
// have the same parameters as those of JumpBy but read the vector as a position, and they hide the
// base versions rather than override them.
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);
    JumpTo* clone() const override;
    JumpTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    Vec2 _end;
};

// The end point comes first, so a brace initializer has to list the end, then the first control
// point, then the second. The struct doesn't say whether its points are relative or absolute; that
// depends on the class it is passed to.
struct ccBezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};
using BezierConfig = ccBezierConfig;

// A cubic Bezier path with points relative to the start.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const ccBezierConfig& config);
    bool initWithDuration(float duration, const ccBezierConfig& config);
    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ccBezierConfig _config;
    Vec2 _start;
    Vec2 _previous;
};

// A cubic Bezier path with absolute points.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const ccBezierConfig& config);
    bool initWithDuration(float duration, const ccBezierConfig& config);
    BezierTo* clone() const override;
    BezierTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    // The absolute points as given. The inherited _config is what BezierBy::update works from,
    // relative to the start, so the two must not be mixed up.
    ccBezierConfig _toConfig;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float s);
    static ScaleTo* create(float duration, float sx, float sy);
    static ScaleTo* create(float duration, float sx, float sy, float sz);
    // The single init takes all three axes, so the shorter create forms have to supply the missing
    // ones themselves.
    bool initWithDuration(float duration, float sx, float sy, float sz);
    ScaleTo* clone() const override;
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _startX = 1, _startY = 1, _startZ = 1;
    float _endX = 1, _endY = 1, _endZ = 1;
    float _deltaX = 0, _deltaY = 0, _deltaZ = 0;
};

// Adds no fields and no init or update of its own. Its factors travel in the fields of ScaleTo,
// and startWithTarget must leave those fields in the form that ScaleTo::update reads.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy);
    static ScaleBy* create(float duration, float sx, float sy, float sz);
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

// Rotates the shorter way to an angle (degrees, clockwise).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    static RotateTo* create(float duration, float degreesX, float degreesY);
    bool initWithDuration(float duration, float degreesX, float degreesY);
    RotateTo* clone() const override;
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float _dstX = 0, _dstY = 0;
    float _startX = 0, _startY = 0;
    float _diffX = 0, _diffY = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaDegrees);
    static RotateBy* create(float duration, float deltaX, float deltaY);
    bool initWithDuration(float duration, float deltaX, float deltaY);
    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float _deltaX = 0, _deltaY = 0;
    float _startX = 0, _startY = 0;
};

class SkewTo : public ActionInterval {
public:
    static SkewTo* create(float duration, float skewX, float skewY);
    bool initWithDuration(float duration, float skewX, float skewY);
    SkewTo* clone() const override;
    SkewTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _endX = 0, _endY = 0;
    float _startX = 0, _startY = 0;
    float _deltaX = 0, _deltaY = 0;
};

class SkewBy : public SkewTo {
public:
    static SkewBy* create(float duration, float deltaX, float deltaY);
    bool initWithDuration(float duration, float deltaX, float deltaY);
    SkewBy* clone() const override;
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    // The requested change, kept apart from the inherited _endX and _endY, which depend on the
    // skew the node has at the start.
    float _byX = 0, _byY = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    bool initWithDuration(float duration, uint8_t opacity);
    FadeTo* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    uint8_t _to = 255;
    uint8_t _from = 255;
};

// Inherits startWithTarget and update from FadeTo. Its create(float) hides the two-argument
// FadeTo::create, so an opacity can't be passed here. reverse() returns FadeTo*, which leaves it
// free to return an action that isn't a FadeIn.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
    static TintTo* create(float duration, const Color3B& color);
    bool initWithDuration(float duration, const Color3B& color);
    TintTo* clone() const override;
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Color3B _to;
    Color3B _from;
};

class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, short dr, short dg, short db);
    bool initWithDuration(float duration, short dr, short dg, short db);
    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    // Signed and wider than a colour channel, so a change may be negative, such as -100, and a
    // start plus a change may pass 255 or fall below 0 without wrapping in these types.
    short _dr = 0, _dg = 0, _db = 0;
    short _fromR = 0, _fromG = 0, _fromB = 0;
};

// Toggles visibility times times over the duration; restores it when stopped.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int times);
    bool initWithDuration(float duration, int times);
    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    int _times = 1;
    // The visibility to go back to. Restoring depends on stop() being called, since the blinking
    // may be cut off while the node is hidden.
    bool _originalVisible = true;
};

}  // namespace engine
