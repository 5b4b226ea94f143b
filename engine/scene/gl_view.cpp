/*
 * Maps design units to frame pixels. Changes of frame size or design resolution lead to
 * updateDesignResolution(), which derives the scales, the adjusted design size and the viewport
 * together; the visible-area queries and the point conversions only read those results. Until a
 * policy is set, the design simply equals the frame at scale 1.
 */
#include "engine/scene/gl_view.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"

namespace engine {

GLView* GLView::create(const std::string& name) {
    auto* v = new GLView();
    v->init(name);
    v->autorelease();
    return v;
}

GLView* GLView::createWithRect(const std::string& name, const Rect& rect) {
    GLView* v = create(name);
    v->setFrameSize(rect.size.width, rect.size.height);
    return v;
}

bool GLView::init(const std::string& name) {
    _name = name;
    return true;
}

void GLView::setFrameSize(float width, float height) {
    _frameSize = Size(width, height);
    // No policy yet, so the scales keep their initial 1. setDesignResolutionSize() refuses
    // UNKNOWN, so once a policy is set this branch is not taken again.
    if (_policy == ResolutionPolicy::UNKNOWN) {
        _designSize = _requestedDesignSize = _frameSize;
        _viewPort = Rect(0, 0, width, height);
    } else {
        updateDesignResolution();
    }
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0 || policy == ResolutionPolicy::UNKNOWN) {
        logf(LogLevel::Error, "engine", "GLView::setDesignResolutionSize: bad size %gx%g", width, height);
        return;
    }
    _requestedDesignSize = Size(width, height);
    _policy = policy;
    updateDesignResolution();
}

void GLView::updateDesignResolution() {
    // Without a usable frame the scales are set to 1 rather than 0, because getVisibleSize() and
    // viewToDesign() divide by them.
    if (_frameSize.width <= 0 || _frameSize.height <= 0) {
        _designSize = _requestedDesignSize;
        _scaleX = _scaleY = 1;
        _viewPort = Rect(0, 0, 0, 0);
        return;
    }
    // Starts from the requested size each time, so earlier FIXED_HEIGHT or FIXED_WIDTH adjustments
    // do not pile up. Example: a 960x400 frame and a 480x320 design give scales 2 and 1.25.
    // NO_BORDER takes 2 and a 960x640 viewport at y -120; SHOW_ALL takes 1.25 and 600x400 at x
    // 180; FIXED_HEIGHT widens the design to 768; FIXED_WIDTH lowers it to 200.
    _designSize = _requestedDesignSize;
    _scaleX = _frameSize.width / _designSize.width;
    _scaleY = _frameSize.height / _designSize.height;
    switch (_policy) {
        case ResolutionPolicy::NO_BORDER:
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::SHOW_ALL:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            _designSize.width = std::ceil(_frameSize.width / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designSize.height = std::ceil(_frameSize.height / _scaleY);
            break;
        default:
            break;
    }
    float w = _designSize.width * _scaleX;
    float h = _designSize.height * _scaleY;
    _viewPort = Rect((_frameSize.width - w) / 2, (_frameSize.height - h) / 2, w, h);
}

Size GLView::getVisibleSize() const {
    if (_policy == ResolutionPolicy::NO_BORDER)
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    return _designSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_policy == ResolutionPolicy::NO_BORDER) {
        Size v = getVisibleSize();
        // With a 960x400 frame and a 480x320 design the visible size is 480x200, so the origin is
        // (0, 60).
        return Vec2((_designSize.width - v.width) / 2, (_designSize.height - v.height) / 2);
    }
    return Vec2();
}

Vec2 GLView::designToView(const Vec2& design) const {
    float x = design.x * _scaleX + _viewPort.origin.x;
    float y = design.y * _scaleY + _viewPort.origin.y;
    // Design y points up and view y down, hence the flip against the frame height.
    return Vec2(x, _frameSize.height - y);
}

Vec2 GLView::viewToDesign(const Vec2& view) const {
    float x = (view.x - _viewPort.origin.x) / _scaleX;
    float y = (_frameSize.height - view.y - _viewPort.origin.y) / _scaleY;
    return Vec2(x, y);
}

}  // namespace engine
