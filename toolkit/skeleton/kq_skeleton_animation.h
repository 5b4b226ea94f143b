#pragma once
// KQSkeletonAnimation: the skeletal runtime's animation node with the touch mix-in joined to
// it. On top of the runtime: animations by name and track (play, queue, reverse, pause,
// seek), the name last started on each track, bone and slot positions, nodes that follow a
// bone every frame, timed slot fades, slot pictures (whole-image replacement through a
// generated one-region atlas, pixel patching of an attachment's page) and cloning.
//
// Skeleton data are shared through KQSkeletonDataCache. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/image.h"
#include "engine/image/texture2d.h"
#include "engine/math/geometry.h"
#include "engine/math/vec.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/attachment_loader.h"
#include "engine/skeleton/skeleton_animation.h"
#include "toolkit/skeleton/kq_skeleton_data.h"
#include "toolkit/touch/kq_base.h"

class KQSkeletonAnimation : public engine::skel::SkeletonAnimation, public KQBase {
public:
    // The generated atlas text of a slot picture is at most this many characters.
    static constexpr size_t kMaxSlotAtlasText = 511;
    // The registry key under which setSlotTexture(texture) lends its texture for one call.
    static constexpr const char* kSlotTextureKey = "_slotTextureKey_";
    // The one region of a generated atlas.
    static constexpr const char* kSlotRegionName = "kqattachment";

    // ---- creation: auto-released nodes, null when the skeleton cannot be built ----
    // name + ".json" and name + ".atlas" through the data cache; the scale is not applied
    // (the data are shared at the file's scale).
    static KQSkeletonAnimation* createWithFile(const std::string& name, float scale);
    static KQSkeletonAnimation* createWithFile(const std::string& skeletonFile, const std::string& atlasFile, float scale);
    // The runtime reads the skeleton file on an atlas that the caller keeps alive.
    static KQSkeletonAnimation* createWithFile(const std::string& skeletonFile, engine::skel::Atlas* atlas, float scale);
    // A node on shared data, holding a reference to them.
    static KQSkeletonAnimation* createWithData(KQSkeletonData* data);
    // A node on raw data that someone else keeps alive.
    static KQSkeletonAnimation* createWithData(engine::skel::SkeletonData* data);

    KQSkeletonAnimation();
    ~KQSkeletonAnimation() override;

    // ---- animations (track indices are the runtime's; most callers use 0) ----
    // A negative node time scale is first made positive. Null when the name is unknown.
    engine::skel::TrackEntry* playAnimation(const std::string& name, bool loop, int track = 0);
    engine::skel::TrackEntry* addAnimation(const std::string& name, bool loop, int track = 0, float delay = 0);
    void stopAnimation(int track = 0);
    void stopAllAnimation();
    const engine::skel::Animation* getAnimation(const std::string& name) const;
    const engine::skel::EventData* getEvent(const std::string& name) const;
    // Plays the animation from just before its end (with loop, the end of its 10000th
    // pass) backwards; a later playAnimation turns forward again.
    engine::skel::TrackEntry* playAnimationReverse(const std::string& name, bool loop);
    // The name of the track's current animation, "" for an empty track.
    std::string getPlayingAnimationName(int track = 0) const;
    // The name recorded when an animation last started on the track, "" when none has.
    std::string getAnimationName(int track = 0) const;
    bool isAnimationLoop(int track = 0) const;
    // True when the track is empty or its time has reached the animation's duration.
    bool isSkeletonAniCompleted(int track = 0) const;
    void setAnimationMix(const std::string& from, const std::string& to, float duration);
    // The same duration for every ordered pair of different names of the list.
    void setAnimationMix(const char* const* names, int count, float duration);
    void pauseAllAnimation() { setTimeScale(0); }
    void resumeAllAnimation(float timeScale = 1) { setTimeScale(timeScale); }
    void pauseAnimation(engine::skel::TrackEntry* entry);
    void resumeAnimation(engine::skel::TrackEntry* entry, float timeScale = 1);
    void seekAnimation(engine::skel::TrackEntry* entry, float time);
    // The time of the first key of an event timeline of the animation whose event is named
    // event and (when text is not null) whose string value is text; timelineIndex -1 looks
    // at every timeline, another value only at that one. -1 when nothing matches.
    float getAnimationEventTime(const std::string& animation, const std::string& event, const char* text = nullptr,
                                int timelineIndex = -1) const;

