// Creation, animations by name and track, geometry, cloning and the node hooks.
#include "toolkit/skeleton/kq_skeleton_animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/math/transform.h"
#include "engine/skeleton/animation.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"
#include "toolkit/skeleton/kq_slot_texture_registry.h"

using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;
namespace skel = engine::skel;

namespace {


}  // namespace

// ---- creation ----

KQSkeletonAnimation::KQSkeletonAnimation() {
    // Pages read by the runtime itself (file constructors) go through the registry too.
    KQSkeletonPageLoader::install();
    setKQInstanceType(KQ_INSTANCE_SKELETON);
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
}

// Replacements are disposed here because the base destructor, which runs after this body, takes
// the skeleton and its slots with it. Going from the last index avoids shifting entries, and the
// loop ends only because each disposal shortens _replaced.
KQSkeletonAnimation::~KQSkeletonAnimation() {
    while (!_replaced.empty()) disposeReplacement(_replaced.size() - 1);
    _sharedData.reset();
    _binds.clear();
    _fades.clear();
}

KQSkeletonAnimation* KQSkeletonAnimation::createWithFile(const std::string& name, float scale) {
    return createWithFile(name + ".json", name + ".atlas", scale);
}

KQSkeletonAnimation* KQSkeletonAnimation::createWithFile(const std::string& skeletonFile, const std::string& atlasFile,
                                                         float) {
    KQSkeletonData* data = KQSkeletonDataCache::getInstance()->addSkeletonData(skeletonFile, atlasFile);
    if (!data) return nullptr;
    KQSkeletonAnimation* node = createWithData(data);
    if (node) {
        // initWithSharedData stores no names, so they are recorded here. getSkeletonDataFile,
        // getAtlasFile and the cloning code read them later.
        node->_skeletonFile = skeletonFile;
        node->_atlasFile = atlasFile;
    }
    return node;
}

KQSkeletonAnimation* KQSkeletonAnimation::createWithFile(const std::string& skeletonFile, skel::Atlas* atlas,
                                                         float scale) {
    return engine::autoreleasedIfInit(new (std::nothrow) KQSkeletonAnimation(), [&](KQSkeletonAnimation* n) {
        n->_ownsData = true;
        n->_skeletonFile = skeletonFile;
        return n->initWithFile(skeletonFile, atlas, scale);
    });
}

KQSkeletonAnimation* KQSkeletonAnimation::createWithData(KQSkeletonData* data) {
    return engine::autoreleasedIfInit(new (std::nothrow) KQSkeletonAnimation(),
                  [&](KQSkeletonAnimation* n) { return n->initWithSharedData(data); });
}

KQSkeletonAnimation* KQSkeletonAnimation::createWithData(skel::SkeletonData* data) {
    return engine::autoreleasedIfInit(new (std::nothrow) KQSkeletonAnimation(),
                  [&](KQSkeletonAnimation* n) { return n->initWithRawData(data); });
}

bool KQSkeletonAnimation::initWithFiles(const std::string& skeletonFile, const std::string& atlasFile, float scale) {
    _ownsData = true;
    _skeletonFile = skeletonFile;
    _atlasFile = atlasFile;
    return initWithFile(skeletonFile, atlasFile, scale);
}

// Null data, or data without a parsed skeleton, fail before any reference is taken. The reference
// in _sharedData comes before initWithData, so the skeleton data are already held while the node
// is built on them.
bool KQSkeletonAnimation::initWithSharedData(KQSkeletonData* data) {
    _ownsData = false;
    if (!data || !data->getSkeletonData()) return false;
    _sharedData = data;
    return initWithData(data->getSkeletonData(), false);
}

bool KQSkeletonAnimation::initWithRawData(skel::SkeletonData* data) {
    _ownsData = false;
    return data && initWithData(data, false);
}

// ---- animations ----

