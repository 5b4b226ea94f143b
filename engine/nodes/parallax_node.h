#pragma once
// Moves its children by ratios of its own absolute position (its position plus every
// ancestor's), each child offset by a fixed amount. The process-wide visit offset is added to
// that position while a capture draws the node elsewhere, so the layers line up as on screen.
#include <vector>

#include "engine/scene/node.h"

namespace engine {

class ParallaxNode : public Node {
public:
    ParallaxNode();
    static ParallaxNode* create();

    void addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset);
    // Without a ratio a child moves with the node (ratio 1, offset 0); logged.
    using Node::addChild;
    void addChild(Node* child, int z, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    static void setVisitPositionOffset(const Vec2& offset);
    static const Vec2& getVisitPositionOffset();

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    struct Entry {
        Node* child;
        Vec2 ratio;
        Vec2 offset;
    };
    Vec2 absolutePosition() const;

    std::vector<Entry> _entries;
    Vec2 _lastPosition{-1e30f, -1e30f};
};

}  // namespace engine
