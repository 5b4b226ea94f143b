#pragma once
// An offscreen target: a texture with a framebuffer (and an optional depth-stencil buffer)
// that nodes are drawn into between begin() and end(). Shown by its sprite, which is flipped
// because GL stores the rows bottom first.
//
// Queued mode (the default): begin and end add commands to the renderer, so the drawing
// happens where the renderer reaches them. Outside a frame's scene visit, end() makes the
// renderer draw at once, so the pixels can be read back in the same call. Immediate mode:
// begin binds the target and end restores the screen at once, without commands.
#include <GLES2/gl2.h>

#include "engine/image/image.h"
#include "engine/image/texture2d.h"
#include "engine/math/color.h"
#include "engine/render/render_command.h"
#include "engine/scene/node.h"

namespace engine {

class Sprite;

class RenderTexture : public Node {
public:
    RenderTexture() = default;
    // depthStencilFormat: 0 for none, GL_DEPTH24_STENCIL8 (OES) or GL_DEPTH_COMPONENT16.
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888,
                                 GLuint depthStencilFormat = 0);
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);
    ~RenderTexture() override;

    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depth);
    void beginWithClear(float r, float g, float b, float a, float depth, int stencil);
    void end();
    // begin, clear to the colour, end.
    void clear(float r, float g, float b, float a);
    void clearDepth(float depth);
    void clearStencil(int stencil);

    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);
    Texture2D* getTexture() const { return _texture; }

    // A new image of the pixels (premultiplied), the first row at the top when flipImage is
    // set; the caller owns it (release it). Null without a texture.
    Image* newImage(bool flipImage = true);
    // Writes the pixels as PNG or JPEG (by extension) under the writable folder, or to an
    // absolute path as given.
    bool saveToFile(const std::string& fileName, bool isRGBA = true);

    void setQueueRenderMode(bool queued) { _queued = queued; }
    bool isQueueRenderMode() const { return _queued; }
    // Reads image width x height RGBA bytes from (0, 0) into the image's own buffer, rows in
    // GL order (bottom first). The image must already be that size.
    bool readImage(Image* image);
    // Makes a new framebuffer for the texture's current GL object (after it was replaced).
    void kq_renderTextureChanged();
    // Replaces the texture's pixels with the image and rebuilds the framebuffer.
    bool replaceWithImage(Image* image);

    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    GLuint getFramebuffer() const { return _fbo; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void onBegin();
    void onEnd();
    void onClear(GLbitfield mask, Color4F color, float depth, int stencil);
    void beginWithClearMask(float r, float g, float b, float a, float depth, int stencil, GLbitfield mask);

    int _width = 0;
    int _height = 0;
    Texture2D* _texture = nullptr;
    Sprite* _sprite = nullptr;
    GLuint _fbo = 0;
    GLuint _depthRb = 0;
    GLuint _depthFormat = 0;
    GLint _oldFbo = 0;
    bool _queued = true;
    Color4F _clearColor{0, 0, 0, 0};
    Color4F _pendingClearColor;
    float _pendingDepth = 1;
    int _pendingStencil = 0;
    GLbitfield _pendingMask = 0;

    GroupCommand _groupCommand;
    CustomCommand _beginCommand;
    CustomCommand _clearCommand;
    CustomCommand _endCommand;
};

}  // namespace engine
