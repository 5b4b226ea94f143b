#pragma once
// KQSpriteEx: a framework sprite that reports its position and scale changes to callbacks.
#include <functional>
#include <string>

#include "toolkit/sprites/kq_sprite.h"

class KQSpriteEx : public KQSprite {
public:
    using ChangeCallback = std::function<void(engine::Node*)>;

    // Like KQSprite::create(file, premultiplied), with no callbacks.
    static KQSpriteEx* create(const std::string& file, bool premultiplied);

    // The first callback set stays: later calls change nothing.
    void SetPositionChangeCallBack(const ChangeCallback& fn);
    void SetScaleChangeCallBack(const ChangeCallback& fn);

    using KQSprite::setPosition;
    void setPosition(const engine::Vec2& position) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScaleZ(float scaleZ) override;

private:
    void positionChanged();
    void scaleChanged();

    ChangeCallback _onPositionChange;
    ChangeCallback _onScaleChange;
};
