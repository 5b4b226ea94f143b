/*
 * Draws scene content into a texture through a framebuffer object and shows that texture with a
 * sprite. Drawing goes between begin and end, which either act at once or, when _queued is set,
 * place callbacks in a render group that the renderer runs later. Both routes meet in onBegin and
 * onEnd, which swap framebuffer, viewport and projection and put them back. Read-back methods bind
 * the framebuffer briefly themselves, so they belong after the drawing has been rendered, not
 * between begin and end.
 */
#include "engine/nodes/render_texture.h"

#include <GLES2/gl2ext.h>

#include <cstring>
#include <vector>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/sprite.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"

namespace engine {

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat) {
    auto* rt = new RenderTexture();
    if (rt->initWithWidthAndHeight(w, h, format, depthStencilFormat)) {
        rt->autorelease();
        return rt;
    }
    delete rt;
    return nullptr;
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat) {
    // Checked before anything is allocated. The upper bound also limits the read-back buffer in
    // newImage: 8192 x 8192 x 4 bytes is 256 MiB.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
        logf(LogLevel::Warn, "engine", "RenderTexture: bad size %d x %d", w, h);
        return false;
    }
    if (!Node::init()) return false;
    // Any format outside these four is replaced by RGBA8888 without a message, so the texture may
    // differ from what the caller asked for.
    if (format != Texture2D::PixelFormat::RGBA8888 && format != Texture2D::PixelFormat::RGB888 &&
        format != Texture2D::PixelFormat::RGB565 && format != Texture2D::PixelFormat::RGBA4444)
        format = Texture2D::PixelFormat::RGBA8888;
    _width = w;
    _height = h;
    _texture = new Texture2D();
    // No pixels are passed, since the content will come from drawing. On failure create deletes
    // the object, and the destructor releases the texture.
    if (!_texture->initWithData(nullptr, 0, format, w, h, Size(static_cast<float>(w), static_cast<float>(h)))) {
        return false;
    }
    // Marks the texture as holding colours already scaled by alpha, which matches the blend
    // function given to the sprite below; otherwise translucent parts would be multiplied by alpha
    // twice.
    _texture->setPremultipliedAlpha(true);
    _depthFormat = depthStencilFormat;
    if (Renderer::hasGL()) {
        GLint old = 0;
        // The current binding is remembered instead of assuming 0, because on some platforms, such
        // as iOS, the screen's framebuffer is not 0.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
        glGenFramebuffers(1, &_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
        if (depthStencilFormat) {
            glGenRenderbuffers(1, &_depthRb);
            glBindRenderbuffer(GL_RENDERBUFFER, _depthRb);
            glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRb);
            // The packed format keeps depth and stencil in one renderbuffer, so the same buffer is
            // attached at both points.
            if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRb);
        }
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        // A fresh texture's contents are undefined: start transparent.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
        // Tested only after the old framebuffer is bound again, so a failed init does not leave
        // the caller drawing into an incomplete target.
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            logf(LogLevel::Error, "engine", "RenderTexture: framebuffer incomplete (0x%x)", status);
            return false;
        }
    }
    _texture->setAntiAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(_texture);
    if (!sprite) return false;
    // OpenGL's origin is at the bottom left, so the rendered rows lie the other way up from those
    // of a loaded image; the flip shows them upright.
    sprite->setFlippedY(true);
    sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    setSprite(sprite);
    return true;
}

RenderTexture::~RenderTexture() {
    if (_sprite) _sprite->release();
    // GL names are deleted only while GL is available. The framebuffer goes before the texture
    // attached to it is released.
    if (Renderer::hasGL()) {
        if (_fbo) glDeleteFramebuffers(1, &_fbo);
        if (_depthRb) glDeleteRenderbuffers(1, &_depthRb);
    }
    if (_texture) _texture->release();
}

void RenderTexture::setSprite(Sprite* sprite) {
    if (sprite == _sprite) return;
    // Retaining first keeps the new sprite alive through the release of the old one. The sprite is
    // not added as a child, so visit has to draw it explicitly.
    if (sprite) sprite->retain();
    if (_sprite) _sprite->release();
    _sprite = sprite;
}

// ---- begin / end

