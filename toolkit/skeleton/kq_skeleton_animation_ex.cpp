/*
 * Loads a skeleton node from its own pair of files and wraps the base class's position and scale
 * setters: the base applies the change first and the stored callback runs after it, so the
 * callback already reads the new value from the node.
 */
#include "toolkit/skeleton/kq_skeleton_animation_ex.h"

#include <new>

// The node comes back autoreleased, so a caller that keeps it must retain it. When loading fails
// it is deleted at once.
KQSkeletonAnimationEx* KQSkeletonAnimationEx::create(const std::string& name, float scale) {
    auto* node = new (std::nothrow) KQSkeletonAnimationEx();
    if (node && node->initWithFiles(name + ".json", name + ".atlas", scale)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

void KQSkeletonAnimationEx::SetPositionChangeCallBack(const ChangeCallback& callback) {
    if (!_positionChanged) _positionChanged = callback;
}

void KQSkeletonAnimationEx::setPosition(const engine::Vec2& position) {
    KQSkeletonAnimation::setPosition(position);
    if (_positionChanged) _positionChanged(this);
}

void KQSkeletonAnimationEx::setScale(float scale) {
    KQSkeletonAnimation::setScale(scale);
    if (_scaleChanged) _scaleChanged(this);
}

void KQSkeletonAnimationEx::setScale(float scaleX, float scaleY) {
    KQSkeletonAnimation::setScale(scaleX, scaleY);
    if (_scaleChanged) _scaleChanged(this);
}

void KQSkeletonAnimationEx::setScaleZ(float scaleZ) {
    KQSkeletonAnimation::setScaleZ(scaleZ);
    if (_scaleChanged) _scaleChanged(this);
}
