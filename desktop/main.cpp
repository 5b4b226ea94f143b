// Desktop runner: plays the host application on a desktop. Starts the library through its
// application entry, runs it headless at 60 frames a second for a given time, plays a
// script of timed touches and keys, and prints what happens and what the host was asked.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/launch/app_entry.h"
#include "engine/audio/sound_log.h"
#include "engine/engine.h"
#include "engine/host/desktop_host.h"
#include "engine/io/file_utils.h"
#include "engine/scene/application.h"
#include "runner_options.h"
#include "screen_shot.h"
#include "stand_in_scenes.h"

using namespace engine;
using kqdesktop::ScriptEvent;

namespace {

constexpr float kFrame = 1.0f / 60;

const char* phaseName(ScriptEvent::Kind k) {
    switch (k) {
        case ScriptEvent::Kind::TouchBegan: return "began";
        case ScriptEvent::Kind::TouchMoved: return "moved";
        case ScriptEvent::Kind::TouchEnded: return "ended";
        case ScriptEvent::Kind::TouchCancelled: return "cancelled";
        default: return "key";
    }
}

void inject(const ScriptEvent& e, std::vector<int>& releaseNextFrame) {
    Vec2 p(e.x, e.y);
    switch (e.kind) {
        case ScriptEvent::Kind::TouchBegan: Input::touchBegan(e.id, p); break;
        case ScriptEvent::Kind::TouchMoved: Input::touchMoved(e.id, p); break;
        case ScriptEvent::Kind::TouchEnded: Input::touchEnded(e.id, p); break;
        case ScriptEvent::Kind::TouchCancelled: Input::touchCancelled(e.id, p); break;
        case ScriptEvent::Kind::Key:
            Input::keyPressed(e.id);
            releaseNextFrame.push_back(e.id);
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    kqdesktop::Options options;
    std::string error;
    if (!kqdesktop::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kqplay-desktop: %s\n%s", error.c_str(), kqdesktop::usage());
        return 2;
    }
    if (options.help) {
        std::printf("%s", kqdesktop::usage());
        return 0;
    }
    if (options.assets.empty()) options.assets = KQ_ASSETS;

    std::vector<ScriptEvent> script;
    if (!options.script.empty()) {
        std::ifstream in(options.script);
        if (!in) {
            std::fprintf(stderr, "kqplay-desktop: cannot read script %s\n", options.script.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (!kqdesktop::parseScript(text.str(), script, error)) {
            std::fprintf(stderr, "kqplay-desktop: %s: %s\n", options.script.c_str(), error.c_str());
            return 2;
        }
    }

    // Relative search paths (the language folder) resolve inside the asset folder.
    FileUtils* files = FileUtils::getInstance();
    if (!files->isDirectoryExist(options.assets))
        std::printf("kqplay-desktop: asset folder %s is missing; files will not be found\n", options.assets.c_str());
    files->setDefaultResourceRootPath(options.assets);
    files->setSearchPaths({options.assets});
    std::printf("kqplay-desktop: assets %s\n", options.assets.c_str());

    DesktopHost* host = DesktopHost::install();
    Director* director = Director::getInstance();
    Application::setPlatformFrameSize(Size(static_cast<float>(options.frameWidth), static_cast<float>(options.frameHeight)));
    // The headless screen: each step draws into it and --shot reads it back.
    if (GLContext* context = GLContext::create(options.frameWidth, options.frameHeight)) {
        director->setGLContext(context);
        std::printf("kqplay-desktop: drawing on %s\n", context->getRendererName().c_str());
    } else {
        std::printf("kqplay-desktop: no GL context; nothing is drawn and shots are not taken\n");
    }

    kqdesktop::installStandInScenes();
    kq_app_init();
    Application* app = Application::getInstance();
    if (!app || !app->run()) {
        std::fprintf(stderr, "kqplay-desktop: the application did not launch\n");
        return 1;
    }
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
    std::printf("kqplay-desktop: launched; the splash shows the home stand-in after 3 s (tap it to play, back to return)\n");

    const long frames = std::lround(options.seconds * 60);
    size_t nextEvent = 0, nextShot = 0;
    std::vector<int> release;
    for (long f = 0; f < frames; ++f) {
        const double now = static_cast<double>(f) / 60;
        for (int code : release) Input::keyReleased(code);
        release.clear();
        for (; nextEvent < script.size() && script[nextEvent].time <= now + 1e-9; ++nextEvent) {
            const ScriptEvent& e = script[nextEvent];
            if (e.kind == ScriptEvent::Kind::Key)
                std::printf("t=%.3f key %d\n", now, e.id);
            else
                std::printf("t=%.3f touch %s %d (%.1f, %.1f)\n", now, phaseName(e.kind), e.id, e.x, e.y);
            inject(e, release);
        }
        director->step(kFrame);
        for (; nextShot < options.shots.size() && options.shots[nextShot].time <= now + 1e-9; ++nextShot) {
            const kqdesktop::Shot& shot = options.shots[nextShot];
            std::string why;
            if (kqdesktop::writeScreenShot(shot.file, why))
                std::printf("t=%.3f shot written to %s\n", now, shot.file.c_str());
            else
                std::printf("t=%.3f shot %s not written: %s\n", now, shot.file.c_str(), why.c_str());
        }
    }
    for (; nextEvent < script.size(); ++nextEvent)
        std::printf("kqplay-desktop: script event at %.3f s is after the end; not played\n", script[nextEvent].time);
    for (; nextShot < options.shots.size(); ++nextShot)
        std::printf("kqplay-desktop: shot at %.3f s is after the end; not taken\n", options.shots[nextShot].time);

    std::printf("kqplay-desktop: ran %u frames (%.3f s of engine time); touches %d, keys %d\n",
                director->getTotalFrames(), static_cast<double>(Clock::millisecond()) / 1000,
                kqdesktop::standInTouches(), kqdesktop::standInKeys());
    for (const HostCall& call : host->calls())
        std::printf("kqplay-desktop: host action %d at frame %u \"%s\"\n", call.action, call.frame, call.text.c_str());
    const std::vector<SoundLogEntry> sounds = soundLog();
    std::printf("kqplay-desktop: %zu sounds started\n", sounds.size());
    for (const SoundLogEntry& sound : sounds)
        std::printf("kqplay-desktop: sound at frame %u %s \"%s\"\n", sound.frame, sound.key.empty() ? "file" : "key",
                    sound.key.empty() ? sound.file.c_str() : sound.key.c_str());
    director->end();
    director->step(0);
    return 0;
}
