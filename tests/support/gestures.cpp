/*
 * Turns whole gestures into single input events with director frames between them. Each event is
 * followed by a step, so the scene sees the states one after another and not all within one frame.
 */
#include "support/gestures.h"

#include "engine/event/input.h"
#include "engine/scene/director.h"

namespace kqtest {

using engine::Input;
using engine::Vec2;

void step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) engine::Director::getInstance()->step(dt);
}

void tap(const Vec2& pos, int id) {
    Input::touchBegan(id, pos);
    step();
    Input::touchEnded(id, pos);
    step();
}

void drag(const Vec2& from, const Vec2& to, int frames, int id) {
    // At least one move is made, which also keeps the division below from dividing by zero.
    if (frames < 1) frames = 1;
    Input::touchBegan(id, from);
    step();
    for (int i = 1; i <= frames; ++i) {
        // Counting from 1 makes the last move land on the end point: four frames give 0.25, 0.5,
        // 0.75 and 1.
        Input::touchMoved(id, from.lerp(to, static_cast<float>(i) / static_cast<float>(frames)));
        step();
    }
    Input::touchEnded(id, to);
    step();
}

void pinch(const Vec2& center, float startDistance, float endDistance, int frames) {
    if (frames < 1) frames = 1;
    auto at = [&center](float distance, int finger) {
        return center + Vec2(finger == 0 ? -distance / 2 : distance / 2, 0);
    };
    Input::touchBegan(0, at(startDistance, 0));
    Input::touchBegan(1, at(startDistance, 1));
    step();
    // Kept outside the loop so that both fingers lift where the last move left them.
    float d = startDistance;
    for (int i = 1; i <= frames; ++i) {
        d = startDistance + (endDistance - startDistance) * static_cast<float>(i) / static_cast<float>(frames);
        Input::touchMoved(0, at(d, 0));
        Input::touchMoved(1, at(d, 1));
        step();
    }
    Input::touchEnded(0, at(d, 0));
    Input::touchEnded(1, at(d, 1));
    step();
}

void keyPress(int code) {
    Input::keyPressed(code);
    step();
    Input::keyReleased(code);
    step();
}

}  // namespace kqtest
