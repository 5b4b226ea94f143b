// GameUtils: reparenting, hit and overlap tests, world positions and distances.
#include <cmath>

#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/ref.h"
#include "engine/event/touch.h"
#include "engine/math/transform.h"
#include "engine/scene/node.h"
#include "engine/skeleton/attachment.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/skeleton/skeleton_bounds.h"
#include "play/utils/game_utils.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// A point of parent space (or of the world for a parentless node) carried to the world.
Vec2 parentToWorld(const Node* node, const Vec2& point) {
    const Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(point) : point;
}

// Inverse of parentToWorld. Chaining the two with different nodes carries a point from one node's
// parent space into another's, as the closeness tests below do.
Vec2 worldToParent(const Node* node, const Vec2& world) {
    const Node* parent = node->getParent();
    return parent ? parent->convertToNodeSpace(world) : world;
}

// A NaN or an infinity in either coordinate marks a conversion through a transform that can't be
// inverted.
bool finite(const Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Climbs from node to the top of the tree. A node counts as part of its own subtree, and a null
// node belongs to none.
bool isInSubtree(const Node* root, const Node* node) {
    for (const Node* n = node; n; n = n->getParent())
        if (n == root) return true;
    return false;
}

void moveNow(Node* node, Node* newParent) {
    // The old parent may hold the last reference: keep the node alive across the move.
    engine::RefPtr<Node> keep(node);
    // Must be read while the old parent is still attached: once the node is detached,
    // parentToWorld would hand back the bare local position.
    const Vec2 world = parentToWorld(node, node->getPosition());
    Vec2 local = newParent->convertToNodeSpace(world);
    // The fallback keeps the old local numbers, so the node may show up elsewhere on screen, but
    // its position stays finite.
    if (!finite(local)) {
        KQUtils::logDebug("layerChange", "the new parent has no inverse transform; position kept");
        local = node->getPosition();
    }
    // Detached first, since a node has one parent at a time. Only the position is converted: scale
    // and rotation keep their numbers and now combine with those of the new parent.
    node->removeFromParentAndCleanup(false);  // its actions and timers go on
    node->setPosition(local);
    newParent->addChild(node, node->getLocalZOrder());
}

Rect worldBox(Node* node) { return KQUtils::calculateAABBInWorld(node); }

Vec2 centreOf(const Rect& r) { return Vec2(r.getMidX(), r.getMidY()); }

float distance(const Vec2& a, const Vec2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The box is a copy, so the caller's rectangle stays as it was. Size grows from the origin corner:
// to widen a box by 10 on each side, pass -10, -10, 20, 20.
Rect adjusted(Rect box, float dx, float dy, float dw, float dh) {
    box.origin.x += dx;
    box.origin.y += dy;
    box.size.width += dw;
    box.size.height += dh;
    return box;
}

// With rect set, the point becomes the centre of a box: (100, 50) with halves 10 and 5 is tested
// as origin (90, 45), size 20 by 10. Without it the halves play no part.
bool pointMeetsBox(const Vec2& point, const Rect& box, bool rect, float halfWidth, float halfHeight) {
    if (!rect) return box.containsPoint(point);
    return box.intersectsRect(Rect(point.x - halfWidth, point.y - halfHeight, halfWidth * 2, halfHeight * 2));
}

}  // namespace

// ---- reparenting ----

void GameUtils::layerChange(Node* node, Node* newParent, float delay) {
    if (!node || !newParent) return KQUtils::logDebug(__func__, "no node or no new parent");
    // Attaching a node below itself would close a loop in the tree. This also catches newParent
    // being the node itself.
    if (isInSubtree(node, newParent)) return KQUtils::logDebug(__func__, "the new parent lies inside the node");
    // Exactly zero moves the node before this call returns. With any other delay the caller still
    // sees the old parent until the action fires.
    if (delay == 0) return moveNow(node, newParent);
    // The callback owns a reference to the new parent, which might otherwise be released during
    // the wait. The node is captured as a plain pointer: the action runs on it, and an owning
    // capture would make node and action hold each other.
    engine::RefPtr<Node> parent(newParent);
    // The tree can change during the wait, so the loop test is repeated when the callback runs.
    node->runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create([node, parent] {
        if (isInSubtree(node, parent.get()))
            return KQUtils::logDebug("layerChange", "the new parent lies inside the node");
        moveNow(node, parent.get());
    }), nullptr));
}

// ---- collide rectangles ----

