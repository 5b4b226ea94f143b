/*
 * Keeps listeners in lists by ID and delivers touch, key and custom events to them in priority
 * order. Each dispatch takes a sorted snapshot of the matching list, then checks every listener
 * again just before calling it. Callbacks may add or remove listeners while this runs: additions
 * wait in _pending, removals only clear the registered flag, and both are settled when _depth
 * returns to zero. The dispatcher holds one reference per listener, given up by the sweep, by
 * commitPending or by the destructor. _nodeListeners indexes the same listeners by node, for
 * pausing and removal by target.
 */
#include "engine/event/event_dispatcher.h"

#include <algorithm>
#include <unordered_set>

#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

namespace engine {

EventDispatcher::EventDispatcher() = default;

// A listener sits either in an ID list or in _pending, not in both, so these two loops give back
// exactly one reference each.
EventDispatcher::~EventDispatcher() {
    for (auto& [id, list] : _listeners)
        for (EventListener* l : list) l->release();
    for (EventListener* l : _pending) l->release();
}

// ---- registration

void EventDispatcher::addListener(EventListener* listener) {
    // A refused listener stays unregistered and unretained, so the caller may complete it and add
    // it again.
    if (!listener->checkAvailable()) {
        logf(LogLevel::Error, "engine", "EventDispatcher: listener has no callback");
        return;
    }
    listener->setRegistered(true);
    listener->setSerial(++_serial);
    // The node index is refilled even for a listener still in its list, because removal took it
    // out of the index at once but left the list to the sweep.
    if (Node* node = listener->getAssociatedNode()) _nodeListeners[node].push_back(listener);
    // Removed and added again within one dispatch: it still holds its place and reference.
    auto& list = _listeners[listener->getListenerID()];
    if (std::find(list.begin(), list.end(), listener) != list.end() ||
        std::find(_pending.begin(), _pending.end(), listener) != _pending.end())
        return;
    // This is the dispatcher's own reference; the early return above skips it because the earlier
    // one has not been released yet.
    listener->retain();
    if (_depth > 0) {
        // sortedListeners doesn't read _pending, so even an event dispatched from inside the
        // callback that added this listener passes it by. It joins its list once the outermost
        // dispatch ends.
        _pending.push_back(listener);  // heard from the next event on
    } else {
        list.push_back(listener);
    }
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        logf(LogLevel::Error, "engine", "EventDispatcher: null listener or node");
        return;
    }
    // The registered flag allows one registration at a time: to move a listener to another node,
    // remove it first.
    if (listener->isRegistered()) {
        logf(LogLevel::Error, "engine", "EventDispatcher: listener added twice");
        return;
    }
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    // A listener added to a node that isn't running starts paused and needs
    // resumeEventListenersForTarget before it hears anything.
    listener->setPaused(!node->isRunning());
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener) {
        logf(LogLevel::Error, "engine", "EventDispatcher: null listener");
        return;
    }
    if (listener->isRegistered()) {
        logf(LogLevel::Error, "engine", "EventDispatcher: listener added twice");
        return;
    }
    // Having no node is what marks a listener as fixed priority: sortedListeners and setPriority
    // both test for it.
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setPaused(false);
    addListener(listener);
}

// Priority 1 places these listeners after all scene-graph ones. The returned pointer is the handle
// for removeEventListener.
EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* l = EventListenerCustom::create(eventName, callback);
    addEventListenerWithFixedPriority(l, 1);
    return l;
}

// Takes effect at once for delivery, since isDeliverable tests the registered flag, while the list
// entry and its reference may stay until the sweep. Removing twice is harmless: the second call
// finds the flag cleared. Outside a dispatch the sweep runs here, so the listener may be deleted
// by the time this returns.
void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->isRegistered()) return;
    listener->setRegistered(false);
    if (Node* node = listener->getAssociatedNode()) {
        auto it = _nodeListeners.find(node);
        if (it != _nodeListeners.end()) {
            auto& v = it->second;
            v.erase(std::remove(v.begin(), v.end(), listener), v.end());
            // Empty entries are dropped so the index keeps no key for a node without listeners.
            if (v.empty()) _nodeListeners.erase(it);
        }
    }
    // Cleared only after the index lookup above, which needs the node.
    listener->setAssociatedNode(nullptr);
    // Claims go with the registration, so a listener added again later doesn't receive moves of a
    // touch it claimed before.
    if (listener->getType() == EventListener::Type::TOUCH_ONE_BY_ONE)
        static_cast<EventListenerTouchOneByOne*>(listener)->claimedTouches().clear();
    _needsSweep = true;
    if (_depth == 0) releaseRemoved();
}

