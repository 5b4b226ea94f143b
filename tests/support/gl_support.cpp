/*
 * Gives a test something to draw on without a display and reads the result back as colours.
 * makeGLContext sets the projection and viewport for the whole frame, and attachScreen builds on
 * it, then hands the director a view and that context. readScreen takes its pixels from whichever
 * context is current, so one of the two has to succeed first. Pixels::at picks single colours out
 * of that copy, and near and describe compare and print them.
 */
#include "support/gl_support.h"

#include <cstdio>
#include <cstdlib>

#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

namespace kqtest {

engine::GLContext* makeGLContext(int w, int h) {
    setenv("EGL_PLATFORM", "surfaceless", 1);
    engine::GLContext* context = engine::GLContext::create(w, h);
    if (!context) return nullptr;
    context->retain();  // lives for the test's process
    auto* renderer = engine::Renderer::getInstance();
    renderer->resetMatrixStacks();
    renderer->loadMatrix(engine::MatrixStack::Projection,
                         engine::Mat4::orthographic(0, static_cast<float>(w), 0, static_cast<float>(h), -1024, 1024));
    renderer->setViewport(0, 0, w, h);
    renderer->clear();
    return context;
}

engine::GLContext* attachScreen(int frameW, int frameH, float designW, float designH) {
    engine::GLContext* context = makeGLContext(frameW, frameH);
    if (!context) return nullptr;
    engine::GLView* view = engine::GLView::createWithRect("test", engine::Rect(0, 0, frameW, frameH));
    view->setDesignResolutionSize(designW, designH, engine::ResolutionPolicy::EXACT_FIT);
    engine::Director::getInstance()->setOpenGLView(view);
    engine::Director::getInstance()->setGLContext(context);
    return context;
}

engine::Texture2D* solidTexture(const std::string& key, int w, int h, const engine::Color4B& color) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
    auto* image = new engine::Image();
    image->initWithRawData(pixels.data(), pixels.size(), w, h, false);
    // The fill above is straight colour, so a half-transparent red (255, 0, 0, 128) becomes about
    // (128, 0, 0, 128) before the cache makes a texture of it.
    image->premultiplyAlpha();
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(image, key);
    image->release();
    return texture;
}

engine::Color4B Pixels::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return engine::Color4B(0, 0, 0, 0);
    // Rows are stored top first while y counts from the bottom. In a 10 x 4 image, (2, 0) is row
    // 3, so its bytes start at (3 * 10 + 2) * 4 = 128.
    size_t row = static_cast<size_t>(height - 1 - y);
    const uint8_t* p = &rgba[(row * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return engine::Color4B(p[0], p[1], p[2], p[3]);
}

Pixels readScreen() {
    Pixels p;
    engine::GLContext* context = engine::GLContext::current();
    // Without a context the result stays 0 x 0, and at() then answers transparent black for every
    // point.
    if (!context) return p;
    p.width = context->getWidth();
    p.height = context->getHeight();
    p.rgba = context->readScreenPixels();
    return p;
}

bool near(const engine::Color4B& a, const engine::Color4B& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

std::string describe(const engine::Color4B& c) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return buf;
}

}  // namespace kqtest
