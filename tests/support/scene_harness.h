#pragma once
// The scene harness: starts the library through its application entry, headless on the
// engine clock, with the desktop host answering as a device would and the sample assets on
// the search paths, then seeds every random source, so each draw repeats. Tests then run
// the splash to the home scene or enter a scene by number, find nodes by name, drive
// gestures in world coordinates, step time and read back what happened. A lookup that
// fails, or a wait whose bound passes, fails the test with the names present or a dump of
// the scene tree, the last host and sound lines and (with a GL context) a screenshot.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/script/runner_options.h"
#include "engine/host/desktop_host.h"
#include "engine/math/geometry.h"
#include "engine/math/vec.h"

namespace engine {
class Node;
}

namespace kqtest {

struct HarnessOptions {
    engine::Size frame = engine::Size(1363, 768);
    long seed = 1;
    // The calendar the run sees (the app seeds its draws from the date as well); tests
    // may set another after construction.
    std::time_t epoch = kqdesktop::kSeededEpoch;
    // A headless GL context, for screenshots and pixels (off: nothing is drawn).
    bool gl = false;
};

// One line of what the host was asked or a sound started, with its frame.
struct HarnessLine {
    unsigned frame = 0;
    std::string text;
};

class SceneHarness {
public:
    static constexpr float kFrame = 1.0f / 60;
    static constexpr double kSceneBoundSeconds = 30;

    explicit SceneHarness(const HarnessOptions& options = HarnessOptions());

    // The launch; false (and a test failure) when the application did not start.
    bool launch();
    // From the splash to the home scene (the host hears start-up finished, action 14).
    bool runToHome(double boundSeconds = 10);
    // Into a scene through the loading screen, as a home entry does; true once the change
    // is over and the scene runs.
    bool enterScene(int number, double boundSeconds = kSceneBoundSeconds);

    // ---- nodes ----
    // By name, "parent/child" path, "tag:N" or "name#N" (see desktop/script/script.h);
    // null and a failure listing the names present when missing.
    engine::Node* node(const std::string& path);
    // The same without a failure.
    engine::Node* find(const std::string& path) const;
    // The running scene's tree, one node a line.
    std::string tree() const;

    // ---- gestures (world coordinates; each returns after its last frame) ----
    void tap(const std::string& path, const engine::Vec2& offset = engine::Vec2::ZERO);
    void tapSlot(const std::string& skeleton, const std::string& slot);
    void tapAt(const engine::Vec2& point);
    void hold(const std::string& path, double seconds);
    void drag(const std::string& from, const std::string& to, int frames = 20);
    void dragTo(const std::string& from, const engine::Vec2& to, int frames = 20);
    void pinch(const std::string& path, float startDistance, float endDistance, int frames = 20);
    void key(int code);

    // ---- time ----
    void step(int frames = 1);
    void advance(double seconds);
    // Steps until pred holds (checked after each frame); past the bound it fails the test
    // with the dump and answers false.
    bool runUntil(const std::function<bool()>& pred, double boundSeconds, const std::string& what);
    // Plays a script (the runner's form) to its end; "" or the line that stopped it.
    std::string runScript(const std::string& text, double boundSeconds = 120);

    // ---- read back ----
    engine::DesktopHost* host() const { return _host; }
    std::vector<engine::HostCall> hostCalls() const;
    // The host calls and the sounds started, merged in frame order.
    std::vector<HarnessLine> lines() const;
    // The scene number the scene base stored on entering (-1 before any).
    int sceneNumber() const;
    int storedInt(const std::string& key, int def = 0) const;
    std::string storedString(const std::string& key, const std::string& def = "") const;
    bool storedBool(const std::string& key, bool def = false) const;
    // A PNG of the screen; false without a GL context.
    bool screenshot(const std::string& file) const;
    // What a failure shows: the tree, the last lines and, with a GL context, where the
    // screenshot went.
    std::string dump(const std::string& why);

    // Seconds of engine time since the launch.
    double seconds() const;

private:
    HarnessOptions _options;
    engine::DesktopHost* _host = nullptr;
    unsigned _startFrame = 0;
    int _dumps = 0;
};

}  // namespace kqtest