// Takes unregistered listeners out of every list, then releases them. The partition is stable
// because list order decides between listeners of equal priority.
void EventDispatcher::releaseRemoved() {
    if (!_needsSweep) return;
    // Reset before the releases: a removal triggered by one of them sets it again and runs its own
    // sweep.
    _needsSweep = false;
    std::vector<EventListener*> gone;
    auto sweep = [&gone](std::vector<EventListener*>& list) {
        auto keep = std::stable_partition(list.begin(), list.end(), [](EventListener* l) { return l->isRegistered(); });
        gone.insert(gone.end(), keep, list.end());
        list.erase(keep, list.end());
    };
    for (auto it = _listeners.begin(); it != _listeners.end();) {
        sweep(it->second);
        // The list is erased when its last listener goes, so event names no longer listened to
        // don't pile up in the map.
        it = it->second.empty() ? _listeners.erase(it) : std::next(it);
    }
    sweep(_pending);
    // Released last: a listener's callback may own nodes whose destructors come back here.
    for (EventListener* l : gone) l->release();
}

// Moves listeners added during a dispatch into their lists in the order they were added. One that
// was added and removed within the same dispatch never reaches a list, and its reference is
// released here.
void EventDispatcher::commitPending() {
    std::vector<EventListener*> pending;
    // Swapped out first, so a release that comes back into the dispatcher doesn't alter the vector
    // being walked.
    pending.swap(_pending);
    for (EventListener* l : pending) {
        if (l->isRegistered()) {
            _listeners[l->getListenerID()].push_back(l);
        } else {
            l->release();
        }
    }
}

// Victims are gathered first because removeEventListener outside a dispatch sweeps, which erases
// from the very lists walked here. The other bulk removals do the same.
void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    std::vector<EventListener*> victims;
    for (auto& [id, list] : _listeners)
        for (EventListener* l : list)
            if (l->getType() == type) victims.push_back(l);
    for (EventListener* l : _pending)
        if (l->getType() == type) victims.push_back(l);
    for (EventListener* l : victims) removeEventListener(l);
}

// Calls f for the node's listeners, then for those of its descendants if recursive. The listeners
// are copied because f may be removeEventListener, which edits or erases the indexed vector.
void EventDispatcher::forNodeListeners(Node* node, bool recursive, const std::function<void(EventListener*)>& f) {
    auto it = _nodeListeners.find(node);
    if (it != _nodeListeners.end()) {
        std::vector<EventListener*> copy = it->second;
        for (EventListener* l : copy) f(l);
    }
    if (recursive)
        for (Node* child : node->getChildren()) forNodeListeners(child, true, f);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    forNodeListeners(node, recursive, [this](EventListener* l) { removeEventListener(l); });
}

// A custom listener's ID is its event name, so the name finds the list directly. Pending listeners
// are not grouped by ID and have to be compared one by one.
void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    std::vector<EventListener*> victims;
    auto it = _listeners.find(eventName);
    if (it != _listeners.end()) victims = it->second;
    for (EventListener* l : _pending)
        if (l->getListenerID() == eventName) victims.push_back(l);
    for (EventListener* l : victims) removeEventListener(l);
}

// Listeners already removed but not yet swept are gathered too; removeEventListener ignores them.
void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> victims;
    for (auto& [id, list] : _listeners) victims.insert(victims.end(), list.begin(), list.end());
    victims.insert(victims.end(), _pending.begin(), _pending.end());
    for (EventListener* l : victims) removeEventListener(l);
}

