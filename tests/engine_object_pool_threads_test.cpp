#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/base/object_pool.h"
#include "engine/engine.h"
#include "support/gestures.h"

using namespace engine;

namespace {

// A reference-counted object of a chosen size whose bytes say who owns them.
class Blob : public Ref {
public:
    explicit Blob(unsigned char mark) { std::memset(bytes, mark, sizeof bytes); }
    virtual bool intact(unsigned char mark) const = 0;
    unsigned char bytes[8];
};

template <std::size_t N>
class SizedBlob : public Blob {
public:
    explicit SizedBlob(unsigned char mark) : Blob(mark) { std::memset(more, mark, N); }
    bool intact(unsigned char mark) const override {
        for (unsigned char b : bytes)
            if (b != mark) return false;
        for (unsigned char b : more)
            if (b != mark) return false;
        return true;
    }
    unsigned char more[N];
};

// Sizes across the small classes, the largest pooled one and past it (the C++ heap).
Blob* makeBlob(std::size_t kind, unsigned char mark) {
    switch (kind % 6) {
    case 0: return new SizedBlob<1>(mark);
    case 1: return new SizedBlob<40>(mark);
    case 2: return new SizedBlob<200>(mark);
    case 3: return new SizedBlob<500>(mark);
    case 4: return new SizedBlob<1024 - sizeof(Blob)>(mark);
    default: return new SizedBlob<3000>(mark);
    }
}

// A running scene of groups of nodes (or sprites) that run actions, as a play scene has.
Scene* sceneOf(int nodes, bool sprites) {
    Scene* scene = Scene::create();
    for (int g = 0; g < nodes / 20; ++g) {
        Node* group = Node::create();
        group->runAction(RepeatForever::create(RotateBy::create(1.0f, 90)));
        scene->addChild(group);
        for (int i = 0; i < 19; ++i) {
            Node* n = sprites ? static_cast<Node*>(Sprite::create()) : Node::create();
            auto* move = MoveBy::create(0.5f, Vec2(10, 5));
            n->runAction(RepeatForever::create(Sequence::create(move, move->reverse(), nullptr)));
            group->addChild(n);
        }
    }
    return scene;
}

void show(Scene* scene) {
    Director::getInstance()->replaceScene(scene);
    kqtest::step(3);
}

}  // namespace

// Objects of every size live side by side without overlapping, aligned for any member,
// through frees and reuse in random order.
TEST(ObjectPool, ObjectsOfMixedSizesKeepTheirBytesThroughReuse) {
    std::mt19937 random(7);
    std::vector<std::pair<Blob*, unsigned char>> live;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 3000; ++i) {
            const auto mark = static_cast<unsigned char>(random());
            Blob* b = makeBlob(random(), mark);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(std::max_align_t), 0u);
            live.emplace_back(b, mark);
        }
        std::shuffle(live.begin(), live.end(), random);
        for (std::size_t i = live.size() / 2; i < live.size(); ++i) live[i].first->release();
        live.resize(live.size() / 2);
        for (const auto& [b, mark] : live) ASSERT_TRUE(b->intact(mark));
    }
    for (const auto& [b, mark] : live) b->release();
}

// Scene after scene, the pool reuses what the last one freed: its footprint settles, and
// the blocks a scene of one kind of node freed serve the next scene's other kinds.
TEST(ObjectPool, SceneChangesReuseTheBlocksTheyFree) {
    show(Scene::create());
    const objectpool::Stats start = objectpool::stats();
    if (!start.enabled) GTEST_SKIP() << "sanitizer build: every object has its own heap block";

    show(sceneOf(2000, false));
    show(Scene::create());
    const objectpool::Stats afterNodes = objectpool::stats();
    EXPECT_EQ(afterNodes.liveObjects, start.liveObjects);
    EXPECT_GT(afterNodes.emptyBlocks, 0u);

    show(sceneOf(2000, true));
    show(Scene::create());
    const objectpool::Stats afterSprites = objectpool::stats();
    // Sprites are another size class than nodes: they took the nodes' freed blocks.
    EXPECT_LT(afterSprites.blocks - afterNodes.blocks, (afterNodes.blocks - start.blocks) / 2);

    for (int round = 0; round < 6; ++round) {
        show(sceneOf(2000, round % 2 == 0));
        show(Scene::create());
    }
    const objectpool::Stats settled = objectpool::stats();
    EXPECT_EQ(settled.blocks, afterSprites.blocks);
    // (The first sprites made the objects their kind shares, which stay.)
    EXPECT_EQ(settled.liveObjects, afterSprites.liveObjects);
}

// Objects made on one thread may die on another: frees made off the pool's thread come
// back to it, and objects other threads made go back to the C++ heap.
TEST(ObjectPool, ObjectsFreedOnOtherThreadsComeBack) {
    const objectpool::Stats start = objectpool::stats();
    std::vector<Blob*> made;
    for (int i = 0; i < 4000; ++i) made.push_back(makeBlob(static_cast<std::size_t>(i), 0x5a));
    const objectpool::Stats afterMade = objectpool::stats();
    std::vector<std::thread> threads;
    std::vector<std::vector<Blob*>> madeThere(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = static_cast<std::size_t>(t); i < made.size(); i += 4) made[i]->release();
            auto& mine = madeThere[static_cast<std::size_t>(t)];
            for (int i = 0; i < 500; ++i) mine.push_back(makeBlob(static_cast<std::size_t>(i), 0xa5));
        });
    }
    for (std::thread& t : threads) t.join();
    if (start.enabled) {
        EXPECT_EQ(objectpool::stats().liveObjects, start.liveObjects);
    }
    // New objects take the slots handed back, and nothing they write reaches the others.
    std::vector<Blob*> again;
    for (int i = 0; i < 4000; ++i) again.push_back(makeBlob(static_cast<std::size_t>(i), 0x33));
    for (auto& list : madeThere) {
        for (Blob* b : list) {
            EXPECT_TRUE(b->intact(0xa5));
            b->release();
        }
    }
    for (Blob* b : again) {
        EXPECT_TRUE(b->intact(0x33));
        b->release();
    }
    if (start.enabled) {
        const objectpool::Stats end = objectpool::stats();
        EXPECT_EQ(end.liveObjects, start.liveObjects);
        EXPECT_EQ(end.blocks, afterMade.blocks);
    }
}
