#include "engine/model3d/ray.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace engine {

Ray::Ray(const Vec3& origin, const Vec3& direction) { set(origin, direction); }

void Ray::set(const Vec3& origin, const Vec3& direction) {
    _origin = origin;
    _direction = direction.getNormalized();
}

namespace {

// One slab of the box along an axis: origin o and direction d projected on it, the slab
// from lo to hi. Narrows [tNear, tFar]; false when the ray misses the slab.
bool clipSlab(float o, float d, float lo, float hi, float* tNear, float* tFar) {
    constexpr float kParallel = 1e-8f;
    if (std::fabs(d) < kParallel) return o >= lo && o <= hi;
    float t1 = (lo - o) / d, t2 = (hi - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    *tNear = std::max(*tNear, t1);
    *tFar = std::min(*tFar, t2);
    return *tNear <= *tFar;
}

bool finish(float tNear, float tFar, float* distance) {
    if (tFar < 0) return false;  // the box lies behind the origin
    if (distance) *distance = std::max(tNear, 0.0f);
    return true;
}

}  // namespace

bool Ray::intersects(const AABB& box, float* distance) const {
    if (box.isEmpty()) return false;
    float tNear = -FLT_MAX, tFar = FLT_MAX;
    if (!clipSlab(_origin.x, _direction.x, box._min.x, box._max.x, &tNear, &tFar)) return false;
    if (!clipSlab(_origin.y, _direction.y, box._min.y, box._max.y, &tNear, &tFar)) return false;
    if (!clipSlab(_origin.z, _direction.z, box._min.z, box._max.z, &tNear, &tFar)) return false;
    return finish(tNear, tFar, distance);
}

bool Ray::intersects(const OBB& box, float* distance) const {
    // In the box's own frame the box is axis-aligned around the origin.
    const Vec3 rel = _origin - box._center;
    float tNear = -FLT_MAX, tFar = FLT_MAX;
    const Vec3* axes[3] = {&box._xAxis, &box._yAxis, &box._zAxis};
    const float extents[3] = {box._extents.x, box._extents.y, box._extents.z};
    for (int i = 0; i < 3; ++i) {
        const float o = rel.dot(*axes[i]), d = _direction.dot(*axes[i]);
        if (!clipSlab(o, d, -extents[i], extents[i], &tNear, &tFar)) return false;
    }
    return finish(tNear, tFar, distance);
}

}  // namespace engine
