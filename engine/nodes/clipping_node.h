#pragma once
// Clips its children to the shape its stencil node draws (or to everything outside it when
// inverted), through the stencil buffer: one stencil bit per nesting level, so clipping
// nodes nest up to eight deep. With an alpha threshold below 1 only stencil pixels whose
// alpha is above it count.
#include "engine/render/render_command.h"
#include "engine/scene/node.h"

namespace engine {

class ClippingNode : public Node {
public:
    ClippingNode() = default;
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    bool init() override;
    virtual bool init(Node* stencil);
    ~ClippingNode() override;

    Node* getStencil() const { return _stencil; }
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float threshold);
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();
    void applyAlphaProgram(Node* node);

    Node* _stencil = nullptr;
    float _alphaThreshold = 1;
    bool _inverted = false;

    // Stencil state saved by onBeforeVisit and restored by onAfterVisit.
    struct SavedStencil {
        GLboolean enabled = GL_FALSE;
        GLint writeMask = 0, func = 0, ref = 0, valueMask = 0, fail = 0, depthFail = 0, pass = 0;
        GLboolean depthWriteMask = GL_TRUE;
    } _saved;
    int _layer = -1;  // -1: this visit does not clip (too deep)

    CustomCommand _beforeVisitCommand;
    CustomCommand _afterDrawStencilCommand;
    CustomCommand _afterVisitCommand;
};

}  // namespace engine
