#pragma once
// Sampling animated nodes on the engine clock: a clock that steps in fine frames from the
// first frame of an animation, expected samples that compare only the fields they name,
// and a call-function action that records when it ran.
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "engine/scene/node.h"

namespace kqtest {

// Steps the director in frames of kFine seconds. start() runs the first frame, the one in
// which a new action consumes no time, and counts from its end.
class FineClock {
public:
    static constexpr float kFine = 0.001f;
    void start();
    // Steps until at least t seconds have passed since start().
    void advanceTo(double t);
    double now() const;

private:
    double _mark = 0;
};

// What a sample expects of a node; fields left unset are not compared.
class Expect {
public:
    explicit Expect(double t) : _t(t) {}
    Expect& scale(float s) { return scale(s, s); }
    Expect& scale(float sx, float sy);
    Expect& opacity(int value);
    Expect& rotation(float degrees);
    Expect& shown(bool visible);
    Expect& at(const engine::Vec2& position);
    double time() const { return _t; }
    // Adds a failure per field that is off (scale 0.03, opacity 3, 0.5 degree, 1 unit).
    void check(const engine::Node* node, const std::string& context) const;

private:
    double _t;
    bool _hasScale = false, _hasOpacity = false, _hasRotation = false, _hasVisible = false, _hasPosition = false;
    float _sx = 0, _sy = 0, _rotation = 0;
    int _opacity = 0;
    bool _visible = false;
    engine::Vec2 _position;
};

// A call-function action that notes the clock's time at every call.
class CallLog {
public:
    explicit CallLog(const FineClock& clock);
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;
    engine::CallFunc* action() const { return _action.get(); }
    const std::vector<double>& times() const { return _times; }

private:
    const FineClock& _clock;
    std::vector<double> _times;
    engine::RefPtr<engine::CallFunc> _action;
};

}  // namespace kqtest
