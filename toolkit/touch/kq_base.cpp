// KQBase: configuration, listeners and the touch algorithm (click, double click, drag,
// pinch and rotate).
#include "toolkit/touch/kq_base.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/event/event_dispatcher.h"
#include "engine/event/event_listener.h"
#include "engine/event/touch.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scheduler.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

using engine::Node;
using engine::RefPtr;
using engine::Touch;
using engine::Vec2;

// Id of the touch that holds the framework, shared by all KQBase nodes; -1 means nobody holds it.
// touchBegan takes the hold, and nodes with _touchOneNodeOnce refuse other fingers until
// releaseGlobalHold frees it.
int KQBase::globalMovingTouchId = -1;

namespace {

// No click yet: the engine clock starts at 0, so a plain 0 would make the first tap of a
// process a double click.
constexpr int64_t kNoClick = std::numeric_limits<int64_t>::min();

// Tested on each axis separately: a finger at offset (14, 14) is still clicking, while (15, 0) is
// not.
constexpr float kClickSlop = 15.0f;     // world units a click may wander, exclusive
constexpr float kDirectionStep = 20.0f;  // a move step past this sets the drag direction

// Numbers the deferred touch ends process-wide.
int g_endTouchCounter = 0;

engine::EventDispatcher* dispatcher() { return engine::Director::getInstance()->getEventDispatcher(); }

// Limits the size of a scale but keeps its sign, so a mirrored node stays mirrored: -3 with limits
// 0.5 and 2 becomes -2. A value of 0 becomes lo.
float clampMagnitude(float value, float lo, float hi) {
    float m = std::fabs(value);
    if (m < lo) m = lo;
    if (m > hi) m = hi;
    return value < 0 ? -m : m;
}

// Direction of the line between the fingers in degrees, [0, 360).
double fingerAngle(double dx, double dy) {
    // The absolute values give an angle within one quadrant, and the signs then place it: dx -1,
    // dy 1 gives 45 and so 135, while dx 1, dy -1 gives 315. The caller must rule out both being
    // zero, which would yield NaN.
    double a = std::atan(std::fabs(dy) / std::fabs(dx)) * 57.29578;
    if (dx < 0 && dy > 0) return 180 - a;
    if (dx < 0 && dy < 0) return 180 + a;
    if (dx > 0 && dy < 0) return 360 - a;
    return a;
}

}  // namespace

// ---- KQTouchEvent ----

bool KQTouchEvent::isClick() const { return base && base->isClick(); }

void KQTouchEvent::setIsClick(bool click) {
    if (base) base->setIsClick(click);
}

// Ratios are floating point: a zero cross offset gives an infinite ratio, which passes.
bool KQTouchEvent::isDragOutLeft(float a, float b, float c) const {
    // c is the distance to pass, b caps the widest sideways wander of the whole touch, and a / b
    // is the least slope. With a 60, b 30, c 50, an offset of (-80, 10) passes: 80 is over 50 and
    // the ratio 8 is over 2. Had the finger once strayed 35 vertically, it would fail even after
    // coming back.
    const Vec2& d = offsetInWorld;
    return d.x < -c && maxOffsetInWorld.y < b && std::fabs(d.x) / std::fabs(d.y) > a / b;
}

bool KQTouchEvent::isDragOutRight(float a, float b, float c) const {
    const Vec2& d = offsetInWorld;
    return d.x > c && maxOffsetInWorld.y < b && std::fabs(d.x) / std::fabs(d.y) > a / b;
}

bool KQTouchEvent::isDragOutLeftRight(float a, float b, float c) const {
    const Vec2& d = offsetInWorld;
    return std::fabs(d.x) > c && maxOffsetInWorld.y < b && std::fabs(d.x) / std::fabs(d.y) > a / b;
}

bool KQTouchEvent::isDragOutUp(float a, float b, float c) const {
    // The vertical tests swap the axes: y must pass c, and the widest x offset must stay under b.
    // World y grows upwards, so a positive offset is a drag up.
    const Vec2& d = offsetInWorld;
    return d.y > c && maxOffsetInWorld.x < b && std::fabs(d.y) / std::fabs(d.x) > a / b;
}

bool KQTouchEvent::isDragOutDown(float a, float b, float c) const {
    const Vec2& d = offsetInWorld;
    return d.y < -c && maxOffsetInWorld.x < b && std::fabs(d.y) / std::fabs(d.x) > a / b;
}

