#pragma once
// A unit rotation quaternion (x, y, z, w) for model nodes and their animation curves.
#include "engine/math/transform.h"
#include "engine/math/vec.h"

namespace engine {

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Rotation by radians about axis (normalised here).
    static Quaternion fromAxisAngle(const Vec3& axis, float radians);

    Quaternion getNormalized() const;
    Quaternion operator*(const Quaternion& o) const;
    float dot(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // Spherical interpolation along the shorter arc.
    static Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);
    Mat4 toMatrix() const;
};

// translation x rotation x scale, the order model files store node transforms in.
Mat4 composeTransform(const Vec3& translation, const Quaternion& rotation, const Vec3& scale);

}  // namespace engine
