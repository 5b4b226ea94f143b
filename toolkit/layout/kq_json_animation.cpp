/*
 * Keeps nodes and their actions in two parallel lists and starts, stops or queries them pair by
 * pair. Stopping and querying go by the action's tag, so they depend on tags being set before
 * playing.
 */
#include "toolkit/layout/kq_json_animation.h"

using engine::Action;
using engine::Node;

void KQJsonAnimation::addNodeAction(Node* node, Action* action) {
    // Both are appended or neither, so that one index stays valid for both lists.
    if (!node || !action) return;
    _nodes.emplace_back(node);
    _actions.emplace_back(action);
}

void KQJsonAnimation::playAnimation(bool stopAll) {
    for (size_t i = 0; i < _nodes.size(); ++i) {
        Node* node = _nodes[i].get();
        Action* action = _actions[i].get();
        if (stopAll) {
            node->stopAllActions();
        } else {
            node->stopActionByTag(action->getTag());
            // Another action of the same tag may have been stopped in its place.
            node->stopAction(action);
        }
        // The same action object is run each time, so both branches above first take it off the
        // node.
        node->runAction(action);
    }
}

void KQJsonAnimation::stopAnimation() {
    for (size_t i = 0; i < _nodes.size(); ++i) _nodes[i]->stopActionByTag(_actions[i]->getTag());
}

bool KQJsonAnimation::isAnimationPlaying() const {
    for (size_t i = 0; i < _nodes.size(); ++i)
        if (_nodes[i]->getActionByTag(_actions[i]->getTag())) return true;
    return false;
}

void KQJsonAnimation::raiseDuration(float seconds) {
    // Keeps the largest value seen: 1.5, 0.8 and 2.0 in turn leave 2.0.
    if (seconds > _duration) _duration = seconds;
}
