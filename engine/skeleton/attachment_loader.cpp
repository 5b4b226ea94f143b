/*
 * Creates attachments by type and binds those that show an image to the atlas region found under
 * their path.
 */
#include "engine/skeleton/attachment_loader.h"

#include "engine/skeleton/atlas.h"

namespace engine {
namespace skel {

// Does nothing by default.
void AttachmentLoader::configureAttachment(Attachment&) {}

std::unique_ptr<Attachment> AtlasAttachmentLoader::newAttachment(const Skin*, AttachmentType type,
                                                                 const std::string& name, const std::string& path,
                                                                 std::string* error) {
    // Handled before the lookup because a bounding box has no image.
    if (type == AttachmentType::BoundingBox) return std::make_unique<BoundingBoxAttachment>(name);
    AtlasRegion* region = _atlas->findRegion(path);
    if (!region) {
        if (error) *error = "region not found in atlas: " + path;
        return nullptr;
    }
    if (type == AttachmentType::Region) {
        auto attachment = std::make_unique<RegionAttachment>(name, path);
        attachment->setRegion(region);
        return attachment;
    }
    // Mesh and LinkedMesh share this class. Only the region is set here; vertices and uvs are
    // still empty on return.
    auto mesh = std::make_unique<MeshAttachment>(type, name, path);
    mesh->setRegion(region);
    return mesh;
}

}  // namespace skel
}  // namespace engine
