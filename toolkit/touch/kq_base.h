#pragma once
// KQBase: the touch mix-in every interactive framework node carries beside its engine
// node (joined by multiple inheritance: class KQLayer : public engine::Layer, public KQBase).
// It owns the node's touch listeners and turns raw touches into click, double click,
// will-move / moving / move ended, selected, touch ended and cancelled, plus two-finger
// pinch and rotate; and it carries the node's saved properties, following, fades, timers,
// cloning, user data and grey mode.
//
// A host class must call doOnEnter() from its onEnter and doOnExit() from its onExit, set
// its instance type (setKQInstanceType) in its constructor, and supply the pure slots.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/math/vec.h"
#include "toolkit/touch/kq_touch_event.h"

namespace engine {
class Action;
class Event;
class EventListenerTouchAllAtOnce;
class EventListenerTouchOneByOne;
class Node;
class Touch;
}  // namespace engine

// What nodeKQInstanceType answers.
enum KQInstanceType {
    KQ_INSTANCE_NONE = 0,
    KQ_INSTANCE_SPRITE = 1,    // any KQSprite class
    KQ_INSTANCE_LAYER = 2,     // any KQLayer class
    KQ_INSTANCE_SKELETON = 3,  // KQSkeletonAnimation
    KQ_INSTANCE_SPRITE3D = 4,  // KQSprite3D
};

class KQBase {
public:
    using TouchCallback = std::function<void(engine::Node*, KQTouchEvent*)>;
    using TouchTest = std::function<bool(engine::Node*, KQTouchEvent*)>;
    using SelectedCallback = std::function<void(engine::Node*, bool)>;
    using Callback = std::function<void()>;

    // cloneToNode's z that means "the source's own local z order".
    static constexpr int kCloneKeepZOrder = -99999;

    // The touch that currently holds some framework node; -1 when none.
    static int globalMovingTouchId;

    KQBase();
    virtual ~KQBase();
    KQBase(const KQBase&) = delete;
    KQBase& operator=(const KQBase&) = delete;

    // The engine node of this object (cross-cast), and the reverse; null without one.
    engine::Node* nodeInstance() const;
    static KQBase* convertToKQBase(engine::Node* node);
    // 1 framework sprite, 2 framework layer, 3 skeleton node, 4 3D model node, else 0.
    static int nodeKQInstanceType(engine::Node* node);
    int getKQInstanceType() const { return _kqInstanceType; }

    // ---- dispatchers (slots 0-8): by default they call the callbacks set below ----
    virtual bool doEventTouchAble(engine::Node* node, KQTouchEvent* event);
    virtual void doEventClick(engine::Node* node, KQTouchEvent* event);
    virtual void doEventDblClick(engine::Node* node, KQTouchEvent* event);
    virtual bool doEventWillMoveTo(engine::Node* node, KQTouchEvent* event);
    virtual void doEventMoving(engine::Node* node, KQTouchEvent* event);
    virtual void doEventMoveEnded(engine::Node* node, KQTouchEvent* event);
    virtual void doEventSelected(engine::Node* node, bool selected);
    virtual void doEventTouchEnded(engine::Node* node, KQTouchEvent* event);
    virtual void doEventTouchCancelled(engine::Node* node, KQTouchEvent* event);

    // ---- life cycle (slots 9-10), called by the host node ----
    virtual void doOnEnter();
    virtual void doOnExit();

