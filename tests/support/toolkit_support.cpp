/*
 * Sets up what a node test needs before it creates nodes: the folders files are found in, and a
 * running scene to add the nodes to.
 */
#include "support/toolkit_support.h"

#include "engine/image/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "support/gestures.h"
#include "support/test_support.h"

namespace kqtest {

void useToolkitFixtures() {
    // Replaces the whole list, so folders set earlier are no longer searched.
    engine::FileUtils::getInstance()->setSearchPaths({fixture("toolkit") + "/", std::string(KQ_ASSETS) + "/"});
}

engine::Texture2D* cachedTexture(const std::string& file) {
    return engine::TextureCache::getInstance()->getTextureForKey(file);
}

engine::Scene* runScene() {
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    step();
    return scene;
}

}  // namespace kqtest
