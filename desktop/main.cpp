// Desktop runner: plays the host application on a desktop. Starts the library through its
// application entry, runs it headless at 60 frames a second for a given time, plays a
// script (timed touches and keys, or steps by node name), and prints what happens and what
// the host was asked.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/launch/app_entry.h"
#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "desktop/script/device_host.h"
#include "desktop/script/frame_step.h"
#include "desktop/script/runner_options.h"
#include "desktop/script/scene_query.h"
#include "desktop/script/script.h"
#include "desktop/script/script_player.h"
#include "engine/audio/sound_log.h"
#include "engine/engine.h"
#include "engine/host/desktop_host.h"
#include "engine/io/file_utils.h"
#include "engine/scene/application.h"
#include "desktop/script/screen_shot.h"
#include "desktop/script/stand_in_scenes.h"

using namespace engine;
using kqdesktop::ScriptPlayer;

namespace {

constexpr float kFrame = 1.0f / 60;

// Prints the reason and hands back exit status 2, used for bad options, an unusable script or an
// unknown scene. Status 1 means the launch or a script step failed.
int refuse(const std::string& line) {
    std::fprintf(stderr, "kqplay-desktop: %s\n", line.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    kqdesktop::Options options;
    std::string error;
    if (!kqdesktop::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kqplay-desktop: %s\n%s", error.c_str(), kqdesktop::usage());
        return 2;
    }
    // Reached only when the whole command line parsed, so --help beside an unknown argument still
    // ends in the error above.
    if (options.help) {
        std::printf("%s", kqdesktop::usage());
        return 0;
    }
    if (options.assets.empty()) options.assets = KQ_ASSETS;

    kqdesktop::Script script;
    // The script is read and parsed before the application starts, so a mistake in it is reported
    // without a launch. With no script the player gets an empty one and the run still lasts its
    // full time.
    if (!options.script.empty()) {
        std::string text;
        if (!kqdesktop::readScriptFile(options.script, text, error)) return refuse(error);
        if (!kqdesktop::parseScript(text, script, error)) return refuse(options.script + ": " + error);
    }

    // Relative search paths (the language folder) resolve inside the asset folder.
    FileUtils* files = FileUtils::getInstance();
    // A missing folder is only reported; the run goes on.
    if (!files->isDirectoryExist(options.assets))
        std::printf("kqplay-desktop: asset folder %s is missing; files will not be found\n", options.assets.c_str());
    files->setDefaultResourceRootPath(options.assets);
    files->setSearchPaths({options.assets});
    std::printf("kqplay-desktop: assets %s\n", options.assets.c_str());

    // Installed before the application starts, so requests made during launch can be recorded. The
    // pointer is kept for the report at the end.
    DesktopHost* host = kqdesktop::installDeviceHost(options.hostAnswers);
    Director* director = Director::getInstance();
    // The frame size is set before run(), and the GL context below uses the same size, so a shot
    // has the pixels asked for with --frame.
    Application::setPlatformFrameSize(Size(static_cast<float>(options.frameWidth), static_cast<float>(options.frameHeight)));
    // The headless screen: each step draws into it and shots read it back.
    if (GLContext* context = GLContext::create(options.frameWidth, options.frameHeight)) {
        // Without a context the run continues: scripts still play and the report is still printed.
        director->setGLContext(context);
        std::printf("kqplay-desktop: drawing on %s\n", context->getRendererName().c_str());
    } else {
        std::printf("kqplay-desktop: no GL context; nothing is drawn and shots are not taken\n");
    }

    kqdesktop::installStandInScenes();
    if (options.scene >= 0 && !PLoader::getLoader(options.scene))
        return refuse("no scene registered under " + std::to_string(options.scene));
    // The date is fixed before launch, because the application may read it while starting. The
    // random seed has to wait until run() has returned, or the launch would overwrite it.
    if (options.seeded) engine::DateSource::setEpoch(kqdesktop::kSeededEpoch);
    kq_app_init();
    Application* app = Application::getInstance();
    if (!app || !app->run()) {
        std::fprintf(stderr, "kqplay-desktop: the application did not launch\n");
        return 1;
    }
    // The launch seeds from the date; a seed given here makes every draw repeat.
    if (options.seeded) engine::seedRandom(options.seed);
    GLContextAttrs attrs = Application::getGLContextAttrs();
    std::printf("kqplay-desktop: context asked for RGBA %d%d%d%d, depth %d, stencil %d\n", attrs.redBits,
                attrs.greenBits, attrs.blueBits, attrs.alphaBits, attrs.depthBits, attrs.stencilBits);
    GLView* view = director->getOpenGLView();
    Size design = view->getDesignResolutionSize();
    Size visible = director->getVisibleSize();
    Vec2 origin = director->getVisibleOrigin();
    std::printf("kqplay-desktop: frame %dx%d, design %.0fx%.0f (no border), visible %.1fx%.1f from (%.1f, %.1f)\n",
                options.frameWidth, options.frameHeight, design.width, design.height, visible.width, visible.height,
                origin.x, origin.y);
    if (kqdesktop::standInHomeInstalled())
        std::printf("kqplay-desktop: launched; the splash shows the home stand-in after 3 s (tap it to play, back to return)\n");
    else
        std::printf("kqplay-desktop: launched; the splash shows the home scene after 3 s\n");
    // The change is requested before the first frame, so it does not wait for the splash to
    // finish.
    if (options.scene >= 0) {
        std::printf("kqplay-desktop: going to scene %d\n", options.scene);
        Loading::gotoScene(options.scene, nullptr);
    }

    ScriptPlayer::Hooks hooks;
    hooks.say = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    // Shots taken by a script step and those from --shot go through the same writer.
    hooks.shot = kqdesktop::writeScreenShot;
    ScriptPlayer player(script, hooks);
    int status = 0;
    // Rounded to the nearest frame: 5 s gives 300 frames, and 0.01 s gives 0.6, so 1. A length of
    // 0 launches and reports without stepping.
    const long frames = std::lround(options.seconds * 60);
    size_t nextShot = 0;
    for (long f = 0; f < frames; ++f) {
        // Computed from the frame index instead of adding up 1/60, so rounding errors do not build
        // up over a long run.
        const double now = static_cast<double>(f) / 60;
        // Input goes in before the step, so the frame about to run sees it. A failed step ends the
        // run, but the report below is still printed.
        if (player.beforeFrame(now) == ScriptPlayer::State::Failed) {
            std::fprintf(stderr, "kqplay-desktop: %s\n", player.error().c_str());
            std::printf("kqplay-desktop: the scene tree when the script stopped:\n%s",
                        kqdesktop::describeTree().c_str());
            status = 1;
            break;
        }
        kqdesktop::stepFrame(kFrame);
        // Takes every shot now due, after the frame is drawn. The shots are sorted by time, so one
        // index is enough. A shot asked for at 0.51 s is taken at frame 31 (0.517 s), as frame 30
        // is at 0.5 s; the 1e-9 absorbs rounding when the two times should be equal.
        for (; nextShot < options.shots.size() && options.shots[nextShot].time <= now + 1e-9; ++nextShot) {
            const kqdesktop::Shot& shot = options.shots[nextShot];
            std::string why;
            // A shot that cannot be written is reported with its reason and does not change the
            // exit status.
            if (kqdesktop::writeScreenShot(shot.file, why))
                std::printf("t=%.3f shot written to %s\n", now, shot.file.c_str());
            else
                std::printf("t=%.3f shot %s not written: %s\n", now, shot.file.c_str(), why.c_str());
        }
    }
    // Steps left over when time runs out are reported, yet the status stays 0; just a failed step
    // makes it 1.
    if (status == 0 && player.state() == ScriptPlayer::State::Running)
        std::printf("kqplay-desktop: the run ended before the script's steps did\n");
    for (const kqdesktop::ScriptEvent& e : player.unplayedEvents())
        std::printf("kqplay-desktop: script event at %.3f s is after the end; not played\n", e.time);
    // Carries on from where the loop left nextShot. With 5 s the last frame is at 4.983 s, so a
    // shot at exactly 5 s is listed here; so are those still waiting when a script fails.
    for (; nextShot < options.shots.size(); ++nextShot)
        std::printf("kqplay-desktop: shot at %.3f s is after the end; not taken\n", options.shots[nextShot].time);

    std::printf("kqplay-desktop: ran %u frames (%.3f s of engine time); stand-in touches %d, keys %d\n",
                director->getTotalFrames(), static_cast<double>(Clock::millisecond()) / 1000,
                kqdesktop::standInTouches(), kqdesktop::standInKeys());
    for (const HostCall& call : host->calls())
        std::printf("kqplay-desktop: host action %d (%s) at frame %u \"%s\"\n", call.action,
                    kqdesktop::hostChannelName(call.channel), call.frame, call.text.c_str());
    const std::vector<SoundLogEntry> sounds = soundLog();
    std::printf("kqplay-desktop: %zu sounds started\n", sounds.size());
    // A sound started by key is listed by that key, and one without a key by its file.
    for (const SoundLogEntry& sound : sounds)
        std::printf("kqplay-desktop: sound at frame %u %s \"%s\"\n", sound.frame, sound.key.empty() ? "file" : "key",
                    sound.key.empty() ? sound.file.c_str() : sound.key.c_str());
    // Comes after the report, which still reads the director's frame count and the host's calls.
    director->end();
    director->step(0);
    return status;
}
