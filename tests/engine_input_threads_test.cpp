/*
 * Checks that key presses and posted functions from four worker threads reach the main thread
 * without loss. The main thread runs a scene and keeps stepping while the workers produce; the key
 * listener and the posted lambdas count their calls and compare thread ids.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "support/gestures.h"

using namespace engine;

// Posts and key injections from several threads while the main thread steps: every one
// arrives on the main thread, within a step, exactly once.
TEST(InputThreads, PostsAndInjectionFromOtherThreadsArriveOnTheMainThread) {
    Director* d = Director::getInstance();
    d->runWithScene(Scene::create());
    kqtest::step();
    const std::thread::id mainThread = std::this_thread::get_id();
    // These can be plain variables because the callbacks are expected to run on the main thread,
    // where they are also read.
    int keys = 0, posts = 0;
    bool offThread = false;
    auto* l = EventListenerKeyboard::create();
    l->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) {
        ++keys;
        offThread = offThread || std::this_thread::get_id() != mainThread;
    };
    d->getEventDispatcher()->addEventListenerWithFixedPriority(l, 1);

    constexpr int kThreads = 4, kEach = 200;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                Input::keyPressed(t);
                d->runOnMainThread([&] {
                    ++posts;
                    offThread = offThread || std::this_thread::get_id() != mainThread;
                });
            }
            ++done;
        });
    }
    while (done.load() < kThreads) kqtest::step();
    for (auto& th : threads) th.join();
    // Takes in what arrived after the loop's last step; without it the counts could fall short of
    // 4 * 200 = 800.
    kqtest::step();
    EXPECT_EQ(keys, kThreads * kEach);
    EXPECT_EQ(posts, kThreads * kEach);
    EXPECT_FALSE(offThread);
}
