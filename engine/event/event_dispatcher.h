#pragma once
// Routes events to listeners. For every kind, listeners run in this order: fixed priority
// below 0 (lowest first), then scene-graph listeners front-most first (higher global z
// first, then reverse draw order), then fixed priority 0 and above (lowest first); equal
// priorities in the order they were added. Only listeners of nodes in the running scene,
// not paused and enabled, are called. Listeners added during a dispatch first hear the
// next event; removed ones are never called again.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/ref.h"
#include "engine/event/event.h"
#include "engine/event/event_listener.h"

namespace engine {

class Node;

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A custom listener with fixed priority 1; returns it.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type type);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    // For fixed-priority listeners only.
    void setPriority(EventListener* listener, int fixedPriority);
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);
    void dispatchCustomEvent(const std::string& eventName, const std::string& value, void* userData = nullptr);
    bool hasEventListener(const EventListener::ListenerID& id) const;
    // Listeners registered now (tests).
    size_t getListenerCount() const;

private:
    void addListener(EventListener* listener);
    void commitPending();
    // The listeners of id in dispatch order, retained by the caller's vector.
    std::vector<EventListener*> sortedListeners(const EventListener::ListenerID& id);
    bool isDeliverable(EventListener* listener) const;
    void dispatchTouchEvent(EventTouch* event);
    void dispatchKeyboardEvent(EventKeyboard* event);
    void dispatchCustom(EventCustom* event);
    void releaseRemoved();

    void forNodeListeners(Node* node, bool recursive, const std::function<void(EventListener*)>& f);
    void forgetTouch(Touch* touch);

    // Registered listeners by id, each retained once (pending ones are in _pending).
    std::unordered_map<EventListener::ListenerID, std::vector<EventListener*>> _listeners;
    std::vector<EventListener*> _pending;
    std::unordered_map<const Node*, std::vector<EventListener*>> _nodeListeners;
    bool _needsSweep = false;
    int _depth = 0;
    unsigned long long _serial = 0;
    bool _enabled = true;
};

}  // namespace engine
