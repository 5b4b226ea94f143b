/*
 * Defines the shared math constants and the color, affine and 4x4 matrix operations. Mat4 stores
 * its columns one after another, so the element at a row and column is m[col * 4 + row], and
 * points are column vectors with the translation in m[12] to m[14]. The affine functions list the
 * transform applied first as the first argument, whereas in a Mat4 product the right operand
 * applies first. The matrix builders start from a default Mat4, which is the identity, and write
 * only the entries that differ.
 */
#include <algorithm>
#include <cmath>

#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/math/transform.h"
#include "engine/math/vec.h"

namespace engine {

const Vec2 Vec2::ZERO(0, 0);
const Vec2 Vec2::ONE(1, 1);
// Anchors are fractions of width and height with y growing upward, so the top edge is y = 1.
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0, 0);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0, 1);
const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT(1, 0);
const Vec2 Vec2::ANCHOR_TOP_RIGHT(1, 1);
const Vec2 Vec2::ANCHOR_MIDDLE_LEFT(0, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_RIGHT(1, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_TOP(0.5f, 1);
const Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM(0.5f, 0);
const Vec3 Vec3::ZERO(0, 0, 0);
const Vec3 Vec3::ONE(1, 1, 1);
const Size Size::ZERO(0, 0);
const Rect Rect::ZERO(0, 0, 0, 0);

const Color3B Color3B::WHITE(255, 255, 255), Color3B::BLACK(0, 0, 0), Color3B::RED(255, 0, 0),
    Color3B::GREEN(0, 255, 0), Color3B::BLUE(0, 0, 255), Color3B::YELLOW(255, 255, 0),
    Color3B::GRAY(166, 166, 166), Color3B::ORANGE(255, 127, 0), Color3B::MAGENTA(255, 0, 255);
const Color4B Color4B::WHITE(255, 255, 255, 255), Color4B::BLACK(0, 0, 0, 255), Color4B::RED(255, 0, 0, 255),
    Color4B::GREEN(0, 255, 0, 255), Color4B::BLUE(0, 0, 255, 255), Color4B::YELLOW(255, 255, 0, 255),
    Color4B::GRAY(166, 166, 166, 255), Color4B::ORANGE(255, 127, 0, 255), Color4B::MAGENTA(255, 0, 255, 255);
const Color4F Color4F::WHITE(1, 1, 1, 1), Color4F::BLACK(0, 0, 0, 1), Color4F::RED(1, 0, 0, 1),
    Color4F::GREEN(0, 1, 0, 1), Color4F::BLUE(0, 0, 1, 1), Color4F::YELLOW(1, 1, 0, 1),
    Color4F::GRAY(0.65f, 0.65f, 0.65f, 1), Color4F::ORANGE(1, 0.5f, 0, 1), Color4F::MAGENTA(1, 0, 1, 1);

namespace {
// Clamping first keeps the result within 0 to 255, so the cast cannot wrap. lround takes halves
// away from zero: 0.5 becomes 127.5 and then 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clampf(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}
Color3B::Color3B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)) {}
Color4B::Color4B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)), a(toByte(c.a)) {}

const AffineTransform AffineTransform::IDENTITY(1, 0, 0, 1, 0, 0);

