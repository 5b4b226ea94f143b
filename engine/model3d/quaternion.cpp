/*
 * Builds, multiplies and blends rotation quaternions and turns them into matrices for placing
 * nodes. In a product the right operand turns first. The matrix conversion works on a normalised
 * copy, so a quaternion that is not quite unit length still adds no scaling.
 */
#include "engine/model3d/quaternion.h"

#include <cmath>

namespace engine {

// Half the angle goes in: a turn of pi about z has s = 1 and gives (0, 0, 1, 0).
Quaternion Quaternion::fromAxisAngle(const Vec3& axis, float radians) {
    const Vec3 n = axis.getNormalized();
    const float s = std::sin(radians / 2);
    return {n.x * s, n.y * s, n.z * s, std::cos(radians / 2)};
}

Quaternion Quaternion::getNormalized() const {
    const float length = std::sqrt(dot(*this));
    // A zero quaternion has no direction to keep, so it becomes the identity instead of dividing
    // by zero.
    if (length <= 0) return Quaternion();
    return {x / length, y / length, z / length, w / length};
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Quaternion Quaternion::slerp(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion end = b;
    float cosine = a.dot(b);
    // q and -q are the same rotation, so flipping one end when the dot product is negative picks
    // the shorter way.
    if (cosine < 0) {
        end = Quaternion(-b.x, -b.y, -b.z, -b.w);
        cosine = -cosine;
    }
    float wa = 1 - t, wb = t;
    // Nearly the same rotation: a straight blend is exact enough and avoids dividing by ~0.
    if (cosine < 0.9995f) {
        const float angle = std::acos(cosine);
        const float s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    return Quaternion(a.x * wa + end.x * wb, a.y * wa + end.y * wb, a.z * wa + end.z * wb, a.w * wa + end.w * wb)
        .getNormalized();
}

Mat4 Quaternion::toMatrix() const {
    const Quaternion q = getNormalized();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 r;
    // Elements 0 to 2 are where the x axis lands: a quarter turn about z gives (0, 1, 0).
    r.m[0] = 1 - 2 * (yy + zz);
    r.m[1] = 2 * (xy + wz);
    r.m[2] = 2 * (xz - wy);
    r.m[4] = 2 * (xy - wz);
    r.m[5] = 1 - 2 * (xx + zz);
    r.m[6] = 2 * (yz + wx);
    r.m[8] = 2 * (xz + wy);
    r.m[9] = 2 * (yz - wx);
    r.m[10] = 1 - 2 * (xx + yy);
    return r;
}

Mat4 composeTransform(const Vec3& translation, const Quaternion& rotation, const Vec3& scale) {
    return Mat4::translation(translation.x, translation.y, translation.z) * rotation.toMatrix() *
           Mat4::scale(scale.x, scale.y, scale.z);
}

}  // namespace engine
