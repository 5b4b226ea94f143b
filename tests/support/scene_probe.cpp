/*
 * Reads a played scene and the sound log for tests, and prepares what a scene needs before it
 * runs: search paths and an end for the way home. A start index taken from the log's size keeps
 * earlier sounds out of a check.
 */
#include "support/scene_probe.h"

#include <memory>

#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "engine/io/file_utils.h"
#include "toolkit/layers/kq_layer.h"

namespace kqtest {

std::vector<engine::SoundLogEntry> soundsSince(size_t from, const std::string& keyOrFile) {
    std::vector<engine::SoundLogEntry> out;
    const std::vector<engine::SoundLogEntry> all = engine::soundLog();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].key == keyOrFile || all[i].file == keyOrFile) out.push_back(all[i]);
    return out;
}

void searchFirst(const std::string& folder) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    // The other folders keep their order behind it; a second call with the same folder adds it
    // again.
    paths.insert(paths.begin(), folder);
    files->setSearchPaths(paths);
}

void registerHomeWhereFree() {
    // Static, so the record stays alive after the call returns.
    static std::unique_ptr<PLoader> record;
    if (PLoader::getLoader(Loading::kHomeGameNumber)) return;
    record = std::make_unique<PLoader>(
        Loading::kHomeGameNumber,
        [](void*) -> engine::Node* {
            KQLayer* home = KQLayer::create();
            home->setName("homeStandIn");
            return home;
        },
        nullptr);
}

Loading* loadingScreen() { return findIn<Loading>(kqdesktop::playedScene()); }

// Compares the key alone, so unlike in soundsSince a file name finds nothing here.
int soundCount(const std::string& key) {
    int n = 0;
    for (const engine::SoundLogEntry& e : engine::soundLog()) n += e.key == key ? 1 : 0;
    return n;
}

}  // namespace kqtest
