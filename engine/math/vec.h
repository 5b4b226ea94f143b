/*
 * Float vectors of two, three and four components, held by value, with the arithmetic, length and
 * angle helpers used by the math and 3D code. Binary operators return new values, while the
 * compound operators, set, setZero and normalize change the vector in place. Equality is exact per
 * component; fuzzyEquals is the one comparison with a tolerance. Normalising leaves a zero vector
 * as it is, so callers need no test of their own before it.
 */
#pragma once
#include <cmath>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
inline float degreesToRadians(float d) { return d * kPi / 180.0f; }
inline float radiansToDegrees(float r) { return r * 180.0f / kPi; }
// A NaN comes through unchanged, because both comparisons are false for it.
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    // The divisor is not checked: zero gives infinities or NaN, so the caller must rule it out.
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }
    bool equals(const Vec2& o) const { return *this == o; }
    // The tolerance is inclusive and applies to each axis separately, so an offset of (eps, eps)
    // passes although its length is about 1.41 eps.
    bool fuzzyEquals(const Vec2& o, float eps) const { return std::fabs(x - o.x) <= eps && std::fabs(y - o.y) <= eps; }

    void set(float x_, float y_) { x = x_; y = y_; }
    void setZero() { x = y = 0; }
    bool isZero() const { return x == 0 && y == 0; }
    float length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root; compare it with a squared limit, for example 25 for a distance of 5.
    float lengthSquared() const { return x * x + y * y; }
    float getLength() const { return length(); }
    float distance(const Vec2& o) const { return (*this - o).length(); }
    float getDistance(const Vec2& o) const { return distance(o); }
    float distanceSquared(const Vec2& o) const { return (*this - o).lengthSquared(); }
    float dot(const Vec2& o) const { return x * o.x + y * o.y; }
    // The z component of the 3D cross product. With y up it is positive when o lies
    // counter-clockwise of this vector, as (1, 0) and (0, 1) give 1, and it is zero for parallel
    // vectors.
    float cross(const Vec2& o) const { return x * o.y - y * o.x; }
    // Angle of the vector in radians (atan2(y, x)).
    float getAngle() const { return std::atan2(y, x); }
    // Signed angle from this vector to o, radians.
    float getAngle(const Vec2& o) const { return std::atan2(cross(o), dot(o)); }
    // (3, 4) has length 5 and gives (0.6, 0.8). The test on l keeps a zero vector from becoming
    // NaN.
    Vec2 getNormalized() const {
        float l = length();
        return l > 0 ? Vec2(x / l, y / l) : *this;
    }
    void normalize() { *this = getNormalized(); }
    // A quarter turn counter-clockwise with y up: (1, 0) becomes (0, 1). The length is kept.
    Vec2 getPerp() const { return {-y, x}; }
    Vec2 getMidpoint(const Vec2& o) const { return {(x + o.x) / 2, (y + o.y) / 2}; }
    // t is not clamped, so values outside 0..1 run past the end points.
    Vec2 lerp(const Vec2& to, float t) const { return *this + (to - *this) * t; }
    // Rotates about the origin by angle radians.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const {
        // Turns the offset from pivot and adds pivot back, so pivot itself stays put: (2, 0) about
        // (1, 0) by kPi / 2 gives about (1, 1).
        Vec2 d = *this - pivot;
        float c = std::cos(angle), s = std::sin(angle);
        return pivot + Vec2(d.x * c - d.y * s, d.x * s + d.y * c);
    }
    static Vec2 forAngle(float a) { return {std::cos(a), std::sin(a)}; }

    // Only declarations are possible here, because Vec2 is still incomplete inside its own body.
    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;
};
inline Vec2 operator*(float s, const Vec2& v) { return v * s; }
using Point = Vec2;

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3& o) const { return !(*this == o); }
    float dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    // The order of operands sets the sign: x cross y gives z, y cross x gives -z.
    Vec3 cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 getNormalized() const {
        float l = length();
        return l > 0 ? Vec3(x / l, y / l, z / l) : *this;
    }
    void normalize() { *this = getNormalized(); }
    static const Vec3 ZERO;
    static const Vec3 ONE;
};

// w starts at 0, so a position that a matrix should translate needs its w of 1 passed in.
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const Vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

}  // namespace engine
