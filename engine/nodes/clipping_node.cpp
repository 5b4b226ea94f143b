/*
 * Limits the drawing of child nodes to the area covered by a stencil node, or to the area outside
 * it when inverted. Visiting queues a fixed sequence: prepare the stencil buffer, draw the
 * stencil, switch to testing, draw the children, restore the GL state. Each nesting level uses one
 * stencil bit, and s_layer follows the depth while the commands run, so the prepare and restore
 * steps must stay paired. The stencil is not a child, so lifecycle events are passed to it by
 * hand.
 */
#include "engine/nodes/clipping_node.h"

#include "engine/base/log.h"
#include "engine/nodes/sprite.h"
#include "engine/render/gl_program_cache.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

// One bit per level allows layers 0 to 7.
constexpr int kStencilBits = 8;
int s_layer = -1;  // the innermost stencil layer in use while commands run

}  // namespace

ClippingNode* ClippingNode::create() { return createWithInit<ClippingNode>(); }

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* node = new ClippingNode();
    if (node->init(stencil)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil) {
    if (!Node::init()) return false;
    setStencil(stencil);
    _alphaThreshold = 1;
    _inverted = false;
    return true;
}

ClippingNode::~ClippingNode() {
    if (_stencil) {
        _stencil->cleanup();
        _stencil->release();
    }
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == _stencil) return;
    // The new stencil is retained before the old one is released, because the old one may hold the
    // last other reference to it, for example as its parent.
    if (stencil) stencil->retain();
    if (_stencil) {
        if (_running) _stencil->onExit();
        _stencil->release();
    }
    _stencil = stencil;
    // A stencil set while this node is running has missed onEnter, so it is sent here.
    if (_stencil && _running) _stencil->onEnter();
    if (_stencil && _alphaThreshold < 1) applyAlphaProgram(_stencil);
}

void ClippingNode::setAlphaThreshold(float threshold) {
    _alphaThreshold = threshold;
    if (_stencil && _alphaThreshold < 1) applyAlphaProgram(_stencil);
}

// Walks the stencil's tree as it stands now; sprites added to it later need another
// setAlphaThreshold call. Each sprite gets its own program state to carry the threshold.
void ClippingNode::applyAlphaProgram(Node* node) {
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
        if (GLProgramState* state = program ? GLProgramState::create(program) : nullptr) {
            state->setUniformFloat("CC_alpha_value", _alphaThreshold);
            sprite->setGLProgramState(state);
        }
    }
    for (Node* child : node->getChildren()) applyAlphaProgram(child);
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (_stencil) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (_stencil) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    // On the way out the stencil is told before this node, the reverse of the order on entering.
    if (_stencil) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (_stencil) _stencil->onExit();
    Node::onExit();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Without children there is nothing to clip, so the stencil is not drawn either.
    if (!_visible || _children.empty()) return;
    if (!_stencil) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _beforeVisitCommand.init(_globalZOrder);
    _beforeVisitCommand.setOwner(this);
    _beforeVisitCommand.func = [this] { onBeforeVisit(); };
    renderer->addCommand(&_beforeVisitCommand);
    // Visited with this node's own transform, so the stencil is placed in the same space as the
    // children.
    _stencil->visit(renderer, _modelViewTransform, flags);
    _afterDrawStencilCommand.init(_globalZOrder);
    _afterDrawStencilCommand.setOwner(this);
    _afterDrawStencilCommand.func = [this] { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCommand);

    sortAllChildren();
    const auto& children = _children.raw();
    size_t i = 0;
    // Children with a negative local z order go behind the node's own drawing, the others in
    // front.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        children[i]->visit(renderer, _modelViewTransform, flags);
    draw(renderer, _modelViewTransform, flags);
    for (; i < children.size(); ++i) children[i]->visit(renderer, _modelViewTransform, flags);

    _afterVisitCommand.init(_globalZOrder);
    _afterVisitCommand.setOwner(this);
    _afterVisitCommand.func = [this] { onAfterVisit(); };
    renderer->addCommand(&_afterVisitCommand);
}

void ClippingNode::onBeforeVisit() {
    if (!Renderer::hasGL()) return;
    if (s_layer + 1 >= kStencilBits) {
        // No stencil bit left: draw unclipped rather than not at all.
        log("ClippingNode: nested too deep, drawn without clipping");
        // The -1 makes the two later commands return early, so s_layer is not lowered for a level
        // that was never opened.
        _layer = -1;
        return;
    }
    _layer = ++s_layer;
    const GLint maskLayer = 1 << _layer;
    // The whole stencil state is saved because, for a nested node, it holds the outer node's test,
    // which must apply again afterwards.
    _saved.enabled = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &_saved.writeMask);
    glGetIntegerv(GL_STENCIL_FUNC, &_saved.func);
    glGetIntegerv(GL_STENCIL_REF, &_saved.ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &_saved.valueMask);
    glGetIntegerv(GL_STENCIL_FAIL, &_saved.fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &_saved.depthFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &_saved.pass);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_saved.depthWriteMask);

    glEnable(GL_STENCIL_TEST);
    // This layer's bit starts "allowed" everywhere when inverted, "refused" otherwise.
    glStencilMask(static_cast<GLuint>(maskLayer));
    // The clear obeys the write mask, so even 0xff changes only this layer's bit and leaves the
    // outer nodes' bits alone.
    glClearStencil(_inverted ? 0xff : 0);
    glClear(GL_STENCIL_BUFFER_BIT);
    // Depth writes are off so that the unseen stencil shape cannot hide the children drawn after
    // it.
    glDepthMask(GL_FALSE);
    // The stencil's pixels never reach the colour buffer; they only set (or clear) the bit.
    glStencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer));
    // GL_NEVER fails every fragment, so the first operation is the one that acts: it writes this
    // layer's bit, or zeroes it when inverted.
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void ClippingNode::onAfterDrawStencil() {
    if (!Renderer::hasGL() || _layer < 0) return;
    glDepthMask(_saved.depthWriteMask);
    const GLint maskLayer = 1 << _layer;
    // For layer 2 the mask is 4 and the bits below it are 3, giving 7: a pixel must have all three
    // bits set.
    const GLint maskLayerLE = maskLayer | (maskLayer - 1);
    // Draw where this bit and every outer clipping node's bit are set.
    glStencilFunc(GL_EQUAL, maskLayerLE, static_cast<GLuint>(maskLayerLE));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void ClippingNode::onAfterVisit() {
    if (!Renderer::hasGL() || _layer < 0) return;
    glStencilFunc(static_cast<GLenum>(_saved.func), _saved.ref, static_cast<GLuint>(_saved.valueMask));
    glStencilOp(static_cast<GLenum>(_saved.fail), static_cast<GLenum>(_saved.depthFail),
                static_cast<GLenum>(_saved.pass));
    glStencilMask(static_cast<GLuint>(_saved.writeMask));
    // onBeforeVisit turned the test on, so it is turned off only if it was off before; an outer
    // clipping node still needs it.
    if (!_saved.enabled) glDisable(GL_STENCIL_TEST);
    --s_layer;
    _layer = -1;
}

}  // namespace engine
