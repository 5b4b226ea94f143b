#include "toolkit/layers/kq_protected_node.h"

#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "toolkit/touch/kq_base.h"

using engine::Node;

namespace {

// Reaches the mix-in's copier of plain drawing nodes (sprites, nine-slice sprites).
struct PlainCopier : KQBase {
    using KQBase::clonePlainDrawingNode;
};

// A copy of a plain child for the protected node, as the mix-in's cloneSubNodes makes
// them for ordinary children; null for kinds it skips.
Node* clonePlainChild(Node* child) {
    if (auto* gradient = dynamic_cast<engine::LayerGradient*>(child)) {
        auto* copy = engine::LayerGradient::create(engine::Color4B(gradient->getStartColor(), gradient->getStartOpacity()),
                                                   engine::Color4B(gradient->getEndColor(), gradient->getEndOpacity()),
                                                   gradient->getVector());
        if (copy) copy->setContentSize(gradient->getContentSize());
        return copy;
    }
    if (auto* colour = dynamic_cast<engine::LayerColor*>(child))
        return engine::LayerColor::create(colour->getColor4B(), colour->getContentSize().width,
                                          colour->getContentSize().height);
    return PlainCopier::clonePlainDrawingNode(child);
}

}  // namespace

Node* KQProtectedNode::get(Node* host) {
    if (_node) return _node;
    _node = Node::create();
    _node->setCascadeColorEnabled(true);
    _node->setCascadeOpacityEnabled(true);
    if (host) {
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
    if (!_node) return;
    for (Node* child : _node->getChildren()) {
        if (KQBase* base = KQBase::convertToKQBase(child)) {
            if (KQBase* copy = base->clone(withTouch, withPlainNodes))
                to.get(toHost)->addChild(copy->nodeInstance(), child->getLocalZOrder(), child->getTag());
            continue;
        }
        if (!withPlainNodes) continue;
        Node* copy = clonePlainChild(child);
        if (!copy) continue;
        copy->setPosition(child->getPosition());
        copy->setScaleX(child->getScaleX());
        copy->setScaleY(child->getScaleY());
        copy->setRotationSkewX(child->getRotationSkewX());
        copy->setRotationSkewY(child->getRotationSkewY());
        copy->setVisible(child->isVisible());
        copy->setAnchorPoint(child->getAnchorPoint());
        to.get(toHost)->addChild(copy, child->getLocalZOrder(), child->getTag());
    }
}