bool KQTouchEvent::isDragOutUpDown(float a, float b, float c) const {
    const Vec2& d = offsetInWorld;
    return std::fabs(d.y) > c && maxOffsetInWorld.x < b && std::fabs(d.y) / std::fabs(d.x) > a / b;
}

bool KQTouchEvent::isDragOut(float a, float b, float c) const {
    return isDragOutLeftRight(a, b, c) || isDragOutUpDown(a, b, c);
}

// ---- construction ----

KQBase::KQBase() : _lastClickTime(kNoClick) {}

KQBase::~KQBase() {
    // The node part is already gone here; only state of our own is touched.
    releaseGlobalHold();
    // The scheduler holds a plain pointer to this object for its updates, so it must be told
    // before the object goes.
    if (_followed) engine::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    _followed.reset();
    // Fixed-priority listeners belong to no node, so the node's destructor leaves them.
    if (_listenerOneByOne) dispatcher()->removeEventListener(_listenerOneByOne);
    if (_listenerAllAtOnce) dispatcher()->removeEventListener(_listenerAllAtOnce);
    if (_userRef) _userRef->release();
}

Node* KQBase::nodeInstance() const {
    // A cross-cast from the mix-in to the node side of the same object. Just a successful cast is
    // cached: during construction the cast can still give null, and a later call then tries again.
    // Classes that are no node keep getting null.
    if (!_node) _node = dynamic_cast<Node*>(const_cast<KQBase*>(this));
    return _node;
}

KQBase* KQBase::convertToKQBase(Node* node) { return dynamic_cast<KQBase*>(node); }

int KQBase::nodeKQInstanceType(Node* node) {
    KQBase* base = convertToKQBase(node);
    return base ? base->_kqInstanceType : KQ_INSTANCE_NONE;
}

// ---- dispatchers ----

bool KQBase::doEventTouchAble(Node* node, KQTouchEvent* event) { return _onTouchAble ? _onTouchAble(node, event) : true; }

void KQBase::doEventClick(Node* node, KQTouchEvent* event) {
    if (_onClick) _onClick(node, event);
}

void KQBase::doEventDblClick(Node* node, KQTouchEvent* event) {
    if (_onDoubleClick) _onDoubleClick(node, event);
}

bool KQBase::doEventWillMoveTo(Node* node, KQTouchEvent* event) {
    // Without a callback each move is accepted. A callback may also rewrite event->position, and
    // touchMoved then places the node there.
    return _onWillMoveTo ? _onWillMoveTo(node, event) : true;
}

void KQBase::doEventMoving(Node* node, KQTouchEvent* event) {
    if (_onMoving) _onMoving(node, event);
}

void KQBase::doEventMoveEnded(Node* node, KQTouchEvent* event) {
    if (_onMoveEnded) _onMoveEnded(node, event);
}

void KQBase::doEventSelected(Node* node, bool selected) {
    if (_onSelected) _onSelected(node, selected);
}

void KQBase::doEventTouchEnded(Node* node, KQTouchEvent* event) {
    if (_onTouchEnded) _onTouchEnded(node, event);
}

void KQBase::doEventTouchCancelled(Node* node, KQTouchEvent* event) {
    if (_onTouchCancelled) _onTouchCancelled(node, event);
}

// ---- life cycle ----

void KQBase::doOnEnter() {
    // A touch that ended while the node was away never reaches it; forget it, or the node
    // would refuse every later touch.
    if (_touching && !listenerClaims(_currentTouchId)) resetVariable();
    // Adds whatever listeners the present flags call for; those that survived the node's absence
    // are kept, since addTouchEventListener skips existing ones.
    autoAddTouchEventListener();
}

void KQBase::doOnExit() {
    // Whatever the auto-register flag: a node that leaves must not keep other nodes waiting.
    releaseGlobalHold();
    // With auto-registration off, the listeners and the touch state outlive the exit, which is why
    // doOnEnter checks for a stale touch.
    if (_autoRegister) {
        resetVariable();
        removeTouchEventListener();
    }
}

bool KQBase::listenerClaims(int touchId) const {
    // Without a listener no touch can be pending, so doOnEnter drops the old touch state in that
    // case too.
    if (!_listenerOneByOne) return false;
    for (Touch* t : _listenerOneByOne->claimedTouches())
        if (t->getID() == touchId) return true;
    return false;
}

// ---- configuration ----

void KQBase::setClickAble(bool able) {
    _clickAble = able;
    Node* node = nodeInstance();
    // A node that is not running gets its listener from doOnEnter instead. Switching the flag off
    // leaves the listener in place; touchBegan then refuses touches unless the node is still
    // movable.
    if (able && node && node->isRunning()) autoAddTouchEventListener();
}

