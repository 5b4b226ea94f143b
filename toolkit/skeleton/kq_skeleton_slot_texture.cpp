// Slot pictures: whole-image replacement through a generated one-region atlas, and pixel
// patching of an attachment's rectangle in its atlas page texture.
#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/base/log.h"
#include "engine/image/texture_cache.h"
#include "engine/render/gl_state_cache.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/skeleton/kq_slot_texture_registry.h"

using engine::Texture2D;
namespace skel = engine::skel;

namespace {

void logFailure(const char* function, const char* what, const std::string& name) {
    engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", function, what, name.c_str());
}

}  // namespace

bool KQSkeletonAnimation::formatSlotAtlasText(const std::string& image, const std::string& format, float w, float h,
                                              bool flipped, std::string& out) {
    char text[kMaxSlotAtlasText + 1];
    int n = flipped ? std::snprintf(text, sizeof text,
                                    "\n%s\nformat: %s\nfilter: Linear,Linear\nrepeat: none\n%s\n  rotate: false\n"
                                    "  xy: 0, 0\n  size: %f, %f\n  orig: %f, %f\n  offset: 0, %f\n  index: -1\n",
                                    image.c_str(), format.c_str(), kSlotRegionName, w, h, w, -h, -h)
                    : std::snprintf(text, sizeof text,
                                    "\n%s\nformat: %s\nfilter: Linear,Linear\nrepeat: none\n%s\n  rotate: false\n"
                                    "  xy: 0, 0\n  size: %f, %f\n  orig: %f, %f\n  offset: 0, 0\n  index: -1\n",
                                    image.c_str(), format.c_str(), kSlotRegionName, w, h, w, h);
    // snprintf returns the length the full text would have had, so a larger value means it was cut
    // off. The extra byte in the buffer is for the terminator, so a text of exactly
    // kMaxSlotAtlasText still passes. On failure out is left untouched.
    if (n < 0 || static_cast<size_t>(n) > kMaxSlotAtlasText) return false;
    out.assign(text, static_cast<size_t>(n));
    return true;
}

// Builds a private atlas, loader and attachment for the picture, gives the attachment the geometry
// of the one it stands in for, and shows it in the slot. The checks up to the disposal leave the
// slot as it was.
void KQSkeletonAnimation::setSlotTexture(const std::string& slotName, const std::string& image,
                                         const std::string& format, bool flipped) {
    skel::Slot* slot = findSlot(slotName);
    if (!slot) return;

    // Registered textures come before the texture cache, which is how the Texture2D overload
    // passes in a texture that has no file. The reference is held until the method returns, across
    // the atlas build.
    engine::RefPtr<Texture2D> texture = KQSkeletonPageLoader::retainRegisteredTexture(image);
    if (!texture) texture = engine::TextureCache::getInstance()->addImage(image);
    if (!texture) return logFailure(__func__, "image not found:", image);
    engine::Size size = texture->getContentSize();
    std::string text;
    if (!formatSlotAtlasText(image, format, size.width, size.height, flipped, text))
        return logFailure(__func__, "image name too long for the slot atlas:", image);

    // The attachment to imitate: the setup one, else the current one. Its geometry is taken
    // before the old replacement goes, which may be that current one.
    const skel::Attachment* model = nullptr;
    // Preferring the setup attachment means that repeated replacements take their geometry from
    // the skeleton's own data and not from the previous replacement.
    const std::string& setupName = slot->getData().attachmentName;
    if (!setupName.empty()) model = getSkeleton()->getAttachment(slot->getData().index, setupName);
    if (!model) model = slot->getAttachment();
    if (!model || model->getType() != skel::AttachmentType::Region)
        return logFailure(__func__, "no region attachment to imitate in slot", slotName);
    const auto* old = static_cast<const skel::RegionAttachment*>(model);
    const float x = old->x, y = old->y, scaleX = old->scaleX, scaleY = old->scaleY, rotation = old->rotation,
                width = old->width, height = old->height;

    // A replacement shown by this slot is freed here and the slot emptied; a failure further down
    // leaves it empty.
    disposeSlotAttachment(slot);

    auto record = std::make_unique<ReplacedAttachment>();
    std::string error;
    record->atlas = skel::Atlas::createFromText(text.data(), text.size(), "", KQSkeletonPageLoader::loader(), &error);
    if (!record->atlas) return logFailure(__func__, "slot atlas failed:", error);
    auto loader = std::make_unique<skel::AtlasAttachmentLoader>(*record->atlas);
    record->attachment =
        loader->newAttachment(nullptr, skel::AttachmentType::Region, kSlotRegionName, kSlotRegionName, &error);
    record->loader = std::move(loader);
    if (!record->attachment) return logFailure(__func__, "slot attachment failed:", error);

    auto* region = static_cast<skel::RegionAttachment*>(record->attachment.get());
    // Width and height come from the old region, not from the picture: a 256 by 256 image in place
    // of a 100 by 50 region is drawn at 100 by 50. updateOffset has to follow these assignments
    // because it works from them.
    region->x = x;
    region->y = y;
    region->scaleX = scaleX;
    region->scaleY = scaleY;
    region->rotation = rotation;
    region->width = width;
    region->height = height;
    region->updateOffset();
    record->loader->configureAttachment(*region);
    slot->setAttachment(region);
    // The slot holds only a raw pointer, so the record must live as long as the attachment is
    // shown. Growth of the vector moves the unique_ptrs, not the attachment itself.
    _replaced.push_back(std::move(record));
}

