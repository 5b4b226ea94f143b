#pragma once
// Gesture helpers for tests: each injects touches or keys and steps the director, one
// frame of dt per step, so the gesture is fully delivered when the call returns.
#include "engine/math/vec.h"

namespace kqtest {

constexpr float kFrame = 1.0f / 60;

// Runs n frames of dt.
void step(int frames = 1, float dt = kFrame);
// Began, one frame, ended at the same place, one frame.
void tap(const engine::Vec2& pos, int id = 0);
// Began at from, frames moves in equal parts to to (one frame each), ended at to.
void drag(const engine::Vec2& from, const engine::Vec2& to, int frames, int id = 0);
// Two fingers (ids 0 and 1) on a horizontal line through center, their distance going
// from startDistance to endDistance over frames moves.
void pinch(const engine::Vec2& center, float startDistance, float endDistance, int frames);
// Key down, one frame, key up, one frame.
void keyPress(int code);

}  // namespace kqtest
