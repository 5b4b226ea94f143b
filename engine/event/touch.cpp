/*
 * Keeps a touch's points in design units and converts through the Director where interface
 * coordinates go in or out.
 */
#include "engine/event/touch.h"

#include "engine/scene/director.h"

namespace engine {

void Touch::setTouchInfo(int id, const Vec2& designPoint) {
    _id = id;
    if (!_startSet) {
        _startSet = true;
        _startPoint = _prevPoint = designPoint;
    } else {
        // Has to run before _point is overwritten: going from (10, 10) to (15, 10) then gives a
        // delta of (5, 0).
        _prevPoint = _point;
    }
    _point = designPoint;
}

void Touch::setTouchInfo(int id, float x, float y) {
    setTouchInfo(id, Director::getInstance()->convertToGL(Vec2(x, y)));
}

Vec2 Touch::getLocationInView() const { return Director::getInstance()->convertToUI(_point); }

Vec2 Touch::getPreviousLocationInView() const { return Director::getInstance()->convertToUI(_prevPoint); }

Vec2 Touch::getStartLocationInView() const { return Director::getInstance()->convertToUI(_startPoint); }

}  // namespace engine
