#pragma once
// The versus games' mode panel and winner's sign, beside their rules (versus.h): the panel
// parked above the screen with its two buttons, and the sign that drops in over the winner.
#include <functional>

namespace engine {
class Node;
struct Rect;
}  // namespace engine

class KQLayer;
class KQTouchEvent;

class VersusPanel {
public:
    // Parks the panel just above the visible top (its saved position), tags its buttons
    // "pve" 1 and "pvp" 0 with the click handler and gives their "Text" labels the player
    // counts' texts; false when the frame or a button is missing.
    static bool initModePanel(KQLayer* panel, const engine::Rect& visible,
                              const std::function<void(engine::Node*, KQTouchEvent*)>& onClick);
    // The sign comes in with the show preset of the kind, then its "Particle" restarts and
    // it bobs for ever.
    static void playWinnerSign(engine::Node* sign, int showKind);
};
