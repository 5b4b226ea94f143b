// The 1.x layout reader: building the file's animations from their key frames, and playing them.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/action/action_ease.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "engine/io/json.h"
#include "toolkit/layout/kq_layer_json_1x.h"

using engine::jsonFloat;
using engine::jsonInt;
using engine::jsonItem;
using engine::Node;
namespace tweenfunc = engine::tweenfunc;

namespace {

// Turns the key frames of an animation list into engine actions and plays the results by name.
// Each list entry becomes one animation: its target nodes are looked up by name, so the node tree
// has to be in place before the list is read. A node's frames form one sequence, and each step of
// it moves, rotates, scales and fades the node at the same time under a single easing. Finished
// animations are owned by _animations, where playing, stopping and querying find them; an unknown
// name does nothing or gives null, zero or false.
struct TweenRow {
    int tweenType;
    tweenfunc::TweenType easing;
};

// "tweenType" of a 1.x key frame -> the easing of its step; any other value is linear. From 23
// on the 1.x numbering leaves out elastic out and in-out and back in.
const TweenRow kTweens[] = {
    {1, tweenfunc::Sine_EaseIn},
    {2, tweenfunc::Sine_EaseOut},
    {3, tweenfunc::Sine_EaseInOut},
    {4, tweenfunc::Quad_EaseIn},
    {5, tweenfunc::Quad_EaseOut},
    {6, tweenfunc::Quad_EaseInOut},
    {7, tweenfunc::Cubic_EaseIn},
    {8, tweenfunc::Cubic_EaseOut},
    {9, tweenfunc::Cubic_EaseInOut},
    {10, tweenfunc::Quart_EaseIn},
    {11, tweenfunc::Quart_EaseOut},
    {12, tweenfunc::Quart_EaseInOut},
    {13, tweenfunc::Quint_EaseIn},
    {14, tweenfunc::Quint_EaseOut},
    {15, tweenfunc::Quint_EaseInOut},
    {16, tweenfunc::Expo_EaseIn},
    {17, tweenfunc::Expo_EaseOut},
    {18, tweenfunc::Expo_EaseInOut},
    {19, tweenfunc::Circ_EaseIn},
    {20, tweenfunc::Circ_EaseOut},
    {21, tweenfunc::Circ_EaseInOut},
    {22, tweenfunc::Elastic_EaseIn},
    {23, tweenfunc::Back_EaseOut},
    {24, tweenfunc::Back_EaseInOut},
    {25, tweenfunc::Bounce_EaseIn},
    {26, tweenfunc::Bounce_EaseOut},
    {27, tweenfunc::Bounce_EaseInOut},
};

// Searched by value, not indexed, so the rows may have gaps. A key frame without "tweenType"
// arrives here as 0, which no row holds, and so comes out linear.
tweenfunc::TweenType easingOf(int tweenType) {
    for (const TweenRow& row : kTweens)
        if (row.tweenType == tweenType) return row.easing;
    return tweenfunc::Linear;
}

// The clamp has to come before the narrowing cast: 300 becomes 255, where a bare cast would wrap
// it to 44, and -1 becomes 0 instead of 255.
uint8_t opacityOf(const cJSON* frame) { return static_cast<uint8_t>(std::clamp(jsonInt(frame, "opacity", 255), 0, 255)); }

}  // namespace

// ---- the animation build ----

void KQLayerJson1x::readAllJsonAnimation(const cJSON* animation) {
    const cJSON* list = jsonItem(animation, "actionlist");
    if (!cJSON_IsArray(list)) return;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, list) readJsonAnimation(item);
}

KQJsonAnimation* KQLayerJson1x::readJsonAnimation(const cJSON* item) {
    const char* name = engine::jsonCString(item, "name");
    const cJSON* nodeList = jsonItem(item, "actionnodelist");
    // An entry without a name could never be looked up again, and one without nodes has nothing to
    // play, so both are turned away before anything is allocated or stored.
    if (!name || !cJSON_IsArray(nodeList) || engine::jsonArraySize(nodeList) == 0) return nullptr;
    auto animation = std::make_unique<KQJsonAnimation>(Json_getBool(item, "loop", false));
    // The time one step of "frameid" takes: with the default of 0.1, frame id 30 is reached at
    // 3.0.
    const float unittime = jsonFloat(item, "unittime", 0.1f);
    const cJSON* actionNode = nullptr;
    cJSON_ArrayForEach(actionNode, nodeList) {
        Node* node = getSubNode(engine::jsonString(actionNode, "name"));
        // A name that is not in the tree costs only this node its part; the other nodes of the
        // animation are still built.
        if (!node) continue;
        float endTime = 0;
        engine::ActionInterval* action = readJsonNodeAnimation(node, actionNode, animation->isLoop(), unittime, endTime);
        if (!action) continue;
        animation->addNodeAction(node, action);
        // Reached only for nodes that got an action, so a node whose frames gave none does not
        // count towards the duration.
        animation->raiseDuration(endTime);
    }
    // Taken before the move, which leaves the unique_ptr empty. The map is the owner; callers only
    // borrow the pointer.
    KQJsonAnimation* stored = animation.get();
    // A second entry of the same name replaces and destroys the first, so pointers handed out for
    // the earlier one become invalid.
    _animations[name] = std::move(animation);
    return stored;
}

