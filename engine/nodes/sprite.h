#pragma once
// A textured quad: a whole texture, a rectangle of it or a sprite frame; flips, blend
// function and program state. Draws one quad command per frame (or lets its batch node draw).
#include <string>

#include "engine/image/sprite_frame.h"
#include "engine/image/texture2d.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/render_command.h"
#include "engine/render/types.h"
#include "engine/scene/node.h"

namespace engine {

class SpriteBatchNode;

class Sprite : public Node {
public:
    Sprite();
    static Sprite* create();
    // Null (with a log line) when the file does not load.
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name);
    ~Sprite() override;

    // A null texture shows the sprite's colour on a white texture.
    virtual void setTexture(Texture2D* texture);
    virtual void setTexture(const std::string& file);
    Texture2D* getTexture() const { return _texture; }
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    virtual void setSpriteFrame(SpriteFrame* frame);
    virtual void setSpriteFrame(const std::string& name);
    // A new (auto-released) frame of what the sprite shows now.
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;
    const Vec2& getOffsetPosition() const { return _offsetPosition; }

    virtual void setFlippedX(bool flipped);
    virtual void setFlippedY(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    virtual void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    virtual void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return _glProgramState ? _glProgramState->getGLProgram() : nullptr; }
    virtual void setGLProgramState(GLProgramState* state);
    GLProgramState* getGLProgramState() const { return _glProgramState; }

    // Vertices in the sprite's own space (colours as drawn).
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

    void setOpacityModifyRGB(bool modify) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Batch-node support: a sprite inside a batch lets the batch draw it.
    void setBatchNode(SpriteBatchNode* batch) { _batchNode = batch; }
    SpriteBatchNode* getBatchNode() const { return _batchNode; }

    // A 2 x 2 white texture (held for the process) for sprites without a texture.
    static Texture2D* getWhiteTexture();

protected:
    void updateColor() override;
    void setTextureCoords(const Rect& rect);
    void setVertexRect(const Rect& rect) { _rect = rect; }
    void updateQuadVertices();
    void updateBlendFunc();

    Texture2D* _texture = nullptr;
    SpriteBatchNode* _batchNode = nullptr;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    bool _flippedX = false;
    bool _flippedY = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    GLProgramState* _glProgramState = nullptr;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _quadCommand;
};

}  // namespace engine
