#pragma once
// Joystick: an on-screen stick for steering. A window-size framework layer at the visible
// origin with a ring (the base sprite) and a knob: a finger that comes down within the
// radius of the ring's centre (anywhere, with follow touch, and the ring jumps there)
// pushes the stick, which stays within the radius; the knob moves half-way to the stick
// every frame while the joystick is active, and the stick goes back to the rest centre when
// the finger lifts. Touches are not swallowed, so the scene below sees them too.
// Both sprites are hidden when the joystick turns active and at every touch start; the
// scene shows them when it wants them seen. Main thread only.
#include <functional>

#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "toolkit/layers/kq_layer.h"

namespace engine {
class Touch;
}

class KQSprite;

class Joystick : public KQLayer {
public:
    // The touch-able callback answers nothing back to the joystick: its answer is ignored.
    using JoyTouchAbleFunc = std::function<bool(KQTouchEvent*)>;
    using JoyTouchFunc = std::function<void(KQTouchEvent*)>;

    static constexpr int kBaseZOrder = 1;
    static constexpr int kKnobZOrder = 2;

    // Auto-released and active; null (with a log line) without both sprites, or when a
    // sprite already has a parent. centre is in the layer's space.
    static Joystick* create(const engine::Vec2& centre, float radius, KQSprite* knob, KQSprite* base,
                            bool followTouch);

    // ---- callbacks, in slot order ----
    virtual JoyTouchAbleFunc getJoyTouchAbleFunc() const { return _touchAbleFunc; }
    virtual void setJoyTouchAbleFunc(const JoyTouchAbleFunc& fn) { _touchAbleFunc = fn; }
    virtual JoyTouchFunc getJoyMoveFunc() const { return _moveFunc; }
    virtual void setJoyMoveFunc(const JoyTouchFunc& fn) { _moveFunc = fn; }
    virtual JoyTouchFunc getJoyTouchEndFunc() const { return _touchEndFunc; }
    virtual void setJoyTouchEndFunc(const JoyTouchFunc& fn) { _touchEndFunc = fn; }

    // Nothing while active. Turns on the per-frame knob step and the layer's touches
    // (recursively) and hides both sprites.
    void Active();
    // Nothing while inactive. Stops the knob step, disables the layer (recursively), drops
    // its current touch without a callback, puts the stick back on the ring's centre and,
    // with follow touch, hides both sprites.
    void Inactive();
    bool isActive() const { return _active; }

    // The unit vector from the stick towards the ring's centre; (0, 0) with the stick on it.
    engine::Vec2 getDirection() const;
    // How far the stick is from the ring's centre.
    float getVelocity() const;

    const engine::Vec2& getStick() const { return _stick; }
    const engine::Vec2& getBaseCentre() const { return _baseCentre; }
    const engine::Vec2& getRestCentre() const { return _restCentre; }
    float getRadius() const { return _radius; }
    bool isFollowTouch() const { return _followTouch; }
    bool isJoyTouching() const { return _touching; }
    KQSprite* getKnob() const { return _knob.get(); }
    KQSprite* getBase() const { return _base.get(); }

    // The knob moves half-way to the stick.
    void update(float dt) override;

protected:
    Joystick() = default;
    bool initWithCenter(const engine::Vec2& centre, float radius, KQSprite* knob, KQSprite* base, bool followTouch);

private:
    bool joyTouchBegan(KQTouchEvent* event);
    bool joyWillMove(KQTouchEvent* event);
    void joyTouchEnded(KQTouchEvent* event);
    void placeSprites(const engine::Vec2& at);
    void hideSprites();

    JoyTouchAbleFunc _touchAbleFunc;
    JoyTouchFunc _moveFunc;
    JoyTouchFunc _touchEndFunc;
    engine::Vec2 _restCentre;
    engine::Vec2 _baseCentre;
    engine::Vec2 _stick;
    bool _active = false;
    float _radius = 0;
    engine::RefPtr<KQSprite> _knob;
    engine::RefPtr<KQSprite> _base;
    bool _followTouch = false;
    bool _touching = false;
    engine::Touch* _touch = nullptr;  // the touch the stick follows, while touching
};
