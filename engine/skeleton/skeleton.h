#pragma once
// A skeleton instance: the pose of one figure built on shared skeleton data. It holds only
// bones, slots and the draw order; everything else stays in the data.
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vec.h"
#include "engine/skeleton/skeleton_data.h"

namespace engine {
namespace skel {

class Attachment;
class Skeleton;
class Skin;

class Bone {
public:
    Bone(const BoneData& data, Bone* parent) : _data(&data), _parent(parent) { setToSetupPose(); }

    void setToSetupPose();
    // World transform from the local values and the parent's world transform.
    void updateWorldTransform(float skeletonX, float skeletonY);

    const BoneData& getData() const { return *_data; }
    Bone* getParent() const { return _parent; }

    // World transform: world = (a x + b y + worldX, c x + d y + worldY).
    float getA() const { return a; }
    float getB() const { return b; }
    float getC() const { return c; }
    float getD() const { return d; }
    float getWorldX() const { return worldX; }
    float getWorldY() const { return worldY; }
    Vec2 getWorldPosition() const { return {worldX, worldY}; }
    // Degrees of the bone's local x axis in the world.
    float getWorldRotationX() const;
    float getWorldRotationY() const;
    float getWorldScaleX() const;
    float getWorldScaleY() const;
    Vec2 localToWorld(const Vec2& local) const { return {a * local.x + b * local.y + worldX, c * local.x + d * local.y + worldY}; }
    Vec2 worldToLocal(const Vec2& world) const;

    // Local pose (animations and callers set these; updateWorldTransform applies them).
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;

private:
    friend class Skeleton;
    const BoneData* _data;
    Bone* _parent;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

class Slot {
public:
    Slot(const SlotData& data, Bone& bone) : _data(&data), _bone(&bone) {}

    const SlotData& getData() const { return *_data; }
    Bone& getBone() const { return *_bone; }
    Attachment* getAttachment() const { return _attachment; }
    void setAttachment(Attachment* attachment) { _attachment = attachment; }

    Color4F color;

private:
    const SlotData* _data;
    Bone* _bone;
    Attachment* _attachment = nullptr;
};

class Skeleton {
public:
    // The data must outlive the skeleton; many skeletons share one data object.
    explicit Skeleton(const SkeletonData& data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    const SkeletonData& getData() const { return *_data; }

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // Parents come before children in the data, so one pass in order is enough.
    void updateWorldTransform();

    std::vector<Bone>& getBones() { return _bones; }
    const std::vector<Bone>& getBones() const { return _bones; }
    std::vector<Slot>& getSlots() { return _slots; }
    const std::vector<Slot>& getSlots() const { return _slots; }
    // Slots in the order they are drawn.
    std::vector<Slot*>& getDrawOrder() { return _drawOrder; }
    const std::vector<Slot*>& getDrawOrder() const { return _drawOrder; }
    Bone* getRootBone() { return _bones.empty() ? nullptr : &_bones[0]; }

    Bone* findBone(const std::string& name);
    int findBoneIndex(const std::string& name) const { return _data->findBoneIndex(name); }
    Slot* findSlot(const std::string& name);
    int findSlotIndex(const std::string& name) const { return _data->findSlotIndex(name); }

    // Switches skin by name; an unknown or empty name changes nothing and answers false.
    // Slots showing an attachment of the old skin get the new skin's attachment of the
    // same name; with no old skin, slots get the new skin's setup attachments.
    bool setSkin(const std::string& name);
    void setSkin(const Skin* skin);
    const Skin* getSkin() const { return _skin; }

    // The attachment of that name for the slot: in the current skin, then the default skin.
    Attachment* getAttachment(const std::string& slotName, const std::string& attachmentName) const;
    Attachment* getAttachment(int slotIndex, const std::string& attachmentName) const;
    // Shows the named attachment in the slot (an empty name clears it); false when the slot
    // or the attachment is missing.
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);

    Color4F color;
    // Offset of the whole skeleton (added to the root bone).
    float x = 0, y = 0;

private:
    const SkeletonData* _data;
    std::vector<Bone> _bones;
    std::vector<Slot> _slots;
    std::vector<Slot*> _drawOrder;
    const Skin* _skin = nullptr;
};

}  // namespace skel
}  // namespace engine
