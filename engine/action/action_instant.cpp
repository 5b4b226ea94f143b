/*
 * Does the work of each instant action in a single update, which ignores its time argument.
 * Actions that change a node skip the work when there is no target, while the call actions go
 * through the virtual execute. clone and reverse build new objects through create, from the stored
 * settings alone.
 */
#include "engine/action/action_instant.h"

#include "engine/scene/node.h"

namespace engine {

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
    if (_target) _target->setVisible(true);
}
ActionInstant* Show::reverse() const { return Hide::create(); }
Show* Show::clone() const { return Show::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
    if (_target) _target->setVisible(false);
}
ActionInstant* Hide::reverse() const { return Show::create(); }
Hide* Hide::clone() const { return Hide::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float) {
    // Reads the visibility when the action runs, not when it is created. Two toggles in a row
    // restore the first state, which is why reverse is simply another toggle.
    if (_target) _target->setVisible(!_target->isVisible());
}
ToggleVisibility* ToggleVisibility::reverse() const { return ToggleVisibility::create(); }
ToggleVisibility* ToggleVisibility::clone() const { return ToggleVisibility::create(); }

Place* Place::create(const Vec2& position) {
    auto* p = new Place();
    p->initWithPosition(position);
    return autoreleased(p);
}
bool Place::initWithPosition(const Vec2& position) {
    _position = position;
    return true;
}
void Place::update(float) {
    if (_target) _target->setPosition(_position);
}
// The position before the move is not recorded, so the reverse places the node at the same spot
// again.
Place* Place::reverse() const { return clone(); }
Place* Place::clone() const { return Place::create(_position); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* r = new RemoveSelf();
    r->init(cleanup);
    return autoreleased(r);
}
bool RemoveSelf::init(bool cleanup) {
    _cleanup = cleanup;
    return true;
}
void RemoveSelf::update(float) {
    // Kept as the last step: on leaving its parent the node may lose its last reference, so
    // _target must not be used after this call.
    if (_target) _target->removeFromParentAndCleanup(_cleanup);
}
RemoveSelf* RemoveSelf::reverse() const { return clone(); }
RemoveSelf* RemoveSelf::clone() const { return RemoveSelf::create(_cleanup); }

CallFunc* CallFunc::create(const std::function<void()>& func) {
    auto* c = new CallFunc();
    c->initWithFunction(func);
    return autoreleased(c);
}
bool CallFunc::initWithFunction(const std::function<void()>& func) {
    _function = func;
    return true;
}
void CallFunc::update(float) { execute(); }
void CallFunc::execute() {
    if (_function) {
        auto f = _function;  // the call may drop the last reference to this action
        f();
    }
}
// clone is virtual, so reversing a CallFuncN yields a CallFuncN with its own function and needs no
// override there.
CallFunc* CallFunc::reverse() const { return clone(); }
CallFunc* CallFunc::clone() const { return CallFunc::create(_function); }

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func) {
    auto* c = new CallFuncN();
    c->initWithFunction(func);
    return autoreleased(c);
}
bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func) {
    _functionN = func;
    return true;
}
CallFuncN* CallFuncN::clone() const { return CallFuncN::create(_functionN); }
void CallFuncN::execute() {
    if (_functionN) {
        // Copied for the same reason as in CallFunc::execute. _target is passed on unchecked, so
        // the function can receive null.
        auto f = _functionN;
        f(_target);
    }
}

}  // namespace engine
