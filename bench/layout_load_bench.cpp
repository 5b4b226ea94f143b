// Building a 2.x layout of 500 nodes (50 panels of 9 children: sprites, image views, labels,
// a button), with a 60-frame animation of 100 timelines: the time and the heap allocations
// of KQLayerJson::create, against reading and parsing the same file alone (the lower bound).
// The images are in the texture cache after the first load, so neither side decodes them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

std::string child(int panel, int i) {
    const std::string name = "\"Name\": \"n" + std::to_string(panel) + "_" + std::to_string(i) + "\"";
    const std::string common = R"(, "Position": {"X": )" + std::to_string(i * 20) + R"(, "Y": 10.5}, )"
                               R"("AnchorPoint": {"ScaleX": 0.5, "ScaleY": 0.5}, "Scale": {"ScaleX": 1, "ScaleY": 1}, )"
                               R"("CColor": {"R": 255, "G": 255, "B": 255}, "ActionTag": )" +
                               std::to_string(panel * 10 + i + 1);
    switch (i % 9) {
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

std::string layoutJson() {
    std::string panels;
    for (int p = 0; p < kPanels; ++p) {
        std::string children;
        for (int i = 0; i < kChildrenPerPanel; ++i) children += (i ? "," : "") + child(p, i);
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
        path = dir + "/bench_layout.json";
        const std::string text = layoutJson();
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
    }
    ~BenchFile() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
    std::string path;
};

const std::string& layoutFile() {
    static const BenchFile file;
    return file.path;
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

}  // namespace

// Every heap allocation of the process is counted: operator new, cJSON and the C libraries
// all go through malloc, which this program puts in front of the C library's.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);

void* malloc(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