void KQBase::setMoveAble(bool able) {
    _moveAble = able;
    Node* node = nodeInstance();
    if (able && node && node->isRunning()) autoAddTouchEventListener();
}

void KQBase::setZoomAble(bool able, bool reanchor) {
    _zoomAble = able;
    // A pinch starts from a touch this node has already taken, as touchesBegan checks _touching,
    // and touchBegan takes none from a node that is neither clickable nor movable. Switching zoom
    // off leaves the click flag on.
    if (able) setClickAble(true);
    _reanchorOnPinch = reanchor;
    Node* node = nodeInstance();
    if (able && node && node->isRunning()) autoAddTouchEventListener();
}

void KQBase::setRotateAble(bool able, bool reanchor) {
    _rotateAble = able;
    if (able) setClickAble(true);
    // The flag is shared with setZoomAble, so the later of the two calls decides whether a pinch
    // moves the anchor.
    _reanchorOnPinch = reanchor;
    Node* node = nodeInstance();
    if (able && node && node->isRunning()) autoAddTouchEventListener();
}

void KQBase::setTouchPriority(int priority) {
    // A listener registered with scene-graph priority keeps it.
    if (_touchPriority == 0 && (_listenerOneByOne || _listenerAllAtOnce)) return;
    // 0 stands for scene-graph priority. Before any listener exists the value is just stored, and
    // addTouchEventListener picks the kind of registration from it.
    _touchPriority = priority;
    if (_listenerOneByOne) dispatcher()->setPriority(_listenerOneByOne, priority);
    if (_listenerAllAtOnce) dispatcher()->setPriority(_listenerAllAtOnce, priority);
}

void KQBase::setTouchSwallowsTouches(bool swallow) {
    if (swallow == _swallowTouches) return;
    _swallowTouches = swallow;
    if (_listenerOneByOne) _listenerOneByOne->setSwallowTouches(swallow);
}

void KQBase::setCustomizeTouchRect(const engine::Rect& rect, bool inNodeSpace) {
    // From here on containsTouchLocation tests this rectangle instead of the content rectangle,
    // and even an empty one counts as set. With inNodeSpace false it is compared with world
    // coordinates.
    _customRect = rect;
    _customRectSet = true;
    _customRectInNodeSpace = inNodeSpace;
}

void KQBase::setEnabled(bool enabled, bool recursive) {
    _enabled = enabled;
    if (!recursive) return;
    Node* node = nodeInstance();
    if (!node) return;
    // The recursion passes through children that have the mix-in; a plain child is passed over
    // together with what lies below it.
    for (Node* child : node->getChildren())
        if (KQBase* base = convertToKQBase(child)) base->setEnabled(enabled, true);
}

void KQBase::setAutoRegisterTouchEventListener(bool autoRegister, bool recursive) {
    _autoRegister = autoRegister;
    if (!recursive) return;
    Node* node = nodeInstance();
    if (!node) return;
    // Unlike setEnabled, this walk also goes down through plain nodes. It changes flags alone:
    // listeners already registered stay until the node next exits or they are removed.
    std::function<void(Node*)> walk = [&](Node* parent) {
        for (Node* child : parent->getChildren()) {
            if (KQBase* base = convertToKQBase(child)) base->_autoRegister = autoRegister;
            walk(child);
        }
    };
    walk(node);
}

void KQBase::setSelectedSpriteSuffix(const std::string& suffix, const std::string& fileName, bool async) {
    _selectedSuffix = suffix;
    _selectedFileName = fileName;
    _selectedSuffixAsync = async;
}

void KQBase::setDisabledSpriteSuffix(const std::string& suffix, const std::string& fileName) {
    _disabledSuffix = suffix;
    _disabledFileName = fileName;
}

void KQBase::noClickMoveEffect() {
    // Clears the tint, opacity and effect flags but not the selected suffix, so a node with a
    // suffix still swaps its texture when pressed.
    _clickEffect = false;
    _moveEffect = false;
    _effectColor = engine::Color3B::WHITE;
    _effectOpacity = 255;
    _effectOpacityEnabled = false;
    _effectColorEnabled = false;
}

void KQBase::defaultClickMoveEffect() {
    _clickEffect = true;
    _moveEffect = true;
    _effectColor = engine::Color3B(166, 166, 166);
    _effectOpacity = 180;
    _effectOpacityEnabled = true;
    _effectColorEnabled = true;
}

