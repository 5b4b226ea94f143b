#pragma once
// TipArrowSprite: a hint arrow, a framework sprite with five arrow animations of its own
// (kinds in rh_ani_types.h). It rests hidden at opacity 0; an animation shows it, plays
// from its rest state (position, rotation and scale saved by the mix-in) and hides it
// again. The rest state is saved again whenever the arrow enters the stage. Its actions
// carry no tags: stopTipAni stops them all. Main thread only.
#include "engine/action/action.h"
#include "engine/math/vec.h"
#include "play/utils/rh_ani_types.h"
#include "play/utils/union_data.h"
#include "toolkit/sprites/kq_sprite.h"

class TipArrowSprite : public KQSprite {
public:
    static constexpr const char* kDefaultFile = "game/general/arrowSmall.png";

    // An arrow from the image (the default one for null), hidden at opacity 0, placed,
    // turned and scaled as given, all saved as its rest state; null when the image does
    // not load.
    static TipArrowSprite* create(const char* file, const engine::Vec2& position, float rotation, float scale);
    // An arrow in the place of a framework sprite: its image, its transform (no touch
    // callbacks) and local z order; the placeholder leaves its parent and the caller adds
    // the arrow. Null for a null placeholder or an image that does not load.
    static TipArrowSprite* create(KQSprite* placeholder);

    // ---- slots added by the arrow ----
    virtual float getmoveDistance() const { return _moveDistance; }
    // Stored as given: the slide goes d along the arrow's direction.
    virtual void setmoveDistance(float distance) { _moveDistance = distance; }

    // Each sets the property and saves it as the rest value.
    void updateRotation(float rotation);
    void updatePosition(const engine::Vec2& position);
    void updateScale(float scale);
    // Distance -|d|: the slide goes backwards along the arrow.
    void resetMoveDistance(float distance);
    // Added to the saved rotation where an animation turns the arrow.
    void correctArrowRotation(float correction) { _rotationCorrection = correction; }
    float getRotationCorrection() const { return _rotationCorrection; }

    // Stops every action of the arrow and puts it back to rest: saved scale, position and
    // rotation, hidden, opacity 0.
    void stopTipAni();
    // Plays an animation from rest, for ever with a pause of interval after each run when
    // forever is set, after a delay when it is above 0. Gives the action run on the arrow
    // (with a delay, the delayed start, which holds the animation until it starts it);
    // null for an unknown kind.
    engine::Action* playTipAni(int kind, bool forever, float delay, float interval, float rotateDuration);
    engine::Action* playTipAniNotRapeat(int kind) { return playTipAni(kind, false, 0, 3, 1); }
    engine::Action* playTipAniDelay(int kind, float delay) { return playTipAni(kind, true, delay, 3, 1); }
    // Defaults: forever true, delay 0, interval 3; the rotate kind turns in 1 s.
    engine::Action* playTipAniDefault(int kind, UnionData* forever = nullptr, UnionData* delay = nullptr,
                                      UnionData* interval = nullptr);

    void onEnter() override;

protected:
    TipArrowSprite() = default;

private:
    float _rotationCorrection = 0;
    float _moveDistance = -50;
};
