// Every registered scene (the runner's stand-ins under the numbers no scene took): the time
// the loading screen's build step takes (the registry's factory: layout read and build,
// with the scene's files preloaded as the loading screen has them), and the mean and worst
// frame over 10 s of scripted play, drawn on the headless context and not drawn. A scene
// gets its rows by registering; a scene whose play needs more than the default gestures
// adds its script to kPlayScripts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/launch/app_entry.h"
#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "desktop/script/device_host.h"
#include "desktop/script/script_player.h"
#include "desktop/script/stand_in_scenes.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/base/ref.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/render/gl_context.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "toolkit/preload/kq_layer_json_preload.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kPlayFrames = 600;  // 10 s
constexpr int kWidth = 1363, kHeight = 768;

// Play by scene number; the default drags across the screen and waits.
const std::map<int, const char*> kPlayScripts = {
    // The lost gopher's second stage: three keys lifted off the father and carried about.
    {6, "wait 2.5\ndrag ani_dady@ys1_2 to hole02 30\nwait 1\ndrag ani_dady@ys2_2 to hole03 30\nwait 1\n"
        "drag ani_dady@ys3_2 to hole01 30\nwait 3\n"},
    // The tree hole: the light comes on after the intro; every drag step redraws the darkness.
    {8, "wait 3.5\ndrag 300,300 to 1000,400 60\ndrag 1000,400 to 500,600 60\nwait 3\n"},
    // The lizard hunt: the first visit's tutorial bug, then two players, shooting both tongues.
    {9, "wait 5.5\ndrag 400,380 to 681,384 12\nwait 2.3\ntap pvp\nwait 0.6\ntap 500,500\ntap 900,300\nwait 0.5\n"
        "tap 600,300\ntap 800,500\nwait 0.5\ntap 500,200\n"},
    // The sky mirror: the tutorial star (first visit) or the count-down, then the fairy
    // swept up and down the stars' lane.
    {10, "wait 1.2\ndrag touchNpcLayer to noviceStar 30\nwait 4.5\ndrag touchNpcLayer to 420,600 40\n"
         "drag touchNpcLayer to 420,150 40\ndrag touchNpcLayer to 420,500 40\n"},
    // The monkeys' meal: the guided throw's monkey held (first visit), then each monkey
    // held in turn while the fruit flies.
    {7, "wait 6\nhold monkey2 1.5\nwait 0.5\nhold monkey3 1.5\n"},
    // The cloud catch: past the rising balloons, a pick for two players (or, on the first
    // visit, the tutorial's cloud), then clouds dragged towards both balloons.
    {11, "wait 6.5\ntap pvp\nwait 1\ndrag 681,530 to 300,190 20\nwait 0.5\ndrag 500,500 to 1063,190 20\n"
         "wait 0.5\ndrag 900,600 to 300,190 20\n"},
    // The dressing room: the slide-in, a page each way, the boy by his head button, a swipe back.
    {16, "wait 2.6\ndrag 681,312 to 581,312 6\nwait 0.6\ndrag 681,312 to 781,312 6\nwait 0.6\ntap head_tobin\n"
         "wait 3.2\ndrag 681,150 to 841,150 10\nwait 3\n"},
    // Home: pans across the landscape, never a tap (an entry would leave).
    {20, "drag 900,420 to 300,380 30\nwait 1\ndrag 300,300 to 1100,500 30\nwait 1\ndrag 680,200 to 680,600 40\nwait 6\n"},
};
const char* kDefaultPlay =
    "drag 300,300 to 1000,400 30\nwait 1\ndrag 1000,500 to 300,200 30\nwait 1\ndrag 680,150 to 680,600 60\nwait 5\n";

engine::GLContext* g_context = nullptr;
char g_folder[] = "/tmp/kq_scene_bench_XXXXXX";

void step(int frames) {
    for (int i = 0; i < frames; ++i) engine::Director::getInstance()->step(kFrame);
}

