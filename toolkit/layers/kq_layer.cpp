/*
 * Joins the engine layer with the framework's mix-in and keeps a protected node in step with both.
 * For a clip, visit queues a begin and an end command around the content; their callbacks set and
 * restore the scissor state when the renderer runs them, not during the visit. Content rectangles
 * are gathered in world space from the framework children and converted to node space on request.
 * Image loading and suffix changes go down to those same children, while enter, exit, cleanup,
 * opacity, colour and camera mask are also passed to the protected node.
 */
#include "toolkit/layers/kq_layer.h"

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "toolkit/utils/kq_capture_state.h"

using engine::Node;
using engine::Rect;
using engine::Renderer;

namespace {

// Bounds of the content rectangle before any framework child widens them.
constexpr float kNoEdgeMin = 99999;
// The bounds start inside out, so the first rectangle replaces them: for a child from x 100 to
// 300, min(99999, 100) gives 100 and max(-99999, 300) gives 300.
constexpr float kNoEdgeMax = -99999;

}  // namespace

KQLayer::KQLayer() {
    setKQInstanceType(KQ_INSTANCE_LAYER);
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    // The callbacks hold a plain this pointer and the commands are members, so the layer has to
    // stay alive until the renderer has run what visit queued.
    _clipBeginCommand.func = [this] { onClipBegin(); };
    _clipEndCommand.func = [this] { onClipEnd(); };
    _clipBeginCommand.setOwner(this);
    _clipEndCommand.setOwner(this);
}

KQLayer::~KQLayer() = default;

KQLayer* KQLayer::create() { return engine::createWithInit<KQLayer>(); }

bool KQLayer::init() { return Layer::init(); }

// ---- clip area ----

void KQLayer::setClipArea(const Rect& rect, bool inParentSpace) {
    _clipRect = rect;
    _clipInParentSpace = inParentSpace;
    _clipEnabled = true;
}

void KQLayer::visit(Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden layer queues neither command. The two must be added as a pair, since the end undoes
    // the viewport push and scissor change made by the beginning.
    if (!_clipEnabled || !_visible) {
        visitContent(renderer, parentTransform, parentFlags);
        return;
    }
    _clipBeginCommand.init(_globalZOrder);
    renderer->addCommand(&_clipBeginCommand);
    visitContent(renderer, parentTransform, parentFlags);
    _clipEndCommand.init(_globalZOrder);
    renderer->addCommand(&_clipEndCommand);
}

void KQLayer::visitContent(Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) {
    if (!_protectedNode.has()) {
        Layer::visit(renderer, parentTransform, parentFlags);
        return;
    }
    if (!_visible) return;
    // With a protected node Layer::visit is not called, so the transform is brought up to date
    // here before _protectedNode draws the layer, itself and the children.
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _protectedNode.visit(this, renderer, _modelViewTransform, flags);
}

