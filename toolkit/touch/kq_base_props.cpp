// KQBase: user data, saved properties, world-space helpers, following, fades, moves,
// timers and cloning.
#include <functional>

#include "engine/action/action.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine/scene/scheduler.h"
#include "toolkit/touch/kq_action.h"
#include "toolkit/touch/kq_base.h"
#include "toolkit/utils/kq_utils.h"

using engine::Action;
using engine::FiniteTimeAction;
using engine::Node;
using engine::Vec2;

namespace {

// Skips null entries, so a caller can write an optional step as a conditional that yields nullptr
// and keep a single list. The remaining steps run in the order given.
engine::Sequence* sequence(std::initializer_list<FiniteTimeAction*> actions) {
    engine::Vector<FiniteTimeAction> list;
    for (FiniteTimeAction* a : actions)
        if (a) list.pushBack(a);
    return engine::Sequence::create(list);
}

// A node's position is kept in its parent's space, so the parent has to convert it. Without a
// parent the position is taken as a world position already.
Vec2 worldPositionOf(const Node* node) {
    Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

// Opacity targets below 0: -1 the current opacity, -2 the given saved one, else the low byte.
bool negativeTarget(int opacity, uint8_t current, uint8_t saved, uint8_t& target) {
    // The result tells the caller whether to drop the node to opacity 0 before fading. A target of
    // 0 or more returns false, so that fade starts from whatever opacity the node has.
    if (opacity >= 0) {
        target = static_cast<uint8_t>(opacity);
        return false;
    }
    // A negative target other than -1 and -2 keeps its low byte: -3 becomes 253.
    if (opacity == -1)
        target = current;
    else if (opacity == -2)
        target = saved;
    else
        target = static_cast<uint8_t>(opacity & 0xFF);
    return true;
}

// The node keeps its visibility and opacity until the delay has passed; only then is it shown and
// faded. The middle slot is filled in both cases, with a zero-length delay when there is nothing
// to show.
Action* runFade(Node* node, float duration, uint8_t target, float delay, bool show) {
    FiniteTimeAction* reveal = show ? static_cast<FiniteTimeAction*>(engine::Show::create())
                                    : static_cast<FiniteTimeAction*>(engine::DelayTime::create(0));
    return node->runAction(sequence({engine::DelayTime::create(delay), reveal, engine::FadeTo::create(duration, target)}));
}

// Depth first, a node before its own children. Plain nodes are not passed to f but are still
// walked through, so a KQBase below a plain node is reached as well.
void forEachDescendant(Node* node, const std::function<void(KQBase*)>& f) {
    for (Node* child : node->getChildren()) {
        if (KQBase* base = KQBase::convertToKQBase(child)) f(base);
        forEachDescendant(child, f);
    }
}

}  // namespace

// ---- user data ----

void KQBase::setUserRef(engine::Ref* object) {
    if (object) object->retain();  // first, so storing the same object twice keeps it
    // The slot owns one reference to the object it holds; storing null just gives that reference
    // up.
    if (_userRef) _userRef->release();
    _userRef = object;
}

// ---- saved properties ----

void KQBase::saveCurrentPosition() { _savedPosition = nodeInstance()->getPosition(); }

// A duration of 0 or less applies the position at once and returns null, so a caller that wants to
// use the returned action has to check it. The scale, rotation and opacity restores follow the
// same rule.
Action* KQBase::restoreSavedPosition(float duration) {
    Node* node = nodeInstance();
    if (duration <= 0) {
        node->setPosition(_savedPosition);
        return nullptr;
    }
    return node->runAction(engine::MoveTo::create(duration, _savedPosition));
}

// Unlike the shorter overload, this one has no immediate path: even a duration of 0 goes through
// the sequence. enabledBefore takes effect ahead of the delay, enabledAfter once the move is done,
// and the callback runs last. An empty callback becomes a null step, which sequence drops.
Action* KQBase::restoreSavedPosition(float duration, bool enabledBefore, bool enabledAfter, bool recursive, float delay,
                                     const Callback& callback) {
    return nodeInstance()->runAction(sequence({KQActionSetEnabled::create(enabledBefore, recursive),
                                               engine::DelayTime::create(delay),
                                               engine::MoveTo::create(duration, _savedPosition),
                                               KQActionSetEnabled::create(enabledAfter, recursive),
                                               callback ? engine::CallFunc::create(callback) : nullptr}));
}

// Both axes are kept, so a node stretched in one direction gets its shape back.
void KQBase::saveCurrentScale() {
    _savedScaleX = nodeInstance()->getScaleX();
    _savedScaleY = nodeInstance()->getScaleY();
}

Action* KQBase::restoreSavedScale(float duration) {
    Node* node = nodeInstance();
    if (duration <= 0) {
        node->setScaleX(_savedScaleX);
        node->setScaleY(_savedScaleY);
        return nullptr;
    }
    return node->runAction(engine::ScaleTo::create(duration, _savedScaleX, _savedScaleY));
}

void KQBase::saveCurrentZOrder() { _savedZOrder = nodeInstance()->getLocalZOrder(); }

void KQBase::restoreSavedZOrder() { nodeInstance()->setLocalZOrder(_savedZOrder); }

void KQBase::saveCurrentGlobalZOrder() { _savedGlobalZOrder = static_cast<int>(nodeInstance()->getGlobalZOrder()); }

void KQBase::restoreSavedGlobalZOrder() { nodeInstance()->setGlobalZOrder(static_cast<float>(_savedGlobalZOrder)); }

// A single angle is kept, read from the X rotation.
void KQBase::saveCurrentRotation() { _savedRotation = nodeInstance()->getRotationSkewX(); }

Action* KQBase::restoreSavedRotation(float duration) {
    Node* node = nodeInstance();
    if (duration <= 0) {
        node->setRotation(_savedRotation);
        return nullptr;
    }
    return node->runAction(engine::RotateTo::create(duration, _savedRotation));
}

void KQBase::saveCurrentVisible() { _savedVisible = nodeInstance()->isVisible(); }

void KQBase::restoreSavedVisible() { nodeInstance()->setVisible(_savedVisible); }

void KQBase::saveCurrentOpacity() { _savedOpacity = nodeInstance()->getOpacity(); }

Action* KQBase::restoreSavedOpacity(float duration) {
    Node* node = nodeInstance();
    if (duration <= 0) {
        node->setOpacity(_savedOpacity);
        return nullptr;
    }
    return node->runAction(engine::FadeTo::create(duration, _savedOpacity));
}

// Each descendant stores its own flag instead of receiving this node's, so a tree with mixed
// states can be restored exactly. Restore with the same recursive value, or descendants get
// whatever was saved for them earlier.
void KQBase::saveCurrentEnabled(bool recursive) {
    _savedEnabled = _enabled;
    if (recursive) forEachDescendant(nodeInstance(), [](KQBase* b) { b->_savedEnabled = b->_enabled; });
}

// The walk hands each descendant its own saved flag; passing this node's flag down would flatten a
// mixed tree to one state.
void KQBase::restoreSavedEnabled(bool recursive) {
    setEnabled(_savedEnabled, false);
    if (recursive) forEachDescendant(nodeInstance(), [](KQBase* b) { b->setEnabled(b->_savedEnabled, false); });
}

// This changes what a later restoreSavedEnabled will apply, not the current state. With recursive,
// the flag goes to direct children that are a KQBase, while saveCurrentEnabled walks all levels.
void KQBase::setSavedEnabled(bool enabled, bool recursive) {
    _savedEnabled = enabled;
    if (!recursive) return;
    for (Node* child : nodeInstance()->getChildren())
        if (KQBase* base = convertToKQBase(child)) base->_savedEnabled = enabled;
}

void KQBase::saveCurrentProperties() {
    saveCurrentPosition();
    saveCurrentRotation();
    saveCurrentScale();
    saveCurrentZOrder();
    saveCurrentGlobalZOrder();
    saveCurrentVisible();
    // The enabled flag is saved for this node alone; saving descendants takes a separate
    // saveCurrentEnabled(true).
    saveCurrentEnabled(false);
    saveCurrentOpacity();
}

// ---- world space ----

Vec2 KQBase::getPositionWorld() const { return worldPositionOf(nodeInstance()); }

// Without a parent there is no space to convert into, and the call changes nothing.
void KQBase::setPositionWorld(const Vec2& p) {
    Node* parent = nodeInstance()->getParent();
    if (parent) nodeInstance()->setPosition(parent->convertToNodeSpace(p));
}

Vec2 KQBase::getPositionInNode(Node* other) const { return other->convertToNodeSpace(getPositionWorld()); }

// The reverse view of getPositionInNode: where other lies in the space of this node's parent,
// which is the value setPosition expects. With other at world (300, 200) and a parent whose
// unscaled, unrotated space starts at (100, 50), the result is (200, 150).
Vec2 KQBase::getPositionFromNode(Node* other) const {
    Vec2 world = worldPositionOf(other);
    Node* parent = nodeInstance()->getParent();
    return parent ? parent->convertToNodeSpace(world) : world;
}

// Both nodes need a parent: other is checked here, this node in setPositionWorld. Otherwise the
// position stays as it is.
void KQBase::setPositionFromNode(Node* other) {
    if (other->getParent()) setPositionWorld(worldPositionOf(other));
}

// The local scale this node would need to appear as large as other. If other has world scale 3 and
// this node's parent 2, the result is 1.5.
Vec2 KQBase::getScaleFromNode(Node* other) const {
    Node* node = nodeInstance();
    Vec2 top = KQUtils::getNodeToWorldScale(other);
    Vec2 bottom = node->getParent() ? KQUtils::getNodeToWorldScale(node->getParent()) : Vec2(1, 1);
    // An axis on which the parent is scaled to 0 cannot be divided by, so it keeps this node's
    // present scale.
    return Vec2(bottom.x != 0 ? top.x / bottom.x : node->getScaleX(), bottom.y != 0 ? top.y / bottom.y : node->getScaleY());
}

// The scale this node would need as a child of other to keep its present size on screen;
// cloneToNode relies on this. World scale 1.5 inside a node of world scale 3 gives 0.5.
Vec2 KQBase::getScaleInNode(Node* other) const {
    Node* node = nodeInstance();
    Vec2 top = KQUtils::getNodeToWorldScale(node);
    Vec2 bottom = KQUtils::getNodeToWorldScale(other);
    return Vec2(bottom.x != 0 ? top.x / bottom.x : node->getScaleX(), bottom.y != 0 ? top.y / bottom.y : node->getScaleY());
}

// The local rotation that would make this node look turned like other: 90 degrees in the world
// under a parent turned by 30 gives 60. The difference is not brought back into a fixed range.
float KQBase::getRotationFromNode(Node* other) const {
    Node* parent = nodeInstance()->getParent();
    return KQUtils::getNodeToWorldRotation(other) - (parent ? KQUtils::getNodeToWorldRotation(parent) : 0);
}

Vec2 KQBase::getRotationFromNodeXY(Node* other) const {
    Node* parent = nodeInstance()->getParent();
    return KQUtils::getNodeToWorldRotationXY(other) - (parent ? KQUtils::getNodeToWorldRotationXY(parent) : Vec2::ZERO);
}

// The counterpart for moving into other: this node's world rotation with that of other taken off,
// as cloneToNode needs it.
float KQBase::getRotationInNode(Node* other) const {
    return KQUtils::getNodeToWorldRotation(nodeInstance()) - KQUtils::getNodeToWorldRotation(other);
}

Vec2 KQBase::getRotationInNodeXY(Node* other) const {
    return KQUtils::getNodeToWorldRotationXY(nodeInstance()) - KQUtils::getNodeToWorldRotationXY(other);
}

// ---- following ----

void KQBase::followNode(Node* node, const Vec2& offset, bool followScale, bool followRotation) {
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    // The per-frame update is registered only when following starts and removed only when it ends.
    // Changing from one node to another, or just changing offset and flags, keeps the
    // registration. Both tests need the old _followed, so they must stay ahead of the assignment
    // below.
    if (node && !_followed) scheduler->scheduleUpdate(this, 0, false, [this](float) { followStep(); });
    if (!node && _followed) scheduler->unscheduleUpdate(this);
    _followed = node;
    _followOffset = offset;
    _followScale = followScale;
    _followRotation = followRotation;
}

Node* KQBase::getFollowingNode() const {
    // Held by nobody else: as good as gone.
    return _followed && _followed->getReferenceCount() > 1 ? _followed.get() : nullptr;
}

// Called by the scheduler once followNode has registered it. It copies position, then scale and
// rotation if asked for, from the followed node into this node's parent space, so the two may sit
// in different branches of the scene.
void KQBase::followStep() {
    if (!getFollowingNode()) {
        // The followed node went; let go of it and stop.
        followNode(nullptr, _followOffset, _followScale, _followRotation);
        // followNode has just cleared _followed, so going on would use a null pointer.
        return;
    }
    Node* node = nodeInstance();
    Node* followed = _followed.get();
    // While either node is out of the running scene the step is skipped but stays registered, so
    // following resumes by itself when both run again.
    if (!node || !node->isRunning() || !followed->isRunning()) return;
    Vec2 world = worldPositionOf(followed);
    Node* parent = node->getParent();
    // The offset is added after the conversion, so it is measured in the parent's units: under a
    // parent scaled by 2, an offset of 10 shows as 20.
    Vec2 p = (parent ? parent->convertToNodeSpace(world) : world) + _followOffset;
    // Setters are called only on a real change, here and for scale and rotation below, so a
    // follower whose target rests is not touched each frame.
    if (p != node->getPosition()) node->setPosition(p);
    if (_followScale) {
        Vec2 s = getScaleFromNode(followed);
        if (s.x != node->getScaleX() || s.y != node->getScaleY()) node->setScale(s.x, s.y);
    }
    if (_followRotation) {
        Vec2 r = getRotationFromNodeXY(followed);
        if (r.x != node->getRotationSkewX()) node->setRotationSkewX(r.x);
        if (r.y != node->getRotationSkewY()) node->setRotationSkewY(r.y);
    }
}

// ---- opacity and colour through non-cascading nodes ----

void KQBase::setOpacityAndChildren(uint8_t opacity) {
    Node* node = nodeInstance();
    node->setOpacity(opacity);
    // A cascading node already passes its opacity on to its children; setting them too would apply
    // it twice.
    if (node->isCascadeOpacityEnabled()) return;
    for (Node* child : node->getChildren()) {
        if (KQBase* base = convertToKQBase(child))
            base->setOpacityAndChildren(opacity);
        else
            child->setOpacity(opacity);
    }
}

void KQBase::setColorAndChildren(const engine::Color3B& color) {
    Node* node = nodeInstance();
    node->setColor(color);
    // The same rule as for opacity: a node that passes its colour on needs no walk over its
    // children.
    if (node->isCascadeColorEnabled()) return;
    for (Node* child : node->getChildren()) {
        if (KQBase* base = convertToKQBase(child))
            base->setColorAndChildren(color);
        else
            child->setColor(color);
    }
}

// ---- fades ----

Action* KQBase::runActionFadeIn(float duration, float delay, bool show, int depth, bool stopActions) {
    // Clearing happens at once, not after the delay, so the node and the children reached here are
    // transparent while they wait. It has to precede the fade, which starts from the opacity it
    // finds.
    setOpacityAndChildren(0);
    return runActionFadeTo(duration, 255, delay, show, depth, stopActions);
}

Action* KQBase::runActionFadeInCurrentOpacity(float duration, float delay, bool show, int depth, bool stopActions) {
    // The -1 travels down the tree unresolved, so each node fades back to its own opacity: a node
    // at 200 with a child at 120 drops both to 0 and ends at 200 and 120 again.
    return runActionFadeTo(duration, -1, delay, show, depth, stopActions);
}

Action* KQBase::runActionFadeInSavedOpacity(float duration, float delay, bool show, int depth, bool stopActions) {
    // With -2 each KQBase uses the opacity saved on that very node, so saveCurrentOpacity must
    // have run on it for the target to be meaningful.
    return runActionFadeTo(duration, -2, delay, show, depth, stopActions);
}

// Returns this node's own action; those started on children are not reported. The result is null
// for a non-cascading layer that is already visible or is not to be shown.
Action* KQBase::runActionFadeTo(float duration, int opacity, float delay, bool show, int depth, bool stopActions) {
    Node* node = nodeInstance();
    const bool cascades = node->isCascadeOpacityEnabled();
    Action* own = nullptr;
    if (_kqInstanceType != KQ_INSTANCE_LAYER || cascades) {
        // Stopping has to come before the new fade is started, or the fade would be stopped with
        // the rest.
        if (stopActions) node->stopAllActions();
        uint8_t target;
        // The present opacity is read into target before the node is cleared. In the other order,
        // -1 would fade to 0.
        if (negativeTarget(opacity, node->getOpacity(), _savedOpacity, target)) node->setOpacity(0);
        own = runFade(node, duration, target, delay, show);
    } else if (show && !node->isVisible()) {
        // A layer that does not pass its opacity on only appears; its children fade.
        own = node->runAction(sequence({engine::DelayTime::create(delay), engine::Show::create()}));
    }
    // Children of a cascading node fade along with it, and a fade of their own would multiply with
    // the parent's.
    if (cascades) return own;
    for (Node* child : node->getChildren()) {
        // depth limits how many levels below this node may be made visible, not how far the fade
        // reaches. With depth 1 children are shown; grandchildren get depth 0 and fade without
        // being shown.
        bool childShow = depth > 0 ? show : false;
        if (KQBase* base = convertToKQBase(child)) {
            base->runActionFadeTo(duration, opacity, delay, childShow, depth - 1, stopActions);
            continue;
        }
        if (stopActions) child->stopAllActions();
        uint8_t target;
        // A plain node has no saved opacity, so full opacity, 255, takes its place for -2.
        if (negativeTarget(opacity, child->getOpacity(), 255, target)) child->setOpacity(0);
        runFade(child, duration, target, delay, childShow);
    }
    return own;
}

// The mirror of runActionFadeTo: this node's action is returned, and children are handled one by
// one only when the node does not cascade. The result is null for a non-cascading layer without
// hide.
Action* KQBase::runActionFadeOut(float duration, float delay, bool hide, int depth, bool stopActions) {
    Node* node = nodeInstance();
    const bool cascades = node->isCascadeOpacityEnabled();
    Action* own = nullptr;
    if (_kqInstanceType != KQ_INSTANCE_LAYER || cascades) {
        if (stopActions) node->stopAllActions();
        own = node->runAction(sequence({engine::DelayTime::create(delay), engine::FadeOut::create(duration),
                                        hide ? engine::Hide::create() : nullptr}));
    } else if (hide) {
        // The layer itself does not fade, so it waits until its children are done: with delay 0.5
        // and duration 1 it hides after 1.5 seconds.
        own = node->runAction(sequence({engine::DelayTime::create(delay + duration), engine::Hide::create()}));
    }
    if (cascades) return own;
    for (Node* child : node->getChildren()) {
        if (KQBase* base = convertToKQBase(child)) {
            base->runActionFadeOut(duration, delay, depth > 0 ? hide : false, depth - 1, stopActions);
            continue;
        }
        // A plain child that is already hidden is left alone, running actions and opacity
        // included.
        if (!child->isVisible()) continue;
        if (stopActions) child->stopAllActions();
        child->runAction(sequence({engine::DelayTime::create(delay), engine::FadeOut::create(duration),
                                   hide ? engine::Hide::create() : nullptr}));
    }
    return own;
}

// ---- moves ----

Action* KQBase::runActionMoveTo(float duration, const Vec2& position, float delay) {
    return nodeInstance()->runAction(
        sequence({delay > 0 ? engine::DelayTime::create(delay) : nullptr, engine::MoveTo::create(duration, position)}));
}

// The position at the time of the call is where the move ends, so call this with the node at rest.
// At (100, 50) with offset (0, -200) the node jumps to (100, -150) and then slides back to (100,
// 50).
Action* KQBase::runActionMoveIn(float duration, const Vec2& offset, float delay) {
    Node* node = nodeInstance();
    Vec2 p = node->getPosition();
    node->setPosition(p + offset);
    // The jump is made at once, so the node stays hidden until the delay is over and the slide
    // begins.
    node->setVisible(false);
    return node->runAction(
        sequence({engine::DelayTime::create(delay), engine::Show::create(), engine::MoveTo::create(duration, p)}));
}

// Place comes after Hide so that the jump back to the starting point is not seen. The node ends
// hidden at its old position, ready for a later runActionMoveIn.
Action* KQBase::runActionMoveOut(float duration, const Vec2& offset, float delay) {
    Node* node = nodeInstance();
    Vec2 p = node->getPosition();
    return node->runAction(sequence({engine::DelayTime::create(delay), engine::MoveTo::create(duration, p + offset),
                                     engine::Hide::create(), engine::Place::create(p)}));
}

// ---- delays and repeats ----

Action* KQBase::runActionDelayRemoveSelf(float delay) {
    // The removal is the last step, since the node may not outlive it.
    return nodeInstance()->runAction(sequence({engine::DelayTime::create(delay), engine::RemoveSelf::create(true)}));
}

// The wait is an action of the node, so stopping the node's actions, as a fade with stopActions
// does, also cancels the callback.
Action* KQBase::runActionDelay(float delay, const Callback& callback) {
    return nodeInstance()->runAction(sequence({engine::DelayTime::create(delay), engine::CallFunc::create(callback)}));
}

Action* KQBase::runActionRepeat(float delay, unsigned times, const Callback& callback) {
    return nodeInstance()->runAction(engine::Repeat::create(
        sequence({engine::DelayTime::create(delay), engine::CallFunc::create(callback)}), times));
}

// Runs until the action is stopped, with the first call after one full delay.
Action* KQBase::runActionRepeatForever(float delay, const Callback& callback) {
    return nodeInstance()->runAction(
        engine::RepeatForever::create(sequence({engine::DelayTime::create(delay), engine::CallFunc::create(callback)})));
}

// ---- cloning ----

void KQBase::copyProperties(KQBase* from, KQBase* to, bool withTouch) {
    // Either node missing makes this a no-op. Opacity, colour, content size and z order are not
    // carried over here; cloneChildNodes and cloneToNode give the z order when they add the copy.
    if (!from || !to) return;
    if (withTouch) {
        // The callbacks are taken over as they are, so one that captured the source node still
        // refers to the source when the copy calls it.
        to->setOnTouchAble(from->_onTouchAble);
        to->setOnClick(from->_onClick);
        to->setOnDoubleClick(from->_onDoubleClick);
        to->setOnMoveEnded(from->_onMoveEnded);
        to->setOnTouchEnded(from->_onTouchEnded);
        to->setOnMoving(from->_onMoving);
        to->setOnWillMoveTo(from->_onWillMoveTo);
    }
    Node* a = from->nodeInstance();
    Node* b = to->nodeInstance();
    b->setScaleX(a->getScaleX());
    b->setScaleY(a->getScaleY());
    b->setRotationSkewX(a->getRotationSkewX());
    b->setRotationSkewY(a->getRotationSkewY());
    b->setAnchorPoint(a->getAnchorPoint());
    b->setPosition(a->getPosition());
    b->setVisible(a->isVisible());
    b->setName(a->getName());
    if (withTouch) {
        to->setMoveAble(from->_moveAble);
        to->setHorizontalMove(from->getHorizontalMove());
        to->setVerticalMove(from->getVerticalMove());
        to->setClickAble(from->_clickAble);
        to->setTouchPriority(from->_touchPriority);
        to->setTouchSwallowsTouches(from->_swallowTouches);
        to->setMoveEffect(from->getMoveEffect());
        to->setClickEffect(from->getClickEffect());
        to->setEffectColor(from->getEffectColor());
        to->setEffectOpacity(from->getEffectOpacity());
        to->setEffectColorEnabled(from->getEffectColorEnabled());
        to->setEffectOpacityEnabled(from->getEffectOpacityEnabled());
    }
    // Without a custom rectangle on the source, the copy keeps the touch area it has.
    if (from->_customRectSet) to->setCustomizeTouchRect(from->_customRect, from->_customRectInNodeSpace);
    // The suffix is set before the selected state, so the state is applied to a copy that already
    // knows its selected image.
    to->setSelectedSpriteSuffix(from->_selectedSuffix, from->_selectedFileName, false);
    to->setIsSelected(from->_selected);
    if (withTouch) {
        to->setZoomAble(from->_zoomAble, from->_reanchorOnPinch);
        to->setZoomMinScale(from->getZoomMinScale());
        to->setZoomMaxScale(from->getZoomMaxScale());
        to->setRotateAble(from->_rotateAble, from->_reanchorOnPinch);
        // Handed over after setIsSelected, so the source's callback is not yet in place while the
        // selected state is being copied.
        to->setOnSelected(from->_onSelected);
    }
    // These last settings are copied without withTouch too, so a disabled source gives a disabled
    // copy either way.
    to->setEnabled(from->_enabled, false);
    to->setInvisibleTouchAble(from->_invisibleTouchAble);
    to->setRelativeMove(from->_relativeMove);
    to->setUserTag(from->_userTag);
}

void KQBase::cloneSubNodes(KQBase* from, KQBase* to, bool withTouch, bool withPlainNodes) {
    if (!from || !to) return;
    cloneChildNodes(from->nodeInstance(), to->nodeInstance(), withTouch, withPlainNodes);
}

// Copies are added to whatever target already holds. A KQBase child copies itself through clone; a
// plain child is rebuilt here, without its own children, and only when withPlainNodes is set.
void KQBase::cloneChildNodes(Node* from, Node* target, bool withTouch, bool withPlainNodes) {
    if (!from || !target) return;
    for (Node* child : from->getChildren()) {
        if (KQBase* base = convertToKQBase(child)) {
            // A child whose clone gives null is left out, and the loop goes on with its siblings.
            if (KQBase* copy = base->clone(withTouch, withPlainNodes))
                target->addChild(copy->nodeInstance(), child->getLocalZOrder(), child->getTag());
            continue;
        }
        if (!withPlainNodes) continue;
        Node* copy = nullptr;
        // The gradient test comes first: a gradient layer that also passes as a LayerColor would
        // otherwise be copied as one flat colour.
        if (auto* gradient = dynamic_cast<engine::LayerGradient*>(child)) {
            auto* g = engine::LayerGradient::create(engine::Color4B(gradient->getStartColor(), gradient->getStartOpacity()),
                                                    engine::Color4B(gradient->getEndColor(), gradient->getEndOpacity()),
                                                    gradient->getVector());
            // The create call takes no size, so it is carried over separately.
            g->setContentSize(gradient->getContentSize());
            copy = g;
        } else if (auto* colour = dynamic_cast<engine::LayerColor*>(child)) {
            copy = engine::LayerColor::create(colour->getColor4B(), colour->getContentSize().width,
                                              colour->getContentSize().height);
        } else {
            copy = clonePlainDrawingNode(child);
        }
        // No copy could be made of this kind of node, so it is skipped.
        if (!copy) continue;
        copy->setPosition(child->getPosition());
        copy->setScaleX(child->getScaleX());
        copy->setScaleY(child->getScaleY());
        copy->setRotationSkewX(child->getRotationSkewX());
        copy->setRotationSkewY(child->getRotationSkewY());
        copy->setVisible(child->isVisible());
        copy->setAnchorPoint(child->getAnchorPoint());
        target->addChild(copy, child->getLocalZOrder(), child->getTag());
    }
}

// The copy is meant to appear exactly over this node although it hangs under another parent, so
// position, rotation and scale are worked out in that parent's space and replace those set by
// clone. Null without a parent or when clone fails.
KQBase* KQBase::cloneToNode(Node* parent, int z, bool withTouch, bool withPlainNodes) {
    if (!parent) return nullptr;
    KQBase* copy = clone(withTouch, withPlainNodes);
    if (!copy) return nullptr;
    Node* node = copy->nodeInstance();
    node->setPosition(getPositionInNode(parent));
    node->setRotation(getRotationInNode(parent));
    Vec2 s = getScaleInNode(parent);
    node->setScale(s.x, s.y);
    // kCloneKeepZOrder is a marker, not an order: it stands for this node's own z order.
    parent->addChild(node, z == kCloneKeepZOrder ? nodeInstance()->getLocalZOrder() : z);
    return copy;
}
