#pragma once
// KQLayerEx: a framework layer that reports its position and scale changes to callbacks,
// and replaceAniEx, which puts one in the place of a laid-out layer. Main thread only.
#include <functional>

#include "toolkit/layers/kq_layer.h"

class KQLayerEx : public KQLayer {
public:
    using ChangeCallback = std::function<void(engine::Node*)>;

    static KQLayerEx* create();
    // A new auto-released layer in the old one's place: its position, local z, name,
    // anchor, rotation and scale (saved as its properties), its content size and its
    // children (each keeping its world position and order). The old layer leaves its
    // parent. flag has no effect. Null for a null layer.
    static KQLayerEx* replaceAniEx(KQLayer* layer, bool flag);

    // The first callback set stays: later calls change nothing.
    void SetPositionChangeCallBack(const ChangeCallback& fn);
    void SetScaleChangeCallBack(const ChangeCallback& fn);

    // Each call reports, even when nothing changed. The x and y scale setters do not.
    void setScaleZ(float scaleZ) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const engine::Vec2& position) override;
    // The x and y form reports once, through the point form.
    using KQLayer::setPosition;

private:
    ChangeCallback _onPositionChange;
    ChangeCallback _onScaleChange;
};
