/*
 * Loads what a layout or skeleton needs ahead of its use, split between worker threads and the
 * main thread. A worker turns a queued request into a list of resources, and a timer on the main
 * thread takes finished lists one by one and starts their images as a batch. A list with skeletons
 * then goes back to a worker, which fills the skeleton cache; otherwise the request ends with its
 * batch. Callbacks and events run on the main thread. Where both are held, _conditionMutex is
 * locked before _requestMutex, and that order must be kept to avoid a deadlock.
 */
#include "toolkit/preload/kq_layer_json_preload.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

#include "engine/base/log.h"
#include "engine/event/event_dispatcher.h"
#include "engine/image/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/io/json.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"
#include "toolkit/skeleton/kq_slot_texture_registry.h"

using engine::LogLevel;
using engine::logf;

namespace {

// Runs its function when the process exits (a function-local static).
class AtExit {
public:
    explicit AtExit(std::function<void()> run) : _run(std::move(run)) {}
    ~AtExit() { _run(); }
    // A copy would run the function a second time.
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    std::function<void()> _run;
};

void dispatch(const char* eventName, void* userData) {
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(eventName, userData);
}

// Gives different spellings of one file the same text, so the include check can compare them. A
// file that is not found keeps its plain name.
std::string fullPathOrName(const std::string& file) {
    std::string full = engine::FileUtils::getInstance()->fullPathForFilename(file);
    return full.empty() ? file : full;
}

}  // namespace

// ---- making and ending ----

KQLayerJsonPreload* KQLayerJsonPreload::getInstance() {
    // At exit only the threads are ended. The object itself is not deleted, so its destructor,
    // which reaches for the director, does not run then.
    static KQLayerJsonPreload* instance = [] {
        auto* preload = new KQLayerJsonPreload(kWorkerCount);
        // Made after everything the workers use (see the constructor), so it is destroyed,
        // and the workers are joined, before any of that goes.
        static AtExit joinWorkers([preload] { preload->stopWorkers(); });
        return preload;
    }();
    return instance;
}

void KQLayerJsonPreload::preloadForSkeletonCache(const std::string& skeletonFile, const std::string& atlasFile,
                                                 void* userData, const KQSkeletonDataCache::AsyncCallback& callback) {
    // Stays empty when there is no callback, which doCallback tests for. Otherwise it adapts the
    // two signatures, with both file names captured by value because the call comes much later.
    PreloadCallback done;
    if (callback)
        done = [callback, skeletonFile, atlasFile](const std::string&, void* user) {
            callback(skeletonFile, atlasFile, user);
        };
    getInstance()->asyncPreloadSpine(skeletonFile, atlasFile, userData, done);
}

KQLayerJsonPreload* KQLayerJsonPreload::create(int workerCount) {
    // At least one worker, because without any the queue would never drain.
    auto* preload = new (std::nothrow) KQLayerJsonPreload(std::max(1, workerCount));
    if (preload) preload->autorelease();
    return preload;
}

// Deferred calls hold a weak pointer to _alive. Once this object is gone the lock fails and a late
// timer, image or completion call does nothing.
KQLayerJsonPreload::KQLayerJsonPreload(int workerCount) : _alive(std::make_shared<KQLayerJsonPreload*>(this)) {
    // Everything the workers reach is made here, on the main thread, before they start.
    engine::FileUtils::getInstance();
    engine::TextureCache::getInstance();
    KQSkeletonDataCache::getInstance();
    (void)_getSlotAttachmentTexture(std::string());
    cJSON_Delete(engine::jsonParseRaw("{}", 2, nullptr));
    logf(LogLevel::Verbose, "KQUtils", "%s: starting %d workers", __func__, workerCount);
    _workers.reserve(static_cast<size_t>(workerCount));
    for (int i = 0; i < workerCount; ++i) _workers.emplace_back(&KQLayerJsonPreload::workerLoop, this);
}

KQLayerJsonPreload::~KQLayerJsonPreload() {
    // The workers use the members, so they must have ended before any member is destroyed.
    stopWorkers();
    engine::Director::getInstance()->getScheduler()->unschedule(kCheckTimerKey, this);
}

