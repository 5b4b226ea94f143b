/*
 * Maps skeleton files to reference-counted data that is parsed once and then shared. A miss in
 * addSkeletonData runs build without a lock, then inserts under the lock and gives up its own
 * result if another thread was quicker. The map owns one reference per entry; the removal methods
 * release it, and holders of further references keep their data alive. Background loads go through
 * a replaceable handler, which has a mutex separate from the map's.
 */
#include "toolkit/skeleton/kq_skeleton_data_cache.h"

#include <memory>
#include <new>

#include "engine/base/log.h"
#include "engine/render/main_thread.h"
#include "engine/skeleton/skeleton_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_slot_texture_registry.h"

using engine::LogLevel;
using engine::logf;
namespace skel = engine::skel;

namespace {

// A function-local static, because setAsyncHandler is static and may need the mutex before any
// cache exists.
std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Empty until the cache is made, which installs the preloader's hand-over.
KQSkeletonDataCache::AsyncHandler& asyncHandler() {
    static KQSkeletonDataCache::AsyncHandler handler;
    return handler;
}

const KQSkeletonDataCache::AsyncHandler& preloaderHandOver() {
    static const KQSkeletonDataCache::AsyncHandler handOver = &KQLayerJsonPreload::preloadForSkeletonCache;
    return handOver;
}

}  // namespace

KQSkeletonDataCache* KQSkeletonDataCache::getInstance() {
    // Never destroyed: workers may still use it while the process exits.
    static KQSkeletonDataCache* instance = new KQSkeletonDataCache();
    return instance;
}

KQSkeletonDataCache::KQSkeletonDataCache() {
    KQSkeletonPageLoader::install();
    // The hand-over goes in with the cache, not with the preloader's first use, so the first
    // background load of a process is counted and bracketed by events like every later one.
    std::lock_guard<std::mutex> lock(handlerMutex());
    // A handler set before the cache was made is kept.
    if (!asyncHandler()) asyncHandler() = preloaderHandOver();
}

KQSkeletonDataCache::~KQSkeletonDataCache() {
    // Has to finish before the lock below is taken: it locks _mutex itself, and std::mutex is not
    // recursive.
    removeUnusedSkeletonData();
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.clear();
}

KQSkeletonData* KQSkeletonDataCache::getSkeletonData(const std::string& skeletonFile) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _entries.find(skeletonFile);
    // No reference is added for the caller; whoever keeps the entry must retain it.
    return it == _entries.end() ? nullptr : it->second;
}

// Turns the two files into an entry with a reference count of 1, or logs the reason and returns
// null. It touches no member of the cache and so needs no lock.
KQSkeletonData* KQSkeletonDataCache::build(const std::string& skeletonFile, const std::string& atlasFile) {
    std::string error;
    std::unique_ptr<skel::Atlas> atlas = skel::Atlas::createFromFile(atlasFile, KQSkeletonPageLoader::loader(), &error);
    if (!atlas) {
        logf(LogLevel::Debug, "KQUtils", "%s: atlas failed (%s) for %s, %s", __func__, error.c_str(),
             skeletonFile.c_str(), atlasFile.c_str());
        return nullptr;
    }
    if (!engine::isMainThread()) {
        // A page the worker could not find in the texture cache would leave a skeleton that
        // never draws in the cache for good; failing here lets the main thread build it later.
        for (const auto& page : atlas->getPages()) {
            if (page->texture) continue;
            logf(LogLevel::Debug, "KQUtils", "%s: atlas page %s is not loaded for %s, %s", __func__,
                 page->path.c_str(), skeletonFile.c_str(), atlasFile.c_str());
            return nullptr;
        }
    }
    // Loader and reader are each built on the object before them. Declared in this order, an early
    // return destroys the reader first, then the loader, then the atlas.
    std::unique_ptr<skel::AttachmentLoader> loader(new (std::nothrow) skel::AtlasAttachmentLoader(*atlas));
    // A null loader yields a null reader, so the single check below covers both allocations.
    std::unique_ptr<skel::SkeletonJson> reader(loader ? new (std::nothrow) skel::SkeletonJson(*loader) : nullptr);
    if (!reader) {
        logf(LogLevel::Debug, "KQUtils", "%s: skeleton reader failed for %s, %s", __func__, skeletonFile.c_str(),
             atlasFile.c_str());
        return nullptr;
    }
    std::unique_ptr<skel::SkeletonData> data = reader->readSkeletonDataFile(skeletonFile);
    // An error text alone does not fail the build; only missing data does.
    if (!reader->getError().empty())
        logf(LogLevel::Debug, "KQUtils", "%s: skeleton reader error (%s) for %s, %s", __func__,
             reader->getError().c_str(), skeletonFile.c_str(), atlasFile.c_str());
    // The reader was constructed on the loader, so it goes before the loader is handed on.
    reader.reset();
    if (!data) {
        logf(LogLevel::Debug, "KQUtils", "%s: skeleton data failed for %s, %s", __func__, skeletonFile.c_str(),
             atlasFile.c_str());
        return nullptr;
    }
    KQSkeletonData* entry = KQSkeletonData::create(std::move(data), std::move(atlas), std::move(loader));
    if (!entry)
        logf(LogLevel::Debug, "KQUtils", "%s: skeleton data failed for %s, %s", __func__, skeletonFile.c_str(),
             atlasFile.c_str());
    return entry;
}

