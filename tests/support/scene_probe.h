#pragma once
// What scene tests look for in a played scene: the scene layer of a class, the first or
// every node of a class below a root, the loading screen of a scene change under way, the
// sounds started since a point of the sound log, a fixture folder in front of the search
// paths, and a plain home layer under the home scene's number while no home scene
// registered one.
#include <cstddef>
#include <string>
#include <vector>

#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"

class Loading;

namespace kqtest {

// The first node of class T in the tree under root (root included), or null.
template <class T>
T* findIn(engine::Node* root) {
    if (!root) return nullptr;
    if (auto* hit = dynamic_cast<T*>(root)) return hit;
    for (engine::Node* child : root->getChildren())
        if (T* hit = findIn<T>(child)) return hit;
    return nullptr;
}

// How many nodes of class T the tree under root holds (root included).
template <class T>
int countIn(engine::Node* root) {
    if (!root) return 0;
    int n = dynamic_cast<T*>(root) ? 1 : 0;
    for (engine::Node* child : root->getChildren()) n += countIn<T>(child);
    return n;
}

// The scene layer of class T among the played scene's children, or null.
template <class T>
T* playedSceneLayer() {
    engine::Scene* scene = kqdesktop::playedScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* hit = dynamic_cast<T*>(child)) return hit;
    return nullptr;
}

// The node's position in world space (its own position without a parent).
inline engine::Vec2 worldOf(engine::Node* node) {
    return node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

// The loading screen of the scene change under way in the played scene, or null.
Loading* loadingScreen();

// How many sounds of the key the sound log holds (since it was last cleared).
int soundCount(const std::string& key);

// The sounds started from index from of the sound log on, asked for by key (or by file).
std::vector<engine::SoundLogEntry> soundsSince(size_t from, const std::string& keyOrFile);

// Puts folder in front of the search paths, so a fixture pack's files stand in for the
// sample pack's of the same name.
void searchFirst(const std::string& folder);

// Until the home scene is registered, the way home ends on a plain layer named
// "homeStandIn" under its number.
void registerHomeWhereFree();

}  // namespace kqtest