// Chains the frames into one action, each step lasting from the previous frame to its own. Ids 0,
// 10 and 25 with a unittime of 0.1 give steps of 0, 1.0 and 1.5 and an endTime of 2.5. endTime is
// counted from id 0 and holds the last frame's time even if no action results.
engine::ActionInterval* KQLayerJson1x::readJsonNodeAnimation(Node* node, const cJSON* actionNode, bool loop,
                                                             float unittime, float& endTime) {
    endTime = 0;
    const cJSON* frames = jsonItem(actionNode, "actionframelist");
    if (!cJSON_IsArray(frames)) return nullptr;
    engine::Vector<engine::FiniteTimeAction> steps;
    bool first = true;
    int previousId = 0;
    const cJSON* frame = nullptr;
    cJSON_ArrayForEach(frame, frames) {
        const int id = jsonInt(frame, "frameid", 0);
        // In float: ids far apart must not overflow an int.
        const float span = first ? 0.0f : static_cast<float>(id) - static_cast<float>(previousId);
        endTime = static_cast<float>(id) * unittime;
        // The first frame's step has zero length: it puts the node into its opening pose at once.
        if (engine::FiniteTimeAction* step = readJsonNodeAnimationFrame(node, frame, span * unittime))
            steps.pushBack(step);
        previousId = id;
        first = false;
    }
    if (steps.empty()) return nullptr;
    engine::ActionInterval* action = engine::Sequence::create(steps);
    // The whole sequence is wrapped, so every round begins again with the zero-length opening
    // step.
    if (action && loop) action = engine::RepeatForever::create(action);
    if (!action) return nullptr;
    // Set after the wrapping, so that the tag sits on the outermost action, the one handed to the
    // animation.
    action->setTag(jsonInt(actionNode, "ActionTag", 0));
    return action;
}

// Frame positions are measured from the parent's anchor point, while the node is moved in the
// parent's own coordinates, so the anchor's offset is added. In a 200 x 100 parent anchored at
// (0.5, 0.5), position (10, -20) becomes (110, 30). The offset is worked out now; a later change
// of the parent's size does not reach the finished action.
engine::FiniteTimeAction* KQLayerJson1x::readJsonNodeAnimationFrame(Node* node, const cJSON* frame, float duration) {
    Node* parent = node->getParent();
    const engine::Size origin = parent ? parent->getContentSize() : engine::Size(0, 0);
    const engine::Vec2 anchor = parent ? parent->getAnchorPoint() : engine::Vec2(0, 0);
    const engine::Vec2 position(jsonFloat(frame, "positionx", 0) + origin.width * anchor.x,
                                jsonFloat(frame, "positiony", 0) + origin.height * anchor.y);
    // Each frame is a complete pose. A key it lacks falls back to its default, not to the previous
    // frame's value: without "scalex" the node goes back to 1, without "opacity" to 255.
    engine::Vector<engine::FiniteTimeAction> parts;
    parts.pushBack(engine::MoveTo::create(duration, position));
    parts.pushBack(engine::RotateTo::create(duration, jsonFloat(frame, "rotation", 0)));
    parts.pushBack(engine::ScaleTo::create(duration, jsonFloat(frame, "scalex", 1.0f), jsonFloat(frame, "scaley", 1.0f)));
    parts.pushBack(engine::FadeTo::create(duration, opacityOf(frame)));
    engine::Spawn* group = engine::Spawn::create(parts);
    if (!group) return nullptr;
    const tweenfunc::TweenType easing = easingOf(jsonInt(frame, "tweenType", 0));
    if (easing == tweenfunc::Linear) return group;
    // Wrapping the group instead of its parts keeps all four changes on the same curve.
    return engine::EaseTweenFunction::create(group, easing);
}

// ---- animations ----

KQJsonAnimation* KQLayerJson1x::findAnimation(const char* name) const {
    // Null has to be caught here, since it cannot be turned into a key for the lookup.
    if (!name) return nullptr;
    auto it = _animations.find(name);
    return it == _animations.end() ? nullptr : it->second.get();
}

const KQJsonAnimation* KQLayerJson1x::getAnimation(const char* name) const { return findAnimation(name); }

// Loop flag, target and callback have no effect for this format: looping was fixed when the
// animation was built, and each action belongs to its node. The result is null even when the
// animation starts, so it says nothing about success.
KQActionTimeline* KQLayerJson1x::playAnimation(const char* name, bool stopFirst, bool /*loop*/, Node* /*target*/,
                                               const AnimationCallback& /*callback*/) {
    if (KQJsonAnimation* animation = findAnimation(name)) animation->playAnimation(stopFirst);
    return nullptr;
}

KQActionTimeline* KQLayerJson1x::playAllAnimation(bool stopFirst, bool /*loop*/, Node* /*target*/,
                                                  const AnimationCallback& /*callback*/) {
    for (auto& entry : _animations) playAnimation(entry.first.c_str(), stopFirst, true, nullptr, AnimationCallback());
    return nullptr;
}

void KQLayerJson1x::stopAnimation(const char* name) {
    if (KQJsonAnimation* animation = findAnimation(name)) animation->stopAnimation();
}

void KQLayerJson1x::stopAllAnimation() {
    for (auto& entry : _animations) entry.second->stopAnimation();
}

float KQLayerJson1x::getAnimationDuration(const char* name) {
    const KQJsonAnimation* animation = findAnimation(name);
    return animation ? animation->getDuration() : 0;
}

bool KQLayerJson1x::isAnimationLoop(const char* name) const {
    const KQJsonAnimation* animation = findAnimation(name);
    return animation && animation->isLoop();
}

bool KQLayerJson1x::isAnimationPlaying(const char* name) const {
    const KQJsonAnimation* animation = findAnimation(name);
    return animation && animation->isAnimationPlaying();
}
