// Desktop runner: plays the host application on a desktop. Runs the library headless at
// 60 frames a second for a given time, plays a script of timed touches and keys, and
// prints what happens.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/io/file_utils.h"
#include "runner_options.h"
#include "screen_shot.h"

using namespace engine;
using kqdesktop::ScriptEvent;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kDesignWidth = 1363;
constexpr float kDesignHeight = 768;

// Until the application entry stands: a colour layer and a small moving node tree that
// reports the input it receives.
Scene* makePlainScene(int& touches, int& keys) {
    Scene* scene = Scene::create();
    Size win = Director::getInstance()->getWinSize();
    scene->addChild(LayerColor::create(Color4B(120, 190, 240, 255)), -1);
    Node* wheel = Node::create();
    wheel->setPosition(win.width / 2, win.height / 2);
    scene->addChild(wheel);
    for (int i = 0; i < 6; ++i) {
        Node* spoke = Node::create();
        spoke->setContentSize(Size(40, 40));
        spoke->setAnchorPoint(Vec2(0.5f, 0.5f));
        spoke->setPosition(Vec2::forAngle(static_cast<float>(i) * kPi / 3) * 150);
        spoke->runAction(RepeatForever::create(Sequence::create(ScaleTo::create(0.5f, 1.3f), ScaleTo::create(0.5f, 1), nullptr)));
        wheel->addChild(spoke);
    }
    wheel->runAction(RepeatForever::create(RotateBy::create(4, 360)));

    auto* touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [&touches](Touch* t, Event*) {
        ++touches;
        std::printf("  scene: touch %d began at (%.1f, %.1f)\n", t->getID(), t->getLocation().x, t->getLocation().y);
        return true;
    };
    touch->onTouchEnded = [](Touch* t, Event*) {
        Vec2 d = t->getLocation() - t->getStartLocation();
        std::printf("  scene: touch %d ended at (%.1f, %.1f), moved (%.1f, %.1f)\n", t->getID(), t->getLocation().x,
                    t->getLocation().y, d.x, d.y);
    };
    touch->onTouchCancelled = touch->onTouchEnded;
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, scene);
    auto* key = EventListenerKeyboard::create();
    key->onKeyReleased = [&keys](EventKeyboard::KeyCode code, Event*) {
        ++keys;
        int c = static_cast<int>(code);
        std::printf("  scene: key %d%s\n", c, c == 6 ? " (back)" : c == 18 ? " (menu)" : "");
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(key, scene);
    return scene;
}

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

    FileUtils* files = FileUtils::getInstance();
    if (!files->isDirectoryExist(options.assets))
        std::printf("kqplay-desktop: asset folder %s is missing; files will not be found\n", options.assets.c_str());
    files->setSearchPaths({options.assets});
    std::printf("kqplay-desktop: assets %s\n", options.assets.c_str());

    Director* director = Director::getInstance();
    GLView* view = GLView::create("kqplay-desktop");
    view->setFrameSize(static_cast<float>(options.frameWidth), static_cast<float>(options.frameHeight));
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, ResolutionPolicy::NO_BORDER);
    director->setOpenGLView(view);
    // The headless screen: each step draws into it and --shot reads it back.
    if (GLContext* context = GLContext::create(options.frameWidth, options.frameHeight)) {
        director->setGLContext(context);
        std::printf("kqplay-desktop: drawing on %s\n", context->getRendererName().c_str());
    } else {
        std::printf("kqplay-desktop: no GL context; nothing is drawn and shots are not taken\n");
    }
    Size visible = director->getVisibleSize();
    Vec2 origin = director->getVisibleOrigin();
    std::printf("kqplay-desktop: frame %dx%d, design %.0fx%.0f (no border), visible %.1fx%.1f from (%.1f, %.1f)\n",
                options.frameWidth, options.frameHeight, kDesignWidth, kDesignHeight, visible.width, visible.height,
                origin.x, origin.y);

    int touches = 0, keys = 0;
    director->runWithScene(makePlainScene(touches, keys));
    std::printf("kqplay-desktop: running the plain scene (the application entry is not built in yet)\n");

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
                director->getTotalFrames(), static_cast<double>(Clock::millisecond()) / 1000, touches, keys);
    director->end();
    director->step(0);
    return 0;
}