skel::TrackEntry* KQSkeletonAnimation::playAnimation(const std::string& name, bool loop, int track) {
    // playAnimationReverse leaves the node's time scale at -1, and this turns it forward again at
    // the same speed: -1 becomes 1, -2 becomes 2. A scale of 0 from pauseAllAnimation stays 0, so
    // the new animation stands still until resumeAllAnimation.
    if (getTimeScale() < 0) setTimeScale(-getTimeScale());
    return setAnimation(track, name, loop);
}

skel::TrackEntry* KQSkeletonAnimation::addAnimation(const std::string& name, bool loop, int track, float delay) {
    // The base name is spelled out because this overload hides the runtime's. Note the different
    // argument order: the runtime takes the track first.
    return SkeletonAnimation::addAnimation(track, name, loop, delay);
}

void KQSkeletonAnimation::stopAnimation(int track) { clearTrack(track); }

void KQSkeletonAnimation::stopAllAnimation() { clearTracks(); }

const skel::Animation* KQSkeletonAnimation::getAnimation(const std::string& name) const { return findAnimation(name); }

const skel::EventData* KQSkeletonAnimation::getEvent(const std::string& name) const {
    return getSkeletonData() ? getSkeletonData()->findEvent(name) : nullptr;
}

// Starts the clip normally, jumps the runtime to just before the end and then lets time run
// backwards. Null for an unknown name, before any jump or reversal is made.
skel::TrackEntry* KQSkeletonAnimation::playAnimationReverse(const std::string& name, bool loop) {
    skel::TrackEntry* entry = playAnimation(name, loop, 0);
    if (!entry) return nullptr;
    double d = entry->getAnimation()->getDuration();
    // A looped clip of 2 seconds gives d = 20000, so the jump below is 19999.99 seconds; without
    // loop it is 1.99. The product and the margin are worked out in double and rounded to float
    // once, in the cast.
    if (loop) d *= 10000;
    // The jump needs normal forward speed. A scale kept from before, such as 0 after a pause,
    // would cancel or stretch it.
    setTimeScale(1);
    // The per-frame step without the slot fades, which a jump of up to 10000 passes would
    // finish at once. A clip shorter than the margin starts from its beginning, not before it.
    SkeletonAnimation::update(static_cast<float>(std::max(0.0, d - 0.01)));
    // The direct call to the runtime's update skips this class's own update, so bound nodes are
    // moved here to match the new pose at once.
    updateBoundNodes();
    // The scale belongs to the node, so animations on other tracks run backwards too.
    setTimeScale(-1);
    return entry;
}

std::string KQSkeletonAnimation::getPlayingAnimationName(int track) const {
    skel::TrackEntry* entry = getCurrent(track);
    return entry && entry->getAnimation() ? entry->getAnimation()->getName() : std::string();
}

// Reads the record made at the last start, not the track itself. stopAnimation does not erase it,
// so the name can outlive the animation, where getPlayingAnimationName would give "".
std::string KQSkeletonAnimation::getAnimationName(int track) const {
    auto it = _trackNames.find(track);
    return it == _trackNames.end() ? std::string() : it->second;
}

bool KQSkeletonAnimation::isAnimationLoop(int track) const {
    skel::TrackEntry* entry = getCurrent(track);
    return entry && entry->getLoop();
}

// An empty track counts as completed, so code that waits for a stopped track is not left waiting.
bool KQSkeletonAnimation::isSkeletonAniCompleted(int track) const {
    skel::TrackEntry* entry = getCurrent(track);
    return !entry || entry->getTime() >= entry->getEndTime();
}

void KQSkeletonAnimation::setAnimationMix(const std::string& from, const std::string& to, float duration) {
    setMix(from, to, duration);
}

void KQSkeletonAnimation::setAnimationMix(const char* const* names, int count, float duration) {
    if (!names) return;
    for (int i = 0; i < count; ++i) {
        // Both orders of a pair are set, because a mix from a to b is separate from one from b to
        // a: three different names make six calls. Names are compared by text, so a name repeated
        // in the list is skipped like the diagonal.
        for (int j = 0; j < count; ++j) {
            if (!names[i] || !names[j] || std::strcmp(names[i], names[j]) == 0) continue;
            setMix(names[i], names[j], duration);
        }
    }
}

