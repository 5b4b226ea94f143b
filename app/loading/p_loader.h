#pragma once
// PLoader: one record of the scene registry, mapping a scene number to the scene's factory
// and its resource preloader. Each scene source file defines one static record; the first
// record for a number wins. Records live for the whole process.
#include <map>

namespace engine {
class Node;
}

// The scene number: 1 to 11 the play scenes, 16 the dressing room, 20 the home scene.
using GameNumber = int;

class PLoader {
public:
    // Makes a new, auto-released scene node that gets data as its opaque data pointer.
    using CreateSceneSelector = engine::Node* (*)(void* data);
    // Queues the scene's files on the background preloader.
    using AsyncLoadSceneSelector = void (*)();

    PLoader(GameNumber number, CreateSceneSelector createScene, AsyncLoadSceneSelector asyncLoadScene);
    PLoader(const PLoader&) = delete;
    PLoader& operator=(const PLoader&) = delete;

    // The record of the number, or null.
    static PLoader* getLoader(GameNumber number);

    GameNumber getGameNumber() const { return _gameNumber; }
    CreateSceneSelector getCreateSceneSelector() const { return _createScene; }
    AsyncLoadSceneSelector getAsyncLoadSceneSelector() const { return _asyncLoadScene; }

    // Made by the first record's constructor, so it exists in whatever order the static
    // initialisers of the scene files run; never freed.
    static std::map<GameNumber, PLoader*>* s_loaderMap;

private:
    GameNumber _gameNumber;
    CreateSceneSelector _createScene;
    AsyncLoadSceneSelector _asyncLoadScene;
};
