/*
 * Runs the application headless and lets a test play it frame by frame. launch has to succeed
 * first, since it installs the host that later calls read and notes the frame from which seconds()
 * counts. Gestures turn a node path into a touch point and pass it on as input, while step moves
 * the engine on. runToHome and enterScene both wait through runUntil, which ends a failed wait
 * with a dump of the tree, the latest log lines and perhaps a screenshot.
 */
#include "support/scene_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/host/kq_host_actions.h"
#include "app/launch/app_entry.h"
#include "app/loading/loading.h"
#include "app/state/game_save_data.h"
#include "desktop/script/device_host.h"
#include "desktop/script/frame_step.h"
#include "desktop/script/scene_query.h"
#include "desktop/script/screen_shot.h"
#include "desktop/script/script_player.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/base/random.h"
#include "engine/event/input.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/render/gl_context.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "support/gestures.h"

using engine::Director;
using engine::Input;
using engine::Vec2;

namespace kqtest {
namespace {

constexpr int kTouchId = kqdesktop::ScriptPlayer::kStepTouchId;
// How many of the latest host and sound lines a dump shows.
constexpr size_t kDumpLines = 20;

// Rounds to the nearest frame at 60 a second: 0.5 s is 30 frames, 0.01 s is 1, and 0.008 s is 0.
int framesFor(double seconds) { return static_cast<int>(std::lround(seconds * 60)); }

}  // namespace

SceneHarness::SceneHarness(const HarnessOptions& options) : _options(options) {
    // Set here and not in launch, so that a date a test sets between the two is still in force
    // when the application starts.
    engine::DateSource::setEpoch(_options.epoch);
}

bool SceneHarness::launch() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(KQ_ASSETS);
    files->setSearchPaths({KQ_ASSETS});
    _host = kqdesktop::installDeviceHost();
    // The asset paths, the host, the frame size and any GL context are all set before the
    // application runs, so its start-up code already finds them.
    engine::Application::setPlatformFrameSize(_options.frame);
    if (_options.gl) {
        setenv("EGL_PLATFORM", "surfaceless", 1);
        engine::GLContext* context = engine::GLContext::create(static_cast<int>(_options.frame.width),
                                                               static_cast<int>(_options.frame.height));
        if (!context) {
            ADD_FAILURE() << "no headless GL context";
            return false;
        }
        Director::getInstance()->setGLContext(context);
    }
    kq_app_init();
    engine::Application* app = engine::Application::getInstance();
    if (!app || !app->run()) {
        ADD_FAILURE() << "the application did not launch";
        return false;
    }
    // Taken after the launch, so frames spent in starting up do not count in seconds().
    _startFrame = Director::getInstance()->getTotalFrames();
    // The launch seeds from the date: seeding after it makes every draw repeat.
    engine::seedRandom(_options.seed);
    return true;
}

bool SceneHarness::runToHome(double boundSeconds) {
    // Both conditions must hold after the same frame: the host's record of the finished start-up
    // does not by itself show that the scene stands.
    return runUntil([this] { return !_host->callsFor(KQHostActionStartUpFinished).empty() && kqdesktop::sceneStands(); },
                    boundSeconds, "the splash to show the home scene");
}

bool SceneHarness::enterScene(int number, double boundSeconds) {
    // Checked before any frame is stepped, so an unknown number fails at once and leaves the
    // running scene as it was.
    if (!PLoader::getLoader(number)) {
        ADD_FAILURE() << "no scene registered under " << number;
        return false;
    }
    // Lets a change that is still under way finish before the next one is requested.
    if (!runUntil([] { return kqdesktop::sceneStands(); }, boundSeconds, "the scene change before"))
        return false;
    Loading::gotoScene(number, nullptr);
    // runUntil steps before it tests, so the request gets a frame to take effect before
    // sceneStands is first asked. Otherwise the old scene could pass for the new one.
    return runUntil([] { return kqdesktop::sceneStands(); }, boundSeconds,
                    "scene " + std::to_string(number) + " to run");
}

