// 5,000 sprites from one atlas through the engine (scene, visit, batching) against the same
// quads from one prebuilt vertex buffer with plain GL, both into the headless screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench/bench_screen.h"
#include "engine/base/random.h"
#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/nodes/sprite.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_program_cache.h"
#include "engine/render/gl_state_cache.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"

using namespace engine;

namespace {

// Measures how many frames per second the engine reaches on a large sprite scene, and how close
// that comes to bare GL drawing. world() builds the scene once, steps it once and copies the
// sprites' quads out in world space; plain() uploads those copies once into static buffers. Both
// live in function statics shared by the benchmarks, so whichever runs first pays for the setup,
// before its timed loop. Each benchmark must find a non-null context in world() before it calls
// plain() or draws. A frame on either side ends in glFinish, so the times include the drawing
// itself.
constexpr int kSprites = 5000;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kAtlas = 256;
constexpr int kCell = 16;

// Filled once by world(). A null context means no screen could be attached, and then the other
// fields stay null or empty.
struct World {
    GLContext* context = nullptr;
    Texture2D* atlas = nullptr;
    Scene* scene = nullptr;
    std::vector<V3F_C4B_T2F_Quad> quads;  // the same quads, in world space
};

World& world() {
    static World w;
    // The context doubles as the built flag: later calls return here, while a failed attach leaves
    // it null and is tried again on the next call.
    if (w.context) return w;
    w.context = attachBenchScreen(kWidth, kHeight);
    if (!w.context) return w;

    // A 256 x 256 atlas of 16 x 16 cells, each its own colour.
    std::vector<uint8_t> pixels(static_cast<size_t>(kAtlas) * kAtlas * 4);
    for (int y = 0; y < kAtlas; ++y)
        for (int x = 0; x < kAtlas; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kAtlas + x) * 4];
            // Red encodes the column and green the row, in steps of 16: pixel x = 50 lies in
            // column 3 and gets 48. The 16 columns reach 240, so the value still fits a byte.
            p[0] = static_cast<uint8_t>(x / kCell * 16);
            p[1] = static_cast<uint8_t>(y / kCell * 16);
            p[2] = 128;
            p[3] = 255;
        }
    auto* image = new Image();
    image->initWithRawData(pixels.data(), pixels.size(), kAtlas, kAtlas, true);
    w.atlas = TextureCache::getInstance()->addImage(image, "bench-atlas");
    image->release();

    // The fixed seed repeats the same random sequence in each run, which keeps the overlap and the
    // fill load comparable.
    RandomHelper::seed(7);
    w.scene = Scene::create();
    // The scene is used by later benchmarks too, so World takes its own reference.
    w.scene->retain();
    const int cells = kAtlas / kCell;
    for (int i = 0; i < kSprites; ++i) {
        // Sprites walk the atlas row by row and start over after 256 cells: sprite 300 takes
        // column 12 and row 2, so its rect starts at (192, 32).
        Rect rect(static_cast<float>((i % cells) * kCell), static_cast<float>((i / cells % cells) * kCell), kCell, kCell);
        Sprite* s = Sprite::createWithTexture(w.atlas, rect);
        s->setPosition(RandomHelper::random_real(0, kWidth), RandomHelper::random_real(0, kHeight));
        s->setRotation(RandomHelper::random_real(0, 360));
        w.scene->addChild(s);
    }
    Director::getInstance()->runWithScene(w.scene);
    Director::getInstance()->step(1.0f / 60);
    // The plain-GL side draws exactly what the engine drew.
    for (Node* child : w.scene->getChildren()) {
        auto* s = static_cast<Sprite*>(child);
        V3F_C4B_T2F_Quad q = s->getQuad();
        const Mat4 mv = s->getNodeToWorldTransform();
        // The plain side sets only a projection matrix, so each corner must already be in world
        // space. q is a copy, and the sprite's own quad stays as it was.
        for (V3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) v->vertices = mv.transformPoint(v->vertices);
        w.quads.push_back(q);
    }
    return w;
}

void engineFrame() {
    Director::getInstance()->step(1.0f / 60);
    glFinish();
}

