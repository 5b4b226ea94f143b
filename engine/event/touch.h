#pragma once
// One finger: its id and its current, previous and start points. Kept in design units
// (y up, what getLocation gives); the "InView" forms and the platform's setTouchInfo(id,
// x, y) use interface coordinates (design units, y down: Director::convertToUI).
#include "engine/base/ref.h"
#include "engine/math/vec.h"

namespace engine {

class Touch : public Ref {
public:
    Touch() = default;
    int getID() const { return _id; }
    Vec2 getLocation() const { return _point; }
    Vec2 getPreviousLocation() const { return _prevPoint; }
    Vec2 getStartLocation() const { return _startPoint; }
    Vec2 getDelta() const { return _point - _prevPoint; }
    Vec2 getLocationInView() const;
    Vec2 getPreviousLocationInView() const;
    Vec2 getStartLocationInView() const;

    // Moves the current point there; the old current point becomes the previous one. The
    // first call also makes it the start and the previous point.
    void setTouchInfo(int id, const Vec2& designPoint);
    // The same with the point in interface coordinates, as the platform's touch takes it.
    void setTouchInfo(int id, float x, float y);

private:
    int _id = 0;
    bool _startSet = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace engine
