#pragma once
// KQLayer: the framework layer, the engine's layer joined with the touch mix-in. It adds
// an optional rectangular clip drawn with the scissor test (nested clips intersect, and a
// screen capture reuses the rectangle of the last normal frame), a protected node drawn
// between the layer and its children, touch and content rectangles made from its
// framework children, and the forwarding of image loading and suffix swaps to them.
// Main thread only.
#include <string>

#include "engine/render/render_command.h"
#include "engine/scene/layer.h"
#include "toolkit/layers/kq_protected_node.h"
#include "toolkit/touch/kq_base.h"

class KQLayer : public engine::Layer, public KQBase {
public:
    KQLayer();
    ~KQLayer() override;
    static KQLayer* create();
    bool init() override;

    // ---- clip area ----
    // The rect is in the layer's own space, or in its parent's with inParentSpace; turns
    // the clip on.
    void setClipArea(const engine::Rect& rect, bool inParentSpace);
    void setClipEnabled(bool enabled) { _clipEnabled = enabled; }
    bool isClipAreaEnabled() const { return _clipEnabled; }
    const engine::Rect& getClipArea() const { return _clipRect; }
    // The clip in screen pixels as last applied in a normal frame.
    const engine::Rect& getScissorRect() const { return _scissorRect; }

    // ---- protected node ----
    engine::Node* getProtectedNode() { return _protectedNode.get(this); }
    bool hasProtectedNode() const { return _protectedNode.has(); }

    // ---- rectangles and images (the mix-in's host slots come first, in this order) ----
    // Seeds the content rectangle's bounds; nothing here.
    virtual void initContentRectInWorldEdge(float& minX, float& minY, float& maxX, float& maxY);
    // Shows the layer and loads the images of its framework children.
    void loadSpriteTexture(bool async) override;
    // Hides the layer and unloads the images of its framework children.
    void unloadSpriteTexture() override;
    engine::Size getContentScaleSize() override;
    // The union of the framework children's rectangles; the layer's own rect without them.
    engine::Rect getContentRectInWorld() override;
    engine::Rect getContentRectInNode() override;
    virtual engine::Rect getSelfRectInWorld();
    virtual engine::Rect getSelfRectInNode();
    // A new auto-released layer with this one's settings and copies of its children;
    // null when it cannot be built.
    KQBase* clone(bool withTouch, bool withPlainNodes) override;
    void loadSpriteTextureAddSuffix(const std::string& suffix, const std::string& fileName, bool async) override;
    void loadSpriteTextureRemoveSuffix(const std::string& suffix, bool async) override;

    // ---- engine steps ----
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override;
    void update(float dt) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const engine::Color3B& parentColor) override;
    void setCascadeOpacityEnabled(bool enabled) override;
    void setCascadeColorEnabled(bool enabled) override;
    // The engine's camera mask is not virtual: this hides it so the protected node follows.
    void setCameraMask(unsigned short mask, bool applyChildren = true);

private:
    void visitContent(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags);
    void onClipBegin();
    void onClipEnd();

    engine::Rect _clipRect;
    bool _clipInParentSpace = false;
    bool _clipEnabled = false;
    engine::Rect _scissorRect;
    bool _scissorWasOn = false;
    engine::Rect _previousScissorBox;
    engine::CustomCommand _clipBeginCommand;
    engine::CustomCommand _clipEndCommand;
    KQProtectedNode _protectedNode;
};