    // ---- geometry (skeleton coordinates are the node's space) ----
    // The root bone's world position plus the bone's. (0, 0) with a log line when the bone
    // is missing; a skeleton without a "root" bone adds nothing for it.
    engine::Vec2 getBonePosition(const std::string& bone) const;
    engine::Vec2 getBoneWorldPosition(const std::string& bone) const;
    engine::Vec2 getSlotPosition(const std::string& slot) const;
    engine::Vec2 getSlotWorldPosition(const std::string& slot) const;
    // From the slot's region attachment: where its picture's centre would be the anchor.
    // An axis whose size or scale is zero keeps the value it had: (0.5, 0.5) here.
    engine::Vec2 getSlotAnchorPoint(const std::string& slot) const;
    // Anchor as above (an axis that cannot be computed keeps what anchor held), the
    // attachment's size, the node's position plus the root bone's and the slot bone's world
    // positions, and the slot bone's local rotation. False, outputs untouched, for a missing slot.
    bool getSlotInfo(const std::string& slot, engine::Vec2& anchor, engine::Vec2& position, engine::Size& size,
                     float& rotation) const;

    // ---- the mix-in's pure slots ----
    void loadSpriteTexture(bool) override {}
    void unloadSpriteTexture() override {}
    engine::Size getContentScaleSize() override;
    engine::Rect getContentRectInWorld() override;
    // The runtime's box (parent space) brought into node space, undoing position and scale.
    engine::Rect getContentRectInNode() override;
    KQBase* clone(bool withTouch, bool withPlainNodes) override;
    void loadSpriteTextureAddSuffix(const std::string&, const std::string&, bool) override {}
    void loadSpriteTextureRemoveSuffix(const std::string&, bool) override {}
    bool containsTouchLocation(engine::Touch* touch) override;

    // A new node on the same data and file names; with copyProperties the mix-in
    // properties (withTouch as in copyProperties), opacity and colour too.
    virtual KQSkeletonAnimation* cloneWithSkeletonData(bool copyProperties, bool withTouch);

    // With the node's x rotation skew set, the node-space box through the node's transform;
    // otherwise the runtime's box.
    engine::Rect getBoundingBox() const override;
    // A custom touch rectangle of that size around the anchor point, in node space.
    void setTouchAbleSize(const engine::Size& size);

    const std::string& getSkeletonDataFile() const { return _skeletonFile; }
    const std::string& getAtlasFile() const { return _atlasFile; }
    void setSkeletonDataFile(const std::string& name) { _skeletonFile = name; }
    void setAtlasFile(const std::string& name) { _atlasFile = name; }
    bool isOwnsSkeletonData() const { return _ownsData; }
    KQSkeletonData* getSharedSkeletonData() const { return _sharedData.get(); }

    // ---- bound nodes: placed on a bone every frame (held while bound) ----
    bool bindNodeToBone(engine::Node* node, const std::string& boneName, const engine::Vec2& offset = engine::Vec2(),
                        bool followRotation = false, float rotationOffset = 0, bool followScale = false,
                        float scaleFactor = 1);
    // The named attachment of the slot, else its current one, else its setup one; only a
    // region attachment binds.
    bool bindNodeToSlotAttachment(engine::Node* node, const std::string& slotName, const std::string& attachmentName,
                                  bool followRotation = false, bool followScale = false,
                                  const engine::Vec2& offset = engine::Vec2(), float rotationOffset = 0,
                                  float scaleFactor = 1);
    // So that a literal attachment name does not pick the form below through a bool.
    bool bindNodeToSlotAttachment(engine::Node* node, const std::string& slotName, const char* attachmentName,
                                  bool followRotation = false, bool followScale = false,
                                  const engine::Vec2& offset = engine::Vec2(), float rotationOffset = 0,
                                  float scaleFactor = 1);
    bool bindNodeToSlotAttachment(engine::Node* node, const std::string& slotName, bool followRotation = false,
                                  bool followScale = false, const engine::Vec2& offset = engine::Vec2(),
                                  float rotationOffset = 0, float scaleFactor = 1);
    // Removes the first record of the node.
    void removeBindNode(engine::Node* node);
    size_t getBindNodeCount() const { return _binds.size(); }

