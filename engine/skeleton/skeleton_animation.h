#pragma once
// The skeleton node: one skeleton instance with its animation state, stepped every frame
// while the node runs and drawn through the renderer (region and mesh attachments).
// Skeleton space is the node's space.
#include <functional>
#include <memory>
#include <string>

#include "engine/math/geometry.h"
#include "engine/scene/node.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"

namespace engine {

class GLProgramState;

namespace skel {

class Atlas;
class AttachmentLoader;

class SkeletonAnimation : public Node {
public:
    using StartListener = std::function<void(int trackIndex)>;
    using EndListener = std::function<void(int trackIndex)>;
    using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
    using EventListener = std::function<void(int trackIndex, const Event* event)>;

    // Subclasses construct, then run one of the init forms.
    SkeletonAnimation();
    ~SkeletonAnimation() override;

    // Reads both files (the atlas pages through the default page loader) at the scale; the
    // node owns what it read. Null, with a log line, when either cannot be read.
    static SkeletonAnimation* createWithFile(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1);
    // Reads the skeleton file on an atlas that the caller keeps alive.
    static SkeletonAnimation* createWithFile(const std::string& skeletonFile, Atlas* atlas, float scale = 1);
    // A node on data that the caller keeps alive (many nodes may share it), or that the
    // node takes over when ownsData is true.
    static SkeletonAnimation* createWithData(SkeletonData* data, bool ownsData = false);

    bool initWithFile(const std::string& skeletonFile, const std::string& atlasFile, float scale);
    bool initWithFile(const std::string& skeletonFile, Atlas* atlas, float scale);
    bool initWithData(SkeletonData* data, bool ownsData);

    Skeleton* getSkeleton() const { return _skeleton.get(); }
    AnimationState* getState() const { return _state.get(); }
    AnimationStateData* getStateData() const { return _stateData.get(); }
    SkeletonData* getSkeletonData() const { return _data; }
    // Set when the node read its own files.
    Atlas* getAtlas() const { return _ownedAtlas.get(); }

    // Advances the animations by dt times the time scale, poses and updates world transforms.
    void update(float dt) override;
    // Negative plays backwards; 0 holds the pose.
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    TrackEntry* getCurrent(int trackIndex = 0) const;
    void clearTrack(int trackIndex = 0);
    void clearTracks();
    // Mix duration from one animation to another (names); false when either is missing.
    bool setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    const Animation* findAnimation(const std::string& name) const;

    Bone* findBone(const std::string& name) const;
    Slot* findSlot(const std::string& name) const;
    bool setSkin(const std::string& skinName);
    Attachment* getAttachment(const std::string& slotName, const std::string& attachmentName) const;
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    void updateWorldTransform();

    // Listeners of every track.
    void setStartListener(const StartListener& listener) { _startListener = listener; }
    void setEndListener(const EndListener& listener) { _endListener = listener; }
    void setCompleteListener(const CompleteListener& listener) { _completeListener = listener; }
    void setEventListener(const EventListener& listener) { _eventListener = listener; }
    // Listeners of one entry (the node keeps them in the entry's userData).
    void setTrackStartListener(TrackEntry* entry, const StartListener& listener);
    void setTrackEndListener(TrackEntry* entry, const EndListener& listener);
    void setTrackCompleteListener(TrackEntry* entry, const CompleteListener& listener);
    void setTrackEventListener(TrackEntry* entry, const EventListener& listener);

    // Every state event; the default calls the listeners of every track.
    virtual void onAnimationStateEvent(int trackIndex, EventType type, const Event* event, int loopCount);
    // Events of an entry with listeners of its own; the default calls them.
    virtual void onTrackEntryEvent(TrackEntry* entry, int trackIndex, EventType type, const Event* event, int loopCount);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The box around every region and mesh, in the parent's space: position plus the
    // node's scale times skeleton coordinates (rotation and skew are not applied).
    Rect getBoundingBox() const override;

private:
    struct EntryListeners;
    EntryListeners* listenersOf(TrackEntry* entry);
    bool setUp();

    // Declared so that the atlas goes last: the data's attachments point into it.
    std::unique_ptr<Atlas> _ownedAtlas;
    std::unique_ptr<SkeletonData> _ownedData;
    SkeletonData* _data = nullptr;
    std::unique_ptr<Skeleton> _skeleton;
    std::unique_ptr<AnimationStateData> _stateData;
    std::unique_ptr<AnimationState> _state;
    float _timeScale = 1;
    StartListener _startListener;
    EndListener _endListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
    GLProgramState* _glProgramState = nullptr;
};

}  // namespace skel
}  // namespace engine
