#pragma once
// Plays a script on the running engine, one frame at a time: call beforeFrame before each
// Director::step. Timed events go in at their time; steps run in order, each starting on
// the frame after the one before it ended. A step that cannot run (no such node, a bound
// passed, no such scene) stops the steps with one line in error().
#include <functional>
#include <string>
#include <vector>

#include "desktop/script/script.h"
#include "engine/math/vec.h"

namespace kqdesktop {

class ScriptPlayer {
public:
    enum class State { Running, Done, Failed };
    struct Hooks {
        // A line saying what is played (may be empty).
        std::function<void(const std::string&)> say;
        // Writes a screenshot; false with why.
        std::function<bool(const std::string& file, std::string& why)> shot;
    };
    // The touch id the steps use.
    static constexpr int kStepTouchId = 0;
    // The longest wait for a scene change.
    static constexpr double kSceneChangeSeconds = 60;

    ScriptPlayer(Script script, Hooks hooks);

    // now: seconds since the run began, at this frame. Done once every step has run (timed
    // events may still be due).
    State beforeFrame(double now);
    State state() const { return _state; }
    const std::string& error() const { return _error; }
    // Timed events not played yet.
    std::vector<ScriptEvent> unplayedEvents() const;

private:
    bool runStep(const ScriptStep& step, double now);  // true when the step is finished
    bool fail(const ScriptStep& step, const std::string& why);
    void say(const std::string& line);

    Script _script;
    Hooks _hooks;
    size_t _nextEvent = 0;
    size_t _nextStep = 0;
    int _phase = 0;
    double _stepStart = 0;
    engine::Vec2 _from, _to;
    bool _sceneAsked = false;
    std::vector<int> _release;
    State _state = State::Running;
    std::string _error;
};

// Injects one timed event now (a key goes down; the caller releases it next frame).
void injectEvent(const ScriptEvent& e);

}  // namespace kqdesktop
