// KQUtils: node look-ups, world transforms, anchors, boxes and scene changes.
#include <cstdarg>

#include "engine/math/transform.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/scene/transition.h"
#include "toolkit/utils/kq_utils.h"

using engine::Node;

namespace KQUtils {

// One hidden ancestor is enough for false; a null node gives true because the walk never starts.
bool isVisibleInParent(Node* node) {
    for (Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// Tests the direct children before descending, then searches each child's whole subtree in turn. A
// deep match under the first child therefore wins over a shallower one under the second. The
// starting node itself is never tested.
Node* findChildByTag(Node* node, int tag) {
    if (!node) return nullptr;
    if (Node* direct = node->getChildByTag(tag)) return direct;
    for (Node* child : node->getChildren())
        if (Node* found = findChildByTag(child, tag)) return found;
    return nullptr;
}

Node* findChildByNameStartWith(Node* node, const std::string& prefix) {
    if (!node) return nullptr;
    for (Node* child : node->getChildren())
        if (startWith(child->getName(), prefix)) return child;
    for (Node* child : node->getChildren())
        if (Node* found = findChildByNameStartWith(child, prefix)) return found;
    return nullptr;
}

// Multiplies the scales up to the root, so 2 inside a parent of 0.5 gives 1. Rotation and skew
// play no part.
Vec2 getNodeToWorldScale(Node* node) {
    Vec2 s(1, 1);
    for (Node* n = node; n; n = n->getParent()) {
        s.x *= n->getScaleX();
        s.y *= n->getScaleY();
    }
    return s;
}

// Angles are summed without wrapping, so 270 inside 180 gives 450.
float getNodeToWorldRotation(Node* node) {
    float r = 0;
    for (Node* n = node; n; n = n->getParent()) r += n->getRotationSkewX();
    return r;
}

Vec2 getNodeToWorldRotationXY(Node* node) {
    Vec2 r;
    for (Node* n = node; n; n = n->getParent()) {
        r.x += n->getRotationSkewX();
        r.y += n->getRotationSkewY();
    }
    return r;
}

void setNodeAnchorPoint(Node* node, const Vec2& anchor) {
    if (!node) return;
    const Vec2 old = node->getAnchorPoint();
    const engine::Size& size = node->getContentSize();
    Vec2 p = node->getPosition();
    // Moves the position by the distance between the anchors, in scaled parent units: width 100,
    // scale 2 and an anchor going from 0 to 0.5 add 100 to x. Rotation is not considered.
    p.x -= (old.x - anchor.x) * size.width * node->getScaleX();
    p.y -= (old.y - anchor.y) * size.height * node->getScaleY();
    node->setPosition(p);
    node->setAnchorPoint(anchor);
}

void setNodeAnchorPoint2(Node* node, const Vec2& anchor) {
    if (!node) return;
    if (!node->isIgnoreAnchorPointForPosition()) {
        const engine::Size& size = node->getContentSize();
        // Finds where the new anchor lies now, through the full transform, so rotation counts too.
        // This must precede setAnchorPoint, which changes that transform.
        Vec2 world = node->convertToWorldSpace(Vec2(anchor.x * size.width, anchor.y * size.height));
        Node* parent = node->getParent();
        node->setPosition(parent ? parent->convertToNodeSpace(world) : world);
    }
    node->setAnchorPoint(anchor);
}

Rect calculateAABBInWorld(Node* node) {
    if (!node) return Rect::ZERO;
    Node* parent = node->getParent();
    if (!parent) return node->getBoundingBox();
    // The bounding box is already in the parent's space, so the parent's transform is applied; the
    // node's own would count twice.
    return engine::RectApplyAffineTransform(node->getBoundingBox(), parent->getNodeToWorldAffineTransform());
}

Rect combineAABBInWorld(const Rect& rect, Node* node) { return rect.unionWithRect(calculateAABBInWorld(node)); }

// The argument list must end with a null pointer, as that alone stops the loop.
Rect combineAABBInWorld(Node* node, ...) {
    if (!node) return Rect::ZERO;
    Rect box = calculateAABBInWorld(node);
    va_list args;
    va_start(args, node);
    while (Node* next = va_arg(args, Node*)) box = combineAABBInWorld(box, next);
    va_end(args);
    return box;
}

void showScene(engine::Scene* scene, float duration) {
    if (!scene) return;
    engine::Director* director = engine::Director::getInstance();
    // Only a duration of exactly 0 switches at once; other values fade through black.
    if (duration != 0)
        director->replaceScene(engine::TransitionFade::create(duration, scene, engine::Color3B::BLACK));
    else
        director->replaceScene(scene);
}

void showScene(engine::TransitionScene* transition) {
    if (transition) engine::Director::getInstance()->replaceScene(transition);
}

}  // namespace KQUtils
