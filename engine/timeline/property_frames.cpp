/*
 * Applies key-frame values to the bound node. The interpolating kinds work in two steps: onEnter
 * writes the frame's own value and stores the difference to the next key frame, then onApply,
 * reached through Frame::apply with eased progress, writes value plus difference times progress.
 * So onEnter must run before onApply, and again after a value or the following frame changes.
 * Visibility and texture act on entry alone, and events go to the timeline's action rather than to
 * the node.
 */
#include "engine/timeline/property_frames.h"

#include <cmath>

#include "engine/scene/node.h"
#include "engine/timeline/action_timeline.h"
#include "engine/timeline/timeline.h"

namespace engine::timeline {

namespace {

// The function-local static is built on first use, so a setter called during another file's static
// initialisation already finds a constructed function object.
TextureFrame::ApplyFunc& textureApplyFunc() {
    static TextureFrame::ApplyFunc func;
    return func;
}

// Clamps before the cast, which would otherwise wrap: 200 + 50 * 1.2 gives 260, stored as 255 and
// not as 4.
uint8_t toChannel(float value) {
    long v = std::lround(value);
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The next key frame of the same kind, for the span's far value.
template <class T>
const T* sameKind(const Frame* self, Frame* next) {
    // Null when tweening is off, when no key frame follows or when the next one is of another
    // class; callers then store a zero difference and the value holds.
    return self->isTween() ? dynamic_cast<const T*>(next) : nullptr;
}

}  // namespace

// --- visibility

VisibleFrame* VisibleFrame::create() { return createWithInit<VisibleFrame>(); }

// Ignores the index, so a jump into the middle of the span still sets the visibility.
void VisibleFrame::onEnter(Frame* /*nextFrame*/, int /*currentFrameIndex*/) {
    if (_node) _node->setVisible(_visible);
}

VisibleFrame* VisibleFrame::clone() const {
    VisibleFrame* frame = create();
    // cloneProperty covers only the base fields, so a new member of a subclass needs its own line
    // in that subclass's clone.
    frame->_visible = _visible;
    cloneProperty(frame);
    return frame;
}

// --- texture

void TextureFrame::setApplyFunc(ApplyFunc func) { textureApplyFunc() = std::move(func); }

const TextureFrame::ApplyFunc& TextureFrame::getApplyFunc() { return textureApplyFunc(); }

TextureFrame* TextureFrame::create() { return createWithInit<TextureFrame>(); }

void TextureFrame::onEnter(Frame* /*nextFrame*/, int /*currentFrameIndex*/) {
    const ApplyFunc& func = textureApplyFunc();
    // Calling an empty std::function throws, so it is tested along with the node.
    if (_node && func) func(_node, _textureName);
}

TextureFrame* TextureFrame::clone() const {
    TextureFrame* frame = create();
    frame->_textureName = _textureName;
    cloneProperty(frame);
    return frame;
}

// --- rotation skew

RotationSkewFrame* RotationSkewFrame::create() { return createWithInit<RotationSkewFrame>(); }

void RotationSkewFrame::onEnter(Frame* nextFrame, int /*currentFrameIndex*/) {
    if (!_node) return;
    // The start value is written here because onApply writes nothing while both differences are
    // zero.
    _node->setRotationSkewX(_skewX);
    _node->setRotationSkewY(_skewY);
    const auto* next = sameKind<RotationSkewFrame>(this, nextFrame);
    _betweenX = next ? next->_skewX - _skewX : 0;
    _betweenY = next ? next->_skewY - _skewY : 0;
}

void RotationSkewFrame::onApply(float percent) {
    // One changing axis is enough to write both. With neither changing, the node is left alone
    // until the next entry.
    if (!_node || (_betweenX == 0 && _betweenY == 0)) return;
    _node->setRotationSkewX(_skewX + _betweenX * percent);
    _node->setRotationSkewY(_skewY + _betweenY * percent);
}

RotationSkewFrame* RotationSkewFrame::clone() const {
    RotationSkewFrame* frame = create();
    frame->_skewX = _skewX;
    frame->_skewY = _skewY;
    cloneProperty(frame);
    return frame;
}

// --- position

PositionFrame* PositionFrame::create() { return createWithInit<PositionFrame>(); }

void PositionFrame::onEnter(Frame* nextFrame, int /*currentFrameIndex*/) {
    if (!_node) return;
    _node->setPosition(_position);
    const auto* next = sameKind<PositionFrame>(this, nextFrame);
    // For a key at (10, 0) followed by one at (30, 40) the difference is (20, 40), and eased
    // progress 0.25 puts the node at (15, 10).
    _between = next ? next->_position - _position : Vec2();
}

void PositionFrame::onApply(float percent) {
    if (!_node || _between.isZero()) return;
    _node->setPosition(_position + _between * percent);
}

PositionFrame* PositionFrame::clone() const {
    PositionFrame* frame = create();
    frame->_position = _position;
    cloneProperty(frame);
    return frame;
}

// --- scale

ScaleFrame* ScaleFrame::create() { return createWithInit<ScaleFrame>(); }

void ScaleFrame::onEnter(Frame* nextFrame, int /*currentFrameIndex*/) {
    if (!_node) return;
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    const auto* next = sameKind<ScaleFrame>(this, nextFrame);
    // The scale changes by addition, not by ratio: from 1 to 4, progress 0.5 gives 2.5.
    _betweenX = next ? next->_scaleX - _scaleX : 0;
    _betweenY = next ? next->_scaleY - _scaleY : 0;
}

void ScaleFrame::onApply(float percent) {
    if (!_node || (_betweenX == 0 && _betweenY == 0)) return;
    _node->setScaleX(_scaleX + _betweenX * percent);
    _node->setScaleY(_scaleY + _betweenY * percent);
}

ScaleFrame* ScaleFrame::clone() const {
    ScaleFrame* frame = create();
    frame->_scaleX = _scaleX;
    frame->_scaleY = _scaleY;
    cloneProperty(frame);
    return frame;
}

// --- anchor point

AnchorPointFrame* AnchorPointFrame::create() { return createWithInit<AnchorPointFrame>(); }

void AnchorPointFrame::onEnter(Frame* nextFrame, int /*currentFrameIndex*/) {
    if (!_node) return;
    _node->setAnchorPoint(_anchorPoint);
    const auto* next = sameKind<AnchorPointFrame>(this, nextFrame);
    _between = next ? next->_anchorPoint - _anchorPoint : Vec2();
}

void AnchorPointFrame::onApply(float percent) {
    if (!_node || _between.isZero()) return;
    // Progress is not clamped after easing, so an overshooting curve takes the anchor past the
    // next key's value for a while.
    _node->setAnchorPoint(_anchorPoint + _between * percent);
}

AnchorPointFrame* AnchorPointFrame::clone() const {
    AnchorPointFrame* frame = create();
    frame->_anchorPoint = _anchorPoint;
    cloneProperty(frame);
    return frame;
}

// --- colour

ColorFrame* ColorFrame::create() { return createWithInit<ColorFrame>(); }

void ColorFrame::onEnter(Frame* nextFrame, int /*currentFrameIndex*/) {
    if (!_node) return;
    _node->setColor(_color);
    const auto* next = sameKind<ColorFrame>(this, nextFrame);
    // Differences are signed ints because a channel can fall as well as rise: 200 to 50 stores
    // -150.
    _betweenR = next ? next->_color.r - _color.r : 0;
    _betweenG = next ? next->_color.g - _color.g : 0;
    _betweenB = next ? next->_color.b - _color.b : 0;
}

void ColorFrame::onApply(float percent) {
    if (!_node || (_betweenR == 0 && _betweenG == 0 && _betweenB == 0)) return;
    // Each channel starts from the stored colour, not the node's current one, so rounding errors
    // do not add up from call to call.
    _node->setColor(Color3B(toChannel(_color.r + _betweenR * percent), toChannel(_color.g + _betweenG * percent),
                            toChannel(_color.b + _betweenB * percent)));
}

ColorFrame* ColorFrame::clone() const {
    ColorFrame* frame = create();
    frame->_color = _color;
    cloneProperty(frame);
    return frame;
}

// --- alpha

AlphaFrame* AlphaFrame::create() { return createWithInit<AlphaFrame>(); }

void AlphaFrame::onEnter(Frame* nextFrame, int /*currentFrameIndex*/) {
    if (!_node) return;
    _node->setOpacity(_alpha);
    const auto* next = sameKind<AlphaFrame>(this, nextFrame);
    // The subtraction is done in int, so a fade from 255 to 0 stores -255 instead of wrapping.
    _between = next ? next->_alpha - _alpha : 0;
}

void AlphaFrame::onApply(float percent) {
    if (!_node || _between == 0) return;
    _node->setOpacity(toChannel(_alpha + _between * percent));
}

AlphaFrame* AlphaFrame::clone() const {
    AlphaFrame* frame = create();
    frame->_alpha = _alpha;
    cloneProperty(frame);
    return frame;
}

// --- z order

ZOrderFrame* ZOrderFrame::create() { return createWithInit<ZOrderFrame>(); }

void ZOrderFrame::onEnter(Frame* nextFrame, int /*currentFrameIndex*/) {
    if (!_node) return;
    _node->setLocalZOrder(_zOrder);
    const auto* next = sameKind<ZOrderFrame>(this, nextFrame);
    _between = next ? next->_zOrder - _zOrder : 0;
}

void ZOrderFrame::onApply(float percent) {
    if (!_node || _between == 0) return;
    // Rounds to the nearest whole order: from 0 to 3, progress 0.5 gives 1.5 and so 2. Working in
    // double keeps large orders exact, which float does only up to 2^24.
    _node->setLocalZOrder(static_cast<int>(std::lround(_zOrder + _between * static_cast<double>(percent))));
}

ZOrderFrame* ZOrderFrame::clone() const {
    ZOrderFrame* frame = create();
    frame->_zOrder = _zOrder;
    cloneProperty(frame);
    return frame;
}

// --- event

EventFrame* EventFrame::create() { return createWithInit<EventFrame>(); }

void EventFrame::onEnter(Frame* /*nextFrame*/, int currentFrameIndex) {
    // A jump into the middle of the span passes another index and fires nothing, while stepping
    // passes each key's own index.
    if (currentFrameIndex != _frameIndex || !_timeline) return;
    ActionTimeline* action = _timeline->getActionTimeline();
    if (!action) return;
    // Both ends of the playing range count as inside.
    if (_frameIndex < action->getStartFrame() || _frameIndex > action->getEndFrame()) return;
    // The handler may remove this frame from its timeline, so no member is touched after this
    // call.
    action->emitFrameEvent(this);
}

EventFrame* EventFrame::clone() const {
    EventFrame* frame = create();
    frame->_event = _event;
    cloneProperty(frame);
    return frame;
}

}  // namespace engine::timeline