void KQSkeletonAnimation::pauseAnimation(skel::TrackEntry* entry) {
    if (entry) entry->setTimeScale(0);
}

// Sets the given speed on this one entry; the speed it had before pauseAnimation is not
// remembered. The node's own time scale is a separate setting, so an entry resumed under
// pauseAllAnimation still does not move.
void KQSkeletonAnimation::resumeAnimation(skel::TrackEntry* entry, float timeScale) {
    if (entry) entry->setTimeScale(timeScale);
}

void KQSkeletonAnimation::seekAnimation(skel::TrackEntry* entry, float time) {
    if (entry) entry->setTime(time);
}

float KQSkeletonAnimation::getAnimationEventTime(const std::string& animation, const std::string& event,
                                                 const char* text, int timelineIndex) const {
    const skel::Animation* found = findAnimation(animation);
    if (!found) return -1.0f;
    const auto& timelines = found->getTimelines();
    for (size_t i = 0; i < timelines.size(); ++i) {
        // The index counts timelines of every kind, not just event timelines. With a bone timeline
        // at 0 and an event timeline at 1, index 1 searches the events and index 0 ends in -1.
        if (timelineIndex != -1 && static_cast<int>(i) != timelineIndex) continue;
        const auto* events = dynamic_cast<const skel::EventTimeline*>(timelines[i].get());
        if (!events) continue;
        for (const skel::Event& key : events->events) {
            if (!key.data || key.data->name != event) continue;
            if (text && key.stringValue != text) continue;
            return key.time;
        }
    }
    return -1.0f;
}

void KQSkeletonAnimation::onAnimationStateEvent(int trackIndex, skel::EventType type, const skel::Event* event,
                                                int loopCount) {
    SkeletonAnimation::onAnimationStateEvent(trackIndex, type, event, loopCount);
    if (type != skel::EventType::Start) return;
    // The entry is looked up after the base handler has run, so the name recorded is that of
    // whatever is current on the track by then. The map keeps its own copy of the string.
    skel::TrackEntry* entry = getCurrent(trackIndex);
    if (entry && entry->getAnimation()) _trackNames[trackIndex] = entry->getAnimation()->getName();
}

// ---- geometry ----

skel::Bone* KQSkeletonAnimation::rootBone() const { return findBone("root"); }

Vec2 KQSkeletonAnimation::getBonePosition(const std::string& bone) const {
    skel::Bone* found = findBone(bone);
    if (!found) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", __func__, "bone not found:", bone.c_str());
        return Vec2();
    }
    skel::Bone* root = rootBone();
    return (root ? root->getWorldPosition() : Vec2()) + found->getWorldPosition();
}

Vec2 KQSkeletonAnimation::getBoneWorldPosition(const std::string& bone) const {
    // For a missing bone getBonePosition gives (0, 0), so the result is the node's origin in world
    // space, not the world's zero point.
    return convertToWorldSpace(getBonePosition(bone));
}

// The position is that of the slot's bone. The attachment's own offset from the bone is not
// included; getSlotAnchorPoint expresses that offset as an anchor.
Vec2 KQSkeletonAnimation::getSlotPosition(const std::string& slot) const {
    skel::Slot* found = findSlot(slot);
    if (!found) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", __func__, "slot not found:", slot.c_str());
        return Vec2();
    }
    skel::Bone* root = rootBone();
    return (root ? root->getWorldPosition() : Vec2()) + found->getBone().getWorldPosition();
}

Vec2 KQSkeletonAnimation::getSlotWorldPosition(const std::string& slot) const {
    return convertToWorldSpace(getSlotPosition(slot));
}