// May run twice, at exit and from the destructor; the joinable test makes the second run harmless.
// A request in progress is finished first, while those still queued are dropped without a
// callback.
void KQLayerJsonPreload::stopWorkers() {
    {
        std::lock_guard<std::mutex> wait(_conditionMutex);
        // Set under the mutex, so a worker that has just tested it cannot slip into its wait and
        // miss the signal.
        _quit = true;
    }
    _wakeUp.notify_all();
    _idle.notify_all();
    for (std::thread& worker : _workers)
        if (worker.joinable()) worker.join();
}

// ---- workers ----

void KQLayerJsonPreload::workerLoop() {
    for (;;) {
        std::unique_ptr<PreloadInfo> request;
        {
            // The queue is tested under the condition's mutex and the queueing side signals
            // while holding it, so a request queued between the test and the wait still wakes.
            std::unique_lock<std::mutex> wait(_conditionMutex);
            // Tests again after each wake-up, as a wait may end without a signal or another worker
            // may have taken the request.
            for (;;) {
                if (_quit) return;
                request = takeRequest();
                if (request) break;
                _wakeUp.wait(wait);
            }
            // Raised under the same lock that took the request. Otherwise waitForWorkersIdle could
            // see an empty queue and no busy worker while a request was in hand.
            ++_busyWorkers;
        }
        // Runs without the condition's lock, so other workers can go on. The result is pushed
        // before the busy count drops, so when the workers are idle their results are already in
        // the queue.
        pushResult(runRequest(std::move(request)));
        {
            std::lock_guard<std::mutex> wait(_conditionMutex);
            --_busyWorkers;
        }
        _idle.notify_all();
    }
}

std::unique_ptr<PreloadInfo> KQLayerJsonPreload::takeRequest() {
    std::lock_guard<std::mutex> queue(_requestMutex);
    if (_requests.empty()) return nullptr;
    std::unique_ptr<PreloadInfo> front = std::move(_requests.front());
    _requests.pop_front();
    return front;
}

bool KQLayerJsonPreload::requestQueueEmpty() {
    std::lock_guard<std::mutex> queue(_requestMutex);
    return _requests.empty();
}

std::unique_ptr<PreloadJsonResourceInfo> KQLayerJsonPreload::runRequest(std::unique_ptr<PreloadInfo> request) {
    if (request->resourceInfo) {
        // Second pass: the image batch is complete, so every atlas page is in the texture
        // cache and the page loader only looks it up.
        std::unique_ptr<PreloadJsonResourceInfo> info = std::move(request->resourceInfo);
        KQSkeletonDataCache* cache = KQSkeletonDataCache::getInstance();
        for (const auto& skeleton : info->skeletons) cache->addSkeletonData(skeleton.first, skeleton.second);
        // Tells the timer to make the callback rather than start a second image batch.
        info->done = true;
        return info;
    }
    auto info = std::make_unique<PreloadJsonResourceInfo>();
    // The request travels inside its result from here on, so the file name, user data and callback
    // are at hand to the end.
    info->request = std::move(request);
    // The atlas name alone tells a skeleton request from a layout request.
    if (!info->request->atlasName.empty())
        parseSpineJson(*info);
    else
        parseJson(*info);
    return info;
}

void KQLayerJsonPreload::pushResult(std::unique_ptr<PreloadJsonResourceInfo> result) {
    std::lock_guard<std::mutex> queue(_resultMutex);
    _results.push_back(std::move(result));
}

std::unique_ptr<PreloadJsonResourceInfo> KQLayerJsonPreload::takeResult() {
    std::lock_guard<std::mutex> queue(_resultMutex);
    if (_results.empty()) return nullptr;
    std::unique_ptr<PreloadJsonResourceInfo> front = std::move(_results.front());
    _results.pop_front();
    return front;
}

void KQLayerJsonPreload::waitForWorkersIdle() {
    std::unique_lock<std::mutex> wait(_conditionMutex);
    // Idle does not mean complete: results may still wait for the timer, so image batches and
    // callbacks can be outstanding.
    _idle.wait(wait, [this] { return _quit || (_busyWorkers == 0 && requestQueueEmpty()); });
}

