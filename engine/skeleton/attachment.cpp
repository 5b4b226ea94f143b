/*
 * Computes attachment geometry in two stages: setup work that depends on the atlas region, and
 * world vertices that depend on the current bone poses. For a region attachment, setRegion() must
 * come before updateOffset(), whose corner offsets computeWorldVertices() then only passes through
 * the bone. For a mesh, updateUVs() must follow any change of region or regionUVs. Regions and
 * parent meshes are held as plain pointers and are not owned here.
 */
#include "engine/skeleton/attachment.h"

#include <cmath>

#include "engine/math/vec.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"

namespace engine {
namespace skel {

// Null clears the pointer but keeps the old uvs. The corner offsets are not touched, so call
// updateOffset() afterwards.
void RegionAttachment::setRegion(const AtlasRegion* r) {
    region = r;
    if (!r) return;
    if (r->rotate) {
        // Packed turned: the original's top edge runs up the packed rectangle's left side.
        uvs[BLX] = r->u2; uvs[BLY] = r->v2;
        uvs[ULX] = r->u;  uvs[ULY] = r->v2;
        uvs[URX] = r->u;  uvs[URY] = r->v;
        uvs[BRX] = r->u2; uvs[BRY] = r->v;
    } else {
        // v grows downwards in the image, so the bottom corners take the larger value, v2.
        uvs[BLX] = r->u;  uvs[BLY] = r->v2;
        uvs[ULX] = r->u;  uvs[ULY] = r->v;
        uvs[URX] = r->u2; uvs[URY] = r->v;
        uvs[BRX] = r->u2; uvs[BRY] = r->v2;
    }
}

void RegionAttachment::updateOffset() {
    float regionW = width, regionH = height, origW = width, origH = height, offX = 0, offY = 0;
    if (region) {
        regionW = static_cast<float>(region->width);
        regionH = static_cast<float>(region->height);
        origW = region->originalWidth;
        origH = region->originalHeight;
        offX = region->offsetX;
        offY = region->offsetY;
    }
    // A region without an original size stretches its packed pixels over the attachment.
    float rsx = origW != 0 ? width / origW * scaleX : (regionW != 0 ? width / regionW * scaleX : scaleX);
    float rsy = origH != 0 ? height / origH * scaleY : (regionH != 0 ? height / regionH * scaleY : scaleY);
    // The full original is centred on the attachment's origin and the packed part placed inside
    // it. With width 100, original width 50, scale 1, offset 5 and packed width 30, rsx is 2, x1
    // is -50 + 10 = -40 and x2 is -40 + 60 = 20.
    float x1 = -width / 2 * scaleX + offX * rsx;
    float y1 = -height / 2 * scaleY + offY * rsy;
    float x2 = x1 + regionW * rsx;
    float y2 = y1 + regionH * rsy;
    float r = degreesToRadians(rotation);
    float cs = std::cos(r), sn = std::sin(r);
    // Rotates first and adds x and y last, so the attachment turns about its own origin and not
    // the bone's.
    auto corner = [&](int i, float px, float py) {
        offset[i] = px * cs - py * sn + x;
        offset[i + 1] = px * sn + py * cs + y;
    };
    corner(BLX, x1, y1);
    corner(ULX, x1, y2);
    corner(URX, x2, y2);
    corner(BRX, x2, y1);
}

void RegionAttachment::computeWorldVertices(const Slot& slot, float* out) const {
    const Bone& bone = slot.getBone();
    for (int i = 0; i < 8; i += 2) {
        Vec2 w = bone.localToWorld(Vec2(offset[i], offset[i + 1]));
        out[i] = w.x;
        out[i + 1] = w.y;
    }
}

void VertexAttachment::computeWorldVertices(const Skeleton& skeleton, const Slot& slot, float* out) const {
    if (!isWeighted()) {
        const Bone& bone = slot.getBone();
        for (int i = 0; i + 1 < worldVerticesLength; i += 2) {
            Vec2 w = bone.localToWorld(Vec2(vertices[static_cast<size_t>(i)], vertices[static_cast<size_t>(i) + 1]));
            out[i] = w.x;
            out[i + 1] = w.y;
        }
        return;
    }
    const std::vector<Bone>& all = skeleton.getBones();
    // v walks bones (a count, then that many indices) and b walks vertices in steps of three.
    // Neither is bounds-checked, so both arrays must cover worldVerticesLength / 2 vertices.
    size_t v = 0, b = 0;
    for (int i = 0; i + 1 < worldVerticesLength; i += 2) {
        float wx = 0, wy = 0;
        int n = bones[v++];
        for (int k = 0; k < n; ++k, b += 3) {
            const Bone& bone = all[static_cast<size_t>(bones[v++])];
            Vec2 p = bone.localToWorld(Vec2(vertices[b], vertices[b + 1]));
            float weight = vertices[b + 2];
            // Weights are used as given and should add up to 1. World x values 10 and 20 with
            // weights 0.25 and 0.75 give 17.5.
            wx += p.x * weight;
            wy += p.y * weight;
        }
        out[i] = wx;
        out[i + 1] = wy;
    }
}

void MeshAttachment::setRegion(const AtlasRegion* r) { region = r; }

void MeshAttachment::updateUVs() {
    uvs.resize(regionUVs.size());
    // These defaults make the mapping an identity when there is no region.
    float u = 0, v = 0, du = 1, dv = 1;
    bool rotate = false;
    if (region) {
        u = region->u;
        v = region->v;
        du = region->u2 - region->u;
        dv = region->v2 - region->v;
        rotate = region->rotate;
    }
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        if (rotate) {
            // Same turn as in RegionAttachment::setRegion(): (0, 0) maps to (u, v2) and (1, 0) to
            // (u, v).
            uvs[i] = u + regionUVs[i + 1] * du;
            uvs[i + 1] = v + dv - regionUVs[i] * dv;
        } else {
            uvs[i] = u + regionUVs[i] * du;
            uvs[i + 1] = v + regionUVs[i + 1] * dv;
        }
    }
}

// Copies the geometry, so later changes to the parent do not carry over. uvs is not copied; call
// updateUVs() to build it for this mesh's own region. Null only drops the link.
void MeshAttachment::setParentMesh(const MeshAttachment* parent) {
    parentMesh = parent;
    if (!parent) return;
    bones = parent->bones;
    vertices = parent->vertices;
    worldVerticesLength = parent->worldVerticesLength;
    regionUVs = parent->regionUVs;
    triangles = parent->triangles;
    hullLength = parent->hullLength;
}

}  // namespace skel
}  // namespace engine
