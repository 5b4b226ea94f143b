#pragma once
// ProgressDefault: a horizontal progress bar with a star that travels along it, made from
// "game/json/ProgressDefault.json". A scene adds it, slides it in, raises it as the child
// makes progress, hears when it is full and slides it out.
//
// States: 0 hidden or reset, 1 shown, 2 full. showProgress slides in from 0 (busy until the
// slide's last frame, then 1), a fill to 100 makes 2, hideProgress slides out from 2 (then 0);
// resetProgress returns to 0 at once from anywhere, stopping what runs. Percentages work in
// every state. It keeps particle information for its owner and never uses it itself.
// Main thread only.
#include <functional>
#include <string>

#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "play/utils/progress_layout.h"
#include "toolkit/layers/kq_layer.h"

namespace engine {
class Node;
class ProgressTimer;
}  // namespace engine

class ProgressDefault : public KQLayer, public ProgressParticleKeeper {
public:
    using Callback = std::function<void()>;

    static constexpr const char* kLayoutFile = "game/json/ProgressDefault.json";
    // The one-argument raise takes this long.
    static constexpr float kRaiseDuration = 0.1f;
    // The star travels the width of "starArea" less this.
    static constexpr float kStarMargin = 50.0f;
    static constexpr float kStarY = 25.0f;
    // The tag of the star's move, so a new one replaces the one running.
    static constexpr int kStarTag = 20170303;

    // Auto-released, or null (with a log line) when the layout or a node it needs is missing.
    static ProgressDefault* create(engine::Node* owner);

    // Resets first when asked; slides in when hidden and not sliding.
    void showProgress(bool reset);
    // Slides out when full and not sliding, then calls the hide callback.
    void hideProgress();
    // Raises the bar to p (at most 100) over 0.1 s; never lowers it, nothing once it is full.
    void setPercentage(float p);
    // Sets the bar to p (at most 100), up or down, sine-eased, over duration (0 unless
    // animate); each time it reaches 100 the bar is full and the complete callback runs.
    void setPercentage(float p, bool animate, float duration);
    void addPercentage(float d) { setPercentage(getPercentage() + d); }
    float getPercentage() const;
    // Back to state 0 at once: the slide, the fill and the star stop, the progress layer
    // stands where it stood at set-up, the bar is empty and the star at its start.
    void resetProgress();

    void setOnProgressComplete(const Callback& callback) { _onComplete = callback; }
    void setOnProgressHide(const Callback& callback) { _onHide = callback; }


    int getState() const { return _layout.getState(); }
    bool isBusy() const { return _layout.isBusy(); }
    engine::Node* getOwner() const { return _owner; }
    KQLayerJson* getLayout() const { return _layout.get(); }
    engine::ProgressTimer* getBar() const { return _bar; }
    float getStarStartX() const { return _starStartX; }
    float getStarTravel() const { return _starTravel; }

    using KQLayer::init;
    // Run by create: the layout, the bar in place of the sprite "bar", the star's travel.
    virtual bool init(engine::Node* owner);
    virtual KQLayer* getProgressStar() { return _star.get(); }
    virtual void setProgressStar(KQLayer* star) { _star = star; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;

protected:
    // Runs the bar and the star to p over duration, sine-eased when asked.
    void runTo(float p, float duration, bool eased);

    engine::Node* _owner = nullptr;  // not retained: usually the bar's parent
    ProgressLayout _layout;  // also the state (0, 1, 2) and the busy flag
    KQLayer* _progress = nullptr;
    float _starTravel = 0;
    float _starStartX = 0;
    engine::ProgressTimer* _bar = nullptr;
    Callback _onComplete;
    Callback _onHide;
    engine::RefPtr<KQLayer> _star;
};
