/*
 * Lets the skeletal runtime take an atlas page's texture from a table of named textures before it
 * turns to the texture cache. install gives the runtime a loader whose load function is loadPage,
 * which looks up the page name, falls back to the cache, then fills in the page's size and
 * texture. One mutex guards the shared map, which holds plain pointers, so an entry must be
 * removed before its texture dies.
 */
#include "toolkit/skeleton/kq_slot_texture_registry.h"

#include <map>
#include <mutex>

#include "engine/base/log.h"
#include "engine/image/texture_cache.h"
#include "engine/render/main_thread.h"

namespace {

// The mutex is not recursive: code that holds it must not call another function that locks it.
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, engine::Texture2D*>& registry() {
    static std::map<std::string, engine::Texture2D*> map;
    return map;
}

}  // namespace

void _addSlotAttachmentTexture(const std::string& name, engine::Texture2D* texture) {
    if (!texture) return;
    std::lock_guard<std::mutex> lock(registryMutex());
    // A second texture under a taken name is dropped silently; remove the name first to replace
    // it.
    registry().emplace(name, texture);
}

engine::Texture2D* _getSlotAttachmentTexture(const std::string& name) {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

void _removeSlotAttachmentTexture(const std::string& name) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().erase(name);
}

void _clearSlotAttachmentTexture() {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().clear();
}

namespace KQSkeletonPageLoader {

// The RefPtr is built before the lock goes, so a removal on another thread cannot come between the
// lookup and the retain.
engine::RefPtr<engine::Texture2D> retainRegisteredTexture(const std::string& name) {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(name);
    return it == registry().end() ? engine::RefPtr<engine::Texture2D>() : engine::RefPtr<engine::Texture2D>(it->second);
}

bool loadPage(engine::skel::AtlasPage& page, const std::string& path) {
    // The registry's lock is released again by the time this returns, so it is not held during the
    // cache calls below.
    engine::RefPtr<engine::Texture2D> texture = retainRegisteredTexture(page.name);
    if (!texture) {
        engine::TextureCache* cache = engine::TextureCache::getInstance();
        if (engine::isMainThread()) {
            texture = cache->addImage(path);
        } else {
            // The cache's lookup is guarded; making a texture here is not allowed.
            texture = cache->retainTextureForKey(path);
            if (!texture)
                engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", __func__,
                             "atlas page is not in the texture cache:", path.c_str());
        }
    }
    if (!texture) return false;
    page.width = texture->getPixelsWide();
    page.height = texture->getPixelsHigh();
    page.texture = texture.get();
    return true;
}

engine::skel::AtlasTextureLoader loader() {
    engine::skel::AtlasTextureLoader result;
    result.load = &loadPage;
    return result;
}

void install() {
    static std::once_flag once;
    std::call_once(once, [] { engine::skel::Atlas::setDefaultTextureLoader(loader()); });
}

}  // namespace KQSkeletonPageLoader
