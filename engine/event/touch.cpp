#include "engine/event/touch.h"

#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

namespace engine {

void Touch::setTouchInfo(int id, const Vec2& designPoint) {
    _id = id;
    if (!_startSet) {
        _startSet = true;
        _startPoint = _prevPoint = designPoint;
    } else {
        _prevPoint = _point;
    }
    _point = designPoint;
}

Vec2 Touch::getLocationInView() const { return Director::getInstance()->getOpenGLView()->designToView(_point); }

Vec2 Touch::getPreviousLocationInView() const {
    return Director::getInstance()->getOpenGLView()->designToView(_prevPoint);
}

Vec2 Touch::getStartLocationInView() const {
    return Director::getInstance()->getOpenGLView()->designToView(_startPoint);
}

}  // namespace engine
