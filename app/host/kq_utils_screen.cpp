// KQUtils: design units to the host's screen pixels, through the engine view.
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "app/host/kq_utils_host.h"

namespace {

// The defaults change nothing: scale 1, origin 0. The scales must stay above 0, since
// runtime2DesignW and runtime2DesignH divide by them.
struct ViewMetrics {
    float scaleX = 1, scaleY = 1, originX = 0, originY = 0;
};

// Without a view (or with a degenerate scale) design units are pixels.
ViewMetrics metrics() {
    ViewMetrics m;
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (!view) return m;
    engine::Rect viewport = view->getViewPortRect();
    m.originX = viewport.origin.x;
    m.originY = viewport.origin.y;
    // A scale that is not positive leaves the default 1 for its axis, while the viewport origin is
    // still used.
    if (view->getScaleX() > 0) m.scaleX = view->getScaleX();
    if (view->getScaleY() > 0) m.scaleY = view->getScaleY();
    return m;
}

float design2Runtime(float v, float scale, float origin, int alignment) {
    // For v = 100, scale 0.5 and origin -20, the design point lands on 30, right-top alignment
    // gives 10 and left-bottom gives 50. An unknown alignment acts like the design one.
    float result = v * scale + origin;
    if (alignment == KQAlignmentRightTop) result += origin;
    if (alignment == KQAlignmentLeftBottom) result -= origin;
    return result;
}

}  // namespace

float KQUtils::design2RuntimeX(float x, int alignment) {
    ViewMetrics m = metrics();
    return design2Runtime(x, m.scaleX, m.originX, alignment);
}

float KQUtils::design2RuntimeY(float y, int alignment) {
    ViewMetrics m = metrics();
    return design2Runtime(y, m.scaleY, m.originY, alignment);
}

float KQUtils::design2RuntimeW(float w) { return w * metrics().scaleX; }

float KQUtils::design2RuntimeH(float h) { return h * metrics().scaleY; }

float KQUtils::runtime2DesignW(float w) { return w / metrics().scaleX; }

float KQUtils::runtime2DesignH(float h) { return h / metrics().scaleY; }
