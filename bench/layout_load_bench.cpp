// Building a 2.x layout of 500 nodes (50 panels of 9 children: sprites, image views, labels,
// a button), with a 60-frame animation of 100 timelines: the time and the heap allocations
// of KQLayerJson::create, against reading and parsing the same file alone (the lower bound).
// The images are in the texture cache after the first load, so neither side decodes them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#ifdef KQ_HEAP_MIMALLOC
#include <mimalloc.h>
#endif

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/io/data.h"
#include "engine/io/file_utils.h"
#include "engine/io/json.h"
#include "toolkit/layout/kq_layer_json.h"

namespace {

std::atomic<long long> g_allocations{0};

constexpr int kPanels = 50;
constexpr int kChildrenPerPanel = 9;

std::string fileRef(const char* path) { return std::string(R"({"Type": "Normal", "Path": ")") + path + "\"}"; }

// What a panel's children are: the mixed set, or all sprites, or all labels.
enum class Fill { Mixed, Sprites, Labels };

std::string child(int panel, int i, Fill fill = Fill::Mixed) {
    const std::string name = "\"Name\": \"n" + std::to_string(panel) + "_" + std::to_string(i) + "\"";
    const std::string common = R"(, "Position": {"X": )" + std::to_string(i * 20) + R"(, "Y": 10.5}, )"
                               R"("AnchorPoint": {"ScaleX": 0.5, "ScaleY": 0.5}, "Scale": {"ScaleX": 1, "ScaleY": 1}, )"
                               R"("CColor": {"R": 255, "G": 255, "B": 255}, "ActionTag": )" +
                               std::to_string(panel * 10 + i + 1);
    const int kind = fill == Fill::Sprites ? 0 : fill == Fill::Labels ? 6 : i % 9;
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3:
            return "{" + name + R"(, "ctype": "SpriteObjectData", "FileData": )" + fileRef("images/red.png") + common + "}";
        case 4:
        case 5:
            return "{" + name + R"(, "ctype": "ImageViewObjectData", "Scale9Enable": true, "Size": {"X": 30, "Y": 20}, )"
                                R"("FileData": )" +
                   fileRef("images/frame.png") + common + "}";
        case 6:
        case 7:
            return "{" + name + R"(, "ctype": "TextObjectData", "LabelText": "Score 12", "FontSize": 20)" + common + "}";
        default:
            return "{" + name + R"(, "ctype": "ButtonObjectData", "NormalFileData": )" + fileRef("images/green.png") +
                   R"(, "PressedFileData": )" + fileRef("images/blue.png") + R"(, "ButtonText": "OK")" + common + "}";
    }
}

std::string layoutJson(Fill fill = Fill::Mixed) {
    std::string panels;
    for (int p = 0; p < kPanels; ++p) {
        std::string children;
        for (int i = 0; i < kChildrenPerPanel; ++i) children += (i ? "," : "") + child(p, i, fill);
        panels += (p ? "," : "") + std::string(R"({"Name": "panel)") + std::to_string(p) +
                  R"(", "ctype": "PanelObjectData", "Size": {"X": 200, "Y": 40}, "ClipAble": true, "Position": {"X": 10, "Y": )" +
                  std::to_string(p * 15) + R"(}, "Children": [)" + children + "]}";
    }
    std::string timelines;
    for (int t = 0; t < 100; ++t) {
        const std::string tag = std::to_string((t / 2) * 10 + 1);
        timelines += (t ? "," : "") + std::string(R"({"ActionTag": )") + tag +
                     (t % 2 ? R"(, "Property": "Alpha", "Frames": [{"FrameIndex": 0, "Value": 255}, {"FrameIndex": 60, "Value": 0}]})"
                            : R"(, "Property": "Position", "Frames": [{"FrameIndex": 0, "X": 0, "Y": 0}, {"FrameIndex": 30, "X": 50, "Y": 0}, {"FrameIndex": 60, "X": 0, "Y": 0}]})");
    }
    return R"({"Content": {"Content": {"Animation": {"Duration": 60, "Speed": 1.0, "Timelines": [)" + timelines +
           R"(]}, "AnimationList": [{"Name": "all", "StartIndex": 0, "EndIndex": 60}], "ObjectData": {"Name": "root", )"
           R"("ctype": "LayerObjectData", "Size": {"X": 1363, "Y": 768}, "Children": [)" +
           panels + "]}}}}";
}