void settle() {
    for (int i = 0; i < 3600 && (Loading::isSceneChangeUnderWay() || KQLayerJsonPreload::getInstance()->getTaskCount() > 0);
         ++i)
        step(1);
}

void launch() {
    engine::Log::setStderrLevel(engine::LogLevel::Error);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // A store and writable folder of the run's own, never the user's.
    if (mkdtemp(g_folder)) {
        files->setWritablePath(std::string(g_folder) + "/");
        engine::UserDefault::setStorePath(std::string(g_folder) + "/UserDefault.sqlite");
    }
    files->setDefaultResourceRootPath(KQ_ASSETS);
    files->setSearchPaths({KQ_ASSETS});
    kqdesktop::installDeviceHost();
    engine::Application::setPlatformFrameSize(engine::Size(kWidth, kHeight));
    g_context = engine::GLContext::create(kWidth, kHeight);
    if (g_context) {
        g_context->retain();  // for the whole run
        engine::Director::getInstance()->setGLContext(g_context);
    }
    kqdesktop::installStandInScenes();
    kq_app_init();
    engine::Application::getInstance()->run();
    engine::seedRandom(1);
    step(240);  // the splash's 3 s and the home scene
    settle();
}

void BM_SceneBuild(benchmark::State& state, int number) {
    PLoader* loader = PLoader::getLoader(number);
    if (loader->getAsyncLoadSceneSelector()) loader->getAsyncLoadSceneSelector()();
    settle();
    for (auto _ : state) {
        engine::RefPtr<engine::Node> scene(Loading::createNextSceneNode(number, nullptr));
        benchmark::DoNotOptimize(scene.get());
        state.PauseTiming();
        // As when a scene leaves the stage: its actions let go of it, so it is freed.
        if (scene) scene->cleanup();
        scene = nullptr;
        engine::AutoreleasePool::getInstance()->clear();
        state.ResumeTiming();
    }
    state.counters["nodes_alive"] = engine::Node::aliveCount();
}

void BM_ScenePlay(benchmark::State& state, int number, bool drawn) {
    engine::Director* director = engine::Director::getInstance();
    if (drawn && !g_context) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // Not drawn: the context stays (textures live in it), but the scene is not visited.
    director->setGLContextAttached(drawn);
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        Loading::gotoScene(number, nullptr);
        settle();
        kqdesktop::Script script;
        std::string error;
        auto it = kPlayScripts.find(number);
        kqdesktop::parseScript(it == kPlayScripts.end() ? kDefaultPlay : it->second, script, error);
        kqdesktop::ScriptPlayer player(script, {});
        state.ResumeTiming();
        for (int f = 0; f < kPlayFrames; ++f) {
            player.beforeFrame(f * static_cast<double>(kFrame));
            auto start = std::chrono::steady_clock::now();
            director->step(kFrame);
            // The rasteriser's work counts too, not only the queuing of it.
            if (drawn) glFinish();
            frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    director->setGLContextAttached(g_context != nullptr);
    double sum = 0, worst = 0;
    for (double ms : frames) {
        sum += ms;
        worst = std::max(worst, ms);
    }
    state.counters["mean_frame_ms"] = frames.empty() ? 0 : sum / static_cast<double>(frames.size());
    state.counters["worst_frame_ms"] = worst;
}

}  // namespace

int main(int argc, char** argv) {
    launch();
    for (const auto& entry : *PLoader::s_loaderMap) {
        const int n = entry.first;
        const std::string id = std::to_string(n);
        benchmark::RegisterBenchmark(("BM_SceneBuild/" + id).c_str(), BM_SceneBuild, n)
            ->Unit(benchmark::kMillisecond);
        for (bool drawn : {false, true})
            benchmark::RegisterBenchmark(("BM_ScenePlay/" + id + (drawn ? "/drawn" : "/headless")).c_str(),
                                         BM_ScenePlay, n, drawn)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine::UserDefault::destroyInstance();
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    return 0;
}
