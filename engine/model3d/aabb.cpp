/*
 * Grows, tests and transforms axis-aligned boxes. Emptiness is held in the corners themselves:
 * reset puts the minimum at FLT_MAX and the maximum at -FLT_MAX, so the first finite point that
 * updateMinMax folds in replaces both. transform runs the box through getCorners and back through
 * updateMinMax, which keeps it axis-aligned but can make it larger.
 */
#include "engine/model3d/aabb.h"

#include <algorithm>
#include <cfloat>

namespace engine {

Vec3 AABB::getCenter() const { return (_min + _max) * 0.5f; }

void AABB::getCorners(Vec3* dst) const {
    dst[0] = Vec3(_min.x, _max.y, _max.z);
    dst[1] = Vec3(_min.x, _min.y, _max.z);
    dst[2] = Vec3(_max.x, _min.y, _max.z);
    dst[3] = Vec3(_max.x, _max.y, _max.z);
    dst[4] = Vec3(_max.x, _max.y, _min.z);
    dst[5] = Vec3(_max.x, _min.y, _min.z);
    dst[6] = Vec3(_min.x, _min.y, _min.z);
    dst[7] = Vec3(_min.x, _max.y, _min.z);
}

// Limits are inclusive, so boxes that only share a face, edge or corner intersect.
bool AABB::intersects(const AABB& o) const {
    return _min.x <= o._max.x && _max.x >= o._min.x && _min.y <= o._max.y && _max.y >= o._min.y &&
           _min.z <= o._max.z && _max.z >= o._min.z;
}

bool AABB::containPoint(const Vec3& p) const {
    return p.x >= _min.x && p.x <= _max.x && p.y >= _min.y && p.y <= _max.y && p.z >= _min.z && p.z <= _max.z;
}

void AABB::merge(const AABB& o) {
    if (o.isEmpty()) return;
    if (isEmpty()) {
        *this = o;
        return;
    }
    _min = Vec3(std::min(_min.x, o._min.x), std::min(_min.y, o._min.y), std::min(_min.z, o._min.z));
    _max = Vec3(std::max(_max.x, o._max.x), std::max(_max.y, o._max.y), std::max(_max.z, o._max.z));
}

void AABB::reset() {
    _min = Vec3(FLT_MAX, FLT_MAX, FLT_MAX);
    _max = Vec3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

bool AABB::isEmpty() const { return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z; }

void AABB::updateMinMax(const Vec3* points, size_t count) {
    reset();
    for (size_t i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        _min = Vec3(std::min(_min.x, p.x), std::min(_min.y, p.y), std::min(_min.z, p.z));
        _max = Vec3(std::max(_max.x, p.x), std::max(_max.y, p.y), std::max(_max.z, p.z));
    }
}

void AABB::transform(const Mat4& m) {
    // The corners of an empty box would be refitted into a huge box that no longer counts as
    // empty.
    if (isEmpty()) return;
    Vec3 corners[8];
    getCorners(corners);
    // A rotation can make any corner the extreme one, so two are not enough: a unit square turned
    // 45 degrees becomes about 1.41 wide.
    for (Vec3& c : corners) c = m.transformPoint(c);
    updateMinMax(corners, 8);
}

}  // namespace engine