bool KQLayerJsonPreload::waitForWorkersIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> wait(_conditionMutex);
    // False when the time ran out first; true also when the workers were told to quit.
    return _idle.wait_for(wait, timeout, [this] { return _quit || (_busyWorkers == 0 && requestQueueEmpty()); });
}

// ---- queueing (main thread) ----

void KQLayerJsonPreload::asyncPreload(const std::string& file, void* userData, const PreloadCallback& callback) {
    // Sent before the request is queued; doCallback sends the matching complete event with the
    // same user data.
    dispatch(kStartNotification, userData);
    auto request = std::make_unique<PreloadInfo>();
    request->fileName = file;
    request->userData = userData;
    request->callback = callback;
    queueRequest(std::move(request));
}

void KQLayerJsonPreload::asyncPreloadSpine(const std::string& skeletonFile, const std::string& atlasFile,
                                           void* userData, const PreloadCallback& callback) {
    dispatch(kStartNotification, userData);
    auto request = std::make_unique<PreloadInfo>();
    request->fileName = skeletonFile;
    // Must not be empty, or the worker would read the skeleton file as a layout.
    request->atlasName = atlasFile;
    request->userData = userData;
    request->callback = callback;
    queueRequest(std::move(request));
}

void KQLayerJsonPreload::queueRequest(std::unique_ptr<PreloadInfo> request) {
    {
        std::lock_guard<std::mutex> wake(_conditionMutex);
        {
            std::lock_guard<std::mutex> queue(_requestMutex);
            _requests.push_back(std::move(request));
        }
        _wakeUp.notify_one();
    }
    // The count going from 0 to 1 starts the timer; a second request makes it 2 and finds the
    // timer running. Only the main thread touches the count, so it needs no lock.
    if (_taskCount++ == 0) {
        std::weak_ptr<KQLayerJsonPreload*> alive = _alive;
        engine::Director::getInstance()->getScheduler()->schedule(
            [alive](float dt) {
                if (auto self = alive.lock()) (*self)->onCheckPreloadTimer(dt);
            },
            this, 0, false, kCheckTimerKey);
    }
}

void KQLayerJsonPreload::queueNestedLayout(const std::string& file, const PreloadInfo& parent) {
    const int depth = parent.nestingDepth + 1;
    if (depth > KQLayerJson::kMaxNestingDepth) {
        logf(LogLevel::Debug, "KQUtils", "%s: %s is nested deeper than %d layouts; not preloaded", __func__,
             file.c_str(), KQLayerJson::kMaxNestingDepth);
        return;
    }
    std::vector<std::string> chain = parent.nestingChain;
    // If A includes B and B includes A, B is queued with the chain A. When B's result comes in,
    // the chain becomes A, B and the request for A is refused. Each branch has its own copy, so
    // two siblings may include the same layout.
    chain.push_back(fullPathOrName(parent.fileName));
    if (std::find(chain.begin(), chain.end(), fullPathOrName(file)) != chain.end()) {
        logf(LogLevel::Debug, "KQUtils", "%s: %s includes itself; not preloaded again", __func__, file.c_str());
        return;
    }
    // A nested layout has no callback and no user data. The parent's callback does not wait for
    // it; only the events tell of it.
    dispatch(kStartNotification, nullptr);
    auto request = std::make_unique<PreloadInfo>();
    request->fileName = file;
    request->nestingDepth = depth;
    request->nestingChain = std::move(chain);
    queueRequest(std::move(request));
}

// ---- the per-frame check and the image batches (main thread) ----

void KQLayerJsonPreload::onCheckPreloadTimer(float) {
    // One batch at a time: further results stay in their queue until this one completes.
    if (_batchPending) return;
    std::unique_ptr<PreloadJsonResourceInfo> info = takeResult();
    if (!info) return;
    // Copied first: the calls below may add to the queues, never to this info.
    const std::set<std::string> nested = std::move(info->nestedLayouts);
    // Makes sure the set is empty when this info comes back from its second pass, so the nested
    // layouts are not queued twice.
    info->nestedLayouts.clear();
    for (const std::string& file : nested) queueNestedLayout(file, *info->request);
    if (info->done)
        doCallback(std::move(info));
    else
        startImageBatch(std::move(info));
    // Lowered last, so requests queued above are counted first and the timer is not stopped and
    // restarted in between. It may reach 0 with a batch still loading; a second pass then starts
    // the timer again through queueRequest.
    if (--_taskCount == 0) engine::Director::getInstance()->getScheduler()->unschedule(kCheckTimerKey, this);
}