// ---- nodes ----

engine::Node* SceneHarness::find(const std::string& path) const { return kqdesktop::findNode(path); }

engine::Node* SceneHarness::node(const std::string& path) {
    engine::Node* n = find(path);
    if (!n) ADD_FAILURE() << "no node '" << path << "'; present: " << kqdesktop::namesPresent();
    return n;
}

std::string SceneHarness::tree() const { return kqdesktop::describeTree(); }

// ---- gestures ----

void SceneHarness::tap(const std::string& path, const Vec2& offset) {
    // node() has already reported a missing path, so the gesture is just skipped. The same holds
    // for the other gestures that take a path.
    if (engine::Node* n = node(path)) tapAt(kqdesktop::touchPoint(n) + offset);
}

void SceneHarness::tapSlot(const std::string& skeleton, const std::string& slot) {
    engine::Node* n = node(skeleton);
    Vec2 at;
    if (!n) return;
    if (!kqdesktop::slotTouchPoint(n, slot, at)) {
        ADD_FAILURE() << "'" << skeleton << "' shows no bounding box in a slot '" << slot << "'";
        return;
    }
    tapAt(at);
}

void SceneHarness::tapAt(const Vec2& point) { kqtest::tap(point, kTouchId); }

void SceneHarness::hold(const std::string& path, double seconds) {
    engine::Node* n = node(path);
    if (!n) return;
    Vec2 at = kqdesktop::touchPoint(n);
    Input::touchBegan(kTouchId, at);
    // At least one frame passes between touch and release, even for a hold of 0 seconds.
    step(std::max(1, framesFor(seconds)));
    Input::touchEnded(kTouchId, at);
    // One more frame after the release, so the caller can see its effect on return.
    step();
}

void SceneHarness::drag(const std::string& from, const std::string& to, int frames) {
    // The target's touch point is taken once, before the drag starts, so a target that moves
    // meanwhile is not followed.
    if (engine::Node* target = node(to)) dragTo(from, kqdesktop::touchPoint(target), frames);
}

void SceneHarness::dragTo(const std::string& from, const Vec2& to, int frames) {
    if (engine::Node* n = node(from)) kqtest::drag(kqdesktop::touchPoint(n), to, frames, kTouchId);
}

void SceneHarness::pinch(const std::string& path, float startDistance, float endDistance, int frames) {
    if (engine::Node* n = node(path)) kqtest::pinch(kqdesktop::touchPoint(n), startDistance, endDistance, frames);
}

void SceneHarness::key(int code) { kqtest::keyPress(code); }

// ---- time ----

void SceneHarness::step(int frames) {
    for (int i = 0; i < frames; ++i) kqdesktop::stepFrame(kFrame);
}

double SceneHarness::seconds() const {
    return static_cast<double>(Director::getInstance()->getTotalFrames() - _startFrame) * static_cast<double>(kFrame);
}

void SceneHarness::advance(double seconds) { step(framesFor(seconds)); }

bool SceneHarness::runUntil(const std::function<bool()>& pred, double boundSeconds, const std::string& what) {
    // A bound of 10 s allows 600 frames. One that rounds to 0 frames fails without asking pred,
    // even if it already holds.
    const int frames = framesFor(boundSeconds);
    for (int i = 0; i < frames; ++i) {
        step();
        if (pred()) return true;
    }
    ADD_FAILURE() << dump("waited " + std::to_string(boundSeconds) + " s for " + what);
    return false;
}

