/*
 * Plays a stretch of a clip by turning the action's progress into a clip time and posing the bound
 * model nodes at that time. init fits the range to the clip, startWithTarget resolves curve names
 * to node indices once, and update then works by index alone. With a target that is not a
 * Sprite3D, update does nothing.
 */
#include "engine/model3d/animate3d.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/model3d/sprite3d.h"

namespace engine {

Animate3D* Animate3D::create(Animation3D* animation) {
    return animation ? create(animation, 0, animation->getDuration()) : nullptr;
}

Animate3D* Animate3D::create(Animation3D* animation, float fromTime, float duration) {
    auto* action = new Animate3D();
    if (!action->init(animation, fromTime, duration)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool Animate3D::init(Animation3D* animation, float fromTime, float duration) {
    if (!animation) return false;
    const float total = animation->getDuration();
    // The start is clamped first because the room left depends on it: in a 2 second clip, a start
    // of 1.5 and a duration of 1 leave a length of 0.5.
    const float from = std::clamp(fromTime, 0.0f, total);
    const float length = std::clamp(duration, 0.0f, total - from);
    if (!initWithDuration(length)) return false;
    _animation = animation;
    _fromTime = from;
    return true;
}

Animate3D* Animate3D::clone() const {
    Animate3D* copy = create(_animation.get(), _fromTime, _duration);
    // create makes a forward action, so the direction has to be copied separately.
    if (copy) copy->_backwards = _backwards;
    return copy;
}

Animate3D* Animate3D::reverse() const {
    Animate3D* copy = clone();
    if (copy) copy->_backwards = !_backwards;
    return copy;
}

void Animate3D::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Indices from an earlier run belong to that run's target and must not carry over.
    _bindings.clear();
    _sprite = dynamic_cast<Sprite3D*>(target);
    if (!_sprite) {
        log("Animate3D: the target is not a 3D model node");
        return;
    }
    for (const AnimationCurveData& curve : _animation->getData().curves) {
        const int node = _sprite->getModelNodeIndex(curve.nodeName);
        // Curves naming a node this model lacks are dropped. The stored pointer refers into the
        // clip, which _animation holds.
        if (node >= 0) _bindings.emplace_back(&curve, node);
    }
}

void Animate3D::update(float t) {
    if (!_sprite || !_sprite->getModelData()) return;
    // Backwards mirrors the progress and leaves the range alone: from 1 over 2 seconds, t = 0.25
    // samples 2.5 instead of 1.5.
    const float f = _backwards ? 1 - t : t;
    const float time = _fromTime + f * _duration;
    const auto& nodes = _sprite->getModelData()->getNodes();
    for (const auto& [curve, node] : _bindings) {
        // The index was resolved at the start, so it is checked against the nodes the sprite's
        // model has now.
        if (static_cast<size_t>(node) >= nodes.size()) continue;
        // The rest pose fills in whichever of the three channels the curve has no keys for.
        const ModelNodeData& rest = nodes[static_cast<size_t>(node)];
        _sprite->setModelNodeTransform(node, Animation3D::sampleTranslation(*curve, time, rest.translation),
                                       Animation3D::sampleRotation(*curve, time, rest.rotation),
                                       Animation3D::sampleScale(*curve, time, rest.scale));
    }
}

}  // namespace engine
