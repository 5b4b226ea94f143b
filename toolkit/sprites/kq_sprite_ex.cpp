/*
 * Applies position and scale changes through KQSprite, then calls a stored callback with the
 * sprite, so the callback already reads the new value. A call of an overridden setter is reported
 * even when it sets the same value again.
 */
#include "toolkit/sprites/kq_sprite_ex.h"

KQSpriteEx* KQSpriteEx::create(const std::string& file, bool premultiplied) {
    auto* sprite = new KQSpriteEx();
    if (!sprite->initWithFile(file, premultiplied)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

void KQSpriteEx::SetPositionChangeCallBack(const ChangeCallback& fn) {
    // An empty function does not fill the slot, so a real callback can still be set after it.
    if (!_onPositionChange) _onPositionChange = fn;
}

void KQSpriteEx::SetScaleChangeCallBack(const ChangeCallback& fn) {
    if (!_onScaleChange) _onScaleChange = fn;
}

void KQSpriteEx::positionChanged() {
    if (_onPositionChange) _onPositionChange(this);
}

void KQSpriteEx::scaleChanged() {
    if (_onScaleChange) _onScaleChange(this);
}

// A callback that calls this setter on the same sprite comes back here, so it must stop by itself.
void KQSpriteEx::setPosition(const engine::Vec2& position) {
    KQSprite::setPosition(position);
    positionChanged();
}

void KQSpriteEx::setScale(float scale) {
    KQSprite::setScale(scale);
    scaleChanged();
}

void KQSpriteEx::setScale(float scaleX, float scaleY) {
    KQSprite::setScale(scaleX, scaleY);
    scaleChanged();
}

void KQSpriteEx::setScaleX(float scaleX) {
    KQSprite::setScaleX(scaleX);
    scaleChanged();
}

void KQSpriteEx::setScaleY(float scaleY) {
    KQSprite::setScaleY(scaleY);
    scaleChanged();
}

void KQSpriteEx::setScaleZ(float scaleZ) {
    KQSprite::setScaleZ(scaleZ);
    scaleChanged();
}
