/*
 * Turns one touch into a stick position held within a radius of a centre, from which direction and
 * velocity are read. Touch handlers change the stick at once, while update lets the knob sprite
 * glide after it, so the readings do not lag behind the picture. With followTouch the centre moves
 * to the point touched and returns to its rest place on release; otherwise it stays fixed. Active
 * and Inactive switch touches and the frame update together.
 */
#include "play/utils/joystick.h"

#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/scene/director.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Vec2;

Joystick* Joystick::create(const Vec2& centre, float radius, KQSprite* knob, KQSprite* base, bool followTouch) {
    // Both sprites become children of the layer, and a node can have only one parent. A refused
    // call leaves them untouched.
    if (!knob || !base || knob == base || knob->getParent() || base->getParent()) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: needs two sprites without a parent", __func__);
        return nullptr;
    }
    auto* joystick = new Joystick();
    if (!joystick->KQLayer::init()) {
        delete joystick;
        return nullptr;
    }
    const engine::Director* director = engine::Director::getInstance();
    const engine::Size window = director->getWinSize();
    // The layer covers the window so that touches anywhere reach it; joyTouchBegan then decides
    // which ones count.
    joystick->setContentSize(window);
    joystick->setCustomizeTouchRect(engine::Rect(Vec2::ZERO, window), true);
    joystick->setPosition(director->getVisibleOrigin());
    joystick->initWithCenter(centre, radius, knob, base, followTouch);
    joystick->_restCentre = centre;
    joystick->autorelease();
    return joystick;
}

bool Joystick::initWithCenter(const Vec2& centre, float radius, KQSprite* knob, KQSprite* base, bool followTouch) {
    _followTouch = followTouch;
    // Must be false before Active is called below, or Active would return at once and schedule
    // nothing.
    _active = false;
    _radius = radius;
    _baseCentre = centre;
    _stick = centre;
    _knob = knob;
    _base = base;
    placeSprites(centre);
    addChild(base, kBaseZOrder);
    addChild(knob, kKnobZOrder);
    setOnTouchAble([this](engine::Node*, KQTouchEvent* e) { return joyTouchBegan(e); });
    setOnWillMoveTo([this](engine::Node*, KQTouchEvent* e) { return joyWillMove(e); });
    setOnTouchEnded([this](engine::Node*, KQTouchEvent* e) { joyTouchEnded(e); });
    // A touch the system takes away lets go of the stick like a lifted finger.
    setOnTouchCancelled([this](engine::Node*, KQTouchEvent* e) { joyTouchEnded(e); });
    noClickMoveEffect();
    setTouchSwallowsTouches(false);
    Active();
    return true;
}

void Joystick::Active() {
    if (_active) return;
    _active = true;
    scheduleUpdate();
    setEnabled(true, true);
    hideSprites();
}

void Joystick::Inactive() {
    if (!_active) return;
    _active = false;
    unscheduleUpdate();
    setEnabled(false, true);
    // The touch is cancelled while its pointer is still held; the fields are cleared afterwards.
    cancelThisTouch(_touch);
    _touch = nullptr;
    _touching = false;
    _stick = _baseCentre;
    if (_followTouch) hideSprites();
}

Vec2 Joystick::getDirection() const { return (_baseCentre - _stick).getNormalized(); }

// A distance in the layer's units from 0 to the radius, not a fraction of it.
float Joystick::getVelocity() const { return _baseCentre.distance(_stick); }

bool Joystick::joyTouchBegan(KQTouchEvent* event) {
    if (!_active || !event || !event->touch) return false;
    hideSprites();
    const Vec2 point = convertToNodeSpace(event->touch->getLocation());
    if (!_followTouch && point.distance(_baseCentre) > _radius) return false;
    // In follow mode the centre moves to the same point, so the stick starts with no deflection; a
    // fixed stick jumps to the finger.
    _stick = point;
    if (_followTouch) {
        _baseCentre = point;
        placeSprites(point);
    }
    if (_touchAbleFunc) _touchAbleFunc(event);
    _touching = true;
    _touch = event->touch;
    return true;
}

bool Joystick::joyWillMove(KQTouchEvent* event) {
    if (!event || !event->touch) return false;
    const engine::Touch* touch = event->touch;
    const Vec2 moved = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    const Vec2 next = _stick + moved;
    const float distance = next.distance(_baseCentre);
    // Beyond the radius the stick is pulled back along its own direction: with radius 50 and an
    // offset of (60, 80), distance 100, it ends at (30, 40) from the centre.
    if (distance <= _radius) {
        _stick = next;
    } else {
        // Without a radius the stick cannot leave the centre, and no zero vector is normalised.
        _stick = _radius > 0 && distance > 0 ? _baseCentre + (next - _baseCentre) * (_radius / distance) : _baseCentre;
    }
    if (_moveFunc) _moveFunc(event);
    // The layer itself never moves.
    return false;
}

void Joystick::joyTouchEnded(KQTouchEvent* event) {
    _touching = false;
    _touch = nullptr;
    _stick = _restCentre;
    _baseCentre = _restCentre;
    // A fixed stick skips this, so its knob glides back through update instead of jumping.
    if (_followTouch) placeSprites(_restCentre);
    if (_touchEndFunc) _touchEndFunc(event);
}

void Joystick::update(float dt) {
    KQLayer::update(dt);
    if (!_active || !_knob) return;
    const Vec2 at = _knob->getPosition();
    // Covers half the remaining way each frame, whatever dt is: a gap of 40 shrinks to 20, 10,
    // then 5.
    _knob->setPosition(at + (_stick - at) * 0.5f);
}

void Joystick::placeSprites(const Vec2& at) {
    if (_knob) _knob->setPosition(at);
    if (_base) _base->setPosition(at);
}

void Joystick::hideSprites() {
    if (_knob) _knob->setVisible(false);
    if (_base) _base->setVisible(false);
}