    // ---- settings (slots 13-38) ----
    virtual int64_t getDoubleClickSpeed() const { return _doubleClickSpeed; }
    virtual void setDoubleClickSpeed(int64_t ms) { _doubleClickSpeed = ms; }
    virtual bool getClickEffect() const { return _clickEffect; }
    virtual void setClickEffect(bool on) { _clickEffect = on; }
    virtual bool getHorizontalMove() const { return _horizontalMove; }
    virtual void setHorizontalMove(bool on) { _horizontalMove = on; }
    virtual bool getVerticalMove() const { return _verticalMove; }
    virtual void setVerticalMove(bool on) { _verticalMove = on; }
    virtual bool getMoveEffect() const { return _moveEffect; }
    virtual void setMoveEffect(bool on) { _moveEffect = on; }
    virtual const engine::Rect& getMoveAbleRect() const { return _moveAbleRect; }
    virtual void setMoveAbleRect(const engine::Rect& rect) { _moveAbleRect = rect; }
    virtual float getZoomMinScale() const { return _zoomMinScale; }
    virtual void setZoomMinScale(float s) { _zoomMinScale = s; }
    virtual float getZoomMaxScale() const { return _zoomMaxScale; }
    virtual void setZoomMaxScale(float s) { _zoomMaxScale = s; }
    virtual bool getEffectOpacityEnabled() const { return _effectOpacityEnabled; }
    virtual void setEffectOpacityEnabled(bool on) { _effectOpacityEnabled = on; }
    virtual uint8_t getEffectOpacity() const { return _effectOpacity; }
    virtual void setEffectOpacity(uint8_t opacity) { _effectOpacity = opacity; }
    virtual bool getEffectColorEnabled() const { return _effectColorEnabled; }
    virtual void setEffectColorEnabled(bool on) { _effectColorEnabled = on; }
    virtual const engine::Color3B& getEffectColor() const { return _effectColor; }
    virtual void setEffectColor(const engine::Color3B& color) { _effectColor = color; }
    virtual bool getTouchOneNodeOnce() const { return _touchOneNodeOnce; }
    virtual void setTouchOneNodeOnce(bool on) { _touchOneNodeOnce = on; }

    // ---- listeners (slots 39-41) ----
    virtual void autoAddTouchEventListener();
    virtual void addTouchEventListener(bool oneByOne, bool allAtOnce);
    virtual void removeTouchEventListener();

    // A node that shows its children through a window (a scroll layer) sets the test of
    // that window: a node below it then takes a touch only where the test holds too, so a
    // child scrolled out of the window cannot be pressed. Null: no window.
    using TouchWindow = std::function<bool(engine::Touch* touch)>;
    void setChildTouchWindow(const TouchWindow& window) { _childTouchWindow = window; }
    bool hasChildTouchWindow() const { return static_cast<bool>(_childTouchWindow); }
    // False when the window of an ancestor leaves the touch out.
    bool isTouchInsideAncestorWindows(engine::Touch* touch);

