#pragma once
// Event listeners. A listener belongs to one dispatcher at a time, either with a fixed
// priority or with the scene-graph priority of a node.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/event/event.h"

namespace engine {

class Node;
class Touch;

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, TOUCH_ALL_AT_ONCE, KEYBOARD, CUSTOM };
    using ListenerID = std::string;

    Type getType() const { return _type; }
    // Listeners of one id are dispatched together (custom listeners: one id per event name).
    const ListenerID& getListenerID() const { return _listenerID; }
    virtual bool checkAvailable() const { return true; }
    virtual EventListener* clone() const = 0;

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // Dispatcher bookkeeping.
    bool isPaused() const { return _paused; }
    void setPaused(bool paused) { _paused = paused; }
    bool isRegistered() const { return _registered; }
    void setRegistered(bool registered) { _registered = registered; }
    int getFixedPriority() const { return _fixedPriority; }
    void setFixedPriority(int priority) { _fixedPriority = priority; }
    Node* getAssociatedNode() const { return _node; }
    void setAssociatedNode(Node* node) { _node = node; }
    // Order of registration (ties between equal priorities).
    unsigned long long getSerial() const { return _serial; }
    void setSerial(unsigned long long serial) { _serial = serial; }

protected:
    EventListener(Type type, const ListenerID& id) : _type(type), _listenerID(id) {}

    Type _type;
    ListenerID _listenerID;
    bool _enabled = true;
    bool _paused = false;
    bool _registered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    unsigned long long _serial = 0;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static const ListenerID LISTENER_ID;
    static EventListenerTouchOneByOne* create();
    EventListenerTouchOneByOne* clone() const override;
    bool checkAvailable() const override { return static_cast<bool>(onTouchBegan); }

    // A swallowing listener that claims a touch hides it from the one-by-one listeners after it.
    void setSwallowTouches(bool swallow) { _swallow = swallow; }
    bool isSwallowTouches() const { return _swallow; }

    // Returns true to claim the touch: its moves and end then come to this listener.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // Touches this listener claimed and that have not ended.
    std::vector<Touch*>& claimedTouches() { return _claimed; }

private:
    EventListenerTouchOneByOne();
    bool _swallow = false;
    std::vector<Touch*> _claimed;
};

class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const ListenerID LISTENER_ID;
    static EventListenerTouchAllAtOnce* create();
    EventListenerTouchAllAtOnce* clone() const override;
    bool checkAvailable() const override {
        return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
    }

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

private:
    EventListenerTouchAllAtOnce();
};

class EventListenerKeyboard : public EventListener {
public:
    static const ListenerID LISTENER_ID;
    static EventListenerKeyboard* create();
    EventListenerKeyboard* clone() const override;
    bool checkAvailable() const override { return onKeyPressed || onKeyReleased; }

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard();
};

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName, const std::function<void(EventCustom*)>& callback);
    EventListenerCustom* clone() const override;
    bool checkAvailable() const override { return static_cast<bool>(_callback); }
    const std::string& getEventName() const { return _listenerID; }
    void invoke(EventCustom* event) const;

private:
    explicit EventListenerCustom(const std::string& eventName);
    std::function<void(EventCustom*)> _callback;
};

}  // namespace engine
