#pragma once
// Layers: a window-sized container, a solid colour rectangle and a two-colour gradient.
// Their drawing is added by the rendering nodes (draw is overridden there).
#include "engine/render/render_command.h"
#include "engine/scene/node.h"

namespace engine {

class Layer : public Node {
public:
    Layer();
    static Layer* create();
    bool init() override;

};

class LayerColor : public Layer {
public:
    LayerColor();
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, float width, float height);
    static LayerColor* create(const Color4B& color);
    bool init() override;
    virtual bool initWithColor(const Color4B& color, float width, float height);
    virtual bool initWithColor(const Color4B& color);

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);
    // Colour and opacity as one value.
    Color4B getColor4B() const { return Color4B(_realColor, _realOpacity); }

    // Blend factors the drawing uses; a GL_ONE source factor takes premultiplied colours.
    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    // Draws the rectangle (engine/nodes/layer_draw.cpp).
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // Straight colours of the corners bottom-left, bottom-right, top-left, top-right.
    virtual void cornerColors(Color4F corners[4]) const;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _quadCommand;
};

class LayerGradient : public LayerColor {
public:
    LayerGradient();
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);
    bool init() override;
    using LayerColor::initWithColor;
    bool initWithColor(const Color4B& start, const Color4B& end);
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const { return _realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    // Direction from start to end colour (default straight down: (0, -1)).
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }
    // Keeps corners at full colour for non-axis vectors.
    void setCompressedInterpolation(bool compressed);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    void cornerColors(Color4F corners[4]) const override;
    Color3B _endColor = Color3B::BLACK;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector{0, -1};
    bool _compressedInterpolation = true;
};

}  // namespace engine