// Registers the texture under a fixed key just for the duration of the inner call, which finds it
// there by name. A null texture changes nothing; clearSlotTexture is the way to empty a slot.
void KQSkeletonAnimation::setSlotTexture(const std::string& slotName, Texture2D* texture, bool flipped) {
    if (!texture) return;
    _addSlotAttachmentTexture(kSlotTextureKey, texture);
    setSlotTexture(slotName, kSlotTextureKey, "RGBA8888", flipped);
    _removeSlotAttachmentTexture(kSlotTextureKey);
}

void KQSkeletonAnimation::clearSlotTexture(const std::string& slotName) {
    skel::Slot* slot = findSlot(slotName);
    if (!slot) return;
    // Comes before the slot is emptied, because the record is found by comparing it with the
    // attachment the slot shows.
    disposeSlotAttachment(slot);
    slot->setAttachment(nullptr);
}

// Frees the attachment only if it is one of this node's replacements. An attachment from the
// skeleton data matches no record and stays in the slot.
void KQSkeletonAnimation::disposeSlotAttachment(skel::Slot* slot) {
    if (!slot || !slot->getAttachment()) return;
    for (size_t i = 0; i < _replaced.size(); ++i) {
        if (_replaced[i]->attachment.get() == slot->getAttachment()) {
            disposeReplacement(i);
            return;
        }
    }
}

// Expects a valid index. Later records move down by one, so a caller looping over _replaced must
// stop or adjust, as disposeSlotAttachment does by returning.
void KQSkeletonAnimation::disposeReplacement(size_t index) {
    const skel::Attachment* attachment = _replaced[index]->attachment.get();
    // Nothing may keep pointing at it: slots showing it and bindings made through it.
    if (skel::Skeleton* skeleton = getSkeleton())
        for (skel::Slot& slot : skeleton->getSlots())
            if (slot.getAttachment() == attachment) slot.setAttachment(nullptr);
    // Such a binding goes on with the bone alone: updateBoundNodes then uses the bone's position,
    // rotation and scale.
    for (BindRecord& r : _binds)
        if (r.attachment == attachment) r.attachment = nullptr;
    // Last, since this destroys the attachment together with its atlas and loader.
    _replaced.erase(_replaced.begin() + static_cast<std::ptrdiff_t>(index));
}

