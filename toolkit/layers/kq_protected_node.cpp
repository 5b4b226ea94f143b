/*
 * Creates and drives a node that belongs to a host without being in its child list. Because of
 * that, nothing reaches the node through the host's own recursion over children: the host has to
 * forward each step here, and visit stands in for its child loop. Only get and, on the receiving
 * side, cloneChildrenInto create the node, while the forwarding methods do nothing until it
 * exists.
 */
#include "toolkit/layers/kq_protected_node.h"

#include "engine/scene/node.h"
#include "toolkit/touch/kq_base.h"

using engine::Node;

Node* KQProtectedNode::get(Node* host) {
    if (_node) return _node;
    _node = Node::create();
    _node->setCascadeColorEnabled(true);
    _node->setCascadeOpacityEnabled(true);
    if (host) {
        // There is no parent link to pass these values down, so they are seeded here. A host that
        // does not cascade gives 255 and white, which leave the node's own opacity and colour
        // unchanged.
        _node->updateDisplayedOpacity(host->isCascadeOpacityEnabled() ? host->getDisplayedOpacity() : 255);
        _node->updateDisplayedColor(host->isCascadeColorEnabled() ? host->getDisplayedColor()
                                                                  : engine::Color3B::WHITE);
        _node->setCameraMask(host->getCameraMask(), true);
        // Its timers, actions and listeners would stay paused until the host re-entered.
        if (host->isRunning()) _node->onEnter();
    }
    return _node;
}

void KQProtectedNode::visit(Node* host, engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    // Sorting puts the children of negative z order at the front, so one index can split the list.
    // With z orders -2, -1, 0, 5 the first loop stops at i = 2 and the last loop resumes there.
    host->sortAllChildren();
    const auto& children = host->getChildren();
    size_t i = 0;
    for (; i < children.size() && children.at(i)->getLocalZOrder() < 0; ++i)
        children.at(i)->visit(renderer, transform, flags);
    host->draw(renderer, transform, flags);
    if (_node) _node->visit(renderer, transform, flags);
    for (; i < children.size(); ++i) children.at(i)->visit(renderer, transform, flags);
}

void KQProtectedNode::onEnter() {
    if (_node) _node->onEnter();
}

void KQProtectedNode::onExit() {
    if (_node) _node->onExit();
}

void KQProtectedNode::onEnterTransitionDidFinish() {
    if (_node) _node->onEnterTransitionDidFinish();
}

void KQProtectedNode::onExitTransitionDidStart() {
    if (_node) _node->onExitTransitionDidStart();
}

void KQProtectedNode::cleanup() {
    if (_node) _node->cleanup();
}

void KQProtectedNode::updateDisplayedOpacity(uint8_t opacity) {
    if (_node) _node->updateDisplayedOpacity(opacity);
}

void KQProtectedNode::updateDisplayedColor(const engine::Color3B& color) {
    if (_node) _node->updateDisplayedColor(color);
}

void KQProtectedNode::setCameraMask(unsigned short mask, bool applyChildren) {
    if (_node) _node->setCameraMask(mask, applyChildren);
}

void KQProtectedNode::cloneChildrenInto(Node* toHost, KQProtectedNode& to, bool withTouch, bool withPlainNodes) const {
    // The target's node is created on demand by get, but only when there is a node here to copy
    // from.
    if (_node) KQBase::cloneChildNodes(_node, to.get(toHost), withTouch, withPlainNodes);
}