void KQBase::setIsSelected(bool selected) {
    // The state is stored first, so the selection callback already sees it, and later touches fall
    // back to this look, because touchEnded calls setEffect(_selected).
    _selected = selected;
    setEffect(selected);
    doEventSelected(nodeInstance(), selected);
}

void KQBase::setOnClick(const TouchCallback& fn) {
    _onClick = fn;
    // Clickability follows both callbacks: clearing one keeps the node clickable while the other
    // is set, and clearing both switches it off, even if setClickAble had turned it on.
    setClickAble(_onClick || _onDoubleClick);
}

void KQBase::setOnDoubleClick(const TouchCallback& fn) {
    _onDoubleClick = fn;
    setClickAble(_onClick || _onDoubleClick);
}

void KQBase::setOnMoving(const TouchCallback& fn) {
    _onMoving = fn;
    // Any of the three move callbacks keeps the node movable, so clearing this one matters just
    // when the other two are empty.
    setMoveAble(_onMoving || _onWillMoveTo || _onMoveEnded);
}

void KQBase::setOnMoveEnded(const TouchCallback& fn) {
    _onMoveEnded = fn;
    setMoveAble(_onMoving || _onWillMoveTo || _onMoveEnded);
}

void KQBase::setOnWillMoveTo(const TouchTest& fn) {
    _onWillMoveTo = fn;
    setMoveAble(_onMoving || _onWillMoveTo || _onMoveEnded);
}

// ---- listeners ----

void KQBase::addTouchEventListener(bool oneByOne, bool allAtOnce) {
    Node* node = nodeInstance();
    if (!node) return;
    // An existing listener is kept, so repeated calls do not register twice. The callbacks capture
    // a plain this, which means the listener must not outlive the object.
    if (oneByOne && !_listenerOneByOne) {
        auto* l = engine::EventListenerTouchOneByOne::create();
        l->setSwallowTouches(_swallowTouches);
        l->onTouchBegan = [this](Touch* t, engine::Event* e) { return touchBegan(t, e); };
        l->onTouchMoved = [this](Touch* t, engine::Event* e) { touchMoved(t, e); };
        l->onTouchEnded = [this](Touch* t, engine::Event* e) { touchEnded(t, e); };
        l->onTouchCancelled = [this](Touch* t, engine::Event* e) { touchCancelled(t, e); };
        _listenerOneByOne = l;
        if (_touchPriority != 0)
            dispatcher()->addEventListenerWithFixedPriority(l, _touchPriority);
        else
            dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
    }
    if (allAtOnce && !_listenerAllAtOnce) {
        auto* l = engine::EventListenerTouchAllAtOnce::create();
        l->onTouchesBegan = [this](const std::vector<Touch*>& t, engine::Event* e) { touchesBegan(t, e); };
        l->onTouchesMoved = [this](const std::vector<Touch*>& t, engine::Event* e) { touchesMoved(t, e); };
        l->onTouchesEnded = [this](const std::vector<Touch*>& t, engine::Event* e) { touchesEnded(t, e); };
        l->onTouchesCancelled = [this](const std::vector<Touch*>& t, engine::Event* e) { touchesCancelled(t, e); };
        _listenerAllAtOnce = l;
        if (_touchPriority != 0)
            dispatcher()->addEventListenerWithFixedPriority(l, _touchPriority);
        else
            dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
    }
}

void KQBase::autoAddTouchEventListener() {
    // Clicks and drags need the one-finger listener, zoom and rotation the one that reports all
    // fingers. Flags that are off never remove a listener here.
    if (_autoRegister) addTouchEventListener(_clickAble || _moveAble, _zoomAble || _rotateAble);
}

void KQBase::removeTouchEventListener() {
    if (_listenerOneByOne) dispatcher()->removeEventListener(_listenerOneByOne);
    if (_listenerAllAtOnce) dispatcher()->removeEventListener(_listenerAllAtOnce);
    // The cleared pointers let addTouchEventListener create fresh listeners later.
    _listenerOneByOne.reset();
    _listenerAllAtOnce.reset();
}

// ---- touch state helpers ----

void KQBase::releaseGlobalHold() {
    // Compares ids so that a node cannot free a hold taken for some other touch. It has to run
    // before _currentTouchId is cleared, or the hold would stay and block other nodes.
    if (_currentTouchId != -1 && globalMovingTouchId == _currentTouchId) globalMovingTouchId = -1;
}

void KQBase::resetVariable() {
    // Leaves _endedByCode as it is, since cancelThisTouch depends on the flag surviving this call.
    // Start positions and the click flag need no clearing, because touchBegan sets them anew.
    releaseGlobalHold();
    _currentTouchId = -1;
    _touching = false;
    _pinching = false;
    _pinchedInThisTouch = false;
    _prevFingerDistance = 0;
    _prevFingerAngle = 0;
}