Vec2 PointApplyAffineTransform(const Vec2& p, const AffineTransform& t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

// Translation is left out because a size has no position. A component can turn negative: a quarter
// turn (a = 0, b = 1, c = -1, d = 0) makes 10 by 5 into -5 by 10.
Size SizeApplyAffineTransform(const Size& s, const AffineTransform& t) {
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

// Gives the upright box around the four transformed corners, which is larger than the shape itself
// for a slanted turn. A quarter turn of (0, 0, 10, 5) gives (-5, 0, 5, 10).
Rect RectApplyAffineTransform(const Rect& r, const AffineTransform& t) {
    Vec2 p[4] = {PointApplyAffineTransform({r.getMinX(), r.getMinY()}, t),
                 PointApplyAffineTransform({r.getMaxX(), r.getMinY()}, t),
                 PointApplyAffineTransform({r.getMinX(), r.getMaxY()}, t),
                 PointApplyAffineTransform({r.getMaxX(), r.getMaxY()}, t)};
    // Starting from a real corner and not from 0 keeps the origin from stretching the box.
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Applies t1, then t2. Doubling followed by a shift of 10 takes x = 1 to 12; with the arguments
// swapped it goes to 22.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    return {t1.a * t2.a + t1.b * t2.c,   t1.a * t2.b + t1.b * t2.d,   t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d,   t1.tx * t2.a + t1.ty * t2.c + t2.tx,
            t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// The shift comes before t and so is measured in t's own units: where t doubles, a shift of 5
// moves the result by 10. Rotate and scale below also go before t, and leave its tx and ty
// unchanged.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty) {
    return AffineTransformConcat(AffineTransform(1, 0, 0, 1, tx, ty), t);
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float radians) {
    float s = std::sin(radians), c = std::cos(radians);
    // A positive angle turns the x axis toward the y axis.
    return AffineTransformConcat(AffineTransform(c, s, -s, c, 0, 0), t);
}

AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy) {
    return AffineTransformConcat(AffineTransform(sx, 0, 0, sy, 0, 0), t);
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    float det = t.a * t.d - t.b * t.c;
    // A transform that flattens the plane has no inverse, and the caller gets the identity with no
    // other signal. Only an exact 0 is caught.
    if (det == 0) return AffineTransform::IDENTITY;
    float id = 1.0f / det;
    // The last two terms undo the shift through the inverted linear part. For a = d = 2, b = c = 0
    // and tx = 10, det is 4, the new a is 0.5 and the new tx is 0.25 * (0 - 20) = -5.
    return {id * t.d, -id * t.b, -id * t.c, id * t.a, id * (t.c * t.ty - t.d * t.tx), id * (t.b * t.tx - t.a * t.ty)};
}

const Mat4 Mat4::IDENTITY;

Mat4 Mat4::translation(float x, float y, float z) {
    Mat4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Mat4 Mat4::scale(float x, float y, float z) {
    Mat4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

Mat4 Mat4::rotationX(float a) {
    Mat4 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[5] = c;
    r.m[6] = s;
    r.m[9] = -s;
    r.m[10] = c;
    return r;
}

// The minus sign sits on the other sine than in the X and Z rotations, because a positive turn
// about y takes z toward x.
Mat4 Mat4::rotationY(float a) {
    Mat4 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[0] = c;
    r.m[2] = -s;
    r.m[8] = s;
    r.m[10] = c;
    return r;
}

Mat4 Mat4::rotationZ(float a) {
    Mat4 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

// Maps the box to -1..1 on each axis, with the viewer looking down -z: z = -n goes to -1 and z =
// -f to 1. For l = 0 and r = 800, m[0] is 0.0025 and m[12] is -1, so x = 800 gives 1. Opposite
// bounds must differ, or the divisions have a zero divisor.
Mat4 Mat4::orthographic(float l, float r, float b, float t, float n, float f) {
    Mat4 o;
    o.m[0] = 2 / (r - l);
    o.m[5] = 2 / (t - b);
    o.m[10] = -2 / (f - n);
    o.m[12] = -(r + l) / (r - l);
    o.m[13] = -(t + b) / (t - b);
    o.m[14] = -(f + n) / (f - n);
    return o;
}

// fovY is the full vertical angle in degrees; 90 gives ft = 1. aspect must not be 0, and n and f
// must differ.
Mat4 Mat4::perspective(float fovY, float aspect, float n, float f) {
    Mat4 p;
    float ft = 1.0f / std::tan(degreesToRadians(fovY) / 2);
    p.m[0] = ft / aspect;
    p.m[5] = ft;
    p.m[10] = (f + n) / (n - f);
    // Puts -z into w, so the later division by w shrinks distant points. m[15] must be cleared
    // from its identity value for w to be exactly -z.
    p.m[11] = -1;
    p.m[14] = 2 * f * n / (n - f);
    p.m[15] = 0;
    return p;
}

Mat4 Mat4::lookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    // Points from the target back to the eye, since the view looks down -z.
    Vec3 zaxis = (eye - target).getNormalized();
    // up must not be parallel to the line of sight, or this cross product is zero and gives no
    // direction.
    Vec3 xaxis = up.cross(zaxis).getNormalized();
    Vec3 yaxis = zaxis.cross(xaxis);
    Mat4 r;
    // The axes go into the rows, which is the transpose and so the inverse of the camera's
    // rotation. The dot products below then bring the eye to the origin.
    r.m[0] = xaxis.x; r.m[4] = xaxis.y; r.m[8] = xaxis.z;
    r.m[1] = yaxis.x; r.m[5] = yaxis.y; r.m[9] = yaxis.z;
    r.m[2] = zaxis.x; r.m[6] = zaxis.y; r.m[10] = zaxis.z;
    r.m[12] = -xaxis.dot(eye);
    r.m[13] = -yaxis.dot(eye);
    r.m[14] = -zaxis.dot(eye);
    return r;
}

Mat4 Mat4::fromAffine(const AffineTransform& t) {
    Mat4 r;
    r.m[0] = t.a;
    r.m[1] = t.b;
    r.m[4] = t.c;
    r.m[5] = t.d;
    r.m[12] = t.tx;
    r.m[13] = t.ty;
    return r;
}

// Keeps only the 2D part: anything the matrix does with z or w is dropped. A matrix made by
// fromAffine() comes back unchanged.
AffineTransform Mat4::toAffine() const { return {m[0], m[1], m[4], m[5], m[12], m[13]}; }

// Computes this * o, so a transformed vector meets o first.
Mat4 Mat4::multiplyGeneral(const Mat4& o) const {
    Mat4 r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[col * 4 + k];
            r.m[col * 4 + row] = s;
        }
    return r;
}

bool Mat4::operator==(const Mat4& o) const {
    // Exact comparison, so isIdentity() can be false for a product that is the identity but for
    // rounding.
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i]) return false;
    return true;
}