void KQLayer::onClipBegin() {
    // The outer scissor state is saved in members for onClipEnd, so each begin needs its end
    // before this layer's next begin.
    _scissorWasOn = Renderer::isScissorEnabled();
    if (_scissorWasOn) _previousScissorBox = Renderer::getScissorBox();
    // A capture draws into a render texture whose viewport is not the screen's: the end of
    // the clip puts back whatever viewport was in force here.
    Renderer::getInstance()->pushViewport();
    Renderer::enableScissor(true);

    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const Rect& viewport = view->getViewPortRect();
    const float scaleX = view->getScaleX();
    const float scaleY = view->getScaleY();

    // This branch works on a copy and returns before _scissorRect is written, so several captures
    // can start from the same normal frame. For a viewport origin of 100, a scale of 2 and a
    // stored x of 300 with width 400, x becomes 200 and then 100, and the width 200. At frame size
    // the division is skipped, leaving 200 and 400.
    if (KQUtils::s_isCaptureScreen) {
        // The rectangle of the last normal frame, carried into the capture's space.
        Rect box = _scissorRect;
        box.origin.x -= viewport.origin.x;
        box.origin.y -= viewport.origin.y;
        if (!KQUtils::s_isCaptureScreenFrameSize) {
            box.origin.x /= scaleX;
            box.size.width /= scaleX;
            box.origin.y /= scaleY;
            box.size.height /= scaleY;
        }
        // Added after the division, so the offset counts in the capture's own units.
        box.origin.x += KQUtils::s_isCaptureScreenOffset.x;
        box.origin.y += KQUtils::s_isCaptureScreenOffset.y;
        Renderer::setScissorBox(box);
        return;
    }

    engine::AffineTransform toWorld = getNodeToWorldAffineTransform();
    if (_clipInParentSpace) toWorld = _parent ? _parent->getNodeToWorldAffineTransform() : engine::AffineTransform();
    // A scissor box is always upright, so a rotated layer is clipped to a rectangle around its
    // area, not to its slanted edges.
    Rect world = engine::RectApplyAffineTransform(_clipRect, toWorld);
    // From world units to screen pixels: x 50 and width 200, with scale 2 and a viewport origin of
    // 100, give x 200 and width 400.
    _scissorRect = Rect(world.origin.x * scaleX + viewport.origin.x, world.origin.y * scaleY + viewport.origin.y,
                        world.size.width * scaleX, world.size.height * scaleY);
    if (_scissorWasOn) {
        // A nested clip may only narrow the outer one: 60 to 160 inside 0 to 100 leaves 60 to 100.
        // Without overlap the box becomes empty, so nothing is drawn. The narrowed result is
        // stored, and a later capture therefore starts from it.
        Rect overlap = _scissorRect.intersection(_previousScissorBox);
        _scissorRect = overlap.size.width > 0 && overlap.size.height > 0 ? overlap : Rect::ZERO;
    }
    Renderer::setScissorBox(_scissorRect);
}

void KQLayer::onClipEnd() {
    Renderer::getInstance()->popViewport();
    // An outer clip gets its own box back and stays on; the test is switched off only if it was
    // off before this layer began.
    if (_scissorWasOn)
        Renderer::setScissorBox(_previousScissorBox);
    else
        Renderer::enableScissor(false);
}

// ---- rectangles ----

void KQLayer::initContentRectInWorldEdge(float&, float&, float&, float&) {}

Rect KQLayer::getSelfRectInNode() { return Rect(0, 0, _contentSize.width, _contentSize.height); }

Rect KQLayer::getSelfRectInWorld() {
    return engine::RectApplyAffineTransform(getSelfRectInNode(), getNodeToWorldAffineTransform());
}

