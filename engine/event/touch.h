#pragma once
// One finger: its id and its positions in design units (y up).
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
    // In frame pixels, y down.
    Vec2 getLocationInView() const;
    Vec2 getPreviousLocationInView() const;
    Vec2 getStartLocationInView() const;

    // The first call also sets the start and previous location.
    void setTouchInfo(int id, const Vec2& designPoint);

private:
    int _id = 0;
    bool _startSet = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace engine
