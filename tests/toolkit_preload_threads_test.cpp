// The preloader under load: many requests of every kind while the main thread keeps running
// frames, and bursts of requests that must each wake a worker. Waits are bounded, so a lost
// wake-up or a stuck batch fails instead of hanging.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/image/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"
#include "support/preload_support.h"
#include "support/test_support.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"

namespace {

constexpr std::chrono::seconds kBound{20};

void step() { engine::Director::getInstance()->step(1.0f / 60); }

}  // namespace

TEST(PreloadThreads, ManyRequestsEachCompleteExactlyOnce) {
    kqtest::usePreloadFixtures();
    KQLayerJsonPreload* preload = KQLayerJsonPreload::getInstance();
    kqtest::PreloadEventRecorder events;
    const char* const files[] = {"walk2x.json",        "json1x/walk1x.json", "fresh_images.json",
                                 "skeleton.json",      "no_images.json",     "malformed.json",
                                 "nested_outer.json",  "corrupt_image.json", "json1x/packed1x.json",
                                 "missing_image.json", "cycle_a.json",       "no_such_layout.json"};
    const int kFiles = static_cast<int>(sizeof(files) / sizeof(files[0]));
    const int kRequests = 240;
    std::vector<int> tokens(kRequests);
    std::vector<int> callbacks(kRequests, 0);
    int completed = 0;
    auto request = [&](int i) {
        void* user = &tokens[static_cast<size_t>(i)];
        auto done = [&callbacks, &completed, i](void) {
            ++callbacks[static_cast<size_t>(i)];
            ++completed;
        };
        if (i % 7 == 3) {
            preload->asyncPreloadSpine("skeleton/kid.json", "skeleton/kid.atlas", user,
                                       [done](const std::string&, void*) { done(); });
        } else if (i % 11 == 5) {
            KQSkeletonDataCache::getInstance()->addSkeletonDataAsync(
                "skeleton/kid.json", "skeleton/kid.atlas", user,
                [done](const std::string&, const std::string&, void*) { done(); });
        } else {
            preload->asyncPreload(files[i % kFiles], user, [done](const std::string&, void*) { done(); });
        }
    };

    // Requests arrive in waves while frames run and the workers parse; nobody waits.
    int queued = 0;
    int frames = 0;
    for (; frames < 400 && completed < kRequests; ++frames) {
        for (int k = 0; k < 4 && queued < kRequests; ++k) request(queued++);
        if (frames % 50 == 49) KQSkeletonDataCache::getInstance()->removeUnusedSkeletonData();
        step();
    }
    ASSERT_EQ(queued, kRequests);
    // Then the rest, with bounded waits for the workers between frames.
    for (; frames < 20000 && (completed < kRequests || preload->getTaskCount() > 0); ++frames) {
        ASSERT_TRUE(preload->waitForWorkersIdle(kBound)) << "workers still busy after the bound";
        engine::TextureCache::getInstance()->waitForLoaderIdle();
        step();
    }
    for (int i = 0; i < 5; ++i) step();  // nested requests settle too

    ASSERT_EQ(completed, kRequests) << "after " << frames << " frames";
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        void* user = &tokens[static_cast<size_t>(i)];
        EXPECT_EQ(callbacks[static_cast<size_t>(i)], 1);
        EXPECT_EQ(events.starts(user), 1);
        EXPECT_EQ(events.completes(user), 1);
    }
    EXPECT_GT(events.starts(nullptr), 0);  // the nested layouts
    EXPECT_EQ(events.starts(nullptr), events.completes(nullptr));
    EXPECT_EQ(preload->getTaskCount(), 0);
    EXPECT_FALSE(engine::Director::getInstance()->getScheduler()->isScheduled(KQLayerJsonPreload::kCheckTimerKey,
                                                                               preload));
    EXPECT_NE(KQSkeletonDataCache::getInstance()->getSkeletonData("skeleton/kid.json"), nullptr);
}

TEST(PreloadThreads, EveryRequestOfABurstWakesAWorker) {
    kqtest::usePreloadFixtures();
    KQLayerJsonPreload* preload = KQLayerJsonPreload::getInstance();
    int completed = 0;
    auto done = [&](const std::string&, void*) { ++completed; };
    // Requests queued one at a time while the workers go back to waiting: a request queued
    // between a worker's test of the queue and its wait must still be taken.
    for (int round = 0; round < 300; ++round) {
        for (int k = 0; k <= round % 3; ++k) preload->asyncPreload("no_such_layout.json", nullptr, done);
        ASSERT_TRUE(preload->waitForWorkersIdle(kBound)) << "round " << round;
    }
    for (int frames = 0; frames < 3000 && preload->getTaskCount() > 0; ++frames) step();
    for (int i = 0; i < 3; ++i) step();
    EXPECT_EQ(completed, 600);
    EXPECT_EQ(preload->getTaskCount(), 0);
}