bool KQBase::hasPressedEffect() const {
    bool suffix = !_selectedSuffix.empty();
    return (_clickAble && (_clickEffect || suffix)) || (_moveAble && (_moveEffect || suffix));
}

void KQBase::setEffect(bool on) {
    if (!_selectedSuffix.empty()) {
        if (on)
            loadSpriteTextureAddSuffix(_selectedSuffix, _selectedFileName, _selectedSuffixAsync);
        else
            loadSpriteTextureRemoveSuffix(_selectedSuffix, _selectedSuffixAsync);
    }
    // Switching off sets plain white and full opacity rather than colours remembered from before
    // the press, so a node's own tint is lost when these effects are enabled.
    if (_effectColorEnabled) setColorAndChildren(on ? _effectColor : engine::Color3B::WHITE);
    if (_effectOpacityEnabled) setOpacityAndChildren(on ? _effectOpacity : 255);
}

Vec2 KQBase::parentSpaceOf(const Vec2& worldPos) const {
    Node* parent = nodeInstance()->getParent();
    // A node taken out of its parent during a touch gets the last known position, so its step in
    // parent space is zero. Callers make sure nodeInstance is not null.
    return parent ? parent->convertToNodeSpace(worldPos) : _lastTouchParent;
}

KQTouchEvent KQBase::makeEvent(Touch* touch, const Vec2& parentPos, const Vec2& worldPos) {
    KQTouchEvent e;
    e.position = parentPos;
    e.offsetInParent = parentPos - _touchStartParent;
    e.offsetInWorld = worldPos - _touchStartWorld;
    // Building an event also widens the recorded wander, which the isDragOut tests read. For a
    // touch that began at (100, 100), was last at (130, 100) and is now at (150, 90), the offset
    // is (50, -10), the delta (20, -10) and the widest offset at least (50, 10).
    _maxOffsetWorld.x = std::max(_maxOffsetWorld.x, std::fabs(e.offsetInWorld.x));
    _maxOffsetWorld.y = std::max(_maxOffsetWorld.y, std::fabs(e.offsetInWorld.y));
    e.maxOffsetInWorld = _maxOffsetWorld;
    e.deltaInWorld = worldPos - _lastTouchWorld;
    e.offsetFromTurn = worldPos - _turningPointWorld;
    e.elapsedMs = KQUtils::millisecond() - _touchStartTime;
    e.touch = touch;
    e.base = this;
    return e;
}

// ---- hit test ----

bool KQBase::containsTouchLocation(Touch* touch) {
    Node* node = nodeInstance();
    if (!node || !touch) return false;
    if (_customRectSet) {
        Vec2 p = _customRectInNodeSpace ? node->convertTouchToNodeSpace(touch) : touch->getLocation();
        return _customRect.containsPoint(p);
    }
    return getContentRectInNode().containsPoint(node->convertTouchToNodeSpace(touch));
}

bool KQBase::isTouchInsideAncestorWindows(Touch* touch) {
    Node* node = nodeInstance();
    for (Node* up = node ? node->getParent() : nullptr; up; up = up->getParent()) {
        KQBase* base = convertToKQBase(up);
        // Each ancestor with a child touch window can veto the touch, so a child scrolled out of
        // view need not react outside it. Ancestors without one are passed over.
        if (base && base->_childTouchWindow && !base->_childTouchWindow(touch)) return false;
    }
    return true;
}

// ---- one finger ----

