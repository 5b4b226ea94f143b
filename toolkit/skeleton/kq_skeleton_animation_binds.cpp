// Nodes bound to bones and slot attachments, and timed fades of a slot's alpha.
#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"

using engine::Node;
using engine::Vec2;
namespace skel = engine::skel;

// Only records the binding: the node does not move until updateBoundNodes next runs. A null node
// or an unknown bone is refused before anything is stored, so later code can use record.node and
// record.bone without null checks, while root may be null.
bool KQSkeletonAnimation::bindNodeToBone(Node* node, const std::string& boneName, const Vec2& offset,
                                         bool followRotation, float rotationOffset, bool followScale,
                                         float scaleFactor) {
    skel::Bone* bone = findBone(boneName);
    if (!node || !bone) return false;
    BindRecord record;
    record.node = node;
    record.root = rootBone();
    record.bone = bone;
    record.offset = offset;
    record.followRotation = followRotation;
    record.rotationOffset = rotationOffset;
    record.followScale = followScale;
    record.scaleFactor = scaleFactor;
    _binds.push_back(record);
    return true;
}

// Looks for the attachment in three steps: the named one, then the one the slot shows now, then
// the one its setup pose names. Only a region is accepted, because updateBoundNodes needs its x,
// y, rotation and scale. The binding itself goes through bindNodeToBone with the slot's bone.
bool KQSkeletonAnimation::bindNodeToSlotAttachment(Node* node, const std::string& slotName,
                                                   const std::string& attachmentName, bool followRotation,
                                                   bool followScale, const Vec2& offset, float rotationOffset,
                                                   float scaleFactor) {
    skel::Slot* slot = findSlot(slotName);
    if (!node || !slot) return false;
    const skel::Attachment* attachment = nullptr;
    if (!attachmentName.empty()) attachment = getAttachment(slotName, attachmentName);
    if (!attachment) attachment = slot->getAttachment();
    if (!attachment && !slot->getData().attachmentName.empty())
        attachment = getAttachment(slotName, slot->getData().attachmentName);
    if (!attachment || attachment->getType() != skel::AttachmentType::Region) return false;
    if (!bindNodeToBone(node, slot->getBone().getData().name, offset, followRotation, rotationOffset, followScale,
                        scaleFactor))
        return false;
    // bindNodeToBone has just pushed this record, so back() is the right one as long as nothing is
    // added in between. The type check above is what permits the static cast.
    _binds.back().attachment = static_cast<const skel::RegionAttachment*>(attachment);
    return true;
}

// A string literal converts to bool in preference to std::string, so without this overload a call
// with a literal name could land in the one that takes followRotation third. A null name counts as
// empty.
bool KQSkeletonAnimation::bindNodeToSlotAttachment(Node* node, const std::string& slotName,
                                                   const char* attachmentName, bool followRotation, bool followScale,
                                                   const Vec2& offset, float rotationOffset, float scaleFactor) {
    return bindNodeToSlotAttachment(node, slotName, std::string(attachmentName ? attachmentName : ""), followRotation,
                                    followScale, offset, rotationOffset, scaleFactor);
}

// The empty name skips the first lookup step, so the search begins with the attachment the slot
// shows now.
bool KQSkeletonAnimation::bindNodeToSlotAttachment(Node* node, const std::string& slotName, bool followRotation,
                                                   bool followScale, const Vec2& offset, float rotationOffset,
                                                   float scaleFactor) {
    return bindNodeToSlotAttachment(node, slotName, std::string(), followRotation, followScale, offset,
                                    rotationOffset, scaleFactor);
}

// Removes the first record for this node and drops the reference it held. The node keeps its last
// position, rotation and scale.
void KQSkeletonAnimation::removeBindNode(Node* node) {
    auto it = std::find_if(_binds.begin(), _binds.end(), [node](const BindRecord& r) { return r.node.get() == node; });
    if (it != _binds.end()) _binds.erase(it);
}

