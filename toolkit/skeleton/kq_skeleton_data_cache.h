#pragma once
// KQSkeletonDataCache: one KQSkeletonData per skeleton file for the whole process, shared by
// the skeleton nodes and filled in the background by the preloader's workers.
//
// The mutex guards every access to the map and is never held while a skeleton is built, so
// a worker building one does not block the main thread's lookups; two threads building the
// same skeleton at once both build it and the first insert wins.
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "toolkit/skeleton/kq_skeleton_data.h"

class KQSkeletonDataCache {
public:
    using AsyncCallback = std::function<void(const std::string& skeletonFile, const std::string& atlasFile, void* userData)>;
    // The background load: gets the pair onto a worker (after its atlas pages are in the
    // texture cache) and later calls the callback on the main thread.
    using AsyncHandler = std::function<void(const std::string& skeletonFile, const std::string& atlasFile,
                                            void* userData, const AsyncCallback& callback)>;

    // Made on first use and never destroyed.
    static KQSkeletonDataCache* getInstance();

    // The entry, or null; the key is the skeleton file exactly as passed. Off the main
    // thread a returned entry stays valid only until the main thread's next purge.
    KQSkeletonData* getSkeletonData(const std::string& skeletonFile);
    // The entry, built when missing; null (with a log line) when it cannot be built, and
    // then nothing is cached, so a later call tries again. Any thread; off the main thread an
    // atlas page that is not in the texture cache already makes the build fail.
    KQSkeletonData* addSkeletonData(const std::string& skeletonFile, const std::string& atlasFile);
    // addSkeletonData in the background, then callback(skeletonFile, atlasFile, userData)
    // on the main thread on a later frame (when set). Main thread.
    void addSkeletonDataAsync(const std::string& skeletonFile, const std::string& atlasFile, void* userData,
                              const AsyncCallback& callback);
    // The background load in use. The cache installs the preloader's hand-over
    // (KQLayerJsonPreload::preloadForSkeletonCache) when it is made, so even the first call
    // of a process posts the preloader's start and complete events and counts as its task;
    // tests may put a handler of their own in, and an empty one brings the hand-over back.
    static void setAsyncHandler(const AsyncHandler& handler);

    // Releases and erases every entry that only the cache holds.
    void removeUnusedSkeletonData();
    void removeSkeletonData(const std::string& skeletonFile);
    void removeAllSkeletonData();
    size_t getSkeletonDataCount() const;

    // Purges what is unused, then drops the map without releasing the entries still in use.
    ~KQSkeletonDataCache();

private:
    KQSkeletonDataCache();
    KQSkeletonDataCache(const KQSkeletonDataCache&) = delete;
    KQSkeletonDataCache& operator=(const KQSkeletonDataCache&) = delete;

    static KQSkeletonData* build(const std::string& skeletonFile, const std::string& atlasFile);

    mutable std::mutex _mutex;
    std::map<std::string, KQSkeletonData*> _entries;
};