bool KQBase::touchBegan(Touch* touch, engine::Event*) {
    RefPtr<Node> node(nodeInstance());  // a callback may drop the last other reference
    if (!node || !touch) return false;
    if (!(_clickAble || _moveAble) || !_enabled) return false;
    if (!_invisibleTouchAble && !KQUtils::isVisibleInParent(node)) return false;
    const int id = touch->getID();
    // While another finger holds the framework, this node refuses the touch unless
    // _touchOneNodeOnce is off. The same id passes, so several nodes can share one finger.
    if (!(globalMovingTouchId == -1 || globalMovingTouchId == id || !_touchOneNodeOnce)) return false;
    // One finger at a time: a second one reaches the node through touchesBegan, not here.
    if (_touching || _pinchedInThisTouch) return false;
    if (!containsTouchLocation(touch) || !isTouchInsideAncestorWindows(touch)) return false;

    // Take the touch. A node that shares a touch, or that ignores the hold, leaves the
    // hold as it found it.
    const int heldBefore = globalMovingTouchId;
    _currentTouchId = id;
    if (globalMovingTouchId == -1) globalMovingTouchId = id;
    // touchesBegan uses this id to tell the first finger from the second, and the cleared second
    // id allows one new pinch.
    _firstTouchId = id;
    _secondTouchId = -1;
    _endedByCode = false;
    _touching = true;
    const Vec2 world = touch->getLocation();
    _nodeStartPosition = node->getPosition();
    _touchStartWorld = world;
    _lastTouchWorld = world;
    _touchStartParent = parentSpaceOf(world);
    _lastTouchParent = _touchStartParent;
    _turningPointWorld = world;
    _maxOffsetWorld = Vec2::ZERO;
    _prevFingerDistance = 0;
    _prevFingerAngle = 0;
    _touchStartTime = KQUtils::millisecond();
    _firstMovePending = true;
    _isClick = true;

    KQTouchEvent event = makeEvent(touch, _touchStartParent, world);
    bool answer = doEventTouchAble(node, &event);
    // The callback itself may have called endThisTouch or cancelThisTouch, which set _endedByCode;
    // then the pressed look must not appear.
    if (answer && !_endedByCode) {
        if (hasPressedEffect()) setEffect(true);
        return true;
    }
    // Refused: leave no trace, and never free a hold that was there before.
    if (globalMovingTouchId == id) globalMovingTouchId = heldBefore;
    _currentTouchId = -1;
    _touching = false;
    _pinchedInThisTouch = false;
    // When the callback answered true but ended the touch, the finger is still claimed. touchMoved
    // then no longer moves the node, and touchEnded returns early because _touching is clear.
    return answer;
}

void KQBase::touchMoved(Touch* touch, engine::Event*) {
    RefPtr<Node> node(nodeInstance());
    if (!node || !touch) return;
    const Vec2 world = touch->getLocation();
    const Vec2 parentPos = parentSpaceOf(world);

    if (!_pinching && !_endedByCode) {
        // Once lost, the click does not come back, even if the finger returns to its start.
        if (_isClick)
            _isClick = !_pinchedInThisTouch && std::fabs(world.x - _touchStartWorld.x) < kClickSlop &&
                       std::fabs(world.y - _touchStartWorld.y) < kClickSlop;

        bool skipped = false;
        if (_moveAble) {
            // Made before the turning point is updated, so a change of direction shows in
            // offsetFromTurn from the next event on.
            KQTouchEvent event = makeEvent(touch, parentPos, world);

            Vec2 d = world - _lastTouchWorld;
            bool right = _directionRight, up = _directionUp;
            if (d.x > kDirectionStep) _directionRight = true;
            if (d.x < -kDirectionStep) _directionRight = false;
            if (d.y > kDirectionStep) _directionUp = true;
            if (d.y < -kDirectionStep) _directionUp = false;
            // The first move just sets the directions, because the flags still hold values from an
            // earlier touch. Later, a step of +25 followed by one of -25 flips _directionRight,
            // and the position before the flip becomes the turning point.
            if (!_firstMovePending && (right != _directionRight || up != _directionUp))
                _turningPointWorld = _lastTouchWorld;
            _firstMovePending = false;

            if (_horizontalMove || _verticalMove) {
                // Absolute mode adds the whole finger offset to the start position, relative mode
                // adds the last step to the current one. They differ at a limit: node start 50,
                // finger start 10, limit 60. With the finger at 35 both stand at 60; back at 25,
                // absolute wants 65 and stays at 60, while relative goes to 50.
                Vec2 target = _relativeMove ? node->getPosition() : _nodeStartPosition;
                Vec2 from = _relativeMove ? _lastTouchParent : _touchStartParent;
                if (_horizontalMove) target.x += parentPos.x - from.x;
                if (_verticalMove) target.y += parentPos.y - from.y;
                const engine::Rect& r = _moveAbleRect;
                // A rectangle without any size means no limit. It bounds the node's position, not
                // its outline, and if one side is zero that axis is pinned.
                if (r.size.width != 0 || r.size.height != 0) {
                    target.x = engine::clampf(target.x, r.getMinX(), r.getMaxX());
                    target.y = engine::clampf(target.y, r.getMinY(), r.getMaxY());
                }
                event.position = target;
                bool accepted = doEventWillMoveTo(node, &event);
                // The callback may also have switched moving off or ended the touch, so both are
                // checked again. Its position is used unclamped, as the limits were applied before
                // the call.
                if (!accepted || !_moveAble || _endedByCode)
                    skipped = true;
                else
                    node->setPosition(event.position);
            } else {
                event.position = parentPos;
            }
            if (!skipped) doEventMoving(node, &event);
        }
        // The finger has wandered too far for a click, so a node that cannot be dragged returns to
        // its resting look before the finger lifts.
        if (!skipped && _clickAble && !_moveAble && !_isClick &&
            (_clickEffect || !_selectedSuffix.empty()))
            setEffect(_selected);
    }
    // Recorded during a pinch as well: touchesMoved takes the first finger from here, and relative
    // dragging continues without a jump afterwards.
    _lastTouchParent = parentPos;
    _lastTouchWorld = world;
}

