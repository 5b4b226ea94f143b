#include "engine/nodes/parallax_node.h"

#include "engine/base/log.h"

namespace engine {

namespace {
Vec2 s_visitPosOffset;
}  // namespace

ParallaxNode::ParallaxNode() = default;

ParallaxNode* ParallaxNode::create() { return createWithInit<ParallaxNode>(); }

void ParallaxNode::setVisitPositionOffset(const Vec2& offset) { s_visitPosOffset = offset; }

const Vec2& ParallaxNode::getVisitPositionOffset() { return s_visitPosOffset; }

void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset) {
    if (!child || child->getParent()) return;
    _entries.push_back({child, ratio, offset});
    Vec2 pos = absolutePosition();
    child->setPosition(pos.x * ratio.x + offset.x, pos.y * ratio.y + offset.y);
    Node::addChild(child, z, child->getName());
    _lastPosition = Vec2(-1e30f, -1e30f);
}

void ParallaxNode::addChild(Node* child, int z, const std::string& name) {
    if (!child || child->getParent()) return;
    log("ParallaxNode: child added without a ratio; it moves with the node");
    child->setName(name);
    addChild(child, z, Vec2(1, 1), Vec2::ZERO);
}

void ParallaxNode::removeChild(Node* child, bool cleanup) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it)
        if (it->child == child) {
            _entries.erase(it);
            break;
        }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    _entries.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

Vec2 ParallaxNode::absolutePosition() const {
    Vec2 pos = _position;
    for (const Node* n = _parent; n; n = n->getParent()) pos += n->getPosition();
    return pos;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Vec2 pos = absolutePosition() + s_visitPosOffset;
    if (pos != _lastPosition) {
        // The node's own movement cancels out for ratio 0 and passes through for ratio 1.
        for (const Entry& e : _entries)
            e.child->setPosition(-pos.x + pos.x * e.ratio.x + e.offset.x, -pos.y + pos.y * e.ratio.y + e.offset.y);
        _lastPosition = pos;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

}  // namespace engine
