// Steps a headless scene of 2,000 nodes, each running actions, one frame per iteration.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

constexpr int kGroups = 40;
constexpr int kPerGroup = 49;  // 40 groups of 1 + 49 nodes = 2,000 nodes

Scene* buildScene() {
    Scene* scene = Scene::create();
    for (int g = 0; g < kGroups; ++g) {
        Node* group = Node::create();
        group->setPosition(static_cast<float>(g * 30), 100);
        group->runAction(RepeatForever::create(RotateBy::create(2.0f, 360)));
        scene->addChild(group, g % 3);
        for (int i = 0; i < kPerGroup; ++i) {
            Node* n = Node::create();
            n->setContentSize(Size(20, 20));
            n->setAnchorPoint(Vec2(0.5f, 0.5f));
            n->setPosition(static_cast<float>(i * 3), static_cast<float>(i * 5));
            auto* move = MoveBy::create(0.5f + static_cast<float>(i % 5) * 0.1f, Vec2(20, 10));
            n->runAction(RepeatForever::create(Sequence::create(move, move->reverse(), nullptr)));
            n->runAction(RepeatForever::create(Sequence::create(FadeTo::create(0.3f, 100), FadeTo::create(0.3f, 255), nullptr)));
            group->addChild(n, i % 4 - 2);
        }
    }
    return scene;
}

void runFrames(benchmark::State& state, bool visit) {
    Director* d = Director::getInstance();
    d->replaceScene(buildScene());
    d->step(1.0f / 60);
    Renderer* r = d->getRenderer();
    r->setRecording(visit);
    for (auto _ : state) {
        d->step(1.0f / 60);
        r->clearRecorded();
    }
    r->setRecording(false);
    state.counters["nodes"] = kGroups * (1 + kPerGroup);
    state.counters["actions"] = static_cast<double>(d->getActionManager()->getNumberOfRunningActions());
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Scheduler, actions and the frame's bookkeeping (no drawing: no context).
void BM_EngineStep(benchmark::State& state) { runFrames(state, false); }
// The same plus the visit of the whole tree (recording renderer).
void BM_EngineStepWithVisit(benchmark::State& state) { runFrames(state, true); }

}  // namespace

BENCHMARK(BM_EngineStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineStepWithVisit)->Unit(benchmark::kMicrosecond);