void KQBase::touchEnded(Touch* touch, engine::Event*) {
    RefPtr<Node> node(nodeInstance());
    if (!node || !touch) return;
    // Ignores the real lift of a touch that code has already ended; onEndThisTouchTimer clears the
    // flag around its own call.
    if (_endedByCode || !_touching) return;
    if (hasPressedEffect()) setEffect(_selected);

    const Vec2 world = touch->getLocation();
    KQTouchEvent event = makeEvent(touch, parentSpaceOf(world), world);

    if (_clickAble && _isClick && !_pinchedInThisTouch && _enabled) {
        int64_t now = KQUtils::millisecond();
        // With a limit of 300 ms, clicks at 1000 and 1250 make a double click. Testing kNoClick
        // first also keeps the subtraction from overflowing.
        bool quick = _lastClickTime != kNoClick && now - _lastClickTime <= _doubleClickSpeed;
        if (quick && _onDoubleClick)
            doEventDblClick(node, &event);
        else
            doEventClick(node, &event);
        // Stored after a double click too, so a third quick tap counts as another one. The first
        // tap has already been reported as a plain click.
        _lastClickTime = now;
    }
    // A node that is not clickable gets the move end even if the finger hardly moved; on a
    // clickable one a click takes its place.
    if (_moveAble && (!_isClick || !_clickAble)) doEventMoveEnded(node, &event);

    // The hold and the touch state are cleared before the last callback, so code run from it finds
    // the node ready for a new touch.
    releaseGlobalHold();
    _currentTouchId = -1;
    _touching = false;
    _pinchedInThisTouch = false;
    doEventTouchEnded(node, &event);
}

void KQBase::touchCancelled(Touch* touch, engine::Event* e) {
    RefPtr<Node> node(nodeInstance());
    if (!node || !touch) return;
    KQUtils::logDebug("touchCancelled", "touch cancelled");
    const Vec2 world = touch->getLocation();
    KQTouchEvent event = makeEvent(touch, parentSpaceOf(world), world);
    doEventTouchCancelled(node, &event);
    // A cancelled touch ends like a lifted one, click included.
    touchEnded(touch, e);
}

// ---- touch control from code ----

void KQBase::endThisTouch(Touch* touch) {
    // Stops dragging at once, while the end itself waits for the timer, so touchEnded does not run
    // inside the callback that called this method.
    _endedByCode = true;
    Node* node = nodeInstance();
    if (!node || !touch) return;
    // A copy, since the engine's touch changes or goes before the timer fires.
    RefPtr<Touch> copy(new Touch());
    // RefPtr took its own reference, so this gives back the one from new and leaves the copy owned
    // by RefPtr alone.
    copy->release();
    copy->setTouchInfo(touch->getID(), touch->getStartLocation());
    copy->setTouchInfo(touch->getID(), touch->getPreviousLocation());
    // The current location goes in last, because touchEnded reads it from the copy.
    copy->setTouchInfo(touch->getID(), touch->getLocation());
    std::string key = "EndTouchId";
    // The counter gives each pending end its own key, so two of them cannot be mistaken for one
    // timer.
    KQUtils::stringAddInt(key, ++g_endTouchCounter, 1);
    node->scheduleOnce([this, copy](float) { onEndThisTouchTimer(copy); }, 0, key);
}

void KQBase::onEndThisTouchTimer(Touch* copy) {
    // Lifted just for this call, as touchEnded would otherwise return at once. Set again
    // afterwards, it keeps the real finger from moving the node until the next touchBegan.
    _endedByCode = false;
    touchEnded(copy, nullptr);
    _endedByCode = true;
}

void KQBase::cancelThisTouch(Touch*) {
    // Unlike endThisTouch, this reports neither a click nor an end: the look is restored, the hold
    // is freed at once, and the later lift is ignored.
    setEffect(_selected);
    _endedByCode = true;
    resetVariable();
}

