#pragma once
#include "engine/base/ref.h"
// Textures by key: the full path for files, a free key for images added by hand. The cache
// holds one reference per texture. Lookups are guarded by a mutex; textures are made on
// the main thread only.
//
// Asynchronous loads: a path that is not found fails at once and a cached texture succeeds
// at once; otherwise a loader thread decodes the file and the main thread, once per frame
// through the scheduler, turns one decoded image into a texture and calls back. A file that
// fails to decode calls the failure callback on the main thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/image/image.h"
#include "engine/image/texture2d.h"

namespace engine {

class TextureCache {
public:
    using Success = std::function<void(Texture2D*)>;
    using Failure = std::function<void(const std::string& path)>;

    static TextureCache* getInstance();
    // Stops the loader (pending requests are dropped) and releases every texture.
    static void destroyInstance();

    // Null (with a log line) when the file is missing or does not decode.
    Texture2D* addImage(const std::string& path);
    Texture2D* addImage(const std::string& path, bool premultiply);
    // The texture cached under key, or a new one made from the image.
    Texture2D* addImage(Image* image, const std::string& key);
    void addImageAsync(const std::string& path, Success success, Failure failure, bool premultiply = true);
    // Drops the callbacks of pending requests for path (the decode still completes).
    void unbindImageAsync(const std::string& path);
    void unbindAllImageAsync();

    // key as given or resolved to a full path.
    Texture2D* getTextureForKey(const std::string& key) const;
    // The same look-up, retained under the cache's lock: safe off the main thread while
    // the main thread may remove the texture.
    RefPtr<Texture2D> retainTextureForKey(const std::string& key) const;
    // The key a texture is cached under, or "".
    std::string getTextureFilePath(const Texture2D* texture) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Drops every texture nobody else holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t getTextureCount() const;

    // Main thread: finishes one decoded request (the scheduler calls it each frame while
    // requests are pending). True when one was finished.
    bool deliverOneAsync();
    size_t getPendingAsyncCount() const;
    // Tests: blocks until the loader thread has decoded every queued request.
    void waitForLoaderIdle();

    ~TextureCache();

private:
    struct Request {
        std::string fullPath;
        Success success;
        Failure failure;
        bool premultiply = true;
        Image* image = nullptr;  // set by the loader
        bool failed = false;
        bool decoded = false;
    };

    TextureCache() = default;
    void loaderLoop();
    void ensureDelivery();
    void stopDelivery();
    std::string resolveKey(const std::string& key) const;

    mutable std::mutex _mutex;  // guards _textures
    std::unordered_map<std::string, Texture2D*> _textures;

    mutable std::mutex _asyncMutex;  // guards the request lists
    std::condition_variable _asyncCondition;
    std::condition_variable _idleCondition;
    std::deque<Request*> _requests;  // every pending request, in order
    size_t _undecoded = 0;
    std::thread _loader;
    bool _quit = false;
    bool _deliveryScheduled = false;
};

}  // namespace engine
