#pragma once
// Shared, read-only skeleton data: the setup pose of bones and slots, skins, events and
// animations, as read from a skeleton file. Skeleton instances point into it.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/color.h"

namespace engine {
namespace skel {

class Animation;
class Skin;

enum class BlendMode { Normal, Additive, Multiply, Screen };

struct BoneData {
    int index = 0;
    std::string name;
    const BoneData* parent = nullptr;
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    bool inheritRotation = true;
    bool inheritScale = true;
};

struct SlotData {
    int index = 0;
    std::string name;
    const BoneData* boneData = nullptr;
    Color4F color;
    std::string attachmentName;  // setup attachment ("" for none)
    BlendMode blendMode = BlendMode::Normal;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// One key of an event timeline: the event's data with the values of that key.
struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

class SkeletonData {
public:
    SkeletonData();
    ~SkeletonData();
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    const BoneData* findBone(const std::string& name) const;
    int findBoneIndex(const std::string& name) const;
    const SlotData* findSlot(const std::string& name) const;
    int findSlotIndex(const std::string& name) const;
    const Skin* findSkin(const std::string& name) const;
    const EventData* findEvent(const std::string& name) const;
    const Animation* findAnimation(const std::string& name) const;

    const std::vector<std::unique_ptr<BoneData>>& getBones() const { return bones; }
    const std::vector<std::unique_ptr<SlotData>>& getSlots() const { return slots; }
    const std::vector<std::unique_ptr<Skin>>& getSkins() const { return skins; }
    const Skin* getDefaultSkin() const { return defaultSkin; }
    const std::vector<std::unique_ptr<EventData>>& getEvents() const { return events; }
    const std::vector<std::unique_ptr<Animation>>& getAnimations() const { return animations; }

    // Filled by the reader.
    std::string hash, version;
    float width = 0, height = 0;
    std::vector<std::unique_ptr<BoneData>> bones;
    std::vector<std::unique_ptr<SlotData>> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;
    std::unordered_map<std::string, int> boneIndex;
    std::unordered_map<std::string, int> slotIndex;
};

}  // namespace skel
}  // namespace engine