    // ---- hit test and the engine's touch handlers (slots 42-50) ----
    virtual bool containsTouchLocation(engine::Touch* touch);
    virtual bool touchBegan(engine::Touch* touch, engine::Event* event);
    virtual void touchMoved(engine::Touch* touch, engine::Event* event);
    virtual void touchEnded(engine::Touch* touch, engine::Event* event);
    virtual void touchCancelled(engine::Touch* touch, engine::Event* event);
    virtual void touchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void touchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void touchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void touchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event);

    // ---- layout animation tag (slots 51-52) ----
    virtual int getAnimationActionTag() const { return _animationActionTag; }
    virtual void setAnimationActionTag(int tag) { _animationActionTag = tag; }

    // ---- supplied by the host class (slots 53-57) ----
    virtual void loadSpriteTexture(bool async) = 0;
    virtual void unloadSpriteTexture() = 0;
    virtual engine::Size getContentScaleSize() = 0;
    virtual engine::Rect getContentRectInWorld() = 0;
    virtual engine::Rect getContentRectInNode() = 0;

    // ---- opacity and colour reaching through non-cascading nodes (slots 58-59) ----
    virtual void setOpacityAndChildren(uint8_t opacity);
    virtual void setColorAndChildren(const engine::Color3B& color);

    // ---- fades (slots 60-64); opacity -1: current, -2: saved; the action run on this node ----
    virtual engine::Action* runActionFadeIn(float duration, float delay, bool show, int depth, bool stopActions);
    virtual engine::Action* runActionFadeInCurrentOpacity(float duration, float delay, bool show, int depth,
                                                          bool stopActions);
    virtual engine::Action* runActionFadeInSavedOpacity(float duration, float delay, bool show, int depth,
                                                        bool stopActions);
    virtual engine::Action* runActionFadeOut(float duration, float delay, bool hide, int depth, bool stopActions);
    virtual engine::Action* runActionFadeTo(float duration, int opacity, float delay, bool show, int depth,
                                            bool stopActions);

    // ---- moves (slots 65-67) ----
    virtual engine::Action* runActionMoveIn(float duration, const engine::Vec2& offset, float delay);
    virtual engine::Action* runActionMoveOut(float duration, const engine::Vec2& offset, float delay);
    virtual engine::Action* runActionMoveTo(float duration, const engine::Vec2& position, float delay);

    // ---- delays and repeats (slots 68-71): engine actions on the node ----
    virtual engine::Action* runActionDelayRemoveSelf(float delay);
    virtual engine::Action* runActionDelay(float delay, const Callback& callback);
    virtual engine::Action* runActionRepeat(float delay, unsigned times, const Callback& callback);
    virtual engine::Action* runActionRepeatForever(float delay, const Callback& callback);

    // ---- cloning (slot 72): a fresh auto-released node of the host's class ----
    virtual KQBase* clone(bool withTouch, bool withPlainNodes) = 0;

    // ---- enabled (slots 73-74) ----
    virtual void setEnabled(bool enabled, bool recursive);
    virtual bool isEnabled() const { return _enabled; }

    // ---- grey mode (slots 75-76) ----
    virtual void setGrayEnabled(bool on, bool recursive);
    virtual bool isGrayEnabled() const { return _grayEnabled; }

    // ---- image swaps by suffix, supplied by the host class (slots 77-78) ----
    virtual void loadSpriteTextureAddSuffix(const std::string& suffix, const std::string& fileName, bool async) = 0;
    virtual void loadSpriteTextureRemoveSuffix(const std::string& suffix, bool async) = 0;

    // ---- touch configuration ----
    bool isClickAble() const { return _clickAble; }
    void setClickAble(bool able);
    bool isMoveAble() const { return _moveAble; }
    void setMoveAble(bool able);
    bool isZoomAble() const { return _zoomAble; }
    void setZoomAble(bool able, bool reanchor);
    bool isRotateAble() const { return _rotateAble; }
    void setRotateAble(bool able, bool reanchor);
    int getTouchPriority() const { return _touchPriority; }
    // Only while the priority is non-zero or no listener exists yet.
    void setTouchPriority(int priority);
    bool isTouchSwallowsTouches() const { return _swallowTouches; }
    void setTouchSwallowsTouches(bool swallow);
    void setCustomizeTouchRect(const engine::Rect& rect, bool inNodeSpace);
    void cancelCustomizeTouchRect() { _customRectSet = false; }
    const engine::Rect& getCustomizeTouchRect() const { return _customRect; }
    bool isCustomizeTouchRectSet() const { return _customRectSet; }
    bool isCustomizeTouchRectInNodeSpace() const { return _customRectInNodeSpace; }
    void setInvisibleTouchAble(bool able) { _invisibleTouchAble = able; }
    bool isInvisibleTouchAble() const { return _invisibleTouchAble; }
    void setAutoRegisterTouchEventListener(bool autoRegister, bool recursive);
    bool isAutoRegisterTouchEventListener() const { return _autoRegister; }

    // The image suffix loaded while pressed; "|" loads fileName as the whole image.
    // An empty suffix means no image is swapped.
    void setSelectedSpriteSuffix(const std::string& suffix, const std::string& fileName, bool async);
    void setSelectedFileName(const std::string& file) { setSelectedSpriteSuffix("|", file, false); }
    const std::string& getSelectedSpriteSuffix() const { return _selectedSuffix; }
    const std::string& getSelectedFileName() const { return _selectedFileName; }
    bool isSelectedSuffixAsync() const { return _selectedSuffixAsync; }
    void setNormalFileName(const std::string& file) { _normalFileName = file; }
    const std::string& getNormalFileName() const { return _normalFileName; }
    void setDisabledSpriteSuffix(const std::string& suffix, const std::string& fileName);
    void setDisabledFileName(const std::string& file) { setDisabledSpriteSuffix("|", file); }
    const std::string& getDisabledSpriteSuffix() const { return _disabledSuffix; }
    const std::string& getDisabledFileName() const { return _disabledFileName; }

    void noClickMoveEffect();
    void defaultClickMoveEffect();

    bool isSelected() const { return _selected; }
    void setIsSelected(bool selected);
    bool isClick() const { return _isClick; }
    void setIsClick(bool click) { _isClick = click; }
    bool isTouching() const { return _touching; }
    bool isPinching() const { return _pinching; }
    int getCurrentTouchId() const { return _currentTouchId; }

    // ---- callbacks ----
    void setOnTouchAble(const TouchTest& fn) { _onTouchAble = fn; }
    void setOnTouchEnded(const TouchCallback& fn) { _onTouchEnded = fn; }
    void setOnTouchCancelled(const TouchCallback& fn) { _onTouchCancelled = fn; }
    void setOnSelected(const SelectedCallback& fn) { _onSelected = fn; }
    // These also set click-able / move-able from whether any of their callbacks is set.
    void setOnClick(const TouchCallback& fn);
    void setOnDoubleClick(const TouchCallback& fn);
    void setOnMoving(const TouchCallback& fn);
    void setOnMoveEnded(const TouchCallback& fn);
    void setOnWillMoveTo(const TouchTest& fn);
    // Empty when no click callback is set.
    const TouchCallback& getOnClick() const { return _onClick; }

    // ---- touch control from code ----
    // Ends the touch on the next frame as if the finger had been lifted.
    void endThisTouch(engine::Touch* touch);
    // Drops the touch at once: pressed look removed, no callback.
    void cancelThisTouch(engine::Touch* touch);

    // ---- user data ----
    void setUserTag(float tag) { _userTag = tag; }
    float getUserTag() const { return _userTag; }
    void setUserString(const std::string& s) { _userString = s; }
    const std::string& getUserString() const { return _userString; }
    // Held by a reference while stored.
    void setUserRef(engine::Ref* object);
    engine::Ref* getUserRef() const { return _userRef; }

    // ---- saved properties ----
    void saveCurrentPosition();
    engine::Action* restoreSavedPosition(float duration);
    engine::Action* restoreSavedPosition(float duration, bool enabledBefore, bool enabledAfter, bool recursive,
                                         float delay, const Callback& callback);
    void saveCurrentScale();
    engine::Action* restoreSavedScale(float duration);
    void saveCurrentZOrder();
    void restoreSavedZOrder();
    void saveCurrentGlobalZOrder();
    void restoreSavedGlobalZOrder();
    void saveCurrentRotation();
    engine::Action* restoreSavedRotation(float duration);
    void saveCurrentVisible();
    void restoreSavedVisible();
    void saveCurrentOpacity();
    engine::Action* restoreSavedOpacity(float duration);
    void saveCurrentEnabled(bool recursive);
    void restoreSavedEnabled(bool recursive);
    // Position, rotation, scale, local and global z order, visible, enabled, opacity.
    void saveCurrentProperties();

    const engine::Vec2& getSavedPosition() const { return _savedPosition; }
    void setSavedPosition(const engine::Vec2& p) { _savedPosition = p; }
    float getSavedScale() const { return _savedScaleX; }
    float getSavedScaleX() const { return _savedScaleX; }
    float getSavedScaleY() const { return _savedScaleY; }
    void setSavedScaleX(float s) { _savedScaleX = s; }
    void setSavedScaleY(float s) { _savedScaleY = s; }
    int getSavedZOrder() const { return _savedZOrder; }
    void setSavedZOrder(int z) { _savedZOrder = z; }
    int getSavedGlobalZOrder() const { return _savedGlobalZOrder; }
    void setSavedGlobalZOrder(int z) { _savedGlobalZOrder = z; }
    float getSavedRotation() const { return _savedRotation; }
    void setSavedRotation(float r) { _savedRotation = r; }
    bool getSavedEnabled() const { return _savedEnabled; }
    // With recursive, also the direct children that carry the mix-in.
    void setSavedEnabled(bool enabled, bool recursive);
    bool getSavedVisible() const { return _savedVisible; }
    void setSavedVisible(bool v) { _savedVisible = v; }
    uint8_t getSavedOpacity() const { return _savedOpacity; }
    void setSavedOpacity(uint8_t o) { _savedOpacity = o; }

    // ---- world space helpers ----
    engine::Vec2 getPositionWorld() const;
    void setPositionWorld(const engine::Vec2& p);
    engine::Vec2 getPositionInNode(engine::Node* other) const;
    engine::Vec2 getPositionFromNode(engine::Node* other) const;
    void setPositionFromNode(engine::Node* other);
    // Per axis; an axis whose divisor is zero gives this node's own scale on it.
    engine::Vec2 getScaleFromNode(engine::Node* other) const;
    engine::Vec2 getScaleInNode(engine::Node* other) const;
    float getRotationFromNode(engine::Node* other) const;
    engine::Vec2 getRotationFromNodeXY(engine::Node* other) const;
    float getRotationInNode(engine::Node* other) const;
    engine::Vec2 getRotationInNodeXY(engine::Node* other) const;

    // ---- following ----
    // A non-null node is followed every frame (position plus offset, optionally scale
    // and rotation); null stops. Following also stops once nothing but the follower
    // holds the followed node any more.
    void followNode(engine::Node* node, const engine::Vec2& offset, bool followScale, bool followRotation);
    engine::Node* getFollowingNode() const;
    void setRelativeMove(bool relative) { _relativeMove = relative; }
    bool isRelativeMove() const { return _relativeMove; }

    // ---- cloning ----
    static void copyProperties(KQBase* from, KQBase* to, bool withTouch);
    static void cloneSubNodes(KQBase* from, KQBase* to, bool withTouch, bool withPlainNodes);
    // The same for any two nodes (a protected node's children, say).
    static void cloneChildNodes(engine::Node* from, engine::Node* to, bool withTouch, bool withPlainNodes);
    // The clone added to parent so that it looks the same on screen; z kCloneKeepZOrder
    // keeps the source's local z order. Returns the clone's mix-in part.
    KQBase* cloneToNode(engine::Node* parent, int z, bool withTouch, bool withPlainNodes);

