#include "app/loading/p_loader.h"

#include "engine/base/log.h"

// Zero-initialised before any dynamic initialiser runs, so a record built earlier than this
// file's own initialisers still finds it null and makes the map.
std::map<GameNumber, PLoader*>* PLoader::s_loaderMap;

PLoader::PLoader(GameNumber number, CreateSceneSelector createScene, AsyncLoadSceneSelector asyncLoadScene)
    : _gameNumber(number), _createScene(createScene), _asyncLoadScene(asyncLoadScene) {
    if (!s_loaderMap) s_loaderMap = new std::map<GameNumber, PLoader*>();
    if (!s_loaderMap->emplace(number, this).second)
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: game %d is registered already; the first record stays",
                     __func__, number);
}

PLoader* PLoader::getLoader(GameNumber number) {
    if (!s_loaderMap) return nullptr;
    auto it = s_loaderMap->find(number);
    return it == s_loaderMap->end() ? nullptr : it->second;
}
