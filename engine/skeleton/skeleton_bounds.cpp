/*
 * Keeps one polygon in skeleton space for each bounding box a skeleton currently shows and answers
 * point and segment tests against them. An update refills two parallel lists, so the polygon at an
 * index belongs to the box at the same index, and may then recompute the box around all vertices.
 * The cheap tests against that outer box can reject a query before the polygon tests walk the
 * edges. Polygon results come from the last update, so it must run again after the skeleton moves.
 */
#include "engine/skeleton/skeleton_bounds.h"

#include <algorithm>
#include <cfloat>

#include "engine/skeleton/attachment.h"
#include "engine/skeleton/skeleton.h"

namespace engine {
namespace skel {

bool Polygon::containsPoint(float x, float y) const {
    size_t n = vertices.size() / 2;
    // Flips at each edge crossed to the right of the point, so an odd count means inside. For a
    // square from 0 to 10 and the point (5, 5), only the edge at x = 10 flips it.
    bool inside = false;
    // j trails i by one and starts at the last vertex, which includes the closing edge. With no
    // vertices, n - 1 wraps around, but the loop body never runs.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        float xi = vertices[i * 2], yi = vertices[i * 2 + 1];
        float xj = vertices[j * 2], yj = vertices[j * 2 + 1];
        // The edge straddles the horizontal line through y and crosses it right of x.
        if ((yi > y) != (yj > y) && x < xi + (y - yi) / (yj - yi) * (xj - xi)) inside = !inside;
    }
    return inside;
}

namespace {

// Whether segments p1-p2 and p3-p4 cross (touching counts).
bool segmentsCross(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    // The sign tells on which side of line a-b the point lies, and 0 means on the line. For
    // (0,0)-(10,0), the point (5,3) gives 30 and (5,-3) gives -30.
    auto side = [](float ax, float ay, float bx, float by, float px, float py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    float d1 = side(x3, y3, x4, y4, x1, y1), d2 = side(x3, y3, x4, y4, x2, y2);
    float d3 = side(x1, y1, x2, y2, x3, y3), d4 = side(x1, y1, x2, y2, x4, y4);
    return ((d1 <= 0 && d2 >= 0) || (d1 >= 0 && d2 <= 0)) && ((d3 <= 0 && d4 >= 0) || (d3 >= 0 && d4 <= 0));
}

}  // namespace

// Tests edges alone: in a square from 0 to 10, the segment (2,2)-(4,4) gives false, while the
// outer-box test accepts an endpoint inside.
bool Polygon::intersectsSegment(float x1, float y1, float x2, float y2) const {
    size_t n = vertices.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        if (segmentsCross(x1, y1, x2, y2, vertices[j * 2], vertices[j * 2 + 1], vertices[i * 2], vertices[i * 2 + 1]))
            return true;
    return false;
}

void SkeletonBounds::update(const Skeleton& skeleton, bool updateAabb) {
    _boxes.clear();
    size_t used = 0;
    for (const Slot& slot : skeleton.getSlots()) {
        const Attachment* a = slot.getAttachment();
        if (!a || a->getType() != AttachmentType::BoundingBox) continue;
        const auto* box = static_cast<const BoundingBoxAttachment*>(a);
        _boxes.push_back(box);
        // Polygons from the last update are reused so their vertex storage can be kept.
        if (_polygons.size() <= used) _polygons.emplace_back();
        Polygon& polygon = _polygons[used++];
        polygon.vertices.resize(static_cast<size_t>(box->getWorldVerticesLength()));
        box->computeWorldVertices(skeleton, slot, polygon.vertices.data());
    }
    // Drops leftovers when fewer boxes are shown than before, keeping both lists the same length.
    _polygons.resize(used);
    if (!updateAabb) return;
    _minX = _minY = FLT_MAX;
    _maxX = _maxY = -FLT_MAX;
    for (const Polygon& p : _polygons) {
        for (size_t i = 0; i + 1 < p.vertices.size(); i += 2) {
            _minX = std::min(_minX, p.vertices[i]);
            _maxX = std::max(_maxX, p.vertices[i]);
            _minY = std::min(_minY, p.vertices[i + 1]);
            _maxY = std::max(_maxY, p.vertices[i + 1]);
        }
    }
    // Without a single vertex the limits are still crossed at their start values, so they collapse
    // to zero.
    if (_minX > _maxX) _minX = _minY = _maxX = _maxY = 0;
}

bool SkeletonBounds::aabbContainsPoint(float x, float y) const {
    return !_polygons.empty() && x >= _minX && x <= _maxX && y >= _minY && y <= _maxY;
}

bool SkeletonBounds::aabbIntersectsSegment(float x1, float y1, float x2, float y2) const {
    if (_polygons.empty()) return false;
    if (aabbContainsPoint(x1, y1) || aabbContainsPoint(x2, y2)) return true;
    return segmentsCross(x1, y1, x2, y2, _minX, _minY, _maxX, _minY) || segmentsCross(x1, y1, x2, y2, _maxX, _minY, _maxX, _maxY) ||
           segmentsCross(x1, y1, x2, y2, _maxX, _maxY, _minX, _maxY) || segmentsCross(x1, y1, x2, y2, _minX, _maxY, _minX, _minY);
}

const BoundingBoxAttachment* SkeletonBounds::containsPoint(float x, float y) const {
    for (size_t i = 0; i < _polygons.size(); ++i)
        if (_polygons[i].containsPoint(x, y)) return _boxes[i];
    return nullptr;
}

const BoundingBoxAttachment* SkeletonBounds::intersectsSegment(float x1, float y1, float x2, float y2) const {
    for (size_t i = 0; i < _polygons.size(); ++i)
        if (_polygons[i].intersectsSegment(x1, y1, x2, y2)) return _boxes[i];
    return nullptr;
}

const Polygon* SkeletonBounds::getPolygon(const BoundingBoxAttachment* box) const {
    for (size_t i = 0; i < _boxes.size(); ++i)
        if (_boxes[i] == box) return &_polygons[i];
    return nullptr;
}

}  // namespace skel
}  // namespace engine
