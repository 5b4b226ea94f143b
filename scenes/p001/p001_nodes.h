#pragma once
// Small node helpers the tea party's meal files share: the touch mix-in of a node, the
// drag image that follows a thing (held as the thing's user object), and the scene's
// uniform draw.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/event/touch.h"
#include "engine/math/vec.h"
#include "engine/scene/node.h"
#include "toolkit/touch/kq_base.h"

namespace p001 {

inline KQBase* mixIn(engine::Node* node) { return KQBase::convertToKQBase(node); }

// lrand48() times 2^-31: a number in [0, 1).
inline float randomUnit() { return static_cast<float>(static_cast<double>(lrand48()) / 2147483648.0); }

// The finger in the node's parent space.
inline engine::Vec2 fingerIn(engine::Node* node, engine::Touch* touch) {
    return node->getParent()->convertToNodeSpace(touch->getLocation());
}

inline engine::Node* followerOf(KQBase* thing) {
    return thing ? static_cast<engine::Node*>(thing->getUserRef()) : nullptr;
}

// A copy without touch callbacks in layer at z that follows the thing, as its user object;
// the copy is shown and the thing hidden.
inline KQBase* makeFollower(KQBase* thing, engine::Node* layer, int z) {
    KQBase* image = thing->cloneToNode(layer, z, false, true);
    engine::Node* node = image->nodeInstance();
    image->followNode(thing->nodeInstance(), engine::Vec2::ZERO, true, true);
    node->setVisible(true);
    thing->setUserRef(node);
    thing->nodeInstance()->setVisible(false);
    return image;
}

// The follower stops following and goes; the thing is shown again.
inline void dropFollower(KQBase* thing) {
    engine::Node* image = followerOf(thing);
    if (!image) return;
    if (KQBase* follower = mixIn(image)) follower->followNode(nullptr, engine::Vec2::ZERO, false, false);
    image->removeFromParent();
    thing->setUserRef(nullptr);
    thing->nodeInstance()->setVisible(true);
}

// "P001:%03d".
inline std::string soundKey(int number) {
    char key[24];
    std::snprintf(key, sizeof key, "P001:%03d", number);
    return key;
}

}  // namespace p001
