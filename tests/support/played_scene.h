#pragma once
// Looking into the scene the harness plays: the first node of a class in it (depth first),
// the loading screen of a change under way, and how many times a sound key started.
#include <string>

#include "app/loading/loading.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"

namespace kqtest {

template <class T>
T* findIn(engine::Node* node) {
    if (!node) return nullptr;
    if (auto* hit = dynamic_cast<T*>(node)) return hit;
    for (engine::Node* child : node->getChildren())
        if (T* hit = findIn<T>(child)) return hit;
    return nullptr;
}

template <class T>
T* findPlayed() {
    return findIn<T>(kqdesktop::playedScene());
}

// The loading screen of the change under way, or null.
inline Loading* loadingScreen() { return findPlayed<Loading>(); }

inline int soundCount(const std::string& key) {
    int n = 0;
    for (const engine::SoundLogEntry& e : engine::soundLog()) n += e.key == key;
    return n;
}

}  // namespace kqtest
