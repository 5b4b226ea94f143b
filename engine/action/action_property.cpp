/*
 * Changes a node's position, scale, rotation, skew, opacity, color or visibility over time. create
 * stores the parameters, startWithTarget reads the node's current state, and update(t) computes
 * the value for progress t from both, so a start must come before the first update. The "By"
 * actions hold a relative change and can be reversed; the "To" actions hold a destination, work
 * out the difference at start and mostly return null from reverse. Position actions keep movement
 * made by others between steps, while the rest write values computed from the start state and so
 * override such changes.
 */
#include "engine/action/action_property.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace engine {
namespace {

// Clamping comes first because converting a float outside the range of uint8_t is undefined. The
// fraction is cut off, not rounded: 254.9 becomes 254.
uint8_t toByte(float v) { return static_cast<uint8_t>(clampf(v, 0, 255)); }

// Start angle within (-360, 360) and the shorter way to dst.
void shortestAngles(float& start, float& diff, float dst) {
    // fmod keeps the sign of its first argument, so 730 becomes 10 and -730 becomes -10. The
    // caller's start is rewritten too, since diff is only right relative to the reduced angle.
    start = start > 0 ? std::fmod(start, 360.0f) : std::fmod(start, -360.0f);
    diff = dst - start;
    // From 350 to 10 the difference is -340, which becomes +20, so the action ends at 370, the
    // same direction as 10. At most one turn is corrected, which is enough to stay within 180
    // degrees when dst lies in [-180, 180].
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
}

// One coordinate of a cubic Bezier curve with end points a and d and control points b and c. The
// weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
float bezierat(float a, float b, float c, float d, float t) {
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

}  // namespace

// ---- MoveBy / MoveTo

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(duration, delta);
    return autoreleased(a);
}

bool MoveBy::initWithDuration(float duration, const Vec2& delta) {
    ActionInterval::initWithDuration(duration);
    _delta = delta;
    return true;
}

MoveBy* MoveBy::clone() const { return create(_duration, _delta); }
MoveBy* MoveBy::reverse() const { return create(_duration, -_delta); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both begin at the same point, so the first update finds no foreign movement unless the node
    // was moved after the start.
    _previous = _start = target->getPosition();
}

// With delta (100, 0) from the origin, t = 0.5 puts the node at x = 50. If other code then moves
// it to 60, the next step shifts _start to 10, and t = 0.6 gives 70 instead of 60. This is also
// how two position actions on one node add up rather than overwrite each other.
void MoveBy::update(float t) {
    if (!_target) return;
    // Keep what moved the node meanwhile.
    _start += _target->getPosition() - _previous;
    Vec2 p = _start + _delta * t;
    _target->setPosition(p);
    // Must be the position just written: the next step takes any difference from it as movement by
    // others.
    _previous = p;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo();
    a->initWithDuration(duration, position);
    return autoreleased(a);
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    ActionInterval::initWithDuration(duration);
    _end = position;
    return true;
}

// Copies the destination, not _delta, which belongs to one run and depends on where that run
// began.
MoveTo* MoveTo::clone() const { return create(_duration, _end); }
MoveTo* MoveTo::reverse() const {
    log("MoveTo::reverse: no reverse");
    return nullptr;
}

// The base call records _start without moving the node, so the position read afterwards is still
// the starting one. Computing _delta here lets the same action be started again from another
// place.
void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    _delta = _end - target->getPosition();
}

// ---- JumpBy / JumpTo

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    auto* a = new JumpBy();
    a->initWithDuration(duration, delta, height, jumps);
    return autoreleased(a);
}

bool JumpBy::initWithDuration(float duration, const Vec2& delta, float height, int jumps) {
    ActionInterval::initWithDuration(duration);
    _delta = delta;
    _height = height;
    // At least one jump, so zero or a negative count still gives an arc.
    _jumps = jumps > 0 ? jumps : 1;
    return true;
}

JumpBy* JumpBy::clone() const { return create(_duration, _delta, _height, _jumps); }
JumpBy* JumpBy::reverse() const { return create(_duration, -_delta, _height, _jumps); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _previous = _start = target->getPosition();
}

