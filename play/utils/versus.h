#pragma once
// The rules the two versus games share (the lizard hunt and the cloud catch): the result of
// a game (stars, experience and the analytics event), the computer's chance of success,
// the 60-second clock and the bouncing arrow that points at the child before a game
// against the computer.
#include <functional>
#include <string>

namespace engine {
class Label;
class Node;
}  // namespace engine

class Versus {
public:
    // ---- result ----
    struct Result {
        int stars = 0;
        int exp = 0;
        // The analytics value against the computer ("win" or "lose"); "" for two players.
        std::string event;
    };
    // Against the computer: the child's share of the points. A child ahead of a computer at
    // 0 gets the best result, 0:0 the lowest (a "lose"); a tie above 0 counts as a win. For
    // two players: 1 star at 0:0, else 2 to 4 at random, and 75 or 80 experience at random
    // (stars drawn first).
    static Result result(bool againstComputer, int score1, int score2);
    // Stores the result in the game state (against the computer the experience first) and,
    // against the computer, sends the analytics event of the game's name; answers it.
    static Result storeResult(const char* gameName, bool againstComputer, int score1, int score2);

    // ---- the computer ----
    // (int)(100 (s1 + 1) / (s1 + s2 + 2)): a draw of 0 to 99 up to it succeeds, so the
    // chance in percent is one more (51 at 0:0, 11 at 0:8, 91 at 8:0).
    static int computerThreshold(int score1, int score2);
    static int computerChance(int score1, int score2) { return computerThreshold(score1, score2) + 1; }
    // One draw against that chance.
    static bool computerSucceeds(int score1, int score2);

    // ---- the bouncing arrow ----
    // Stops the sprite's actions, shows it bouncing three times, hides it for 1 s, bounces
    // it three times again, hides it and runs the callback (when there is one).
    static void playArrowTip(engine::Node* sprite, const std::function<void()>& callback);
    static constexpr float kArrowTipSeconds = 2.8f;
};

// The game clock: "60" on the first tick, one tick a second, a warning sound and a red,
// pulsing label from "10", the time-up sounds at "00", and the end on the tick after it.
class VersusClock {
public:
    static constexpr int kGameSeconds = 60;
    static constexpr int kWarnFrom = 10;

    enum class Tick { Count, Warning, TimeUp, End };

    struct Hooks {
        // At "00", before the time-up sounds (the game stops taking moves).
        std::function<void()> timeUp;
        // On the tick after "00"; the clock's action may be stopped from it.
        std::function<void()> end;
        // Pulses the label (red from the warning on).
        std::function<void(engine::Node*)> pulse;
    };

    // The next tick without its effects: what it shows and moves.
    Tick step();
    int timeLeft() const { return _timeLeft; }
    void reset(int seconds = kGameSeconds) { _timeLeft = seconds; }

    // Runs the clock on the owner under the tag, ticking at once and then every second,
    // showing each tick on the label with "%02d".
    void start(engine::Node* owner, int tag, engine::Label* label, const Hooks& hooks);

private:
    void tick(engine::Label* label, const Hooks& hooks);

    int _timeLeft = kGameSeconds;
};