// ---- two fingers ----

void KQBase::reanchorBetween(const Vec2& firstWorld, const Vec2& secondWorld) {
    Node* node = nodeInstance();
    const engine::Size& size = node->getContentSize();
    Vec2 first = node->convertToNodeSpace(firstWorld);
    Vec2 second = node->convertToNodeSpace(secondWorld);
    // The middle in node space divided by the size is the anchor: fingers at (50, 20) and (150,
    // 60) on a 200 by 100 node meet at (100, 40), which gives (0.5, 0.4).
    Vec2 mid = first + (second - first) * 0.5f;
    // An axis without extent keeps its anchor (a division by zero would give infinities).
    Vec2 anchor = node->getAnchorPoint();
    if (size.width != 0) anchor.x = mid.x / size.width;
    if (size.height != 0) anchor.y = mid.y / size.height;
    KQUtils::setNodeAnchorPoint2(node, anchor);
}

void KQBase::touchesBegan(const std::vector<Touch*>& touches, engine::Event*) {
    RefPtr<Node> node(nodeInstance());
    // The second id stays set when a finger lifts, so each touch allows one pinch, until
    // touchBegan clears it.
    if (!node || !_touching || !(_zoomAble || _rotateAble) || _secondTouchId != -1) return;
    for (Touch* t : touches) {
        if (!t || t->getID() == _firstTouchId) continue;
        _pinching = true;
        _pinchedInThisTouch = true;
        _secondTouchId = t->getID();
        _isClick = false;
        if (_reanchorOnPinch && !node->isIgnoreAnchorPointForPosition()) reanchorBetween(_lastTouchWorld, t->getLocation());
        return;
    }
}

void KQBase::touchesMoved(const std::vector<Touch*>& touches, engine::Event*) {
    RefPtr<Node> node(nodeInstance());
    if (!node || !_touching || !_pinching || _endedByCode) return;
    Touch* second = nullptr;
    for (Touch* t : touches)
        if (t && t->getID() == _secondTouchId) second = t;
    // Steps are measured when the second finger moves; movement of the first one alone is counted
    // at the next such step.
    if (!second) return;
    const Vec2 a = _lastTouchWorld, b = second->getLocation();
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double dist = std::sqrt(dx * dx + dy * dy);
    // 0 means no earlier distance, so the first step of a pinch just records one and leaves the
    // node unchanged.
    if (_prevFingerDistance != 0) {
        double winWidth = engine::Director::getInstance()->getWinSize().width;
        if (_zoomAble && winWidth > 0) {
            // Spreading the fingers by half the window width doubles the scale: in a window 1000
            // wide, going from 200 to 250 apart gives a factor of 1.1.
            float factor = static_cast<float>(1 + 2 * (dist - _prevFingerDistance) / winWidth);
            float sx = clampMagnitude(node->getScaleX() * factor, _zoomMinScale, _zoomMaxScale);
            if (node->getScaleX() == node->getScaleY()) {
                node->setScale(sx);
            } else {
                // Each axis is limited by itself, so the proportions can change once one of them
                // reaches a limit.
                float sy = clampMagnitude(node->getScaleY() * factor, _zoomMinScale, _zoomMaxScale);
                node->setScaleX(sx);
                node->setScaleY(sy);
            }
        }
        // Two fingers on one spot have no direction.
        if (_rotateAble && (dx != 0 || dy != 0)) {
            double angle = fingerAngle(dx, dy);
            if (_prevFingerAngle != 0) {
                float rotation = static_cast<float>(node->getRotationSkewX() - (angle - _prevFingerAngle));
                // One correction is enough to undo the jump at 360 degrees: with rotation 10,
                // fingers going from 359 to 1 give 368, which becomes 8, the same as turning by 2.
                if (rotation > 360)
                    rotation -= 360;
                else if (rotation < 0)
                    rotation += 360;
                node->setRotation(rotation);
            }
            _prevFingerAngle = angle;
        }
    }
    _prevFingerDistance = dist;
}

void KQBase::touchesEnded(const std::vector<Touch*>&, engine::Event*) {
    // Any lifted finger ends the pinch. _pinchedInThisTouch stays set, so the remaining finger
    // cannot end in a click.
    _pinching = false;
    _prevFingerDistance = 0;
    _prevFingerAngle = 0;
}

void KQBase::touchesCancelled(const std::vector<Touch*>& touches, engine::Event* e) {
    KQUtils::logDebug("touchesCancelled", "touches cancelled");
    touchesEnded(touches, e);
}