// No list is reordered here, because sorting happens at each dispatch. A change made inside a
// callback therefore leaves the current event's order alone and counts from the next dispatch.
// Going from 1 to -1 moves the listener from after the scene graph to before it.
void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    if (!listener || !listener->isRegistered()) return;
    if (listener->getAssociatedNode()) {
        logf(LogLevel::Error, "engine", "EventDispatcher::setPriority: listener has scene-graph priority");
        return;
    }
    listener->setFixedPriority(fixedPriority);
}

// Marks only the listeners registered now; one added afterwards takes its paused state from
// whether its node is running.
void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    forNodeListeners(node, recursive, [](EventListener* l) { l->setPaused(true); });
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    forNodeListeners(node, recursive, [](EventListener* l) { l->setPaused(false); });
}

// Counts pending listeners but not removed ones awaiting the sweep, so the answer reflects adds
// and removals made earlier in the same dispatch.
bool EventDispatcher::hasEventListener(const EventListener::ListenerID& id) const {
    auto it = _listeners.find(id);
    if (it != _listeners.end())
        for (EventListener* l : it->second)
            if (l->isRegistered()) return true;
    for (EventListener* l : _pending)
        if (l->isRegistered() && l->getListenerID() == id) return true;
    return false;
}

size_t EventDispatcher::getListenerCount() const {
    size_t n = 0;
    for (auto& [id, list] : _listeners)
        for (EventListener* l : list)
            if (l->isRegistered()) ++n;
    for (EventListener* l : _pending)
        if (l->isRegistered()) ++n;
    return n;
}

// ---- ordering

namespace {

// Draw order of the scene's nodes that have listeners (index grows towards the front).
void drawOrder(Node* node, const std::unordered_set<const Node*>& wanted, std::unordered_map<const Node*, size_t>& out,
               size_t& counter) {
    // Sorting first puts negative local z-orders at the front, which the split into two loops
    // below relies on.
    node->sortAllChildren();
    const auto& children = node->getChildren().raw();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) drawOrder(children[i], wanted, out, counter);
    // A node is numbered after its negative children and before the others: with leaf children at
    // -1 and 0, the first gets 0, the node 1 and the last 2. The counter advances for unwanted
    // nodes as well.
    if (wanted.count(node)) out[node] = counter;
    ++counter;
    for (; i < children.size(); ++i) drawOrder(children[i], wanted, out, counter);
}

}  // namespace

// Returns the registered listeners of one ID in calling order: negative fixed priorities
// ascending, then scene-graph listeners from front to back, then fixed priorities from zero up.
// With fixed priorities 5, -1 and -2 and nodes drawn at 0 and 2, the order is -2, -1, node 2, node
// 0, 5.
std::vector<EventListener*> EventDispatcher::sortedListeners(const EventListener::ListenerID& id) {
    std::vector<EventListener*> result;
    auto it = _listeners.find(id);
    if (it == _listeners.end()) return result;
    std::vector<EventListener*> below, graph, above;
    for (EventListener* l : it->second) {
        if (!l->isRegistered()) continue;
        if (l->getAssociatedNode())
            graph.push_back(l);
        else if (l->getFixedPriority() < 0)
            below.push_back(l);
        else
            above.push_back(l);
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    };
    std::stable_sort(below.begin(), below.end(), byPriority);
    std::stable_sort(above.begin(), above.end(), byPriority);

    std::vector<EventListener*> ordered;
    if (!graph.empty()) {
        Scene* scene = Director::getInstance()->getRunningScene();
        std::unordered_set<const Node*> wanted;
        for (EventListener* l : graph) wanted.insert(l->getAssociatedNode());
        std::unordered_map<const Node*, size_t> order;
        size_t counter = 0;
        if (scene) drawOrder(scene, wanted, order, counter);
        // Nodes outside the running scene hear nothing.
        for (EventListener* l : graph)
            if (order.count(l->getAssociatedNode())) ordered.push_back(l);
        // A higher global z-order wins; within the same one, the node drawn later comes first.
        // Listeners on one node compare equal and keep their list order. The at() calls find every
        // node because the filter above kept only numbered ones.
        std::stable_sort(ordered.begin(), ordered.end(), [&order](const EventListener* a, const EventListener* b) {
            const Node* na = a->getAssociatedNode();
            const Node* nb = b->getAssociatedNode();
            if (na->getGlobalZOrder() != nb->getGlobalZOrder()) return na->getGlobalZOrder() > nb->getGlobalZOrder();
            return order.at(na) > order.at(nb);
        });
    }
    result.reserve(below.size() + ordered.size() + above.size());
    result.insert(result.end(), below.begin(), below.end());
    result.insert(result.end(), ordered.begin(), ordered.end());
    result.insert(result.end(), above.begin(), above.end());
    return result;
}