void JumpBy::update(float t) {
    if (!_target) return;
    // Progress within the current jump, from 0 up to 1. With 2 jumps, t = 0.25 gives 0.5, the top
    // of the first arc.
    float frac = std::fmod(t * static_cast<float>(_jumps), 1.0f);
    // Past t = 1 fmod would begin another arc; with frac at 0 only the straight part of the
    // movement remains.
    if (t >= 1) frac = 0;
    // 4 * frac * (1 - frac) is a parabola that is 0 at both ends of a jump and 1 in the middle, so
    // _height is the peak above the straight line to the destination.
    float y = _height * 4 * frac * (1 - frac) + _delta.y * t;
    float x = _delta.x * t;
    _start += _target->getPosition() - _previous;
    Vec2 p = _start + Vec2(x, y);
    _target->setPosition(p);
    _previous = p;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    auto* a = new JumpTo();
    a->initWithDuration(duration, position, height, jumps);
    return autoreleased(a);
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    // The empty delta is a placeholder; startWithTarget replaces it once the starting position is
    // known.
    JumpBy::initWithDuration(duration, Vec2(), height, jumps);
    _end = position;
    return true;
}

JumpTo* JumpTo::clone() const { return create(_duration, _end, _height, _jumps); }
JumpTo* JumpTo::reverse() const {
    log("JumpTo::reverse: no reverse");
    return nullptr;
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    _delta = _end - target->getPosition();
}

// ---- BezierBy / BezierTo

BezierBy* BezierBy::create(float duration, const ccBezierConfig& config) {
    auto* a = new BezierBy();
    a->initWithDuration(duration, config);
    return autoreleased(a);
}

bool BezierBy::initWithDuration(float duration, const ccBezierConfig& config) {
    ActionInterval::initWithDuration(duration);
    _config = config;
    return true;
}

BezierBy* BezierBy::clone() const { return create(_duration, _config); }

// Runs the same curve backwards: the control points swap places, and every point is made relative
// to the old end, where the reversed run begins. With end (100, 0) and controls (20, 50) and (80,
// 50), the result has end (-100, 0) and controls (-20, 50) and (-80, 50).
BezierBy* BezierBy::reverse() const {
    ccBezierConfig r;
    r.endPosition = -_config.endPosition;
    r.controlPoint_1 = _config.controlPoint_2 - _config.endPosition;
    r.controlPoint_2 = _config.controlPoint_1 - _config.endPosition;
    return create(_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _previous = _start = target->getPosition();
}

void BezierBy::update(float t) {
    if (!_target) return;
    // The curve begins at 0 because all points of _config are offsets from _start, which is added
    // below.
    float x = bezierat(0, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, t);
    float y = bezierat(0, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, t);
    _start += _target->getPosition() - _previous;
    Vec2 p = _start + Vec2(x, y);
    _target->setPosition(p);
    _previous = p;
}

BezierTo* BezierTo::create(float duration, const ccBezierConfig& config) {
    auto* a = new BezierTo();
    a->initWithDuration(duration, config);
    return autoreleased(a);
}

bool BezierTo::initWithDuration(float duration, const ccBezierConfig& config) {
    ActionInterval::initWithDuration(duration);
    // Absolute points are kept apart from _config, which holds offsets and is rebuilt at every
    // start. That way clone and a second start work from the original values.
    _toConfig = config;
    return true;
}

BezierTo* BezierTo::clone() const { return create(_duration, _toConfig); }
BezierTo* BezierTo::reverse() const {
    log("BezierTo::reverse: no reverse");
    return nullptr;
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    Vec2 s = target->getPosition();
    _config.controlPoint_1 = _toConfig.controlPoint_1 - s;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - s;
    _config.endPosition = _toConfig.endPosition - s;
}

// ---- ScaleTo / ScaleBy

ScaleTo* ScaleTo::create(float duration, float s) { return create(duration, s, s, s); }
ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
    auto* a = new ScaleTo();
    a->initWithDuration(duration, sx, sy, 1);
    // NaN marks "leave z alone" and replaces the 1 passed above; startWithTarget and update test
    // for it with isnan, as NaN never compares equal to itself.
    a->_endZ = std::nanf("");  // z untouched
    return autoreleased(a);
}
ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz) {
    auto* a = new ScaleTo();
    a->initWithDuration(duration, sx, sy, sz);
    return autoreleased(a);
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz) {
    ActionInterval::initWithDuration(duration);
    _endX = sx;
    _endY = sy;
    _endZ = sz;
    return true;
}