namespace {

// An axis whose attachment size or scale is zero keeps the anchor it had.
void regionAnchor(const skel::RegionAttachment& a, Vec2& anchor) {
    // The vector from the picture's centre back to the bone is (-x, -y). It is turned by minus the
    // rotation into the picture's own axes, divided by the size and shifted by 0.5. Offset (20, 0)
    // on a 100 x 50 picture gives anchor (0.3, 0.5); with a rotation of 90 degrees it gives (0.5,
    // 0.9).
    float r = a.rotation * 0.017453292f;
    float cs = std::cos(r), sn = std::sin(r);
    // A negative scale makes the divisor negative and so mirrors the anchor: x = 20, width 100 and
    // scaleX -1 give 0.7 instead of 0.3.
    float w = a.width * a.scaleX, h = a.height * a.scaleY;
    if (w != 0) anchor.x = (-a.x * cs - a.y * sn) / w + 0.5f;
    if (h != 0) anchor.y = (-a.y * cs + a.x * sn) / h + 0.5f;
}

}  // namespace

Vec2 KQSkeletonAnimation::getSlotAnchorPoint(const std::string& slot) const {
    Vec2 anchor(0.5f, 0.5f);
    skel::Slot* found = findSlot(slot);
    if (!found) return anchor;
    const skel::Attachment* a = found->getAttachment();
    if (a && a->getType() == skel::AttachmentType::Region) regionAnchor(*static_cast<const skel::RegionAttachment*>(a), anchor);
    return anchor;
}

bool KQSkeletonAnimation::getSlotInfo(const std::string& slot, Vec2& anchor, Vec2& position, Size& size,
                                      float& rotation) const {
    skel::Slot* found = findSlot(slot);
    if (!found) return false;
    const skel::Attachment* a = found->getAttachment();
    if (a && a->getType() == skel::AttachmentType::Region) {
        const auto* region = static_cast<const skel::RegionAttachment*>(a);
        regionAnchor(*region, anchor);
        // The size is the unscaled one, while the anchor above was worked out with the
        // attachment's scale.
        size = Size(region->width, region->height);
    } else if (a && (a->getType() == skel::AttachmentType::Mesh || a->getType() == skel::AttachmentType::LinkedMesh)) {
        // A mesh sets only the size and leaves anchor as the caller passed it. With no attachment,
        // or one of another type, both stay untouched, yet position and rotation are still written
        // and the result is true.
        const auto* mesh = static_cast<const skel::MeshAttachment*>(a);
        size = Size(mesh->width, mesh->height);
    }
    skel::Bone* root = rootBone();
    position = getPosition() + (root ? root->getWorldPosition() : Vec2()) + found->getBone().getWorldPosition();
    rotation = found->getBone().rotation;
    return true;
}

Size KQSkeletonAnimation::getContentScaleSize() { return getBoundingBox().size; }

Rect KQSkeletonAnimation::getContentRectInWorld() {
    Rect box = getBoundingBox();
    Node* parent = getParent();
    // The box is already in the parent's space, so the parent's transform is the right one; the
    // node's own would apply its position and scale twice. Without a parent the two spaces are the
    // same.
    return parent ? engine::RectApplyAffineTransform(box, parent->getNodeToWorldAffineTransform()) : box;
}

Rect KQSkeletonAnimation::getContentRectInNode() { return contentRectInNode(); }

Rect KQSkeletonAnimation::contentRectInNode() const {
    // The runtime's version must be named here: this class's getBoundingBox calls
    // contentRectInNode when the skew is set, and the two would recurse without end.
    Rect box = SkeletonAnimation::getBoundingBox();
    float sx = getScaleX(), sy = getScaleY();
    float x = box.origin.x, y = box.origin.y, w = box.size.width, h = box.size.height;
    // Under a negative scale the box's right edge is the node-space left edge, so x moves there
    // first. With position 100, scale -2 and a parent box from 20 with width 60: x goes to 80,
    // minus 100 is -20, negated is 20, halved is 10, and the width becomes 30.
    if (sx < 0) x += w;
    if (sy < 0) y += h;
    x -= getPosition().x;
    y -= getPosition().y;
    if (sx < 0) x = -x;
    if (sy < 0) y = -y;
    // A zero scale leaves an empty box where dividing would give NaN.
    float ax = std::fabs(sx), ay = std::fabs(sy);
    if (ax != 0) {
        x /= ax;
        w /= ax;
    }
    if (ay != 0) {
        y /= ay;
        h /= ay;
    }
    return Rect(x, y, w, h);
}