// Overwrites pixels in the page texture itself, so anything else that draws this rectangle of the
// page changes too. A null image fills the rectangle with transparent black. It issues GL calls
// and needs the thread with the GL context. The attachment is looked up in the same order as in
// bindNodeToSlotAttachment.
bool KQSkeletonAnimation::setSlotAttachmentTexture(const std::string& slotName, const std::string& attachmentName,
                                                   engine::Image* image) {
    skel::Slot* slot = findSlot(slotName);
    if (!slot) return false;
    const skel::Attachment* attachment = nullptr;
    if (!attachmentName.empty()) attachment = getAttachment(slotName, attachmentName);
    if (!attachment) attachment = slot->getAttachment();
    if (!attachment && !slot->getData().attachmentName.empty())
        attachment = getAttachment(slotName, slot->getData().attachmentName);
    if (!attachment) return false;

    const skel::AtlasRegion* region = nullptr;
    switch (attachment->getType()) {
    case skel::AttachmentType::Region:
        region = static_cast<const skel::RegionAttachment*>(attachment)->region;
        break;
    case skel::AttachmentType::Mesh:
    case skel::AttachmentType::LinkedMesh:
        region = static_cast<const skel::MeshAttachment*>(attachment)->region;
        break;
    default:
        return false;
    }
    if (!region || !region->page) return false;
    const skel::AtlasPage& page = *region->page;
    // A page without a texture, or with one of another type, gives null here and the patch is
    // refused.
    auto* texture = dynamic_cast<Texture2D*>(page.texture.get());
    if (!texture) return false;
    // The upload below sends four bytes per pixel as GL_RGBA, and OpenGL ES 2 wants that to match
    // the texture's own format.
    if (texture->getPixelFormat() != Texture2D::PixelFormat::RGBA8888) {
        logFailure(__func__, "page texture is not RGBA8888:", page.name);
        return false;
    }
    if (!texture->getName()) {
        logFailure(__func__, "page has no GL texture:", page.name);
        return false;
    }

    // The region taken as unrotated: a rotated region's rectangle is its unrotated size.
    // Rounded, so that a product just below a whole pixel does not land one pixel off.
    const int left = static_cast<int>(std::lround(page.width * region->u));
    const int top = static_cast<int>(std::lround(page.height * region->v));
    const int width = region->width, height = region->height;
    // Measured against the texture's real pixel size, not the size the atlas states. GL rejects a
    // rectangle that reaches outside.
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > texture->getPixelsWide() ||
        top + height > texture->getPixelsHigh()) {
        logFailure(__func__, "region lies outside its page:", page.name);
        return false;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::vector<uint8_t> zeros;
    const uint8_t* pixels = nullptr;
    if (image) {
        // Nothing is scaled, so the size must match exactly. The length test also turns away
        // images with fewer bytes per pixel: 64 by 32 needs 8192 bytes, and three bytes per pixel
        // give only 6144.
        if (image->getWidth() != width || image->getHeight() != height || !image->getData() ||
            image->getDataLen() < bytes) {
            logFailure(__func__, "image size differs from the region:", region->name);
            return false;
        }
        pixels = image->getData();
    } else {
        zeros.assign(bytes, 0);
        pixels = zeros.data();
    }
    // The rows are tightly packed. Under an alignment of 8 left by other code, a row of 3 pixels,
    // 12 bytes, would be read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    engine::GL::bindTexture2DN(0, texture->getName());
    glTexSubImage2D(GL_TEXTURE_2D, 0, left, top, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    engine::GL::bindTexture2DN(0, 0);
    return true;
}

bool KQSkeletonAnimation::setSlotAttachmentTexture(const std::string& slotName, const std::string& attachmentName,
                                                   const std::string& imageFile) {
    engine::RefPtr<engine::Image> image;
    {
        auto* loaded = new engine::Image();
        // A failed read has to end here: passing a null image on would blank the region.
        if (!loaded->initWithImageFile(imageFile)) {
            loaded->release();
            logFailure(__func__, "cannot read image:", imageFile);
            return false;
        }
        image = loaded;
        // Drops the reference from new; the RefPtr has taken its own and is now the sole owner, so
        // the image is freed on return.
        loaded->release();
    }
    return setSlotAttachmentTexture(slotName, attachmentName, image.get());
}

// With an empty attachment name the picture goes to the attachment the slot shows now, or else to
// its setup one.
bool KQSkeletonAnimation::setSlotAttachmentTexture(const std::string& slotName, const std::string& imageFile) {
    return setSlotAttachmentTexture(slotName, std::string(), imageFile);
}
