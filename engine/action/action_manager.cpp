#include "engine/action/action_manager.h"

#include <algorithm>

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/base/small_vector.h"
#include "engine/scene/node.h"

namespace engine {

namespace {
// Most targets run one or two actions: those stay inside the element.
using ActionList = SmallVector<Action*, 2>;
constexpr size_t kElementsPerBlock = 128;
}  // namespace

struct ActionManager::Element {
    Node* target = nullptr;  // retained while the element lives
    bool paused = false;
    bool dead = false;
    // Entries are cleared (not erased) while a pass runs; null slots are compacted after.
    ActionList actions;  // retained
    ActionList incoming;  // added during a pass; retained
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAllActions(); }

// A node of this manager holds its own entry, so asking about a node without actions reads
// only the node; other targets are looked up by address.
bool ActionManager::holdsOwnEntry(const Node* target) const { return target && target->_actionManager == this; }

ActionManager::Element* ActionManager::element(const Node* target) const {
    if (holdsOwnEntry(target)) return static_cast<Element*>(target->_actionEntry);
    Element* const* found = _index.find(target);
    return found ? *found : nullptr;
}

void ActionManager::index(Element* e) {
    if (holdsOwnEntry(e->target))
        e->target->_actionEntry = e;
    else
        _index[e->target] = e;
}

void ActionManager::unindex(Element* e) {
    if (holdsOwnEntry(e->target))
        e->target->_actionEntry = nullptr;
    else
        _index.erase(e->target);
}

ActionManager::Element* ActionManager::newElement() {
    if (_spare.empty()) {
        _blocks.push_back(std::make_unique<Element[]>(kElementsPerBlock));
        Element* block = _blocks.back().get();
        // Handed out from the block's start on.
        for (size_t i = kElementsPerBlock; i-- > 0;) _spare.push_back(block + i);
    }
    Element* e = _spare.back();
    _spare.pop_back();
    return e;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        logf(LogLevel::Error, "engine", "ActionManager::addAction: null action or target");
        return;
    }
    Element* e = element(target);
    if (!e) {
        e = newElement();
        e->target = target;
        e->paused = paused;
        e->dead = false;
        target->retain();
        _elements.push_back(e);
        index(e);
    }
    for (Action* a : e->actions)
        if (a == action) {
            logf(LogLevel::Error, "engine", "ActionManager::addAction: action already running");
            return;
        }
    for (Action* a : e->incoming)
        if (a == action) return;
    action->retain();
    if (_updating) {
        e->incoming.push_back(action);
        _incomingQueued = true;
    } else {
        e->actions.push_back(action);
    }
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Element* e = element(action->getOriginalTarget());
    if (!e) {
        // Search every element: the original target may have been changed.
        for (Element* el : _elements) {
            auto& list = el->actions;
            if (std::find(list.begin(), list.end(), action) != list.end() ||
                std::find(el->incoming.begin(), el->incoming.end(), action) != el->incoming.end()) {
                e = el;
                break;
            }
        }
        if (!e) return;
    }
    for (auto* list : {&e->actions, &e->incoming}) {
        for (Action*& a : *list) {
            if (a == action) {
                a = nullptr;
                _needsPurge = true;
                releaseAction(action);
                purgeElement(e);
                return;
            }
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* e = element(target);
    if (!e) return;
    for (auto* list : {&e->actions, &e->incoming}) {
        for (Action*& a : *list) {
            if (a && a->getTag() == tag && a->getOriginalTarget() == target) {
                Action* gone = a;
                a = nullptr;
                _needsPurge = true;
                releaseAction(gone);
                purgeElement(e);
                return;
            }
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* e = element(target);
    if (!e) return;
    SmallVector<Action*, 4> gone;
    for (auto* list : {&e->actions, &e->incoming}) {
        for (Action*& a : *list) {
            if (a && a->getTag() == tag && a->getOriginalTarget() == target) {
                gone.push_back(a);
                a = nullptr;
                _needsPurge = true;
            }
        }
    }
    for (Action* a : gone) releaseAction(a);
    purgeElement(e);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* e = element(target);
    if (!e) return;
    SmallVector<Action*, 4> gone;
    for (auto* list : {&e->actions, &e->incoming}) {
        for (Action*& a : *list) {
            if (a) gone.push_back(a);
            a = nullptr;
        }
    }
    e->dead = true;
    unindex(e);
    _needsPurge = true;
    for (Action* a : gone) releaseAction(a);
    purgeElement(e);
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets;
    for (Element* e : _elements)
        if (!e->dead) targets.push_back(e->target);
    for (Node* t : targets) removeAllActionsFromTarget(t);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Element* e = element(target);
    if (!e) return nullptr;
    for (auto* list : {&e->actions, &e->incoming})
        for (Action* a : *list)
            if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Element* e = element(target);
    if (!e) return 0;
    size_t n = 0;
    for (auto* list : {&e->actions, &e->incoming})
        for (Action* a : *list)
            if (a) ++n;
    return n;
}

bool ActionManager::isRunning(const Action* action, const Node* target) const {
    Element* e = action ? element(target) : nullptr;
    if (!e) return false;
    for (auto* list : {&e->actions, &e->incoming})
        if (std::find(list->begin(), list->end(), action) != list->end()) return true;
    return false;
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t n = 0;
    for (Element* e : _elements)
        if (!e->dead) n += getNumberOfRunningActionsInTarget(e->target);
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* e = element(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* e = element(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Element* e = element(target);
    return e && e->paused;
}

// On a tree larger than the cache the pass waits on memory: the elements a few steps ahead,
// then their actions and targets, are fetched while the current one steps.
inline void ActionManager::prefetchAhead(size_t at) const {
    const size_t n = _elements.size();
    if (at + 8 < n) __builtin_prefetch(_elements[at + 8]);
    if (at + 4 < n) {
        const Element* e = _elements[at + 4];
        __builtin_prefetch(e->target);
        const size_t count = e->actions.size();
        if (count > 0) __builtin_prefetch(e->actions[0]);
        if (count > 1) __builtin_prefetch(e->actions[1]);
    }
}

void ActionManager::update(float dt) {
    if (_updating) return;
    _updating = true;
    for (size_t ei = 0; ei < _elements.size(); ++ei) {
        prefetchAhead(ei);
        Element* e = _elements[ei];
        if (e->dead || e->paused) continue;
        for (size_t i = 0; i < e->actions.size(); ++i) {
            Action* a = e->actions[i];
            if (!a) continue;
            a->step(dt);
            // The step may have removed the action (its slot is null then).
            if (e->actions[i] == a && a->isDone()) {
                a->stop();
                if (e->actions[i] == a) {
                    e->actions[i] = nullptr;
                    _needsPurge = true;
                    releaseAction(a);
                }
            }
            if (e->dead) break;
        }
    }
    _updating = false;
    std::vector<Action*> released;
    released.swap(_releasedInPass);
    if (_incomingQueued) {
        _incomingQueued = false;
        for (Element* e : _elements) {
            if (e->incoming.empty()) continue;
            for (Action* a : e->incoming)
                if (a) e->actions.push_back(a);
            e->incoming.clear();
            _needsPurge = true;
        }
    }
    for (Action* a : released) a->release();
    purgeDead();
}

// While a pass runs, the manager's references end only after it: an action that is
// stepping (and every action inside it) is never freed under its own call, so steps need
// no reference of their own.
void ActionManager::releaseAction(Action* action) {
    if (_updating)
        _releasedInPass.push_back(action);
    else
        action->release();
}

// One pass over every element, after a frame's update.
void ActionManager::purgeDead() {
    if (!_needsPurge || _updating) return;
    _needsPurge = false;
    std::vector<Node*> released;
    for (Element* e : _elements) {
        compact(e);
        if (e->dead && e->target) {
            released.push_back(e->target);
            e->target = nullptr;
        }
    }
    dropDeadElements();
    // Released last: a target's destructor comes back here.
    for (Node* t : released) t->release();
}

// A removal outside the update touches its own element only, so that removing the actions
// of every node of a tree stays linear in the number of nodes.
void ActionManager::purgeElement(Element* e) {
    if (_updating) return;  // the pass after the update purges
    compact(e);
    if (!e->dead || !e->target) return;
    Node* target = e->target;
    e->target = nullptr;
    // Dead elements are dropped in one sweep once they are half of the list.
    if (++_deadElements * 2 > _elements.size()) dropDeadElements();
    target->release();
}

void ActionManager::compact(Element* e) {
    e->actions.truncate(std::remove(e->actions.begin(), e->actions.end(), nullptr));
    e->incoming.truncate(std::remove(e->incoming.begin(), e->incoming.end(), nullptr));
    if (!e->dead && e->actions.empty() && e->incoming.empty()) {
        e->dead = true;
        unindex(e);
    }
}

void ActionManager::dropDeadElements() {
    auto kept = std::remove_if(_elements.begin(), _elements.end(), [this](Element* e) {
        if (!e->dead || e->target) return false;
        e->actions.clear();
        e->incoming.clear();
        _spare.push_back(e);
        return true;
    });
    _elements.erase(kept, _elements.end());
    _deadElements = 0;
}

}  // namespace engine