// Asked again before each call, not just when the snapshot is taken, because an earlier callback
// may have removed, disabled or paused this listener or stopped its node.
bool EventDispatcher::isDeliverable(EventListener* l) const {
    if (!l->isRegistered() || !l->isEnabled() || l->isPaused()) return false;
    Node* node = l->getAssociatedNode();
    return !node || node->isRunning();
}

// ---- dispatch

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) return;
    if (!_enabled) {
        // A touch that ends unheard is nobody's any more: its claims must not outlive it.
        if (event->getType() == Event::Type::TOUCH) {
            auto code = static_cast<EventTouch*>(event)->getEventCode();
            if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED)
                for (Touch* t : static_cast<EventTouch*>(event)->getTouches()) forgetTouch(t);
        }
        return;
    }
    // Counts nesting, since a callback may dispatch another event. Only the outermost call settles
    // additions and removals, so lists aren't swept while an outer dispatch is still at work.
    ++_depth;
    switch (event->getType()) {
        case Event::Type::TOUCH: dispatchTouchEvent(static_cast<EventTouch*>(event)); break;
        case Event::Type::KEYBOARD: dispatchKeyboardEvent(static_cast<EventKeyboard*>(event)); break;
        case Event::Type::CUSTOM: dispatchCustom(static_cast<EventCustom*>(event)); break;
    }
    --_depth;
    if (_depth == 0) {
        // Pending listeners join first, then the sweep covers every list in one pass.
        commitPending();
        releaseRemoved();
    }
}

// The event lives on the stack and is gone when this returns, so a callback must copy what it
// wants to keep instead of holding the event.
void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, const std::string& value, void* userData) {
    EventCustom event(eventName);
    event.setUserData(userData);
    event.setValue(value);
    dispatchEvent(&event);
}

// Drops the touch from every one-by-one listener's claims, including disabled and paused ones that
// didn't hear it end. Otherwise a later touch using the same object would look already claimed.
void EventDispatcher::forgetTouch(Touch* touch) {
    auto it = _listeners.find(EventListenerTouchOneByOne::LISTENER_ID);
    if (it == _listeners.end()) return;
    for (EventListener* l : it->second) {
        auto& claimed = static_cast<EventListenerTouchOneByOne*>(l)->claimedTouches();
        claimed.erase(std::remove(claimed.begin(), claimed.end(), touch), claimed.end());
    }
}

