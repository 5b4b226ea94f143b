// Preloading a scene's worth of layouts: 50 generated 2.x layouts of 300 nodes each, which
// name 200 distinct 64 x 64 PNG images in all (4 per layout), queued at once and run through
// frames (Director::step, no drawing, no pause between frames) until every request has called
// back. Wall time, with one worker against two. Each iteration starts from an empty texture
// cache, so every image is decoded again (on the engine's one loader thread) and made into a
// texture (one per frame).
//
// BM_PreloadLayoutsOnly runs the same 50 layouts with the images missing, so that only the
// workers' parsing and the main thread's hand-back are measured.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/io/data.h"
#include "engine/io/file_utils.h"
#include "engine/io/json.h"
#include "engine/scene/director.h"
#include "toolkit/preload/kq_layer_json_preload.h"

namespace {

constexpr int kLayouts = 50;
constexpr int kImagesPerLayout = 4;
constexpr int kFillerNodes = 296;
constexpr int kImageSize = 64;

std::string fileRef(const std::string& path) { return R"({"Type": "Normal", "Path": ")" + path + "\"}"; }

std::string layoutJson(int layout, const char* imageFolder) {
    std::string children;
    for (int i = 0; i < kImagesPerLayout; ++i) {
        const std::string image = std::string(imageFolder) + "/img" + std::to_string(layout * kImagesPerLayout + i) + ".png";
        children += (i ? "," : "") + std::string(R"({"Name": "s)") + std::to_string(i) +
                    R"(", "ctype": "SpriteObjectData", "Position": {"X": 10, "Y": 20}, "FileData": )" + fileRef(image) + "}";
    }
    // Panels of labels: nodes that load nothing but have to be walked.
    for (int i = 0; i < kFillerNodes; ++i)
        children += R"(, {"Name": "n)" + std::to_string(i) +
                    R"(", "ctype": "TextObjectData", "LabelText": "Score 12", "FontSize": 20, )"
                    R"("Position": {"X": 12.5, "Y": 30}, "Scale": {"ScaleX": 1, "ScaleY": 1}, "CColor": {"R": 255, "G": 200, "B": 0}})";
    return R"({"Content": {"Content": {"ObjectData": {"Name": "root", "ctype": "LayerObjectData", "Children": [)" + children +
           "]}}}}";
}

void writeText(const std::string& path, const std::string& text) {
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
}

// The images and both sets of layouts, in a temporary folder removed at exit.
struct BenchFiles {
    BenchFiles() {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        std::string pattern = (std::filesystem::temp_directory_path() / "kq-preload-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(dir + "/images");
        std::vector<uint8_t> rgba(static_cast<size_t>(kImageSize * kImageSize * 4));
        for (int n = 0; n < kLayouts * kImagesPerLayout; ++n) {
            for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(n) * 13) ^ (i >> 5));
            engine::RefPtr<engine::Image> image(new engine::Image());
            image->release();  // the RefPtr holds the one reference
            image->initWithRawData(rgba.data(), rgba.size(), kImageSize, kImageSize, false);
            image->saveToFile(dir + "/images/img" + std::to_string(n) + ".png");
        }
        for (int l = 0; l < kLayouts; ++l) {
            withImages.push_back(dir + "/layout" + std::to_string(l) + ".json");
            writeText(withImages.back(), layoutJson(l, "images"));
            withoutImages.push_back(dir + "/bare" + std::to_string(l) + ".json");
            writeText(withoutImages.back(), layoutJson(l, "no_images"));
        }
        engine::FileUtils::getInstance()->addSearchPath(dir + "/", true);
    }
    ~BenchFiles() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
    std::vector<std::string> withImages;
    std::vector<std::string> withoutImages;
};

const BenchFiles& files() {
    static const BenchFiles f;
    return f;
}

