#pragma once
// A ray: an origin and a unit direction.
#include "engine/math/vec.h"
#include "engine/model3d/aabb.h"
#include "engine/model3d/obb.h"

namespace engine {

class Ray {
public:
    Ray() = default;
    // The direction is normalised.
    Ray(const Vec3& origin, const Vec3& direction);

    void set(const Vec3& origin, const Vec3& direction);
    // True when the ray meets the box at or after its origin; distance (optional) is how
    // far along the ray it enters (0 when the origin is inside).
    bool intersects(const AABB& box, float* distance = nullptr) const;
    bool intersects(const OBB& box, float* distance = nullptr) const;

    Vec3 _origin;
    Vec3 _direction{0, 0, -1};
};

}  // namespace engine
