/*
 * Plays a list of sprite frames on a sprite as a timed action. An Animation holds the frames, the
 * delay and the loop count; an Animate turns them into a duration, and its update() maps the
 * progress from 0 to 1 to a frame index. startWithTarget() must run first, since it resets the
 * shown index and keeps the frame that stop() puts back.
 */
#include "engine/nodes/sprite_animation.h"

#include <cmath>

#include "engine/nodes/sprite.h"

namespace engine {

Animation* Animation::create() {
    auto* a = new Animation();
    a->autorelease();
    return a;
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame>& frames, float delayPerUnit, unsigned loops) {
    Animation* a = create();
    a->_frames = frames;
    a->_delayPerUnit = delayPerUnit;
    a->_loops = loops;
    return a;
}

Animation* Animation::clone() const {
    Animation* a = createWithSpriteFrames(_frames, _delayPerUnit, _loops);
    a->_restoreOriginalFrame = _restoreOriginalFrame;
    return a;
}

Animate* Animate::create(Animation* animation) {
    if (!animation) return nullptr;
    auto* a = new Animate();
    // The action spans all loops: 4 frames of 0.1 s played 3 times last 1.2 s.
    a->initWithDuration(animation->getDuration() * static_cast<float>(animation->getLoops()));
    a->_animation = animation;
    a->autorelease();
    return a;
}

// The animation is cloned too, so changing the delay or loops of one action's animation leaves the
// other's alone.
Animate* Animate::clone() const { return create(_animation->clone()); }

Animate* Animate::reverse() const {
    Vector<SpriteFrame> frames;
    const auto& forward = _animation->getFrames().raw();
    for (auto it = forward.rbegin(); it != forward.rend(); ++it) frames.pushBack(*it);
    Animation* backwards = Animation::createWithSpriteFrames(frames, _animation->getDelayPerUnit(), _animation->getLoops());
    backwards->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(backwards);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No index equals -1, so the first update always sets a frame.
    _shown = -1;
    auto* sprite = dynamic_cast<Sprite*>(target);
    _originalFrame.reset(sprite && _animation->getRestoreOriginalFrame() ? sprite->getSpriteFrame() : nullptr);
}

void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite && _originalFrame) sprite->setSpriteFrame(_originalFrame);
    _originalFrame.reset();
    ActionInterval::stop();
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    const size_t count = _animation->getFrames().size();
    if (!sprite || count == 0) return;
    const unsigned loops = _animation->getLoops() ? _animation->getLoops() : 1;
    // The position inside the current loop; the end of the last loop shows the last frame.
    float inLoop = t >= 1 ? 1 : std::fmod(t * static_cast<float>(loops), 1.0f);
    long index = static_cast<long>(inLoop * static_cast<float>(count));
    // At t = 1 the index equals count and is clamped to the last frame. Earlier, with 4 frames and
    // 2 loops, t = 0.625 gives 1.25, so 0.25 into the loop and index 1.
    if (index >= static_cast<long>(count)) index = static_cast<long>(count) - 1;
    if (index == _shown) return;
    _shown = index;
    sprite->setSpriteFrame(_animation->getFrames().at(static_cast<size_t>(index)));
}

}  // namespace engine