// Goes through initWithDuration with all three values, so a NaN in _endZ carries over and the copy
// leaves z alone as well.
ScaleTo* ScaleTo::clone() const {
    auto* a = new ScaleTo();
    a->initWithDuration(_duration, _endX, _endY, _endZ);
    return autoreleased(a);
}

ScaleTo* ScaleTo::reverse() const {
    log("ScaleTo::reverse: no reverse");
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getScaleX();
    _startY = target->getScaleY();
    _startZ = target->getScaleZ();
    _deltaX = _endX - _startX;
    _deltaY = _endY - _startY;
    // Without the test NaN would spread into _deltaZ.
    _deltaZ = std::isnan(_endZ) ? 0 : _endZ - _startZ;
}

void ScaleTo::update(float t) {
    if (!_target) return;
    _target->setScaleX(_startX + _deltaX * t);
    _target->setScaleY(_startY + _deltaY * t);
    // Skipping the call, rather than writing the start value back, lets other code change z while
    // the action runs.
    if (!std::isnan(_endZ)) _target->setScaleZ(_startZ + _deltaZ * t);
}

// A single factor scales z too, unlike the overload with two factors.
ScaleBy* ScaleBy::create(float duration, float s) { return create(duration, s, s, s); }
ScaleBy* ScaleBy::create(float duration, float sx, float sy) {
    auto* a = new ScaleBy();
    a->initWithDuration(duration, sx, sy, std::nanf(""));
    return autoreleased(a);
}
ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz) {
    auto* a = new ScaleBy();
    a->initWithDuration(duration, sx, sy, sz);
    return autoreleased(a);
}

ScaleBy* ScaleBy::clone() const {
    auto* a = new ScaleBy();
    a->initWithDuration(_duration, _endX, _endY, _endZ);
    return autoreleased(a);
}

// The inverse factors undo the scaling: 2 becomes 0.5. Factors must not be zero for this. A NaN z
// is passed on as it is, so the reversed action leaves z alone too.
ScaleBy* ScaleBy::reverse() const {
    auto* a = new ScaleBy();
    a->initWithDuration(_duration, 1 / _endX, 1 / _endY, std::isnan(_endZ) ? _endZ : 1 / _endZ);
    return autoreleased(a);
}

// Here _endX, _endY and _endZ are factors, not final scales, so the differences computed by the
// base are replaced. From scale 2 with factor 1.5 the delta is 2 * 1.5 - 2 = 1, and the node ends
// at 3. The start values and the NaN rule for z stay those of ScaleTo.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    _deltaX = _startX * _endX - _startX;
    _deltaY = _startY * _endY - _startY;
    _deltaZ = std::isnan(_endZ) ? 0 : _startZ * _endZ - _startZ;
}

// ---- RotateTo / RotateBy

RotateTo* RotateTo::create(float duration, float degrees) { return create(duration, degrees, degrees); }
RotateTo* RotateTo::create(float duration, float degreesX, float degreesY) {
    auto* a = new RotateTo();
    a->initWithDuration(duration, degreesX, degreesY);
    return autoreleased(a);
}

bool RotateTo::initWithDuration(float duration, float degreesX, float degreesY) {
    ActionInterval::initWithDuration(duration);
    _dstX = degreesX;
    _dstY = degreesY;
    return true;
}

RotateTo* RotateTo::clone() const { return create(_duration, _dstX, _dstY); }
RotateTo* RotateTo::reverse() const {
    log("RotateTo::reverse: no reverse");
    return nullptr;
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getRotationSkewX();
    _startY = target->getRotationSkewY();
    // Each axis picks its own shorter way, so different start angles can make the two turn in
    // opposite directions. _startX and _startY are reduced in place, and update continues from the
    // reduced angles.
    shortestAngles(_startX, _diffX, _dstX);
    shortestAngles(_startY, _diffY, _dstY);
}

