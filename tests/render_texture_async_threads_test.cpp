// Asynchronous texture loads: the loader thread decodes, the main thread delivers one per frame.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/image/texture_cache.h"
#include "engine/scene/director.h"
#include "support/gl_support.h"
#include "support/test_support.h"

using namespace engine;

namespace {

// Both outcomes add to events and threads, but only a success adds to textures, so indices into
// textures do not match those into events.
struct Calls {
    std::vector<std::string> events;
    std::vector<Texture2D*> textures;
    std::vector<std::thread::id> threads;
};

// The callbacks hold calls by reference and name by copy, so the Calls object must outlive every
// pending request.
void load(Calls& calls, const std::string& path, const std::string& name) {
    TextureCache::getInstance()->addImageAsync(
        path,
        [&calls, name](Texture2D* t) {
            calls.events.push_back("ok " + name);
            calls.textures.push_back(t);
            calls.threads.push_back(std::this_thread::get_id());
        },
        [&calls, name](const std::string&) {
            calls.events.push_back("failed " + name);
            calls.threads.push_back(std::this_thread::get_id());
        });
}

}  // namespace

TEST(RenderTextureAsync, FailsOrSucceedsAtOnceOrDeliversOnePerFrameOnTheMainThread) {
    TextureCache* cache = TextureCache::getInstance();
    Director* director = Director::getInstance();
    Calls calls;

    // No frame is stepped before the check, so the failure must be reported inside the call
    // itself.
    load(calls, "no/such.png", "missing");
    EXPECT_EQ(calls.events, std::vector<std::string>{"failed missing"});

    // The synchronous load puts the texture in the cache first, so the asynchronous request can
    // answer at once with the same pointer.
    Texture2D* cached = cache->addImage(kqtest::fixture("render/solid.jpg"));
    ASSERT_NE(cached, nullptr);
    load(calls, kqtest::fixture("render/solid.jpg"), "cached");
    ASSERT_EQ(calls.events.size(), 2u);
    EXPECT_EQ(calls.events[1], "ok cached");
    EXPECT_EQ(calls.textures[0], cached);

    calls = Calls();
    load(calls, kqtest::fixture("render/pixels.png"), "pixels");
    // Placed between two good files to show that a failed decode takes its turn in the order and
    // does not hold up the next one.
    load(calls, kqtest::fixture("render/truncated.png"), "truncated");
    load(calls, kqtest::fixture("render/tmx/tiles.png"), "tiles");
    EXPECT_TRUE(calls.events.empty());  // nothing within the call
    // Without this wait the per-frame counts below would depend on how fast the loader decodes.
    cache->waitForLoaderIdle();
    EXPECT_TRUE(calls.events.empty());  // decoded, but delivered by frames only
    std::vector<size_t> afterFrame;
    // Six frames outlast the three deliveries, so the repeated 3s show that nothing is delivered
    // twice.
    for (int frame = 0; frame < 6; ++frame) {
        director->step(1.0f / 60);
        afterFrame.push_back(calls.events.size());
    }
    EXPECT_EQ(calls.events, (std::vector<std::string>{"ok pixels", "failed truncated", "ok tiles"}));
    // The timer starts counting in the first frame, then one request a frame.
    EXPECT_EQ(afterFrame, (std::vector<size_t>{0, 1, 2, 3, 3, 3}));
    for (std::thread::id id : calls.threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(calls.textures[0], cache->getTextureForKey(kqtest::fixture("render/pixels.png")));
    EXPECT_EQ(calls.textures[0]->getPixelsWide(), 4);
    EXPECT_EQ(cache->getPendingAsyncCount(), 0u);

    // A path requested twice before delivery gets the one texture both times.
    calls = Calls();
    load(calls, kqtest::fixture("render/fnt/simple.png"), "a");
    load(calls, kqtest::fixture("render/fnt/simple.png"), "b");
    cache->waitForLoaderIdle();
    // One frame for the timer to start, two for the deliveries and one spare.
    for (int frame = 0; frame < 4; ++frame) director->step(1.0f / 60);
    ASSERT_EQ(calls.textures.size(), 2u);
    EXPECT_EQ(calls.textures[0], calls.textures[1]);
    // Drops the shared cache so that textures loaded here do not carry over into other tests.
    TextureCache::destroyInstance();
}
