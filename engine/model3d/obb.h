#pragma once
// An oriented box: a centre, three unit axes and the half extent along each.
#include "engine/math/transform.h"
#include "engine/math/vec.h"
#include "engine/model3d/aabb.h"

namespace engine {

class OBB {
public:
    OBB() = default;
    explicit OBB(const AABB& box);

    // Corners in the order of AABB::getCorners.
    void getCorners(Vec3* dst) const;
    bool containPoint(const Vec3& point) const;
    // Carries the box through m (which may rotate, scale and move it); a scale that
    // flattens an axis leaves that axis unit length with a zero extent.
    void transform(const Mat4& m);

    Vec3 _center;
    Vec3 _xAxis{1, 0, 0};
    Vec3 _yAxis{0, 1, 0};
    Vec3 _zAxis{0, 0, 1};
    Vec3 _extents;
};

}  // namespace engine
