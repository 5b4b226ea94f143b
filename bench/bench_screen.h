#pragma once
// The headless screen the drawing benchmarks draw on: a surfaceless EGL context of the given
// size, retained for the life of the process and attached to the director with an exact-fit
// view of the same size. Null when no context can be made.
#include <cstdlib>

#include "engine/math/geometry.h"
#include "engine/render/gl_context.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

inline engine::GLContext* attachBenchScreen(int width, int height) {
    setenv("EGL_PLATFORM", "surfaceless", 1);
    engine::GLContext* context = engine::GLContext::create(width, height);
    if (!context) return nullptr;
    context->retain();
    engine::GLView* view = engine::GLView::createWithRect("bench", engine::Rect(0, 0, width, height));
    view->setDesignResolutionSize(width, height, engine::ResolutionPolicy::EXACT_FIT);
    engine::Director::getInstance()->setOpenGLView(view);
    engine::Director::getInstance()->setGLContext(context);
    return context;
}