    // ---- slot alpha ----
    void setSlotOpacity(const std::string& slot, uint8_t alpha);
    // 255 for a missing slot.
    uint8_t getSlotOpacity(const std::string& slot) const;
    // A fade of the slot's alpha over duration seconds, run by the per-frame step.
    void slotFadeTo(const std::string& slot, float duration, uint8_t alpha);
    void slotFadeIn(const std::string& slot, float duration) { slotFadeTo(slot, duration, 255); }
    void slotFadeOut(const std::string& slot, float duration) { slotFadeTo(slot, duration, 0); }
    void stopSlotFadeTo(const std::string& slot);
    void clearSlotFadeTo();
    size_t getSlotFadeCount() const { return _fades.size(); }

    // ---- slot pictures ----
    // The slot shows the whole image (a file, or a name in the texture registry) placed and
    // sized like the attachment it replaces.
    void setSlotTexture(const std::string& slotName, const std::string& image, const std::string& format = "RGBA8888",
                        bool flipped = false);
    // The same for a texture, lent to the registry under kSlotTextureKey for the call.
    void setSlotTexture(const std::string& slotName, engine::Texture2D* texture, bool flipped = false);
    // Disposes the slot's replacement (when it is one of this node's) and empties the slot.
    void clearSlotTexture(const std::string& slotName);
    // Disposes the slot's current attachment when it is one of this node's replacements.
    void disposeSlotAttachment(engine::skel::Slot* slot);
    size_t getReplacedAttachmentCount() const { return _replaced.size(); }
    // Writes the image's pixels (exactly the region's size, RGBA8888) into the attachment's
    // rectangle of its page texture, or transparent zeros without an image. Every node on
    // the same atlas shows the patch. Rotated regions are patched as if unrotated.
    bool setSlotAttachmentTexture(const std::string& slotName, const std::string& attachmentName, engine::Image* image);
    bool setSlotAttachmentTexture(const std::string& slotName, const std::string& attachmentName,
                                  const std::string& imageFile);
    bool setSlotAttachmentTexture(const std::string& slotName, const std::string& imageFile);

    // The generated one-region atlas text for a picture of w x h; false when it would be
    // longer than kMaxSlotAtlasText.
    static bool formatSlotAtlasText(const std::string& image, const std::string& format, float w, float h, bool flipped,
                                    std::string& out);

    // ---- node hooks ----
    void onEnter() override;
    void onExit() override;
    // Runtime step, then bound nodes, then slot fades.
    void update(float dt) override;
    void onAnimationStateEvent(int trackIndex, engine::skel::EventType type, const engine::skel::Event* event,
                               int loopCount) override;

protected:
    // The runtime reads both files itself (pages through the toolkit's page loader); the
    // node owns what it read and stores the names.
    bool initWithFiles(const std::string& skeletonFile, const std::string& atlasFile, float scale);
    bool initWithSharedData(KQSkeletonData* data);
    bool initWithRawData(engine::skel::SkeletonData* data);

private:
    struct BindRecord {
        engine::RefPtr<engine::Node> node;
        engine::skel::Bone* root = nullptr;
        engine::skel::Bone* bone = nullptr;
        engine::Vec2 offset;
        bool followRotation = false;
        float rotationOffset = 0;
        bool followScale = false;
        float scaleFactor = 1;
        const engine::skel::RegionAttachment* attachment = nullptr;
    };
    struct FadeRecord {
        engine::skel::Slot* slot = nullptr;
        float speed = 0;
        float target = 0;
    };
    struct ReplacedAttachment {
        // Destroyed attachment first, then its loader, then the atlas.
        std::unique_ptr<engine::skel::Atlas> atlas;
        std::unique_ptr<engine::skel::AttachmentLoader> loader;
        std::unique_ptr<engine::skel::Attachment> attachment;
    };

    engine::skel::Bone* rootBone() const;
    engine::Rect contentRectInNode() const;
    void updateBoundNodes();
    void updateSlotFades(float dt);
    void disposeReplacement(size_t index);
    KQSkeletonAnimation* newNodeOnSameData() const;
    void copyLookTo(KQSkeletonAnimation* to) const;

    bool _ownsData = true;
    engine::RefPtr<KQSkeletonData> _sharedData;
    std::vector<std::unique_ptr<ReplacedAttachment>> _replaced;
    std::vector<BindRecord> _binds;
    std::vector<FadeRecord> _fades;
    std::map<int, std::string> _trackNames;
    std::string _skeletonFile;
    std::string _atlasFile;
};