void RenderTexture::onBegin() {
    Renderer* renderer = Renderer::getInstance();
    // Geometry batched so far belongs to the previous target and must be drawn before the binding
    // changes.
    renderer->flush();
    renderer->pushMatrix(MatrixStack::Projection);
    // One unit equals one pixel, with the origin at the lower left corner of the texture.
    renderer->loadMatrix(MatrixStack::Projection,
                         Mat4::orthographic(0, static_cast<float>(_width), 0, static_cast<float>(_height), -1024, 1024));
    if (Renderer::hasGL()) {
        // Read when the pass actually starts, not when it is queued, so a pass nested inside
        // another target's pass returns to that target. There is a single slot, so this object
        // cannot be begun again before its own end has run.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    }
    renderer->pushViewport(0, 0, _width, _height);
}

void RenderTexture::onEnd() {
    Renderer* renderer = Renderer::getInstance();
    // The mirror image of onBegin: the last batch must be flushed while this framebuffer is still
    // bound, or it would land in the previous target. Viewport and projection are popped once each
    // to balance the pushes.
    renderer->flush();
    if (Renderer::hasGL()) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFbo));
    renderer->popViewport();
    renderer->popMatrix(MatrixStack::Projection);
}

void RenderTexture::onClear(GLbitfield mask, Color4F color, float depth, int stencil) {
    // The mask can arrive as zero when beginWithClearMask has stripped its bits; there is then
    // nothing to clear.
    if (!Renderer::hasGL() || !mask) return;
    GLfloat oldColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
    glClearColor(color.r, color.g, color.b, color.a);
    if (mask & GL_DEPTH_BUFFER_BIT) {
        // glClear obeys the write masks, so depth writes must be on or the clear would have no
        // effect. The stencil mask below is opened for the same reason.
        glDepthMask(GL_TRUE);
        glClearDepthf(depth);
    }
    if (mask & GL_STENCIL_BUFFER_BIT) {
        glStencilMask(0xff);
        glClearStencil(stencil);
    }
    // A scissor left on by a clipping node must not cut the clear short.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
}

