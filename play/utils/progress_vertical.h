#pragma once
// ProgressVertical: a fill bar made from "game/json/progressVertical.json". It fills by
// itself by a fixed number of percentage points per frame, whatever the frame's time
// (runProcess, pauseProcess), or is set like the progress bar. It slides in and out like
// the progress bar (states 0 hidden or reset, 1 shown, 2 full), without a hide callback, and
// keeps particle information for its owner as the progress bar does.
// Main thread only.
#include <functional>

#include "engine/math/vec.h"
#include "play/utils/progress_layout.h"
#include "toolkit/layers/kq_layer.h"

namespace engine {
class Node;
class ProgressTimer;
}  // namespace engine

class ProgressVertical : public KQLayer, public ProgressParticleKeeper {
public:
    using Callback = std::function<void()>;

    static constexpr const char* kLayoutFile = "game/json/progressVertical.json";
    // Percentage points a frame.
    static constexpr float kDefaultRate = 0.005f;
    // What setScaleRate makes of a rate outside 0 to 1.
    static constexpr float kFallbackRate = 0.1f;
    // Durations of the two-argument setPercentage.
    static constexpr float kSetDuration = 0.05f;
    static constexpr float kEmptyDuration = 0.5f;

    // Auto-released, or null (with a log line) when the layout or a node it needs is missing.
    static ProgressVertical* create(engine::Node* owner);

    // From state 0 when no slide runs: "Common:toolIn" 0.2 s in, "progressIn", then state 1.
    void showProgress();
    // From state 2 when no slide runs: "progressOut", then state 0.
    void hideProgress();
    // State 0 at once: the slide, the sound, the fill and the self-filling stop (it is no
    // longer complete), the progress layer back where it stood at set-up, the bar empty.
    void resetProgress();

    // Raises the bar to p (at most 100) over (p - current) / 100 s; never lowers it, nothing
    // once it is full. At 100: state 2 and the complete callback.
    void setPercentage(float p);
    // Sets the bar to x, sine-eased: above 100 becomes 100 in 0.05 s, 0 or less takes 0.5 s,
    // anything else 0.05 s. At 100: state 2 and the complete callback. The flag is not used.
    void setPercentage(bool unused, float x);
    void addPercentage(float d) { setPercentage(getPercentage() + d); }
    float getPercentage() const;
    void setOnProgressComplete(const Callback& callback) { _onComplete = callback; }


    // Starts filling by itself unless it runs or is complete.
    void runProcess();
    void pauseProcess() { _running = false; }
    // A rate below 0 or above 1 becomes 0.1.
    void setScaleRate(float rate);
    float getScaleRate() const { return _rate; }
    // Filled to 100 by itself.
    bool isComplete() const { return _complete; }
    bool isRunning() const { return _running; }
    // The percentage / 100.
    float getCurRate() const { return getPercentage() / 100; }

    int getState() const { return _layout.getState(); }
    bool isBusy() const { return _layout.isBusy(); }
    engine::Node* getOwner() const { return _owner; }
    KQLayerJson* getLayout() const { return _layout.get(); }
    engine::ProgressTimer* getBar() const { return _bar; }

    using KQLayer::init;
    // Run by create: the layout and the bar in place of the sprite "bar".
    virtual bool init(engine::Node* owner);

    // The self-filling step.
    void update(float dt) override;

protected:
    void runTo(float p, float duration, bool eased);

    engine::Node* _owner = nullptr;  // not retained: usually the bar's parent
    ProgressLayout _layout;          // also the state (0, 1, 2) and the busy flag
    KQLayer* _progress = nullptr;
    engine::ProgressTimer* _bar = nullptr;
    Callback _onComplete;
    bool _running = false;
    bool _complete = false;
    float _rate = kDefaultRate;
    // The self-filling level in double, so the float rate's rounding costs no extra frames.
    double _level = 0;
};
