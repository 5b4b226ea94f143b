#pragma once
// KQJsonAnimation: one named animation of a 1.x layout file, a plain record owned by its
// layout. Each animated node has one action (a sequence of eased steps, repeated for ever
// when the animation loops) tagged with the node's "ActionTag"; playing again runs the same
// action objects again, so a node plays one copy of an animation at a time.
//
// The record holds a reference to each node as well as to its action, so playing or stopping
// after a node left the tree (or the layout's registry) never reaches a destroyed node.
// Main thread only.
#include <vector>

#include "engine/action/action.h"
#include "engine/base/ref.h"
#include "engine/scene/node.h"

class KQJsonAnimation {
public:
    explicit KQJsonAnimation(bool loop) : _loop(loop) {}
    KQJsonAnimation(const KQJsonAnimation&) = delete;
    KQJsonAnimation& operator=(const KQJsonAnimation&) = delete;

    // Appends a node with its action; null for either is ignored.
    void addNodeAction(engine::Node* node, engine::Action* action);
    // Each node in order: with stopAll every action of the node is stopped, otherwise only
    // the one carrying this node's action tag; then the node runs its action.
    void playAnimation(bool stopAll);
    // Each node stops the action carrying its action's tag.
    void stopAnimation();
    // True when some node runs an action with its action's tag.
    bool isAnimationPlaying() const;

    // Seconds: the end time of the latest key frame over all nodes.
    float getDuration() const { return _duration; }
    // Raises the duration to seconds when that is larger.
    void raiseDuration(float seconds);
    bool isLoop() const { return _loop; }
    size_t getNodeCount() const { return _nodes.size(); }
    engine::Node* getNode(size_t index) const { return index < _nodes.size() ? _nodes[index].get() : nullptr; }
    engine::Action* getAction(size_t index) const { return index < _actions.size() ? _actions[index].get() : nullptr; }

private:
    std::vector<engine::RefPtr<engine::Node>> _nodes;
    std::vector<engine::RefPtr<engine::Action>> _actions;  // parallel to _nodes
    float _duration = 0;
    bool _loop = false;
};
