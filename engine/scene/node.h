#pragma once
// The scene-graph node: transform, children ordered by local z then arrival, cascading
// opacity and colour, life cycle, and the node's share of the scheduler, the action
// manager and the event dispatcher.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/ref.h"
#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/math/transform.h"
#include "engine/math/vec.h"

namespace engine {

class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;
class Touch;

class Node : public Ref {
public:
    Node();
    // Bits of the flags handed down by visit().
    static constexpr uint32_t FLAGS_TRANSFORM_DIRTY = 1u << 0;
    static constexpr uint32_t FLAGS_CONTENT_SIZE_DIRTY = 1u << 1;
    static constexpr uint32_t FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY;
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    virtual bool init();
    ~Node() override;

    // Children
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T getChildByName(const std::string& name) const { return dynamic_cast<T>(getChildByName(name)); }
    Vector<Node>& getChildren() { return _children; }
    const Vector<Node>& getChildren() const { return _children; }
    size_t getChildrenCount() const { return _children.size(); }
    Node* getParent() const { return _parent; }
    // The scene at the root of this node's tree, or null.
    Scene* getScene() const;
    virtual void reorderChild(Node* child, int localZOrder);
    // Orders the children by local z, then by the order they arrived in (stable).
    virtual void sortAllChildren();

    // Geometry
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const;
    void getPosition(float* x, float* y) const;
    float getPositionX() const { return getPosition().x; }
    float getPositionY() const { return getPosition().y; }
    void setPositionX(float x) { setPosition(Vec2(x, getPosition().y)); }
    void setPositionY(float y) { setPosition(Vec2(getPosition().x, y)); }
    // Position as a fraction of the parent's content size (kept in step with it).
    virtual void setNormalizedPosition(const Vec2& position);
    const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    virtual void setPositionZ(float z);
    float getPositionZ() const { return _positionZ; }
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }

    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    virtual void setScaleZ(float scaleZ);
    // The x scale; logs when x and y differ.
    float getScale() const;
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    float getScaleZ() const { return _scaleZ; }
    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const;
    virtual void setRotationSkewX(float degrees);
    virtual void setRotationSkewY(float degrees);
    float getRotationSkewX() const { return _rotationX; }
    float getRotationSkewY() const { return _rotationY; }
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    float getSkewX() const { return _skewX; }
    float getSkewY() const { return _skewY; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return _visible; }

    // Opacity and colour: the real values are this node's own; the displayed ones
    // include the parents' when the parent cascades.
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return _realOpacity; }
    uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return _realColor; }
    const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual void setOpacityModifyRGB(bool modify) { _opacityModifyRGB = modify; }
    virtual bool isOpacityModifyRGB() const { return _opacityModifyRGB; }

    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return _localZOrder; }
    virtual void setGlobalZOrder(float z);
    float getGlobalZOrder() const { return _globalZOrder; }
    unsigned long long getOrderOfArrival() const { return _orderOfArrival; }

    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    // Retained while set.
    void setUserObject(Ref* object);
    Ref* getUserObject() const { return _userObject; }
    void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }

    // Actions
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    void stopAllActions();
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // Scheduling (paused while the node is not running)
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt);
    void schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void schedule(const std::function<void(float)>& callback, const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // Pauses or resumes this node's timers, actions and event listeners (not the children's).
    virtual void pause();
    virtual void resume();

    // Life cycle
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and timers of this node and its children.
    virtual void cleanup();
    bool isRunning() const { return _running; }

    // Transforms
    virtual const Mat4& getNodeToParentTransform() const;
    AffineTransform getNodeToParentAffineTransform() const;
    Mat4 getParentToNodeTransform() const;
    AffineTransform getParentToNodeAffineTransform() const;
    Mat4 getNodeToWorldTransform() const;
    AffineTransform getNodeToWorldAffineTransform() const;
    Mat4 getWorldToNodeTransform() const;
    AffineTransform getWorldToNodeAffineTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // As above, with node coordinates measured from the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(const Touch* touch) const;
    // The content rectangle in the parent's space.
    virtual Rect getBoundingBox() const;

    // Drawing: visit() orders the children, draws those with negative z, then itself,
    // then the rest. Node::draw draws nothing.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    // The model-view matrix of the last visit.
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }

    // Number of nodes alive (leak checks in tests).
    static int aliveCount();

protected:
    friend class ActionManager;  // keeps the node's entry in _actionEntry
    // Called when the displayed colour or opacity changes (drawing nodes refresh vertices).
    virtual void updateColor() {}
    void setParent(Node* parent) { _parent = parent; }
    void insertChild(Node* child, int z);
    void detachChild(Node* child, long index, bool cleanup);
    void updateCascadeOpacity();
    void updateCascadeColor();
    void markTransformDirty();
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    static void prefetchForVisit(const Node* node);
    bool noteScheduled();

    // Ordered by use: the life cycle passes (enter, exit, cleanup, destruction) and the
    // visit's tests read the first block only, the transform the second; the rest is rarely
    // read per frame. A large tree does not fit in the cache, so fewer lines a node matter.
    Vector<Node> _children;
    Node* _parent = nullptr;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    // The node's entry in its action manager while it has actions (the manager's own record).
    void* _actionEntry = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    Ref* _userObject = nullptr;
    int _localZOrder = 0;
    bool _running = false;
    bool _isTransitionFinished = false;
    bool _visible = true;
    bool _reorderChildDirty = false;
    mutable bool _transformDirty = true;
    bool _transformUpdated = true;
    bool _contentSizeDirty = true;
    bool _usingNormalizedPosition = false;
    bool _ignoreAnchorPointForPosition = false;
    bool _cascadeOpacityEnabled = false, _cascadeColorEnabled = false;
    bool _opacityModifyRGB = false;
    // Paused by pause() and not resumed since, and whether the node ever scheduled a timer or
    // an update. A node keeps no state in the scheduler until it schedules, so the life cycle
    // passes of a large tree ask it only about the nodes that did; what a node schedules
    // later starts paused from these flags.
    bool _paused = false;
    bool _usedScheduler = false;
    uint8_t _realOpacity = 255, _displayedOpacity = 255;

    mutable Vec2 _position;
    float _positionZ = 0;
    Vec2 _anchorPointInPoints;
    float _scaleX = 1, _scaleY = 1, _scaleZ = 1;
    float _rotationX = 0, _rotationY = 0;
    float _skewX = 0, _skewY = 0;
    Size _contentSize;

    mutable Mat4 _transform;
    Mat4 _modelViewTransform;

    Vec2 _normalizedPosition;
    Vec2 _anchorPoint;
    Color3B _realColor = Color3B::WHITE, _displayedColor = Color3B::WHITE;
    unsigned short _cameraMask = 1;
    int _tag = INVALID_TAG;
    float _globalZOrder = 0;
    unsigned long long _orderOfArrival = 0;
    std::string _name;
    void* _userData = nullptr;
};

}  // namespace engine
