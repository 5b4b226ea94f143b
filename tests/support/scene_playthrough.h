#pragma once
// What the scene playthroughs share on top of the harness: the running scene of a class,
// a node of a class below a root, the sounds started since a point of the sound log, and
// the home stand-in that ends the way home until the home scene is registered.
#include <cstddef>
#include <string>
#include <vector>

#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/math/vec.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"

namespace kqtest {

// The first node of class T at or below root, depth first; null when none.
template <class T>
T* findIn(engine::Node* root) {
    if (!root) return nullptr;
    if (auto* hit = dynamic_cast<T*>(root)) return hit;
    for (engine::Node* child : root->getChildren())
        if (T* hit = findIn<T>(child)) return hit;
    return nullptr;
}

// The played scene's child of class T (a scene class on the scene base); null when none.
template <class T>
T* runningScene() {
    engine::Scene* scene = kqdesktop::playedScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* hit = dynamic_cast<T*>(child)) return hit;
    return nullptr;
}

// The node's position in world space.
engine::Vec2 worldOf(engine::Node* node);

// Sounds started since index from of the sound log whose key (or file) is key.
std::vector<engine::SoundLogEntry> soundsSince(size_t from, const std::string& key);

// Until the home scene is registered, the way home ends on a plain layer named
// "homeStandIn" under the home number; nothing once a scene holds that number.
void registerHomeWhereFree();

}  // namespace kqtest