void RenderTexture::begin() {
    Renderer* renderer = Renderer::getInstance();
    // Pushed on both routes and popped in end, so every begin needs exactly one end.
    renderer->pushMatrix(MatrixStack::ModelView);
    if (!_queued) {
        onBegin();
        return;
    }
    _groupCommand.init(_globalZOrder);
    _groupCommand.setOwner(this);
    // The group command goes into the current queue first, and pushGroup then directs later
    // commands into the group's own queue. Swapping the two would put the group inside itself. The
    // begin command follows, so it runs ahead of anything drawn into the target.
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());
    _beginCommand.init(_globalZOrder);
    _beginCommand.setOwner(this);
    // The callback captures this, so the object has to stay alive until the renderer has run the
    // queue.
    _beginCommand.func = [this] { onBegin(); };
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // Depth 1 and stencil 0 only fill the parameters; the mask selects colour alone.
    beginWithClearMask(r, g, b, a, 1, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth) {
    beginWithClearMask(r, g, b, a, depth, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil) {
    beginWithClearMask(r, g, b, a, depth, stencil, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClearMask(float r, float g, float b, float a, float depth, int stencil, GLbitfield mask) {
    // Without a depth renderbuffer the depth and stencil bits are dropped, so a request for all
    // three clears just the colour.
    if (!_depthRb) mask &= ~static_cast<GLbitfield>(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    begin();
    Color4F color(r, g, b, a);
    if (!_queued) {
        onClear(mask, color, depth, stencil);
        return;
    }
    // The clear runs after this call has returned, so its values wait in members. They hold one
    // set, as do the command objects: a second queued pass before rendering would overwrite the
    // values the first still needs.
    _pendingClearColor = color;
    _pendingDepth = depth;
    _pendingStencil = stencil;
    _pendingMask = mask;
    _clearCommand.init(_globalZOrder);
    _clearCommand.setOwner(this);
    _clearCommand.func = [this] { onClear(_pendingMask, _pendingClearColor, _pendingDepth, _pendingStencil); };
    Renderer::getInstance()->addCommand(&_clearCommand);
}

void RenderTexture::end() {
    Renderer* renderer = Renderer::getInstance();
    if (!_queued) {
        onEnd();
        renderer->popMatrix(MatrixStack::ModelView);
        return;
    }
    // Added before popGroup, so it is the last command in the group and restores the old target
    // after all the drawing.
    _endCommand.init(_globalZOrder);
    _endCommand.setOwner(this);
    _endCommand.func = [this] { onEnd(); };
    renderer->addCommand(&_endCommand);
    renderer->popGroup();
    renderer->popMatrix(MatrixStack::ModelView);
    // Outside the frame's scene visit nothing else waits in the queue: draw now, so the
    // pixels can be read back in the same call.
    if (!renderer->isVisiting() && renderer->getCurrentQueue() == 0) renderer->render();
}

// An empty pass: the clear happens between begin and end with no drawing in it.
void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depth) {
    if (!_depthRb) return;
    // Switching _queued off makes begin, onClear and end act at once, and the saved value is put
    // back afterwards. _clearColor is passed only to fill the parameter, as the mask has no colour
    // bit.
    bool queued = _queued;
    _queued = false;
    begin();
    onClear(GL_DEPTH_BUFFER_BIT, _clearColor, depth, 0);
    end();
    _queued = queued;
}

void RenderTexture::clearStencil(int stencil) {
    // Needs the renderbuffer, like clearDepth, and takes the same immediate route.
    if (!_depthRb) return;
    bool queued = _queued;
    _queued = false;
    begin();
    onClear(GL_STENCIL_BUFFER_BIT, _clearColor, 1, stencil);
    end();
    _queued = queued;
}

// ---- reading back

Image* RenderTexture::newImage(bool flipImage) {
    if (!_texture) return nullptr;
    // Four bytes per pixel whatever the texture's format. Zero-filled, so without GL the caller
    // gets a transparent black image instead of null.
    std::vector<uint8_t> pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4, 0);
    if (Renderer::hasGL()) {
        Renderer::getInstance()->flush();
        GLint old = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        GLContext::readPixels(0, 0, _width, _height, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    }
    if (flipImage) {
        const size_t row = static_cast<size_t>(_width) * 4;
        std::vector<uint8_t> line(row);
        // Swaps rows from both ends towards the middle. With height 5, rows 0 and 4 then 1 and 3
        // change places, and row 2 stays put.
        for (int y = 0; y < _height / 2; ++y) {
            uint8_t* a = &pixels[static_cast<size_t>(y) * row];
            uint8_t* b = &pixels[static_cast<size_t>(_height - 1 - y) * row];
            std::memcpy(line.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, line.data(), row);
        }
    }
    auto* image = new Image();
    image->initWithRawData(pixels.data(), pixels.size(), _width, _height, true);
    // The caller owns the returned reference and must release it, as saveToFile does.
    return image;
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA) {
    Image* image = newImage(true);
    if (!image) return false;
    // A name starting with a slash is used as it stands; anything else goes under the writable
    // directory.
    std::string path = !fileName.empty() && fileName[0] == '/' ? fileName
                                                               : FileUtils::getInstance()->getWritablePath() + fileName;
    bool ok = image->saveToFile(path, isRGBA);
    image->release();
    return ok;
}

bool RenderTexture::readImage(Image* image) {
    if (!_texture || !image || !image->getData()) return false;
    // Space for four bytes per pixel: a 64 x 32 image needs 8192 bytes. The buffer is checked
    // before the read because readPixels writes straight into it.
    const size_t need = static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight()) * 4;
    if (image->getDataLen() < need || image->getWidth() > _width || image->getHeight() > _height) {
        log("RenderTexture: readImage needs an image no larger than the target");
        return false;
    }
    if (!Renderer::hasGL()) return true;
    Renderer::getInstance()->flush();
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    // Fills the image from the lower left corner of the target, bottom row first; unlike newImage,
    // there is no option to flip.
    GLContext::readPixels(0, 0, image->getWidth(), image->getHeight(), image->getData());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    return true;
}

void RenderTexture::kq_renderTextureChanged() {
    if (!Renderer::hasGL() || !_texture) return;
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    GLint old = 0;
    // Read after the delete on purpose: deleting a bound framebuffer resets the binding to 0, so
    // the name restored at the end cannot be the deleted one.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    // The existing depth buffer is attached again and not recreated, so its size and contents stay
    // as they were.
    if (_depthRb) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRb);
        if (_depthFormat == GL_DEPTH24_STENCIL8_OES)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRb);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
}

bool RenderTexture::replaceWithImage(Image* image) {
    if (!_texture || !_texture->kq_replaceTextureFromImage(image)) return false;
    // The framebuffer is rebuilt so that it refers to the texture's current GL name, which a
    // replacement may have changed.
    kq_renderTextureChanged();
    return true;
}

// ---- drawing the target itself

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The sprite is drawn before the children, so even a child with a negative z-order appears on
    // top of the texture.
    if (_sprite) _sprite->visit(renderer, _modelViewTransform, flags);
    sortAllChildren();
    for (Node* child : _children) child->visit(renderer, _modelViewTransform, flags);
}

// Empty because the sprite visited above provides the visible output; visit does not call this.
void RenderTexture::draw(Renderer*, const Mat4&, uint32_t) {}

}  // namespace engine