void KQLayerJsonPreload::startImageBatch(std::unique_ptr<PreloadJsonResourceInfo> info) {
    _batchPending = true;
    _imagesArrived = 0;
    _allCompletedPosted = false;
    // Each report carries this number, so one that belongs to an earlier batch can be told apart
    // and ignored.
    const unsigned batch = ++_batchSerial;
    _currentBatch = std::move(info);
    if (_currentBatch->images.empty()) {
        // Without images no report would ever come, so one arrival is counted by hand: 1 is not
        // below 0, and the batch completes by the usual path.
        countArrival(batch);
        return;
    }
    // Copied: cached and missing images report back from inside addImageAsync.
    const std::vector<std::string> images(_currentBatch->images.begin(), _currentBatch->images.end());
    engine::TextureCache* textures = engine::TextureCache::getInstance();
    std::weak_ptr<KQLayerJsonPreload*> alive = _alive;
    for (const std::string& image : images) {
        textures->addImageAsync(
            image,
            [alive, batch](engine::Texture2D* texture) {
                if (auto self = alive.lock()) (*self)->onAsyncLoadImageCallback(batch, texture);
            },
            [alive, batch](const std::string& path) {
                if (auto self = alive.lock()) (*self)->onAsyncLoadImageFailCallback(batch, path);
            });
    }
}

void KQLayerJsonPreload::onAsyncLoadImageCallback(unsigned batch, engine::Texture2D*) { countArrival(batch); }

void KQLayerJsonPreload::onAsyncLoadImageFailCallback(unsigned batch, const std::string& path) {
    logf(LogLevel::Debug, "KQUtils", "%s: %s did not load; the batch goes on without it", __func__, path.c_str());
    countArrival(batch);
}

void KQLayerJsonPreload::countArrival(unsigned batch) {
    if (batch != _batchSerial || !_currentBatch) return;
    ++_imagesArrived;
    // Failures count as well: of three images with one missing, the third report still completes
    // the batch. The flag keeps completion from being posted twice.
    if (_imagesArrived < _currentBatch->images.size() || _allCompletedPosted) return;
    _allCompletedPosted = true;
    std::weak_ptr<KQLayerJsonPreload*> alive = _alive;
    // Posted rather than called, because the last report may come from inside the loop of
    // startImageBatch, and completion takes the current batch away.
    engine::Director::getInstance()->runOnMainThread([alive, batch] {
        if (auto self = alive.lock()) (*self)->onAsyncLoadImageAllCompleted(batch);
    });
}

void KQLayerJsonPreload::onAsyncLoadImageAllCompleted(unsigned batch) {
    if (batch != _batchSerial || !_currentBatch) return;
    // The batch state is released before the callback, which may itself queue new requests.
    std::unique_ptr<PreloadJsonResourceInfo> info = std::move(_currentBatch);
    _batchPending = false;
    if (info->skeletons.empty()) {
        doCallback(std::move(info));
        return;
    }
    auto secondPass = std::make_unique<PreloadInfo>();
    // Only the list is set; the original request is still inside it. Other batches may run while a
    // worker handles this pass.
    secondPass->resourceInfo = std::move(info);
    queueRequest(std::move(secondPass));
}

void KQLayerJsonPreload::doCallback(std::unique_ptr<PreloadJsonResourceInfo> info) {
    // Refers into info, which this function owns until it returns, so the name and user data stay
    // valid for both calls.
    const PreloadInfo& request = *info->request;
    // Comes before the complete event. It is made even when some images failed, and it carries no
    // sign of that.
    if (request.callback) request.callback(request.fileName, request.userData);
    dispatch(kCompleteNotification, request.userData);
}
