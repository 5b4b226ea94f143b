/*
 * Plain 2D sizes and axis-aligned rectangles in floats. A Rect is stored as its minimum corner
 * plus a size, and its tests and combinations work on the minimum and maximum edges derived from
 * them, so they expect width and height not to be negative. Results that are rectangles are turned
 * back from edges into corner and size.
 */
#pragma once
#include <algorithm>

#include "engine/math/vec.h"

namespace engine {

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    // Explicit, while the way back to Vec2 is implicit, so a Size can be passed as a vector but a
    // vector does not silently become a Size.
    explicit Size(const Vec2& v) : width(v.x), height(v.y) {}
    Size operator+(const Size& o) const { return {width + o.width, height + o.height}; }
    Size operator-(const Size& o) const { return {width - o.width, height - o.height}; }
    Size operator*(float s) const { return {width * s, height * s}; }
    Size operator/(float s) const { return {width / s, height / s}; }
    // Compares floats exactly, without a tolerance.
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
    bool equals(const Size& o) const { return *this == o; }
    void setSize(float w, float h) { width = w; height = h; }
    operator Vec2() const { return {width, height}; }  // NOLINT
    static const Size ZERO;
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}
    bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    bool operator!=(const Rect& o) const { return !(*this == o); }
    bool equals(const Rect& o) const { return *this == o; }
    void setRect(float x, float y, float w, float h) { origin.set(x, y); size.setSize(w, h); }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2; }
    float getMaxY() const { return origin.y + size.height; }
    // Edges count as inside.
    bool containsPoint(const Vec2& p) const {
        // With a negative width or height the maximum lies below the minimum, and no point is
        // inside.
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    bool intersectsRect(const Rect& r) const {
        // True unless a gap separates the two on some axis. Touching edges count: (0, 0, 10, 10)
        // and (10, 0, 5, 5) intersect, though their intersection() has width 0.
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    // An empty rectangle still counts with its origin: Rect::ZERO joined with (5, 5, 1, 1) gives
    // (0, 0, 6, 6).
    Rect unionWithRect(const Rect& r) const {
        float x0 = std::min(getMinX(), r.getMinX()), y0 = std::min(getMinY(), r.getMinY());
        float x1 = std::max(getMaxX(), r.getMaxX()), y1 = std::max(getMaxY(), r.getMaxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // The overlap of two rectangles (zero size when they do not meet).
    Rect intersection(const Rect& r) const {
        float x0 = std::max(getMinX(), r.getMinX()), y0 = std::max(getMinY(), r.getMinY());
        float x1 = std::min(getMaxX(), r.getMaxX()), y1 = std::min(getMaxY(), r.getMaxY());
        // A gap on one axis clears both sizes: (0, 0, 10, 10) and (20, 5, 10, 10) give (20, 5, 0,
        // 0).
        if (x1 < x0 || y1 < y0) return Rect(x0, y0, 0, 0);
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    static const Rect ZERO;
};

}  // namespace engine