protected:
    void setKQInstanceType(int type) { _kqInstanceType = type; }
    // The pressed look: on, or the normal look (the selected look for a selected node).
    void setEffect(bool on);
    bool hasPressedEffect() const;
    // Frees this node's hold and forgets the touch (exit and cancelThisTouch).
    void resetVariable();
    // Frees globalMovingTouchId when this node's touch holds it.
    void releaseGlobalHold();
    void onEndThisTouchTimer(engine::Touch* copy);
    void followStep();
    // A copy of an engine sprite or nine-slice sprite for cloneSubNodes; null for others.
    static engine::Node* clonePlainDrawingNode(engine::Node* node);
    // Gives a plain engine sprite the grey program or the standard one back.
    static void applyGrayProgram(engine::Node* node, bool on);

private:
    KQTouchEvent makeEvent(engine::Touch* touch, const engine::Vec2& parentPos, const engine::Vec2& worldPos);
    engine::Vec2 parentSpaceOf(const engine::Vec2& worldPos) const;
    void reanchorBetween(const engine::Vec2& firstWorld, const engine::Vec2& secondWorld);
    bool listenerClaims(int touchId) const;

    // Touch state.
    int64_t _lastClickTime;
    double _prevFingerDistance = 0;
    double _prevFingerAngle = 0;
    bool _clickAble = false;
    bool _moveAble = false;
    bool _zoomAble = false;
    bool _rotateAble = false;
    bool _reanchorOnPinch = false;
    bool _swallowTouches = true;
    int _touchPriority = 0;
    bool _endedByCode = false;
    engine::Vec2 _nodeStartPosition;
    engine::Vec2 _touchStartParent;
    engine::Vec2 _touchStartWorld;
    engine::Vec2 _lastTouchParent;
    engine::Vec2 _lastTouchWorld;
    engine::Vec2 _turningPointWorld;
    engine::Vec2 _maxOffsetWorld;
    bool _relativeMove = true;
    int64_t _touchStartTime = 0;
    bool _directionRight = false;
    bool _directionUp = false;
    bool _firstMovePending = false;
    int _currentTouchId = -1;
    int _firstTouchId = -1;
    int _secondTouchId = -1;
    bool _touching = false;
    bool _pinching = false;
    bool _pinchedInThisTouch = false;
    bool _isClick = false;
    bool _selected = false;
    bool _customRectSet = false;
    bool _customRectInNodeSpace = false;
    engine::Rect _customRect;
    bool _enabled = true;
    TouchWindow _childTouchWindow;
    bool _invisibleTouchAble = false;
    bool _grayEnabled = false;
    std::string _selectedSuffix;
    std::string _selectedFileName;
    bool _selectedSuffixAsync = false;
    std::string _normalFileName;
    std::string _disabledSuffix;
    std::string _disabledFileName;

    // User data and saved properties.
    float _userTag = -1;
    std::string _userString;
    engine::Ref* _userRef = nullptr;
    engine::Vec2 _savedPosition;
    float _savedScaleX = 1, _savedScaleY = 1;
    int _savedZOrder = 0;
    int _savedGlobalZOrder = 0;
    float _savedRotation = 0;
    bool _savedEnabled = true;
    bool _savedVisible = true;
    uint8_t _savedOpacity = 255;

    // Following: the follower holds a reference and lets go once it is the only holder.
    engine::RefPtr<engine::Node> _followed;
    engine::Vec2 _followOffset;
    bool _followScale = false;
    bool _followRotation = false;

    engine::RefPtr<engine::EventListenerTouchOneByOne> _listenerOneByOne;
    engine::RefPtr<engine::EventListenerTouchAllAtOnce> _listenerAllAtOnce;
    bool _autoRegister = true;

    TouchCallback _onClick, _onDoubleClick, _onMoveEnded, _onMoving;
    TouchTest _onTouchAble;
    SelectedCallback _onSelected;
    TouchCallback _onTouchEnded;
    TouchTest _onWillMoveTo;
    TouchCallback _onTouchCancelled;

    int64_t _doubleClickSpeed = 250;
    bool _clickEffect = true;
    bool _horizontalMove = true, _verticalMove = true;
    bool _moveEffect = true;
    engine::Rect _moveAbleRect;
    float _zoomMinScale = 0.5f, _zoomMaxScale = 2.0f;
    bool _effectOpacityEnabled = true;
    uint8_t _effectOpacity = 200;
    bool _effectColorEnabled = true;
    engine::Color3B _effectColor{166, 166, 166};
    bool _touchOneNodeOnce = true;
    int _animationActionTag = 0;

    int _kqInstanceType = KQ_INSTANCE_NONE;
    mutable engine::Node* _node = nullptr;  // cached cross-cast
};