void RotateTo::update(float t) {
    if (!_target) return;
    _target->setRotationSkewX(_startX + _diffX * t);
    _target->setRotationSkewY(_startY + _diffY * t);
}

RotateBy* RotateBy::create(float duration, float deltaDegrees) { return create(duration, deltaDegrees, deltaDegrees); }
RotateBy* RotateBy::create(float duration, float deltaX, float deltaY) {
    auto* a = new RotateBy();
    a->initWithDuration(duration, deltaX, deltaY);
    return autoreleased(a);
}

bool RotateBy::initWithDuration(float duration, float deltaX, float deltaY) {
    ActionInterval::initWithDuration(duration);
    _deltaX = deltaX;
    _deltaY = deltaY;
    return true;
}

RotateBy* RotateBy::clone() const { return create(_duration, _deltaX, _deltaY); }
RotateBy* RotateBy::reverse() const { return create(_duration, -_deltaX, -_deltaY); }

// The angles are not reduced and the delta is not shortened, so a delta of 720 really makes two
// full turns.
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getRotationSkewX();
    _startY = target->getRotationSkewY();
}

void RotateBy::update(float t) {
    if (!_target) return;
    _target->setRotationSkewX(_startX + _deltaX * t);
    _target->setRotationSkewY(_startY + _deltaY * t);
}

// ---- SkewTo / SkewBy

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    auto* a = new SkewTo();
    a->initWithDuration(duration, skewX, skewY);
    return autoreleased(a);
}

bool SkewTo::initWithDuration(float duration, float skewX, float skewY) {
    ActionInterval::initWithDuration(duration);
    _endX = skewX;
    _endY = skewY;
    return true;
}

SkewTo* SkewTo::clone() const { return create(_duration, _endX, _endY); }
SkewTo* SkewTo::reverse() const {
    log("SkewTo::reverse: no reverse");
    return nullptr;
}

// Skew angles are treated like rotations: the start is reduced to less than a full turn and the
// shorter way is taken.
void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getSkewX();
    _startY = target->getSkewY();
    shortestAngles(_startX, _deltaX, _endX);
    shortestAngles(_startY, _deltaY, _endY);
}

void SkewTo::update(float t) {
    if (!_target) return;
    _target->setSkewX(_startX + _deltaX * t);
    _target->setSkewY(_startY + _deltaY * t);
}

SkewBy* SkewBy::create(float duration, float deltaX, float deltaY) {
    auto* a = new SkewBy();
    a->initWithDuration(duration, deltaX, deltaY);
    return autoreleased(a);
}

bool SkewBy::initWithDuration(float duration, float deltaX, float deltaY) {
    // The zero destinations are placeholders; the requested change lives in _byX and _byY, because
    // _deltaX and _deltaY are rewritten at each start.
    SkewTo::initWithDuration(duration, 0, 0);
    _byX = deltaX;
    _byY = deltaY;
    return true;
}

SkewBy* SkewBy::clone() const { return create(_duration, _byX, _byY); }
SkewBy* SkewBy::reverse() const { return create(_duration, -_byX, -_byY); }

void SkewBy::startWithTarget(Node* target) {
    // Calls ActionInterval directly, past SkewTo::startWithTarget, whose shortest-way rule would
    // turn a change of 270 into -90.
    ActionInterval::startWithTarget(target);
    _startX = target->getSkewX();
    _startY = target->getSkewY();
    // SkewTo::update reads only the start and delta values, so filling these in is enough to reuse
    // it.
    _deltaX = _byX;
    _deltaY = _byY;
    _endX = _startX + _byX;
    _endY = _startY + _byY;
}

// ---- Fades

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(duration, opacity);
    return autoreleased(a);
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    _to = opacity;
    return true;
}

FadeTo* FadeTo::clone() const { return create(_duration, _to); }
FadeTo* FadeTo::reverse() const {
    log("FadeTo::reverse: no reverse");
    return nullptr;
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!_target) return;
    // The difference is taken in float so that fading down works: from 200 to 100, t = 0.5 gives
    // 150.
    _target->setOpacity(toByte(static_cast<float>(_from) + (static_cast<float>(_to) - _from) * t));
}