Rect GameUtils::getCollideRectInNode(Node* node, Node* target, const Size& factor) {
    if (!node) return Rect::ZERO;
    Rect r;
    // The toolkit types report their own content rectangle in the world; other nodes fall back to
    // their world bounding box.
    if (auto* sprite = dynamic_cast<KQSprite*>(node)) r = sprite->getContentRectInWorld();
    else if (auto* layer = dynamic_cast<KQLayer*>(node)) r = layer->getContentRectInWorld();
    else if (auto* skeleton = dynamic_cast<KQSkeletonAnimation*>(node)) r = skeleton->getContentRectInWorld();
    else r = worldBox(node);
    // A null target leaves the rectangle in world space.
    if (target) r.origin = target->convertToNodeSpace(r.origin);
    // Scales about the centre: a width of 100 with factor 0.5 moves the origin by 25 and leaves
    // 50. The shift needs the full size, so it comes before the size is multiplied.
    r.origin.x += r.size.width * (1 - factor.width) * 0.5f;
    r.origin.y += r.size.height * (1 - factor.height) * 0.5f;
    r.size.width *= factor.width;
    r.size.height *= factor.height;
    return r;
}

bool GameUtils::isNodeInsideOtherNode(Node* node, Node* other, const Size& factor) {
    if (!node || !other) return false;
    // The node counts as a single point, its position, brought into the space in which other's
    // rectangle is built.
    const Vec2 point = worldToParent(other, parentToWorld(node, node->getPosition()));
    return getCollideRectInNode(other, other->getParent(), factor).containsPoint(point);
}

bool GameUtils::isNodeIntersectOtherNode(Node* node, Node* other, const Size& factor, const Size& otherFactor) {
    if (!node || !other) return false;
    // Both rectangles must share one space. If other has no parent, space is null and both stay in
    // world space.
    Node* space = other->getParent();
    return getCollideRectInNode(node, space, factor).intersectsRect(getCollideRectInNode(other, space, otherFactor));
}

// ---- distances and circles ----

float GameUtils::getNodeCloseToOtherNode(Node* node, Node* other, float radius) {
    if (!node || !other) return -1;
    // Measured in the parent space of node, so radius is in those units and swapping the two nodes
    // can change the answer.
    const Vec2 otherPos = worldToParent(node, parentToWorld(other, other->getPosition()));
    const float dx = otherPos.x - node->getPositionX(), dy = otherPos.y - node->getPositionY();
    const float squared = dx * dx + dy * dy;
    // Gives the squared distance, which spares a root. Offsets 3 and 4 with radius 10 give 25;
    // offsets 6 and 8 give 100, which is not below 100, so -1.
    return squared < radius * radius ? squared : -1;
}

bool GameUtils::isNodeCloseToOtherNode(Node* node, Node* other, float radius) {
    // Zero is a hit, two nodes at the same spot, so the test must be >= 0 and not > 0.
    return getNodeCloseToOtherNode(node, other, radius) >= 0;
}

bool GameUtils::isPointInsideNode(const Vec2& point, Node* node, const Size&) {
    // The bounding box is in the parent's coordinates, so point must be too; isTouchInsideNode
    // converts the touch for this reason.
    return node && node->getBoundingBox().containsPoint(point);
}

bool GameUtils::isTouchInsideNode(engine::Touch* touch, Node* node, const Size& size) {
    if (!touch || !node) return false;
    return isPointInsideNode(worldToParent(node, touch->getLocation()), node, size);
}

bool GameUtils::isTouchInsideNode(engine::Touch* touch, Node* node, float radius, const Size&) {
    // The touch must pass the bounding box as well as the circle, so a large radius never reaches
    // beyond the box.
    if (!isTouchInsideNode(touch, node, Size(1, 1))) return false;
    const Size& s = node->getContentSize();
    // Measured in the node's own space from the middle of its content: on a node scaled by 2, a
    // radius of 30 covers 60 units of its parent.
    return distance(node->convertTouchToNodeSpace(touch), Vec2(s.width / 2, s.height / 2)) <= radius;
}

bool GameUtils::isPointInsideCircle(const Vec2& worldPoint, Node* node, float radius) {
    if (!node || radius < 0) return false;
    // The centre is the node's position, not the middle of its content, and radius is in parent
    // units.
    return distance(worldToParent(node, worldPoint), node->getPosition()) <= radius;
}

bool GameUtils::isTouchInsideCircle(engine::Touch* touch, Node* node, float radius) {
    return touch && isPointInsideCircle(touch->getLocation(), node, radius);
}

bool GameUtils::isPointInOtherPointCircle(const Vec2& a, const Vec2& b, float radius) {
    return radius >= 0 && distance(a, b) <= radius;
}

bool GameUtils::TouchInNode(Node* node, engine::Touch* touch) {
    if (!node || !touch) return false;
    // Tested in the node's own space, so a rotated node is hit within its real outline and not
    // within the upright box around it.
    return Rect(Vec2::ZERO, node->getContentSize()).containsPoint(node->convertTouchToNodeSpace(touch));
}

// ---- skeleton boxes ----

bool GameUtils::isTouchInSkeletonBox(engine::skel::SkeletonAnimation* skeleton, const Vec2& worldPoint,
                                     const std::string& slotName) {
    if (!skeleton) return false;
    return isClickInSkeleton(skeleton, skeleton->convertToNodeSpace(worldPoint), slotName);
}

