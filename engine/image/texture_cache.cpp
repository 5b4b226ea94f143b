/*
 * Keeps one shared texture per resolved file path or caller-chosen key, loaded at once or in the
 * background. For background loads, addImageAsync queues a request, a loader thread decodes its
 * image, and a scheduled callback uploads one finished request at a time and calls the caller
 * back. _mutex guards the texture map, while _asyncMutex guards the request queue and its
 * counters. The two are not held together, and callbacks run with neither held. The map owns one
 * reference to each texture, and removals release it after unlocking.
 */
#include "engine/image/texture_cache.h"

#include <vector>

#include "engine/base/log.h"
#include "engine/image/sprite_frame_cache.h"
#include "engine/io/file_utils.h"
#include "engine/render/main_thread.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"

namespace engine {

namespace {
TextureCache* s_instance = nullptr;
}  // namespace

TextureCache* TextureCache::getInstance() {
    if (!s_instance) {
        s_instance = new TextureCache();
        // Outlives the cache instance, so destroying and recreating the cache does not add a
        // second purge handler. The handler looks up s_instance when it runs, so it reaches the
        // current cache or skips the step.
        static bool registered = false;
        if (!registered) {
            registered = true;
            // Frames hold textures: drop unused frames first so their textures count as unused.
            Director::getInstance()->addPurgeHandler([] {
                SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
                if (s_instance) s_instance->removeUnusedTextures();
            });
        }
    }
    return s_instance;
}

void TextureCache::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

TextureCache::~TextureCache() {
    {
        std::lock_guard<std::mutex> lock(_asyncMutex);
        // Set under the lock so the loader cannot test the flag, miss the change and then sleep
        // through the notification.
        _quit = true;
    }
    _asyncCondition.notify_all();
    // The loader must have ended before the requests are freed, because it still writes its result
    // into one of them. The thread is not joinable if no background load was ever queued.
    if (_loader.joinable()) _loader.join();
    // Requests still waiting are dropped without calling their callbacks.
    for (Request* r : _requests) {
        if (r->image) r->image->release();
        delete r;
    }
    _requests.clear();
    // The scheduled callback captures this and must not outlive the cache.
    stopDelivery();
    removeAllTextures();
}

std::string TextureCache::resolveKey(const std::string& key) const {
    return FileUtils::getInstance()->fullPathForFilename(key);
}

Texture2D* TextureCache::addImage(const std::string& path) { return addImage(path, true); }

// The premultiply choice matters for the first load only: the key is the path alone, so a cached
// texture comes back as it was made. The result is borrowed from the cache; retain it to keep it
// past a removal.
Texture2D* TextureCache::addImage(const std::string& path, bool premultiply) {
    if (path.empty()) return nullptr;
    std::string full = resolveKey(path);
    if (full.empty()) {
        logf(LogLevel::Warn, "engine", "TextureCache: \"%s\" not found", path.c_str());
        return nullptr;
    }
    {
        // Held for the lookup only, so that decoding and uploading below do not block other users
        // of the map.
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _textures.find(full);
        if (it != _textures.end()) return it->second;
    }
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(full, premultiply)) {
        texture = new Texture2D();
        if (texture->initWithImage(image)) {
            std::lock_guard<std::mutex> lock(_mutex);
            // The reference from new passes to the map, so no retain is needed.
            _textures[full] = texture;
        } else {
            texture->release();
            texture = nullptr;
        }
    }
    image->release();
    return texture;
}

// The key is stored exactly as given, without path lookup. If it is already taken, the existing
// texture is returned and the image is not used.
Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (!image) return nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _textures.find(key);
        if (it != _textures.end()) return it->second;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _textures[key] = texture;
    return texture;
}

// No reference is left with the caller. Use retainTextureForKey where the texture could be removed
// while in use.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    return retainTextureForKey(key).get();
}

// Tries the key as given first, which finds textures added from an Image under a free-form key,
// and then the resolved path.
RefPtr<Texture2D> TextureCache::retainTextureForKey(const std::string& key) const {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _textures.find(key);
        // The reference is taken while the lock is held, so the texture cannot be dropped between
        // being found and being retained.
        if (it != _textures.end()) return RefPtr<Texture2D>(it->second);
    }
    std::string full = resolveKey(key);
    if (full.empty()) return RefPtr<Texture2D>();
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _textures.find(full);
    return it == _textures.end() ? RefPtr<Texture2D>() : RefPtr<Texture2D>(it->second);
}

