#pragma once
// Hit tests against the bounding-box attachments a skeleton shows: one world polygon per
// visible bounding box, and the axis-aligned box around them all.
#include <vector>

#include "engine/math/vec.h"

namespace engine {
namespace skel {

class BoundingBoxAttachment;
class Skeleton;

struct Polygon {
    std::vector<float> vertices;  // x, y pairs in skeleton space
    // Even-odd rule; points on an edge may fall either way.
    bool containsPoint(float x, float y) const;
    // Whether the segment from (x1, y1) to (x2, y2) crosses an edge.
    bool intersectsSegment(float x1, float y1, float x2, float y2) const;
};

class SkeletonBounds {
public:
    // Takes the skeleton's current world transforms (call updateWorldTransform first).
    void update(const Skeleton& skeleton, bool updateAabb = true);

    bool aabbContainsPoint(float x, float y) const;
    bool aabbIntersectsSegment(float x1, float y1, float x2, float y2) const;
    // The first bounding box containing the point, or null.
    const BoundingBoxAttachment* containsPoint(float x, float y) const;
    const BoundingBoxAttachment* intersectsSegment(float x1, float y1, float x2, float y2) const;
    // The polygon of a bounding box shown by the skeleton, or null.
    const Polygon* getPolygon(const BoundingBoxAttachment* box) const;

    const std::vector<const BoundingBoxAttachment*>& getBoundingBoxes() const { return _boxes; }
    const std::vector<Polygon>& getPolygons() const { return _polygons; }
    float getMinX() const { return _minX; }
    float getMinY() const { return _minY; }
    float getMaxX() const { return _maxX; }
    float getMaxY() const { return _maxY; }
    float getWidth() const { return _maxX - _minX; }
    float getHeight() const { return _maxY - _minY; }

private:
    std::vector<const BoundingBoxAttachment*> _boxes;
    std::vector<Polygon> _polygons;
    float _minX = 0, _minY = 0, _maxX = 0, _maxY = 0;
};

}  // namespace skel
}  // namespace engine
