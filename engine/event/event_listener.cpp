/*
 * Builds and copies the concrete listeners that the dispatcher calls. Each constructor hands the
 * base class an id: one fixed string per touch or keyboard class, or the event name for a custom
 * listener, and that id decides which listeners are dispatched together. The create() functions
 * return autoreleased objects, and clone() goes through the same create() before the copy is
 * handed out.
 */
#include "engine/event/event_listener.h"

namespace engine {

// These strings share one id space with custom event names, so a custom event should not be named
// like one of them.
const EventListener::ListenerID EventListenerTouchOneByOne::LISTENER_ID = "__touch_one_by_one";
const EventListener::ListenerID EventListenerTouchAllAtOnce::LISTENER_ID = "__touch_all_at_once";
const EventListener::ListenerID EventListenerKeyboard::LISTENER_ID = "__keyboard";

EventListenerTouchOneByOne::EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE, LISTENER_ID) {}

// The result is autoreleased, so a caller that keeps it without registering it has to retain it.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

// Copies behaviour, not state: the clone starts enabled, unpaused, unregistered and with no
// claimed touches, even if this listener holds some.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() const {
    EventListenerTouchOneByOne* l = create();
    l->onTouchBegan = onTouchBegan;
    l->onTouchMoved = onTouchMoved;
    l->onTouchEnded = onTouchEnded;
    l->onTouchCancelled = onTouchCancelled;
    l->_swallow = _swallow;
    return l;
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() : EventListener(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID) {}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* l = new EventListenerTouchAllAtOnce();
    l->autorelease();
    return l;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() const {
    EventListenerTouchAllAtOnce* l = create();
    l->onTouchesBegan = onTouchesBegan;
    l->onTouchesMoved = onTouchesMoved;
    l->onTouchesEnded = onTouchesEnded;
    l->onTouchesCancelled = onTouchesCancelled;
    return l;
}

EventListenerKeyboard::EventListenerKeyboard() : EventListener(Type::KEYBOARD, LISTENER_ID) {}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::clone() const {
    EventListenerKeyboard* l = create();
    l->onKeyPressed = onKeyPressed;
    l->onKeyReleased = onKeyReleased;
    return l;
}

EventListenerCustom::EventListenerCustom(const std::string& eventName) : EventListener(Type::CUSTOM, eventName) {}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* l = new EventListenerCustom(eventName);
    l->_callback = callback;
    l->autorelease();
    return l;
}

// The stored id is the event name, so the copy listens for the same event.
EventListenerCustom* EventListenerCustom::clone() const { return create(_listenerID, _callback); }

void EventListenerCustom::invoke(EventCustom* event) const {
    if (_callback) {
        auto f = _callback;  // the call may remove and free this listener
        f(event);
    }
}

}  // namespace engine
