/*
 * Implements the scene tree: child ownership and order, cached transforms, cascading colour and
 * opacity, life-cycle walks and drawing. Setters mark state dirty, and the work is done later:
 * matrices are built when asked for and children are sorted at the next visit. A visit passes the
 * combined matrix and change flags down the tree, drawing children with negative z before the node
 * and the others after it. Entering resumes a node's actions, callbacks and listeners and exiting
 * pauses them, while cleanup stops actions and callbacks for good.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/action/action.h"
#include "engine/action/action_manager.h"
#include "engine/base/log.h"
#include "engine/event/event_dispatcher.h"
#include "engine/event/touch.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/scheduler.h"

namespace engine {
namespace {

std::atomic<int> g_alive{0};
// One rising counter for all parents, so comparing two values tells which sibling was added or
// reordered last.
unsigned long long g_arrival = 0;

// How many children ahead the life-cycle walks ask for the lines they are going to touch.
constexpr size_t kDestroyAhead = 4;

// The exit and cleanup walks read a child's first two lines (its count, children, parent,
// managers and flags); the Vector's copy asks for the first, this for the second.
void prefetchSecondLine(const Vector<Node>& children, size_t i) {
    if (i + kDestroyAhead < children.size())
        __builtin_prefetch(reinterpret_cast<const char*>(children.at(i + kDestroyAhead)) + 64);
}

}  // namespace

int Node::aliveCount() { return g_alive.load(); }

Node::Node() {
    ++g_alive;
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    _actionManager = director->getActionManager();
    _eventDispatcher = director->getEventDispatcher();
}

// Runs no exit or cleanup hooks; it only cuts the links to children, actions, callbacks and
// listeners.
Node::~Node() {
    --g_alive;
    if (_userObject) _userObject->release();
    std::vector<Node*> children;
    // The list is emptied first, so code run by the releases below finds no half-destroyed
    // children through this node.
    children.swap(_children.raw());
    const size_t n = children.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kDestroyAhead < n) __builtin_prefetch(children[i + kDestroyAhead], 1);
        // All parent links are cleared before the first release, because a child that someone else
        // still holds outlives this node and must not point back to it.
        children[i]->_parent = nullptr;
    }
    // Each release below runs the child's destructor, which reads its first block and its
    // name: lines far apart that a large tree no longer holds in the cache.
    for (size_t i = 0; i < n; ++i) {
        if (i + kDestroyAhead < n) {
            const Node* next = children[i + kDestroyAhead];
            __builtin_prefetch(reinterpret_cast<const char*>(next) + 64, 1);
            __builtin_prefetch(&next->_name, 1);
        }
        children[i]->release();
    }
    // Actions, callbacks and listeners are registered under this address, so they have to go
    // before the memory does.
    _actionManager->removeAllActionsFromTarget(this);
    unscheduleAllCallbacks();
    _eventDispatcher->removeEventListenersForTarget(this);
}

Node* Node::create() { return createWithInit<Node>(); }

bool Node::init() { return true; }

// ---- children

void Node::addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0, child ? child->_name : ""); }

void Node::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child ? child->_name : "");
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    std::string name = child->_name;
    addChild(child, localZOrder, name);
    child->_tag = tag;
}

// The overload the others end in. A null child, a child that already has a parent and the node
// itself are logged and refused, leaving the tree unchanged.
void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) {
        logf(LogLevel::Error, "engine", "Node::addChild: null child");
        return;
    }
    if (child->_parent) {
        logf(LogLevel::Error, "engine", "Node::addChild: child already has a parent");
        return;
    }
    if (child == this) {
        logf(LogLevel::Error, "engine", "Node::addChild: a node cannot be its own child");
        return;
    }
    insertChild(child, localZOrder);
    child->_name = name;
    child->_parent = this;
    child->markTransformDirty();
    // The parent link is set by now, so enter hooks can use it. A child joining a running node
    // enters at once, and it also gets the transition callback if that moment has already passed
    // for the parent.
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) child->onEnterTransitionDidFinish();
    }
    // A child takes its displayed values from its new parent (or its own when the parent
    // does not cascade).
    child->updateDisplayedOpacity(_cascadeOpacityEnabled ? _displayedOpacity : 255);
    child->updateDisplayedColor(_cascadeColorEnabled ? _displayedColor : Color3B::WHITE);
}

void Node::insertChild(Node* child, int z) {
    // The child is appended regardless of z; sortAllChildren() puts it in place at the next visit.
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_localZOrder = z;
    child->_orderOfArrival = ++g_arrival;
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    // A node that is not a direct child gives a negative index and is left alone.
    long index = _children.getIndex(child);
    if (index >= 0) detachChild(child, index, cleanup);
}

void Node::detachChild(Node* child, long index, bool cleanup) {
    // The hooks or the erase below may drop the last other reference, so the child is kept alive
    // until this method returns.
    RefPtr<Node> hold(child);
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup, actions and callbacks stay registered. In a running tree onExit() has just
    // paused them, and they resume when the child enters again.
    if (cleanup) child->cleanup();
    child->_parent = nullptr;
    // The child may have been moved elsewhere by its exit hooks.
    if (index < static_cast<long>(_children.size()) && _children.at(static_cast<size_t>(index)) == child)
        _children.erase(static_cast<size_t>(index));
    else
        _children.eraseObject(child);
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    Vector<Node> children;
    // Hooks now see an empty list and may add or remove children without disturbing this loop;
    // what they add stays. The local list holds its references until the end.
    std::swap(children, _children);
    for (Node* child : children) {
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->_parent = nullptr;
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children)
        if (child->_tag == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // Unnamed children carry an empty name, so an empty search would otherwise match the first of
    // them.
    if (name.empty()) return nullptr;
    for (Node* child : _children)
        if (child->_name == name) return child;
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->_parent) root = root->_parent;
    // The topmost ancestor need not be a Scene; a detached subtree gives null here.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->_parent != this) return;
    _reorderChildDirty = true;
    // A fresh arrival number puts the child after siblings of equal z. With A and B both at 0,
    // reorderChild(A, 0) makes the order B, A, whereas setLocalZOrder(0) on A returns early and
    // keeps A, B.
    child->_orderOfArrival = ++g_arrival;
    child->_localZOrder = localZOrder;
}

void Node::sortAllChildren() {
    // Visits call this each time, so an unchanged list costs only this test.
    if (!_reorderChildDirty) return;
    std::stable_sort(_children.raw().begin(), _children.raw().end(), [](const Node* a, const Node* b) {
        if (a->_localZOrder != b->_localZOrder) return a->_localZOrder < b->_localZOrder;
        return a->_orderOfArrival < b->_orderOfArrival;
    });
    _reorderChildDirty = false;
}

void Node::setLocalZOrder(int z) {
    if (_localZOrder == z) return;
    if (_parent) {
        // Goes through the parent so that its list is marked for sorting; a node without a parent
        // just stores the value for a later addChild().
        _parent->reorderChild(this, z);
    } else {
        _localZOrder = z;
    }
}

void Node::setGlobalZOrder(float z) { _globalZOrder = z; }

// ---- geometry

void Node::markTransformDirty() {
    // Two flags with different ends: the first is cleared when the matrix is rebuilt, the second
    // when a visit reports the change. A transform query between two frames therefore refreshes
    // the matrix without hiding the move from the next visit.
    _transformDirty = true;
    _transformUpdated = true;
}

void Node::setPosition(const Vec2& position) {
    // An equal position still has to go through when the node is in normalized mode, because the
    // call also leaves that mode.
    if (_position == position && !_usingNormalizedPosition) return;
    _position = position;
    _usingNormalizedPosition = false;
    markTransformDirty();
}

const Vec2& Node::getPosition() const {
    // In normalized mode the stored position is refreshed from the parent's current size on each
    // read: (0.5, 0.5) in a 400x200 parent gives (200, 100). Without a parent the last stored
    // value is returned.
    if (_usingNormalizedPosition && _parent) {
        const Size& s = _parent->getContentSize();
        _position = Vec2(_normalizedPosition.x * s.width, _normalizedPosition.y * s.height);
    }
    return _position;
}

void Node::getPosition(float* x, float* y) const {
    const Vec2& p = getPosition();
    if (x) *x = p.x;
    if (y) *y = p.y;
}

void Node::setNormalizedPosition(const Vec2& position) {
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    markTransformDirty();
}

void Node::setPositionZ(float z) {
    _positionZ = z;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (_anchorPoint == anchor) return;
    _anchorPoint = anchor;
    // Kept as the product of size and anchor, which setContentSize() updates as well. A 200x100
    // node with anchor (0.5, 0.5) has (100, 50).
    _anchorPointInPoints = Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y);
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (_ignoreAnchorPointForPosition == ignore) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    if (_contentSize == size) return;
    _contentSize = size;
    _anchorPointInPoints = Vec2(size.width * _anchorPoint.x, size.height * _anchorPoint.y);
    _contentSizeDirty = true;
    markTransformDirty();
    // Children placed by normalized position follow the new size.
    for (Node* child : _children)
        if (child->_usingNormalizedPosition) child->markTransformDirty();
}

void Node::setScale(float scale) {
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleX(float scaleX) {
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ) {
    _scaleZ = scaleZ;
    markTransformDirty();
}

float Node::getScale() const {
    if (_scaleX != _scaleY) log("Node::getScale: scale x (%g) and y (%g) differ", _scaleX, _scaleY);
    return _scaleX;
}

void Node::setRotation(float degrees) {
    _rotationX = _rotationY = degrees;
    markTransformDirty();
}

float Node::getRotation() const {
    if (_rotationX != _rotationY) log("Node::getRotation: rotation skew x and y differ");
    return _rotationX;
}

void Node::setRotationSkewX(float degrees) {
    _rotationX = degrees;
    markTransformDirty();
}

void Node::setRotationSkewY(float degrees) {
    _rotationY = degrees;
    markTransformDirty();
}

void Node::setSkewX(float degrees) {
    _skewX = degrees;
    markTransformDirty();
}

void Node::setSkewY(float degrees) {
    _skewY = degrees;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    // Visits skip a hidden node, so its subtree may have missed changes passed down from above.
    // Marking it makes the next visit send the transform flag to the whole subtree.
    if (visible) markTransformDirty();
}

// ---- opacity and colour

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    if (_parent && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The product is computed as int, so it cannot overflow, and the division rounds down: 128
    // under a parent at 128 gives 16384 / 255 = 64. Starting from the real value keeps repeated
    // updates from fading the node further.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255);
    updateColor();
    if (_cascadeOpacityEnabled)
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) return;
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        // Children return to their own opacity, as if under a fully opaque parent.
        for (Node* child : _children) child->updateDisplayedOpacity(255);
    }
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255);
    updateColor();
    if (_cascadeColorEnabled)
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
    }
}

void Node::setUserObject(Ref* object) {
    // Retaining first keeps the object alive when the same one is set again.
    if (object) object->retain();
    if (_userObject) _userObject->release();
    _userObject = object;
}

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    _cameraMask = mask;
    if (applyChildren)
        for (Node* child : _children) child->setCameraMask(mask, true);
}

// ---- actions

Action* Node::runAction(Action* action) {
    if (!action) {
        logf(LogLevel::Error, "engine", "Node::runAction: null action");
        return nullptr;
    }
    // Off the stage an action is added paused; the resume() in onEnter() sets it going.
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAction(Action* action) { _actionManager->removeAction(action); }
void Node::stopActionByTag(int tag) { _actionManager->removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { _actionManager->removeAllActionsByTag(tag, this); }
void Node::stopAllActions() { _actionManager->removeAllActionsFromTarget(this); }
Action* Node::getActionByTag(int tag) const { return _actionManager->getActionByTag(tag, this); }
size_t Node::getNumberOfRunningActions() const { return _actionManager->getNumberOfRunningActionsInTarget(this); }

// ---- scheduling

// From the first schedule on, the scheduler holds the node's paused state; what it schedules
// starts paused while the node is off the stage or paused.
bool Node::noteScheduled() {
    _usedScheduler = true;
    return !_running || _paused;
}

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    // The callback holds a plain pointer to the node and no reference, which is why the destructor
    // must unschedule it.
    _scheduler->scheduleUpdate(this, priority, noteScheduled(), [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { _scheduler->unscheduleUpdate(this); }

void Node::update(float) {}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    _scheduler->schedule(callback, this, interval, repeat, delay, noteScheduled(), key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    _scheduler->schedule(callback, this, interval, noteScheduled(), key);
}

void Node::schedule(const std::function<void(float)>& callback, const std::string& key) {
    _scheduler->schedule(callback, this, 0, noteScheduled(), key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    _scheduler->schedule(callback, this, 0, 0, delay, noteScheduled(), key);
}

void Node::unschedule(const std::string& key) { _scheduler->unschedule(key, this); }
bool Node::isScheduled(const std::string& key) const { return _scheduler->isScheduled(key, this); }
void Node::unscheduleAllCallbacks() {
    // The flag is set by the first schedule call and stays set, so nodes that never schedule spare
    // the scheduler a lookup here, in pause() and in resume().
    if (_usedScheduler) _scheduler->unscheduleAllForTarget(this);
}

void Node::pause() {
    // Affects this node only; a subtree is paused by onExit() walking down to each child.
    _paused = true;
    if (_usedScheduler) _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    _eventDispatcher->pauseEventListenersForTarget(this);
}

void Node::resume() {
    _paused = false;
    if (_usedScheduler) _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    _eventDispatcher->resumeEventListenersForTarget(this);
}

// ---- life cycle

void Node::onEnter() {
    // Hooks may remove this node from its parent, so it holds itself until the walk ends. The
    // other life-cycle walks do the same.
    RefPtr<Node> hold(this);
    _isTransitionFinished = false;
    Vector<Node> children = _children;  // hooks may change the list
    // Children enter before this node resumes and counts as running. The parent test skips
    // children that an earlier hook has taken away.
    for (Node* child : children)
        if (child->_parent == this) child->onEnter();
    resume();
    _running = true;
}

void Node::onEnterTransitionDidFinish() {
    RefPtr<Node> hold(this);
    _isTransitionFinished = true;
    Vector<Node> children = _children;
    for (Node* child : children)
        if (child->_parent == this) child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    RefPtr<Node> hold(this);
    Vector<Node> children = _children;
    for (size_t i = 0; i < children.size(); ++i) {
        prefetchSecondLine(children, i);
        Node* child = children.at(i);
        if (child->_parent == this) child->onExitTransitionDidStart();
    }
}

void Node::onExit() {
    RefPtr<Node> hold(this);
    // The reverse of entering: the node stops first, then its children exit.
    pause();
    _running = false;
    Vector<Node> children = _children;
    for (size_t i = 0; i < children.size(); ++i) {
        prefetchSecondLine(children, i);
        Node* child = children.at(i);
        if (child->_parent == this) child->onExit();
    }
}

void Node::cleanup() {
    RefPtr<Node> hold(this);
    // Event listeners are not touched here; they stay paused after an exit and are removed by the
    // destructor.
    stopAllActions();
    unscheduleAllCallbacks();
    Vector<Node> children = _children;
    for (size_t i = 0; i < children.size(); ++i) {
        prefetchSecondLine(children, i);
        children.at(i)->cleanup();
    }
}

// ---- transforms

const Mat4& Node::getNodeToParentTransform() const {
    // Called for its side effect of refreshing _position. The rebuild itself still depends on the
    // dirty flag, which addChild() and the parent's setContentSize() raise.
    if (_usingNormalizedPosition && _parent) getPosition();
    if (!_transformDirty) return _transform;

    float x = _position.x, y = _position.y;
    if (_ignoreAnchorPointForPosition) {
        // Shifts the reference point so that the anchor's removal further down cancels out for an
        // unscaled, unrotated node, leaving the position at its bottom-left corner.
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    // Rotation (clockwise degrees); rotation skew x turns the y axis, y the x axis.
    float rx = -degreesToRadians(_rotationX), ry = -degreesToRadians(_rotationY);
    float cx = 1, sx = 0, cy = 1, sy = 0;
    // Most of the matrix is trivial without rotation, so the trigonometry is skipped. At 90
    // degrees a is 0 and b is -1: the x axis points down, a clockwise turn with y up.
    if (_rotationX != 0 || _rotationY != 0) {
        cx = std::cos(rx);
        sx = std::sin(rx);
        cy = std::cos(ry);
        sy = std::sin(ry);
    }
    // Linear part L = R * S * K (rotation, scale, skew), then the anchor is moved to the origin.
    float a = cy * _scaleX, b = sy * _scaleX;
    float c = -sx * _scaleY, d = cx * _scaleY;
    if (_skewX != 0 || _skewY != 0) {
        float tx = std::tan(degreesToRadians(_skewX));
        float ty = std::tan(degreesToRadians(_skewY));
        // The new values go to temporaries because each of the four formulas needs the unskewed a,
        // b, c and d.
        float na = a + c * ty, nb = b + d * ty;
        float nc = a * tx + c, nd = b * tx + d;
        a = na;
        b = nb;
        c = nc;
        d = nd;
    }
    // Takes off the scaled and rotated anchor, so the anchor itself lands on the position. A
    // 100x100 node at (200, 200) with a centred anchor and scale 2 gets 200 - 2 * 50 = 100 on both
    // axes.
    x -= a * _anchorPointInPoints.x + c * _anchorPointInPoints.y;
    y -= b * _anchorPointInPoints.x + d * _anchorPointInPoints.y;

    Mat4 m;
    // Column-major layout: elements 0, 1 and 4, 5 hold the images of the x and y axes, and 12 to
    // 14 the translation.
    m.m[0] = a;
    m.m[1] = b;
    m.m[4] = c;
    m.m[5] = d;
    m.m[10] = _scaleZ;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = _positionZ;
    _transform = m;
    _transformDirty = false;
    return _transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const { return getNodeToParentTransform().toAffine(); }

Mat4 Node::getParentToNodeTransform() const { return getNodeToParentTransform().getInversed(); }

AffineTransform Node::getParentToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToParentAffineTransform());
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    // Each ancestor multiplies from the left, so the innermost transform applies to a point first.
    // The product is rebuilt on every call, at a cost that grows with depth.
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const { return getNodeToWorldTransform().toAffine(); }

Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().transformPoint(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Measured from the anchor: in a 100x100 node with a centred anchor, the node-space point (70,
    // 50) becomes (20, 0).
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2();
}

Vec2 Node::convertTouchToNodeSpaceAR(const Touch* touch) const {
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Vec2();
}

Rect Node::getBoundingBox() const {
    Rect r(0, 0, _contentSize.width, _contentSize.height);
    // The axis-aligned box around the transformed content rectangle, in the parent's space;
    // children sticking out are not counted.
    return RectApplyAffineTransform(r, getNodeToParentAffineTransform());
}

// ---- drawing

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    // Flags are only added to, so a change in one node reaches all visited nodes below it.
    uint32_t flags = parentFlags;
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty) flags |= FLAGS_CONTENT_SIZE_DIRTY;
    // Always recomputed: callers such as render textures visit with transforms of their own.
    _modelViewTransform = parentTransform * getNodeToParentTransform();
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Returning before the flags are read leaves them set, so a change made while hidden is
    // reported once the node shows again.
    if (!_visible) return;
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    sortAllChildren();
    // A reference to the live list, with its length read once: draw() and the children's visits
    // must not add or remove children of this node.
    const auto& children = _children.raw();
    const size_t n = children.size();
    if (n > 0) prefetchForVisit(children[0]);
    size_t i = 0;
    // Sorting has put negative z first. Children at -1, 0 and 2 give the order -1, this node, 0,
    // 2.
    for (; i < n && children[i]->_localZOrder < 0; ++i) {
        if (i + 1 < n) prefetchForVisit(children[i + 1]);
        children[i]->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; i < n; ++i) {
        if (i + 1 < n) prefetchForVisit(children[i + 1]);
        children[i]->visit(renderer, _modelViewTransform, flags);
    }
}

// A large tree does not stay in the cache: the next sibling is fetched while this one is
// visited, the whole of the node's own fields (the transforms are at its end).
void Node::prefetchForVisit(const Node* node) {
    const char* at = reinterpret_cast<const char*>(node);
    // Covers sizeof(Node) only, so fields added by derived classes are not fetched ahead.
    for (size_t line = 0; line < sizeof(Node); line += 64) __builtin_prefetch(at + line);
}

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

}  // namespace engine
