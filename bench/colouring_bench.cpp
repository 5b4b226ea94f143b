// The colouring layer over the pack's 512 x 512 picture: its per-frame composite (the
// picture and the paint drawn into the render texture and rendered at once), and one count
// of the painted pixels (the composite read back to memory).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_screen.h"
#include "engine/base/ref.h"
#include "engine/io/file_utils.h"
#include "engine/render/gl_context.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"
#include "play/colouring/draw_layer.h"
#include "toolkit/canvas/kq_canvas.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"

using namespace engine;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A null layer tells the benchmarks that the setup failed, even when a context exists.
struct World {
    GLContext* context = nullptr;
    DrawLayer* layer = nullptr;
};

// Built on the first call and shared by both benchmarks. Once a context exists, later calls return
// the same world, also when the layout or layer could not be made; without one, the next call
// tries again.
World& world() {
    static World w;
    if (w.context) return w;
    w.context = attachBenchScreen(kWidth, kHeight);
    if (!w.context) return w;
    FileUtils::getInstance()->setDefaultResourceRootPath(KQ_ASSETS);
    FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});

    Scene* scene = Scene::create();
    KQLayerJson* layout = KQLayerJson::create("game/json/colouring.json");
    if (!layout) return w;
    scene->addChild(layout);
    w.layer = DrawLayer::create(layout->getSubLayer("wings"), "mase_down1_02");
    if (!w.layer) return w;
    // This extra reference is not given back, so the static pointer stays valid whatever happens
    // to the scene.
    w.layer->retain();
    scene->addChild(w.layer);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.0f / 60);
    // Paint across the middle, so the composite holds paint and picture alike.
    KQCanvas* canvas = w.layer->getCanvas();
    // The draw pair sits inside the line pair; the stroke spans the full 512 width at half height.
    canvas->beginContinuousLine(false);
    canvas->beginDraw();
    canvas->drawLine(Vec2(0, 256), Vec2(512, 256));
    canvas->endDraw();
    canvas->endContinuousLine(false);
    return w;
}

void BM_ColouringCompositeFrame(benchmark::State& state) {
    World& w = world();
    if (!w.layer) {
        state.SkipWithError("no GL context or no colouring layer");
        return;
    }
    for (auto _ : state) {
        w.layer->composeFrame();
        // GL calls may return before the drawing is done; waiting here makes the measured time
        // cover it.
        glFinish();
    }
    // kIsRate divides the iteration count by the elapsed time, giving frames per second.
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time is used because waiting for the GPU need not show up as CPU time.
BENCHMARK(BM_ColouringCompositeFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ColouringPaintedPixelCount(benchmark::State& state) {
    World& w = world();
    if (!w.layer) {
        state.SkipWithError("no GL context or no colouring layer");
        return;
    }
    // Composed once outside the loop, so the iterations time only the count.
    w.layer->composeFrame();
    int painted = 0;
    // DoNotOptimize keeps the compiler from dropping the call's result; the last count is reported
    // below.
    for (auto _ : state) benchmark::DoNotOptimize(painted = w.layer->getHasDonePicAlphaCount());
    state.counters["painted_pixels"] = painted;
    state.counters["picture_pixels"] = w.layer->getPicSumAlphaCount();
}
BENCHMARK(BM_ColouringPaintedPixelCount)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