KQSkeletonData* KQSkeletonDataCache::addSkeletonData(const std::string& skeletonFile, const std::string& atlasFile) {
    // A hit ignores atlasFile: after a.json was added with b.atlas, asking for a.json with c.atlas
    // returns the first entry.
    if (KQSkeletonData* found = getSkeletonData(skeletonFile)) return found;
    // Built without the lock: lookups on other threads go on meanwhile.
    KQSkeletonData* built = build(skeletonFile, atlasFile);
    if (!built) return nullptr;
    KQSkeletonData* loser = nullptr;
    KQSkeletonData* result = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // emplace leaves an existing entry alone. If two threads built the same file, the second
        // gets the first one's entry here and its own becomes the loser. For the winner, the count
        // of 1 from build becomes the map's reference.
        auto inserted = _entries.emplace(skeletonFile, built);
        result = inserted.first->second;
        if (!inserted.second) loser = built;
    }
    // Disposed outside the lock; nobody else has seen it.
    if (loser) loser->release();
    return result;
}

void KQSkeletonDataCache::setAsyncHandler(const AsyncHandler& handler) {
    std::lock_guard<std::mutex> lock(handlerMutex());
    // An empty handler is never stored, since calling an empty std::function throws.
    asyncHandler() = handler ? handler : preloaderHandOver();
}

void KQSkeletonDataCache::addSkeletonDataAsync(const std::string& skeletonFile, const std::string& atlasFile,
                                               void* userData, const AsyncCallback& callback) {
    AsyncHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        // Copied so that the call happens outside the lock; a handler may then call
        // setAsyncHandler without deadlock, and replacing it meanwhile does not disturb this call.
        handler = asyncHandler();
    }
    handler(skeletonFile, atlasFile, userData, callback);
}

void KQSkeletonDataCache::removeUnusedSkeletonData() {
    std::lock_guard<std::mutex> lock(_mutex);
    for (auto it = _entries.begin(); it != _entries.end();) {
        // A count of 1 is the map's own reference, so the release destroys the data.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

// Removes the entry even while nodes use it. They keep the old data through their own references,
// and the next addSkeletonData for this file builds a new one.
void KQSkeletonDataCache::removeSkeletonData(const std::string& skeletonFile) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _entries.find(skeletonFile);
    if (it == _entries.end()) return;
    it->second->release();
    _entries.erase(it);
}

void KQSkeletonDataCache::removeAllSkeletonData() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Entries still in use outlive this in the same way as in removeSkeletonData.
    for (auto& entry : _entries) entry.second->release();
    _entries.clear();
}

size_t KQSkeletonDataCache::getSkeletonDataCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _entries.size();
}