bool Mat4::isIdentity() const { return *this == IDENTITY; }

Mat4 Mat4::getTransposed() const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) r.m[c * 4 + rr] = m[rr * 4 + c];
    return r;
}

// Divides the transposed cofactors by the determinant. This works for any invertible matrix,
// including projections. ok may be null.
Mat4 Mat4::getInversed(bool* ok) const {
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses the four cofactors that belong to the first column of the matrix.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0) {
        if (ok) *ok = false;
        // Reached for instance when one axis is scaled by 0. The result is the identity, so only
        // ok tells this from a real inverse.
        return Mat4();
    }
    Mat4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    if (ok) *ok = true;
    return r;
}

Vec4 Mat4::transformVec4(const Vec4& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

Vec3 Mat4::transformPoint(const Vec3& p) const {
    Vec4 r = transformVec4({p.x, p.y, p.z, 1});
    // Perspective needs the division by w. When w is 0 there is nothing to divide by, and the
    // undivided coordinates are returned.
    if (r.w != 0 && r.w != 1) return {r.x / r.w, r.y / r.w, r.z / r.w};
    return {r.x, r.y, r.z};
}

Vec3 Mat4::transformVector(const Vec3& v) const {
    // w = 0 cancels the translation, so a direction is only turned and scaled.
    Vec4 r = transformVec4({v.x, v.y, v.z, 0});
    return {r.x, r.y, r.z};
}

Vec2 Mat4::transformPoint(const Vec2& p) const {
    // The point is placed on the z = 0 plane and the resulting z is discarded; the division by w
    // still applies.
    Vec3 r = transformPoint(Vec3(p.x, p.y, 0));
    return {r.x, r.y};
}

}  // namespace engine