// Needs a current GL context; a null program marks the buffers as not yet built.
struct PlainGL {
    GLuint buffers[2] = {0, 0};
    GLProgram* program = nullptr;
    GLsizei indexCount = 0;

    void build(const World& w) {
        std::vector<unsigned short> indices;
        for (size_t q = 0; q < w.quads.size(); ++q) {
            // One buffer of 20,000 vertices needs 32-bit indices past 65,535: draw in chunks.
            auto b = static_cast<unsigned short>((q % 16384) * 4);
            indices.insert(indices.end(), {b, static_cast<unsigned short>(b + 1), static_cast<unsigned short>(b + 2),
                                           static_cast<unsigned short>(b + 3), static_cast<unsigned short>(b + 2),
                                           static_cast<unsigned short>(b + 1)});
        }
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(w.quads.size() * sizeof(V3F_C4B_T2F_Quad)),
                     w.quads.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned short)),
                     indices.data(), GL_STATIC_DRAW);
        indexCount = static_cast<GLsizei>(indices.size());
        program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    }

    void frame(const World& w) {
        w.context->bindScreen();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program->getProgram());
        // Spans the same 1024 x 768 area in which the sprites were placed, one unit per pixel.
        Mat4 p = Mat4::orthographic(0, kWidth, 0, kHeight, -1024, 1024);
        glUniformMatrix4fv(program->getBuiltinUniformLocation(GLProgram::UNIFORM_P_MATRIX), 1, GL_FALSE, p.m);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, w.atlas->getName());
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
        const GLsizei stride = sizeof(V3F_C4B_T2F);
        const size_t perChunk = 16384;
        for (size_t first = 0; first < w.quads.size(); first += perChunk) {
            size_t count = std::min(perChunk, w.quads.size() - first);
            // Byte offset of the chunk's first vertex. Moving the attribute pointers by it lets
            // every chunk draw from the start of the index buffer; 5,000 quads need one pass of
            // 30,000 indices.
            const size_t base = first * 4 * stride;
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base));
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(base + 12));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 16));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        GL::invalidateStateCache();  // raw GL calls above bypassed the cache
        glFinish();
    }
};

PlainGL& plain() {
    static PlainGL p;
    if (!p.program) p.build(world());
    return p;
}

// Takes a plain function pointer, so frame functions reach their data through the statics. The
// result is wall-clock only because each frame waits for the GPU.
double framesPerSecond(void (*frame)(), int frames) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) frame();
    std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
    return frames / s.count();
}

void BM_EngineSprites(benchmark::State& state) {
    if (!world().context) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) engineFrame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = static_cast<double>(Renderer::getInstance()->getDrawnBatches());
    state.counters["vertices"] = static_cast<double>(Renderer::getInstance()->getDrawnVertices());
}
BENCHMARK(BM_EngineSprites)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainGLQuads(benchmark::State& state) {
    if (!world().context) {
        state.SkipWithError("no GL context");
        return;
    }
    // Built before the loop, so the buffer upload is not timed.
    PlainGL& p = plain();
    for (auto _ : state) p.frame(world());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Computed by rounding up, not measured: 5,000 quads give 1 and 16,385 would give 2.
    state.counters["draw_calls"] = static_cast<double>((world().quads.size() + 16383) / 16384);
}
BENCHMARK(BM_PlainGLQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both in turn, same frames: the ratio is the engine's overhead.
void BM_EngineOverPlainRatio(benchmark::State& state) {
    if (!world().context) {
        state.SkipWithError("no GL context");
        return;
    }
    plain();
    double engineFps = 0, plainFps = 0;
    // Each pass overwrites both rates, so the counters report the last one. With 300 engine and
    // 600 plain frames per second, plain_over_engine is 2: an engine frame takes twice as long.
    for (auto _ : state) {
        engineFps = framesPerSecond(engineFrame, 30);
        plainFps = framesPerSecond([] { plain().frame(world()); }, 30);
    }
    state.counters["engine_fps"] = engineFps;
    state.counters["plain_fps"] = plainFps;
    state.counters["plain_over_engine"] = plainFps / engineFps;
    state.counters["engine_draw_calls"] = static_cast<double>(Renderer::getInstance()->getDrawnBatches());
}
BENCHMARK(BM_EngineOverPlainRatio)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
