/*
 * Gathers the quads of all visible sprites below the node into one array and hands them to the
 * renderer as one command. visit() rebuilds the array by walking the children with collect(), then
 * draw() submits it with the batch's texture, program state and blend function. Direct children
 * carry a back pointer to the batch, which is set on adding and cleared on removal or destruction.
 */
#include "engine/nodes/sprite_batch_node.h"

#include "engine/base/log.h"
#include "engine/image/texture_cache.h"
#include "engine/nodes/sprite.h"
#include "engine/render/renderer.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, int capacity) {
    auto* batch = new SpriteBatchNode();
    if (batch->initWithFile(file, capacity)) {
        batch->autorelease();
        return batch;
    }
    // The destructor copes with a half-initialised batch, as it checks both held pointers for
    // null.
    delete batch;
    return nullptr;
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    auto* batch = new SpriteBatchNode();
    if (batch->initWithTexture(texture, capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

bool SpriteBatchNode::initWithFile(const std::string& file, int capacity) {
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) {
        logf(LogLevel::Warn, "engine", "SpriteBatchNode: cannot load \"%s\"", file.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, int capacity) {
    if (!texture || !Node::init()) return false;
    setTexture(texture);
    // Capacity only reserves room; more sprites than that still fit, at the cost of a
    // reallocation. Zero or a negative number falls back to the default.
    _quads.reserve(static_cast<size_t>(capacity > 0 ? capacity : DEFAULT_CAPACITY));
    _glProgramState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (_glProgramState) _glProgramState->retain();
    return true;
}

SpriteBatchNode::~SpriteBatchNode() {
    // A child may be retained elsewhere and outlive the batch, so its raw back pointer must not be
    // left dangling.
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setBatchNode(nullptr);
    if (_texture) _texture->release();
    if (_glProgramState) _glProgramState->release();
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    // The blend function follows the texture's alpha format, so a change of texture replaces
    // whatever setBlendFunc() chose before. Setting the same texture again returns early and keeps
    // it.
    _blendFunc = (_texture && !_texture->hasPremultipliedAlpha()) ? BlendFunc::ALPHA_NON_PREMULTIPLIED
                                                                  : BlendFunc::ALPHA_PREMULTIPLIED;
}

bool SpriteBatchNode::accepts(Node* child) const {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode: only sprites can be children");
        return false;
    }
    if (sprite->getTexture() != _texture) {
        log("SpriteBatchNode: a child sprite must use the batch's texture");
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!accepts(child)) return;
    // accepts() has already proved that the child is a Sprite, which the static_cast relies on.
    static_cast<Sprite*>(child)->setBatchNode(this);
    Node::addChild(child, localZOrder, name);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (auto* sprite = dynamic_cast<Sprite*>(child)) {
        // A sprite that is not a direct child here keeps its back pointer, which may belong to
        // another batch.
        if (_children.contains(sprite)) sprite->setBatchNode(nullptr);
    }
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
}

// Appends the quads of a node and its visible descendants in drawing order. toBatch maps the
// node's own space to the batch's space and grows by one child transform per level; an invisible
// child drops its whole subtree.
void SpriteBatchNode::collect(Node* node, const Mat4& toBatch) {
    // Both loops below depend on this sort: the first stops at the first child whose z-order is
    // not negative, and the second goes on from there.
    node->sortAllChildren();
    const auto& children = node->getChildren().raw();
    size_t i = 0;
    // Children behind the node first, then the node, then the rest (the usual visit order).
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        if (children[i]->isVisible()) collect(children[i], toBatch * children[i]->getNodeToParentTransform());
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        // Works on a copy, so the sprite's own quad stays in its own space and is not transformed
        // again next frame. A node that is no sprite adds no quad, but its children are still
        // walked.
        V3F_C4B_T2F_Quad q = sprite->getQuad();
        for (V3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
            Vec3 p = toBatch.transformPoint(v->vertices);
            v->vertices = p;
        }
        _quads.push_back(q);
    }
    for (; i < children.size(); ++i)
        if (children[i]->isVisible()) collect(children[i], toBatch * children[i]->getNodeToParentTransform());
}

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    (void)flags;
    // Clearing keeps the allocated room, so a steady number of sprites needs no new allocation per
    // frame.
    _quads.clear();
    sortAllChildren();
    for (Node* child : _children)
        if (child->isVisible()) collect(child, child->getNodeToParentTransform());
    // The quads are in batch space, so the batch's own transform is applied once, through the
    // command.
    draw(renderer, _modelViewTransform, parentFlags);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_quads.empty() || !_texture) return;
    _quadCommand.init(_globalZOrder, _texture->getName(), _glProgramState, _blendFunc, _quads.data(), _quads.size(),
                      transform);
    _quadCommand.setOwner(this);
    renderer->addCommand(&_quadCommand);
}

}  // namespace engine
