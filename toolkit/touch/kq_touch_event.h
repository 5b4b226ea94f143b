#pragma once
// The record handed to every touch callback of a framework node: where the finger is,
// how far it went since the touch began, and how long ago that was.
#include <cstdint>

#include "engine/math/vec.h"

namespace engine {
class Touch;
}

class KQBase;

class KQTouchEvent {
public:
    // Parent-space location; for will-move and moving of a move-able node the proposed
    // position, which the will-move callback may change.
    engine::Vec2 position;
    engine::Vec2 offsetInParent;
    engine::Vec2 offsetInWorld;
    // Largest absolute x and y of offsetInWorld during this touch.
    engine::Vec2 maxOffsetInWorld;
    engine::Vec2 deltaInWorld;
    engine::Vec2 offsetFromTurn;
    int64_t elapsedMs = 0;
    engine::Touch* touch = nullptr;
    KQBase* base = nullptr;

    // Forwarded to base: whether the touch still counts as a click.
    bool isClick() const;
    void setIsClick(bool click);

    // Drag-out tests over offsetInWorld (d) and maxOffsetInWorld (m): the drag went past c
    // along one axis, stayed under b across it, and its slope exceeds a / b.
    bool isDragOutLeft(float a, float b, float c) const;
    bool isDragOutRight(float a, float b, float c) const;
    bool isDragOutLeftRight(float a, float b, float c) const;
    bool isDragOutUp(float a, float b, float c) const;
    bool isDragOutDown(float a, float b, float c) const;
    bool isDragOutUpDown(float a, float b, float c) const;
    bool isDragOut(float a, float b, float c) const;
};