Rect KQLayer::getContentRectInWorld() {
    if (_children.empty()) return getSelfRectInWorld();
    float minX = kNoEdgeMin, minY = kNoEdgeMin, maxX = kNoEdgeMax, maxY = kNoEdgeMax;
    initContentRectInWorldEdge(minX, minY, maxX, maxY);
    for (Node* child : _children) {
        KQBase* base = convertToKQBase(child);
        // Plain engine nodes do not count towards the bounds.
        if (!base) continue;
        Rect r = base->getContentRectInWorld();
        minX = std::min(minX, r.getMinX());
        minY = std::min(minY, r.getMinY());
        maxX = std::max(maxX, r.getMaxX());
        maxY = std::max(maxY, r.getMaxY());
    }
    // An untouched bound means that no framework child was found and no override seeded the edges.
    // Otherwise the union is returned: children at x 10 to 40 and 30 to 90 give x 10 and width 80.
    if (minX == kNoEdgeMin) return getSelfRectInWorld();
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect KQLayer::getContentRectInNode() {
    // The world rectangle is already upright, so under rotation converting it back can give a box
    // larger than the children fill.
    return engine::RectApplyAffineTransform(getContentRectInWorld(), getWorldToNodeAffineTransform());
}

engine::Size KQLayer::getContentScaleSize() { return getContentRectInWorld().size; }

// ---- images of the framework children ----

void KQLayer::loadSpriteTexture(bool async) {
    setVisible(true);
    engine::Vector<Node> children = _children;  // a child's load may change the list
    for (Node* child : children)
        if (KQBase* base = convertToKQBase(child)) base->loadSpriteTexture(async);
}

void KQLayer::unloadSpriteTexture() {
    setVisible(false);
    // Iterates over a copy for the same reason as loading does.
    engine::Vector<Node> children = _children;
    for (Node* child : children)
        if (KQBase* base = convertToKQBase(child)) base->unloadSpriteTexture();
}

void KQLayer::loadSpriteTextureAddSuffix(const std::string& suffix, const std::string& fileName, bool async) {
    // Unlike the load and unload calls, the suffix calls leave the layer's visibility alone.
    engine::Vector<Node> children = _children;
    for (Node* child : children)
        if (KQBase* base = convertToKQBase(child)) base->loadSpriteTextureAddSuffix(suffix, fileName, async);
}

void KQLayer::loadSpriteTextureRemoveSuffix(const std::string& suffix, bool async) {
    engine::Vector<Node> children = _children;
    for (Node* child : children)
        if (KQBase* base = convertToKQBase(child)) base->loadSpriteTextureRemoveSuffix(suffix, async);
}

// ---- clone ----

KQBase* KQLayer::clone(bool withTouch, bool withPlainNodes) {
    KQLayer* copy = KQLayer::create();
    if (!copy) return nullptr;
    copy->setContentSize(_contentSize);
    copy->setIgnoreAnchorPointForPosition(_ignoreAnchorPointForPosition);
    copyProperties(this, copy, withTouch);
    // The protected node's children are copied into the new layer's own protected node, separately
    // from the ordinary ones that cloneSubNodes handles next.
    _protectedNode.cloneChildrenInto(copy, copy->_protectedNode, withTouch, withPlainNodes);
    cloneSubNodes(this, copy, withTouch, withPlainNodes);
    return copy;
}

// ---- engine steps ----

void KQLayer::onEnter() {
    // The mix-in's step runs first, then the engine's, then the protected node's; onExit keeps
    // this order too.
    doOnEnter();
    Layer::onEnter();
    _protectedNode.onEnter();
}

void KQLayer::onExit() {
    doOnExit();
    Layer::onExit();
    _protectedNode.onExit();
}

void KQLayer::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    _protectedNode.onEnterTransitionDidFinish();
}

void KQLayer::onExitTransitionDidStart() {
    Layer::onExitTransitionDidStart();
    _protectedNode.onExitTransitionDidStart();
}

void KQLayer::cleanup() {
    Layer::cleanup();
    _protectedNode.cleanup();
}

void KQLayer::update(float dt) { Layer::update(dt); }

void KQLayer::updateDisplayedOpacity(uint8_t parentOpacity) {
    Layer::updateDisplayedOpacity(parentOpacity);
    // The base call has to come first: it refreshes _displayedOpacity, and that result, not the
    // parent's value, is what the protected node receives. Colour works the same way.
    _protectedNode.updateDisplayedOpacity(_displayedOpacity);
}

void KQLayer::updateDisplayedColor(const engine::Color3B& parentColor) {
    Layer::updateDisplayedColor(parentColor);
    _protectedNode.updateDisplayedColor(_displayedColor);
}

void KQLayer::setCascadeOpacityEnabled(bool enabled) {
    Layer::setCascadeOpacityEnabled(enabled);
    // Resets the protected node to full opacity, so it does not keep the last dimmed value passed
    // down while cascading was on.
    if (!enabled) _protectedNode.updateDisplayedOpacity(255);
}

void KQLayer::setCascadeColorEnabled(bool enabled) {
    Layer::setCascadeColorEnabled(enabled);
    if (!enabled) _protectedNode.updateDisplayedColor(engine::Color3B::WHITE);
}

void KQLayer::setCameraMask(unsigned short mask, bool applyChildren) {
    Layer::setCameraMask(mask, applyChildren);
    _protectedNode.setCameraMask(mask, applyChildren);
}