// Searches the map by pointer, so the cost grows with the number of textures. For a texture added
// from an Image the result is its key, which need not be a path.
std::string TextureCache::getTextureFilePath(const Texture2D* texture) const {
    std::lock_guard<std::mutex> lock(_mutex);
    for (const auto& entry : _textures)
        if (entry.second == texture) return entry.first;
    return "";
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    // Collected first and released after unlocking, because the last release runs the texture's
    // destructor and its GL call.
    std::vector<Texture2D*> dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto it = _textures.begin(); it != _textures.end();) {
            if (it->second == texture) {
                dropped.push_back(it->second);
                it = _textures.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Texture2D* t : dropped) t->release();
}

void TextureCache::removeTextureForKey(const std::string& key) {
    Texture2D* dropped = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _textures.find(key);
        if (it == _textures.end()) {
            // The resolved path is tried only after the plain key fails, the same order as in
            // retainTextureForKey.
            std::string full = FileUtils::getInstance()->fullPathForFilename(key);
            if (!full.empty()) it = _textures.find(full);
        }
        if (it != _textures.end()) {
            dropped = it->second;
            _textures.erase(it);
        }
    }
    if (dropped) dropped->release();
}

void TextureCache::removeUnusedTextures() {
    std::vector<Texture2D*> dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto it = _textures.begin(); it != _textures.end();) {
            // A count of 1 means that nobody but the cache holds the texture. Sprite frames that
            // hold textures must go first for theirs to qualify.
            if (it->second->getReferenceCount() == 1) {
                dropped.push_back(it->second);
                it = _textures.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Texture2D* t : dropped) t->release();
}

void TextureCache::removeAllTextures() {
    std::unordered_map<std::string, Texture2D*> old;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Takes the whole map in one step, so the lock is not held while the textures are
        // destroyed.
        old.swap(_textures);
    }
    for (auto& entry : old) entry.second->release();
}

size_t TextureCache::getTextureCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _textures.size();
}

// ---- asynchronous loading

void TextureCache::addImageAsync(const std::string& path, Success success, Failure failure, bool premultiply) {
    // The callback may run before this returns: failure for a path that does not resolve, success
    // for a texture already cached. Otherwise it runs later from deliverOneAsync.
    std::string full = path.empty() ? std::string() : resolveKey(path);
    if (full.empty()) {
        logf(LogLevel::Debug, "engine", "TextureCache: async \"%s\" not found", path.c_str());
        // Receives the path as the caller wrote it, whereas a failure after decoding reports the
        // resolved path.
        if (failure) failure(path);
        return;
    }
    Texture2D* cached = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _textures.find(full);
        if (it != _textures.end()) cached = it->second;
    }
    // Handled outside the lock so that the callback can call back into the cache without deadlock.
    if (cached) {
        if (success) success(cached);
        return;
    }
    auto* request = new Request();
    request->fullPath = full;
    request->success = std::move(success);
    request->failure = std::move(failure);
    request->premultiply = premultiply;
    {
        std::lock_guard<std::mutex> lock(_asyncMutex);
        _requests.push_back(request);
        ++_undecoded;
        // The thread starts with the first request and then serves later ones until the cache is
        // destroyed.
        if (!_loader.joinable()) _loader = std::thread(&TextureCache::loaderLoop, this);
    }
    _asyncCondition.notify_one();
    ensureDelivery();
}

