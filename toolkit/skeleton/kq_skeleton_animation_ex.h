#pragma once
// KQSkeletonAnimationEx: a skeleton node that reads its own files (not shared through the
// data cache) and calls a callback after its position or its scale changes.
#include <functional>
#include <string>

#include "toolkit/skeleton/kq_skeleton_animation.h"

class KQSkeletonAnimationEx : public KQSkeletonAnimation {
public:
    using ChangeCallback = std::function<void(engine::Node*)>;

    // name + ".json" and name + ".atlas" at the scale; both callbacks empty.
    static KQSkeletonAnimationEx* create(const std::string& name, float scale);

    // Only the first callback set is kept; later calls are ignored.
    void SetPositionChangeCallBack(const ChangeCallback& callback);
    void SetScaleChangeCallBack(const ChangeCallback& callback) { _scaleChanged = callback; }

    using engine::Node::setPosition;
    void setPosition(const engine::Vec2& position) override;
    // setScaleX and setScaleY alone do not call the scale callback.
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setScaleZ(float scaleZ) override;

private:
    ChangeCallback _positionChanged;
    ChangeCallback _scaleChanged;
};
