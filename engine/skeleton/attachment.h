#pragma once
// Attachments: what a slot shows. Region (a textured quad), mesh (textured triangles,
// optionally weighted to several bones, optionally linked to another mesh's geometry) and
// bounding box (a polygon for hit tests). They belong to a skin of the shared skeleton data.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/color.h"

namespace engine {
namespace skel {

struct AtlasRegion;
class Skeleton;
class Slot;

enum class AttachmentType { Region, BoundingBox, Mesh, LinkedMesh };

class Attachment {
public:
    virtual ~Attachment() = default;
    AttachmentType getType() const { return _type; }
    const std::string& getName() const { return _name; }

protected:
    Attachment(AttachmentType type, const std::string& name) : _type(type), _name(name) {}

private:
    AttachmentType _type;
    std::string _name;
};

class RegionAttachment : public Attachment {
public:
    // Corner order of offsets, uvs and world vertices: bottom-left, upper-left, upper-right,
    // bottom-right, each as (x, y).
    enum { BLX = 0, BLY, ULX, ULY, URX, URY, BRX, BRY };

    RegionAttachment(const std::string& name, const std::string& path) : Attachment(AttachmentType::Region, name), path(path) {}

    // Takes the region's texture coordinates and packing (rotate, stripped whitespace).
    void setRegion(const AtlasRegion* region);
    // Recomputes the corner offsets from x, y, scale, rotation, size and the region.
    void updateOffset();
    // Four corners (8 floats) in skeleton space for the slot's bone.
    void computeWorldVertices(const Slot& slot, float* out) const;

    std::string path;
    float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, width = 0, height = 0;
    Color4F color;
    const AtlasRegion* region = nullptr;
    float offset[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float uvs[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// Vertices in the slot bone's space, or weighted: for each vertex, its bone count and bone
// indices in bones, and (x, y, weight) per bone in vertices.
class VertexAttachment : public Attachment {
public:
    bool isWeighted() const { return !bones.empty(); }
    // Number of floats computeWorldVertices writes (two per vertex).
    int getWorldVerticesLength() const { return worldVerticesLength; }
    void computeWorldVertices(const Skeleton& skeleton, const Slot& slot, float* out) const;

    std::vector<int> bones;
    std::vector<float> vertices;
    int worldVerticesLength = 0;

protected:
    using Attachment::Attachment;
};

class BoundingBoxAttachment : public VertexAttachment {
public:
    explicit BoundingBoxAttachment(const std::string& name) : VertexAttachment(AttachmentType::BoundingBox, name) {}
};

class MeshAttachment : public VertexAttachment {
public:
    MeshAttachment(AttachmentType type, const std::string& name, const std::string& path)
        : VertexAttachment(type, name), path(path) {}

    void setRegion(const AtlasRegion* region);
    // Maps regionUVs (0-1 over the unrotated region) into the page's texture coordinates.
    void updateUVs();
    // A linked mesh takes its parent's geometry and keeps its own region and colour.
    void setParentMesh(const MeshAttachment* parent);
    const MeshAttachment* getParentMesh() const { return parentMesh; }

    std::string path;
    std::vector<float> regionUVs;
    std::vector<float> uvs;
    std::vector<uint16_t> triangles;
    int hullLength = 0;
    float width = 0, height = 0;
    Color4F color;
    const AtlasRegion* region = nullptr;
    const MeshAttachment* parentMesh = nullptr;
    bool inheritDeform = true;
};

}  // namespace skel
}  // namespace engine
