// The director's screen: a headless GL context whose framebuffer each frame renders into.
#include "engine/image/image.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

namespace engine {

// Replaces the context along with its two visit hooks; passing the current context again does
// nothing. Old hooks are removed before new ones are added, so a stage never runs two of them, and
// an id of 0 marks an empty slot.
void Director::setGLContext(GLContext* context) {
    if (context == _glContext) return;
    // The Director holds one reference on its context, taken here and given back when another
    // context or null replaces it.
    if (context) context->retain();
    if (_glContext) _glContext->release();
    _glContext = context;
    setGLContextAttached(context != nullptr);
    for (int& id : _screenHooks) {
        if (id) removeVisitHook(id);
        id = 0;
    }
    if (!context) {
        _renderer->setVisiting(false);
        return;
    }
    _screenHooks[0] = addVisitHook(VisitStage::BeforeVisit, [this](Renderer* renderer) {
        if (!_glContext) return;
        if (GLContext::current() != _glContext) _glContext->makeCurrent();
        const Size frame = getOpenGLView()->getFrameSize();
        // A side below 1 would be cast to 0, so the context keeps its previous size in that case.
        if (frame.width >= 1 && frame.height >= 1)
            _glContext->resize(static_cast<int>(frame.width), static_cast<int>(frame.height));
        _glContext->bindScreen();
        renderer->clearDrawStats();
        renderer->resetMatrixStacks();
        renderer->loadMatrix(MatrixStack::Projection, getProjectionMatrix());
        const Rect& vp = getOpenGLView()->getViewPortRect();
        if (vp.size.width > 0 && vp.size.height > 0)
            renderer->setViewport(static_cast<int>(vp.origin.x), static_cast<int>(vp.origin.y),
                                  static_cast<int>(vp.size.width), static_cast<int>(vp.size.height));
        else
            renderer->setViewport(0, 0, _glContext->getWidth(), _glContext->getHeight());
        // GL clears only inside the scissor box while that test is on, so it is switched off
        // before clear().
        renderer->enableScissor(false);
        renderer->clear();
        renderer->setVisiting(true);
    });
    _screenHooks[1] = addVisitHook(VisitStage::AfterVisit, [](Renderer* renderer) { renderer->setVisiting(false); });
}

// The caller owns the returned image and must release it. Null means there is no context or the
// image refused the pixels.
Image* Director::newScreenImage() {
    if (!_glContext) return nullptr;
    if (GLContext::current() != _glContext) _glContext->makeCurrent();
    // Queued draws have to reach the framebuffer before its pixels are read back.
    _renderer->flush();
    std::vector<uint8_t> pixels = _glContext->readScreenPixels();
    auto* image = new Image();
    if (!image->initWithRawData(pixels.data(), pixels.size(), _glContext->getWidth(), _glContext->getHeight(), true)) {
        image->release();
        return nullptr;
    }
    return image;
}

}  // namespace engine