void TextureCache::loaderLoop() {
    std::unique_lock<std::mutex> lock(_asyncMutex);
    for (;;) {
        Request* next = nullptr;
        // Wakes for shutdown or for the oldest request not yet decoded, which the test leaves in
        // next. The lock is held while it runs, so the queue cannot change under the loop.
        _asyncCondition.wait(lock, [&] {
            if (_quit) return true;
            for (Request* r : _requests)
                if (!r->decoded) {
                    next = r;
                    return true;
                }
            return false;
        });
        if (_quit) return;
        // Copied while locked, so decoding does not read the shared request.
        const std::string path = next->fullPath;
        const bool premultiply = next->premultiply;
        // Decoding is the slow part and runs unlocked, so requests can be added and delivered
        // meanwhile.
        lock.unlock();
        auto* image = new Image();
        bool ok = image->initWithImageFile(path, premultiply);
        lock.lock();
        // The request stays in _requests until the main thread takes it (only after decoded).
        if (ok) {
            next->image = image;
        } else {
            image->release();
            next->failed = true;
        }
        // Set after the image or failure flag, since it is what allows delivery to take and delete
        // the request. The loader must not touch the request once it unlocks.
        next->decoded = true;
        --_undecoded;
        if (_undecoded == 0) _idleCondition.notify_all();
    }
}

// Handles at most one request per call, which spreads uploads over several ticks. Returns false
// when the front request is not ready.
bool TextureCache::deliverOneAsync() {
    Request* request = nullptr;
    {
        std::lock_guard<std::mutex> lock(_asyncMutex);
        // Only the front is considered, so callbacks come in request order even if a later request
        // is already decoded.
        if (_requests.empty() || !_requests.front()->decoded) return false;
        request = _requests.front();
        // Once out of the queue the request belongs to this function alone, and its fields can be
        // read without the lock.
        _requests.pop_front();
    }
    Texture2D* texture = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Looked up again because the same path may have been loaded since it was queued. With two
        // requests for one file, the second receives the texture made for the first.
        auto it = _textures.find(request->fullPath);
        if (it != _textures.end()) texture = it->second;
    }
    if (request->image && !texture) {
        auto* made = new Texture2D();
        if (made->initWithImage(request->image)) {
            std::lock_guard<std::mutex> lock(_mutex);
            _textures[request->fullPath] = made;
            texture = made;
        } else {
            made->release();
            request->failed = true;
        }
    }
    // The pixels are already uploaded or not needed, so the image is freed before the callback
    // runs.
    if (request->image) request->image->release();
    if (texture) {
        if (request->success) request->success(texture);
    } else if (request->failed) {
        if (request->failure) request->failure(request->fullPath);
    } else if (request->success) {
        request->success(nullptr);
    }
    delete request;
    // Tested after the callback, so a request the callback has just queued keeps delivery running.
    if (getPendingAsyncCount() == 0) stopDelivery();
    return true;
}

// Clears the callbacks but leaves the requests queued: the file is still decoded and its texture
// still enters the cache. Every waiting request for the path is affected, whoever made it.
void TextureCache::unbindImageAsync(const std::string& path) {
    std::string full = resolveKey(path);
    std::lock_guard<std::mutex> lock(_asyncMutex);
    for (Request* r : _requests)
        if (r->fullPath == full || r->fullPath == path) {
            r->success = nullptr;
            r->failure = nullptr;
        }
}

void TextureCache::unbindAllImageAsync() {
    std::lock_guard<std::mutex> lock(_asyncMutex);
    for (Request* r : _requests) {
        r->success = nullptr;
        r->failure = nullptr;
    }
}

size_t TextureCache::getPendingAsyncCount() const {
    std::lock_guard<std::mutex> lock(_asyncMutex);
    return _requests.size();
}

// Waits for decoding, not for delivery. Finished requests stay queued until deliverOneAsync takes
// them, so calling it until it returns false completes the loads.
void TextureCache::waitForLoaderIdle() {
    std::unique_lock<std::mutex> lock(_asyncMutex);
    _idleCondition.wait(lock, [&] { return _undecoded == 0 || _quit; });
}

void TextureCache::ensureDelivery() {
    // One scheduled entry serves the whole queue, so further requests must not add another.
    if (_deliveryScheduled) return;
    _deliveryScheduled = true;
    Director::getInstance()->getScheduler()->schedule([this](float) { deliverOneAsync(); }, this, 0, false,
                                                      "TextureCache::deliverAsync");
}

void TextureCache::stopDelivery() {
    if (!_deliveryScheduled) return;
    _deliveryScheduled = false;
    // The key and target must match those given to schedule in ensureDelivery.
    Director::getInstance()->getScheduler()->unschedule("TextureCache::deliverAsync", this);
}

}  // namespace engine
