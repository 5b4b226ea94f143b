#pragma once
// KQLayerJsonPreload: parses layout and skeleton files on worker threads, loads the images
// they name into the texture cache, fills the skeleton data cache and then calls back on the
// main thread. Each request is bracketed by two custom events carrying its user data:
// kStartNotification inside asyncPreload / asyncPreloadSpine, kCompleteNotification on a
// later frame, right after the request's callback.
//
// A request goes: request queue -> a worker parses it -> result queue -> the main thread's
// per-frame check loads its images (one batch at a time) -> when it lists skeletons, a
// second pass on a worker builds them -> result queue -> completed. Nested layouts become
// requests of their own and are not waited for.
//
// Threads and locks. The workers parse and build skeleton data; they never touch the
// texture cache except through its guarded look-up (the atlas page loader), never make
// textures and never call back. Everything else (queueing, the check, image batches,
// callbacks, events, the task count) is main-thread only. Three mutexes: the condition's
// mutex (with the wake-up condition and the worker bookkeeping), the request mutex and the
// result mutex. The only nesting is the condition's mutex, then the request mutex, never
// the reverse; the result mutex is never held with another.
//
// The process's instance is made on first use and lives until the process ends; at exit its
// workers finish the request in hand and are joined.
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/ref.h"
#include "toolkit/preload/kq_preload_info.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"

namespace engine {
class Texture2D;
}

class KQLayerJsonPreload : public engine::Ref {
public:
    static constexpr const char* kStartNotification = "AsyncPreloadStartNotification";
    static constexpr const char* kCompleteNotification = "AsyncPreloadCompleteNotification";
    // The scheduler key of the per-frame check.
    static constexpr const char* kCheckTimerKey = "onCheckPreloadTimer";
    static constexpr int kWorkerCount = 2;

    // The process's preloader; the first call makes it and starts its two workers. Main thread.
    static KQLayerJsonPreload* getInstance();
    // KQSkeletonDataCache::addSkeletonDataAsync's hand-over, installed by the cache when it
    // is made: asyncPreloadSpine on the process's preloader (made on the first call), with
    // callback(skeletonFile, atlasFile, userData) as its callback. Main thread.
    static void preloadForSkeletonCache(const std::string& skeletonFile, const std::string& atlasFile, void* userData,
                                        const KQSkeletonDataCache::AsyncCallback& callback);
    // A preloader of its own with workerCount (at least 1) workers, for measurements; its
    // last release joins them. Requests still in flight then are dropped without callback.
    static KQLayerJsonPreload* create(int workerCount);

    // Posts kStartNotification with userData before anything is queued, then queues the
    // layout file. callback(file, userData) runs later on the main thread; it may be empty.
    void asyncPreload(const std::string& file, void* userData, const PreloadCallback& callback);
    // The same for a skeleton file and its atlas: the atlas pages go into the texture cache,
    // then a worker puts the skeleton into the data cache.
    void asyncPreloadSpine(const std::string& skeletonFile, const std::string& atlasFile, void* userData,
                           const PreloadCallback& callback);
    // Requests queued and not yet taken back by the per-frame check (it can be 0 while an
    // image batch is still loading; a skeleton pass raises it again). Main thread.
    int getTaskCount() const { return _taskCount; }

    // ---- the parsers the workers run (any thread; no texture is touched) ----
    // Reads the request's layout file and fills info by the file's format (a root with
    // "widgetTree" is 1.x). False, with a log line, when the file cannot be read or parsed;
    // info then stays empty and the request still completes.
    static bool parseJson(PreloadJsonResourceInfo& info);
    // A skeleton request: the atlas's pages, then (skeleton file, atlas file).
    static bool parseSpineJson(PreloadJsonResourceInfo& info);
    // Adds the page images of an atlas file (read by its full path). Always true; a file
    // that cannot be read adds nothing.
    static bool parseAtlasFile(const std::string& atlas, PreloadJsonResourceInfo& info);
    // The page scan of parseAtlasFile on bytes in memory: lines end at "\n" (a "\r" before it
    // is dropped; a last line without one is not looked at); a non-empty line right after an
    // empty one names a page, folder + name. The first line follows no empty line.
    static void parseAtlasText(const char* text, size_t length, const std::string& folder,
                               PreloadJsonResourceInfo& info);

    // ---- tests and measurements ----
    // Blocks until the request queue is empty and no worker holds a request (a condition
    // wait; the workers' results are then in the result queue).
    void waitForWorkersIdle();
    // The same, giving up after timeout; false when the workers were still busy.
    bool waitForWorkersIdle(std::chrono::milliseconds timeout);
    int getWorkerCount() const { return static_cast<int>(_workers.size()); }

    ~KQLayerJsonPreload() override;

private:
    explicit KQLayerJsonPreload(int workerCount);

    // ---- workers ----
    void workerLoop();
    // The queue's front request, or null; takes the request mutex (the caller may hold the
    // condition's mutex: that order only).
    std::unique_ptr<PreloadInfo> takeRequest();
    bool requestQueueEmpty();
    // First pass (parse) or second pass (skeletons); the result to hand back.
    static std::unique_ptr<PreloadJsonResourceInfo> runRequest(std::unique_ptr<PreloadInfo> request);
    void pushResult(std::unique_ptr<PreloadJsonResourceInfo> result);
    std::unique_ptr<PreloadJsonResourceInfo> takeResult();
    // Sets the quit flag, wakes and joins every worker. Idempotent.
    void stopWorkers();

    // ---- main thread ----
    void queueRequest(std::unique_ptr<PreloadInfo> request);
    void queueNestedLayout(const std::string& file, const PreloadInfo& parent);
    void onCheckPreloadTimer(float dt);
    void startImageBatch(std::unique_ptr<PreloadJsonResourceInfo> info);
    void onAsyncLoadImageCallback(unsigned batch, engine::Texture2D* texture);
    void onAsyncLoadImageFailCallback(unsigned batch, const std::string& path);
    void countArrival(unsigned batch);
    void onAsyncLoadImageAllCompleted(unsigned batch);
    void doCallback(std::unique_ptr<PreloadJsonResourceInfo> info);

    // Guarded by _conditionMutex (with _wakeUp and _idle).
    std::mutex _conditionMutex;
    std::condition_variable _wakeUp;
    std::condition_variable _idle;
    bool _quit = false;
    int _busyWorkers = 0;
    std::vector<std::thread> _workers;

    std::mutex _requestMutex;
    std::deque<std::unique_ptr<PreloadInfo>> _requests;

    std::mutex _resultMutex;
    std::deque<std::unique_ptr<PreloadJsonResourceInfo>> _results;

    // Main thread only.
    int _taskCount = 0;
    bool _batchPending = false;
    size_t _imagesArrived = 0;
    bool _allCompletedPosted = false;
    unsigned _batchSerial = 0;
    std::unique_ptr<PreloadJsonResourceInfo> _currentBatch;
    // Texture-cache callbacks and next-frame calls hold this weakly, so they do nothing once
    // a preloader of its own has gone.
    std::shared_ptr<KQLayerJsonPreload*> _alive;
};
