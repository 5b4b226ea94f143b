/*
 * Keeps direction and size apart, so that a transform moves the centre and passes each axis's
 * change of length on to its extent, while corners and the point test are worked out from the
 * current fields.
 */
#include "engine/model3d/obb.h"

#include <cmath>

namespace engine {

OBB::OBB(const AABB& box) {
    if (box.isEmpty()) return;
    _center = box.getCenter();
    _extents = (box._max - box._min) * 0.5f;
}

void OBB::getCorners(Vec3* dst) const {
    const Vec3 x = _xAxis * _extents.x, y = _yAxis * _extents.y, z = _zAxis * _extents.z;
    dst[0] = _center - x + y + z;
    dst[1] = _center - x - y + z;
    dst[2] = _center + x - y + z;
    dst[3] = _center + x + y + z;
    dst[4] = _center + x + y - z;
    dst[5] = _center + x - y - z;
    dst[6] = _center - x - y - z;
    dst[7] = _center - x + y - z;
}

bool OBB::containPoint(const Vec3& point) const {
    const Vec3 d = point - _center;
    // Lets a point on a face count as inside despite rounding.
    constexpr float kSlack = 1e-5f;
    return std::fabs(d.dot(_xAxis)) <= _extents.x + kSlack && std::fabs(d.dot(_yAxis)) <= _extents.y + kSlack &&
           std::fabs(d.dot(_zAxis)) <= _extents.z + kSlack;
}

namespace {

// The axis carried by m and normalised; its length scales the extent.
void carry(const Mat4& m, Vec3* axis, float* extent) {
    // With a scale of 3 along an axis of extent 2, v has length 3: the axis returns to unit length
    // and the extent becomes 6.
    Vec3 v = m.transformVector(*axis);
    const float length = v.length();
    if (length > 0) {
        *axis = v * (1.0f / length);
        *extent *= length;
    } else {
        *extent = 0;
    }
}

}  // namespace

void OBB::transform(const Mat4& m) {
    _center = m.transformPoint(_center);
    carry(m, &_xAxis, &_extents.x);
    carry(m, &_yAxis, &_extents.y);
    carry(m, &_zAxis, &_extents.z);
}

}  // namespace engine
