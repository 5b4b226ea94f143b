#pragma once
// Input injection (tests, the desktop runner, the host): events are queued, thread-safe,
// and delivered at the start of the next Director::step. Positions are design units.
#include <cstddef>

#include "engine/math/vec.h"

namespace engine {

class Input {
public:
    static void touchBegan(int id, const Vec2& designPos);
    static void touchMoved(int id, const Vec2& designPos);
    static void touchEnded(int id, const Vec2& designPos);
    static void touchCancelled(int id, const Vec2& designPos);
    static void keyPressed(int code);
    static void keyReleased(int code);

    // Director::step: dispatches what was queued (consecutive touch events of one kind
    // go out as one event). Touches of unknown ids are dropped; a second began of a
    // live id is ignored.
    static void deliverQueued();
    static size_t pendingCount();
    // Drops the queue and every live touch.
    static void reset();
};

}  // namespace engine
