#include "engine/action/action_manager.h"

#include <algorithm>

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace engine {

struct ActionManager::Element {
    Node* target = nullptr;  // retained while the element lives
    bool paused = false;
    bool dead = false;
    // Entries are cleared (not erased) while a pass runs; null slots are compacted after.
    std::vector<Action*> actions;  // retained
    std::vector<Action*> incoming;  // added during a pass; retained
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Element* ActionManager::element(const Node* target) const {
    Element* const* found = _index.find(target);
    return found ? *found : nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        logf(LogLevel::Error, "engine", "ActionManager::addAction: null action or target");
        return;
    }
    Element* e = element(target);
    if (!e) {
        auto owned = std::make_unique<Element>();
        e = owned.get();
        e->target = target;
        e->paused = paused;
        target->retain();
        _elements.push_back(std::move(owned));
        _index[target] = e;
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
        for (auto& el : _elements) {
            auto& list = el->actions;
            if (std::find(list.begin(), list.end(), action) != list.end() ||
                std::find(el->incoming.begin(), el->incoming.end(), action) != el->incoming.end()) {
                e = el.get();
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
    std::vector<Action*> gone;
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
    std::vector<Action*> gone;
    for (auto* list : {&e->actions, &e->incoming}) {
        for (Action*& a : *list) {
            if (a) gone.push_back(a);
            a = nullptr;
        }
    }
    e->dead = true;
    _index.erase(target);
    _needsPurge = true;
    for (Action* a : gone) releaseAction(a);
    purgeElement(e);
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets;
    for (auto& e : _elements)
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
    for (auto& e : _elements)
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

void ActionManager::update(float dt) {
    if (_updating) return;
    _updating = true;
    for (size_t ei = 0; ei < _elements.size(); ++ei) {
        Element* e = _elements[ei].get();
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
    for (auto& e : _elements) {
        if (e->incoming.empty()) continue;
        for (Action* a : e->incoming)
            if (a) e->actions.push_back(a);
        e->incoming.clear();
        _needsPurge = true;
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
    for (auto& e : _elements) {
        compact(e.get());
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
    auto& list = e->actions;
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    auto& in = e->incoming;
    in.erase(std::remove(in.begin(), in.end(), nullptr), in.end());
    if (!e->dead && list.empty() && in.empty()) {
        e->dead = true;
        _index.erase(e->target);
    }
}

void ActionManager::dropDeadElements() {
    _elements.erase(std::remove_if(_elements.begin(), _elements.end(),
                                   [](const std::unique_ptr<Element>& e) { return e->dead && !e->target; }),
                    _elements.end());
    _deadElements = 0;
}

}  // namespace engine