void preloadAll(benchmark::State& state, const std::vector<std::string>& layouts) {
    engine::RefPtr<KQLayerJsonPreload> preload = KQLayerJsonPreload::create(static_cast<int>(state.range(0)));
    engine::Director* director = engine::Director::getInstance();
    engine::TextureCache* textures = engine::TextureCache::getInstance();
    long long frames = 0;
    for (auto _ : state) {
        int done = 0;
        for (const std::string& file : layouts)
            preload->asyncPreload(file, nullptr, [&done](const std::string&, void*) { ++done; });
        while (done < static_cast<int>(layouts.size())) {
            director->step(1.0f / 60);
            ++frames;
        }
        state.PauseTiming();
        textures->removeAllTextures();
        state.ResumeTiming();
    }
    state.counters["workers"] = static_cast<double>(preload->getWorkerCount());
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}

void BM_Preload50Layouts200Images(benchmark::State& state) { preloadAll(state, files().withImages); }
BENCHMARK(BM_Preload50Layouts200Images)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreloadLayoutsOnly(benchmark::State& state) { preloadAll(state, files().withoutImages); }
BENCHMARK(BM_PreloadLayoutsOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One worker against two in alternating rounds of one run (wall time, images included).
void BM_PreloadTwoWorkersOverOne(benchmark::State& state) {
    const std::vector<std::string>& layouts = files().withImages;
    engine::RefPtr<KQLayerJsonPreload> one = KQLayerJsonPreload::create(1);
    engine::RefPtr<KQLayerJsonPreload> two = KQLayerJsonPreload::create(2);
    engine::Director* director = engine::Director::getInstance();
    auto round = [&](KQLayerJsonPreload* preload) {
        const auto start = std::chrono::steady_clock::now();
        int done = 0;
        for (const std::string& file : layouts)
            preload->asyncPreload(file, nullptr, [&done](const std::string&, void*) { ++done; });
        while (done < static_cast<int>(layouts.size())) director->step(1.0f / 60);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        engine::TextureCache::getInstance()->removeAllTextures();
        return took;
    };
    double oneWorker = 0, twoWorkers = 0;
    for (auto _ : state) {
        oneWorker += round(one);
        twoWorkers += round(two);
    }
    state.counters["one_ms"] = oneWorker / static_cast<double>(state.iterations()) * 1e3;
    state.counters["two_ms"] = twoWorkers / static_cast<double>(state.iterations()) * 1e3;
    state.counters["ratio"] = oneWorker / twoWorkers;
}
BENCHMARK(BM_PreloadTwoWorkersOverOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// Reading and parsing the 50 layouts (no walk) on one thread, or split over two threads. On
// one thread, parse_ms is the time spent in the parse alone (what cJSON's process-wide parse
// lock serialises), to hold against BM_PreloadLayoutsOnly/1; two threads show that the parse
// itself gains nothing from a second thread.
double parseLayouts(const std::vector<std::string>& layouts, size_t first, size_t step) {
    double parsing = 0;
    for (size_t i = first; i < layouts.size(); i += step) {
        engine::Data data = engine::FileUtils::getInstance()->getDataFromFile(layouts[i]);
        const auto start = std::chrono::steady_clock::now();
        cJSON* tree = engine::jsonParse(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
        parsing += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(tree);
        cJSON_Delete(tree);
    }
    return parsing;
}

void BM_ParseLayoutsOnly(benchmark::State& state) {
    const std::vector<std::string>& layouts = files().withoutImages;
    const size_t threads = static_cast<size_t>(state.range(0));
    double parsing = 0;
    for (auto _ : state) {
        std::vector<std::thread> others;
        for (size_t t = 1; t < threads; ++t)
            others.emplace_back([&layouts, t, threads] { parseLayouts(layouts, t, threads); });
        parsing += parseLayouts(layouts, 0, threads);
        for (std::thread& t : others) t.join();
    }
    if (threads == 1) state.counters["parse_ms"] = parsing / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_ParseLayoutsOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
