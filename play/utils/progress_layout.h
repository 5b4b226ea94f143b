#pragma once
// ProgressLayout: the make-up every bar of play/utils shares. It loads the bar's layout file,
// stands it at the window centre (its anchor counting for its position, anchor in the middle,
// scaled by TO_SCALE_HEIGHT) at z 0 in the bar, looks up the nodes the bar needs (a missing
// one is logged), turns a layout sprite into the engine's bar progress node, and plays the
// slide animations "progressIn" and "progressOut" with the slide-in sound "Common:toolIn".
// It also keeps the slide state of the bars that have one: 0 hidden or reset, 1 shown,
// 2 full, and the busy flag while a slide runs.
//
// A slide's last-frame callback runs once, and never after stopSlide or the end of this
// object, so a bar that resets or goes away is never called back by a slide it has left.
// Main thread only.
#include <functional>
#include <string>

#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "toolkit/layout/kq_layer_json.h"

// What the bars with a fill keep of a particle effect for their owner: they never use it
// themselves. The node is retained while kept.
class ProgressParticleKeeper {
public:
    void setParticleNode(engine::Node* node) { _particleNode = node; }
    void setParticleOffset(const engine::Vec2& offset) { _particleOffset = offset; }
    void setParticleName(const char* name) { _particleName = name ? name : ""; }
    void setParticleInfo(engine::Node* node, const engine::Vec2& offset, const char* name) {
        setParticleNode(node);
        setParticleOffset(offset);
        setParticleName(name);
    }
    engine::Node* getParticleNode() const { return _particleNode.get(); }
    const engine::Vec2& getParticleOffset() const { return _particleOffset; }
    const std::string& getParticleName() const { return _particleName; }

private:
    engine::RefPtr<engine::Node> _particleNode;
    engine::Vec2 _particleOffset;
    std::string _particleName = "barend";
};

namespace engine {
class Node;
class ProgressTimer;
}  // namespace engine

class KQLayer;
class KQSprite;

class ProgressLayout {
public:
    static constexpr const char* kSlideIn = "progressIn";
    static constexpr const char* kSlideOut = "progressOut";
    static constexpr const char* kSlideInSound = "Common:toolIn";
    // Seconds into the slide-in when its sound starts.
    static constexpr float kSlideInSoundDelay = 0.2f;
    // Tags of the delayed slide-in sound and of the fill, actions of the bar.
    static constexpr int kSlideInSoundTag = 20170301;
    static constexpr int kFillTag = 20170302;

    ProgressLayout() = default;
    ~ProgressLayout();
    ProgressLayout(const ProgressLayout&) = delete;
    ProgressLayout& operator=(const ProgressLayout&) = delete;

    // Loads file into bar as described above; false with a log line when the file cannot be
    // read or lacks either slide animation. The bar is not retained: it owns this object.
    bool load(KQLayer* bar, const std::string& file);
    KQLayerJson* get() const { return _layout.get(); }

    // ---- slide state ----
    int getState() const { return _state; }
    void setState(int state) { _state = state; }
    bool isBusy() const { return _busy; }
    void setBusy(bool busy) { _busy = busy; }
    // From state 0 when no slide runs: busy, the slide-in sound if asked, "progressIn", then
    // state 1 and not busy. False when it does not start.
    bool slideIn(bool sound);
    // From state 2 when no slide runs: busy, "progressOut", then onHidden (may be empty),
    // state 0 and not busy. False when it does not start.
    bool slideOut(const std::function<void()>& onHidden);
    // State 0, not busy; the slide and its sound stop.
    void resetSlide();

    // ---- fills ----
    // Runs timer to p over duration (sine-eased when asked) as an action of the bar, in place
    // of a fill still running; when it ends at 100 the state becomes 2 and onFull runs.
    void fillTo(engine::ProgressTimer* timer, float p, float duration, bool eased, const std::function<void()>& onFull);
    void stopFill();

    // ---- the bar's per-frame step (its update) ----
    // Schedules it unless it is scheduled already.
    void startStep();
    void stopStep();
    bool isStepScheduled() const { return _stepScheduled; }

    // The layout's first node of that name when it is a T; null with a log line otherwise.
    template <typename T>
    T* require(const std::string& name) const {
        T* node = _layout ? dynamic_cast<T*>(_layout->getSubNode(name)) : nullptr;
        if (!node) logMissing(name);
        return node;
    }

    // A bar progress node (change rate (1, 0), midpoint (0, 0), 0 %) in the sprite's place:
    // its position and local z order, added to parent; the sprite leaves the tree (cleaned
    // up). Null when either is null.
    static engine::ProgressTimer* makeBar(KQSprite* sprite, engine::Node* parent);

    // Plays the named slide once on the layout; onLastFrame (may be empty) runs at its last
    // frame, with the bar held for the call. A slide still running is stopped first.
    void playSlide(const char* name, const std::function<void()>& onLastFrame);
    // Stops the running slide without its last-frame callback; the nodes stay where it left them.
    void stopSlide();
    // "Common:toolIn" through the keyed sound controller kSlideInSoundDelay from now, as an
    // action of the bar; nothing sounds when the sound table has no such row.
    void playSlideInSound();
    void stopSlideInSound();

private:
    void logMissing(const std::string& name) const;

    KQLayer* _bar = nullptr;
    engine::RefPtr<KQLayerJson> _layout;
    int _state = 0;
    bool _busy = false;
    bool _stepScheduled = false;
};
