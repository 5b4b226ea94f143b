/*
 * Looks up parts of the shared skeleton data by name. Bones and slots go through hash maps from
 * name to position, which must match the vectors, while skins, events and animations are searched
 * in order and the first match wins. A missing name gives null or -1.
 */
#include "engine/skeleton/skeleton_data.h"

#include "engine/skeleton/animation.h"
#include "engine/skeleton/skin.h"

namespace engine {
namespace skel {

SkeletonData::SkeletonData() = default;
// Defined here because destroying the unique_ptr members needs the full Skin and Animation types,
// which the header only declares.
SkeletonData::~SkeletonData() = default;

const BoneData* SkeletonData::findBone(const std::string& name) const {
    // The stored index is used unchecked, so an entry in boneIndex needs its bone at that
    // position.
    int i = findBoneIndex(name);
    return i < 0 ? nullptr : bones[static_cast<size_t>(i)].get();
}

int SkeletonData::findBoneIndex(const std::string& name) const {
    auto it = boneIndex.find(name);
    return it == boneIndex.end() ? -1 : it->second;
}

const SlotData* SkeletonData::findSlot(const std::string& name) const {
    int i = findSlotIndex(name);
    return i < 0 ? nullptr : slots[static_cast<size_t>(i)].get();
}

int SkeletonData::findSlotIndex(const std::string& name) const {
    auto it = slotIndex.find(name);
    return it == slotIndex.end() ? -1 : it->second;
}

const Skin* SkeletonData::findSkin(const std::string& name) const {
    for (const auto& s : skins)
        if (s->getName() == name) return s.get();
    return nullptr;
}

const EventData* SkeletonData::findEvent(const std::string& name) const {
    for (const auto& e : events)
        if (e->name == name) return e.get();
    return nullptr;
}

const Animation* SkeletonData::findAnimation(const std::string& name) const {
    for (const auto& a : animations)
        if (a->getName() == name) return a.get();
    return nullptr;
}

}  // namespace skel
}  // namespace engine