// Only the destination is fixed. The fade begins at the node's current opacity, so a node that is
// already opaque shows no change.
FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    a->initWithDuration(duration, 255);
    return autoreleased(a);
}
FadeIn* FadeIn::clone() const { return create(_duration); }
// The opposite fade, which again starts from whatever opacity the node has then, not from a
// remembered one.
FadeTo* FadeIn::reverse() const { return FadeOut::create(_duration); }

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    a->initWithDuration(duration, 0);
    return autoreleased(a);
}
FadeOut* FadeOut::clone() const { return create(_duration); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(_duration); }

// ---- Tints

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) { return create(duration, Color3B(r, g, b)); }
TintTo* TintTo::create(float duration, const Color3B& color) {
    auto* a = new TintTo();
    a->initWithDuration(duration, color);
    return autoreleased(a);
}

bool TintTo::initWithDuration(float duration, const Color3B& color) {
    ActionInterval::initWithDuration(duration);
    _to = color;
    return true;
}

TintTo* TintTo::clone() const { return create(_duration, _to); }
TintTo* TintTo::reverse() const {
    log("TintTo::reverse: no reverse");
    return nullptr;
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getColor();
}

void TintTo::update(float t) {
    if (!_target) return;
    // Mixes one channel; from 100 to 200 at t = 0.25 gives 125. toByte guards against results
    // outside 0 to 255 when t leaves the range 0 to 1.
    auto mix = [t](uint8_t a, uint8_t b) { return toByte(a + (static_cast<float>(b) - a) * t); };
    _target->setColor(Color3B(mix(_from.r, _to.r), mix(_from.g, _to.g), mix(_from.b, _to.b)));
}

TintBy* TintBy::create(float duration, short dr, short dg, short db) {
    auto* a = new TintBy();
    a->initWithDuration(duration, dr, dg, db);
    return autoreleased(a);
}

bool TintBy::initWithDuration(float duration, short dr, short dg, short db) {
    ActionInterval::initWithDuration(duration);
    _dr = dr;
    _dg = dg;
    _db = db;
    return true;
}

TintBy* TintBy::clone() const { return create(_duration, _dr, _dg, _db); }
TintBy* TintBy::reverse() const {
    // Negating a short yields an int, hence the casts back.
    return create(_duration, static_cast<short>(-_dr), static_cast<short>(-_dg), static_cast<short>(-_db));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    const Color3B& c = target->getColor();
    _fromR = c.r;
    _fromG = c.g;
    _fromB = c.b;
}

void TintBy::update(float t) {
    if (!_target) return;
    // Sums may leave the byte range and are clamped per channel: 200 with a change of 100 reaches
    // 255 at t = 0.55 and stays there.
    _target->setColor(Color3B(toByte(_fromR + _dr * t), toByte(_fromG + _dg * t), toByte(_fromB + _db * t)));
}

// ---- Blink

Blink* Blink::create(float duration, int times) {
    auto* a = new Blink();
    a->initWithDuration(duration, times);
    return autoreleased(a);
}

bool Blink::initWithDuration(float duration, int times) {
    ActionInterval::initWithDuration(duration);
    // At least one blink; update divides by this count.
    _times = times > 0 ? times : 1;
    return true;
}

Blink* Blink::clone() const { return create(_duration, _times); }
// Blinking has no direction, so the reverse is an equal copy.
Blink* Blink::reverse() const { return create(_duration, _times); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _originalVisible = target->isVisible();
}

// The last update can leave the node hidden, so the visibility found at start is put back here.
// ActionManager's removal methods do not call stop(), so a node whose blink is removed midway
// keeps the state of the last step.
void Blink::stop() {
    if (_target) _target->setVisible(_originalVisible);
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (!_target) return;
    // Each blink takes one slice of the progress, hidden in the first half and visible in the
    // second. With 2 blinks a slice is 0.5: the node is hidden up to t = 0.25, visible until just
    // before 0.5, then hidden again.
    float slice = 1.0f / static_cast<float>(_times);
    float m = std::fmod(t, slice);
    _target->setVisible(m > slice / 2);
}

}  // namespace engine
