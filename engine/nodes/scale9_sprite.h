#pragma once
// A nine-slice sprite: the corners keep their size, the edges stretch along one axis and
// the centre along both. Cap insets are the centre rectangle in the original image (points,
// from its top-left); zero insets mean the middle third. With nine-slicing off the image
// simply stretches over the content size. The grey state draws it in grey levels.
#include <string>
#include <vector>

#include "engine/image/sprite_frame.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/render_command.h"
#include "engine/scene/node.h"

namespace engine {

class Scale9Sprite : public Node {
public:
    Scale9Sprite() = default;
    enum class State { NORMAL, GRAY };

    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect::ZERO);

    bool init() override;
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect::ZERO);
    ~Scale9Sprite() override;

    // Shows another image, keeping the content size when keepSize is set.
    bool setSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO, bool keepSize = false);
    Texture2D* getTexture() const { return _frame ? _frame->getTexture() : nullptr; }
    SpriteFrame* getSpriteFrame() const { return _frame; }

    void setCapInsets(const Rect& insets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setInsetLeft(float v);
    void setInsetTop(float v);
    void setInsetRight(float v);
    void setInsetBottom(float v);
    float getInsetLeft() const { return _capInsets.origin.x; }
    float getInsetTop() const { return _capInsets.origin.y; }
    float getInsetRight() const;
    float getInsetBottom() const;

    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return _contentSize; }
    void setContentSize(const Size& size) override;
    // The image's own size.
    const Size& getOriginalSize() const { return _originalSize; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setState(State state);
    State getState() const { return _state; }
    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    // Quads of the last layout (1 or up to 9), in the node's space.
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _quads; }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void updateColor() override;
    void rebuild();
    Tex2F texCoord(float u, float v) const;  // u, v in pixels of the frame, from its top-left

    SpriteFrame* _frame = nullptr;
    Rect _capInsets;       // as set (zero: middle third)
    Rect _usedInsets;      // the centre rectangle in use
    Size _originalSize;
    bool _scale9Enabled = true;
    bool _flippedX = false;
    bool _flippedY = false;
    State _state = State::NORMAL;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    GLProgramState* _normalState = nullptr;
    GLProgramState* _grayState = nullptr;
    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _quadCommand;
};

}  // namespace engine