// One-by-one listeners go first, each touch being offered to all of them before the next: touches
// t1 and t2 with listeners A and B give A(t1), B(t1), A(t2), B(t2). All-at-once listeners then get
// the event's whole list, swallowed touches included.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    using Code = EventTouch::EventCode;
    const Code code = event->getEventCode();
    std::vector<RefPtr<EventListener>> oneByOne, allAtOnce;
    for (EventListener* l : sortedListeners(EventListenerTouchOneByOne::LISTENER_ID)) oneByOne.emplace_back(l);
    for (EventListener* l : sortedListeners(EventListenerTouchAllAtOnce::LISTENER_ID)) allAtOnce.emplace_back(l);
    // Not read again: it only retains the touches, so a callback that releases one can't delete it
    // during the walk.
    std::vector<RefPtr<Touch>> touches(event->getTouches().begin(), event->getTouches().end());

    for (Touch* touch : event->getTouches()) {
        for (auto& ref : oneByOne) {
            auto* l = static_cast<EventListenerTouchOneByOne*>(ref.get());
            if (!isDeliverable(l)) continue;
            event->setCurrentTarget(l->getAssociatedNode());
            bool claimed = false;
            if (code == Code::BEGAN) {
                // The callback is copied before the call, so it may replace or clear its own
                // member while running. The other branches copy for the same reason.
                if (auto began = l->onTouchBegan) {
                    claimed = began(touch, event);
                    // A listener that removed itself in its callback gets no claim, as removal has
                    // already cleared its list.
                    if (claimed && l->isRegistered()) l->claimedTouches().push_back(touch);
                }
            } else {
                auto& list = l->claimedTouches();
                // Moves and ends go only to listeners that claimed this touch when it began; for
                // the rest it passes on without counting as claimed.
                if (std::find(list.begin(), list.end(), touch) == list.end()) continue;
                claimed = true;
                std::function<void(Touch*, Event*)> callback;
                if (code == Code::MOVED) callback = l->onTouchMoved;
                if (code == Code::ENDED) callback = l->onTouchEnded;
                if (code == Code::CANCELLED) callback = l->onTouchCancelled;
                if (code != Code::MOVED) {
                    // Taken off the claim before the call, so a nested dispatch cannot end it twice.
                    list.erase(std::remove(list.begin(), list.end(), touch), list.end());
                }
                if (callback) callback(touch, event);
            }
            // Stopping ends the whole event: the remaining touches and the all-at-once listeners
            // are skipped, so the claims of an ended touch must be dropped here too.
            if (event->isStopped()) {
                event->setCurrentTarget(nullptr);
                if (code == Code::ENDED || code == Code::CANCELLED)
                    for (Touch* t : event->getTouches()) forgetTouch(t);
                return;
            }
            // Swallowing ends this touch's walk only. As later listeners never see it begin, they
            // can't claim it and don't hear its moves or end either.
            if (claimed && l->isSwallowTouches()) break;
        }
    }

    for (auto& ref : allAtOnce) {
        auto* l = static_cast<EventListenerTouchAllAtOnce*>(ref.get());
        if (!isDeliverable(l)) continue;
        event->setCurrentTarget(l->getAssociatedNode());
        std::function<void(const std::vector<Touch*>&, Event*)> callback;
        switch (code) {
            case Code::BEGAN: callback = l->onTouchesBegan; break;
            case Code::MOVED: callback = l->onTouchesMoved; break;
            case Code::ENDED: callback = l->onTouchesEnded; break;
            case Code::CANCELLED: callback = l->onTouchesCancelled; break;
        }
        if (callback) callback(event->getTouches(), event);
        if (event->isStopped()) break;
    }
    event->setCurrentTarget(nullptr);
    // An ended touch is nobody's any more (also not a paused listener's).
    if (code == Code::ENDED || code == Code::CANCELLED)
        for (Touch* t : event->getTouches()) forgetTouch(t);
}

void EventDispatcher::dispatchKeyboardEvent(EventKeyboard* event) {
    // The references keep each listener alive through the walk, even if a callback removes it.
    std::vector<RefPtr<EventListener>> listeners;
    for (EventListener* l : sortedListeners(EventListenerKeyboard::LISTENER_ID)) listeners.emplace_back(l);
    for (auto& ref : listeners) {
        auto* l = static_cast<EventListenerKeyboard*>(ref.get());
        if (!isDeliverable(l)) continue;
        event->setCurrentTarget(l->getAssociatedNode());
        auto callback = event->isPressed() ? l->onKeyPressed : l->onKeyReleased;
        if (callback) callback(event->getKeyCode(), event);
        if (event->isStopped()) break;
    }
    event->setCurrentTarget(nullptr);
}

void EventDispatcher::dispatchCustom(EventCustom* event) {
    std::vector<RefPtr<EventListener>> listeners;
    // The event name serves as the listener ID, so an event nobody listens to yields an empty
    // snapshot and no calls.
    for (EventListener* l : sortedListeners(event->getEventName())) listeners.emplace_back(l);
    for (auto& ref : listeners) {
        auto* l = static_cast<EventListenerCustom*>(ref.get());
        if (!isDeliverable(l)) continue;
        event->setCurrentTarget(l->getAssociatedNode());
        l->invoke(event);
        if (event->isStopped()) break;
    }
    event->setCurrentTarget(nullptr);
}

}  // namespace engine