Rect KQSkeletonAnimation::getBoundingBox() const {
    if (getRotationSkewX() != 0)
        return engine::RectApplyAffineTransform(contentRectInNode(), getNodeToParentAffineTransform());
    return SkeletonAnimation::getBoundingBox();
}

void KQSkeletonAnimation::setTouchAbleSize(const Size& size) {
    const Vec2& a = getAnchorPoint();
    // Size 100 x 40 with anchor (0.5, 0.5) gives the rectangle (-50, -20, 100, 40). It is worked
    // out once, so a later change of the anchor point does not move it.
    setCustomizeTouchRect(Rect(-size.width * a.x, -size.height * a.y, size.width, size.height), true);
}

bool KQSkeletonAnimation::containsTouchLocation(engine::Touch* touch) {
    // A custom rectangle takes precedence over the skeleton's box. Otherwise the touch is brought
    // into node space, where the box does not depend on the node's position, scale or rotation.
    if (isCustomizeTouchRectSet()) return KQBase::containsTouchLocation(touch);
    if (!touch) return false;
    return contentRectInNode().containsPoint(convertTouchToNodeSpace(touch));
}

// ---- cloning ----

KQSkeletonAnimation* KQSkeletonAnimation::newNodeOnSameData() const {
    KQSkeletonAnimation* node = nullptr;
    // Shared data are reused with a further reference. Owned data would die with this node, so the
    // copy gets shared data by file name and does not own them. Raw data come last, and their
    // outside owner must then outlive the copy as well.
    if (_sharedData) node = createWithData(_sharedData.get());
    else if (_ownsData) node = createWithFile(_skeletonFile, _atlasFile, 1.0f);  // shared through the cache
    else if (getSkeletonData()) node = createWithData(getSkeletonData());
    if (!node) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", __func__, "cannot clone skeleton",
                     _skeletonFile.c_str());
        return nullptr;
    }
    node->_skeletonFile = _skeletonFile;
    node->_atlasFile = _atlasFile;
    return node;
}

void KQSkeletonAnimation::copyLookTo(KQSkeletonAnimation* to) const {
    to->setOpacity(getOpacity());
    to->setColor(getColor());
}

// The copy gets sub-nodes as well as properties, but _trackNames, _binds, _fades and _replaced are
// not copied: animations, bound nodes, fades and slot pictures have to be set up again on it.
KQBase* KQSkeletonAnimation::clone(bool withTouch, bool withPlainNodes) {
    KQSkeletonAnimation* copy = newNodeOnSameData();
    if (!copy) return nullptr;
    copyProperties(this, copy, withTouch);
    copyLookTo(copy);
    cloneSubNodes(this, copy, withTouch, withPlainNodes);
    return copy;
}

KQSkeletonAnimation* KQSkeletonAnimation::cloneWithSkeletonData(bool copyProperties, bool withTouch) {
    KQSkeletonAnimation* copy = newNodeOnSameData();
    if (!copy) return nullptr;
    if (copyProperties) {
        // The class name is needed because the bool parameter hides the method of the same name.
        // Unlike clone, this method leaves the sub-nodes out.
        KQBase::copyProperties(this, copy, withTouch);
        copyLookTo(copy);
    }
    return copy;
}

// ---- node hooks ----

void KQSkeletonAnimation::onEnter() {
    doOnEnter();
    SkeletonAnimation::onEnter();
}

void KQSkeletonAnimation::onExit() {
    doOnExit();
    SkeletonAnimation::onExit();
}

void KQSkeletonAnimation::update(float dt) {
    // The runtime's step moves the bones first; placing bound nodes before it would leave them one
    // frame behind.
    SkeletonAnimation::update(dt);
    updateBoundNodes();
    // Fades get the plain dt, not one scaled by the node's time scale, so they go on during
    // pauseAllAnimation and still run forward during reverse play.
    if (dt > 0) updateSlotFades(dt);
}
