/*
 * Samples animated nodes at exact times on the engine clock. FineClock steps the director in small
 * frames and measures from the end of the first one. Expect collects values through chained
 * setters, each raising a flag, and check compares just the flagged fields. CallLog stamps its
 * calls with the same clock, so its times and the samples share one zero.
 */
#include "support/node_probe.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/clock.h"
#include "engine/scene/director.h"

namespace kqtest {

void FineClock::start() {
    // Marked before the frame runs, so that callbacks of the first frame read 0.
    const int64_t before = engine::Clock::microsecond();
    // The frame length is rounded to whole microseconds because kFine is a float slightly off
    // 0.001. With the clock at 5000000 before the frame, the mark becomes 5.001 s.
    _mark = static_cast<double>(before + std::llround(kFine * 1e6)) / 1e6;
    engine::Director::getInstance()->step(kFine);
}

void FineClock::advanceTo(double t) {
    // Whole microseconds on the clock: a frame counts once it reaches t to the microsecond.
    while (now() < t - 5e-7) engine::Director::getInstance()->step(kFine);
}

double FineClock::now() const { return engine::Clock::seconds() - _mark; }

Expect& Expect::scale(float sx, float sy) {
    _hasScale = true;
    _sx = sx;
    _sy = sy;
    return *this;
}

Expect& Expect::opacity(int value) {
    _hasOpacity = true;
    _opacity = value;
    return *this;
}

Expect& Expect::rotation(float degrees) {
    _hasRotation = true;
    _rotation = degrees;
    return *this;
}

Expect& Expect::shown(bool visible) {
    _hasVisible = true;
    _visible = visible;
    return *this;
}

Expect& Expect::at(const engine::Vec2& position) {
    _hasPosition = true;
    _position = position;
    return *this;
}

void Expect::check(const engine::Node* node, const std::string& context) const {
    const std::string where = context + " at " + std::to_string(_t) + " s";
    if (_hasScale) {
        // The EXPECT macros do not stop the test, so one sample can report several wrong fields.
        EXPECT_NEAR(node->getScaleX(), _sx, 0.03f) << where;
        EXPECT_NEAR(node->getScaleY(), _sy, 0.03f) << where;
    }
    if (_hasOpacity) {
        EXPECT_NEAR(node->getOpacity(), _opacity, 3) << where;
    }
    if (_hasRotation) {
        EXPECT_NEAR(node->getRotationSkewX(), _rotation, 0.5f) << where;
    }
    if (_hasVisible) {
        EXPECT_EQ(node->isVisible(), _visible) << where;
    }
    if (_hasPosition) {
        EXPECT_NEAR(node->getPosition().x, _position.x, 1.0f) << where;
        EXPECT_NEAR(node->getPosition().y, _position.y, 1.0f) << where;
    }
}

// The action's lambda holds this and reads the clock by reference, so the log and the clock must
// both outlive the last run of the action.
CallLog::CallLog(const FineClock& clock)
    : _clock(clock), _action(engine::CallFunc::create([this] { _times.push_back(_clock.now()); })) {}

}  // namespace kqtest
