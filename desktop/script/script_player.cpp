/*
 * Plays a parsed script as engine input, one frame per beforeFrame call. A call first releases the
 * keys pressed on the frame before, then injects the timed events that are due, and last gives the
 * current step one turn in runStep. _phase counts the turns a step has had, so a step can put its
 * touch down on one frame and move or lift it on later ones. A failed step ends the steps, but
 * timed events go on for as long as beforeFrame is called.
 */
#include "desktop/script/script_player.h"

#include <cstdio>
#include <utility>

#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "desktop/script/scene_query.h"
#include "engine/event/input.h"
#include "engine/scene/node.h"

using engine::Input;
using engine::Vec2;

namespace kqdesktop {
namespace {

// Slack in seconds for time comparisons: frame times add up with rounding, and 0.9999999999 has to
// count as 1.
constexpr double kEpsilon = 1e-9;

const char* phaseName(ScriptEvent::Kind k) {
    switch (k) {
        case ScriptEvent::Kind::TouchBegan: return "began";
        case ScriptEvent::Kind::TouchMoved: return "moved";
        case ScriptEvent::Kind::TouchEnded: return "ended";
        case ScriptEvent::Kind::TouchCancelled: return "cancelled";
        default: return "key";
    }
}

const char* verbName(ScriptStep::Kind k) {
    switch (k) {
        case ScriptStep::Kind::Tap: return "tap";
        case ScriptStep::Kind::Hold: return "hold";
        case ScriptStep::Kind::Drag: return "drag";
        case ScriptStep::Kind::Key: return "key";
        case ScriptStep::Kind::Wait: return "wait";
        case ScriptStep::Kind::Until: return "until";
        case ScriptStep::Kind::Shot: return "shot";
        default: return "scene";
    }
}

bool shownOnScreen(engine::Node* node) {
    for (engine::Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// Every argument is a double, so whole numbers need %.0f, never %d. The text is cut at 159
// characters, and callers join names of any length outside it.
std::string fmt(const char* format, double a, double b = 0, double c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

}  // namespace

void injectEvent(const ScriptEvent& e) {
    Vec2 p(e.x, e.y);
    switch (e.kind) {
        case ScriptEvent::Kind::TouchBegan: Input::touchBegan(e.id, p); break;
        case ScriptEvent::Kind::TouchMoved: Input::touchMoved(e.id, p); break;
        case ScriptEvent::Kind::TouchEnded: Input::touchEnded(e.id, p); break;
        case ScriptEvent::Kind::TouchCancelled: Input::touchCancelled(e.id, p); break;
        case ScriptEvent::Kind::Key: Input::keyPressed(e.id); break;
    }
}

ScriptPlayer::ScriptPlayer(Script script, Hooks hooks) : _script(std::move(script)), _hooks(std::move(hooks)) {
    // With no steps the player starts as Done, so beforeFrame never indexes the empty list; timed
    // events still play.
    if (_script.steps.empty()) _state = State::Done;
}

void ScriptPlayer::say(const std::string& line) {
    if (_hooks.say) _hooks.say(line);
}

std::vector<ScriptEvent> ScriptPlayer::unplayedEvents() const {
    return std::vector<ScriptEvent>(_script.events.begin() + static_cast<long>(_nextEvent), _script.events.end());
}

ScriptPlayer::State ScriptPlayer::beforeFrame(double now) {
    // Releases come before new presses, so a key is down for one whole frame, and one pressed
    // again now goes up first.
    for (int code : _release) Input::keyReleased(code);
    _release.clear();
    // The events are sorted, so the loop can stop at the first that is not due. With calls at 0.1
    // and 0.5, events at 0.2 and 0.4 both play at 0.5.
    for (; _nextEvent < _script.events.size() && _script.events[_nextEvent].time <= now + kEpsilon; ++_nextEvent) {
        const ScriptEvent& e = _script.events[_nextEvent];
        if (e.kind == ScriptEvent::Kind::Key) {
            say(fmt("t=%.3f key %.0f", now, e.id));
            _release.push_back(e.id);
        } else {
            say(fmt("t=%.3f touch ", now) + phaseName(e.kind) + fmt(" %.0f (%.1f, %.1f)", e.id, e.x, e.y));
        }
        injectEvent(e);
    }
    // Tested only after the events, which must go on playing once the steps are Done or Failed.
    if (_state != State::Running) return _state;
    const ScriptStep& step = _script.steps[_nextStep];
    if (_phase == 0) _stepStart = now;
    if (runStep(step, now)) {
        // fail also makes runStep return true, so the state has to tell a failed step from a
        // finished one.
        if (_state == State::Failed) return _state;
        _phase = 0;
        if (++_nextStep == _script.steps.size()) _state = State::Done;
    } else {
        ++_phase;
    }
    return _state;
}

bool ScriptPlayer::fail(const ScriptStep& step, const std::string& why) {
    _error = "script line " + std::to_string(step.line) + ": " + verbName(step.kind) + " " +
             (step.kind == ScriptStep::Kind::Scene ? std::to_string(step.scene) : step.target.text()) + ": " + why;
    _state = State::Failed;
    return true;
}

bool ScriptPlayer::runStep(const ScriptStep& step, double now) {
    const int id = kStepTouchId;
    const double elapsed = now - _stepStart;
    std::string why;
    switch (step.kind) {
        case ScriptStep::Kind::Tap:
            if (_phase == 0) {
                if (!resolveTarget(step.target, _from, why)) return fail(step, why);
                say(fmt("t=%.3f tap ", now) + step.target.text() + fmt(" at (%.1f, %.1f)", _from.x, _from.y));
                Input::touchBegan(id, _from);
                return false;
            }
            Input::touchEnded(id, _from);
            return true;
        case ScriptStep::Kind::Hold:
            if (_phase == 0) {
                if (!resolveTarget(step.target, _from, why)) return fail(step, why);
                say(fmt("t=%.3f hold ", now) + step.target.text() + fmt(" at (%.1f, %.1f) for %.3f s", _from.x, _from.y, step.seconds));
                Input::touchBegan(id, _from);
                return false;
            }
            // Tested from the second turn on, so even a hold of 0 seconds keeps the touch down for
            // one frame.
            if (elapsed + kEpsilon < step.seconds) return false;
            Input::touchEnded(id, _from);
            return true;
        case ScriptStep::Kind::Drag:
            if (_phase == 0) {
                // Both ends are resolved before the touch goes down; a failure here leaves no
                // touch held.
                if (!resolveTarget(step.target, _from, why) || !resolveTarget(step.to, _to, why))
                    return fail(step, why);
                say(fmt("t=%.3f drag ", now) + step.target.text() + " to " + step.to.text() +
                    fmt(" (%.0f frames)", step.frames));
                Input::touchBegan(id, _from);
                return false;
            }
            // With 20 frames, phase 1 moves to 0.05 of the way, phase 20 to _to, and phase 21
            // lifts. With 0 frames the moves are skipped, so nothing divides by zero.
            if (_phase <= step.frames) {
                Input::touchMoved(id, _from.lerp(_to, static_cast<float>(_phase) / static_cast<float>(step.frames)));
                return false;
            }
            Input::touchEnded(id, _to);
            return true;
        case ScriptStep::Kind::Key:
            say(fmt("t=%.3f key %.0f", now, step.code));
            Input::keyPressed(step.code);
            _release.push_back(step.code);
            return true;
        case ScriptStep::Kind::Wait:
            return elapsed + kEpsilon >= step.seconds;
        case ScriptStep::Kind::Until: {
            Vec2 ignored;
            engine::Node* node = nullptr;
            if (step.target.isPoint)
                return fail(step, "until needs a node, not a point");
            // A slot target waits for the slot's bounding box.
            bool there = step.target.path.find('@') != std::string::npos
                             ? resolveTarget(step.target, ignored, why)
                             : (node = findNode(step.target.path)) != nullptr;
            // A node of a scene still fading in takes no touch yet: wait for the change to end.
            if (there && sceneStands() && (!step.visible || !node || shownOnScreen(node)))
                return true;
            // The bound is looked at after the condition, so a node that appears on the last frame
            // still counts.
            if (elapsed + kEpsilon < step.seconds) return false;
            return fail(step, fmt(step.visible ? "not visible after %.3f s; present: " : "not there after %.3f s; present: ",
                                  step.seconds) + namesPresent());
        }
        case ScriptStep::Kind::Shot: {
            bool ok = _hooks.shot && _hooks.shot(step.file, why);
            if (!_hooks.shot) why = "no screen to capture";
            say(fmt("t=%.3f shot ", now) + step.file + (ok ? " written" : " not written: " + why));
            // A screenshot that could not be written is reported but does not stop the script.
            return true;
        }
        case ScriptStep::Kind::Scene:
            if (_phase == 0 && !PLoader::getLoader(step.scene))
                return fail(step, "no scene registered under that number");
            // A change already under way ends first; then ours is asked for and awaited.
            if (!sceneStands()) {
                // elapsed runs from the start of the step, so the change already under way and our
                // own share the 60 s.
                if (elapsed > kSceneChangeSeconds) return fail(step, "the scene change did not end within 60 s");
                return false;
            }
            // Tells the two waits apart: the first time the scene stands, the change is asked for;
            // the next time, the step is done.
            if (!_sceneAsked) {
                say(fmt("t=%.3f scene %.0f", now, step.scene));
                Loading::gotoScene(step.scene, nullptr);
                _sceneAsked = true;
                return false;
            }
            _sceneAsked = false;
            return true;
    }
    return true;
}

}  // namespace kqdesktop
