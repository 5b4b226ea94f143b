#pragma once
// KQSpriteAni: a framework sprite with a frame animation made from numbered image files,
// played under the action tag 1331.
#include <string>

#include "engine/action/action.h"
#include "engine/nodes/sprite_animation.h"
#include "toolkit/sprites/kq_sprite.h"

class KQSpriteAni : public KQSprite {
public:
    static constexpr int kAniActionTag = 1331;

    // A sprite from file (premultiplied); null when it does not load.
    static KQSpriteAni* create(const std::string& file);

    // Builds the animation of count frames prefix + (first + i) zero-padded to digits +
    // ".png", each shown delayPerFrame seconds, loops times; restoreFrameAtEnd puts the
    // frame from before the animation back when it ends. Stops every running action first.
    // False when a frame does not load (the frames that load still make the animation).
    bool initAni(const std::string& prefix, int count, float delayPerFrame, unsigned loops, bool restoreFrameAtEnd,
                 int first, int digits);
    // Plays the animation (reversed, repeated for ever) after stopAni(restoreFirst).
    void playAni(bool loop, bool restoreFirst, bool reverse);
    // Plays action in its place.
    void playAni(engine::Action* action, bool restoreFirst);
    // Stops the animation; with restore the sprite shows its own file again.
    void stopAni(bool restore);
    void restoreToOriginalFrame();
    engine::Animation* getAnimation() const { return _animation; }

private:
    engine::RefPtr<engine::Animation> _animation;
};