bool GameUtils::isClickInSkeleton(engine::skel::SkeletonAnimation* skeleton, const Vec2& point,
                                  const std::string& slotName) {
    if (!skeleton || !skeleton->getSkeleton()) return false;
    engine::skel::Slot* slot = skeleton->findSlot(slotName);
    if (!slot || !slot->getAttachment()) return false;
    // The static_cast below relies on this check.
    if (slot->getAttachment()->getType() != engine::skel::AttachmentType::BoundingBox) return false;
    engine::skel::SkeletonBounds bounds;
    // Rebuilt from the current pose on each call, so the polygon follows the animation.
    bounds.update(*skeleton->getSkeleton(), true);
    const auto* box = static_cast<const engine::skel::BoundingBoxAttachment*>(slot->getAttachment());
    const engine::skel::Polygon* polygon = bounds.getPolygon(box);
    return polygon && polygon->containsPoint(point.x, point.y);
}

bool GameUtils::isCollideForRotateRect(Node*, Node*) { return false; }

// ---- world positions ----

Vec2 GameUtils::worldPositionOf(Node* node) {
    if (!node) return Vec2::ZERO;
    Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

Vec2 GameUtils::parentSpaceOf(Node* node, const Vec2& world) {
    // A null node is treated like a parentless one: the world point comes back unchanged.
    Node* parent = node ? node->getParent() : nullptr;
    return parent ? parent->convertToNodeSpace(world) : world;
}

Vec2 GameUtils::getPositionWorld(Node* node, int kind) {
    if (!node) return Vec2::ZERO;
    // Kinds 1 to 4 are the middles of the left, top, right and bottom edges, 5 to 8 the corners
    // clockwise from the top left, and other values the centre. For a box at (10, 20) sized 100 by
    // 40, kind 2 gives (60, 60) and kind 7 gives (110, 20).
    const Rect r = worldBox(node);
    switch (kind) {
        case 1: return Vec2(r.getMinX(), r.getMidY());
        case 2: return Vec2(r.getMidX(), r.getMaxY());
        case 3: return Vec2(r.getMaxX(), r.getMidY());
        case 4: return Vec2(r.getMidX(), r.getMinY());
        case 5: return Vec2(r.getMinX(), r.getMaxY());
        case 6: return Vec2(r.getMaxX(), r.getMaxY());
        case 7: return Vec2(r.getMaxX(), r.getMinY());
        case 8: return Vec2(r.getMinX(), r.getMinY());
        default: return centreOf(r);
    }
}

float GameUtils::GetDistance(Node* a, Node* b) {
    if (!a || !b) return -1;
    return distance(centreOf(worldBox(a)), centreOf(worldBox(b)));
}

bool GameUtils::isOneCollideWithAnotherOne(Node* a, Node* b, float radius) {
    // Nulls are ruled out first because GetDistance answers -1 for them, which would pass as
    // within the radius.
    return a && b && GetDistance(a, b) <= radius;
}

void GameUtils::GetRotatePos(const Vec2& point, const Vec2& centre, float degrees, Vec2& out) {
    const float a = degrees * 0.017453292f;
    // Both offsets are taken before out is written, so out may be the same object as point or
    // centre. Turning (10, 0) about the origin by 90 degrees gives (0, 10).
    const float dx = point.x - centre.x, dy = point.y - centre.y;
    out.x = dx * std::cos(a) - dy * std::sin(a) + centre.x;
    out.y = dx * std::sin(a) + dy * std::cos(a) + centre.y;
}

// ---- the five overlap forms ----

bool GameUtils::isOneCollideWithOne(const Vec2& a, const Vec2& b, float radius) { return distance(a, b) <= radius; }

bool GameUtils::isOneCollideWithOne(Node* a, Node* b, bool centre, const Vec2& offsetA, const Vec2& offsetB) {
    if (!a || !b) return false;
    const Rect boxA = worldBox(a), boxB = worldBox(b);
    if (!centre) return boxA.intersectsRect(boxB);
    // The offsets shift the two centres and count only in this mode; the limit is 20 world units.
    return isOneCollideWithOne(centreOf(boxA) + offsetA, centreOf(boxB) + offsetB, 20);
}

bool GameUtils::isOneCollideWithOne(const Vec2& point, Node* node, bool rect, float halfWidth, float halfHeight) {
    return node && pointMeetsBox(point, worldBox(node), rect, halfWidth, halfHeight);
}

bool GameUtils::isOneCollideWithOne(Node* a, Node* b, float dx, float dy, float dw, float dh) {
    if (!a || !b) return false;
    // Only the box of b is adjusted, so the order of the nodes matters.
    return adjusted(worldBox(b), dx, dy, dw, dh).intersectsRect(worldBox(a));
}

bool GameUtils::isOneCollideWithOne(const Vec2& point, Node* node, float dx, float dy, float dw, float dh, bool rect,
                                    float halfWidth, float halfHeight) {
    return node && pointMeetsBox(point, adjusted(worldBox(node), dx, dy, dw, dh), rect, halfWidth, halfHeight);
}