// The layout file, written into a temporary folder (removed at exit); the images come from
// the layout fixtures.
struct BenchFile {
    BenchFile() {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        engine::FileUtils::getInstance()->addSearchPath(std::string(KQ_FIXTURES) + "/layout", true);
        std::string pattern = (std::filesystem::temp_directory_path() / "kq-layout-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? pattern : std::string();
        path = write("bench_layout.json", layoutJson());
        sprites = write("bench_sprites.json", layoutJson(Fill::Sprites));
        labels = write("bench_labels.json", layoutJson(Fill::Labels));
    }
    std::string write(const char* name, const std::string& text) const {
        const std::string file = dir + "/" + name;
        if (FILE* out = std::fopen(file.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
        return file;
    }
    ~BenchFile() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
    std::string path;
    std::string sprites;  // 450 sprites in the panels
    std::string labels;   // 450 labels in the panels
};

const BenchFile& benchFiles() {
    static const BenchFile file;
    return file;
}

const std::string& layoutFile() { return benchFiles().path; }

// The thread's CPU time: on a shared machine it does not count the time others hold the core.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void loadOnce(const std::string& file) {
    KQLayerJson* layout = KQLayerJson::create(file);
    benchmark::DoNotOptimize(layout);
    engine::AutoreleasePool::getInstance()->clear();
}

void parseOnce(const std::string& file) {
    engine::Data data = engine::FileUtils::getInstance()->getDataFromFile(file);
    cJSON* tree = engine::jsonParse(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
    benchmark::DoNotOptimize(tree);
    cJSON_Delete(tree);
}

void BM_ParseOnly(benchmark::State& state) {
    const std::string& file = layoutFile();
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load();
        engine::Data data = engine::FileUtils::getInstance()->getDataFromFile(file);
        cJSON* tree = engine::jsonParse(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
        benchmark::DoNotOptimize(tree);
        cJSON_Delete(tree);
        allocations += g_allocations.load() - before;
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_LoadLayout(benchmark::State& state) {
    const std::string& file = layoutFile();
    // First load fills the texture cache.
    { engine::RefPtr<KQLayerJson> warm = KQLayerJson::create(file); }
    engine::AutoreleasePool::getInstance()->clear();
    long long allocations = 0;
    int nodes = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load();
        KQLayerJson* layout = KQLayerJson::create(file);
        benchmark::DoNotOptimize(layout);
        nodes = layout ? layout->getSubNodeCount() : -1;
        engine::AutoreleasePool::getInstance()->clear();
        allocations += g_allocations.load() - before;
    }
    state.counters["nodes"] = nodes;
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadLayout)->Unit(benchmark::kMillisecond);

// The load of the mixed layout over its parse, in alternating rounds of one run.
void BM_LoadOverParse(benchmark::State& state) {
    const std::string& file = layoutFile();
    loadOnce(file);
    double load = 0, parse = 0;
    for (auto _ : state) {
        double start = cpuSeconds();
        parseOnce(file);
        parse += cpuSeconds() - start;
        start = cpuSeconds();
        loadOnce(file);
        load += cpuSeconds() - start;
    }
    state.counters["ratio"] = load / parse;
}
BENCHMARK(BM_LoadOverParse)->Unit(benchmark::kMillisecond);

// The same 50 panels holding 450 sprites or 450 labels, in alternating rounds: a label's
// cost is its extra over a sprite plus a sprite's share of the sprite layout's load.
void BM_LabelCost(benchmark::State& state) {
    const BenchFile& files = benchFiles();
    loadOnce(files.sprites);
    loadOnce(files.labels);
    double sprites = 0, labels = 0;
    for (auto _ : state) {
        double start = cpuSeconds();
        loadOnce(files.sprites);
        sprites += cpuSeconds() - start;
        start = cpuSeconds();
        loadOnce(files.labels);
        labels += cpuSeconds() - start;
    }
    const double n = static_cast<double>(state.iterations());
    const int nodes = kPanels * (1 + kChildrenPerPanel);
    const int texts = kPanels * kChildrenPerPanel;
    state.counters["sprites_layout_ms"] = sprites / n * 1e3;
    state.counters["labels_layout_ms"] = labels / n * 1e3;
    state.counters["sprite_us"] = sprites / n / nodes * 1e6;
    state.counters["label_us"] = ((labels - sprites) / n / texts + sprites / n / nodes) * 1e6;
}
BENCHMARK(BM_LabelCost)->Unit(benchmark::kMillisecond);

}  // namespace

// Every heap allocation of the process is counted: operator new, cJSON and the C libraries
// all go through malloc, which this program puts in front of the process's heap (mimalloc's
// or the C library's).
#ifdef KQ_HEAP_MIMALLOC
#define KQ_HEAP_CALL(name) mi_##name
#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
}
#define KQ_HEAP_CALL(name) __libc_##name
#endif

extern "C" {
void* malloc(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return KQ_HEAP_CALL(malloc)(size);
}
void* calloc(size_t count, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return KQ_HEAP_CALL(calloc)(count, size);
}
void* realloc(void* p, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return KQ_HEAP_CALL(realloc)(p, size);
}
}

// mimalloc serves operator new itself, without malloc: these send it through the count.
void* operator new(size_t size) {
    if (void* p = malloc(size > 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size > 0 ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return malloc(size > 0 ? size : 1); }