std::string SceneHarness::runScript(const std::string& text, double boundSeconds) {
    kqdesktop::Script script;
    std::string error;
    // Script errors go back as text and do not fail the test here, so the caller has to check that
    // the result is empty.
    if (!kqdesktop::parseScript(text, script, error)) return error;
    kqdesktop::ScriptPlayer::Hooks hooks;
    hooks.shot = kqdesktop::writeScreenShot;
    kqdesktop::ScriptPlayer player(script, hooks);
    const double start = seconds();
    for (int i = 0, frames = framesFor(boundSeconds); i < frames; ++i) {
        // The player gets the time since the script began, not since the launch. A script that has
        // left Running still gets frames while it has unplayed events, up to the bound.
        if (player.beforeFrame(seconds() - start) != kqdesktop::ScriptPlayer::State::Running &&
            player.unplayedEvents().empty())
            break;
        step();
    }
    if (player.state() == kqdesktop::ScriptPlayer::State::Failed) return player.error();
    // Reached when the frames run out first; the state is still Running because nothing else ended
    // the loop.
    if (player.state() == kqdesktop::ScriptPlayer::State::Running) return "the script did not end within the bound";
    return "";
}

// ---- read back ----

std::vector<engine::HostCall> SceneHarness::hostCalls() const { return _host->calls(); }

std::vector<HarnessLine> SceneHarness::lines() const {
    std::vector<HarnessLine> out;
    for (const engine::HostCall& c : _host->calls())
        out.push_back({c.frame, std::string("host ") + kqdesktop::hostChannelName(c.channel) + " " +
                                    std::to_string(c.action) + " \"" + c.text + "\""});
    for (const engine::SoundLogEntry& s : engine::soundLog())
        out.push_back({s.frame, std::string(s.music ? "music " : "sound ") + std::to_string(s.id) + " " + s.file +
                                    (s.key.empty() ? "" : " key " + s.key) + (s.loop ? " loop" : "")});
    // Host calls first within a frame: each list is already in order, so a stable sort keeps them.
    std::stable_sort(out.begin(), out.end(), [](const HarnessLine& a, const HarnessLine& b) { return a.frame < b.frame; });
    return out;
}

int SceneHarness::sceneNumber() const { return GameSaveData::getInstance()->getGameLoading(); }

int SceneHarness::storedInt(const std::string& key, int def) const {
    return engine::UserDefault::getInstance()->getIntegerForKey(key.c_str(), def);
}

std::string SceneHarness::storedString(const std::string& key, const std::string& def) const {
    return engine::UserDefault::getInstance()->getStringForKey(key.c_str(), def);
}

bool SceneHarness::storedBool(const std::string& key, bool def) const {
    return engine::UserDefault::getInstance()->getBoolForKey(key.c_str(), def);
}

bool SceneHarness::screenshot(const std::string& file) const {
    std::string why;
    return kqdesktop::writeScreenShot(file, why);
}

std::string SceneHarness::dump(const std::string& why) {
    std::string out = why + " (at " + std::to_string(seconds()) + " s, frame " +
                      std::to_string(Director::getInstance()->getTotalFrames()) + ")\nscene tree:\n" + tree();
    std::vector<HarnessLine> all = lines();
    out += "last host and sound lines:\n";
    // The size is compared first because an unsigned subtraction would wrap: 50 lines start at
    // index 30, while 12 lines start at 0 and are all shown.
    for (size_t i = all.size() > kDumpLines ? all.size() - kDumpLines : 0; i < all.size(); ++i)
        out += "  frame " + std::to_string(all[i].frame) + " " + all[i].text + "\n";
    if (_options.gl) {
        // Beside the build, not in the writable folder, which goes with the process.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The counter keeps several dumps of one test apart, as in _1.png and _2.png. Outside a
        // running test there is no test info, and the name falls back to "harness".
        const std::string file = std::string(KQ_BINARY_DIR) + "/failure_" + (test ? test->name() : "harness") + "_" +
                                 std::to_string(++_dumps) + ".png";
        out += screenshot(file) ? "screenshot: " + file + "\n" : "screenshot: not written\n";
    }
    return out;
}

}  // namespace kqtest
