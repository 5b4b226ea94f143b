// The skeleton data cache and the named-texture registry shared with worker threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/image/texture_cache.h"
#include "support/gl_support.h"
#include "support/test_support.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"
#include "toolkit/skeleton/kq_slot_texture_registry.h"

namespace {

std::string kid(const char* extension) { return kqtest::fixture("toolkit_skeleton/kid") + extension; }

// Releases every waiting thread once count threads have arrived.
class Barrier {
public:
    // The count runs down once and is not reset, so a barrier serves a single meeting and each
    // round needs a new one.
    explicit Barrier(int count) : _count(count) {}
    void arriveAndWait() {
        std::unique_lock<std::mutex> lock(_mutex);
        // Counting down under the mutex means exactly one thread sees zero. That last thread wakes
        // the others and goes on without waiting itself.
        if (--_count == 0) {
            _condition.notify_all();
            return;
        }
        // The predicate is checked under the lock, so a spurious wakeup goes back to waiting. The
        // wait gives up the mutex, which lets the next thread arrive.
        _condition.wait(lock, [this] { return _count == 0; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    int _count;
};

}  // namespace

// Two workers ask for the same files at the same moment, ten times over. Both must get the same
// object, whichever of them builds it.
TEST(KQSkeletonCacheThreads, TwoThreadsBuildingOneSkeletonLeaveOneEntry) {
    // As the preloader guarantees: the page image is in the texture cache before workers build.
    ASSERT_NE(engine::TextureCache::getInstance()->addImage(kid(".png")), nullptr);
    KQSkeletonDataCache* cache = KQSkeletonDataCache::getInstance();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Barrier barrier(2);
        KQSkeletonData* results[2] = {nullptr, nullptr};
        std::vector<std::thread> workers;
        for (int i = 0; i < 2; ++i) {
            // The index is captured by value because the loop changes it. Each worker writes its
            // own element of results, so the array needs no lock.
            workers.emplace_back([&, i] {
                barrier.arriveAndWait();
                results[i] = cache->addSkeletonData(kid(".json"), kid(".atlas"));
            });
        }
        // Joining makes both results visible here and ends the use of barrier before it goes out
        // of scope.
        for (std::thread& t : workers) t.join();
        ASSERT_NE(results[0], nullptr);
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(cache->getSkeletonDataCount(), 1u);
        EXPECT_EQ(results[0]->getReferenceCount(), 1u);  // only the cache's
        EXPECT_NE(results[0]->getAtlas()->getPages()[0]->texture.get(), nullptr);
        // With the cache as the sole holder the entry counts as unused and goes, so the next round
        // races on an empty cache again.
        cache->removeUnusedSkeletonData();
        EXPECT_EQ(cache->getSkeletonDataCount(), 0u);
    }
}

TEST(KQSkeletonCacheThreads, MainThreadLooksUpWhileAWorkerBuilds) {
    ASSERT_NE(engine::TextureCache::getInstance()->addImage(kid(".png")), nullptr);
    kqtest::TempDir dir;
    std::vector<std::string> files;
    // Five copies of one skeleton under different paths give five cache keys, so the worker has
    // several builds to do while the main thread looks.
    for (int i = 0; i < 5; ++i) {
        files.push_back(dir.file("kid" + std::to_string(i) + ".json"));
        kqtest::writeFile(files.back(), kqtest::readFile(kid(".json")));
    }
    KQSkeletonDataCache* cache = KQSkeletonDataCache::getInstance();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (const std::string& f : files) cache->addSkeletonData(f, kid(".atlas"));
        // Set after the last add has returned, so leaving the loop below means that all five
        // entries are in.
        done = true;
    });
    size_t seen = 0;
    while (!done) {
        size_t now = cache->getSkeletonDataCount();
        // Nothing removes entries while the worker runs, so the count may stay or grow between two
        // looks but not fall.
        EXPECT_GE(now, seen);
        seen = now;
        (void)cache->getSkeletonData(files.back());
    }
    worker.join();
    EXPECT_EQ(cache->getSkeletonDataCount(), files.size());
    for (const std::string& f : files) EXPECT_NE(cache->getSkeletonData(f), nullptr);
}

TEST(KQSkeletonCacheThreads, WorkersReadTheRegistryWhileTheMainThreadChangesIt) {
    engine::Texture2D* page = kqtest::solidTexture("page", 32, 32, engine::Color4B(9, 9, 9, 255));
    engine::Texture2D* other = kqtest::solidTexture("other", 4, 4, engine::Color4B(1, 1, 1, 255));
    _addSlotAttachmentTexture("kid.png", page);
    std::atomic<bool> stop{false};
    std::atomic<int> built{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i) {
        workers.emplace_back([&] {
            while (!stop) {
                engine::skel::AtlasPage p;
                p.name = "kid.png";
                // The page name is registered, so the path given here plays no part. A load counts
                // when it yields the very texture that was registered.
                if (KQSkeletonPageLoader::loadPage(p, "unused") && p.texture.get() == page) ++built;
            }
        });
    }
    // The loop goes on until 200 changes are made and ten loads have succeeded, whichever comes
    // later. The names cycle through n0 to n6, so the workers' own entry is not touched.
    for (int i = 0; i < 200 || built < 10; ++i) {
        std::string name = "n" + std::to_string(i % 7);
        _addSlotAttachmentTexture(name, other);
        (void)_getSlotAttachmentTexture(name);
        _removeSlotAttachmentTexture(name);
    }
    // The workers loop until they see this flag, so it has to be set before the joins.
    stop = true;
    for (std::thread& t : workers) t.join();
    EXPECT_GE(built.load(), 10);
    _clearSlotAttachmentTexture();
}

TEST(KQSkeletonCacheThreads, OffTheMainThreadThePageLoaderOnlyLooksUp) {
    engine::TextureCache* textures = engine::TextureCache::getInstance();
    engine::skel::AtlasPage page;
    page.name = "kid.png";
    // Starts as true so that the false expected below must come from the loader.
    bool loaded = true;
    kqtest::LogCapture log;
    std::thread([&] { loaded = KQSkeletonPageLoader::loadPage(page, kid(".png")); }).join();
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(page.texture);
    EXPECT_EQ(textures->getTextureCount(), 0u);  // nothing was made off the main thread
    EXPECT_TRUE(log.contains("not in the texture cache", "KQUtils"));

    // The main thread may create the texture. The same path then finds it from a worker, which
    // fills in the page's texture and width.
    engine::Texture2D* cached = textures->addImage(kid(".png"));
    ASSERT_NE(cached, nullptr);
    std::thread([&] { loaded = KQSkeletonPageLoader::loadPage(page, kid(".png")); }).join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(page.texture.get(), cached);
    EXPECT_EQ(page.width, 32);
}