// Takes bone values in skeleton space, carries them through this node to the world, then into each
// bound node's own parent, so a bound node may hang anywhere in the tree. The pruning has to come
// before the copy below, because the copy adds a reference to each node and no count would then be
// 1.
void KQSkeletonAnimation::updateBoundNodes() {
    // A node that only this list still holds has been dropped by everyone else.
    _binds.erase(std::remove_if(_binds.begin(), _binds.end(),
                                [](const BindRecord& r) { return r.node->getReferenceCount() == 1; }),
                 _binds.end());
    if (_binds.empty()) return;

    float ownRotation = 0, ownScaleX = 1, ownScaleY = 1;
    // Starts at this node and includes it, so the sums describe how the skeleton itself appears in
    // the world.
    for (const Node* n = this; n; n = n->getParent()) {
        ownRotation += n->getRotationSkewX();
        ownScaleX *= n->getScaleX();
        ownScaleY *= n->getScaleY();
    }
    // A copy: a bound node's setters may call back into this node and unbind.
    std::vector<BindRecord> records = _binds;
    for (const BindRecord& r : records) {
        Node* node = r.node.get();
        Node* parent = node->getParent();
        // Without a parent there is no space to convert into. The record stays and takes effect
        // once the node is added somewhere.
        if (!parent) continue;
        Vec2 rootPosition = r.root ? r.root->getWorldPosition() : Vec2();
        Vec2 point = r.attachment ? r.bone->localToWorld(Vec2(r.attachment->x, r.attachment->y))
                                  : r.bone->getWorldPosition();
        // The offset is added after the bone's transform, so it does not turn or scale with the
        // bone, but it does with this node.
        point = point + rootPosition + r.offset;
        node->setPosition(parent->convertToNodeSpace(convertToWorldSpace(point)));

        if (r.followRotation) {
            // Bone, root and attachment angles are subtracted, node angles are added as they are.
            // With bone 30, root 0, rotationOffset 10 and attachment 5 the angle is -25; an
            // ownRotation of 40 makes it 15, and parents adding up to 15 leave 0.
            float angle = -r.bone->getWorldRotationX() - (r.root ? r.root->getWorldRotationX() : 0) + r.rotationOffset;
            if (r.attachment) angle -= r.attachment->rotation;
            angle += ownRotation;
            // The parents' rotation will be applied to the node anyway, so it is taken out here.
            // If the parent is this skeleton node, the sum equals ownRotation and the two cancel.
            for (const Node* a = parent; a; a = a->getParent()) angle -= a->getRotationSkewX();
            node->setRotation(angle);
        }
        if (r.followScale) {
            float sx = r.bone->getWorldScaleX() * (r.root ? r.root->getWorldScaleX() : 1);
            float sy = r.bone->getWorldScaleY() * (r.root ? r.root->getWorldScaleY() : 1);
            if (r.attachment) {
                sx *= r.attachment->scaleX;
                sy *= r.attachment->scaleY;
            }
            // Same idea as for rotation, by division: bone scale 2, ownScaleX 0.5 and parentsX
            // 0.25 give 2 * 0.5 / 0.25 = 4 before scaleFactor.
            float parentsX = 1, parentsY = 1;
            for (const Node* a = parent; a; a = a->getParent()) {
                parentsX *= a->getScaleX();
                parentsY *= a->getScaleY();
            }
            // A parent scaled to nothing leaves the scale as it was rather than infinite.
            if (parentsX != 0 && parentsY != 0)
                node->setScale(sx * ownScaleX / parentsX * r.scaleFactor, sy * ownScaleY / parentsY * r.scaleFactor);
        }
    }
}

// ---- slot alpha ----

void KQSkeletonAnimation::setSlotOpacity(const std::string& slot, uint8_t alpha) {
    // Does not end a running fade, which goes on from the new alpha at its old speed.
    if (skel::Slot* found = findSlot(slot)) found->color.a = alpha / 255.0f;
}

namespace {

// Truncates, so 0.5 gives 127. The negated comparison also sends NaN to 0, and both limits are
// tested before the cast because converting an out-of-range float to uint8_t is undefined.
uint8_t alphaByte(float alpha) {
    float v = alpha * 255;
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);
}

}  // namespace

uint8_t KQSkeletonAnimation::getSlotOpacity(const std::string& slot) const {
    skel::Slot* found = findSlot(slot);
    // An unknown slot reads as fully opaque.
    return found ? alphaByte(found->color.a) : 255;
}

void KQSkeletonAnimation::slotFadeTo(const std::string& slot, float duration, uint8_t alpha) {
    skel::Slot* found = findSlot(slot);
    // Zero, negative and NaN durations are ignored; the alpha does not jump to the target. This
    // also keeps the division below away from zero.
    if (!found || !(duration > 0)) return;
    if (alphaByte(found->color.a) == alpha) return;
    // A slot has at most one fade. Two records would both add their speed to the same alpha in
    // updateSlotFades.
    stopSlotFadeTo(slot);
    FadeRecord record;
    record.slot = found;
    record.target = alpha / 255.0f;
    // Signed change per unit of dt: from 1 to 0 over a duration of 2 it is -0.5, so a dt of 0.5
    // takes off 0.25.
    record.speed = (record.target - found->color.a) / duration;
    _fades.push_back(record);
}

// The alpha stays where the fade had brought it.
void KQSkeletonAnimation::stopSlotFadeTo(const std::string& slot) {
    skel::Slot* found = findSlot(slot);
    auto it = std::find_if(_fades.begin(), _fades.end(), [found](const FadeRecord& r) { return r.slot == found; });
    if (found && it != _fades.end()) _fades.erase(it);
}

void KQSkeletonAnimation::clearSlotFadeTo() {
    _fades.clear();
    _fades.shrink_to_fit();
}

void KQSkeletonAnimation::updateSlotFades(float dt) {
    if (_fades.empty()) return;
    std::vector<bool> ended(_fades.size(), false);
    for (size_t i = 0; i < _fades.size(); ++i) {
        FadeRecord& r = _fades[i];
        float alpha = r.slot->color.a + r.speed * dt;
        // The sign of the speed tells which side of the target counts as past it. At alpha 0.1,
        // speed -0.5 and dt 0.5 the sum is -0.15, which is below target 0, so the slot ends on
        // exactly 0.
        if ((r.speed > 0 && alpha >= r.target) || (r.speed < 0 && alpha <= r.target)) {
            alpha = r.target;
            ended[i] = true;
        }
        r.slot->color.a = alpha;
    }
    // Closes the gaps in place and keeps the order. kept never runs ahead of i, so no record is
    // overwritten before it has been read.
    size_t kept = 0;
    for (size_t i = 0; i < _fades.size(); ++i)
        if (!ended[i]) _fades[kept++] = _fades[i];
    _fades.resize(kept);
}
