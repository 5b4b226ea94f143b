#pragma once
#include "engine/math/geometry.h"
#include "engine/math/vec.h"

namespace engine {

// 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    constexpr AffineTransform() = default;
    constexpr AffineTransform(float a_, float b_, float c_, float d_, float tx_, float ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}
    bool operator==(const AffineTransform& o) const {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
    static const AffineTransform IDENTITY;
};

Vec2 PointApplyAffineTransform(const Vec2& p, const AffineTransform& t);
Size SizeApplyAffineTransform(const Size& s, const AffineTransform& t);
// The axis-aligned bounding rectangle of the transformed rectangle.
Rect RectApplyAffineTransform(const Rect& r, const AffineTransform& t);
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
AffineTransform AffineTransformRotate(const AffineTransform& t, float radians);
AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy);
// t1 applied first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
AffineTransform AffineTransformInvert(const AffineTransform& t);

// Column-major 4x4 matrix, as OpenGL reads it: m[col * 4 + row].
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Mat4() = default;
    static Mat4 identity() { return Mat4(); }
    static Mat4 translation(float x, float y, float z);
    static Mat4 scale(float x, float y, float z);
    static Mat4 rotationX(float radians);
    static Mat4 rotationY(float radians);
    static Mat4 rotationZ(float radians);
    static Mat4 orthographic(float left, float right, float bottom, float top, float zNear, float zFar);
    static Mat4 perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    static Mat4 lookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
    static Mat4 fromAffine(const AffineTransform& t);

    // A right operand of the shape nodes make (a 2D transform with a z scale and offset)
    // takes a short product with the same sums in the same order.
    Mat4 operator*(const Mat4& o) const {
        const float* q = o.m;
        if (q[2] != 0 || q[3] != 0 || q[6] != 0 || q[7] != 0 || q[8] != 0 || q[9] != 0 || q[11] != 0 || q[15] != 1)
            return multiplyGeneral(o);
        Mat4 r;
        for (int row = 0; row < 4; ++row) {
            const float x = m[row], y = m[4 + row], z = m[8 + row];
            r.m[row] = x * q[0] + y * q[1];
            r.m[4 + row] = x * q[4] + y * q[5];
            r.m[8 + row] = z * q[10];
            r.m[12 + row] = x * q[12] + y * q[13] + z * q[14] + m[12 + row];
        }
        return r;
    }
    Mat4 multiplyGeneral(const Mat4& o) const;
    bool operator==(const Mat4& o) const;
    bool isIdentity() const;
    // Inverse; a singular matrix gives the identity and ok = false.
    Mat4 getInversed(bool* ok = nullptr) const;
    Mat4 getTransposed() const;
    Vec3 transformPoint(const Vec3& p) const;   // w = 1, divided by w when w != 1
    Vec3 transformVector(const Vec3& v) const;  // w = 0
    Vec4 transformVec4(const Vec4& v) const;
    Vec2 transformPoint(const Vec2& p) const;
    AffineTransform toAffine() const;

    static const Mat4 IDENTITY;
};

}  // namespace engine
