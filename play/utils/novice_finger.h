#pragma once
// NoviceFinger: a full-screen layer whose finger shows a drag from one point to another
// (once, a number of times or for ever) or blinks at one point. Points are in world
// coordinates. The finger's user tag is 4996 while it is shown and 4997 while it is hidden;
// its gesture actions carry the tag 9988. Main thread only.
#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/sprites/kq_sprite.h"

class NoviceFinger : public KQLayer {
public:
    static constexpr const char* kFingerFile = "game/common/finger.png";
    static constexpr int kGestureTag = 9988;
    static constexpr int kShownTag = 4996;
    static constexpr int kHiddenTag = 4997;
    // The finger's speed in design units a second.
    static constexpr float kSpeed = 500;

    // Null (with a log line) when the finger image does not load.
    static NoviceFinger* create();
    ~NoviceFinger() override;

    // ---- slots added by the finger layer ----
    virtual unsigned char getSpriteOpac() const { return _spriteOpac; }
    virtual void setSpriteOpac(unsigned char opacity) { _spriteOpac = opacity; }
    virtual engine::Vec2 getFromPointWorld() const { return _fromPointWorld; }
    virtual void setFromPointWorld(const engine::Vec2& point) { _fromPointWorld = point; }
    virtual engine::Vec2 getToPointWorld() const { return _toPointWorld; }
    virtual void setToPointWorld(const engine::Vec2& point) { _toPointWorld = point; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // One run: appear at from, move to to at kSpeed, fade out in 0.1 s, wait pause. times
    // runs (0 for ever, below 0 none).
    void startMoveFingerTips(const engine::Vec2& from, const engine::Vec2& to, int times, float pause);
    void startMoveFingerTipsForever(const engine::Vec2& from, const engine::Vec2& to, float pause) {
        startMoveFingerTips(from, to, 0, pause);
    }
    // Stops every gesture and puts the finger back: hidden, upright, both points (0, 0).
    void stopMoveFingerTips();
    void delayStartMoveFingerTips(const engine::Vec2& from, const engine::Vec2& to, int times, float pause,
                                  float startDelay);
    void delayStartMoveFingerTipsForever(const engine::Vec2& from, const engine::Vec2& to, float pause,
                                         float startDelay);
    // times runs, then twice again every extra + times move lengths, for ever.
    void firstDelayMoveFingerForever(const engine::Vec2& from, const engine::Vec2& to, int times, float pause,
                                     float extra);
    // Blinks four times in 2 s at the point, its tip there, then waits pause; for ever.
    void delayStartBlinkFingerTipsForever(const engine::Vec2& point, float pause);
    void showFingerSprite();
    void hideFingerSprite() {}
    KQSprite* getFingerSprite() const { return _finger.get(); }

protected:
    NoviceFinger() = default;
    bool init() override;

private:
    void showFinger();

    engine::RefPtr<KQSprite> _finger;
    unsigned char _spriteOpac = 0;
    engine::Vec2 _fromPointWorld;
    engine::Vec2 _toPointWorld;
};
