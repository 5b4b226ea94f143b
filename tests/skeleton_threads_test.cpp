/*
 * Reads one atlas and one skeleton on four threads at once, using a loader that only sets a page
 * size instead of loading a texture. Workers report through atomic counters, and the main thread
 * checks the totals after the joins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_json.h"
#include "support/test_support.h"

using namespace engine::skel;

// Workers read atlases and skeleton files at the same time while the main thread swaps
// the default page loader; each worker then poses its own skeleton.
TEST(SkeletonThreads, ParallelReadsShareNoState) {
    std::atomic<int> pageLoads{0};
    AtlasTextureLoader loader;
    loader.load = [&pageLoads](AtlasPage& page, const std::string&) {
        ++pageLoads;
        page.width = 32;
        page.height = 32;
        return true;
    };
    Atlas::setDefaultTextureLoader(loader);
    const std::string json = kqtest::readFile(kqtest::fixture("skeleton/hero.json"));
    const std::string broken = json.substr(0, json.size() / 3);
    std::atomic<int> built{0}, failed{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < 10; ++i) {
                auto atlas = Atlas::createFromFile(kqtest::fixture("skeleton/hero.atlas"));
                if (!atlas) continue;
                SkeletonJson reader(*atlas);
                // Over w 0 to 3 and i 0 to 9 this picks the broken text 14 times and the whole
                // text 26 times.
                auto data = reader.readSkeletonData((w + i) % 3 == 0 ? broken : json);
                if (!data) {
                    if (!reader.getError().empty()) ++failed;
                    continue;
                }
                Skeleton skeleton(*data);
                AnimationStateData mixes(*data);
                AnimationState state(mixes);
                state.setAnimation(0, "walk", true);
                state.update(0.75f);
                state.apply(skeleton);
                skeleton.updateWorldTransform();
                if (skeleton.findBone("arm")->getWorldX() > 117) ++built;
            }
        });
    }
    for (int i = 0; i < 50; ++i) Atlas::setDefaultTextureLoader(loader);
    for (auto& t : workers) t.join();
    // The stored lambda refers to the local pageLoads, so it must be replaced before this function
    // returns, but only after the joins, because workers load pages until then.
    Atlas::setDefaultTextureLoader({});
    // A missing atlas, an error without text or a misplaced bone counts nowhere, so the sum falls
    // short of 40.
    EXPECT_EQ(built + failed, 40);
    EXPECT_GT(failed.load(), 0);
    EXPECT_EQ(pageLoads.load(), 40);
}
