#pragma once
// Steps the running actions of every node once a frame. Targets are retained while they
// have actions; actions added during a frame first step in the next one. Actions removed
// during a frame are released when the frame's pass ends.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/base/pointer_map.h"

namespace engine {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts action on target (startWithTarget is called now).
    void addAction(Action* action, Node* target, bool paused);
    // Removal does not call stop().
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    // Whether action runs on target here (added and not removed since).
    bool isRunning(const Action* action, const Node* target) const;
    size_t getNumberOfRunningActions() const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;
    void update(float dt);

private:
    struct Element;
    // A node of this manager keeps its entry itself; other targets are in _index.
    bool holdsOwnEntry(const Node* target) const;
    Element* element(const Node* target) const;
    void index(Element* e);
    void unindex(Element* e);
    Element* newElement();
    void prefetchAhead(size_t at) const;
    void purgeDead();
    void purgeElement(Element* e);
    void releaseAction(Action* action);
    void compact(Element* e);
    void dropDeadElements();

    std::vector<Element*> _elements;  // in order of first action
    // Elements live in blocks the manager owns, so that the elements of a tree built at once
    // lie together; dropped ones wait in _spare for the next target.
    std::vector<std::unique_ptr<Element[]>> _blocks;
    std::vector<Element*> _spare;
    PointerMap<Element*> _index;  // targets that are not nodes of this manager
    bool _updating = false;
    bool _needsPurge = false;
    bool _incomingQueued = false;  // an action was added during the pass
    std::vector<Action*> _releasedInPass;  // references to drop when the pass ends
    size_t _deadElements = 0;  // dead elements whose target is released, not yet dropped
};

}  // namespace engine
