#pragma once
// An axis-aligned box: minimum and maximum corner. An empty box (minimum above maximum)
// merges as nothing.
#include <cstddef>

#include "engine/math/transform.h"
#include "engine/math/vec.h"

namespace engine {

class AABB {
public:
    AABB() { reset(); }
    AABB(const Vec3& min, const Vec3& max) : _min(min), _max(max) {}

    Vec3 getCenter() const;
    // The eight corners: the four of the front face (z = max) left-top, left-bottom,
    // right-bottom, right-top, then the four of the back face (z = min) right-top,
    // right-bottom, left-bottom, left-top.
    void getCorners(Vec3* dst) const;
    bool intersects(const AABB& other) const;
    bool containPoint(const Vec3& point) const;
    void merge(const AABB& other);
    void set(const Vec3& min, const Vec3& max) { _min = min; _max = max; }
    // Empty: merges as nothing.
    void reset();
    bool isEmpty() const;
    // The smallest box holding the points (empty when count is 0).
    void updateMinMax(const Vec3* points, size_t count);
    // The axis-aligned box of the transformed corners.
    void transform(const Mat4& m);

    bool operator==(const AABB& o) const { return _min == o._min && _max == o._max; }

    Vec3 _min;
    Vec3 _max;
};

}  // namespace engine
