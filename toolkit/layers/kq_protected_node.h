#pragma once
// The protected node of a framework layer or sprite: a plain node, created on first
// request, that is not a child of its host but is drawn by it between the host's own
// drawing and its children of non-negative z order. The host passes its life-cycle steps,
// its displayed colour and opacity and its camera mask on to it.
#include <cstdint>

#include "engine/base/ref.h"
#include "engine/math/color.h"
#include "engine/math/transform.h"

namespace engine {
class Node;
class Renderer;
}  // namespace engine

class KQProtectedNode {
public:
    KQProtectedNode() = default;
    KQProtectedNode(const KQProtectedNode&) = delete;
    KQProtectedNode& operator=(const KQProtectedNode&) = delete;

    // The node, made on first call with cascading colour and opacity on and the host's
    // displayed colour and opacity; one made while the host runs enters at once.
    engine::Node* get(engine::Node* host);
    bool has() const { return _node != nullptr; }

    // The host's drawing once its transform is processed: children of negative z, the host
    // itself, the protected node, then the remaining children.
    void visit(engine::Node* host, engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags);

    // Each does nothing while the node does not exist.
    void onEnter();
    void onExit();
    void onEnterTransitionDidFinish();
    void onExitTransitionDidStart();
    void cleanup();
    void updateDisplayedOpacity(uint8_t opacity);
    void updateDisplayedColor(const engine::Color3B& color);
    void setCameraMask(unsigned short mask, bool applyChildren);

    // Clones of this node's children added to the protected node of toHost.
    void cloneChildrenInto(engine::Node* toHost, KQProtectedNode& to, bool withTouch, bool withPlainNodes) const;

private:
    engine::RefPtr<engine::Node> _node;
};
