/*
 * Turns shared skeleton data into a pose that can be changed and drawn. Construction builds bones,
 * then slots, then the draw order, with pointers from the later lists into the earlier ones, and
 * ends with the setup pose and its world matrices. After that, callers change local bone values
 * first and must run updateWorldTransform before they read world positions. A slot holds a plain
 * pointer to its attachment, so switching skins has to replace those pointers slot by slot.
 */
#include "engine/skeleton/skeleton.h"

#include <cmath>

#include "engine/skeleton/skin.h"

namespace engine {
namespace skel {

void Bone::setToSetupPose() {
    x = _data->x;
    y = _data->y;
    rotation = _data->rotation;
    scaleX = _data->scaleX;
    scaleY = _data->scaleY;
    shearX = _data->shearX;
    shearY = _data->shearY;
}

// Columns (a, c) and (b, d) are the images of the local x and y axes: for a root bone, rotation 90
// with scaleX 2 and scaleY 1 gives a = 0, c = 2, b = -1, d = 0. The parent must already be updated
// for this pose.
void Bone::updateWorldTransform(float skeletonX, float skeletonY) {
    float rx = degreesToRadians(rotation + shearX);
    float ry = degreesToRadians(rotation + 90 + shearY);
    float la = std::cos(rx) * scaleX, lc = std::sin(rx) * scaleX;
    float lb = std::cos(ry) * scaleY, ld = std::sin(ry) * scaleY;
    if (!_parent) {
        a = la; b = lb; c = lc; d = ld;
        worldX = x + skeletonX;
        worldY = y + skeletonY;
        return;
    }
    float pa = _parent->a, pb = _parent->b, pc = _parent->c, pd = _parent->d;
    // The position goes through the full parent matrix before the flags below trim it, so a bone
    // that ignores rotation or scale still moves with its parent.
    worldX = pa * x + pb * y + _parent->worldX;
    worldY = pc * x + pd * y + _parent->worldY;
    if (!_data->inheritRotation || !_data->inheritScale) {
        float psx = std::sqrt(pa * pa + pc * pc), psy = std::sqrt(pb * pb + pd * pd);
        if (!_data->inheritRotation && !_data->inheritScale) {
            pa = 1; pb = 0; pc = 0; pd = 1;
        } else if (!_data->inheritRotation) {
            // Keep the parent's scale (and a reflection) on the world axes.
            bool reflected = pa * pd - pb * pc < 0;
            // Lengths lose their sign: a parent with scaleY -1 has psy 1 and gets its mirroring
            // back through -psy.
            pa = psx; pb = 0; pc = 0; pd = reflected ? -psy : psy;
        } else {
            // Dividing a column by its length leaves its direction; a nearly zero column is left
            // alone to avoid dividing by zero.
            if (psx > 1e-6f) { pa /= psx; pc /= psx; }
            if (psy > 1e-6f) { pb /= psy; pd /= psy; }
        }
    }
    a = pa * la + pb * lc;
    b = pa * lb + pb * ld;
    c = pc * la + pd * lc;
    d = pc * lb + pd * ld;
}

float Bone::getWorldRotationX() const { return radiansToDegrees(std::atan2(c, a)); }
float Bone::getWorldRotationY() const { return radiansToDegrees(std::atan2(d, b)); }
float Bone::getWorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::getWorldScaleY() const { return std::sqrt(b * b + d * d); }

// Undoes the translation, then applies the inverse 2x2 matrix; a bone flattened to a line or point
// has no inverse and yields a default Vec2.
Vec2 Bone::worldToLocal(const Vec2& world) const {
    float det = a * d - b * c;
    if (det == 0) return Vec2();
    float inv = 1 / det, px = world.x - worldX, py = world.y - worldY;
    return {(px * d - py * b) * inv, (py * a - px * c) * inv};
}

Skeleton::Skeleton(const SkeletonData& data) : _data(&data) {
    // Bones point at their parents inside this vector, so it must not reallocate while it fills.
    _bones.reserve(data.bones.size());
    for (const auto& bd : data.bones)
        _bones.emplace_back(*bd, bd->parent ? &_bones[static_cast<size_t>(bd->parent->index)] : nullptr);
    _slots.reserve(data.slots.size());
    for (const auto& sd : data.slots) _slots.emplace_back(*sd, _bones[static_cast<size_t>(sd->boneData->index)]);
    _drawOrder.reserve(_slots.size());
    for (Slot& s : _slots) _drawOrder.push_back(&s);
    setToSetupPose();
    updateWorldTransform();
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (Bone& b : _bones) b.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    for (size_t i = 0; i < _slots.size(); ++i) {
        Slot& slot = _slots[i];
        _drawOrder[i] = &slot;
        slot.color = slot.getData().color;
        const std::string& name = slot.getData().attachmentName;
        slot.setAttachment(name.empty() ? nullptr : getAttachment(static_cast<int>(i), name));
    }
}

void Skeleton::updateWorldTransform() {
    for (Bone& b : _bones) b.updateWorldTransform(x, y);
}

Bone* Skeleton::findBone(const std::string& name) {
    int i = _data->findBoneIndex(name);
    return i < 0 ? nullptr : &_bones[static_cast<size_t>(i)];
}

Slot* Skeleton::findSlot(const std::string& name) {
    int i = _data->findSlotIndex(name);
    return i < 0 ? nullptr : &_slots[static_cast<size_t>(i)];
}

bool Skeleton::setSkin(const std::string& name) {
    if (name.empty()) return false;
    const Skin* skin = _data->findSkin(name);
    if (!skin) return false;
    setSkin(skin);
    return true;
}

// A null skin just becomes current, and the slots keep what they show.
void Skeleton::setSkin(const Skin* skin) {
    if (skin == _skin) return;
    if (skin) {
        if (_skin) {
            for (const auto& entry : _skin->getAttachments()) {
                int slotIndex = entry.first.first;
                Slot& slot = _slots[static_cast<size_t>(slotIndex)];
                // Slots showing something else, such as a default skin attachment, are left alone.
                if (slot.getAttachment() != entry.second.get()) continue;
                if (Attachment* a = skin->getAttachment(slotIndex, entry.first.second)) slot.setAttachment(a);
            }
        } else {
            for (size_t i = 0; i < _slots.size(); ++i) {
                const std::string& name = _slots[i].getData().attachmentName;
                if (name.empty()) continue;
                if (Attachment* a = skin->getAttachment(static_cast<int>(i), name)) _slots[i].setAttachment(a);
            }
        }
    }
    // Set last, because the loop above walks the old skin.
    _skin = skin;
}

Attachment* Skeleton::getAttachment(const std::string& slotName, const std::string& attachmentName) const {
    return getAttachment(_data->findSlotIndex(slotName), attachmentName);
}

Attachment* Skeleton::getAttachment(int slotIndex, const std::string& attachmentName) const {
    if (slotIndex < 0 || attachmentName.empty()) return nullptr;
    if (_skin)
        if (Attachment* a = _skin->getAttachment(slotIndex, attachmentName)) return a;
    const Skin* def = _data->getDefaultSkin();
    return def ? def->getAttachment(slotIndex, attachmentName) : nullptr;
}

bool Skeleton::setAttachment(const std::string& slotName, const std::string& attachmentName) {
    int i = _data->findSlotIndex(slotName);
    if (i < 0) return false;
    if (attachmentName.empty()) {
        _slots[static_cast<size_t>(i)].setAttachment(nullptr);
        return true;
    }
    Attachment* a = getAttachment(i, attachmentName);
    if (!a) return false;
    _slots[static_cast<size_t>(i)].setAttachment(a);
    return true;
}

}  // namespace skel
}  // namespace engine
