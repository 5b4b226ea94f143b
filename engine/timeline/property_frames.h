#pragma once
// The key frames that set one node property each. Tweened kinds interpolate from their own
// value towards the next key frame's; the others take effect when the play head enters them.
#include <functional>
#include <string>

#include "engine/math/color.h"
#include "engine/math/vec.h"
#include "engine/timeline/frame.h"

namespace engine::timeline {

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();
    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    VisibleFrame* clone() const override;

private:
    bool _visible = true;
};

// Texture frames hand their texture name to a process-wide function, so that whichever sprite
// class a layout builds can take the image its own way. Without a function they do nothing.
class TextureFrame : public Frame {
public:
    using ApplyFunc = std::function<void(Node* node, const std::string& textureName)>;
    static void setApplyFunc(ApplyFunc func);
    static const ApplyFunc& getApplyFunc();

    static TextureFrame* create();
    void setTextureName(const std::string& name) { _textureName = name; }
    const std::string& getTextureName() const { return _textureName; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    TextureFrame* clone() const override;

private:
    std::string _textureName;
};

class RotationSkewFrame : public Frame {
public:
    static RotationSkewFrame* create();
    void setSkewX(float x) { _skewX = x; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float y) { _skewY = y; }
    float getSkewY() const { return _skewY; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    RotationSkewFrame* clone() const override;

protected:
    void onApply(float percent) override;

private:
    float _skewX = 0, _skewY = 0;
    float _betweenX = 0, _betweenY = 0;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();
    void setPosition(const Vec2& position) { _position = position; }
    const Vec2& getPosition() const { return _position; }
    void setX(float x) { _position.x = x; }
    void setY(float y) { _position.y = y; }
    float getX() const { return _position.x; }
    float getY() const { return _position.y; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    PositionFrame* clone() const override;

protected:
    void onApply(float percent) override;

private:
    Vec2 _position;
    Vec2 _between;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();
    void setScale(float scale) { _scaleX = _scaleY = scale; }
    void setScaleX(float x) { _scaleX = x; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float y) { _scaleY = y; }
    float getScaleY() const { return _scaleY; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    ScaleFrame* clone() const override;

protected:
    void onApply(float percent) override;

private:
    float _scaleX = 1, _scaleY = 1;
    float _betweenX = 0, _betweenY = 0;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();
    void setAnchorPoint(const Vec2& anchor) { _anchorPoint = anchor; }
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    AnchorPointFrame* clone() const override;

protected:
    void onApply(float percent) override;

private:
    Vec2 _anchorPoint{0.5f, 0.5f};
    Vec2 _between;
};

// Channels are rounded and kept within 0-255 (elastic and back easings overshoot).
class ColorFrame : public Frame {
public:
    static ColorFrame* create();
    void setColor(const Color3B& color) { _color = color; }
    const Color3B& getColor() const { return _color; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    ColorFrame* clone() const override;

protected:
    void onApply(float percent) override;

private:
    Color3B _color;
    int _betweenR = 0, _betweenG = 0, _betweenB = 0;
};

class AlphaFrame : public Frame {
public:
    static AlphaFrame* create();
    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    AlphaFrame* clone() const override;

protected:
    void onApply(float percent) override;

private:
    uint8_t _alpha = 255;
    int _between = 0;
};

class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();
    void setZOrder(int zOrder) { _zOrder = zOrder; }
    int getZOrder() const { return _zOrder; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    ZOrderFrame* clone() const override;

protected:
    void onApply(float percent) override;

private:
    int _zOrder = 0;
    int _between = 0;
};

// Hands itself to the timeline action's frame-event callback when the play head reaches its
// index within the playing range. It fires whether or not a node is bound.
class EventFrame : public Frame {
public:
    static EventFrame* create();
    void setEvent(const std::string& event) { _event = event; }
    const std::string& getEvent() const { return _event; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    EventFrame* clone() const override;

private:
    std::string _event;
};

}  // namespace engine::timeline
