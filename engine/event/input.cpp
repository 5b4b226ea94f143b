/*
 * Collects injected touches and keys from any thread in one locked queue and turns them into
 * dispatcher events when deliverQueued() runs. Arrival order is kept: only neighbouring touch
 * entries of one kind are merged, so a key between two moves splits them into separate events. A
 * map of live touches keeps one Touch per finger id from its began to its end or cancel, which
 * lets start and previous points carry over between events.
 */
#include "engine/event/input.h"

#include <map>
#include <mutex>
#include <vector>

#include "engine/base/log.h"
#include "engine/event/event.h"
#include "engine/event/event_dispatcher.h"
#include "engine/event/touch.h"
#include "engine/scene/director.h"

namespace engine {
namespace {

enum class Kind { Began, Moved, Ended, Cancelled, KeyDown, KeyUp };

struct Queued {
    Kind kind;
    // Finger id for touches, key code for the two key kinds, which leave pos at its default.
    int id;
    Vec2 pos;
};

std::mutex g_mutex;
std::vector<Queued> g_queue;
// Live touches by id (main thread only). Never destroyed, so a touch still down at exit
// stays reachable.
std::map<int, Touch*>& liveTouches() {
    static auto* live = new std::map<int, Touch*>();
    return *live;
}

void push(Kind kind, int id, const Vec2& pos) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_queue.push_back({kind, id, pos});
}

bool isTouch(Kind k) { return k != Kind::KeyDown && k != Kind::KeyUp; }

EventTouch::EventCode codeOf(Kind k) {
    switch (k) {
        case Kind::Began: return EventTouch::EventCode::BEGAN;
        case Kind::Moved: return EventTouch::EventCode::MOVED;
        case Kind::Ended: return EventTouch::EventCode::ENDED;
        // Cancelled lands here. Key kinds would too, so deliverQueued() filters them out first.
        default: return EventTouch::EventCode::CANCELLED;
    }
}

}  // namespace

void Input::touchBegan(int id, const Vec2& p) { push(Kind::Began, id, p); }
void Input::touchMoved(int id, const Vec2& p) { push(Kind::Moved, id, p); }
void Input::touchEnded(int id, const Vec2& p) { push(Kind::Ended, id, p); }
void Input::touchCancelled(int id, const Vec2& p) { push(Kind::Cancelled, id, p); }
void Input::keyPressed(int code) { push(Kind::KeyDown, code, Vec2()); }
void Input::keyReleased(int code) { push(Kind::KeyUp, code, Vec2()); }

size_t Input::pendingCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_queue.size();
}

void Input::reset() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_queue.clear();
    }
    for (auto& [id, t] : liveTouches()) t->release();
    liveTouches().clear();
}

void Input::deliverQueued() {
    std::vector<Queued> queue;
    {
        // Swapping the queue out keeps the lock off during dispatch: a listener may inject input
        // without blocking on g_mutex, and that input waits for the next call.
        std::lock_guard<std::mutex> lock(g_mutex);
        queue.swap(g_queue);
    }
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    auto& live = liveTouches();
    size_t i = 0;
    while (i < queue.size()) {
        const Queued& q = queue[i];
        if (!isTouch(q.kind)) {
            EventKeyboard event(static_cast<EventKeyboard::KeyCode>(q.id), q.kind == Kind::KeyDown);
            dispatcher->dispatchEvent(&event);
            ++i;
            continue;
        }
        // One event for a run of the same kind, each finger once (as a platform reports them).
        Kind kind = q.kind;
        std::vector<Touch*> touches;
        std::vector<int> ids;
        for (; i < queue.size() && queue[i].kind == kind; ++i) {
            const Queued& e = queue[i];
            bool seen = false;
            for (int id : ids) seen = seen || id == e.id;
            // Moves of fingers 1, 2, 1 go out as {1, 2} and then {1}; merging the last would
            // update touch 1 twice before listeners saw the first step. ids is empty when a run
            // starts, so i advances at least once.
            if (seen) break;
            auto found = live.find(e.id);
            if (kind == Kind::Began) {
                if (found != live.end()) {
                    log("Input: touch %d began twice; ignored", e.id);
                    continue;
                }
                auto* t = new Touch();
                t->setTouchInfo(e.id, e.pos);
                // The map owns the reference from new; it is given back after an end or cancel, or
                // in reset().
                live[e.id] = t;
                touches.push_back(t);
            } else {
                if (found == live.end()) continue;  // a touch that never began
                found->second->setTouchInfo(e.id, e.pos);
                touches.push_back(found->second);
            }
            ids.push_back(e.id);
        }
        if (touches.empty()) continue;
        // A listener may call reset(), which releases the live touches; this extra reference keeps
        // them valid until the last loop.
        for (Touch* t : touches) t->retain();
        EventTouch event;
        event.setEventCode(codeOf(kind));
        event.setTouches(touches);
        dispatcher->dispatchEvent(&event);
        if (kind == Kind::Ended || kind == Kind::Cancelled) {
            for (Touch* t : touches) {
                auto found = live.find(t->getID());
                // After a reset() during dispatch the entry is gone and its reference already
                // released, so a second release here would be one too many.
                if (found != live.end() && found->second == t) {
                    live.erase(found);
                    t->release();
                }
            }
        }
        for (Touch* t : touches) t->release();
    }
}

}  // namespace engine
